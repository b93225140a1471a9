// The Markdown line scanner without any widget: tables of lines (with the
// lines before them where the state matters) and the spans their last line
// gets, with the constructs the preferences switch on and off, what the line
// below tells a line, the bounds on long lines, and the highlighter that the
// text widget is given.
#include "markdown_highlight.h"
#include "markdown_highlight_internal.h"
#include "prefs.h"
#include "platform/mui.h"

#include <md4c.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Span = std::tuple<uint32, uint32, uint32>; // start, length, kind

// What the scanner coloured before it followed the preferences: raw HTML,
// indented code and task lists, nothing of the extensions.
const uint32 S_LEGACY_OPTIONS = MHO_HTML_BLOCKS | MHO_HTML_SPANS | MHO_INDENTED_CODE | MHO_TASK_LISTS;

// UTF-8 to UTF-16 code units.
std::u16string Utf16(const std::string &text)
{
	std::u16string out;
	for (size_t i = 0; i < text.size();)
	{
		unsigned char c = static_cast<unsigned char>(text[i]);
		uint32_t code = c;
		size_t extra = 0;
		if (c >= 0xF0)
		{
			code = c & 0x07;
			extra = 3;
		}
		else if (c >= 0xE0)
		{
			code = c & 0x0F;
			extra = 2;
		}
		else if (c >= 0xC0)
		{
			code = c & 0x1F;
			extra = 1;
		}
		for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
		{
			code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
		}
		i += extra + 1;
		if (code >= 0x10000)
		{
			code -= 0x10000;
			out += static_cast<char16_t>(0xD800 + (code >> 10));
			out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
		}
		else
		{
			out += static_cast<char16_t>(code);
		}
	}
	return out;
}

const uint16 *Units(const std::u16string &line)
{
	return reinterpret_cast<const uint16 *>(line.data());
}

std::vector<std::u16string> SplitLines(const std::string &text)
{
	std::vector<std::u16string> lines;
	size_t start = 0;
	while (true)
	{
		size_t end = text.find('\n', start);
		lines.push_back(Utf16(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
		if (end == std::string::npos)
		{
			return lines;
		}
		start = end + 1;
	}
}

int32 StateBeforeLastLine(const std::vector<std::u16string> &lines, uint32 options)
{
	int32 state = S_MARKDOWN_START_STATE;
	for (size_t i = 0; i + 1 < lines.size(); ++i)
	{
		state = ScanMarkdownLine(Units(lines[i]), uint32(lines[i].size()), state, options, MLA_NONE, nullptr);
	}
	return state;
}

std::vector<Span> ScanLine(const std::u16string &line, int32 state, uint32 options, uint32 look_ahead, int32 *state_after_p = nullptr)
{
	std::vector<MarkdownSpan> buffer(MUIV_TextEditor_MaxLineStyles);
	MarkdownSpanList list{buffer.data(), 0, uint32(buffer.size())};
	int32 after = ScanMarkdownLine(Units(line), uint32(line.size()), state, options, look_ahead, &list);
	if (state_after_p)
	{
		*state_after_p = after;
	}
	std::vector<Span> spans;
	for (uint32 i = 0; i < list.msl_count; ++i)
	{
		spans.emplace_back(buffer[i].ms_start, buffer[i].ms_length, buffer[i].ms_kind);
	}
	return spans;
}

// The spans of the last line of text_s (lines separated by '\n'), sorted.
std::vector<Span> SpansOfLastLine(const std::string &text, uint32 options)
{
	std::vector<std::u16string> lines = SplitLines(text);
	std::vector<Span> spans = ScanLine(lines.back(), StateBeforeLastLine(lines, options), options, MLA_NONE);
	std::sort(spans.begin(), spans.end());
	return spans;
}

struct LineCase
{
	const char *lc_text_s; // lines separated by '\n'; the spans of the last are checked
	std::vector<Span> lc_expected;
};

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
	// Escapes, nesting and the text around links and code.
	{"\\`not code`", {}},
	{"\\``code``", {}},
	{"``a`b``", {{0, 7, MSK_INLINE_CODE}}},
	{"[a [b] c](u)", {{0, 12, MSK_LINK}}},
	{"[a](b(c)d) x", {{0, 10, MSK_LINK}}},
	{"[`a]`](u)", {{0, 9, MSK_LINK}, {1, 4, MSK_INLINE_CODE}}},
	{">>>", {{0, 3, MSK_QUOTE}}},
	{"caf\xc3\xa9_x_ *\xc3\xa9t\xc3\xa9*", {{8, 5, MSK_EMPHASIS}}},
	{"<a title=\"`\">` x", {{0, 13, MSK_HTML}}},
};

class MarkdownLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(MarkdownLineTest, GivesTheExpectedSpans)
{
	const LineCase &line_case = GetParam();
	std::vector<Span> expected = line_case.lc_expected;
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(SpansOfLastLine(line_case.lc_text_s, S_LEGACY_OPTIONS), expected) << line_case.lc_text_s;
}

// Cases print as their text, so that a failing case is named by what it
// scans and the test's name stays the same from one build to the next.
void PrintTo(const LineCase &line_case, std::ostream *out_p)
{
	*out_p << ::testing::PrintToString(std::string(line_case.lc_text_s));
}

INSTANTIATE_TEST_SUITE_P(Lines, MarkdownLineTest, ::testing::ValuesIn(S_LINE_CASES));

// ---- The preferences ---------------------------------------------------------------

struct OptionCase
{
	const char *oc_text_s;
	uint32 oc_options;
	std::vector<Span> oc_expected;
};

const uint32 S_DEFAULTS = MHO_TASK_LISTS; // a new preferences record

const OptionCase S_OPTION_CASES[] = {
	// Strike-through only where the conversion strikes through.
	{"~~gone~~ text", S_DEFAULTS, {}},
	{"~~gone~~ text", S_DEFAULTS | MHO_STRIKETHROUGH, {{0, 8, MSK_STRIKETHROUGH}}},
	{"a ~one~ b", MHO_STRIKETHROUGH, {{2, 5, MSK_STRIKETHROUGH}}},
	{"a ~~one~ b", MHO_STRIKETHROUGH, {}},
	{"a ~~~x~~~ b", MHO_STRIKETHROUGH, {}},
	{"~~a *b* c~~", MHO_STRIKETHROUGH, {{0, 11, MSK_STRIKETHROUGH}, {4, 3, MSK_EMPHASIS}}},
	// Tables: the delimiter row and the pipes of the rows below it.
	{"a | b\n--- | ---", S_DEFAULTS, {}},
	{"a | b\n--- | ---", MHO_TABLES, {{0, 9, MSK_TABLE}}},
	{"a | b\n|:--|--:|", MHO_TABLES, {{0, 9, MSK_TABLE}}},
	{"a | b\n--- | ---\nc | *d*", MHO_TABLES, {{2, 1, MSK_TABLE}, {4, 3, MSK_EMPHASIS}}},
	{"a | b\n--- | ---\nc | *d*", S_DEFAULTS, {{4, 3, MSK_EMPHASIS}}},
	{"a | b\n--- | ---\nc \\| d", MHO_TABLES, {}},
	{"a | b\n--- | ---\nc | d\n\ne | f", MHO_TABLES, {}},
	{"a | b\n---", MHO_TABLES, {{0, 3, MSK_HEADING}}},
	// Task lists.
	{"- [x] done", S_DEFAULTS, {{0, 1, MSK_LIST_MARKER}, {2, 3, MSK_TASK_MARKER}}},
	{"- [x] done", 0, {{0, 1, MSK_LIST_MARKER}}},
	// Underline takes the underscores from emphasis.
	{"_under_ *em*", 0, {{0, 7, MSK_EMPHASIS}, {8, 4, MSK_EMPHASIS}}},
	{"_under_ *em*", MHO_UNDERLINE, {{0, 7, MSK_UNDERLINE}, {8, 4, MSK_EMPHASIS}}},
	{"__two__", MHO_UNDERLINE, {{0, 7, MSK_UNDERLINE}}},
	// LaTeX maths: no Markdown inside.
	{"sum $a*b*c$ end", 0, {{6, 3, MSK_EMPHASIS}}},
	{"sum $a*b*c$ end", MHO_LATEX_MATHS, {{4, 7, MSK_MATHS}}},
	{"$$x_1 = y_1$$", MHO_LATEX_MATHS, {{0, 13, MSK_MATHS}}},
	{"\\$a$ *b*", MHO_LATEX_MATHS, {{5, 3, MSK_EMPHASIS}}},
	{"$$$a$$$", MHO_LATEX_MATHS, {}},
	// Raw HTML only where it is allowed; autolinks always.
	{"a <span>b</span>", S_DEFAULTS, {}},
	{"a <span>b</span>", MHO_HTML_SPANS, {{2, 6, MSK_HTML}, {9, 7, MSK_HTML}}},
	{"a <span>b</span>", MHO_HTML_BLOCKS, {}},
	{"<div>x</div>", MHO_HTML_BLOCKS, {{0, 5, MSK_HTML}, {6, 6, MSK_HTML}}},
	{"<div>x</div>", S_DEFAULTS, {}},
	{"<a title=\"*x*\">", S_DEFAULTS, {{10, 3, MSK_EMPHASIS}}},
	{"<a title=\"*x*\">", MHO_HTML_SPANS, {{0, 15, MSK_HTML}}},
	{"<!-- c --> *em*", S_DEFAULTS, {{11, 4, MSK_EMPHASIS}}},
	{"<!-- start\nstill *x*", S_DEFAULTS, {{6, 3, MSK_EMPHASIS}}},
	{"<!-- start\nstill *x*", MHO_HTML_BLOCKS, {{0, 9, MSK_HTML}}},
	{"<https://a.b/c>", 0, {{0, 15, MSK_LINK}}},
	{"<me@example.org>", 0, {{0, 16, MSK_LINK}}},
	// Indented code only when it is allowed; otherwise indentation is no code.
	{"\n    code *x*", S_DEFAULTS, {{9, 3, MSK_EMPHASIS}}},
	{"\n    code *x*", MHO_INDENTED_CODE, {{0, 12, MSK_CODE_BLOCK}}},
	{"\n    # heading", S_DEFAULTS, {{4, 9, MSK_HEADING}}},
	{"```\nx\n    ```\n*em*", S_DEFAULTS, {{0, 4, MSK_EMPHASIS}}},
	{"```\nx\n    ```\n*em*", MHO_INDENTED_CODE, {{0, 4, MSK_CODE_BLOCK}}},
};

class MarkdownOptionTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(MarkdownOptionTest, ColoursOnlyWhatTheConversionRenders)
{
	const OptionCase &option_case = GetParam();
	std::vector<Span> expected = option_case.oc_expected;
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(SpansOfLastLine(option_case.oc_text_s, option_case.oc_options), expected)
		<< option_case.oc_text_s << " with options " << option_case.oc_options;
}

void PrintTo(const OptionCase &option_case, std::ostream *out_p)
{
	*out_p << ::testing::PrintToString(std::string(option_case.oc_text_s)) << " with options " << option_case.oc_options;
}

INSTANTIATE_TEST_SUITE_P(Options, MarkdownOptionTest, ::testing::ValuesIn(S_OPTION_CASES));

// The options follow the same rules as the md4c flags of a conversion, for
// every record: both dialects and every combination of the ten options.
TEST(MarkdownOptions, FollowTheConversionFlags)
{
	auto expected_options = [](uint16 parser_flags) {
		uint32 options = 0;
		options |= (parser_flags & MD_FLAG_TABLES) ? MHO_TABLES : 0;
		options |= (parser_flags & MD_FLAG_TASKLISTS) ? MHO_TASK_LISTS : 0;
		options |= (parser_flags & MD_FLAG_STRIKETHROUGH) ? MHO_STRIKETHROUGH : 0;
		options |= (parser_flags & MD_FLAG_UNDERLINE) ? MHO_UNDERLINE : 0;
		options |= (parser_flags & MD_FLAG_LATEXMATHSPANS) ? MHO_LATEX_MATHS : 0;
		options |= (parser_flags & MD_FLAG_NOHTMLBLOCKS) ? 0 : MHO_HTML_BLOCKS;
		options |= (parser_flags & MD_FLAG_NOHTMLSPANS) ? 0 : MHO_HTML_SPANS;
		options |= (parser_flags & MD_FLAG_NOINDENTEDCODEBLOCKS) ? 0 : MHO_INDENTED_CODE;
		return options;
	};
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(nullptr, &parser_flags, &renderer_flags);
	EXPECT_EQ(GetMarkdownHighlightOptions(nullptr), expected_options(parser_flags));
	for (uint32 dialect : {uint32(DI_COMMON_MARK), uint32(DI_GITHUB)})
	{
		for (uint32 bits = 0; bits < (1u << 10); ++bits)
		{
			MDPrefs prefs{dialect, bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1, (bits >> 4) & 1,
				(bits >> 5) & 1, (bits >> 6) & 1, (bits >> 7) & 1, (bits >> 8) & 1, (bits >> 9) & 1};
			GetMD4CFlagsFromPrefs(&prefs, &parser_flags, &renderer_flags);
			ASSERT_EQ(GetMarkdownHighlightOptions(&prefs), expected_options(parser_flags)) << dialect << " " << bits;
		}
	}
	// The GitHub dialect brings tables, strike-through and task lists.
	MDPrefs github{DI_GITHUB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(GetMarkdownHighlightOptions(&github) & (MHO_TABLES | MHO_STRIKETHROUGH | MHO_TASK_LISTS),
		MHO_TABLES | MHO_STRIKETHROUGH | MHO_TASK_LISTS);
}

// ---- The line below ------------------------------------------------------------

TEST(MarkdownLookAhead, AnUnderlineOrADelimiterRowBelowAParagraphLine)
{
	auto look_ahead = [](const char *line_s, const char *next_s, uint32 options) {
		std::u16string line = Utf16(line_s);
		std::u16string next = Utf16(next_s);
		int32 state = ScanMarkdownLine(Units(line), uint32(line.size()), S_MARKDOWN_START_STATE, options, MLA_NONE, nullptr);
		return LookAheadMarkdownLine(state, Units(next), uint32(next.size()), options);
	};
	EXPECT_EQ(look_ahead("Title", "===", 0), MLA_SETEXT_TITLE);
	EXPECT_EQ(look_ahead("Title", "  ---  ", 0), MLA_SETEXT_TITLE);
	EXPECT_EQ(look_ahead("Title", "    ---", MHO_INDENTED_CODE), MLA_NONE);
	EXPECT_EQ(look_ahead("Title", "--- x", 0), MLA_NONE);
	EXPECT_EQ(look_ahead("Title", "", 0), MLA_NONE);
	EXPECT_EQ(look_ahead("# Heading", "---", 0), MLA_NONE);
	EXPECT_EQ(look_ahead("- item", "---", 0), MLA_NONE);
	EXPECT_EQ(look_ahead("a | b", "--- | ---", MHO_TABLES), MLA_TABLE_HEADER);
	EXPECT_EQ(look_ahead("a | b", "--- | ---", 0), MLA_NONE);

	// What the line below says is what the line is coloured with.
	EXPECT_EQ(ScanLine(Utf16("Title *x*"), S_MARKDOWN_START_STATE, 0, MLA_SETEXT_TITLE),
		(std::vector<Span>{{0, 9, MSK_HEADING}, {6, 3, MSK_EMPHASIS}}));
	EXPECT_EQ(ScanLine(Utf16("a | *b* | c"), S_MARKDOWN_START_STATE, MHO_TABLES, MLA_TABLE_HEADER),
		(std::vector<Span>{{2, 1, MSK_TABLE}, {8, 1, MSK_TABLE}, {4, 3, MSK_EMPHASIS}}));
}

// ---- Long lines ----------------------------------------------------------------------

TEST(MarkdownLineLimit, VeryLongLinesGetNoInlineSpans)
{
	std::u16string line = u"- " + std::u16string(S_MARKDOWN_SCAN_LIMIT, u'*');
	std::vector<Span> spans = ScanLine(line, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE);
	ASSERT_EQ(spans.size(), 1u);
	EXPECT_EQ(std::get<2>(spans[0]), uint32(MSK_LIST_MARKER));
}

TEST(MarkdownLineLimit, InlineColoursStopAtTheLimit)
{
	std::u16string filler(S_MARKDOWN_SCAN_LIMIT, u'x');
	std::u16string line = u"*a* " + filler + u" *b* `c`";
	EXPECT_EQ(ScanLine(line, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE), (std::vector<Span>{{0, 3, MSK_EMPHASIS}}));

	// A code span that starts before the limit and ends after it is not one.
	std::u16string across = u"`" + filler + u"`";
	EXPECT_TRUE(ScanLine(across, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE).empty());
}

TEST(MarkdownLineLimit, AMillionQuoteMarkersMakeOneBoundedSpan)
{
	std::u16string line(1000000, u'>');
	int32 state = 0;
	std::vector<Span> spans = ScanLine(line, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE, &state);
	EXPECT_EQ(spans, (std::vector<Span>{{0, S_MARKDOWN_SCAN_LIMIT, MSK_QUOTE}}));
	// The next line still follows the quote.
	std::u16string next = u"---";
	EXPECT_EQ(ScanLine(next, state, S_LEGACY_OPTIONS, MLA_NONE), (std::vector<Span>{{0, 3, MSK_HEADING}}));

	// Quote markers apart from each other each make a span, but no more of
	// them than the limit allows.
	std::u16string spaced;
	for (int i = 0; i < 500000; ++i)
	{
		spaced += u"> ";
	}
	spans = ScanLine(spaced, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE);
	ASSERT_FALSE(spans.empty());
	EXPECT_LE(spans.size(), size_t(MUIV_TextEditor_MaxLineStyles));
	for (const Span &span : spans)
	{
		EXPECT_LE(std::get<0>(span) + std::get<1>(span), S_MARKDOWN_SCAN_LIMIT);
	}
}

// Lines made to defeat matching from every opener: brackets, delimiters,
// parentheses and tags that never close. They are read within the limit and
// give only what they hold.
TEST(MarkdownLineLimit, UnclosedOpenersGiveNothing)
{
	auto repeat = [](const std::u16string &piece, size_t count) {
		std::u16string line;
		for (size_t i = 0; i < count; ++i)
		{
			line += piece;
		}
		return line;
	};
	for (const std::u16string &line : {repeat(u"[", 200000), repeat(u"*a ", 100000), repeat(u"<a \"", 100000),
			 repeat(u"[x](", 100000), repeat(u"_a ", 100000)})
	{
		EXPECT_TRUE(ScanLine(line, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE).empty());
	}
	// A closer at the very end, beyond the limit, changes nothing.
	EXPECT_TRUE(ScanLine(repeat(u"*a ", 100000) + u"a*", S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE).empty());
}

TEST(MarkdownLineLimit, ACommentClosedBeyondTheLimitEndsOnItsLine)
{
	std::u16string filler(S_MARKDOWN_SCAN_LIMIT, u'x');
	int32 state = 0;
	std::vector<Span> spans = ScanLine(u"<!-- " + filler + u" -->", S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE, &state);
	EXPECT_EQ(spans, (std::vector<Span>{{0, S_MARKDOWN_SCAN_LIMIT, MSK_HTML}}));
	EXPECT_EQ(ScanLine(u"*em*", state, S_LEGACY_OPTIONS, MLA_NONE), (std::vector<Span>{{0, 4, MSK_EMPHASIS}}));

	ScanLine(u"<!-- " + filler, S_MARKDOWN_START_STATE, S_LEGACY_OPTIONS, MLA_NONE, &state);
	EXPECT_EQ(ScanLine(u"*em*", state, S_LEGACY_OPTIONS, MLA_NONE), (std::vector<Span>{{0, 4, MSK_HTML}}));
}

TEST(MarkdownSpanList, StopsAtItsCapacity)
{
	std::u16string line = u"*a* *b* *c* *d*";
	MarkdownSpan buffer[2];
	MarkdownSpanList list{buffer, 0, 2};
	ScanMarkdownLine(Units(line), uint32(line.size()), S_MARKDOWN_START_STATE, 0, MLA_NONE, &list);
	ASSERT_EQ(list.msl_count, 2u);
	EXPECT_EQ(buffer[0].ms_start, 0u);
	EXPECT_EQ(buffer[1].ms_start, 4u);
}

// The state pass (no spans wanted) leaves the same state as the full scan.
TEST(MarkdownStates, AreTheSameWithAndWithoutSpans)
{
	const char *const documents[] = {
		"para\n<!-- open `-->` still\nmore -->\n*x*",
		"```\n*a*\n```\n    code\n- item\n\n  more\n> quote\n---",
		"a | b\n--- | ---\nc | d\n\n<!-- x\ny -->",
	};
	for (const char *document_s : documents)
	{
		for (uint32 options : {0u, S_LEGACY_OPTIONS, MHO_TABLES | MHO_HTML_SPANS})
		{
			int32 with = S_MARKDOWN_START_STATE;
			int32 without = S_MARKDOWN_START_STATE;
			for (const std::u16string &line : SplitLines(document_s))
			{
				int32 after = 0;
				ScanLine(line, with, options, MLA_NONE, &after);
				with = after;
				without = ScanMarkdownLine(Units(line), uint32(line.size()), without, options, MLA_NONE, nullptr);
				ASSERT_EQ(with, without) << document_s;
			}
		}
	}
}

// ---- The widget's highlighter ------------------------------------------------------

TEST(MarkdownHighlighter, StylesFollowTheKinds)
{
	uint32 colour = 0;
	uint32 flags = 0;
	GetMarkdownSpanStyle(MSK_EMPHASIS, &colour, &flags);
	EXPECT_EQ(flags, MUIF_TextEditor_Style_Italic);
	GetMarkdownSpanStyle(MSK_STRONG, &colour, &flags);
	EXPECT_EQ(flags, MUIF_TextEditor_Style_Bold);
	GetMarkdownSpanStyle(MSK_STRIKETHROUGH, &colour, &flags);
	EXPECT_TRUE(flags & MUIF_TextEditor_Style_StrikeOut);
	GetMarkdownSpanStyle(MSK_CODE_BLOCK, &colour, &flags);
	EXPECT_TRUE(flags & MUIF_TextEditor_Style_Shaded);
	// Every kind that carries a colour has one of its own among its
	// neighbours: headings, code, links, images, quotes, markers and HTML.
	for (uint32 kind : {MSK_HEADING, MSK_INLINE_CODE, MSK_LINK, MSK_IMAGE, MSK_QUOTE, MSK_LIST_MARKER, MSK_HTML})
	{
		GetMarkdownSpanStyle(kind, &colour, &flags);
		EXPECT_NE(colour, uint32(MUIV_TextEditor_Colour_Text)) << kind;
		EXPECT_LT(colour, uint32(MUIV_TextEditor_Colour_Count)) << kind;
	}
}

TEST(MarkdownHighlighter, ReadsThePreferencesAtEachCall)
{
	MDPrefs *prefs_p = AllocateMDPrefs();
	ASSERT_NE(prefs_p, nullptr);
	struct TextEditorHighlighter highlighter
	{
	};
	MakeMarkdownHighlighter(&highlighter, &prefs_p);
	ASSERT_NE(highlighter.teh_ScanLine, nullptr);
	ASSERT_NE(highlighter.teh_LookAhead, nullptr);
	ASSERT_NE(highlighter.teh_GetRules, nullptr);

	std::u16string line = u"~~x~~ **y**";
	struct TextEditorStyleRange ranges[MUIV_TextEditor_MaxLineStyles];
	auto scan = [&]() {
		struct TextEditorStyleList list
		{
			ranges, 0, MUIV_TextEditor_MaxLineStyles
		};
		highlighter.teh_ScanLine(highlighter.teh_data_p, Units(line), uint32(line.size()), S_MARKDOWN_START_STATE, MLA_NONE, &list);
		return list.tsl_count;
	};
	ASSERT_EQ(scan(), 1u);
	EXPECT_EQ(ranges[0].tsr_start, 6u);
	EXPECT_EQ(ranges[0].tsr_length, 5u);
	EXPECT_EQ(ranges[0].tsr_flags, MUIF_TextEditor_Style_Bold);

	const uint32 rules = highlighter.teh_GetRules(highlighter.teh_data_p);
	prefs_p->mdp_dialect = DI_GITHUB;
	EXPECT_NE(highlighter.teh_GetRules(highlighter.teh_data_p), rules);
	ASSERT_EQ(scan(), 2u);
	EXPECT_EQ(ranges[0].tsr_start, 0u);
	EXPECT_EQ(ranges[0].tsr_length, 5u);
	EXPECT_TRUE(ranges[0].tsr_flags & MUIF_TextEditor_Style_StrikeOut);

	// A list that takes fewer ranges than the line has gets what fits.
	struct TextEditorStyleList small
	{
		ranges, 0, 1
	};
	highlighter.teh_ScanLine(highlighter.teh_data_p, Units(line), uint32(line.size()), S_MARKDOWN_START_STATE, MLA_NONE, &small);
	EXPECT_EQ(small.tsl_count, 1u);

	// Another record takes over as soon as the pointer does.
	MDPrefs *other_p = AllocateMDPrefs();
	ASSERT_NE(other_p, nullptr);
	MDPrefs *held_p = prefs_p;
	prefs_p = other_p;
	EXPECT_EQ(highlighter.teh_GetRules(highlighter.teh_data_p), rules);
	EXPECT_EQ(scan(), 1u);
	prefs_p = nullptr;
	EXPECT_EQ(highlighter.teh_GetRules(highlighter.teh_data_p), GetMarkdownHighlightOptions(nullptr));
	FreeMDPrefs(other_p);
	FreeMDPrefs(held_p);
}

} // namespace
