// Windows and groups: the close button as a request, open and hidden,
// the system window, children owned by their containers, the window an
// object belongs to, layouts, registers and app-window drops.
#include "toolkit_fixture.h"

#include "appwindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QMimeData>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <string>
#include <utility>

namespace {

// Fixture for tests that need a whole application. MakeTree builds the application, window, root
// group, inner group and leaf, and TearDown disposes the application before the base class closes
// the toolkit.
class WindowTest : public ToolkitTest
{
protected:
	// A window with a group holding one inner group, inside an application.
	void MakeTree()
	{
		// The objects are built innermost first, since each group takes its finished child as
		// MUIA_Group_Child.
		wt_leaf_p = MUI_NewObject("Group.mui", TAG_DONE);
		wt_inner_p = MUI_NewObject("Group.mui", MUIA_Group_Child, wt_leaf_p, TAG_DONE);
		wt_root_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Child, wt_inner_p, TAG_DONE);
		wt_window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", MUIA_Window_RootObject, wt_root_p, TAG_DONE);
		wt_application_p = MUI_NewObject("Application.mui", MUIA_Application_Title, "Scrivlet",
			MUIA_Application_Window, wt_window_p, TAG_DONE);
		// Only the outermost object is checked; a failed child fails its parents in turn, as the
		// GroupTest cases below expect.
		ASSERT_NE(wt_application_p, nullptr);
	}
	void TearDown() override
	{
		// Tests that dispose the application themselves reset wt_application_p to nullptr, so it
		// is not disposed twice here.
		MUI_DisposeObject(wt_application_p);
		ToolkitTest::TearDown();
	}
	QWidget *SystemWindow()
	{
		// MUIA_Window_Window holds the QWidget pointer as an IPTR; it reads 0 while the window is
		// closed, as the tests below check.
		return reinterpret_cast<QWidget *>(Get(wt_window_p, MUIA_Window_Window));
	}

	Object *wt_leaf_p = nullptr;
	Object *wt_inner_p = nullptr;
	Object *wt_root_p = nullptr;
	Object *wt_window_p = nullptr;
	Object *wt_application_p = nullptr;
};

TEST_F(WindowTest, CloseButtonSetsTheCloseRequestAndDoesNotHideTheWindow)
{
	MakeTree();
	Object *recorder_p = MakeRecorder();
	// MUIV_TriggerValue makes the recorder receive the new CloseRequest value as its first
	// argument.
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, recorder_p, 2, kRecordMethod, MUIV_TriggerValue);
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *window_p = SystemWindow();
	ASSERT_NE(window_p, nullptr);
	ASSERT_TRUE(window_p->isVisible());

	// The user's close button arrives as a close event.
	EXPECT_FALSE(window_p->close()) << "the window must refuse to close by itself";
	ProcessEvents();
	EXPECT_TRUE(window_p->isVisible());
	EXPECT_EQ(Get(wt_window_p, MUIA_Window_CloseRequest), static_cast<IPTR>(TRUE));
	EXPECT_EQ(Get(wt_window_p, MUIA_Window_Open), static_cast<IPTR>(TRUE));
	ASSERT_EQ(CallsOf(recorder_p).size(), 1u);
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[0], static_cast<IPTR>(TRUE));

	// The program's own notification is what hides a window.
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	window_p->close();
	EXPECT_FALSE(window_p->isVisible());
	EXPECT_EQ(Get(wt_window_p, MUIA_Window_Open), static_cast<IPTR>(FALSE));
	// The recorder fires again, so both notifications on one trigger run.
	EXPECT_EQ(CallsOf(recorder_p).size(), 2u);
}

TEST_F(WindowTest, EscapeAsksASmallWindowToCloseButNotTheMainWindow)
{
	MakeTree();
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *window_p = SystemWindow();
	ASSERT_NE(window_p, nullptr);
	// Escape with Shift held must be ignored.
	QTest::keyClick(window_p, Qt::Key_Escape, Qt::ShiftModifier);
	EXPECT_TRUE(window_p->isVisible()) << "only a plain Escape closes";
	QTest::keyClick(window_p, Qt::Key_Escape);
	EXPECT_FALSE(window_p->isVisible());
	EXPECT_EQ(Get(wt_window_p, MUIA_Window_Open), static_cast<IPTR>(FALSE));

	// A window with menus is the main window: Escape leaves it open.
	Object *strip_p = MUI_NewObject("Menustrip.mui", TAG_DONE);
	Object *main_p = MUI_NewObject("Window.mui", MUIA_Window_Menustrip, strip_p, MUIA_Window_RootObject,
		MUI_NewObject("Group.mui", TAG_DONE), TAG_DONE);
	ASSERT_NE(main_p, nullptr);
	IDoMethod(wt_application_p, OM_ADDMEMBER, main_p);
	IDoMethod(main_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	SetAttrs(main_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *main_window_p = reinterpret_cast<QWidget *>(Get(main_p, MUIA_Window_Window));
	ASSERT_NE(main_window_p, nullptr);
	QTest::keyClick(main_window_p, Qt::Key_Escape);
	EXPECT_TRUE(main_window_p->isVisible());
	// CloseRequest stays FALSE, so Escape on a window with a menu strip sends no request at all,
	// not one that is refused.
	EXPECT_EQ(Get(main_p, MUIA_Window_CloseRequest), static_cast<IPTR>(FALSE));
}

TEST_F(WindowTest, ASmallWindowOpensAtItsContentsHeight)
{
	// Two rows of fixed height: the window is as tall as they are with
	// its margins, not a stock size, and wide enough for typing.
	Object *a_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *b_p = MUI_NewObject("Group.mui", TAG_DONE);
	// The fixed heights give a known content size: 20 + 20, plus margins and spacing, must stay
	// under 90.
	WidgetOf(a_p)->setFixedHeight(20);
	WidgetOf(b_p)->setFixedHeight(20);
	WidgetOf(a_p)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, a_p, MUIA_Group_Child, b_p, TAG_DONE);
	Object *window_object_p = MUI_NewObject("Window.mui", MUIA_Window_RootObject, root_p, TAG_DONE);
	Object *application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, window_object_p, TAG_DONE);
	ASSERT_NE(application_p, nullptr);
	SetAttrs(window_object_p, MUIA_Window_Open, TRUE, TAG_DONE);
	ProcessEvents();
	QWidget *window_p = reinterpret_cast<QWidget *>(Get(window_object_p, MUIA_Window_Window));
	ASSERT_NE(window_p, nullptr);
	EXPECT_LT(window_p->height(), 90);
	EXPECT_GE(window_p->width(), 360);
	// The child's top within the root plus the root's top within the window is the contents'
	// offset from the window's top; 0 would mean no margin.
	EXPECT_GT(WidgetOf(a_p)->geometry().top() + WidgetOf(root_p)->geometry().top(), 0) << "the contents keep a margin";
	// This test builds its own tree, so it disposes it here rather than relying on TearDown.
	MUI_DisposeObject(application_p);
}

TEST_F(WindowTest, SystemWindowExistsOnlyWhileOpenAndHidingKeepsTheContents)
{
	MakeTree();
	EXPECT_EQ(SystemWindow(), nullptr) << "closed before the first opening";
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *window_p = SystemWindow();
	ASSERT_NE(window_p, nullptr);
	EXPECT_TRUE(window_p->isVisible());
	// The QPointer turns null if the widget is deleted, which is how the test detects destruction.
	QPointer<QWidget> leaf_widget_p = WidgetOf(wt_leaf_p);
	ASSERT_TRUE(leaf_widget_p);
	EXPECT_TRUE(window_p->isAncestorOf(leaf_widget_p));

	SetAttrs(wt_window_p, MUIA_Window_Open, FALSE, TAG_DONE);
	EXPECT_EQ(SystemWindow(), nullptr);
	EXPECT_FALSE(window_p->isVisible());
	EXPECT_TRUE(IsObjectAlive(wt_leaf_p));
	EXPECT_TRUE(leaf_widget_p) << "hiding must not destroy the contents";

	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	// Reopening shows the same QWidget again rather than making a new one.
	EXPECT_EQ(SystemWindow(), window_p) << "the same window shows again";
	EXPECT_TRUE(window_p->isAncestorOf(leaf_widget_p));
}

TEST_F(WindowTest, NoNotifySetChangesTheWindowWithoutNotifying)
{
	MakeTree();
	Object *recorder_p = MakeRecorder();
	// MUIV_EveryTime fires on any change of MUIA_Window_Open.
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_Window_Open, MUIV_EveryTime, recorder_p, 2, kRecordMethod, MUIV_TriggerValue);

	// MUIA_NoNotify in the same tag list silences only this set; the later plain set does notify.
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, MUIA_NoNotify, TRUE, TAG_DONE);
	ASSERT_NE(SystemWindow(), nullptr);
	EXPECT_TRUE(SystemWindow()->isVisible());
	EXPECT_TRUE(CallsOf(recorder_p).empty());

	SetAttrs(wt_window_p, MUIA_Window_Open, FALSE, TAG_DONE);
	ASSERT_EQ(CallsOf(recorder_p).size(), 1u);
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[0], static_cast<IPTR>(FALSE));
}

TEST_F(WindowTest, NotificationsSeeTheNewState)
{
	MakeTree();
	// The hook runs inside the notification, so what it records is the window's state at notify
	// time.
	struct Seen
	{
		Object *window_p;
		IPTR system_window;
		bool visible;
	} seen = {wt_window_p, 0, false};
	struct Hook hook = {};
	hook.h_Data = &seen;
	// A lambda without captures converts to the function pointer h_Entry takes; its data arrives
	// through h_Data.
	hook.h_Entry = [](struct Hook *h, APTR, APTR) -> IPTR {
		Seen *s = static_cast<Seen *>(h->h_Data);
		GetAttr(MUIA_Window_Window, s->window_p, &s->system_window);
		s->visible = s->system_window && reinterpret_cast<QWidget *>(s->system_window)->isVisible();
		return 0;
	};
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_Window_Open, TRUE, MUIV_Notify_Self, 2, MUIM_CallHook, &hook);
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	// Both values are set only if the system window was created and shown before the notifications
	// ran.
	EXPECT_NE(seen.system_window, 0u);
	EXPECT_TRUE(seen.visible);
}

TEST_F(WindowTest, WindowAndApplicationAreFoundFromANestedChild)
{
	MakeTree();
	// The window and the application are found by walking up from the leaf, which sits two groups
	// deep.
	EXPECT_EQ(reinterpret_cast<Object *>(Get(wt_leaf_p, MUIA_WindowObject)), wt_window_p);
	EXPECT_EQ(reinterpret_cast<Object *>(Get(wt_leaf_p, MUIA_ApplicationObject)), wt_application_p);
	EXPECT_EQ(reinterpret_cast<Object *>(Get(wt_leaf_p, MUIA_Parent)), wt_inner_p);
	// The root group's parent is the window object itself.
	EXPECT_EQ(reinterpret_cast<Object *>(Get(wt_root_p, MUIA_Parent)), wt_window_p);

	// A notification aimed at "the window" from deep inside reaches it.
	IDoMethod(wt_leaf_p, MUIM_Notify, MUIA_Disabled, TRUE, MUIV_Notify_Window, 3, MUIM_Set, MUIA_Window_Open, TRUE);
	SetAttrs(wt_leaf_p, MUIA_Disabled, TRUE, TAG_DONE);
	EXPECT_EQ(Get(wt_window_p, MUIA_Window_Open), static_cast<IPTR>(TRUE));
}

TEST_F(WindowTest, MemberAddedLaterBelongsToTheWindowUntilRemoved)
{
	MakeTree();
	Object *late_p = MUI_NewObject("Group.mui", TAG_DONE);
	// A child added after the tree exists must still belong to the window and have its widget
	// reparented.
	ASSERT_TRUE(IDoMethod(wt_inner_p, OM_ADDMEMBER, late_p));
	EXPECT_EQ(reinterpret_cast<Object *>(Get(late_p, MUIA_WindowObject)), wt_window_p);
	EXPECT_EQ(WidgetOf(late_p)->parentWidget(), WidgetOf(wt_inner_p));
	// A second add of the same child is refused.
	EXPECT_FALSE(IDoMethod(wt_inner_p, OM_ADDMEMBER, late_p)) << "a child is added once";

	ASSERT_TRUE(IDoMethod(wt_inner_p, OM_REMMEMBER, late_p));
	EXPECT_EQ(WidgetOf(late_p)->parentWidget(), nullptr);
	// Removal clears both the widget's parent and the object's parent.
	EXPECT_EQ(GetObjectParent(late_p), nullptr);
	// The application is disposed first to show that a removed child is not taken with it; late_p
	// is then the test's to dispose.
	MUI_DisposeObject(wt_application_p);
	wt_application_p = nullptr;
	EXPECT_TRUE(IsObjectAlive(late_p)) << "a removed child is the caller's again";
	MUI_DisposeObject(late_p);
}

TEST_F(WindowTest, DisposingTheApplicationDisposesEveryObjectAndWidget)
{
	MakeTree();
	QPointer<QWidget> leaf_widget_p = WidgetOf(wt_leaf_p);
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QPointer<QWidget> window_widget_p = SystemWindow();
	// Reset so that TearDown does not dispose the application again.
	MUI_DisposeObject(wt_application_p);
	wt_application_p = nullptr;
	// Every object of the tree, the window included, must be gone with the application.
	for (Object *object_p : {wt_window_p, wt_root_p, wt_inner_p, wt_leaf_p})
	{
		EXPECT_FALSE(IsObjectAlive(object_p));
	}
	// Both QPointers are null only if their widgets were deleted.
	EXPECT_FALSE(leaf_widget_p);
	EXPECT_FALSE(window_widget_p);
}

TEST_F(WindowTest, TitleIsShownAsGivenIncludingLatin1BytesAndQtMarkers)
{
	MakeTree();
	SetAttrs(wt_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	// Each case pairs the bytes set as the title with the text Qt must show: plain ASCII, a UTF-8
	// sequence, a lone Latin-1 byte giving the same character, and Qt's [*] marker kept literally.
	const std::pair<const char *, QString> cases[] = {
		{"Scrivlet - /home/u/notes.md", QStringLiteral("Scrivlet - /home/u/notes.md")},
		{"Scrivlet - caf\xc3\xa9.md", QStringLiteral("Scrivlet - caf\u00e9.md")},
		{"Scrivlet - caf\xe9.md", QStringLiteral("Scrivlet - caf\u00e9.md")},
		{"Scrivlet - a[*]b.md", QStringLiteral("Scrivlet - a[*]b.md")},
	};
	for (const auto &[bytes_s, shown] : cases)
	{
		SetAttrs(wt_window_p, MUIA_Window_Title, bytes_s, TAG_DONE);
		ProcessEvents();
		EXPECT_EQ(SystemWindow()->windowHandle()->title(), shown) << bytes_s;
		// Reading the title back gives the same bytes as were set, not the converted text.
		EXPECT_STREQ(reinterpret_cast<const char *>(Get(wt_window_p, MUIA_Window_Title)), bytes_s);
	}
}

TEST_F(WindowTest, WindowWithAMissingRootFailsAndDisposesItsMenuStrip)
{
	Object *strip_p = MUI_NewObject("Menustrip.mui", TAG_DONE);
	ASSERT_NE(strip_p, nullptr);
	// A null root object fails the window, and the menu strip passed in is disposed rather than
	// left to the caller.
	Object *window_p = MUI_NewObject("Window.mui", MUIA_Window_Menustrip, strip_p, MUIA_Window_RootObject, nullptr, TAG_DONE);
	EXPECT_EQ(window_p, nullptr);
	EXPECT_FALSE(IsObjectAlive(strip_p));
}

// ---- Groups ------------------------------------------------------------------

class GroupTest : public ToolkitTest
{
};

TEST_F(GroupTest, DisposingAGroupDisposesItsChildrenAndTheirWidgets)
{
	Object *a_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *b_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *middle_p = MUI_NewObject("Group.mui", MUIA_Group_Child, b_p, TAG_DONE);
	Object *top_p = MUI_NewObject("Group.mui", MUIA_Group_Child, a_p, MUIA_Group_Child, middle_p, TAG_DONE);
	ASSERT_NE(top_p, nullptr);
	QPointer<QWidget> b_widget_p = WidgetOf(b_p);
	ASSERT_TRUE(b_widget_p);
	MUI_DisposeObject(top_p);
	for (Object *object_p : {top_p, a_p, middle_p, b_p})
	{
		EXPECT_FALSE(IsObjectAlive(object_p));
	}
	EXPECT_FALSE(b_widget_p);
}

TEST_F(GroupTest, AMissingChildFailsTheGroupWhichDisposesTheOthers)
{
	Object *a_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *b_p = MUI_NewObject("Group.mui", TAG_DONE);
	// The nullptr in the middle stands for a failed child; the group fails and disposes the
	// children handed to it on both sides of the gap.
	Object *group_p = MUI_NewObject("Group.mui", MUIA_Group_Child, a_p, MUIA_Group_Child, nullptr, MUIA_Group_Child, b_p, TAG_DONE);
	EXPECT_EQ(group_p, nullptr);
	EXPECT_FALSE(IsObjectAlive(a_p));
	EXPECT_FALSE(IsObjectAlive(b_p));
}

TEST_F(GroupTest, GridsAreFilledRowByRow)
{
	struct Case
	{
		uint32 attribute;
		IPTR value;
		std::vector<std::pair<int, int>> cells; // row, column of each child
	};
	// Expected cells for five children. Columns fill each row left to right, so 3 columns give
	// (0,0),(0,1),(0,2),(1,0),(1,1). Rows = 2 also yields 3 columns, since 5/2 rounds up to 3, and
	// Rows = 5 gives a single column.
	const Case cases[] = {
		{MUIA_Group_Columns, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
		{MUIA_Group_Columns, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
		{MUIA_Group_Rows, 2, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
		{MUIA_Group_Rows, 5, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
	};
	for (const Case &c : cases)
	{
		Object *children[5];
		for (Object *&child_p : children)
		{
			child_p = MUI_NewObject("Group.mui", TAG_DONE);
		}
		Object *group_p = MUI_NewObject("Group.mui", c.attribute, c.value, MUIA_Group_Child, children[0], MUIA_Group_Child, children[1],
			MUIA_Group_Child, children[2], MUIA_Group_Child, children[3], MUIA_Group_Child, children[4], TAG_DONE);
		ASSERT_NE(group_p, nullptr);
		// The group's layout must be a QGridLayout when Columns or Rows is given.
		QGridLayout *grid_p = qobject_cast<QGridLayout *>(WidgetOf(group_p)->layout());
		ASSERT_NE(grid_p, nullptr);
		for (size_t i = 0; i < 5; ++i)
		{
			int row = -1, column = -1, row_span = 0, column_span = 0;
			// The child's layout item is found by its widget, and its row and column are read; the
			// spans are not checked.
			grid_p->getItemPosition(grid_p->indexOf(WidgetOf(children[i])), &row, &column, &row_span, &column_span);
			EXPECT_EQ(std::make_pair(row, column), c.cells[i]) << "child " << i << " with value " << c.value;
		}
		// Disposing the group takes its five children with it.
		MUI_DisposeObject(group_p);
	}
}

TEST_F(GroupTest, HorizontalAndVerticalGroupsPlaceTheirChildren)
{
	for (BOOL horiz : {TRUE, FALSE})
	{
		Object *a_p = MUI_NewObject("Group.mui", TAG_DONE);
		Object *b_p = MUI_NewObject("Group.mui", TAG_DONE);
		// The minimum sizes keep both children non-empty, so their geometries can be compared.
		WidgetOf(a_p)->setMinimumSize(40, 30);
		WidgetOf(b_p)->setMinimumSize(40, 30);
		Object *group_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, horiz, MUIA_Group_Child, a_p, MUIA_Group_Child, b_p, TAG_DONE);
		ASSERT_NE(group_p, nullptr);
		QWidget *widget_p = WidgetOf(group_p);
		widget_p->show();
		ProcessEvents();
		QRect a = WidgetOf(a_p)->geometry();
		QRect b = WidgetOf(b_p)->geometry();
		if (horiz)
		{
			// Side by side means b starts at or after a's right edge, with the tops aligned.
			EXPECT_GE(b.left(), a.right()) << "side by side";
			EXPECT_EQ(a.top(), b.top());
		}
		else
		{
			EXPECT_GE(b.top(), a.bottom()) << "one above the other";
			EXPECT_EQ(a.left(), b.left());
		}
		// The attribute reads back as the BOOL value that was set.
		EXPECT_EQ(Get(group_p, MUIA_Group_Horiz), static_cast<IPTR>(horiz));
		MUI_DisposeObject(group_p);
	}
}

TEST_F(GroupTest, AColumnKeepsItsPartsAtTheTopAndLeavesSpareHeightToWhatGrows)
{
	// A column of two fixed-height parts, beside a part that grows, in an
	// outer column: the growing part takes the spare height, and the
	// short column's parts stay together at its top.
	Object *a_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *b_p = MUI_NewObject("Group.mui", TAG_DONE);
	for (Object *part_p : {a_p, b_p})
	{
		WidgetOf(part_p)->setFixedHeight(30);
	}
	Object *column_p = MUI_NewObject("Group.mui", MUIA_Group_Child, a_p, MUIA_Group_Child, b_p, TAG_DONE);
	Object *grower_p = MUI_NewObject("Group.mui", TAG_DONE);
	WidgetOf(grower_p)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	Object *outer_p = MUI_NewObject("Group.mui", MUIA_Group_Child, grower_p, MUIA_Group_Child, column_p, TAG_DONE);
	ASSERT_NE(outer_p, nullptr);
	QWidget *outer_widget_p = WidgetOf(outer_p);
	// A height of 600 leaves about 540 beyond the two 30-high parts; the grower must take over 450
	// of it, and the column must stay under 100.
	outer_widget_p->resize(300, 600);
	outer_widget_p->show();
	ProcessEvents();
	const int column_height = WidgetOf(column_p)->height();
	EXPECT_LT(column_height, 100) << "the short column must not share the spare height";
	EXPECT_GT(WidgetOf(grower_p)->height(), 450);

	// Alone in the outer column, the short column gets the height, and
	// its parts stay at its top, one right below the other.
	Object *alone_p = MUI_NewObject("Group.mui", MUIA_Group_Child, MUI_NewObject("Group.mui", MUIA_Group_Child, a_p = MUI_NewObject("Group.mui", TAG_DONE), MUIA_Group_Child, b_p = MUI_NewObject("Group.mui", TAG_DONE), TAG_DONE), TAG_DONE);
	ASSERT_NE(alone_p, nullptr);
	WidgetOf(a_p)->setFixedHeight(30);
	WidgetOf(b_p)->setFixedHeight(30);
	WidgetOf(alone_p)->resize(300, 600);
	WidgetOf(alone_p)->show();
	ProcessEvents();
	// a sits near the top (under 10) and b follows within 20 pixels, instead of the pair being
	// spread over the 600.
	EXPECT_LT(WidgetOf(a_p)->geometry().top(), 10);
	EXPECT_LT(WidgetOf(b_p)->geometry().top() - WidgetOf(a_p)->geometry().bottom(), 20);
	// Each outer group disposes its own tree.
	MUI_DisposeObject(outer_p);
	MUI_DisposeObject(alone_p);
}

// A row with a movable divider between parts that grow (a text area and a
// pane beside it) grows like any group of them: in a column above a fixed
// strip, it takes the spare height.
TEST_F(GroupTest, ASplitterRowOfGrowingPartsTakesTheColumnsSpareHeight)
{
	Object *left_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *right_p = MUI_NewObject("Group.mui", TAG_DONE);
	for (Object *part_p : {left_p, right_p})
	{
		WidgetOf(part_p)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	}
	// MUIA_Group_Splitter puts a movable divider between the two growing parts.
	Object *row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Splitter, TRUE,
		MUIA_Group_Child, left_p, MUIA_Group_Child, right_p, TAG_DONE);
	Object *strip_p = MUI_NewObject("Group.mui", TAG_DONE);
	ASSERT_NE(strip_p, nullptr);
	WidgetOf(strip_p)->setFixedHeight(30);
	Object *column_p = MUI_NewObject("Group.mui", MUIA_Group_Child, row_p, MUIA_Group_Child, strip_p, TAG_DONE);
	ASSERT_NE(column_p, nullptr);
	WidgetOf(column_p)->resize(400, 600);
	WidgetOf(column_p)->show();
	ProcessEvents();
	// Over 500 of the 600 goes to the row, and the 30-high strip sits below it.
	EXPECT_GT(WidgetOf(left_p)->height(), 500);
	EXPECT_GT(WidgetOf(strip_p)->geometry().top(), 500) << "the strip stays at the bottom, below the row";
	MUI_DisposeObject(column_p);
}

TEST_F(GroupTest, GroupFrameWithTitleIsATitledBox)
{
	// MUIV_Frame_Group with MUIA_FrameTitle must produce a QGroupBox titled with the given text.
	Object *group_p = MUI_NewObject("Group.mui", MUIA_Frame, MUIV_Frame_Group, MUIA_FrameTitle, "Dialect", TAG_DONE);
	ASSERT_NE(group_p, nullptr);
	QGroupBox *box_p = qobject_cast<QGroupBox *>(WidgetOf(group_p));
	ASSERT_NE(box_p, nullptr);
	EXPECT_EQ(box_p->title(), QStringLiteral("Dialect"));
	MUI_DisposeObject(group_p);
}

// A class of the program's kind: a group subclass that adds its contents
// with OM_ADDMEMBER when it is made.
struct PanelData
{
	// The content group made in OM_NEW; the panel owns it once it is added.
	Object *pd_content_p;
};

IPTR PanelDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	if (msg_p->MethodID == OM_NEW)
	{
		// The superclass builds the group and handles its tags first, and only then is the content
		// added to the finished object.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *panel_p = reinterpret_cast<Object *>(result);
			PanelData *data_p = InstData<PanelData>(class_p, panel_p);
			data_p->pd_content_p = MUI_NewObject("Group.mui", TAG_DONE);
			// OM_ADDMEMBER reparents the content's widget into the panel's widget, as the test
			// checks.
			IDoMethod(panel_p, OM_ADDMEMBER, data_p->pd_content_p);
		}
		return result;
	}
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

TEST_F(GroupTest, ProgramSubclassesAddContentsThatGoWithThem)
{
	struct MUI_CustomClass *panel_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(PanelData), PanelDispatcher);
	ASSERT_NE(panel_class_p, nullptr);
	// MUIA_Frame and MUIA_ShortHelp pass through the subclass to Group.mui, and ShortHelp becomes
	// the tooltip.
	Object *panel_p = NewObject(panel_class_p->mcc_Class, nullptr, MUIA_Frame, MUIV_Frame_Text, MUIA_ShortHelp, "Panel", TAG_DONE);
	ASSERT_NE(panel_p, nullptr);
	Object *content_p = InstData<PanelData>(panel_class_p->mcc_Class, panel_p)->pd_content_p;
	EXPECT_EQ(WidgetOf(content_p)->parentWidget(), WidgetOf(panel_p));
	EXPECT_EQ(WidgetOf(panel_p)->toolTip(), QStringLiteral("Panel"));
	MUI_DisposeObject(panel_p);
	// Disposing the panel also disposes the content added in OM_NEW, although PanelDispatcher has
	// no OM_DISPOSE case.
	EXPECT_FALSE(IsObjectAlive(content_p));
	// The class is deleted only after its one instance is gone.
	EXPECT_TRUE(MUI_DeleteCustomClass(panel_class_p));
}

TEST_F(GroupTest, RegisterPagesFollowTheProgramAndTheUser)
{
	// The titles array ends with nullptr, and its order gives each page its tab.
	static const char *const titles_ss[] = {"Editor", "Settings", nullptr};
	Object *editor_page_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *settings_page_p = MUI_NewObject("Group.mui", TAG_DONE);
	Object *register_p = MUI_NewObject("Register.mui", MUIA_Register_Titles, titles_ss, MUIA_Register_Frame, TRUE,
		MUIA_Group_Child, editor_page_p, MUIA_Group_Child, settings_page_p, TAG_DONE);
	ASSERT_NE(register_p, nullptr);
	QTabWidget *tabs_p = qobject_cast<QTabWidget *>(WidgetOf(register_p));
	ASSERT_NE(tabs_p, nullptr);
	ASSERT_EQ(tabs_p->count(), 2);
	EXPECT_EQ(tabs_p->tabText(0), QStringLiteral("Editor"));
	EXPECT_EQ(tabs_p->tabText(1), QStringLiteral("Settings"));
	EXPECT_EQ(tabs_p->widget(1), WidgetOf(settings_page_p));
	// A page's parent is the register object, not the tab widget.
	EXPECT_EQ(reinterpret_cast<Object *>(Get(settings_page_p, MUIA_Parent)), register_p);

	Object *recorder_p = MakeRecorder();
	IDoMethod(register_p, MUIM_Notify, MUIA_Group_ActivePage, MUIV_EveryTime, recorder_p, 2, kRecordMethod, MUIV_TriggerValue);

	// The program's quiet change moves the tab and tells nobody.
	SetAttrs(register_p, MUIA_Group_ActivePage, 1, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(tabs_p->currentIndex(), 1);
	EXPECT_TRUE(CallsOf(recorder_p).empty());

	// The user's click on a tab is announced once.
	tabs_p->show();
	ProcessEvents();
	QTabBar *bar_p = tabs_p->tabBar();
	// A click on the tab's centre is a user change: it sets MUIA_Group_ActivePage to 0 and
	// notifies once.
	QTest::mouseClick(bar_p, Qt::LeftButton, Qt::NoModifier, bar_p->tabRect(0).center());
	EXPECT_EQ(tabs_p->currentIndex(), 0);
	EXPECT_EQ(Get(register_p, MUIA_Group_ActivePage), 0u);
	ASSERT_EQ(CallsOf(recorder_p).size(), 1u);
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[0], 0u);

	// An ordinary set is announced once too, without a second echo from Qt.
	SetAttrs(register_p, MUIA_Group_ActivePage, 1, TAG_DONE);
	EXPECT_EQ(tabs_p->currentIndex(), 1);
	EXPECT_EQ(CallsOf(recorder_p).size(), 2u);
	MUI_DisposeObject(register_p);
	// Disposing the register disposes its pages.
	EXPECT_FALSE(IsObjectAlive(settings_page_p));
}

// ---- Files dropped on an app window --------------------------------------------

struct DropLog
{
	// Holds one entry per built message: the paths it was given.
	std::vector<std::vector<std::string>> dl_built;
	int dl_released = 0;
	// The last built message, to be matched against what the recorder received.
	APTR dl_last_message_p = nullptr;
};

// A stand-in message: the list of names, as the desktop services would pack them.
APTR BuildTestMessage(const char *const *paths_ss, uint32 count, void *user_data)
{
	// Copies the count paths, logs them, and returns a heap vector as the message;
	// ReleaseTestMessage frees it.
	DropLog *log_p = static_cast<DropLog *>(user_data);
	std::vector<std::string> paths(paths_ss, paths_ss + count);
	log_p->dl_built.push_back(paths);
	log_p->dl_last_message_p = new std::vector<std::string>(paths);
	return log_p->dl_last_message_p;
}

void ReleaseTestMessage(APTR message_p, void *user_data)
{
	// Counts releases, so the test can check that each message is freed once its notifications are
	// done.
	static_cast<DropLog *>(user_data)->dl_released++;
	delete static_cast<std::vector<std::string> *>(message_p);
}

QMimeData *FileDrop(const QStringList &paths)
{
	// The caller owns the returned QMimeData; the drop events only borrow it, so one object can
	// serve several drops.
	QMimeData *mime_p = new QMimeData();
	QList<QUrl> urls;
	for (const QString &path : paths)
	{
		urls.append(QUrl::fromLocalFile(path));
	}
	mime_p->setUrls(urls);
	return mime_p;
}

// Drags the data over a widget and drops it; TRUE when the drop was taken.
bool DropOn(QWidget *widget_p, QMimeData *mime_p)
{
	// The enter event and the drop use the same point near the widget's corner.
	QPointF where(5, 5);
	QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, mime_p, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(widget_p, &enter);
	// When the drag enter is refused, no drop is sent, as with a real drag.
	if (!enter.isAccepted())
	{
		return false;
	}
	// The drop is tried only after the enter was accepted, and the drop's acceptance is the
	// result.
	QDropEvent drop(where, Qt::CopyAction, mime_p, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(widget_p, &drop);
	return drop.isAccepted();
}

TEST_F(WindowTest, FilesDroppedOnAnAppWindowArriveInOrderAsItsAppMessage)
{
	MakeTree();
	// The window must be both an app window and open to take drops.
	SetAttrs(wt_window_p, MUIA_Window_AppWindow, TRUE, MUIA_Window_Open, TRUE, TAG_DONE);
	DropLog log;
	// The builder and the releaser receive &log as user data, so log must outlive every drop.
	SetAppMessageBuilder(BuildTestMessage, ReleaseTestMessage, &log);
	Object *recorder_p = MakeRecorder();
	IDoMethod(wt_window_p, MUIM_Notify, MUIA_AppMessage, MUIV_EveryTime, recorder_p, 2, kRecordMethod, MUIV_TriggerValue);

	QMimeData *mime_p = FileDrop({QStringLiteral("/tmp/one.md"), QStringLiteral("/tmp/two words.md"), QStringLiteral("/tmp/three.md")});
	// Dropped on a widget deep inside the window: the window takes it.
	EXPECT_TRUE(DropOn(WidgetOf(wt_leaf_p), mime_p));
	ASSERT_EQ(log.dl_built.size(), 1u);
	EXPECT_EQ(log.dl_built[0], (std::vector<std::string>{"/tmp/one.md", "/tmp/two words.md", "/tmp/three.md"}));
	ASSERT_EQ(CallsOf(recorder_p).size(), 1u);
	// The recorder receives the built message's pointer, so the notification runs before the
	// release.
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[0], reinterpret_cast<IPTR>(log.dl_last_message_p));
	EXPECT_EQ(log.dl_released, 1) << "the message lives only while the notifications run";

	// A window that is not an app window refuses drops.
	SetAttrs(wt_window_p, MUIA_Window_AppWindow, FALSE, TAG_DONE);
	// With AppWindow off, the drag is refused at enter, so no message is built.
	EXPECT_FALSE(DropOn(WidgetOf(wt_leaf_p), mime_p));
	EXPECT_EQ(log.dl_built.size(), 1u);

	// Without the desktop services' builder, drops are refused as well.
	SetAttrs(wt_window_p, MUIA_Window_AppWindow, TRUE, TAG_DONE);
	// Clearing the builder also drops the pointer to log before the test ends.
	SetAppMessageBuilder(nullptr, nullptr, nullptr);
	EXPECT_FALSE(DropOn(WidgetOf(wt_leaf_p), mime_p));
	EXPECT_EQ(CallsOf(recorder_p).size(), 1u);
	// The test owns mime_p and frees it after the last drop.
	delete mime_p;
}

} // namespace
