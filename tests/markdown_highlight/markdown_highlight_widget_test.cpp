// Markdown highlighting on the real text widget: the formats painted, the
// exported bytes unchanged, no edit reported, only what is on screen
// highlighted; and in the Markdown editor, colours that follow the
// conversion settings as the settings page changes them.
#include "texteditor_fixture.h"

#include "editor_gadget.h"
#include "gui.h"
#include "markdown_highlight.h"
#include "markdown_highlight_internal.h"
#include "prefs.h"
#include "settings_gadget.h"

#include "requester_recorder.h"

#include <QCheckBox>
#include <QPalette>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

using texteditor_test::TextEditorFixture;

using FormatCheck = std::function<bool(const QTextCharFormat &)>;

// Returns the per-block format ranges laid over the text. A block number out of range gives an
// invalid block whose layout() is null, so the result is an empty list rather than a crash.
QList<QTextLayout::FormatRange> FormatsOfBlock(QPlainTextEdit *widget_p, int block_number)
{
	QTextBlock block = widget_p->document()->findBlockByNumber(block_number);
	return block.layout() ? block.layout()->formats() : QList<QTextLayout::FormatRange>();
}

// Matches only a range with exactly this start and length whose format passes the check. A wider
// range covering the span, or the span split in two, does not count.
bool HasRangeIn(QPlainTextEdit *widget_p, int block_number, int start, int length, const FormatCheck &check)
{
	for (const QTextLayout::FormatRange &range : FormatsOfBlock(widget_p, block_number))
	{
		if (range.start == start && range.length == length && check(range.format))
		{
			return true;
		}
	}
	return false;
}

// Paints the viewport synchronously, then drains pending events so that work queued by the paint
// has finished before the test reads formats.
void PaintWidget(QPlainTextEdit *widget_p)
{
	widget_p->viewport()->repaint();
	QApplication::processEvents();
}

bool IsBold(const QTextCharFormat &format)
{
	return format.fontWeight() == QFont::Bold;
}

bool IsItalic(const QTextCharFormat &format)
{
	return format.fontItalic();
}

// Checks only that a background brush is set, not which colour it is.
bool IsShaded(const QTextCharFormat &format)
{
	return format.hasProperty(QTextFormat::BackgroundBrush);
}

bool IsStruckOut(const QTextCharFormat &format)
{
	return format.fontStrikeOut();
}

bool IsUnderlined(const QTextCharFormat &format)
{
	return format.fontUnderline();
}

// ---- The text widget with the Markdown highlighter ----------------------------------

class HighlightWidgetTest : public TextEditorFixture
{
protected:
	void SetUp() override
	{
		TextEditorFixture::SetUp();
		// Raw HTML, indented code and task lists on, as a record allowing them
		// converts them.
		prefs_ = MDPrefs{DI_COMMON_MARK, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0};
		prefs_p_ = &prefs_;
		// The highlighter is given the address of prefs_p_, not of prefs_, so it reaches the
		// record through that pointer.
		struct TextEditorHighlighter highlighter;
		MakeMarkdownHighlighter(&highlighter, &prefs_p_);
		SetAttrs(editor_p, MUIA_TextEditor_Highlighter, &highlighter, TAG_DONE);
	}

	// Paints the view, which highlights what is on it.
	void Paint()
	{
		PaintWidget(widget_p);
	}

	QList<QTextLayout::FormatRange> FormatsOf(int block_number)
	{
		return FormatsOfBlock(widget_p, block_number);
	}

	bool HasRange(int block_number, int start, int length, const FormatCheck &check)
	{
		return HasRangeIn(widget_p, block_number, start, length, check);
	}

	// The record and the pointer to it are members so they outlive SetUp and stay valid for the
	// whole test, because the highlighter holds their address.
	MDPrefs prefs_;
	MDPrefs *prefs_p_ = nullptr;
};

// Block 0 "# Heading" is 9 wide. In block 2, "**strong**" starts at 5 and runs 10, and "*em*"
// starts at 20 and runs 4. Block 5 is "int *p;", 7 wide, inside the fence that opens at block 4.
TEST_F(HighlightWidgetTest, PaintsFormatsIntoTheVisibleBlocks)
{
	Load("# Heading\n\nSome **strong** and *em*.\n\n```\nint *p;\n```\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 9, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }));
	EXPECT_TRUE(HasRange(2, 5, 10, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }));
	EXPECT_TRUE(HasRange(2, 20, 4, [](const QTextCharFormat &f) { return f.fontItalic(); }));
	EXPECT_TRUE(HasRange(5, 0, 7, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::BackgroundBrush); }));
	// The code line has no emphasis although it holds a '*'.
	EXPECT_EQ(FormatsOf(5).size(), 1);
}

// Uses CRLF line ends and non-ASCII UTF-8 bytes, so painting must not alter a single byte. Watch
// comes before Load so any HasChanged notice sent while loading or painting is recorded.
TEST_F(HighlightWidgetTest, LeavesTheBytesTheUndoHistoryAndTheChangedStateAlone)
{
	const std::string document =
		"# T\xc3\xadtulo\r\n\r\n> caf\xc3\xa9 **bold** `code` [l](u)\r\n- [x] task\r\n<b>html</b>\r\n---\r\n    indented\r\n";
	Watch(MUIA_TextEditor_HasChanged);
	Load(document);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_EQ(Export(), document);
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 0u);
	// Empty means the changed state was never reported at all, not merely reported and then reset.
	EXPECT_TRUE(texteditor_test::RecordedValues(MUIA_TextEditor_HasChanged).empty());
	EXPECT_FALSE(widget_p->document()->isUndoAvailable());
	EXPECT_FALSE(widget_p->document()->isModified());
}

// Typing "```" and Return at offset 0 puts a new block 0 above the old lines. With no closing
// fence, every line below it becomes code.
TEST_F(HighlightWidgetTest, TypingAFenceTurnsTheLinesBelowIntoCode)
{
	Load("first *em*\nsecond\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 6, 4, [](const QTextCharFormat &f) { return f.fontItalic(); }));
	PlaceCursor(0);
	Type(QStringLiteral("```"));
	QTest::keyClick(widget_p, Qt::Key_Return);
	Paint();
	// "```", "first *em*", "second": the old lines are code now, no emphasis.
	ASSERT_EQ(widget_p->document()->findBlockByNumber(1).text(), QStringLiteral("first *em*"));
	EXPECT_TRUE(HasRange(1, 0, 10, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::BackgroundBrush); }));
	// One range, the shading, means the "*em*" inside the code has lost its italic.
	EXPECT_EQ(FormatsOf(1).size(), 1);
	// Typing counts as a user edit, so the changed state is 1 here, unlike after Load.
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 1u);
	EXPECT_EQ(Export(), "```\nfirst *em*\nsecond\n");
}

// The blocks are: 0 "Title *one*" (11), 1 "=====", 2 blank, 3 "Not a title", 4 blank, 5 "
// code", 6 "---", 7 "> quote", 8 blank, 9 "plain", 10 "lines".
TEST_F(HighlightWidgetTest, AnUnderlineMakesTheLineAboveATitle)
{
	auto bold = [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; };
	Load("Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 11, bold));
	EXPECT_TRUE(HasRange(0, 6, 5, [](const QTextCharFormat &f) { return f.fontItalic(); })) << "inline colours stay";
	EXPECT_TRUE(HasRange(1, 0, 5, bold));
	EXPECT_FALSE(HasRange(3, 0, 11, bold));
	EXPECT_FALSE(HasRange(5, 0, 8, bold)) << "code is no title";
	// Block 10, "lines", continues the "plain" paragraph and has no underline yet.
	EXPECT_FALSE(HasRange(10, 0, 5, bold));

	// Typing the underline below a line makes it a title; taking it away
	// makes it plain again.
	PlaceCursor(static_cast<int>(std::string("Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines").size()));
	// The cursor sits at the end of "lines", the loaded text minus its final newline. Return opens
	// block 11, where the typed "---" underlines the paragraph.
	QTest::keyClick(widget_p, Qt::Key_Return);
	Type(QStringLiteral("---"));
	Paint();
	EXPECT_TRUE(HasRange(10, 0, 5, bold));
	// Three backspaces remove the "---" and "x" replaces it, so block 11 is no longer an
	// underline.
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	Type(QStringLiteral("x"));
	Paint();
	EXPECT_FALSE(HasRange(10, 0, 5, bold));
	EXPECT_EQ(Export(), "Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines\nx\n");
}

// 5000 headings are far more than fit in the view, so only the first screen is painted at first.
TEST_F(HighlightWidgetTest, HighlightsOnlyWhatIsOnScreen)
{
	std::string document;
	for (int i = 0; i < 5000; ++i)
	{
		document += "# heading " + std::to_string(i) + "\n";
	}
	Load(document);
	Paint();
	// The trailing newline leaves an empty final block. blockCount() - 2 is therefore the last
	// heading, "# heading 4999".
	const int last = widget_p->document()->blockCount() - 2;
	EXPECT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_TRUE(FormatsOf(last).isEmpty());
	// Moving the cursor to the end scrolls the view there, and the next paint formats the blocks
	// now on screen.
	widget_p->moveCursor(QTextCursor::End);
	Paint();
	EXPECT_FALSE(FormatsOf(last).isEmpty());
	EXPECT_EQ(Export(), document);
}

TEST_F(HighlightWidgetTest, ColoursFollowAPaletteChange)
{
	Load("# Heading\n");
	QPalette light = widget_p->palette();
	light.setColor(QPalette::Base, Qt::white);
	light.setColor(QPalette::Text, Qt::black);
	widget_p->setPalette(light);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	// Takes the first range of the heading line, which the test relies on carrying a foreground
	// brush.
	int on_light = FormatsOf(0)[0].format.foreground().color().lightness();
	QPalette dark = light;
	dark.setColor(QPalette::Base, QColor(20, 20, 20));
	dark.setColor(QPalette::Text, QColor(240, 240, 240));
	widget_p->setPalette(dark);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	int on_dark = FormatsOf(0)[0].format.foreground().color().lightness();
	// Lightness runs from 0 to 255, so 128 splits dark text meant for white from light text meant
	// for the dark base.
	EXPECT_LT(on_light, 128);
	EXPECT_GT(on_dark, 128);
}

// Each coloured kind reads on a light and on a dark background; emphasis
// is italic and strong text bold.
TEST_F(HighlightWidgetTest, KindsFollowLightAndDarkPalettes)
{
	// One line for each kind, and where on it the kind's range is.
	struct KindLine
	{
		int kl_block;
		int kl_start;
		int kl_length;
	};
	// Each entry gives a block, a start and a length in the loaded text. For example, "`code`" and
	// "[l](u)" are each 6 wide from 0, and "<b>" is 3 wide.
	const KindLine kinds[] = {
		{0, 0, 9}, // heading
		{1, 0, 6}, // inline code
		{2, 0, 6}, // link
		{3, 0, 1}, // quote
		{4, 0, 1}, // list marker
		{5, 0, 3}, // raw HTML
	};
	Load("# Heading\n`code` x\n[l](u) x\n> quote\n- item\n<b> x\n*em* **strong**\n");
	QPalette light = widget_p->palette();
	light.setColor(QPalette::Base, Qt::white);
	light.setColor(QPalette::Text, Qt::black);
	QPalette dark = light;
	dark.setColor(QPalette::Base, QColor(30, 30, 30));
	dark.setColor(QPalette::Text, QColor(230, 230, 230));
	// Light is checked first, then dark, on the same loaded text. The dark pass shows that the
	// colours change with the palette, not just the first paint.
	for (bool dark_flag : {false, true})
	{
		widget_p->setPalette(dark_flag ? dark : light);
		Paint();
		for (const KindLine &kind : kinds)
		{
			bool found_flag = false;
			for (const QTextLayout::FormatRange &range : FormatsOf(kind.kl_block))
			{
				// Only a range with an explicit foreground brush counts, so a bold-only range at
				// the same place is ignored.
				if (range.start == kind.kl_start && range.length == kind.kl_length &&
					range.format.hasProperty(QTextFormat::ForegroundBrush))
				{
					found_flag = true;
					int lightness = range.format.foreground().color().lightness();
					if (dark_flag)
					{
						EXPECT_GT(lightness, 128) << kind.kl_block;
					}
					else
					{
						EXPECT_LT(lightness, 128) << kind.kl_block;
					}
				}
			}
			// Catches a kind with no coloured range at all, which the lightness checks above would
			// otherwise pass silently.
			EXPECT_TRUE(found_flag) << kind.kl_block;
		}
		EXPECT_TRUE(HasRange(6, 0, 4, IsItalic));
		// In block 6, "*em*" runs 0 to 3 and "**strong**" starts at 5 and runs 10.
		EXPECT_TRUE(HasRange(6, 5, 10, IsBold));
	}
}

// A line of 200,000 '>' is highlighted within the first stretch only, and
// typing into it keeps its bytes.
TEST_F(HighlightWidgetTest, AVeryLongLineIsColouredOnlyAtItsStart)
{
	// Loaded without a newline, so the export below has none either.
	const std::string line(200000, '>');
	Load(line);
	Paint();
	QList<QTextLayout::FormatRange> formats = FormatsOf(0);
	ASSERT_EQ(formats.size(), 1);
	EXPECT_EQ(formats[0].start, 0);
	// The single range stops at the scan limit instead of running the whole 200,000 characters.
	EXPECT_EQ(formats[0].length, int(S_MARKDOWN_SCAN_LIMIT));
	PlaceCursor(0);
	// An "x" before the '>' characters makes the line a plain paragraph, so it loses its only
	// range.
	Type(QStringLiteral("x"));
	Paint();
	EXPECT_TRUE(FormatsOf(0).isEmpty()) << "no quote any more";
	EXPECT_EQ(Export(), "x" + line);
}

// ---- The Markdown editor and the settings page ---------------------------------------

class EditorHighlightTest : public ::testing::Test
{
protected:
	// The two classes are made once for the whole suite and shared by every test in it.
	// TearDownTestSuite frees them in the reverse order.
	static void SetUpTestSuite()
	{
		s_editor_class_p = InitMarkdownEditorClass();
		s_settings_class_p = InitMarkdownSettingsClass();
		ASSERT_NE(s_editor_class_p, nullptr);
		ASSERT_NE(s_settings_class_p, nullptr);
	}

	static void TearDownTestSuite()
	{
		FreeMarkdownSettingsClass(s_settings_class_p);
		FreeMarkdownEditorClass(s_editor_class_p);
	}

	void SetUp() override
	{
		editor_p_ = NewObject(s_editor_class_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(editor_p_, nullptr);
		settings_p_ = NewObject(s_settings_class_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(settings_p_, nullptr);
		Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, editor_p_, MUIA_Group_Child, settings_p_, TAG_DONE);
		ASSERT_NE(root_p, nullptr);
		// The editor and the settings page sit in one group, the window's root, so both are live
		// in the same window.
		window_p_ = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", MUIA_Window_RootObject, root_p, TAG_DONE);
		ASSERT_NE(window_p_, nullptr);
		// Published in the s_ globals for the length of one test. TearDown sets them back to null.
		s_window_p = window_p_;
		s_editor_p = editor_p_;
		s_settings_p = settings_p_;
		// The hand-over the interface set-up makes: the page's record to the
		// editor.
		IPTR prefs = 0;
		ASSERT_TRUE(GetAttr(MSA_Prefs, settings_p_, &prefs));
		prefs_p_ = reinterpret_cast<MDPrefs *>(prefs);
		ASSERT_NE(prefs_p_, nullptr);
		SetAttrs(editor_p_, MEA_Prefs, prefs_p_, TAG_DONE);
		// The window is opened before the widget is fetched and resized.
		SetAttrs(window_p_, MUIA_Window_Open, TRUE, TAG_DONE);
		recorder_ = std::make_unique<RequesterRecorder>();
		widget_p_ = qobject_cast<QPlainTextEdit *>(AreaGetWidget(editor_p_));
		ASSERT_NE(widget_p_, nullptr);
		// Gives the view a fixed size, so the short test documents lie on screen when painted.
		widget_p_->window()->resize(900, 700);
		QApplication::processEvents();
	}

	// The recorder goes first, then the window is closed before it is disposed. The globals are
	// cleared last so none outlives its object.
	void TearDown() override
	{
		recorder_.reset();
		SetAttrs(window_p_, MUIA_Window_Open, FALSE, TAG_DONE);
		MUI_DisposeObject(window_p_);
		s_window_p = nullptr;
		s_editor_p = nullptr;
		s_settings_p = nullptr;
	}

	void Load(const std::string &text)
	{
		SetAttrs(editor_p_, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
	}

	void Paint()
	{
		PaintWidget(widget_p_);
	}

	bool HasRange(int block_number, int start, int length, const FormatCheck &check)
	{
		return HasRangeIn(widget_p_, block_number, start, length, check);
	}

	// Clicks the settings page's check mark with this help text, as the
	// user does.
	void ClickCheckMark(const char *help_s)
	{
		QWidget *page_p = AreaGetWidget(settings_p_);
		ASSERT_NE(page_p, nullptr);
		for (QCheckBox *box_p : page_p->findChildren<QCheckBox *>())
		{
			if (box_p->toolTip() == QString::fromUtf8(help_s))
			{
				QTest::mouseClick(box_p, Qt::LeftButton);
				QApplication::processEvents();
				return;
			}
		}
		ADD_FAILURE() << "no check mark " << help_s;
	}

	// The match is on the button's label. A missing dialect is reported the same way as a missing
	// check mark.
	void ChooseDialect(const char *name_s)
	{
		QWidget *page_p = AreaGetWidget(settings_p_);
		ASSERT_NE(page_p, nullptr);
		for (QRadioButton *button_p : page_p->findChildren<QRadioButton *>())
		{
			if (button_p->text() == QString::fromUtf8(name_s))
			{
				QTest::mouseClick(button_p, Qt::LeftButton);
				QApplication::processEvents();
				return;
			}
		}
		ADD_FAILURE() << "no dialect " << name_s;
	}

	// inline lets these static class pointers be defined here without a separate definition
	// elsewhere.
	static inline struct MUI_CustomClass *s_editor_class_p = nullptr;
	static inline struct MUI_CustomClass *s_settings_class_p = nullptr;
	Object *editor_p_ = nullptr;
	Object *settings_p_ = nullptr;
	Object *window_p_ = nullptr;
	// This points at the settings page's own record, so a click on the page changes the very
	// record the editor reads.
	MDPrefs *prefs_p_ = nullptr;
	QPlainTextEdit *widget_p_ = nullptr;
	std::unique_ptr<RequesterRecorder> recorder_;
};

TEST_F(EditorHighlightTest, TheEditorHighlightsMarkdown)
{
	// A non-zero value shows the editor installs a highlighter of its own, without one being set
	// as in HighlightWidgetTest.
	IPTR highlighter = 0;
	ASSERT_TRUE(GetAttr(MUIA_TextEditor_Highlighter, editor_p_, &highlighter));
	EXPECT_NE(highlighter, 0u);
	Load("# Title\n**bold**\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 7, IsBold));
	EXPECT_TRUE(HasRange(1, 0, 8, IsBold));
}

// "~~gone~~" runs 0 to 7, and "**bold**" starts at 13 and runs 8.
TEST_F(EditorHighlightTest, StrikeThroughFollowsTheSettingsPage)
{
	Load("~~gone~~ and **bold**\n");
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 8, IsStruckOut)) << "CommonMark has no strike-through";
	EXPECT_TRUE(HasRange(0, 13, 8, IsBold));

	ClickCheckMark("Enable strike-through span elements");
	ASSERT_EQ(prefs_p_->mdp_strike_though_spans, 1u);
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 8, IsStruckOut));

	ClickCheckMark("Enable strike-through span elements");
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 8, IsStruckOut));

	// The GitHub dialect brings strike-through and tables with it.
	ChooseDialect("Github");
	// Choosing the GitHub dialect turns strike-through on even though the check mark was left off
	// above.
	ASSERT_EQ(prefs_p_->mdp_dialect, uint32(DI_GITHUB));
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 8, IsStruckOut));
}

TEST_F(EditorHighlightTest, TablesFollowTheSettingsPage)
{
	// In "a | b" and "c | d" the pipe is at 2, and the delimiter row "--- | ---" is 9 wide.
	Load("a | b\n--- | ---\nc | d\n");
	Paint();
	EXPECT_FALSE(HasRange(1, 0, 9, IsBold));
	EXPECT_FALSE(HasRange(2, 2, 1, IsBold));
	ClickCheckMark("Enable support for tables");
	Paint();
	EXPECT_TRUE(HasRange(0, 2, 1, IsBold)) << "the header's pipe";
	EXPECT_TRUE(HasRange(1, 0, 9, IsBold)) << "the delimiter row";
	EXPECT_TRUE(HasRange(2, 2, 1, IsBold)) << "a row's pipe";
}

TEST_F(EditorHighlightTest, RawHtmlAndIndentedCodeFollowTheSettingsPage)
{
	// The page's starting record has raw HTML and indented code off, unlike the record built in
	// HighlightWidgetTest. So "<b>" at 5 is plain, and the indented line is a paragraph whose
	// "*em*" at 9 is italic.
	Load("text <b>x</b>\n\n    code *em*\n");
	Paint();
	EXPECT_FALSE(HasRange(0, 5, 3, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::ForegroundBrush); }));
	EXPECT_TRUE(HasRange(2, 9, 4, IsItalic)) << "no indented code: a paragraph";
	EXPECT_FALSE(HasRange(2, 0, 13, IsShaded));

	ClickCheckMark("Allow HTML span elements in the markdown source");
	ClickCheckMark("Allow indented code blocks in the markdown source");
	Paint();
	EXPECT_TRUE(HasRange(0, 5, 3, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::ForegroundBrush); }));
	EXPECT_TRUE(HasRange(2, 0, 13, IsShaded));
	EXPECT_FALSE(HasRange(2, 9, 4, IsItalic));
}

TEST_F(EditorHighlightTest, UnderlineTakesTheUnderscores)
{
	// "_word_" is 6 wide from 0, and "*em*" starts at 7. Only the underscore form changes meaning
	// once underline is turned on.
	Load("_word_ *em*\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 6, IsItalic));
	ClickCheckMark("Enable underline span elements");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 6, IsUnderlined));
	EXPECT_FALSE(HasRange(0, 0, 6, IsItalic));
	EXPECT_TRUE(HasRange(0, 7, 4, IsItalic));
}

// A record handed over later (a settings file loaded at start-up) is the
// one the colours follow from then on.
TEST_F(EditorHighlightTest, AnotherRecordTakesOver)
{
	Load("~~x~~\n");
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 5, IsStruckOut));
	// A local record is safe here, because the page's record is handed back before the test
	// returns and the editor no longer uses this one.
	MDPrefs github{DI_GITHUB, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
	SetAttrs(editor_p_, MEA_Prefs, &github, TAG_DONE);
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 5, IsStruckOut));
	// Handing the page's record back restores the CommonMark result, so the editor follows
	// whichever record it was given last.
	SetAttrs(editor_p_, MEA_Prefs, prefs_p_, TAG_DONE);
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 5, IsStruckOut));
}

} // namespace
