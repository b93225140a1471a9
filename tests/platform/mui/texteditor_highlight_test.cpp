// The text widget's per-line styles with a highlighter of the test's own
// (the widget knows nothing of what the styles mean): the formats painted,
// the text and its history left alone, states carried from line to line,
// the line below asked about, only what is on screen styled, the rules and
// the palette followed, and long words wrapped anywhere.
#include "texteditor_fixture.h"

#include "texteditor_highlight.h"

#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <string>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

using texteditor_test::TextEditorFixture;

// The test's highlighter: digits red and bold; a line "{" opens a block that
// "}" closes, and the lines inside it are shaded; a line with "^^^" below it
// is italic. Its state carries the look-ahead bit on every line outside a
// block.
struct TestHighlighter
{
	// Incremented in TestScanLine whenever a style list is passed.
	int th_scans = 0;       // calls that wanted styles
	int th_state_scans = 0; // calls that wanted the state only
	// Returned by TestGetRules; a new value makes the widget read every line again.
	uint32 th_rules = 1;
	// The colour given to digit ranges; changing it alone does not make the widget read lines
	// again.
	uint32 th_colour = MUIV_TextEditor_Colour_Red;
	// What the next call appends beyond the line (to see it clipped).
	bool th_overreach_flag = false;
};

// Lines outside a block carry MUIF_TextEditor_State_LookAhead, which TestLookAhead checks is set,
// so the widget may ask about the next line only after such lines; inside lines use 1.
const int32 S_OUTSIDE = MUIF_TextEditor_State_LookAhead;
const int32 S_INSIDE = 1;
// Returned by TestLookAhead when the next line is "^^^"; TestScanLine adds italic when it receives
// it.
const uint32 S_LOOK_UNDERLINED = 7;

// A range is added only while tsl_count is below tsl_capacity; extra ranges are dropped and never
// written past the array.
void Append(struct TextEditorStyleList *styles_p, uint32 start, uint32 length, uint32 colour, uint32 flags)
{
	if (styles_p->tsl_count < styles_p->tsl_capacity)
	{
		styles_p->tsl_ranges_p[styles_p->tsl_count++] = {start, length, colour, flags};
	}
}

int32 TestScanLine(APTR data_p, const uint16 *line_p, uint32 length, int32 previous_state, uint32 look_ahead,
	struct TextEditorStyleList *styles_p)
{
	TestHighlighter *test_p = static_cast<TestHighlighter *>(data_p);
	// The line is UTF-16 without a terminator, so the string is built from the pointer and the
	// length.
	const std::u16string line(reinterpret_cast<const char16_t *>(line_p), length);
	const bool inside_flag = previous_state == S_INSIDE;
	// The state is worked out the same way with or without styles: inside a block only "}" leaves
	// it, outside only "{" enters it; lines "{", "x2", "}" give inside, inside, outside.
	int32 state = inside_flag ? (line == u"}" ? S_OUTSIDE : S_INSIDE) : (line == u"{" ? S_INSIDE : S_OUTSIDE);
	// A null style list means the widget wants the state only, so no ranges are made and the call
	// is counted apart.
	if (!styles_p)
	{
		++test_p->th_state_scans;
		return state;
	}
	++test_p->th_scans;
	// The "{" line and every inside line except "}" are shaded over their whole length.
	if ((inside_flag && line != u"}") || line == u"{")
	{
		Append(styles_p, 0, length, MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Shaded);
	}
	if (look_ahead == S_LOOK_UNDERLINED)
	{
		Append(styles_p, 0, length, MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Italic);
	}
	// Each digit gets a one-character bold range in th_colour; "a1b" gives start 1, length 1.
	for (uint32 i = 0; i < length; ++i)
	{
		if (line[i] >= u'0' && line[i] <= u'9')
		{
			Append(styles_p, i, 1, test_p->th_colour, MUIF_TextEditor_Style_Bold);
		}
	}
	if (test_p->th_overreach_flag)
	{
		// One range starts past the end and one runs 100 past it; the widget must drop the first
		// and cut the second to the line.
		Append(styles_p, length + 5, 3, MUIV_TextEditor_Colour_Blue, MUIF_TextEditor_Style_Bold);
		Append(styles_p, 0, length + 100, MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Underline);
	}
	return state;
}

uint32 TestLookAhead(APTR, int32 state_after_line, const uint16 *next_p, uint32 next_length)
{
	EXPECT_TRUE(state_after_line & MUIF_TextEditor_State_LookAhead);
	const std::u16string next(reinterpret_cast<const char16_t *>(next_p), next_length);
	return next == u"^^^" ? S_LOOK_UNDERLINED : 0;
}

uint32 TestGetRules(APTR data_p)
{
	return static_cast<TestHighlighter *>(data_p)->th_rules;
}

class HighlightTest : public TextEditorFixture
{
protected:
	// The three functions and &test_ as their data pointer go in one struct, so every call the
	// widget makes updates the counters in test_.
	void Install()
	{
		struct TextEditorHighlighter highlighter
		{
			TestScanLine, TestLookAhead, TestGetRules, &test_
		};
		SetAttrs(editor_p, MUIA_TextEditor_Highlighter, &highlighter, TAG_DONE);
	}

	// Paints the view, which styles what is on it.
	void Paint()
	{
		// repaint paints at once and processEvents runs any queued work, so the formats can be
		// checked right after.
		widget_p->viewport()->repaint();
		QApplication::processEvents();
	}

	QList<QTextLayout::FormatRange> FormatsOf(int block_number)
	{
		QTextBlock block = widget_p->document()->findBlockByNumber(block_number);
		// A block with no layout yet gives an empty list, which the tests read as unstyled.
		return block.layout() ? block.layout()->formats() : QList<QTextLayout::FormatRange>();
	}

	// True only when a range has exactly this start and length and its format passes check; ranges
	// that merely overlap do not count.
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

	TestHighlighter test_;
};

bool IsBold(const QTextCharFormat &format)
{
	return format.fontWeight() == QFont::Bold;
}

bool IsShaded(const QTextCharFormat &format)
{
	// Any background brush counts as shading, whatever its colour.
	return format.hasProperty(QTextFormat::BackgroundBrush);
}

bool IsItalic(const QTextCharFormat &format)
{
	return format.fontItalic();
}

TEST_F(HighlightTest, PaintsTheHighlightersStyles)
{
	Load("a1b\n{\nx2\n}\nplain\n");
	// No highlighter is held until Install.
	EXPECT_EQ(Get(MUIA_TextEditor_Highlighter), 0u);
	Install();
	const struct TextEditorHighlighter *held_p = reinterpret_cast<const struct TextEditorHighlighter *>(Get(MUIA_TextEditor_Highlighter));
	ASSERT_NE(held_p, nullptr);
	EXPECT_EQ(held_p->teh_data_p, &test_);
	Paint();
	EXPECT_TRUE(HasRange(0, 1, 1, IsBold));
	// The first range on the first line is the digit's and carries a foreground brush for its
	// colour.
	EXPECT_TRUE(FormatsOf(0)[0].format.hasProperty(QTextFormat::ForegroundBrush));
	EXPECT_TRUE(HasRange(1, 0, 1, IsShaded));
	EXPECT_TRUE(HasRange(2, 0, 2, IsShaded));
	EXPECT_TRUE(HasRange(2, 1, 1, IsBold));
	// The "}" line leaves the state outside and has no digits, so it gets no range.
	EXPECT_TRUE(FormatsOf(3).isEmpty()) << "the closing line is outside";
	EXPECT_TRUE(FormatsOf(4).isEmpty());
}

TEST_F(HighlightTest, LeavesTheBytesTheUndoHistoryAndTheChangedStateAlone)
{
	// CRLF line ends and multi-byte UTF-8 must come back byte for byte from Export after styling.
	const std::string document = "T\xc3\xadtulo 1\r\n{\r\n2 caf\xc3\xa9\r\n}\r\n";
	Install();
	Watch(MUIA_TextEditor_HasChanged);
	Load(document);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_EQ(Export(), document);
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 0u);
	// No HasChanged change may be recorded, and the undo stack and modified flag stay untouched,
	// so styling stays outside the editing history.
	EXPECT_TRUE(texteditor_test::RecordedValues(MUIA_TextEditor_HasChanged).empty());
	EXPECT_FALSE(widget_p->document()->isUndoAvailable());
	EXPECT_FALSE(widget_p->document()->isModified());
}

TEST_F(HighlightTest, AStateCarriesToTheLinesBelow)
{
	Install();
	Load("first 1\nsecond\n");
	Paint();
	EXPECT_TRUE(HasRange(0, 6, 1, IsBold));
	// Typing "{" and Return at the top makes a new first line that puts both old lines inside a
	// block; they must be shaded on the next paint although they were not edited.
	PlaceCursor(0);
	Type(QStringLiteral("{"));
	QTest::keyClick(widget_p, Qt::Key_Return);
	Paint();
	ASSERT_EQ(widget_p->document()->findBlockByNumber(1).text(), QStringLiteral("first 1"));
	EXPECT_TRUE(HasRange(1, 0, 7, IsShaded));
	EXPECT_TRUE(HasRange(2, 0, 6, IsShaded));
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 1u);
	EXPECT_EQ(Export(), "{\nfirst 1\nsecond\n");
}

TEST_F(HighlightTest, TheLineBelowIsAskedAbout)
{
	Install();
	Load("title\nplain\n");
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 5, IsItalic));
	// The cursor goes to the end of "title", so Return and "^^^" add a line under it and make the
	// first line italic through the look-ahead; one Backspace leaves "^^" and the italic goes.
	PlaceCursor(static_cast<int>(std::string("title").size()));
	QTest::keyClick(widget_p, Qt::Key_Return);
	Type(QStringLiteral("^^^"));
	Paint();
	EXPECT_TRUE(HasRange(0, 0, 5, IsItalic));
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	Paint();
	EXPECT_FALSE(HasRange(0, 0, 5, IsItalic));
	EXPECT_EQ(Export(), "title\n^^\nplain\n");
}

TEST_F(HighlightTest, StylesOnlyWhatIsOnScreenAndOnlyOnce)
{
	std::string document;
	for (int i = 0; i < 5000; ++i)
	{
		document += "line " + std::to_string(i) + "\n";
	}
	Install();
	Load(document);
	Paint();
	// The trailing newline leaves an empty final block, so blockCount minus 2 is the last line
	// with text.
	const int last = widget_p->document()->blockCount() - 2;
	EXPECT_FALSE(FormatsOf(0).isEmpty());
	EXPECT_TRUE(FormatsOf(last).isEmpty());
	// Fewer than 500 scans for 5000 lines shows only lines near the view were styled.
	EXPECT_LT(test_.th_scans, 500);
	const int scans = test_.th_scans;
	Paint();
	EXPECT_EQ(test_.th_scans, scans) << "an unchanged view is not read again";
	// Moving the cursor to the end brings the last lines into view, and only then is the last line
	// styled.
	widget_p->moveCursor(QTextCursor::End);
	Paint();
	EXPECT_FALSE(FormatsOf(last).isEmpty());
	EXPECT_EQ(Export(), document);
}

TEST_F(HighlightTest, AnEditIsStyledBeforeItIsPainted)
{
	Install();
	Load("abc\n");
	Paint();
	EXPECT_TRUE(FormatsOf(0).isEmpty());
	PlaceCursor(1);
	Type(QStringLiteral("7"));
	// No Paint comes between typing and the check, so the edit is styled as it is made.
	EXPECT_TRUE(HasRange(0, 1, 1, IsBold));
}

TEST_F(HighlightTest, NewRulesOrARequestReadEveryLineAgain)
{
	Install();
	Load("a1\nb2\n");
	Paint();
	ASSERT_TRUE(HasRange(0, 1, 1, IsBold));
	const QColor red = FormatsOf(0)[0].format.foreground().color();

	test_.th_colour = MUIV_TextEditor_Colour_Blue;
	Paint();
	// th_colour changed but th_rules did not, so the widget keeps the formats it has and the
	// colour stays red.
	EXPECT_EQ(FormatsOf(0)[0].format.foreground().color(), red) << "the same rules: nothing is read again";

	// A new rules value makes every line be read again, and the blue colour appears.
	test_.th_rules = 2;
	Paint();
	const QColor blue = FormatsOf(0)[0].format.foreground().color();
	EXPECT_NE(blue, red);

	test_.th_colour = MUIV_TextEditor_Colour_Green;
	const int state_scans = test_.th_state_scans;
	// Rehighlight reads again without a rules change and works out the states as well, which the
	// state-scan counter shows.
	IDoMethod(editor_p, MUIM_TextEditor_Rehighlight);
	Paint();
	EXPECT_NE(FormatsOf(1)[0].format.foreground().color(), blue);
	EXPECT_GT(test_.th_state_scans, state_scans) << "the states are worked out again too";
}

TEST_F(HighlightTest, RangesBeyondTheLineAreCut)
{
	test_.th_overreach_flag = true;
	Install();
	Load("ab\n");
	Paint();
	QList<QTextLayout::FormatRange> formats = FormatsOf(0);
	// Only the underline survives, cut to the two characters of "ab"; the range past the end is
	// gone, and "ab" has no digits to add more.
	ASSERT_EQ(formats.size(), 1);
	EXPECT_EQ(formats[0].start, 0);
	EXPECT_EQ(formats[0].length, 2);
	EXPECT_TRUE(formats[0].format.fontUnderline());
}

TEST_F(HighlightTest, TakingTheHighlighterAwayLeavesPlainText)
{
	Install();
	Load("a1\n{\nb\n");
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
	// With a null highlighter every format is gone after the next paint.
	SetAttrs(editor_p, MUIA_TextEditor_Highlighter, static_cast<struct TextEditorHighlighter *>(nullptr), TAG_DONE);
	EXPECT_EQ(Get(MUIA_TextEditor_Highlighter), 0u);
	Paint();
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(FormatsOf(i).isEmpty()) << i;
	}
	// Installed again, it styles from the top.
	const int scans = test_.th_scans;
	// Installing again raises the scan count and brings back the shading that the "{" line gives
	// the line below it.
	Install();
	Paint();
	EXPECT_GT(test_.th_scans, scans);
	EXPECT_TRUE(HasRange(2, 0, 1, IsShaded));
}

TEST_F(HighlightTest, ColoursFollowAPaletteChange)
{
	Install();
	Load("1\n");
	// Only Base and Text change; the digit's colour must be dark on the white base and light on
	// the dark one, split at lightness 128.
	QPalette light = widget_p->palette();
	light.setColor(QPalette::Base, Qt::white);
	light.setColor(QPalette::Text, Qt::black);
	widget_p->setPalette(light);
	Paint();
	ASSERT_FALSE(FormatsOf(0).isEmpty());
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

TEST(StyleFormats, FollowLightAndDarkPalettes)
{
	QPalette light;
	light.setColor(QPalette::Base, Qt::white);
	light.setColor(QPalette::Text, Qt::black);
	QPalette dark;
	dark.setColor(QPalette::Base, QColor(30, 30, 30));
	dark.setColor(QPalette::Text, QColor(230, 230, 230));
	// Every named colour from Red up to the count must be dark on the light palette and light on
	// the dark one.
	for (uint32 colour = MUIV_TextEditor_Colour_Red; colour < MUIV_TextEditor_Colour_Count; ++colour)
	{
		int on_light = MakeStyleFormat(light, colour, 0).foreground().color().lightness();
		int on_dark = MakeStyleFormat(dark, colour, 0).foreground().color().lightness();
		EXPECT_LT(on_light, 128) << colour;
		EXPECT_GT(on_dark, 128) << colour;
	}
	// The Text colour sets no foreground brush, so the palette's own text colour applies.
	EXPECT_FALSE(MakeStyleFormat(light, MUIV_TextEditor_Colour_Text, 0).hasProperty(QTextFormat::ForegroundBrush));
	QTextCharFormat all = MakeStyleFormat(light, MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_All);
	EXPECT_EQ(all.fontWeight(), QFont::Bold);
	EXPECT_TRUE(all.fontItalic());
	EXPECT_TRUE(all.fontUnderline());
	EXPECT_TRUE(all.fontStrikeOut());
	EXPECT_TRUE(all.hasProperty(QTextFormat::BackgroundBrush));
}

// ---- Long words ----------------------------------------------------------------

class LongWordTest : public TextEditorFixture
{
};

TEST_F(LongWordTest, MakesTheTextWrapAnywhere)
{
	Load("short words\n");
	// Ordinary text keeps wrapping at word boundaries first.
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
	const std::string word(20000, '>');
	Load("a\n" + word + "\nb\n");
	// A 20000-character word switches the mode to WrapAnywhere, while loading leaves the text
	// unchanged and unmarked.
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAnywhere);
	EXPECT_EQ(Export(), "a\n" + word + "\nb\n");
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 0u);
	// A long line of ordinary words is no long word.
	std::string prose;
	// Prose over 30000 characters keeps the word-boundary mode, so the switch depends on the
	// length of a word, not of a line.
	while (prose.size() < 30000)
	{
		prose += "lorem ipsum ";
	}
	Load(prose);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
	// Setting the contents and clearing the text also decide the mode again.
	SetAttrs(editor_p, MUIA_TextEditor_Contents, word.c_str(), TAG_DONE);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAnywhere);
	IDoMethod(editor_p, MUIM_TextEditor_ClearText);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(LongWordTest, TypedOrInsertedSwitchesAtOnce)
{
	Load("start ");
	widget_p->moveCursor(QTextCursor::End);
	// After the space in "start ", half and rest make a 9999-character word; the typed "y" brings
	// it to 10000, where the mode changes.
	const std::string half(5000, 'x');
	const std::string rest(4999, 'x');
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, half.c_str(), MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, rest.c_str(), MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << "one short of the length";
	Type(QStringLiteral("y"));
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAnywhere);
	EXPECT_EQ(Export(), "start " + half + rest + "y");
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), 1u);
}

TEST_F(LongWordTest, JoinedByTakingOutASpaceSwitchesToo)
{
	const std::string half(5000, 'x');
	// Two 5000-character words with one space between; Backspace at 5001 removes the space and
	// joins them into one 10000-character word.
	Load(half + " " + half);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
	PlaceCursor(5001);
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	EXPECT_EQ(widget_p->wordWrapMode(), QTextOption::WrapAnywhere);
	EXPECT_EQ(Export(), half + half);
}

} // namespace
