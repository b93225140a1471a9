// The main window's toolbar and menus against their tables, and every menu
// item and toolbar button reaching its command.
#include "tree_fixture.h"

#include "platform/workbench.h"
#include "recovery_journal.h"

#include <QClipboard>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace app_test {
namespace {

::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new TreeEnvironment);

// ---- The toolbar -------------------------------------------------------------

// Collects the toolbar's widgets in the order they are laid out: button
// texts, "|" for a spacer line.
void CollectLaidOut(QLayout *layout_p, std::vector<std::string> *out_p)
{
	// Walks the layout depth-first, so widgets in nested layouts appear in the same order in which
	// they are laid out; widgets that are neither the spacer nor a QToolButton are skipped.
	for (int i = 0; i < layout_p->count(); ++i)
	{
		QLayoutItem *item_p = layout_p->itemAt(i);
		if (item_p->layout())
		{
			CollectLaidOut(item_p->layout(), out_p);
		}
		else if (QWidget *widget_p = item_p->widget())
		{
			// Spacer lines are told apart by object name alone, whatever their widget class.
			if (widget_p->objectName() == QLatin1String("thebar_spacer"))
			{
				out_p->push_back("|");
			}
			else if (QToolButton *button_p = qobject_cast<QToolButton *>(widget_p))
			{
				out_p->push_back(button_p->text().toStdString());
			}
		}
	}
}

// The full sequence is compared: 19 texts and five "|" marks give six groups, so a button in the
// wrong place, group or order fails.
TEST_F(TreeTest, ToolbarHasNineteenButtonsInSixGroups)
{
	QWidget *bar_p = AreaGetWidget(GetToolbarObject());
	ASSERT_NE(bar_p, nullptr);
	ASSERT_NE(bar_p->layout(), nullptr);
	std::vector<std::string> laid_out;
	CollectLaidOut(bar_p->layout(), &laid_out);
	const std::vector<std::string> expected = {"&Open", "&Save", "Convert to HTML", "|", "Undo", "Redo", "Cut", "&Copy",
		"Paste", "|", "&Find", "|", "&Bold", "&Italic", "Stri&kethrough", "Co&de", "|", "Horizontal Rule", "Fenced Code",
		"Blockquote", "|", "&Hyperlink", "Image", "&Table"};
	EXPECT_EQ(laid_out, expected);
}

// One row per toolbar button: its id, the text with its mnemonic ampersand, the tooltip, and the
// picture base that ThemeNameOf turns into the icon's theme name.
struct ButtonCase
{
	uint32 bc_id;
	const char *bc_text_s;
	const char *bc_help_s;
	const char *bc_picture_s;
};

TEST_F(TreeTest, ToolbarButtonsCarryTheirTextsHelpsAndPictures)
{
	const ButtonCase cases[] = {
		{BID_OPEN, "&Open", "Load a Markdown file.\n\nShortcut: Ctrl+O", "open"},
		{BID_SAVE, "&Save", "Save the file.\n\nShortcut: Ctrl+S", "save"},
		{BID_CONVERT, "Convert to HTML", "Convert to HTML and view.\n\nShortcut: Ctrl+R", "convert"},
		{BID_UNDO, "Undo", "Undo the latest changes\n\nShortcut: Ctrl+Z", "undo"},
		{BID_REDO, "Redo", "Redo the latest reverted changes\n\nShortcut; Ctrl+shift+Z", "redo"},
		{BID_CUT, "Cut", "Cut the selected text.\n\nShortcut: Ctrl+X", "cut"},
		{BID_COPY, "&Copy", "Copy the selected text\n\nShortcut; Ctrl+C", "copy"},
		{BID_PASTE, "Paste", "Paste the clipboard contents\n\nShortcut: Ctrl+V", "paste"},
		{BID_SEARCH, "&Find", "Search within the text.\n\nShortcut: Ctrl+F", "search"},
		{BID_FONT_BOLD, "&Bold", "Make the selected text bold.\n\nShortcut: Ctrl+B", "font_bold"},
		{BID_FONT_ITALIC, "&Italic", "Make the selected text italic.\n\nShortcut: Ctrl+I", "font_italic"},
		{BID_FONT_STRIKETHROUGH, "Stri&kethrough", "Strike through the selected text.\n\nShortcut;:Ctrl+K", "font_cancel"},
		{BID_FONT_CODE, "Co&de", "Make the selected text code.\n\nShortcut: Ctrl+D", "font_color"},
		{BID_HORIZONTAL_RULE, "Horizontal Rule", "Insert a Horizontal Rule.", "forcenewpage"},
		{BID_INDENTED_CODE, "Fenced Code", "Make a fenced code block.", "braces"},
		{BID_BLOCKQUOTE, "Blockquote", "Make the selected text a blockquote.", "quote"},
		{BID_HYPERLINK, "&Hyperlink", "Insert a hyperlink.\n\nShortcut: Ctrl+H", "hyperlink"},
		{BID_IMAGE, "Image", "Insert an image.", "image"},
		{BID_TABLE, "&Table", "Insert a table.\n\nShortcut: Ctrl+T", "tableadd"},
	};
	// Each case is checked on its own, and SCOPED_TRACE names the failing button by its text.
	for (const ButtonCase &c : cases)
	{
		SCOPED_TRACE(c.bc_text_s);
		QToolButton *button_p = ButtonWidget(c.bc_id);
		ASSERT_NE(button_p, nullptr);
		EXPECT_EQ(button_p->text().toStdString(), c.bc_text_s);
		EXPECT_EQ(button_p->toolTip().toStdString(), c.bc_help_s);
		// Icons are compared by theme name, not by pixels, so a button counts as right when it
		// loads the icon named from its picture base.
		EXPECT_EQ(button_p->icon().name().toStdString(), ThemeNameOf(c.bc_picture_s).toStdString());
	}
	// The footnote has a picture but no button.
	EXPECT_EQ(Button(BID_FOOTNOTE), nullptr);
}

// ---- The menu strip ------------------------------------------------------------

struct MenuLine
{
	std::string ml_text; // "-" for a separator; sub-menu items start with "  "
	std::string ml_shortcut;
	std::string ml_picture; // the picture base, empty for none
};

// Flattens a menu depth-first into lines: each sub-menu's items follow its parent entry directly,
// indented two more spaces per level, and separators become "-".
void CollectMenu(QMenu *menu_p, const std::string &indent, std::vector<MenuLine> *out_p)
{
	for (QAction *action_p : menu_p->actions())
	{
		if (action_p->isSeparator())
		{
			out_p->push_back({indent + "-", "", ""});
			continue;
		}
		std::string picture;
		// Every known base is tried against the icon's theme name; when several match, the last
		// one wins.
		for (const std::string &base : PictureBases())
		{
			if (!action_p->icon().isNull() && action_p->icon().name() == ThemeNameOf(base))
			{
				picture = base;
			}
		}
		// An icon whose name matches no known base becomes "?", so an unexpected picture shows up
		// as a mismatch instead of reading as "no picture".
		if (!action_p->icon().isNull() && picture.empty())
		{
			picture = "?";
		}
		// The shortcut is the QKeySequence text, for example "Ctrl+O", and it is empty when none
		// is set.
		out_p->push_back({indent + action_p->text().toStdString(), action_p->shortcut().toString().toStdString(), picture});
		if (action_p->menu())
		{
			CollectMenu(action_p->menu(), indent + "  ", out_p);
		}
	}
}

// EXPECT_EQ on vectors of MenuLine needs this comparison; all three fields must match.
bool operator==(const MenuLine &a, const MenuLine &b)
{
	return a.ml_text == b.ml_text && a.ml_shortcut == b.ml_shortcut && a.ml_picture == b.ml_picture;
}

// Lets gtest print a differing MenuLine as {text, shortcut, picture} instead of raw bytes.
void PrintTo(const MenuLine &line, std::ostream *os)
{
	*os << "{" << line.ml_text << ", " << line.ml_shortcut << ", " << line.ml_picture << "}";
}

TEST_F(TreeTest, MenuStripMatchesTheTable)
{
	QMenuBar *bar_p = MainMenuBar();
	ASSERT_NE(bar_p, nullptr);
	std::vector<std::string> titles;
	for (QAction *action_p : bar_p->actions())
	{
		titles.push_back(action_p->text().toStdString());
	}
	// Each title carries its Alt key (Alt+P, Alt+E, Alt+V).
	ASSERT_EQ(titles, (std::vector<std::string>{"&Project", "&Edit", "&View"}));

	// One table per menu title, in the same order as titles, so expected[i] belongs to the i-th
	// menu.
	const std::vector<std::vector<MenuLine>> expected = {
		{
			{"Open", "Ctrl+O", "open"},
			{"Save", "Ctrl+S", "save"},
			{"Save As", "Ctrl+W", "saveas"},
			{"Recover Unsaved...", "", ""},
			{"-", "", ""},
			{"Convert", "Ctrl+R", "convert"},
			{"-", "", ""},
			{"About", "Ctrl+?", "info"},
			{"Quit", "Ctrl+Q", "quit"},
		},
		{
			{"Heading", "", "header"},
			{"  H1", "Ctrl+1", ""},
			{"  H2", "Ctrl+2", ""},
			{"  H3", "Ctrl+3", ""},
			{"  H4", "Ctrl+4", ""},
			{"  H5", "Ctrl+5", ""},
			{"  H6", "Ctrl+6", ""},
			{"-", "", ""},
			{"Bold", "Ctrl+B", "font_bold"},
			{"Italic", "Ctrl+I", "font_italic"},
			{"Code", "Ctrl+D", "font_color"},
			{"Strikethrough", "Ctrl+K", "font_cancel"},
			{"-", "", ""},
			{"Horizontal Rule", "", "forcenewpage"},
			{"Fenced Code", "", "braces"},
			{"Blockquote", "", "quote"},
			{"-", "", ""},
			{"Insert Link...", "Ctrl+H", "hyperlink"},
			{"Insert Image...", "", "image"},
			{"Insert Table...", "Ctrl+T", "tableadd"},
		},
		{
			{"Toolbar rows", "", "gadget_bar"},
			{"  1 row", "", ""},
			{"  2 rows", "", ""},
			{"  3 rows", "", ""},
			{"-", "", ""},
			{"Preview", "Ctrl+P", ""},
		},
	};
	// Indexing titles and the bar's actions with i relies on the ASSERT_EQ above, which guarantees
	// exactly three titles.
	for (size_t i = 0; i < expected.size(); ++i)
	{
		SCOPED_TRACE(titles[i]);
		// QList is indexed with qsizetype, so the size_t loop index is cast.
		QMenu *menu_p = bar_p->actions()[static_cast<qsizetype>(i)]->menu();
		ASSERT_NE(menu_p, nullptr);
		std::vector<MenuLine> lines;
		CollectMenu(menu_p, "", &lines);
		EXPECT_EQ(lines, expected[i]);
	}
	// Sub-menu items are plain commands, never check marks.
	for (const char *title_s : {"H1", "H6"})
	{
		// MenuAction looks up an item by its path of texts, here the top menu, the sub-menu and
		// the item.
		ASSERT_NE(MenuAction({"Edit", "Heading", title_s}), nullptr);
		EXPECT_FALSE(MenuAction({"Edit", "Heading", title_s})->isCheckable());
	}
	EXPECT_FALSE(MenuAction({"View", "Toolbar rows", "2 rows"})->isCheckable());
}

// ---- Formatting from the menus, the toolbar and the shortcuts ------------------

struct CommandCase
{
	// One formatting command, reachable by up to three routes; cc_start and cc_length give the
	// range marked before the command runs.
	const char *cc_name_s;
	std::vector<std::string> cc_menu;
	int32 cc_button; // -1: no button
	int cc_key;      // 0: no shortcut
	const char *cc_text_s;
	int cc_start;
	int cc_length;
	const char *cc_expected_s;
};

// A function-local static, so the menu, toolbar and shortcut tests share one table that is built
// on first use.
const std::vector<CommandCase> &CommandCases()
{
	// Worked case: "hello world" with start 6 and length 5 marks "world", and Bold gives "hello
	// **world**". For Blockquote, 0 and 8 mark "one\ntwo\n", and the expected text still quotes
	// "three", the line the range ends at.
	static const std::vector<CommandCase> cases = {
		{"Bold", {"Edit", "Bold"}, BID_FONT_BOLD, Qt::Key_B, "hello world", 6, 5, "hello **world**"},
		{"Italic", {"Edit", "Italic"}, BID_FONT_ITALIC, Qt::Key_I, "say it", 4, 2, "say *it*"},
		{"Code", {"Edit", "Code"}, BID_FONT_CODE, Qt::Key_D, "call f()", 5, 3, "call `f()`"},
		{"Strikethrough", {"Edit", "Strikethrough"}, BID_FONT_STRIKETHROUGH, Qt::Key_K, "old new", 0, 3, "~~old~~ new"},
		{"FencedCode", {"Edit", "Fenced Code"}, BID_INDENTED_CODE, 0, "x\n  code  \ny", 2, 8, "x\n\n```\n  code  \n```\n\ny"},
		{"HorizontalRule", {"Edit", "Horizontal Rule"}, BID_HORIZONTAL_RULE, 0, "ab", 1, 0, "a\n---\nb"},
		{"Blockquote", {"Edit", "Blockquote"}, BID_BLOCKQUOTE, 0, "one\ntwo\nthree", 0, 8, "> one\n> two\n> three"},
		{"H1", {"Edit", "Heading", "H1"}, -1, Qt::Key_1, "title", 0, 5, "# title"},
		{"H2", {"Edit", "Heading", "H2"}, -1, Qt::Key_2, "title", 0, 5, "## title"},
		{"H3", {"Edit", "Heading", "H3"}, -1, Qt::Key_3, "title", 0, 5, "### title"},
		{"H4", {"Edit", "Heading", "H4"}, -1, Qt::Key_4, "title", 0, 5, "#### title"},
		{"H5", {"Edit", "Heading", "H5"}, -1, Qt::Key_5, "title", 0, 5, "##### title"},
		{"H6", {"Edit", "Heading", "H6"}, -1, Qt::Key_6, "title", 0, 5, "###### title"},
	};
	return cases;
}

// Each case resets the text and the mark, so no case depends on the result of an earlier one.
TEST_F(TreeTest, FormattingMenuItemsReachTheEditor)
{
	for (const CommandCase &c : CommandCases())
	{
		SCOPED_TRACE(c.cc_name_s);
		SetEditorText(c.cc_text_s);
		MarkText(c.cc_start, c.cc_length);
		ChooseMenu(c.cc_menu);
		EXPECT_EQ(EditorText(), c.cc_expected_s);
	}
}

TEST_F(TreeTest, FormattingToolbarButtonsReachTheEditor)
{
	for (const CommandCase &c : CommandCases())
	{
		// Heading cases have no button (cc_button is -1) and are skipped here.
		if (c.cc_button < 0)
		{
			continue;
		}
		SCOPED_TRACE(c.cc_name_s);
		SetEditorText(c.cc_text_s);
		MarkText(c.cc_start, c.cc_length);
		// The cast is reached only after negative ids have been skipped, so it never turns -1 into
		// a large id.
		ClickButton(static_cast<uint32>(c.cc_button));
		EXPECT_EQ(EditorText(), c.cc_expected_s);
	}
}

TEST_F(TreeTest, MenuShortcutsWorkWhileTypingInTheEditor)
{
	// Shortcuts reach the menu only while the main window is active and the editor has focus, so
	// both are set up before any key is sent.
	QWidget *window_p = MainWindowWidget();
	window_p->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(window_p));
	QPlainTextEdit *edit_p = EditorTextWidget();
	ASSERT_NE(edit_p, nullptr);
	edit_p->setFocus();
	for (const CommandCase &c : CommandCases())
	{
		if (c.cc_key == 0)
		{
			continue;
		}
		SCOPED_TRACE(c.cc_name_s);
		SetEditorText(c.cc_text_s);
		MarkText(c.cc_start, c.cc_length);
		// cc_key is stored as an int, which makes 0 usable as "none"; it is cast back to Qt::Key
		// and sent with Ctrl, for example Ctrl+B for Bold.
		QTest::keyClick(edit_p, static_cast<Qt::Key>(c.cc_key), Qt::ControlModifier);
		EXPECT_EQ(EditorText(), c.cc_expected_s);
	}
}

// ---- Document commands ----------------------------------------------------------

TEST_F(TreeTest, ConvertFromMenuAndButtonWritesHTMLAndHandsItToTheBrowser)
{
	// Both routes run the same steps, and each works on its own file: "menu.md" or "button.md".
	struct
	{
		const char *name_s;
		bool from_menu;
	} roads[] = {{"menu", true}, {"button", false}};
	for (const auto &road : roads)
	{
		SCOPED_TRACE(road.name_s);
		std::string md = scratch / (std::string(road.name_s) + ".md");
		SetEditorText("Some **strong** text\n");
		// No name yet: the document is saved first, under the name given.
		recorder->AnswerNextFileRequest(md);
		// Counts the paths handed over so far, so only the conversion below is measured.
		size_t before = urls->ur_paths.size();
		if (road.from_menu)
		{
			ChooseMenu({"Project", "Convert"});
		}
		else
		{
			ClickButton(BID_CONVERT);
		}
		// The Markdown source is written unchanged before it is converted.
		EXPECT_EQ(ReadWholeFile(md), "Some **strong** text\n");
		// The HTML goes next to the source with ".html" appended to the whole name, for example
		// "menu.md.html".
		std::string html = ReadWholeFile(md + ".html");
		EXPECT_NE(html.find("<strong>strong</strong>"), std::string::npos) << html;
		ASSERT_EQ(urls->ur_paths.size(), before + 1);
		EXPECT_EQ(urls->ur_paths.back(), md + ".html");
		EXPECT_EQ(urls->ur_urls.back(), "file://" + md + ".html");
		// Converting again uses the name it has now: no request.
		size_t requests = recorder->file_requests.size();
		SetEditorText("again");
		if (road.from_menu)
		{
			ChooseMenu({"Project", "Convert"});
		}
		else
		{
			ClickButton(BID_CONVERT);
		}
		EXPECT_EQ(recorder->file_requests.size(), requests);
		// The second conversion overwrites the same HTML file with the new text.
		EXPECT_NE(ReadWholeFile(md + ".html").find("again"), std::string::npos);
		// Each new road starts without a name.
		SetAttrs(s_editor_p, MEA_Filename, 0, TAG_DONE);
	}
	// Neither route raised any message box.
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(TreeTest, OpenFromMenuAndButtonLoadsTheChosenFile)
{
	std::string first = scratch / "first.md";
	std::string second = scratch / "second.md";
	WriteWholeFile(first, "# First\n");
	WriteWholeFile(second, "# Second\n");
	// The recorder answers the next file request with this path, so Open loads it without showing
	// a dialog.
	recorder->AnswerNextFileRequest(first);
	ChooseMenu({"Project", "Open"});
	EXPECT_EQ(EditorText(), "# First\n");
	EXPECT_EQ(ActiveFilename(), first);
	EXPECT_NE(MainWindowTitle().find("first.md"), std::string::npos) << MainWindowTitle();

	recorder->AnswerNextFileRequest(second);
	ClickButton(BID_OPEN);
	EXPECT_EQ(EditorText(), "# Second\n");
	EXPECT_EQ(ActiveFilename(), second);
	// One request per Open. The first was made in load mode and carried a pattern.
	ASSERT_EQ(recorder->file_requests.size(), 2u);
	EXPECT_FALSE(recorder->file_requests[0].save_mode);
	EXPECT_TRUE(recorder->file_requests[0].had_pattern);
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(TreeTest, SaveAndSaveAsFromMenuAndSaveButton)
{
	// doc.md is opened first, so that Save has a name and asks nothing.
	std::string name = scratch / "doc.md";
	std::string other = scratch / "other.md";
	WriteWholeFile(name, "old");
	recorder->AnswerNextFileRequest(name);
	ChooseMenu({"Project", "Open"});
	ASSERT_EQ(ActiveFilename(), name);

	SetEditorText("from the menu");
	ChooseMenu({"Project", "Save"});
	EXPECT_EQ(ReadWholeFile(name), "from the menu");

	SetEditorText("from the button");
	ClickButton(BID_SAVE);
	EXPECT_EQ(ReadWholeFile(name), "from the button");
	// Save with a name asks nothing.
	EXPECT_EQ(recorder->file_requests.size(), 1u);

	recorder->AnswerNextFileRequest(other);
	SetEditorText("saved as");
	ChooseMenu({"Project", "Save As"});
	ASSERT_EQ(recorder->file_requests.size(), 2u);
	// Save As always asks, and in save mode, even though the document already has a name.
	EXPECT_TRUE(recorder->file_requests[1].save_mode);
	EXPECT_EQ(ReadWholeFile(other), "saved as");
	// Save As writes only to the new file; the old file keeps the last text saved to it.
	EXPECT_EQ(ReadWholeFile(name), "from the button");
	// After Save As, the document's active name is the new file.
	EXPECT_EQ(ActiveFilename(), other);
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(TreeTest, ToolbarRowsFromTheViewMenu)
{
	QWidget *bar_p = AreaGetWidget(GetToolbarObject());
	// Reads the toolbar's row count attribute; value starts at 0, so a failed read shows up as a
	// wrong count.
	auto rows = [&]() {
		IPTR value = 0;
		GetAttr(MUIA_TheBar_Rows, GetToolbarObject(), &value);
		return value;
	};
	// Buttons on different lines have different heights on screen.
	auto distinct_lines = [&]() {
		std::set<int> tops;
		for (QToolButton *button_p : bar_p->findChildren<QToolButton *>())
		{
			// Buttons on the same line share a top edge, so the set's size is the number of lines.
			tops.insert(button_p->geometry().top());
		}
		return tops.size();
	};
	EXPECT_EQ(rows(), 1u);
	ChooseMenu({"View", "Toolbar rows", "2 rows"});
	EXPECT_EQ(rows(), 2u);
	// Relayout is deferred, so events are processed before geometries are read; otherwise the tops
	// still show the old layout.
	QApplication::processEvents();
	EXPECT_EQ(distinct_lines(), 2u);
	ChooseMenu({"View", "Toolbar rows", "3 rows"});
	// The three-row setting is checked by its attribute only, not by geometry.
	EXPECT_EQ(rows(), 3u);
	ChooseMenu({"View", "Toolbar rows", "1 row"});
	EXPECT_EQ(rows(), 1u);
	QApplication::processEvents();
	EXPECT_EQ(distinct_lines(), 1u);
}

TEST_F(TreeTest, UndoRedoCutCopyPasteButtons)
{
	QClipboard *clipboard_p = QApplication::clipboard();
	// Preset so that the cut below is proven to have replaced the clipboard text.
	clipboard_p->setText(QStringLiteral("before"));
	SetEditorText("hello world");
	// Start 5 and length 6 mark " world", leaving "hello" after the cut.
	MarkText(5, 6);
	ClickButton(BID_CUT);
	EXPECT_EQ(EditorText(), "hello");
	EXPECT_EQ(clipboard_p->text().toStdString(), " world");

	// Length 0 puts the caret at the start, so the paste inserts " world" before "hello".
	MarkText(0, 0);
	ClickButton(BID_PASTE);
	EXPECT_EQ(EditorText(), " worldhello");

	// Undo reverts only the paste, back to the state after the cut.
	ClickButton(BID_UNDO);
	EXPECT_EQ(EditorText(), "hello");
	ClickButton(BID_REDO);
	EXPECT_EQ(EditorText(), " worldhello");

	// In " worldhello", start 6 and length 5 mark "hello"; Copy leaves the text unchanged.
	MarkText(6, 5);
	ClickButton(BID_COPY);
	EXPECT_EQ(clipboard_p->text().toStdString(), "hello");
	EXPECT_EQ(EditorText(), " worldhello");
}

// ---- Windows -----------------------------------------------------------------------

struct ToolWindowCase
{
	// One tool window: the exact window title used to find it, the button that opens it, and an
	// optional menu path.
	const char *twc_title_s;
	uint32 twc_button;
	std::vector<std::string> twc_menu; // empty: only the button opens it
};

TEST_F(TreeTest, ToolWindowsOpenFromTheirButtonsAndMenuItemsAndHideOnClose)
{
	const ToolWindowCase cases[] = {
		{"Insert Image", BID_IMAGE, {"Edit", "Insert Image..."}},
		{"Insert Table", BID_TABLE, {"Edit", "Insert Table..."}},
		{"Insert Link", BID_HYPERLINK, {"Edit", "Insert Link..."}},
		{"Search", BID_SEARCH, {}},
	};
	for (const ToolWindowCase &c : cases)
	{
		SCOPED_TRACE(c.twc_title_s);
		const QString title = QString::fromLatin1(c.twc_title_s);
		// Each window must be hidden before its button is clicked, so the lookup below finds the
		// window this button opened.
		EXPECT_EQ(VisibleWindowTitled(title), nullptr);
		ClickButton(c.twc_button);
		QWidget *window_p = VisibleWindowTitled(title);
		ASSERT_NE(window_p, nullptr);
		// A value typed in stays for the next opening.
		QLineEdit *field_p = window_p->findChild<QLineEdit *>();
		ASSERT_NE(field_p, nullptr);
		field_p->setFocus();
		// Selecting all first makes the typed "3" replace whatever the field held before.
		field_p->selectAll();
		QTest::keyClicks(field_p, QStringLiteral("3"));
		const QString typed = field_p->text();
		EXPECT_EQ(typed, QStringLiteral("3"));
		// The close gadget only hides the window.
		window_p->close();
		EXPECT_EQ(VisibleWindowTitled(title), nullptr);
		if (c.twc_menu.empty())
		{
			ClickButton(c.twc_button);
		}
		else
		{
			ChooseMenu(c.twc_menu);
		}
		// The same widget pointer comes back, so the window is reused and not rebuilt, which is
		// why the field keeps its text.
		ASSERT_EQ(VisibleWindowTitled(title), window_p);
		EXPECT_EQ(field_p->text(), typed);
		// Escape typed in a field closes the window the same way.
		QTest::keyClick(field_p, Qt::Key_Escape);
		EXPECT_EQ(VisibleWindowTitled(title), nullptr);
		EXPECT_EQ(field_p->text(), typed);
	}
	// No menu item anywhere opens the search window.
	ChooseMenu({"Edit", "Insert Image..."});
	ChooseMenu({"Edit", "Insert Table..."});
	ChooseMenu({"Edit", "Insert Link..."});
	EXPECT_EQ(VisibleWindowTitled(QStringLiteral("Search")), nullptr);
}

TEST_F(TreeTest, AboutOpensFromTheMenuAndCloses)
{
	// Snapshot of visible top-level windows, so the About window can be found as the one that is
	// new.
	std::set<QWidget *> visible_before;
	for (QWidget *widget_p : QApplication::topLevelWidgets())
	{
		if (widget_p->isVisible())
		{
			visible_before.insert(widget_p);
		}
	}
	ChooseMenu({"Project", "About"});
	QWidget *about_p = nullptr;
	for (QWidget *widget_p : QApplication::topLevelWidgets())
	{
		// Menu popups are also top-level widgets and are excluded; if several new windows appear,
		// the last one found is taken.
		if (widget_p->isVisible() && !visible_before.count(widget_p) && !qobject_cast<QMenu *>(widget_p))
		{
			about_p = widget_p;
		}
	}
	ASSERT_NE(about_p, nullptr);
	about_p->close();
	EXPECT_FALSE(about_p->isVisible());
	ChooseMenu({"Project", "About"});
	// Choosing About again shows the same widget that was closed.
	EXPECT_TRUE(about_p->isVisible());
	about_p->close();
}

// ---- The main loop -------------------------------------------------------------------

TEST_F(TreeTest, QuitFromTheMenuEndsTheLoopWithoutAsking)
{
	// The document has unsaved text, yet Quit must end the loop without a message box.
	SetEditorText("unsaved changes");
	// The script triggers the Quit item from inside the loop that RunMD runs; afterwards
	// ls_watchdog_fired is expected to be false.
	LoopScript script([]() { MenuAction({"Project", "Quit"})->trigger(); });
	RunMD(app_p);
	EXPECT_FALSE(script.ls_watchdog_fired);
	EXPECT_FALSE(MainWindowWidget()->isVisible());
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(TreeTest, CloseGadgetOfTheMainWindowEndsTheLoop)
{
	LoopScript script([]() { MainWindowWidget()->close(); });
	RunMD(app_p);
	EXPECT_FALSE(script.ls_watchdog_fired);
	EXPECT_FALSE(MainWindowWidget()->isVisible());
}

TEST_F(TreeTest, BreakSignalEndsTheLoop)
{
	// The break signal is sent to the program's own task while its loop runs.
	LoopScript script([]() { Signal(SIGBREAKF_CTRL_C); });
	RunMD(app_p);
	EXPECT_FALSE(script.ls_watchdog_fired);
	EXPECT_FALSE(MainWindowWidget()->isVisible());
}

TEST_F(TreeTest, TerminationSignalEndsTheLoop)
{
	// SIGTERM is raised in this process itself through kill on its own pid.
	LoopScript script([]() { kill(getpid(), SIGTERM); });
	RunMD(app_p);
	EXPECT_FALSE(script.ls_watchdog_fired);
	EXPECT_FALSE(MainWindowWidget()->isVisible());
}

// ---- Dropped files -------------------------------------------------------------------

IPTR Drop(const std::vector<std::string> &paths)
{
	// The pointers refer into the strings in paths, which outlives the call below.
	std::vector<const char *> names;
	for (const std::string &path : paths)
	{
		names.push_back(path.c_str());
	}
	// The message is built from the names and their count, as a drop from the desktop would
	// deliver it.
	struct AppMessage *message_p = CreateAppMessage(names.data(), static_cast<int32>(names.size()));
	EXPECT_NE(message_p, nullptr);
	// The hook takes its message as an IPTR slot reached through a pointer.
	IPTR trigger = reinterpret_cast<IPTR>(message_p);
	// The drop hook is called directly with the main window, so no real drag is needed.
	IPTR result = DroppedFile(&DroppedFileHook, s_window_p, &trigger);
	// The message is freed as soon as the hook returns.
	FreeAppMessage(message_p);
	return result;
}

TEST_F(TreeTest, DroppingThreeFilesLoadsThemInTurnAndShowsTheLast)
{
	std::string a = scratch / "a.md", b = scratch / "b.md", c = scratch / "c.md";
	WriteWholeFile(a, "A");
	WriteWholeFile(b, "B");
	WriteWholeFile(c, "C");
	// All three files load in turn, each replacing the one before, so only the last one stays
	// shown and named.
	EXPECT_EQ(Drop({a, b, c}), 0u);
	EXPECT_EQ(EditorText(), "C");
	EXPECT_EQ(ActiveFilename(), c);
	EXPECT_NE(MainWindowTitle().find("c.md"), std::string::npos) << MainWindowTitle();
	// In turn: a file that loaded stays when the ones after it fail.
	EXPECT_EQ(Drop({a, scratch.Path()}), 0u);
	EXPECT_EQ(EditorText(), "A");
	EXPECT_EQ(ActiveFilename(), a);
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(TreeTest, DroppingADirectoryOrAnUnreadableFileDoesNothing)
{
	std::string dir = scratch / "drawer";
	std::filesystem::create_directory(dir);
	std::string gone = scratch / "gone.md";
	// A dangling symlink: the name exists, but its target does not.
	symlink((scratch / "nowhere").c_str(), gone.c_str());
	std::vector<std::vector<std::string>> drops = {{dir}, {gone}};
	// Root can read a file with mode 0, so the locked case is added only for other users.
	if (geteuid() != 0)
	{
		std::string locked = scratch / "locked.md";
		WriteWholeFile(locked, "secret");
		chmod(locked.c_str(), 0);
		drops.push_back({locked});
	}
	SetEditorText("kept");
	std::string title = MainWindowTitle();
	for (const auto &drop : drops)
	{
		SCOPED_TRACE(drop[0]);
		EXPECT_EQ(Drop(drop), 0u);
		EXPECT_EQ(EditorText(), "kept");
		EXPECT_EQ(MainWindowTitle(), title);
		// The document stays unnamed after every failed drop.
		EXPECT_EQ(ActiveFilename(), "");
	}
	EXPECT_TRUE(recorder->messages.empty());
}

// A dropped file with a path as long as the system takes loads; one whose
// path cannot be formed is not dropped silently.
TEST_F(TreeTest, DroppedFilesWithLongPathsLoadOrAreExplained)
{
	std::string drawer = scratch.Path();
	// Adds components of up to 200 'd's; the last one is shortened so the drawer reaches exactly
	// 2990 bytes, for example from 2850 a 139-byte component plus its slash.
	while (drawer.size() < 2990)
	{
		drawer += "/" + std::string(std::min<size_t>(200, 2990 - drawer.size() - 1), 'd');
	}
	std::filesystem::create_directories(drawer);
	// The 15-byte name brings the path to 3005 bytes, and the assert checks that it reached 3000.
	const std::string path = drawer + "/a long name.md";
	ASSERT_GE(path.size(), 3000u);
	WriteWholeFile(path, "far");
	EXPECT_EQ(Drop({path}), 0u);
	EXPECT_EQ(EditorText(), "far");
	EXPECT_EQ(ActiveFilename(), path);
	EXPECT_TRUE(recorder->messages.empty());

	// A drawer of nearly 4000 bytes and a name of 200 make no path.
	std::string deeper = drawer;
	// The same padding extends the drawer to 3990 bytes.
	while (deeper.size() < 3990)
	{
		deeper += "/" + std::string(std::min<size_t>(200, 3990 - deeper.size() - 1), 'e');
	}
	std::filesystem::create_directories(deeper);
	// 196 + 3 = 199 bytes, so with the slash the full path is about 4190 bytes.
	const std::string name = std::string(196, 'n') + ".md";
	// The hook still returns 0; the failure shows only as a message, and the earlier file stays
	// loaded and named.
	EXPECT_EQ(Drop({deeper + "/" + name}), 0u);
	EXPECT_EQ(EditorText(), "far");
	EXPECT_EQ(ActiveFilename(), path);
	ASSERT_EQ(recorder->messages.size(), 1u);
	EXPECT_EQ(recorder->messages[0].title, "Load Error");
	// The message body names the file by its base name only, not by its full path.
	EXPECT_EQ(recorder->messages[0].body, "The path of this file is longer than the system allows:\n" + name);
	EXPECT_EQ(recorder->messages[0].buttons, "_Ok");
}

TEST_F(TreeTest, FilesDroppedOnTheWindowReachTheHook)
{
	std::string a = scratch / "one.md", b = scratch / "two.md";
	WriteWholeFile(a, "one");
	WriteWholeFile(b, "two");
	QMimeData mime;
	// Both files are offered as local-file URLs, in the order one, two.
	mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
	QPlainTextEdit *edit_p = EditorTextWidget();
	QWidget *target_p = edit_p->viewport();
	QPoint at = target_p->rect().center();
	// The drag-enter event goes first, so that the viewport accepts the drop that follows; the
	// viewport is what receives drops for a QPlainTextEdit.
	QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target_p, &enter);
	QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(target_p, &drop);
	// As with a direct drop, the last URL ends up loaded and named.
	EXPECT_EQ(EditorText(), "two");
	EXPECT_EQ(ActiveFilename(), b);
}

// A journal of unsaved text as an earlier run leaves it: `text` typed into
// an empty document named `filename_s` (or none).
void KeepTypedJournal(const std::u16string &text, const char *filename_s)
{
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	// UTF-8 with LF line ends, written into the journal together with the edit.
	const JournalCodec codec = {MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE};
	SetJournalFilename(journal_p, filename_s);
	// One edit at offset 0 that removes nothing and inserts the whole text; char16_t and uint16
	// are both 16 bits, and size() counts UTF-16 units.
	RecordJournalEdit(journal_p, 0, 0, reinterpret_cast<const uint16 *>(text.data()), text.size(), &codec);
	CloseRecoveryJournal(journal_p, TRUE);
}

// Ampersands are removed before comparing, so "&Recover" matches "Recover"; hidden buttons are
// skipped, so rows that were removed no longer count.
std::vector<QPushButton *> ButtonsNamed(QWidget *window_p, const QString &text)
{
	std::vector<QPushButton *> found;
	for (QPushButton *button_p : window_p->findChildren<QPushButton *>())
	{
		if (button_p->text().remove(QLatin1Char('&')) == text && button_p->isVisible())
		{
			found.push_back(button_p);
		}
	}
	return found;
}

// Visible label texts are joined with newlines, so that a single contains() can search the whole
// window.
QString LabelsOf(QWidget *window_p)
{
	QStringList labels;
	for (QLabel *label_p : window_p->findChildren<QLabel *>())
	{
		if (label_p->isVisible())
		{
			labels << label_p->text();
		}
	}
	return labels.join(QLatin1Char('\n'));
}

TEST_F(TreeTest, RecoverUnsavedListsKeptTextsToRecoverOrDiscard)
{
	// Journals of this test only.
	const std::string state_before = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
	// A fresh state directory, which the following setenv points XDG_STATE_HOME at, so that the
	// journals written here are the only ones listed.
	ScratchDirectory state;
	setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
	// The named file is never created; the recovery below must not write it.
	const std::string named = scratch.Path() + "/kept.md";
	KeepTypedJournal(u"named text", named.c_str());
	KeepTypedJournal(u"unnamed text", nullptr);

	const QString title = QStringLiteral("Recover Unsaved Text");
	EXPECT_EQ(VisibleWindowTitled(title), nullptr);
	ChooseMenu({"Project", "Recover Unsaved..."});
	// Rows added to a shown window appear once the event loop came round.
	QTest::qWait(50);
	QWidget *window_p = VisibleWindowTitled(title);
	ASSERT_NE(window_p, nullptr);
	const QString all = LabelsOf(window_p);
	EXPECT_TRUE(all.contains(QString::fromStdString(named))) << all.toStdString();
	EXPECT_TRUE(all.contains(QStringLiteral("An unnamed document"))) << all.toStdString();
	// Each row shows the size of its kept text in bytes.
	EXPECT_TRUE(all.contains(QStringLiteral("bytes"))) << all.toStdString();
	// Two journals give two rows, and each row has one Recover and one Discard button.
	ASSERT_EQ(ButtonsNamed(window_p, QStringLiteral("Recover")).size(), 2u);
	ASSERT_EQ(ButtonsNamed(window_p, QStringLiteral("Discard")).size(), 2u);

	// Recover the named one: the button in the row of the label naming it.
	QPushButton *recover_p = nullptr;
	for (QPushButton *button_p : ButtonsNamed(window_p, QStringLiteral("Recover")))
	{
		// A row is the button's parent widget, and the Recover button picked is the one whose row
		// has a label containing the named path.
		for (QLabel *label_p : button_p->parentWidget()->findChildren<QLabel *>())
		{
			if (label_p->text().contains(QString::fromStdString(named)))
			{
				recover_p = button_p;
			}
		}
	}
	ASSERT_NE(recover_p, nullptr);
	QTest::mouseClick(recover_p, Qt::LeftButton);
	QTest::qWait(50);
	EXPECT_EQ(EditorText(), "named text");
	EXPECT_EQ(ActiveFilename(), named);
	// The window title shows the recovered file's full path.
	EXPECT_EQ(MainWindowTitle(), "Scrivlet - " + named);
	IPTR changed = 0;
	GetAttr(MUIA_TextEditor_HasChanged, s_editor_p, &changed);
	// Recovered text counts as changed, so closing or saving treats it as unsaved.
	EXPECT_EQ(changed, 1u);
	EXPECT_FALSE(std::filesystem::exists(named)) << "nothing is written until the user saves";
	EXPECT_TRUE(recorder->messages.empty());
	// One row is left.
	ASSERT_EQ(ButtonsNamed(window_p, QStringLiteral("Discard")).size(), 1u);

	// Only the unnamed row is left, so its Discard button is the only one.
	QTest::mouseClick(ButtonsNamed(window_p, QStringLiteral("Discard"))[0], Qt::LeftButton);
	QTest::qWait(50);
	EXPECT_TRUE(ButtonsNamed(window_p, QStringLiteral("Recover")).empty());
	EXPECT_TRUE(LabelsOf(window_p).contains(QStringLiteral("No unsaved text is kept."))) << LabelsOf(window_p).toStdString();
	JournalEntry *entries_p = nullptr;
	// ListKeptJournals reports no journals left for recovery.
	EXPECT_EQ(ListKeptJournals(&entries_p), 0u) << "only the editor's own journal is left, and it is in use";

	window_p->close();
	EXPECT_EQ(VisibleWindowTitled(title), nullptr);
	// Save writes the recovered text to its file.
	ChooseMenu({"Project", "Save"});
	// Save uses the recovered name without asking and writes the recovered text.
	EXPECT_EQ(ReadWholeFile(named), "named text");
	// Puts back the XDG_STATE_HOME value read at the start of the test.
	setenv("XDG_STATE_HOME", state_before.c_str(), 1);
}

} // namespace
} // namespace app_test
