// The information strip under the editor, following the real text widget:
// cursor moves by the keyboard, typing, loading and saving.
#include "editor_fixture.h"
#include "info_gadget_internal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using editor_test::EditorTest;
using editor_test::WriteWholeFile;

// Builds on EditorTest, which supplies info_p_, editor_p_, recorder_ and the text widget helpers;
// these helpers read the strip's widgets back by tooltip and by type.
class InfoGadgetTest : public EditorTest
{
protected:
	QWidget *Strip()
	{
		return AreaGetWidget(info_p_);
	}

	// Compares the whole tooltip, so the trailing space in the column help text must be kept.
	// Returns null when no field matches.
	QLineEdit *FieldWithHelp(const char *help_s)
	{
		for (QLineEdit *field_p : Strip()->findChildren<QLineEdit *>())
		{
			if (field_p->toolTip() == QString::fromUtf8(help_s))
			{
				return field_p;
			}
		}
		return nullptr;
	}

	// Returns a placeholder instead of null, so a missing field shows up as a mismatch in
	// EXPECT_EQ rather than a crash.
	std::string Row()
	{
		QLineEdit *field_p = FieldWithHelp("Current row of cursor.");
		return field_p ? field_p->text().toStdString() : "<no row field>";
	}

	std::string Column()
	{
		QLineEdit *field_p = FieldWithHelp("Current column of cursor ");
		return field_p ? field_p->text().toStdString() : "<no column field>";
	}

	QCheckBox *Mark()
	{
		return Strip()->findChild<QCheckBox *>();
	}

	// Records a failure when there is no checkbox, but still returns false so the caller can go
	// on.
	bool Checked()
	{
		QCheckBox *mark_p = Mark();
		EXPECT_NE(mark_p, nullptr);
		return mark_p && mark_p->isChecked();
	}

	void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
	{
		QTest::keyClick(TextWidget(), key, modifiers);
	}
};

// Labels are compared in the order findChildren returns them. A new strip shows row 1, column 1
// and an unchecked, disabled mark.
TEST_F(InfoGadgetTest, LayoutAndHelpTexts)
{
	ASSERT_NE(Strip(), nullptr);
	std::vector<std::string> labels;
	for (QLabel *label_p : Strip()->findChildren<QLabel *>())
	{
		labels.push_back(label_p->text().toStdString());
	}
	EXPECT_EQ(labels, (std::vector<std::string>{"Row:", "Column:", "Changed?:"}));
	QLineEdit *row_p = FieldWithHelp("Current row of cursor.");
	QLineEdit *column_p = FieldWithHelp("Current column of cursor ");
	ASSERT_NE(row_p, nullptr);
	ASSERT_NE(column_p, nullptr);
	EXPECT_EQ(row_p->text(), "1");
	EXPECT_EQ(column_p->text(), "1");
	QCheckBox *mark_p = Mark();
	ASSERT_NE(mark_p, nullptr);
	EXPECT_EQ(mark_p->toolTip(), "Has the text been changed since the last save?");
	EXPECT_FALSE(mark_p->isChecked());
	EXPECT_FALSE(mark_p->isEnabled());
}

// The row field refuses typing, so after the keystrokes it still reads "1".
TEST_F(InfoGadgetTest, FieldsRefuseTyping)
{
	QLineEdit *row_p = FieldWithHelp("Current row of cursor.");
	ASSERT_NE(row_p, nullptr);
	QTest::keyClicks(row_p, "42x");
	EXPECT_EQ(row_p->text(), "1");
}

// Clicking never toggles the mark; only IGA_Changed does. A click after it is set to TRUE leaves
// it checked.
TEST_F(InfoGadgetTest, MarkCannotBeClicked)
{
	QCheckBox *mark_p = Mark();
	ASSERT_NE(mark_p, nullptr);
	QTest::mouseClick(mark_p, Qt::LeftButton);
	EXPECT_FALSE(mark_p->isChecked());
	SetAttrs(info_p_, IGA_Changed, TRUE, TAG_DONE);
	QTest::mouseClick(mark_p, Qt::LeftButton);
	EXPECT_TRUE(mark_p->isChecked());
}

TEST_F(InfoGadgetTest, CursorMovesShowOneBasedRowAndColumn)
{
	SetText("line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n");
	Key(Qt::Key_Home, Qt::ControlModifier);
	EXPECT_EQ(Row(), "1");
	EXPECT_EQ(Column(), "1");
	for (int i = 0; i < 4; ++i)
	{
		Key(Qt::Key_Down);
	}
	Key(Qt::Key_Right);
	Key(Qt::Key_Right);
	EXPECT_EQ(Row(), "5");
	EXPECT_EQ(Column(), "3");
	Key(Qt::Key_End);
	EXPECT_EQ(Column(), "7");
	Key(Qt::Key_Up);
	EXPECT_EQ(Row(), "4");
	Key(Qt::Key_Home, Qt::ControlModifier);
	EXPECT_EQ(Row(), "1");
	EXPECT_EQ(Column(), "1");
}

TEST_F(InfoGadgetTest, TypingMovesTheColumnAndMarksTheTextChanged)
{
	SetText("");
	// The mark is reset after SetText, so the check below sees only the effect of typing. After
	// "abc" the cursor is after three characters, which shows as column 4.
	SetAttrs(info_p_, IGA_Changed, FALSE, TAG_DONE);
	QTest::keyClicks(TextWidget(), "abc");
	EXPECT_EQ(Row(), "1");
	EXPECT_EQ(Column(), "4");
	EXPECT_TRUE(Checked());
	Key(Qt::Key_Return);
	EXPECT_EQ(Row(), "2");
	EXPECT_EQ(Column(), "1");
}

// Only 1 and 0 change the mark. A 2 after a 1 leaves it checked, and a 2 after a 0 leaves it
// unchecked; the stored flag stays FALSE.
TEST_F(InfoGadgetTest, ChangedTakesOnlyOneAndZero)
{
	SetAttrs(info_p_, IGA_Changed, 1, TAG_DONE);
	EXPECT_TRUE(Checked());
	SetAttrs(info_p_, IGA_Changed, 2, TAG_DONE);
	EXPECT_TRUE(Checked());
	SetAttrs(info_p_, IGA_Changed, 0, TAG_DONE);
	EXPECT_FALSE(Checked());
	SetAttrs(info_p_, IGA_Changed, 2, TAG_DONE);
	EXPECT_FALSE(Checked());
	InfoGadgetData *igd_p = InstData<InfoGadgetData>(editor_test::GetEditorClasses().ec_info_p->mcc_Class, info_p_);
	EXPECT_EQ(igd_p->igd_changed, FALSE);
}

// The values as the widget counts them, set directly: the display adds one.
TEST_F(InfoGadgetTest, ShowsTheWidgetsValuesPlusOne)
{
	// The display adds one to the stored value: row 41 shows "42", column 0 shows "1", and 99999
	// shows "100000".
	SetAttrs(info_p_, IGA_Row, 41, IGA_Column, 0, TAG_DONE);
	EXPECT_EQ(Row(), "42");
	EXPECT_EQ(Column(), "1");
	SetAttrs(info_p_, IGA_Column, 99999, TAG_DONE);
	EXPECT_EQ(Column(), "100000");
}

TEST_F(InfoGadgetTest, LoadSaveAndFurtherEdit)
{
	std::filesystem::path path = PathIn("doc.md");
	WriteWholeFile(path, "first\nsecond\n");
	QTest::keyClicks(TextWidget(), "scratch");
	EXPECT_TRUE(Checked());

	// The recorder supplies the path when the load asks for a file. Loading clears the mark that
	// the scratch typing set.
	recorder_->AnswerNextFileRequest(path.string());
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_FALSE(Checked());

	Key(Qt::Key_Home, Qt::ControlModifier);
	Key(Qt::Key_Down);
	Key(Qt::Key_End);
	EXPECT_EQ(Row(), "2");
	EXPECT_EQ(Column(), "7");
	QTest::keyClicks(TextWidget(), "!");
	EXPECT_TRUE(Checked());
	EXPECT_EQ(Column(), "8");

	// Saving clears the mark but moves neither the row nor the column, and the next keystroke sets
	// the mark again.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_FALSE(Checked());
	// Saving moves nothing.
	EXPECT_EQ(Row(), "2");
	EXPECT_EQ(Column(), "8");

	QTest::keyClicks(TextWidget(), "?");
	EXPECT_TRUE(Checked());
	EXPECT_EQ(Column(), "9");
	EXPECT_TRUE(recorder_->messages.empty());
}

// A formatting command is an edit like any other.
TEST_F(InfoGadgetTest, FormattingMarksTheTextChanged)
{
	SetText("word");
	SetAttrs(info_p_, IGA_Changed, FALSE, TAG_DONE);
	MarkByKeys(0, 4);
	SetAttrs(editor_p_, MEA_SurroundSelection, MEV_MDEditor_Bold, TAG_DONE);
	EXPECT_TRUE(Checked());
	// Column 9 means the cursor ended at offset 8, past what the command added around the four
	// letters.
	EXPECT_EQ(Column(), "9");
}

TEST(InfoGadgetClassTest, NewGadgetShowsOneOneUnchanged)
{
	// A gadget made with no tags has no text editor, row and column 1, and is unchanged.
	Object *info_p = NewObject(editor_test::GetEditorClasses().ec_info_p->mcc_Class, nullptr, TAG_DONE);
	ASSERT_NE(info_p, nullptr);
	InfoGadgetData *igd_p = InstData<InfoGadgetData>(editor_test::GetEditorClasses().ec_info_p->mcc_Class, info_p);
	EXPECT_EQ(igd_p->igd_text_editor_p, nullptr);
	EXPECT_EQ(igd_p->igd_num_rows, 1u);
	EXPECT_EQ(igd_p->igd_num_columns, 1u);
	EXPECT_EQ(igd_p->igd_changed, FALSE);
	MUI_DisposeObject(info_p);
}

} // namespace
