// Markdown highlighting in the text widget: the spans given to a table of
// Markdown lines (with the lines before them where the state matters), and on
// the real widget the formats painted, the exported bytes unchanged, no edit
// reported, and only what is on screen highlighted.
#include "texteditor_fixture.h"

#include "markdown_highlight.h"

#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using texteditor_test::Recorded;
using texteditor_test::TextEditorFixture;

using Span = std::tuple<int, int, int>; // start, length, kind

struct LineCase
{
	// Only the last line's spans are compared; earlier lines just carry the scanner's state into
	// it.
	const char *lc_text_s; // lines separated by '\n'; the spans of the last are checked
	std::vector<Span> lc_expected;
};

// Each earlier line is scanned with a null span list, so only its end state is kept and passed to
// the next line. Spans are sorted so the order in which the scanner emits them does not matter.
std::vector<Span> SpansOfLastLine(const char *text_s)
{
	QStringList lines = QString::fromUtf8(text_s).split(QLatin1Char('\n'));
	int state = S_MARKDOWN_START_STATE;
	for (int i = 0; i + 1 < lines.size(); ++i)
	{
		state = ScanMarkdownLine(lines[i], state, nullptr);
	}
	QList<MarkdownSpan> spans;
	ScanMarkdownLine(lines.last(), state, &spans);
	std::vector<Span> result;
	for (const MarkdownSpan &span : spans)
	{
		result.emplace_back(span.ms_start, span.ms_length, span.ms_kind);
	}
	std::sort(result.begin(), result.end());
	return result;
}

// Offsets count from the start of the last line. In "Some *em* and **strong** text", *em* sits at
// 5 with length 4 and **strong** at 14 with length 10. A fence is closed only by a fence of the
// same kind that is at least as long, so ~~~ and ```` survive a ```. Indented code needs a blank
// line or the start above it, so "para" followed by an indented line stays a paragraph.
const LineCase S_LINE_CASES[] = {
	{"# Title", {{0, 7, MSK_HEADING}}},
	{"###### Six", {{0, 10, MSK_HEADING}}},
	{"####### Seven", {}},
	{"#hashtag", {}},
	{"## A *word*", {{0, 11, MSK_HEADING}, {5, 6, MSK_EMPHASIS}}},
	{"Some *em* and **strong** text", {{5, 4, MSK_EMPHASIS}, {14, 10, MSK_STRONG}}},
	{"***both***", {{0, 10, MSK_EMPHASIS}, {0, 10, MSK_STRONG}}},
	{"*a **b** c*", {{0, 11, MSK_EMPHASIS}, {3, 5, MSK_STRONG}}},
	{"_under_ score", {{0, 7, MSK_EMPHASIS}}},
	{"snake_case_name", {}},
	{"2 * 3 * 4", {}},
	{"\\*not em\\*", {}},
	{"use `a*b*c` here", {{4, 7, MSK_INLINE_CODE}}},
	{"``code with ` tick``", {{0, 20, MSK_INLINE_CODE}}},
	{"`unclosed *em*", {{10, 4, MSK_EMPHASIS}}},
	{"[link](http://x.org/a_b_c) after", {{0, 26, MSK_LINK}}},
	{"![alt](pic.png)", {{0, 15, MSK_IMAGE}}},
	{"[*em* link](u)", {{0, 14, MSK_LINK}, {1, 4, MSK_EMPHASIS}}},
	{"[text][ref]", {{0, 11, MSK_LINK}}},
	{"just [brackets] here", {}},
	{"<https://a.b/c>", {{0, 15, MSK_LINK}}},
	{"a <span class=\"x>y\">b</span>", {{2, 18, MSK_HTML}, {21, 7, MSK_HTML}}},
	{"1 < 2 and 3 > 2", {}},
	{"> quoted **bold**", {{0, 1, MSK_QUOTE}, {9, 8, MSK_STRONG}}},
	{"> > nested", {{0, 1, MSK_QUOTE}, {2, 1, MSK_QUOTE}}},
	{"> # Heading in a quote", {{0, 1, MSK_QUOTE}, {2, 20, MSK_HEADING}}},
	{"- item", {{0, 1, MSK_LIST_MARKER}}},
	{"+ item", {{0, 1, MSK_LIST_MARKER}}},
	{"12. item", {{0, 3, MSK_LIST_MARKER}}},
	{"3) item", {{0, 2, MSK_LIST_MARKER}}},
	{"-not a list", {}},
	{"- [x] done", {{0, 1, MSK_LIST_MARKER}, {2, 3, MSK_TASK_MARKER}}},
	{"- [ ] open *task*", {{0, 1, MSK_LIST_MARKER}, {2, 3, MSK_TASK_MARKER}, {11, 6, MSK_EMPHASIS}}},
	{"* * *", {{0, 5, MSK_RULE}}},
	{"___", {{0, 3, MSK_RULE}}},
	{"\n---", {{0, 3, MSK_RULE}}},
	{"Title\n---", {{0, 3, MSK_HEADING}}},
	{"Title\n===", {{0, 3, MSK_HEADING}}},
	{"```c", {{0, 4, MSK_CODE_BLOCK}}},
	{"```c\nint *p = 0; /* *x* */", {{0, 21, MSK_CODE_BLOCK}}},
	{"```\nx\n```\n*em*", {{0, 4, MSK_EMPHASIS}}},
	{"~~~\n```\nstill code", {{0, 10, MSK_CODE_BLOCK}}},
	{"````\n```\nstill code", {{0, 10, MSK_CODE_BLOCK}}},
	{"\n    code *x*", {{0, 12, MSK_CODE_BLOCK}}},
	{"\tcode", {{0, 5, MSK_CODE_BLOCK}}},
	{"para\n    more *x*", {{9, 3, MSK_EMPHASIS}}},
	{"- item\n\n    continued", {}},
	{"<!-- start\nstill comment", {{0, 13, MSK_HTML}}},
	{"<!-- start\nstill\nend --> *em*", {{0, 7, MSK_HTML}, {8, 4, MSK_EMPHASIS}}},
	{"text <!-- c --> *em*", {{5, 10, MSK_HTML}, {16, 4, MSK_EMPHASIS}}},
};

class MarkdownLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(MarkdownLineTest, GivesTheExpectedSpans)
{
	const LineCase &line_case = GetParam();
	std::vector<Span> expected = line_case.lc_expected;
	std::sort(expected.begin(), expected.end());
	// Both sides are sorted, so a case may list its spans in any order.
	EXPECT_EQ(SpansOfLastLine(line_case.lc_text_s), expected) << line_case.lc_text_s;
}

INSTANTIATE_TEST_SUITE_P(Lines, MarkdownLineTest, ::testing::ValuesIn(S_LINE_CASES));

TEST(MarkdownLineLimit, VeryLongLinesGetNoInlineSpans)
{
	// The line is S_MARKDOWN_INLINE_LIMIT stars plus "- ", so it is two characters past the limit.
	// Only the list marker is reported, and none of the stars becomes emphasis.
	QString line = QStringLiteral("- ") + QString(S_MARKDOWN_INLINE_LIMIT, QLatin1Char('*'));
	QList<MarkdownSpan> spans;
	ScanMarkdownLine(line, S_MARKDOWN_START_STATE, &spans);
	ASSERT_EQ(spans.size(), 1);
	EXPECT_EQ(spans[0].ms_kind, MSK_LIST_MARKER);
}

TEST(MarkdownFormats, FollowLightAndDarkPalettes)
{
	QPalette light;
	light.setColor(QPalette::Base, Qt::white);
	light.setColor(QPalette::Text, Qt::black);
	QPalette dark;
	dark.setColor(QPalette::Base, QColor(30, 30, 30));
	dark.setColor(QPalette::Text, QColor(230, 230, 230));
	QTextCharFormat light_formats[MSK_COUNT];
	QTextCharFormat dark_formats[MSK_COUNT];
	MakeMarkdownFormats(light, light_formats);
	MakeMarkdownFormats(dark, dark_formats);
	// On a white base each coloured kind must come out dark, with lightness under 128. On the dark
	// base it must come out light.
	for (int kind : {MSK_HEADING, MSK_INLINE_CODE, MSK_LINK, MSK_QUOTE, MSK_LIST_MARKER, MSK_HTML})
	{
		int on_light = light_formats[kind].foreground().color().lightness();
		int on_dark = dark_formats[kind].foreground().color().lightness();
		EXPECT_LT(on_light, 128) << kind;
		EXPECT_GT(on_dark, 128) << kind;
	}
	EXPECT_TRUE(light_formats[MSK_EMPHASIS].fontItalic());
	EXPECT_EQ(light_formats[MSK_STRONG].fontWeight(), QFont::Bold);
}

// ---- On the widget ----------------------------------------------------------------

class HighlightWidgetTest : public TextEditorFixture
{
protected:
	// Paints the view, which highlights what is on it.
	void Paint()
	{
		// The repaint runs at once, and processEvents then handles anything it queued, before the
		// formats are read.
		widget_p->viewport()->repaint();
		QApplication::processEvents();
	}

	QList<QTextLayout::FormatRange> FormatsOf(int block_number)
	{
		QTextBlock block = widget_p->document()->findBlockByNumber(block_number);
		// A block without a layout yields no ranges, so checks on it fail rather than crash.
		return block.layout() ? block.layout()->formats() : QList<QTextLayout::FormatRange>();
	}

	// A range matches only when its start and length are exactly equal and its format passes
	// `check`.
	bool HasRange(int block_number, int start, int length, const std::function<bool(const QTextCharFormat &)> &check)
	{
		for (const QTextLayout::FormatRange &range : FormatsOf(block_number))
		{
			if (range.start == start && range.length == length && check(range.format))
			{
				return true;
			}
		}
		return false;
	}
};

TEST_F(HighlightWidgetTest, PaintsFormatsIntoTheVisibleBlocks)
{
	// Block 0 is "# Heading" (9 characters). Block 2 holds **strong** at 5 with length 10 and *em*
	// at 20 with length 4. Block 5 is the fenced line "int *p;", 7 characters long.
	Load("# Heading\n\nSome **strong** and *em*.\n\n```\nint *p;\n```\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 9, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }));
	EXPECT_TRUE(HasRange(2, 5, 10, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }));
	EXPECT_TRUE(HasRange(2, 20, 4, [](const QTextCharFormat &f) { return f.fontItalic(); }));
	EXPECT_TRUE(HasRange(5, 0, 7, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::BackgroundBrush); }));
	// The code line has no emphasis although it holds a '*'.
	EXPECT_EQ(FormatsOf(5).size(), 1);
}

TEST_F(HighlightWidgetTest, LeavesTheBytesTheUndoHistoryAndTheChangedStateAlone)
{
	// The text mixes UTF-8 letters and CRLF endings, so Export must return it byte for byte after
	// highlighting.
	const std::string document =
		"# T\xc3\xadtulo\r\n\r\n> caf\xc3\xa9 **bold** `code` [l](u)\r\n- [x] task\r\n<b>html</b>\r\n---\r\n    indented\r\n";
	Watch(MUIA_TextEditor_HasChanged);
	Load(document);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_EQ(Export(), document);
	// Highlighting writes layout formats only: HasChanged stays 0 and is never notified, and the
	// document has no undo step and no modified flag.
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 0u);
	EXPECT_TRUE(texteditor_test::RecordedValues(MUIA_TextEditor_HasChanged).empty());
	EXPECT_FALSE(widget_p->document()->isUndoAvailable());
	EXPECT_FALSE(widget_p->document()->isModified());
}

TEST_F(HighlightWidgetTest, TypingAFenceTurnsTheLinesBelowIntoCode)
{
	Load("first *em*\nsecond\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 6, 4, [](const QTextCharFormat &f) { return f.fontItalic(); }));
	PlaceCursor(0);
	// Typing the fence on the first line is a real edit, so HasChanged becomes 1. The two lines
	// that move down are rescanned as code.
	Type(QStringLiteral("```"));
	QTest::keyClick(widget_p, Qt::Key_Return);
	Paint();
	// "```", "first *em*", "second": the old lines are code now, no emphasis.
	ASSERT_EQ(widget_p->document()->findBlockByNumber(1).text(), QStringLiteral("first *em*"));
	EXPECT_TRUE(HasRange(1, 0, 10, [](const QTextCharFormat &f) { return f.hasProperty(QTextFormat::BackgroundBrush); }));
	EXPECT_EQ(FormatsOf(1).size(), 1);
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 1u);
	EXPECT_EQ(Export(), "```\nfirst *em*\nsecond\n");
}

TEST_F(HighlightWidgetTest, AnUnderlineMakesTheLineAboveATitle)
{
	auto bold = [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; };
	// The blocks are: 0 title, 1 underline, 3 "Not a title", 5 indented code followed by ---, 7
	// quote, 9 "plain", and 10 "lines".
	Load("Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 11, bold));
	EXPECT_TRUE(HasRange(0, 6, 5, [](const QTextCharFormat &f) { return f.fontItalic(); })) << "inline colours stay";
	EXPECT_TRUE(HasRange(1, 0, 5, bold));
	EXPECT_FALSE(HasRange(3, 0, 11, bold));
	EXPECT_FALSE(HasRange(5, 0, 8, bold)) << "code is no title";
	EXPECT_FALSE(HasRange(10, 0, 5, bold));

	// Typing the underline below a line makes it a title; taking it away
	// makes it plain again.
	PlaceCursor(static_cast<int>(std::string("Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines").size()));
	QTest::keyClick(widget_p, Qt::Key_Return);
	Type(QStringLiteral("---"));
	Paint();
	EXPECT_TRUE(HasRange(10, 0, 5, bold));
	// Three backspaces remove the underline, and "x" then makes block 11 a plain line, so "lines"
	// loses its title format.
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	Type(QStringLiteral("x"));
	Paint();
	EXPECT_FALSE(HasRange(10, 0, 5, bold));
	EXPECT_EQ(Export(), "Title *one*\n=====\n\nNot a title\n\n    code\n---\n> quote\n\nplain\nlines\nx\n");
}

TEST_F(HighlightWidgetTest, HighlightsOnlyWhatIsOnScreen)
{
	std::string document;
	for (int i = 0; i < 5000; ++i)
	{
		document += "# heading " + std::to_string(i) + "\n";
	}
	Load(document);
	Paint();
	// 5000 lines ending in a line feed give 5001 blocks, the last one empty, so `last` is the
	// final heading, far below the first screen.
	const int last = widget_p->document()->blockCount() - 2;
	EXPECT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_TRUE(FormatsOf(last).isEmpty());
	// Moving the cursor to the end scrolls the view there, and the next paint formats the last
	// heading.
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
	// Both readings take the first range of block 0, the heading's colour, before and after the
	// palette is switched from light to dark.
	int on_light = FormatsOf(0)[0].format.foreground().color().lightness();
	QPalette dark = light;
	dark.setColor(QPalette::Base, QColor(20, 20, 20));
	dark.setColor(QPalette::Text, QColor(240, 240, 240));
	widget_p->setPalette(dark);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	int on_dark = FormatsOf(0)[0].format.foreground().color().lightness();
	EXPECT_LT(on_light, 128);
	EXPECT_GT(on_dark, 128);
}

} // namespace
