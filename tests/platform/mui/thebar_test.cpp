// The toolbar: a table with spacers becomes buttons in groups over one to
// three rows; each button is an object whose MUIA_Pressed the program
// watches, through MUIM_TheBar_Notify, to act when a click is released.
#include "toolkit_fixture.h"
#include "images.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Ids the program gives its buttons. Each table record names one of them, except BID_FOOTNOTE,
// which no record uses.
enum ButtonId
{
	BID_OPEN,
	BID_SAVE,
	BID_CONVERT,
	BID_UNDO,
	BID_REDO,
	BID_CUT,
	BID_COPY,
	BID_PASTE,
	BID_FONT_BOLD,
	BID_FONT_ITALIC,
	BID_FONT_CODE,
	BID_FONT_STRIKETHROUGH,
	BID_SEARCH,
	BID_BLOCKQUOTE,
	BID_INDENTED_CODE,
	BID_HORIZONTAL_RULE,
	BID_HYPERLINK,
	BID_IMAGE,
	BID_FOOTNOTE,
	BID_TABLE,
	// One past the last id, so 20 ids for the table's 19 buttons. It bounds the id loop in
	// EachButtonIsAnObjectOfTheBarFoundByItsId.
	BID_NUM_BUTTONS
};

// A record with this in its first field ends one group and starts the next, so the table's five
// spacers make six groups.
const IPTR kSpacer = MUIV_TheBar_BarSpacer;
// Terminates the table; the records after the last spacer up to this one form the final group.
const IPTR kEnd = MUIV_TheBar_End;
// Id for spacer and end records. -1 cast to IPTR is the largest IPTR, which matches no ButtonId.
const IPTR kNoId = static_cast<IPTR>(-1);

// A table of the program's kind: 19 buttons in six groups.
const struct MUIS_TheBar_Button kButtons[] = {
	{0, BID_OPEN, "_Open", "Load a Markdown file.\n\nShortcut: Ctrl+O", 0, 0, nullptr, nullptr},
	{1, BID_SAVE, "_Save", "Save the file.\n\nShortcut: Ctrl+S", 0, 0, nullptr, nullptr},
	{2, BID_CONVERT, "Convert to HTML", "Convert to HTML and view.", 0, 0, nullptr, nullptr},
	{kSpacer, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
	{3, BID_UNDO, "Undo", "Undo", 0, 0, nullptr, nullptr},
	{4, BID_REDO, "Redo", "Redo", 0, 0, nullptr, nullptr},
	{5, BID_CUT, "Cut", "Cut", 0, 0, nullptr, nullptr},
	{6, BID_COPY, "_Copy", "Copy", 0, 0, nullptr, nullptr},
	{7, BID_PASTE, "Paste", "Paste", 0, 0, nullptr, nullptr},
	{kSpacer, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
	{12, BID_SEARCH, "_Find", "Search within the text.", 0, 0, nullptr, nullptr},
	{kSpacer, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
	{8, BID_FONT_BOLD, "_Bold", "Bold", 0, 0, nullptr, nullptr},
	{9, BID_FONT_ITALIC, "_Italic", "Italic", 0, 0, nullptr, nullptr},
	{11, BID_FONT_STRIKETHROUGH, "Stri_kethrough", "Strike", 0, 0, nullptr, nullptr},
	{10, BID_FONT_CODE, "Co_de", "Code", 0, 0, nullptr, nullptr},
	{kSpacer, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
	{15, BID_HORIZONTAL_RULE, "Horizontal Rule", "Rule", 0, 0, nullptr, nullptr},
	{14, BID_INDENTED_CODE, "Fenced Code", "Fence", 0, 0, nullptr, nullptr},
	{13, BID_BLOCKQUOTE, "Blockquote", "Quote", 0, 0, nullptr, nullptr},
	{kSpacer, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
	{16, BID_HYPERLINK, "_Hyperlink", "Link", 0, 0, nullptr, nullptr},
	{17, BID_IMAGE, "Image", "Image", 0, 0, nullptr, nullptr},
	{19, BID_TABLE, "_Table", "Insert a table.", 0, 0, nullptr, nullptr},
	{kEnd, kNoId, nullptr, nullptr, 0, 0, nullptr, nullptr},
};

// Indexed by the first field of each button record: the record {12, BID_SEARCH, ...} takes entry
// 12, "tbimages:search". There are 20 names and a terminating nullptr, hence the 21-entry copy
// made later. Entry 18 belongs to no record.
const char *const kPics[] = {"tbimages:open", "tbimages:save", "tbimages:convert", "tbimages:undo", "tbimages:redo",
	"tbimages:cut", "tbimages:copy", "tbimages:paste", "tbimages:font_bold", "tbimages:font_italic", "tbimages:font_color",
	"tbimages:font_cancel", "tbimages:search", "tbimages:quote", "tbimages:braces", "tbimages:forcenewpage",
	"tbimages:hyperlink", "tbimages:image", "tbimages:insertfootnote", "tbimages:tableadd", nullptr};

// Builds the bar from a local copy of kButtons, puts it in a window owned by an application, and
// opens it. The helpers map button ids to objects and widgets and read back the laid-out order.
class TheBarTest : public ToolkitTest
{
protected:
	void SetUp() override
	{
		// Base setup runs first, before any object is created.
		ToolkitTest::SetUp();
		// No icon theme: every "tbimages:" picture is missing here.
		ASSERT_TRUE(tb_empty_theme_dir.isValid());
		// The bar's picture lookups in these tests resolve against this empty directory. It is a
		// fixture member so it still exists while the bar is alive.
		QIcon::setThemeSearchPaths({tb_empty_theme_dir.path()});
		// The table is a copy in local storage, as the program keeps it;
		// the bar must not keep pointers into it.
		std::copy(std::begin(kButtons), std::end(kButtons), tb_table);
		// The same name array serves for normal, selected and disabled pictures.
		tb_bar_p = MUI_NewObject("TheBar.mcc", MUIA_Group_Horiz, TRUE, MUIA_TheBar_Buttons, tb_table, MUIA_TheBar_Pics, kPics,
			MUIA_TheBar_SelPics, kPics, MUIA_TheBar_DisPics, kPics, MUIA_TheBar_DragBar, TRUE, TAG_DONE);
		// Overwriting every record's strings right after creation makes the tests below prove that
		// the bar copied them. For example, the Code button must still read "Co&de".
		for (struct MUIS_TheBar_Button &record : tb_table)
		{
			record.text = "overwritten";
			record.help = "overwritten";
		}
		// Checked after the loop, which only touches tb_table and not the bar.
		ASSERT_NE(tb_bar_p, nullptr);
		// The bar becomes the window's root. The application then owns the window and, through it,
		// the bar, so disposing the application in TearDown frees all three.
		tb_window_p = MUI_NewObject("Window.mui", MUIA_Window_RootObject, tb_bar_p, TAG_DONE);
		tb_application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, tb_window_p, TAG_DONE);
		ASSERT_NE(tb_application_p, nullptr);
		// Events are processed after opening so the widgets exist and are laid out before any test
		// reads them.
		SetAttrs(tb_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		ProcessEvents();
	}
	void TearDown() override
	{
		// Frees the whole tree built in SetUp.
		MUI_DisposeObject(tb_application_p);
		ToolkitTest::TearDown();
	}
	Object *Button(IPTR id)
	{
		// MUIM_TheBar_GetObject answers nullptr for an id that has no record, such as
		// BID_FOOTNOTE.
		return reinterpret_cast<Object *>(IDoMethod(tb_bar_p, MUIM_TheBar_GetObject, id));
	}
	QToolButton *ButtonWidget(IPTR id)
	{
		// Null if the object's widget is not a QToolButton.
		return qobject_cast<QToolButton *>(WidgetOf(Button(id)));
	}
	// Buttons and spacer lines of the bar, ordered as the user sees them:
	// row by row, left to right.
	std::vector<QWidget *> VisibleItems()
	{
		QWidget *bar_widget_p = WidgetOf(tb_bar_p);
		// Activating the layout and processing events makes the geometries current before their
		// centres are compared.
		bar_widget_p->layout()->activate();
		ProcessEvents();
		std::vector<QWidget *> items;
		// Only direct children are considered, so widgets nested inside a button are never
		// counted. The drag bar's object name is not "thebar_spacer", so it is left out.
		for (QWidget *child_p : bar_widget_p->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
		{
			if (child_p->isVisible() && (qobject_cast<QToolButton *>(child_p) || child_p->objectName() == QLatin1String("thebar_spacer")))
			{
				items.push_back(child_p);
			}
		}
		std::sort(items.begin(), items.end(), [](QWidget *a, QWidget *b) {
			QPoint pa = a->geometry().center(), pb = b->geometry().center();
			// Centres less than or equal to 4 pixels apart vertically count as one row and are
			// ordered by x. For example, y=10 and y=13 sort by x, while y=10 comes before y=40.
			return std::abs(pa.y() - pb.y()) > 4 ? pa.y() < pb.y() : pa.x() < pb.x();
		});
		return items;
	}
	// Counts the distinct top edges of the visible buttons; spacers are ignored.
	size_t DistinctButtonRows()
	{
		std::set<int> rows;
		for (QWidget *item_p : VisibleItems())
		{
			if (qobject_cast<QToolButton *>(item_p))
			{
				rows.insert(item_p->geometry().top());
			}
		}
		return rows.size();
	}

	// A 24-pixel picture file in a folder of the test's own; its path as the
	// file system's bytes, or empty when it could not be written.
	QByteArray WritePicture(const QString &name)
	{
		// 24 by 24 pixels, filled opaque blue, so the file always decodes to a non-null icon.
		QImage picture(24, 24, QImage::Format_ARGB32);
		picture.fill(Qt::blue);
		const QString path = tb_picture_dir.filePath(name);
		// Empty if the folder could not be made or the save failed. QFile::encodeName gives the
		// local 8-bit path that a const char * picture entry needs.
		return tb_picture_dir.isValid() && picture.save(path) ? QFile::encodeName(path) : QByteArray();
	}

	QTemporaryDir tb_empty_theme_dir;
	QTemporaryDir tb_picture_dir;
	// 25 records: 19 buttons, 5 spacers and the end marker.
	struct MUIS_TheBar_Button tb_table[sizeof kButtons / sizeof kButtons[0]];
	Object *tb_bar_p = nullptr;
	Object *tb_window_p = nullptr;
	// The owner of the window and the bar. DisposingTheBarDisposesItsButtons sets it to nullptr
	// once it has already been freed.
	Object *tb_application_p = nullptr;
};

TEST_F(TheBarTest, NineteenButtonsInSixGroups)
{
	std::vector<QWidget *> items = VisibleItems();
	// Starts with one counter for the first group. Each spacer opens a new counter, giving
	// 3+5+1+4+3+3 = 19.
	std::vector<size_t> groups = {0};
	QStringList texts;
	for (QWidget *item_p : items)
	{
		if (QToolButton *button_p = qobject_cast<QToolButton *>(item_p))
		{
			++groups.back();
			texts.append(button_p->text());
		}
		else
		{
			groups.push_back(0);
		}
	}
	EXPECT_EQ(groups, (std::vector<size_t>{3, 5, 1, 4, 3, 3}));
	EXPECT_EQ(texts.size(), 19);
	// The table's underscore becomes Qt's & mnemonic marker.
	EXPECT_EQ(texts.front(), QStringLiteral("&Open"));
	EXPECT_EQ(texts.back(), QStringLiteral("&Table"));
	// Exactly one drag bar is found, from MUIA_TheBar_DragBar in SetUp.
	EXPECT_EQ(WidgetOf(tb_bar_p)->findChildren<QWidget *>(QStringLiteral("thebar_dragbar")).size(), 1);
}

TEST_F(TheBarTest, EachButtonIsAnObjectOfTheBarFoundByItsId)
{
	std::set<Object *> buttons;
	// Walks ids 0 to 19. Only BID_FOOTNOTE is skipped, which leaves 19 distinct objects.
	for (IPTR id = 0; id < BID_NUM_BUTTONS; ++id)
	{
		if (id == BID_FOOTNOTE)
		{
			EXPECT_EQ(Button(id), nullptr) << "the footnote picture has no button";
			continue;
		}
		Object *button_p = Button(id);
		ASSERT_NE(button_p, nullptr) << id;
		// Each button reports the bar as its parent and the SetUp window as its window.
		EXPECT_EQ(reinterpret_cast<Object *>(Get(button_p, MUIA_Parent)), tb_bar_p);
		EXPECT_EQ(reinterpret_cast<Object *>(Get(button_p, MUIA_WindowObject)), tb_window_p);
		buttons.insert(button_p);
	}
	EXPECT_EQ(buttons.size(), 19u);
	// Texts and help were copied when the bar was made.
	EXPECT_EQ(ButtonWidget(BID_FONT_CODE)->text(), QStringLiteral("Co&de"));
	EXPECT_EQ(ButtonWidget(BID_SEARCH)->toolTip(), QStringLiteral("Search within the text."));
	EXPECT_EQ(ButtonWidget(BID_INDENTED_CODE)->text(), QStringLiteral("Fenced Code"));
	// With the desktop's picture the button shows it above its text;
	// without one (no icon theme installed) it shows its text alone.
	const bool has_picture = !MuiToolbarIcon("tbimages:open").isNull();
	EXPECT_EQ(ButtonWidget(BID_OPEN)->toolButtonStyle(), has_picture ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
	EXPECT_EQ(ButtonWidget(BID_OPEN)->icon().isNull(), !has_picture);
}

TEST_F(TheBarTest, RowsSpreadTheButtonsAndCanChangeAtAnyTime)
{
	EXPECT_EQ(Get(tb_bar_p, MUIA_TheBar_Rows), 1u);
	EXPECT_EQ(DistinctButtonRows(), 1u);
	// Pairs of (requested rows, expected rows). 0 gives 1 and 7 gives 3, and MUIA_TheBar_Rows
	// reads back the expected count, not the requested one.
	const std::pair<IPTR, size_t> cases[] = {{2, 2}, {3, 3}, {1, 1}, {0, 1}, {7, 3}};
	for (const auto &[rows, expected] : cases)
	{
		SetAttrs(tb_bar_p, MUIA_TheBar_Rows, rows, TAG_DONE);
		EXPECT_EQ(DistinctButtonRows(), expected) << "rows " << rows;
		EXPECT_EQ(Get(tb_bar_p, MUIA_TheBar_Rows), expected);
	}
	// With the buttons spread over rows the order stays the table's.
	SetAttrs(tb_bar_p, MUIA_TheBar_Rows, 2, TAG_DONE);
	std::vector<QWidget *> items = VisibleItems();
	// With two rows, Open is still first and Table last in row-by-row order.
	EXPECT_EQ(items.front(), ButtonWidget(BID_OPEN));
	EXPECT_EQ(items.back(), ButtonWidget(BID_TABLE));
}

TEST_F(TheBarTest, AClickActsWhenTheButtonIsReleased)
{
	Object *recorder_p = MakeRecorder();
	// Fires when MUIA_Pressed becomes FALSE. The 3 counts the values after it: kRecordMethod, 42
	// and 7. The recorder then sees 42 and 7 as its arguments.
	ASSERT_TRUE(IDoMethod(tb_bar_p, MUIM_TheBar_Notify, BID_SAVE, MUIA_Pressed, FALSE, recorder_p, 3, kRecordMethod, 42, 7));
	// Returns false because no button exists for BID_FOOTNOTE.
	EXPECT_FALSE(IDoMethod(tb_bar_p, MUIM_TheBar_Notify, BID_FOOTNOTE, MUIA_Pressed, FALSE, recorder_p, 2, kRecordMethod, 1));
	QToolButton *save_p = ButtonWidget(BID_SAVE);
	QPoint middle = save_p->rect().center();

	QTest::mousePress(save_p, Qt::LeftButton, Qt::NoModifier, middle);
	// Pressing alone already sets MUIA_Pressed, but the notification waits for it to fall back to
	// FALSE.
	EXPECT_EQ(Get(Button(BID_SAVE), MUIA_Pressed), static_cast<IPTR>(TRUE));
	EXPECT_TRUE(CallsOf(recorder_p).empty()) << "nothing happens while the button is held";
	QTest::mouseRelease(save_p, Qt::LeftButton, Qt::NoModifier, middle);
	EXPECT_EQ(Get(Button(BID_SAVE), MUIA_Pressed), static_cast<IPTR>(FALSE));
	ASSERT_EQ(CallsOf(recorder_p).size(), 1u);
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[0], 42u);
	EXPECT_EQ(CallsOf(recorder_p)[0].rc_args[1], 7u);

	// A press released away from the button is no click.
	QTest::mousePress(save_p, Qt::LeftButton, Qt::NoModifier, middle);
	// (-50, -50) lies outside the button, so releasing there resets Pressed without counting as a
	// click.
	QTest::mouseRelease(save_p, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
	EXPECT_EQ(Get(Button(BID_SAVE), MUIA_Pressed), static_cast<IPTR>(FALSE));
	EXPECT_EQ(CallsOf(recorder_p).size(), 1u);

	// Another button's click is not this one's.
	QTest::mouseClick(ButtonWidget(BID_OPEN), Qt::LeftButton);
	EXPECT_EQ(CallsOf(recorder_p).size(), 1u);

	// The program's quiet reset notifies nobody.
	SetAttrs(Button(BID_SAVE), MUIA_Pressed, FALSE, MUIA_NoNotify, TRUE, TAG_DONE);
	// MUIA_NoNotify makes this change to FALSE silent; the count stays at 1.
	EXPECT_EQ(CallsOf(recorder_p).size(), 1u);
}

TEST_F(TheBarTest, TheKeyLetterClicksTheButton)
{
	Object *recorder_p = MakeRecorder();
	IDoMethod(tb_bar_p, MUIM_TheBar_Notify, BID_FONT_CODE, MUIA_Pressed, FALSE, recorder_p, 2, kRecordMethod, 5);
	// The window must be active for Alt+D to reach it. D is the key letter taken from "Co_de".
	QWidget *window_p = reinterpret_cast<QWidget *>(Get(tb_window_p, MUIA_Window_Window));
	window_p->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(window_p));
	QTest::keyClick(window_p, Qt::Key_D, Qt::AltModifier);
	// The button shows its press for a moment before the click completes.
	EXPECT_TRUE(QTest::qWaitFor([&]() { return !CallsOf(recorder_p).empty(); }, 5000));
	// Exactly one call results from the key.
	EXPECT_EQ(CallsOf(recorder_p).size(), 1u);
}

TEST_F(TheBarTest, ButtonsWithAPictureShowItAboveTheText)
{
	const QByteArray path = WritePicture(QStringLiteral("bold.png"));
	ASSERT_FALSE(path.isEmpty());
	// 20 names plus the terminating nullptr.
	const char *pics[21];
	std::copy(std::begin(kPics), std::end(kPics), pics);
	// Entry 8 belongs to the Bold record, whose first field is 8. Entry 9 belongs to Italic and
	// gets a name that resolves to nothing, so Italic keeps text only.
	pics[8] = path.constData();
	pics[9] = "tbimages:no_such_picture";
	SetAttrs(tb_bar_p, MUIA_TheBar_Pics, pics, TAG_DONE);
	EXPECT_FALSE(ButtonWidget(BID_FONT_BOLD)->icon().isNull());
	EXPECT_EQ(ButtonWidget(BID_FONT_BOLD)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
	EXPECT_EQ(ButtonWidget(BID_FONT_ITALIC)->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST_F(TheBarTest, ANarrowWindowShowsThePicturesAloneAndWideTheLabelsReturn)
{
	const QByteArray path = WritePicture(QStringLiteral("any.png"));
	ASSERT_FALSE(path.isEmpty());
	// Every entry points at the same file, and the last is set back to nullptr as the terminator.
	std::vector<const char *> pics(std::size(kPics), path.constData());
	pics.back() = nullptr;
	SetAttrs(tb_bar_p, MUIA_TheBar_Pics, pics.data(), TAG_DONE);

	QWidget *window_p = WidgetOf(tb_bar_p)->window();
	// Returns the set of styles seen across the visible buttons; a one-element set means all
	// buttons share that style.
	auto styles = [&]() {
		std::set<int> seen;
		for (QWidget *item_p : VisibleItems())
		{
			if (QToolButton *button_p = qobject_cast<QToolButton *>(item_p))
			{
				seen.insert(button_p->toolButtonStyle());
			}
		}
		return seen;
	};
	// Without labels the bar, and so the window, can be far narrower than
	// the labelled bar wants.
	const int labelled_width = WidgetOf(tb_bar_p)->sizeHint().width();
	// For example, a labelled hint of 900 pixels requires a minimum below 600.
	ASSERT_LT(window_p->minimumSizeHint().width(), labelled_width * 2 / 3);

	// 40 pixels wider than the labelled hint, so every label fits.
	window_p->resize(labelled_width + 40, window_p->height());
	ProcessEvents();
	EXPECT_EQ(styles(), std::set<int>{Qt::ToolButtonTextUnderIcon});

	// Shrinking to the minimum leaves room for pictures alone.
	window_p->resize(window_p->minimumSizeHint().width(), window_p->height());
	ProcessEvents();
	EXPECT_EQ(styles(), std::set<int>{Qt::ToolButtonIconOnly});
	// Every button is still there, whole, with its help bubble.
	std::vector<QWidget *> items = VisibleItems();
	EXPECT_EQ(std::count_if(items.begin(), items.end(), [](QWidget *w) { return qobject_cast<QToolButton *>(w) != nullptr; }), 19);
	for (QWidget *item_p : items)
	{
		// No item's right edge extends past the bar, so nothing is clipped.
		EXPECT_LE(item_p->geometry().right(), WidgetOf(tb_bar_p)->width());
	}
	EXPECT_EQ(ButtonWidget(BID_TABLE)->toolTip(), QStringLiteral("Insert a table."));

	// Widening the window again restores the labels.
	window_p->resize(labelled_width + 40, window_p->height());
	ProcessEvents();
	EXPECT_EQ(styles(), std::set<int>{Qt::ToolButtonTextUnderIcon});

	// Two rows need about half the width for their labels.
	SetAttrs(tb_bar_p, MUIA_TheBar_Rows, 2, TAG_DONE);
	// At two rows, two-thirds of the one-row width is still enough for every label.
	window_p->resize(labelled_width * 2 / 3, window_p->height());
	ProcessEvents();
	EXPECT_EQ(styles(), std::set<int>{Qt::ToolButtonTextUnderIcon});
}

TEST_F(TheBarTest, DisposingTheBarDisposesItsButtons)
{
	Object *open_p = Button(BID_OPEN);
	Object *table_p = Button(BID_TABLE);
	MUI_DisposeObject(tb_application_p);
	// Nulled so TearDown does not dispose the application a second time.
	tb_application_p = nullptr;
	EXPECT_FALSE(IsObjectAlive(tb_bar_p));
	// The button objects die with the bar, with no separate disposal.
	EXPECT_FALSE(IsObjectAlive(open_p));
	EXPECT_FALSE(IsObjectAlive(table_p));
}

} // namespace
