// Menus: the strip in the window's menu bar, separators and sub-menus,
// Ctrl shortcuts, choosing an item with the mouse, item images and their
// ownership.
#include "toolkit_fixture.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds one application with a window whose strip holds Project (Open, a separator, About) and
// Edit (a Heading sub-menu with H1 and H2), and records every trigger of Open, About, H1 and H2.
class MenuTest : public ToolkitTest
{
protected:
	void SetUp() override
	{
		ToolkitTest::SetUp();
		mt_open_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Open", MUIA_Menuitem_Shortcut, "O", TAG_DONE);
		// NM_BARLABEL as the title makes this item a separator.
		mt_bar_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, NM_BARLABEL, TAG_DONE);
		mt_about_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "About", MUIA_Menuitem_Shortcut, "?", TAG_DONE);
		// Children are listed with MUIA_Family_Child and appear in that order.
		mt_project_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "Project", MUIA_Menu_Enabled, TRUE, MUIA_Family_Child, mt_open_p,
			MUIA_Family_Child, mt_bar_p, MUIA_Family_Child, mt_about_p, TAG_DONE);
		// The heading items are made the way the program makes them:
		// image 0 and no check mark.
		mt_h1_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "H1", MUIA_Menuitem_Shortcut, "1", MUIA_Menuitem_Image, 0,
			MUIA_Menuitem_Checkit, FALSE, TAG_DONE);
		mt_h2_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "H2", MUIA_Menuitem_Shortcut, "2", MUIA_Menuitem_Image, 0,
			MUIA_Menuitem_Checkit, FALSE, TAG_DONE);
		mt_heading_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Heading", MUIA_Family_Child, mt_h1_p, MUIA_Family_Child, mt_h2_p, TAG_DONE);
		mt_edit_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "Edit", MUIA_Family_Child, mt_heading_p, TAG_DONE);
		// The strip holds both menus in order, Project and then Edit.
		mt_strip_p = MUI_NewObject("Menustrip.mui", MUIA_Family_Child, mt_project_p, MUIA_Family_Child, mt_edit_p, TAG_DONE);
		mt_root_p = MUI_NewObject("Group.mui", TAG_DONE);
		mt_window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Menus", MUIA_Window_Menustrip, mt_strip_p,
			MUIA_Window_RootObject, mt_root_p, TAG_DONE);
		// Only the application is disposed of in TearDown; the window, the strip and every item
		// are expected to go with it.
		mt_application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, mt_window_p, TAG_DONE);
		ASSERT_NE(mt_application_p, nullptr);
		mt_recorder_p = MakeRecorder();
		for (Object *item_p : {mt_open_p, mt_about_p, mt_h1_p, mt_h2_p})
		{
			// Each trigger sends the recorder kRecordMethod with the trigger value, and the 2
			// counts those two words; Triggered reads that value back as the chosen item.
			IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, mt_recorder_p, 2, kRecordMethod, MUIV_TriggerValue);
		}
	}
	void TearDown() override
	{
		MUI_DisposeObject(mt_application_p);
		ToolkitTest::TearDown();
	}
	// Opens the window, fetches its QMainWindow through MUIA_Window_Window and makes it active, so
	// that the key events sent afterwards go to it.
	QMainWindow *OpenWindow()
	{
		SetAttrs(mt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		QMainWindow *window_p = qobject_cast<QMainWindow *>(reinterpret_cast<QWidget *>(Get(mt_window_p, MUIA_Window_Window)));
		EXPECT_NE(window_p, nullptr);
		if (window_p)
		{
			window_p->activateWindow();
			EXPECT_TRUE(QTest::qWaitForWindowActive(window_p));
		}
		return window_p;
	}
	// Lists the chosen items in the order they were triggered, taken from the first argument of
	// each recorded call.
	std::vector<Object *> Triggered()
	{
		std::vector<Object *> items;
		for (const RecordedCall &call : CallsOf(mt_recorder_p))
		{
			items.push_back(reinterpret_cast<Object *>(call.rc_args[0]));
		}
		return items;
	}
	// Returns the menu of the first menu-bar action with this text, or null when none matches.
	static QMenu *MenuTitled(QMenuBar *bar_p, const QString &title)
	{
		for (QAction *action_p : bar_p->actions())
		{
			if (action_p->menu() && action_p->text() == title)
			{
				return action_p->menu();
			}
		}
		return nullptr;
	}

	Object *mt_open_p = nullptr, *mt_bar_p = nullptr, *mt_about_p = nullptr, *mt_project_p = nullptr;
	Object *mt_h1_p = nullptr, *mt_h2_p = nullptr, *mt_heading_p = nullptr, *mt_edit_p = nullptr;
	Object *mt_strip_p = nullptr, *mt_root_p = nullptr, *mt_window_p = nullptr, *mt_application_p = nullptr;
	Object *mt_recorder_p = nullptr;
};

TEST_F(MenuTest, StripShowsItsMenusItemsSeparatorsAndSubMenus)
{
	QMainWindow *window_p = OpenWindow();
	ASSERT_NE(window_p, nullptr);
	QMenuBar *bar_p = window_p->menuBar();
	QMenu *project_p = MenuTitled(bar_p, QStringLiteral("Project"));
	QMenu *edit_p = MenuTitled(bar_p, QStringLiteral("Edit"));
	ASSERT_NE(project_p, nullptr);
	ASSERT_NE(edit_p, nullptr);

	const QList<QAction *> items = project_p->actions();
	ASSERT_EQ(items.size(), 3);
	EXPECT_EQ(items[0]->text(), QStringLiteral("Open"));
	// The single-letter shortcut "O" becomes Ctrl+O.
	EXPECT_EQ(items[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
	EXPECT_TRUE(items[1]->isSeparator());
	EXPECT_EQ(items[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+?")));

	ASSERT_EQ(edit_p->actions().size(), 1);
	QMenu *heading_p = edit_p->actions()[0]->menu();
	ASSERT_NE(heading_p, nullptr);
	EXPECT_EQ(edit_p->actions()[0]->text(), QStringLiteral("Heading"));
	ASSERT_EQ(heading_p->actions().size(), 2);
	EXPECT_EQ(heading_p->actions()[1]->text(), QStringLiteral("H2"));
	EXPECT_TRUE(heading_p->actions()[1]->isEnabled()) << "an item made without a check mark stays usable";
	// An item inside a sub-menu still reports the window that holds the strip.
	EXPECT_EQ(reinterpret_cast<Object *>(Get(mt_h1_p, MUIA_WindowObject)), mt_window_p);
}

TEST_F(MenuTest, CtrlShortcutsChooseTheirItems)
{
	QMainWindow *window_p = OpenWindow();
	ASSERT_NE(window_p, nullptr);
	// The Ctrl keys choose Open, About and H2 in that order; the plain O is not a choice, so
	// exactly three items are recorded.
	QTest::keyClick(window_p, Qt::Key_O, Qt::ControlModifier);
	QTest::keyClick(window_p, Qt::Key_Question, Qt::ControlModifier);
	QTest::keyClick(window_p, Qt::Key_2, Qt::ControlModifier);
	QTest::keyClick(window_p, Qt::Key_O); // without Ctrl: no menu choice
	EXPECT_EQ(Triggered(), (std::vector<Object *>{mt_open_p, mt_about_p, mt_h2_p}));
}

TEST_F(MenuTest, ClickingAnItemInTheOpenMenuChoosesIt)
{
	QMainWindow *window_p = OpenWindow();
	ASSERT_NE(window_p, nullptr);
	QMenu *project_p = MenuTitled(window_p->menuBar(), QStringLiteral("Project"));
	ASSERT_NE(project_p, nullptr);
	// The menu is popped up near the window's top-left, and About is then clicked at the centre of
	// its own rectangle.
	project_p->popup(window_p->mapToGlobal(QPoint(10, 10)));
	ASSERT_TRUE(QTest::qWaitForWindowExposed(project_p));
	QAction *about_p = project_p->actions()[2];
	QTest::mouseClick(project_p, Qt::LeftButton, Qt::NoModifier, project_p->actionGeometry(about_p).center());
	EXPECT_EQ(Triggered(), (std::vector<Object *>{mt_about_p}));
	// After a choice, MUIA_Menuitem_Trigger reads back as the item itself.
	EXPECT_EQ(Get(mt_about_p, MUIA_Menuitem_Trigger), reinterpret_cast<IPTR>(mt_about_p));
}

TEST_F(MenuTest, QuietTriggerAndDisabledItemsNotifyNobody)
{
	QMainWindow *window_p = OpenWindow();
	ASSERT_NE(window_p, nullptr);
	// A quiet trigger changes the attribute but reaches no recorder.
	SetAttrs(mt_open_p, MUIA_Menuitem_Trigger, mt_open_p, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_TRUE(Triggered().empty());

	// A disabled item ignores Ctrl+O; after it is enabled again the same key chooses it exactly
	// once.
	SetAttrs(mt_open_p, MUIA_Menuitem_Enabled, FALSE, TAG_DONE);
	EXPECT_EQ(Get(mt_open_p, MUIA_Menuitem_Enabled), static_cast<IPTR>(FALSE));
	QTest::keyClick(window_p, Qt::Key_O, Qt::ControlModifier);
	EXPECT_TRUE(Triggered().empty());
	SetAttrs(mt_open_p, MUIA_Menuitem_Enabled, TRUE, TAG_DONE);
	QTest::keyClick(window_p, Qt::Key_O, Qt::ControlModifier);
	EXPECT_EQ(Triggered(), (std::vector<Object *>{mt_open_p}));
}

TEST_F(MenuTest, ItemImagesAreShownAndOwnedByTheItem)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	QImage picture(16, 16, QImage::Format_ARGB32);
	picture.fill(Qt::red);
	QString path = dir.filePath(QStringLiteral("open.png"));
	ASSERT_TRUE(picture.save(path));
	QByteArray path_bytes = QFile::encodeName(path);

	Class *bitmap_class_p = nullptr;
	ASSERT_NE(OpenClass("images/bitmap.image", 53, &bitmap_class_p), nullptr);
	// Each call makes a new image whose normal, selected and disabled forms all come from the same
	// red picture.
	auto make_image = [&]() {
		return NewObject(bitmap_class_p, nullptr, BITMAP_Screen, LockPubScreen(nullptr), BITMAP_Masking, TRUE,
			BITMAP_SourceFile, path_bytes.constData(), BITMAP_SelectSourceFile, path_bytes.constData(),
			BITMAP_DisabledSourceFile, path_bytes.constData(), IA_SupportsDisable, TRUE, TAG_DONE);
	};
	Object *first_p = make_image();
	ASSERT_NE(first_p, nullptr);
	QMainWindow *window_p = OpenWindow();
	ASSERT_NE(window_p, nullptr);
	QAction *open_action_p = MenuTitled(window_p->menuBar(), QStringLiteral("Project"))->actions()[0];
	// The Open item was created without an image, so its action has no icon.
	EXPECT_TRUE(open_action_p->icon().isNull());

	// Setting an image gives the action an icon, and the attribute reads back as that same object.
	SetAttrs(mt_open_p, MUIA_Menuitem_Image, first_p, TAG_DONE);
	EXPECT_FALSE(open_action_p->icon().isNull());
	EXPECT_EQ(reinterpret_cast<Object *>(Get(mt_open_p, MUIA_Menuitem_Image)), first_p);

	// Setting null drops the image; the item disposes of the one it had.
	SetAttrs(mt_open_p, MUIA_Menuitem_Image, nullptr, TAG_DONE);
	EXPECT_TRUE(open_action_p->icon().isNull());
	EXPECT_FALSE(IsObjectAlive(first_p));

	// An image still held when the tree goes is disposed of with it.
	Object *second_p = make_image();
	// The second image is put on About and left there for the disposal of the whole tree.
	SetAttrs(mt_about_p, MUIA_Menuitem_Image, second_p, TAG_DONE);
	MUI_DisposeObject(mt_application_p);
	// Cleared so that TearDown does not pass the already disposed application on again.
	mt_application_p = nullptr;
	EXPECT_FALSE(IsObjectAlive(second_p));
	// Items of both menus and of the sub-menu go with the application.
	for (Object *object_p : {mt_strip_p, mt_project_p, mt_open_p, mt_heading_p, mt_h2_p})
	{
		EXPECT_FALSE(IsObjectAlive(object_p));
	}
	CloseClass(bitmap_class_p);
}

TEST_F(MenuTest, MissingChildFailsTheMenuWhichDisposesTheOthers)
{
	Object *item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Quit", TAG_DONE);
	// A null child among the MUIA_Family_Child tags makes creation fail, and the item already
	// handed over is disposed of as well.
	Object *menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "Project", MUIA_Family_Child, item_p, MUIA_Family_Child, nullptr, TAG_DONE);
	EXPECT_EQ(menu_p, nullptr);
	EXPECT_FALSE(IsObjectAlive(item_p));
}

} // namespace
