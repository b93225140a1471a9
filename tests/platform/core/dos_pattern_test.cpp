// Tokenising name patterns and matching names against them.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include "platform_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A buffer of exactly the documented size, on the heap so that the address
// sanitizer sees any write past it.
std::vector<char> PatternBuffer(const char *source_s)
{
	// (strlen + 1) * 2 bytes. For example, "#?.md" gets (5 + 1) * 2 = 12.
	return std::vector<char>((std::strlen(source_s) + 1) * 2);
}

// One match case: the source pattern, the name to test, and whether the name should match.
struct MatchCase
{
	const char *mc_pattern;
	const char *mc_name;
	bool mc_expected;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
	*os << NameSafe(std::string(c.mc_pattern) + "_vs_" + c.mc_name);
}

class MatchPatternTest : public ::testing::TestWithParam<MatchCase>
{
};

// The pattern is tokenised into its own buffer first. MatchPattern works only on that tokenised
// form, never on the source text.
TEST_P(MatchPatternTest, NameMatchesAsExpected)
{
	const MatchCase &c = GetParam();
	std::vector<char> buffer = PatternBuffer(c.mc_pattern);
	ASSERT_GE(ParsePattern(c.mc_pattern, buffer.data(), static_cast<int32>(buffer.size())), 0) << c.mc_pattern;
	// Compared as != FALSE so that any nonzero result counts as a match.
	EXPECT_EQ(MatchPattern(buffer.data(), c.mc_name) != FALSE, c.mc_expected) << c.mc_pattern << " vs " << c.mc_name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Patterns, MatchPatternTest, ::testing::Values(
	MatchCase{"#?.md", "notes.md", true},
	MatchCase{"#?.md", "a.md", true},
	MatchCase{"#?.md", ".md", true},
	MatchCase{"#?.md", "my notes (2).md", true},
	MatchCase{"#?.md", "notes.md.html", false},
	MatchCase{"#?.md", "notes.MD", false},
	MatchCase{"#?.md", "notesmd", false},
	MatchCase{"#?.md", "", false},
	MatchCase{"#?", "", true},
	MatchCase{"readme.md", "readme.md", true},
	MatchCase{"readme.md", "README.md", false},
	MatchCase{"readme.md", "readme.mdx", false},
	MatchCase{"?.md", "a.md", true},
	MatchCase{"?.md", "ab.md", false},
	MatchCase{"?.md", "\xC3\xA9.md", true}, // one character of two bytes
	MatchCase{"??.md", "\xFF\xFE.md", true}, // bytes that are no UTF-8 count one each
	MatchCase{"#a", "", true},
	MatchCase{"#a", "aaa", true},
	MatchCase{"#a", "aab", false},
	MatchCase{"(a|bc)d", "ad", true},
	MatchCase{"(a|bc)d", "bcd", true},
	MatchCase{"(a|bc)d", "d", false},
	MatchCase{"#(ab)", "ababab", true},
	MatchCase{"#(ab)", "aba", false},
	MatchCase{"(a|%)b", "b", true},
	MatchCase{"(a|%)b", "ab", true},
	MatchCase{"a%b", "ab", true},
	MatchCase{"~(#?.info)", "x.info", false},
	MatchCase{"~(#?.info)", "x.md", true},
	MatchCase{"~#?.bak", "x.bak", false},
	MatchCase{"~#?.bak", "x.md", true},
	// Negations inside negations: each one runs on its own stretch.
	MatchCase{"~(~(#?.md))", "a.md", true},
	MatchCase{"~(~(#?.md))", "a.txt", false},
	MatchCase{"~~~(a)", "a", false},
	MatchCase{"~~~(a)", "b", true},
	MatchCase{"x~(y#?)", "xz", true},
	MatchCase{"x~(y#?)", "xyz", false},
	MatchCase{"x~(y#?)", "x", true},
	MatchCase{"(a~(b)|c)d", "acd", true},
	MatchCase{"(a~(b)|c)d", "abd", false},
	MatchCase{"(a~(b)|c)d", "cd", true},
	MatchCase{"#?~(#?b)", "ab", true},
	MatchCase{"~(#?~(b))", "", false},
	MatchCase{"#?.(md|markdown)", "a.markdown", true},
	MatchCase{"#?.(md|markdown)", "a.txt", false},
	MatchCase{"(#?.md|~(#?.txt))", "a.txt", false},
	MatchCase{"(#?.md|~(#?.txt))", "a.doc", true},
	MatchCase{"[abc]x", "bx", true},
	MatchCase{"[abc]x", "dx", false},
	MatchCase{"[a-c]#?", "cat", true},
	MatchCase{"[a-c]#?", "dog", false},
	MatchCase{"[~a-c]?", "dx", true},
	MatchCase{"[~a-c]?", "ax", false},
	MatchCase{"['-]x", "-x", true},
	MatchCase{"'#'?", "#?", true},
	MatchCase{"'#'?", "#x", false},
	MatchCase{"a''b", "a'b", true},
	MatchCase{"'(x')", "(x)", true},
	MatchCase{"a*b", "a*b", true},
	MatchCase{"a*b", "axb", false},
	MatchCase{"\x01\x0C#?", "\x01\x0C" "abc", true}));
// clang-format on

TEST(ParsePatternTest, ResultTellsWildcardsFromPlainText)
{
	struct ResultCase
	{
		const char *rc_pattern;
		int32 rc_expected;
	};
	// ParsePattern returns 1 when the pattern contains a wildcard and 0 when it is plain text. An
	// escaped "#?" and an empty pattern both count as plain.
	for (const ResultCase &c : {ResultCase{"#?.md", 1}, ResultCase{"readme.md", 0}, ResultCase{"'#'?", 0}, ResultCase{"", 0},
			 ResultCase{"?", 1}, ResultCase{"(a|b)", 1}, ResultCase{"[ab]", 1}, ResultCase{"~a", 1}, ResultCase{"%", 1}})
	{
		std::vector<char> buffer = PatternBuffer(c.rc_pattern);
		EXPECT_EQ(ParsePattern(c.rc_pattern, buffer.data(), static_cast<int32>(buffer.size())), c.rc_expected) << c.rc_pattern;
	}
}

TEST(ParsePatternTest, DefaultMarkdownPatternFitsInTwelveBytes)
{
	// 12 is exactly (5 + 1) * 2 for the 5-character "#?.md".
	char buffer[12];
	EXPECT_EQ(ParsePattern("#?.md", buffer, sizeof buffer), 1);
	EXPECT_TRUE(MatchPattern(buffer, "doc.md"));
}

TEST(ParsePatternTest, WorstCaseSourcesFitTheSizeRule)
{
	// Bytes below 0x10 and escaped characters take the most room.
	for (const char *source : {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", "'#'#'#'#", "[\x01-\x0F]", "#\x01#\x02"})
	{
		std::vector<char> buffer = PatternBuffer(source);
		EXPECT_GE(ParsePattern(source, buffer.data(), static_cast<int32>(buffer.size())), 0) << source;
		EXPECT_GE(ParsePatternNoCase(source, buffer.data(), static_cast<int32>(buffer.size())), 0) << source;
	}
	// Source bytes below 0x10 must still match themselves literally and only the whole name, so
	// "\x01\x02" does not match.
	std::vector<char> buffer = PatternBuffer("\x01\x02\x03");
	ASSERT_EQ(ParsePattern("\x01\x02\x03", buffer.data(), static_cast<int32>(buffer.size())), 0);
	EXPECT_TRUE(MatchPattern(buffer.data(), "\x01\x02\x03"));
	EXPECT_FALSE(MatchPattern(buffer.data(), "\x01\x02"));
}

TEST(ParsePatternTest, TooSmallBufferAndSyntaxErrorsFail)
{
	// 3 bytes is far below the 12 that "#?.md" needs.
	std::vector<char> small(3);
	EXPECT_EQ(ParsePattern("#?.md", small.data(), static_cast<int32>(small.size())), -1);
	EXPECT_EQ(IoErr(), ERROR_BUFFER_OVERFLOW);
	EXPECT_FALSE(MatchPattern(small.data(), "a.md")) << "a failed parse leaves no usable pattern";

	// The sources cover unbalanced parentheses, an unclosed set, a dangling quote, and '#' with no
	// item after it or followed by '|', ')' or '~'.
	for (const char *source : {"(a", "a)", "[ab", "#", "a'", "(a|#)", "#~a", "#|a"})
	{
		std::vector<char> buffer = PatternBuffer(source);
		EXPECT_EQ(ParsePattern(source, buffer.data(), static_cast<int32>(buffer.size())), -1) << source;
		EXPECT_EQ(IoErr(), ERROR_BAD_PATTERN) << source;
	}
	// 200 nested groups go far beyond the nesting limit.
	std::string deep(200, '(');
	deep += std::string(200, ')');
	std::vector<char> buffer = PatternBuffer(deep.c_str());
	EXPECT_EQ(ParsePattern(deep.c_str(), buffer.data(), static_cast<int32>(buffer.size())), -1);
}

TEST(ParsePatternTest, NestingDepthIsBoundedForNegationsAndRepeatsToo)
{
	// Each nested group, negation and repeat is one level of the matcher;
	// 64 levels are fine, more are refused rather than run.
	struct DepthCase
	{
		std::string dc_source;
		bool dc_accepted;
	};
	const std::string many_nots(64, '~');
	// 64 negations pass and 65 fail. In the mixed cases, the boundary falls between 30 and 31
	// inner negations.
	const std::vector<DepthCase> cases = {
		{many_nots + "a", true},
		{many_nots + "~a", false},
		{std::string(32, '~') + "(" + std::string(30, '~') + "(a))", true},
		{std::string(32, '~') + "(" + std::string(31, '~') + "(a))", false},
		// '|' ends the negations of its sequence, ')' those of its group.
		{std::string(40, '~') + "a|" + std::string(40, '~') + "b", true},
		{"(" + std::string(40, '~') + "a)" + std::string(40, '~') + "b", true},
		{std::string(64, '#') + "a", true},
		{std::string(65, '#') + "a", false},
		{std::string(100, '~') + "a", false},
		{std::string(30000, '~') + "a", false},
		{std::string(30000, '#') + "a", false},
	};
	// Refused sources must also leave ERROR_BAD_PATTERN. The 30000-byte runs check that very long
	// runs are refused as well.
	for (const DepthCase &c : cases)
	{
		std::vector<char> buffer = PatternBuffer(c.dc_source.c_str());
		int32 result = ParsePattern(c.dc_source.c_str(), buffer.data(), static_cast<int32>(buffer.size()));
		EXPECT_EQ(result >= 0, c.dc_accepted) << c.dc_source.size() << " bytes: " << c.dc_source.substr(0, 80);
		if (!c.dc_accepted)
		{
			EXPECT_EQ(IoErr(), ERROR_BAD_PATTERN);
		}
	}
	// An even number of nested negations is the pattern itself.
	const std::string even = many_nots + "#?.md";
	std::vector<char> buffer = PatternBuffer(even.c_str());
	// 64 is even, so the negations cancel out: the result still reports a wildcard (1), and the
	// pattern matches exactly what "#?.md" matches.
	ASSERT_EQ(ParsePattern(even.c_str(), buffer.data(), static_cast<int32>(buffer.size())), 1);
	EXPECT_TRUE(MatchPattern(buffer.data(), "notes.md"));
	EXPECT_FALSE(MatchPattern(buffer.data(), "notes.txt"));
}

TEST(MatchPatternTest2, PlainTextIsNoPattern)
{
	// The raw source, not run through ParsePattern, must not match. A null pattern matches nothing
	// either.
	EXPECT_FALSE(MatchPattern("#?.md", "a.md")) << "the untokenised text must not be taken as a pattern";
	EXPECT_FALSE(MatchPattern(nullptr, "a.md"));
}

TEST(MatchPatternTest2, RepeatedWildcardsStayFastOnLongNames)
{
	// Ten "#?" in a row against a 300-character name. There is no time assertion, so a matcher
	// that backtracks through every split would show up as a test that does not finish promptly.
	const char *source = "#?#?#?#?#?#?#?#?#?#?x";
	std::vector<char> buffer = PatternBuffer(source);
	ASSERT_EQ(ParsePattern(source, buffer.data(), static_cast<int32>(buffer.size())), 1);
	std::string name(300, 'a');
	EXPECT_FALSE(MatchPattern(buffer.data(), name.c_str()));
	name += 'x';
	EXPECT_TRUE(MatchPattern(buffer.data(), name.c_str()));
}

TEST(MatchPatternTest2, NoCaseMatchingIgnoresLetterCase)
{
	std::vector<char> buffer = PatternBuffer("#?.md");
	// A pattern parsed with ParsePatternNoCase ignores case even under plain MatchPattern.
	// MatchPatternNoCase ignores case even on a case-sensitive parse.
	ASSERT_EQ(ParsePatternNoCase("#?.md", buffer.data(), static_cast<int32>(buffer.size())), 1);
	EXPECT_TRUE(MatchPattern(buffer.data(), "NOTES.MD"));
	EXPECT_TRUE(MatchPatternNoCase(buffer.data(), "notes.Md"));
	EXPECT_FALSE(MatchPatternNoCase(buffer.data(), "notes.mx"));

	ASSERT_EQ(ParsePattern("#?.md", buffer.data(), static_cast<int32>(buffer.size())), 1);
	EXPECT_FALSE(MatchPattern(buffer.data(), "NOTES.MD"));
	EXPECT_TRUE(MatchPatternNoCase(buffer.data(), "NOTES.MD"));

	std::vector<char> set = PatternBuffer("[~a-c]x");
	ASSERT_EQ(ParsePatternNoCase("[~a-c]x", set.data(), static_cast<int32>(set.size())), 1);
	// Under the no-case parse, 'B' falls inside a-c, so the inverted set rejects it, while 'd' is
	// outside the range and the 'X' matches 'x'.
	EXPECT_FALSE(MatchPattern(set.data(), "Bx"));
	EXPECT_TRUE(MatchPattern(set.data(), "dX"));
}

} // namespace
