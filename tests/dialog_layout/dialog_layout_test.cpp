// The layout the small dialogs share: labelled fields in two columns, an
// optional row, then Ok and Cancel; Cancel asks the window to close; and
// when any part is missing nothing is left behind.
#include "dialog_layout.h"

#include "dialog_support.h"

#include <QGridLayout>
#include <QPushButton>

#include <vector>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

class DialogLayoutTest : public ::testing::Test
{
protected:
	// Makes pairs in the order AddDialogLayout takes them: each label at an even index and its
	// string field right after it, so 2 pairs give label, field, label, field.
	std::vector<Object *> MakeFields(size_t pairs)
	{
		std::vector<Object *> parts;
		for (size_t i = 0; i < pairs; ++i)
		{
			parts.push_back(MUI_MakeObject(MUIO_Label, "Field:", 0));
			parts.push_back(MUI_NewObject("BetterString.mcc", MUIA_Frame, MUIV_Frame_String, TAG_DONE));
		}
		return parts;
	}
};

TEST_F(DialogLayoutTest, FieldsInTwoColumnsThenTheExtraRowThenOkAndCancel)
{
	for (bool with_extra : {false, true})
	{
		SCOPED_TRACE(with_extra ? "with an extra row" : "without");
		Object *dialog_p = MUI_NewObject("Group.mui", TAG_DONE);
		std::vector<Object *> parts = MakeFields(2);
		Object *extra_p = with_extra ? MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, TAG_DONE) : nullptr;
		// Lays the parts out inside dialog_p and returns the Ok button, or null when the layout
		// could not be made.
		Object *ok_p = AddDialogLayout(dialog_p, parts.data(), parts.size(), extra_p, "test dialog");
		ASSERT_NE(ok_p, nullptr);
		QPushButton *ok_widget_p = qobject_cast<QPushButton *>(AreaGetWidget(ok_p));
		ASSERT_NE(ok_widget_p, nullptr);
		EXPECT_TRUE(ok_widget_p->text().endsWith(QStringLiteral("Ok")));

		QWidget *dialog_widget_p = AreaGetWidget(dialog_p);
		// The dialog is shown and events are processed so that the layout assigns positions before
		// they are compared.
		dialog_widget_p->show();
		QApplication::processEvents();
		// The two fields are one above the other, each right of its label,
		// and the buttons (and the extra row) below them all.
		QWidget *label_p = AreaGetWidget(parts[0]);
		QWidget *field_p = AreaGetWidget(parts[1]);
		QWidget *second_field_p = AreaGetWidget(parts[3]);
		// The y of a widget's top-left corner in the dialog's coordinates, so widgets in different
		// groups can be compared.
		auto top_in_dialog = [&](QWidget *w) { return w->mapTo(dialog_widget_p, QPoint(0, 0)).y(); };
		EXPECT_GT(field_p->mapTo(dialog_widget_p, QPoint(0, 0)).x(), label_p->mapTo(dialog_widget_p, QPoint(0, 0)).x());
		EXPECT_GT(top_in_dialog(second_field_p), top_in_dialog(field_p));
		EXPECT_GT(top_in_dialog(ok_widget_p), top_in_dialog(second_field_p));
		if (extra_p)
		{
			EXPECT_GT(top_in_dialog(AreaGetWidget(extra_p)), top_in_dialog(second_field_p));
			// Ok must start at or below the extra row's bottom edge, not merely below its top.
			EXPECT_GE(top_in_dialog(ok_widget_p), top_in_dialog(AreaGetWidget(extra_p)) + AreaGetWidget(extra_p)->height());
		}
		// Disposing the dialog must also dispose the fields and the buttons that the layout added
		// to it.
		MUI_DisposeObject(dialog_p);
		EXPECT_FALSE(IsObjectAlive(parts[1]));
		EXPECT_FALSE(IsObjectAlive(ok_p));
	}
}

TEST_F(DialogLayoutTest, CancelAsksTheWindowToClose)
{
	Object *dialog_p = MUI_NewObject("Group.mui", TAG_DONE);
	std::vector<Object *> parts = MakeFields(1);
	Object *ok_p = AddDialogLayout(dialog_p, parts.data(), parts.size(), nullptr, "test dialog");
	ASSERT_NE(ok_p, nullptr);
	// A window and an application are needed so that Cancel has a window whose close request it
	// can set.
	Object *window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Test", MUIA_Window_RootObject, dialog_p, TAG_DONE);
	Object *application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, window_p, TAG_DONE);
	ASSERT_NE(application_p, nullptr);
	SetAttrs(window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QApplication::processEvents();

	QPushButton *cancel_p = nullptr;
	for (QPushButton *button_p : AreaGetWidget(dialog_p)->findChildren<QPushButton *>())
	{
		if (button_p->text().endsWith(QStringLiteral("Cancel")))
		{
			cancel_p = button_p;
		}
	}
	ASSERT_NE(cancel_p, nullptr);
	// request starts as TRUE, so reading FALSE shows that GetAttr actually wrote it.
	IPTR request = TRUE;
	GetAttr(MUIA_Window_CloseRequest, window_p, &request);
	EXPECT_EQ(request, static_cast<IPTR>(FALSE));
	QTest::mouseClick(cancel_p, Qt::LeftButton);
	GetAttr(MUIA_Window_CloseRequest, window_p, &request);
	EXPECT_EQ(request, static_cast<IPTR>(TRUE));

	// The dialog itself can ask the same.
	SetAttrs(window_p, MUIA_Window_CloseRequest, FALSE, TAG_DONE);
	// Any object inside the window, here a field, can raise the same close request.
	RequestWindowClose(parts[1]);
	GetAttr(MUIA_Window_CloseRequest, window_p, &request);
	EXPECT_EQ(request, static_cast<IPTR>(TRUE));
	MUI_DisposeObject(application_p);
}

TEST_F(DialogLayoutTest, AMissingPartLeavesNothingBehind)
{
	for (bool with_extra : {false, true})
	{
		SCOPED_TRACE(with_extra ? "with an extra row" : "without");
		Object *dialog_p = MUI_NewObject("Group.mui", TAG_DONE);
		std::vector<Object *> parts = MakeFields(2);
		// Kept before parts[2] is cleared: parts[3] is the second field, which was made and must
		// be disposed.
		Object *made_p = parts[3];
		parts[2] = nullptr; // a label that could not be made
		Object *extra_p = with_extra ? MUI_NewObject("Group.mui", TAG_DONE) : nullptr;
		// With one part null, the call must fail and dispose of every part that was made, the
		// extra row included.
		EXPECT_EQ(AddDialogLayout(dialog_p, parts.data(), parts.size(), extra_p, "test dialog"), nullptr);
		EXPECT_FALSE(IsObjectAlive(parts[0]));
		EXPECT_FALSE(IsObjectAlive(made_p));
		if (extra_p)
		{
			EXPECT_FALSE(IsObjectAlive(extra_p));
		}
		// The failure comes before any button is added to the dialog.
		EXPECT_TRUE(AreaGetWidget(dialog_p)->findChildren<QPushButton *>().isEmpty()) << "no buttons were added";
		MUI_DisposeObject(dialog_p);
	}
}

} // namespace
