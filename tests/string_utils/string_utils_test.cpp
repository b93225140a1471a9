// The string utilities: copies, trimming and limits, joins, replace-all,
// tests, lower-casing and numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec_hooks_support.h"
#include "string_utils.h"
#include "string_utils_internal.h"

namespace {

// Owns a string of the utilities for the length of a test.
struct OwnedString
{
	// Takes over a string returned by the utilities and releases it with FreeCopiedString; copying
	// is deleted so no string is released twice.
	explicit OwnedString(char *s = nullptr) : s_(s) {}
	~OwnedString() { FreeCopiedString(s_); }
	OwnedString(const OwnedString &) = delete;
	OwnedString &operator=(const OwnedString &) = delete;
	char *s_;
};

// ---- CopyToNewString -------------------------------------------------------

struct CopyCase
{
	const char *name;
	const char *src;
	size_t limit;
	BOOL trim;
	// Null means the call must return no string, as for blank trimmed text or a null source.
	const char *expected; // null: no string
};

class CopyToNewStringTest : public ::testing::TestWithParam<CopyCase>
{
};

// Besides the contents, checks that a returned string is a new buffer and not the source pointer.
TEST_P(CopyToNewStringTest, CopiesWithLimitAndTrimming)
{
	const CopyCase &c = GetParam();
	OwnedString copy(CopyToNewString(c.src, c.limit, c.trim));
	if (c.expected)
	{
		ASSERT_NE(copy.s_, nullptr);
		EXPECT_STREQ(copy.s_, c.expected);
		EXPECT_NE(copy.s_, c.src);
	}
	else
	{
		EXPECT_EQ(copy.s_, nullptr);
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CopyToNewStringTest, ::testing::Values(
	CopyCase{ "TrimsBothEnds", "  a b  ", 0, TRUE, "a b" },
	CopyCase{ "TrimsEveryWhitespaceByte", "\t\n\v\f\r x \r\f\v\n\t", 0, TRUE, "x" },
	CopyCase{ "BlankTrimmedIsNull", "   ", 0, TRUE, nullptr },
	CopyCase{ "EmptyTrimmedIsNull", "", 0, TRUE, nullptr },
	CopyCase{ "EmptyUntrimmedIsEmpty", "", 0, FALSE, "" },
	CopyCase{ "UntrimmedKeepsWhitespace", "  a  ", 0, FALSE, "  a  " },
	CopyCase{ "LimitCuts", "abcdef", 3, FALSE, "abc" },
	CopyCase{ "LimitLongerThanText", "abc", 10, FALSE, "abc" },
	CopyCase{ "LimitBeforeTrimming", "ab   cd", 4, TRUE, "ab" },
	CopyCase{ "LimitInsideLeadingBlanks", "   abc", 2, TRUE, nullptr },
	CopyCase{ "NonBreakingSpaceIsNotWhitespace", "\xA0x\xA0", 0, TRUE, "\xA0x\xA0" },
	CopyCase{ "NullSource", nullptr, 0, FALSE, nullptr }),
	[](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });
// clang-format on

// The counts trimming goes by: a text of whitespace only is counted once,
// at its start, so the two never add up to more than the text.
TEST(StringUtilsTest, MeasureWhitespaceEndsCountsWhatTrimmingDrops)
{
	// Both outputs start at 99, so a call that leaves either untouched fails. For " \t\nword\r\v\f
	// ", three bytes lead and four trail; for "   " all three count as leading and none as
	// trailing.
	struct
	{
		const char *text_s;
		size_t first;
		size_t last;
	} const cases[] = {
		{"word", 0, 0},
		{" \t\nword\r\v\f ", 3, 4},
		{"   ", 3, 0},
		{"", 0, 0},
		{"\xA0x ", 0, 1},
		{" a b ", 1, 1},
	};
	for (const auto &c : cases)
	{
		size_t first = 99;
		size_t last = 99;
		MeasureWhitespaceEnds(c.text_s, std::strlen(c.text_s), &first, &last);
		EXPECT_EQ(first, c.first) << "\"" << c.text_s << "\"";
		EXPECT_EQ(last, c.last) << "\"" << c.text_s << "\"";
	}
}

// Changing the source after copying must not change the copy.
TEST(StringUtilsTest, EasyCopyMakesAnIndependentCopy)
{
	char source[] = "text";
	OwnedString copy(EasyCopyToNewString(source));
	ASSERT_NE(copy.s_, nullptr);
	source[0] = 'n';
	EXPECT_STREQ(copy.s_, "text");
	EXPECT_EQ(EasyCopyToNewString(nullptr), nullptr);
}

// Allocations fail starting from the first one in this scope, as the fault's mode and count ask;
// every allocating utility must then return null rather than a partial result.
TEST(StringUtilsTest, CopiesGiveNullWhenMemoryIsShort)
{
	ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
	EXPECT_EQ(CopyToNewString("abc", 0, FALSE), nullptr);
	EXPECT_EQ(ConcatenateStrings("a", "b"), nullptr);
	EXPECT_EQ(ConcatenateVarargsStrings("a", "b", static_cast<const char *>(nullptr)), nullptr);
	EXPECT_EQ(GetStringAsLowerCase("ABC"), nullptr);
	EXPECT_EQ(ConvertUnsignedIntegerToString(7), nullptr);
}

// ---- Joins -----------------------------------------------------------------

struct ConcatenateCase
{
	const char *first;
	const char *second;
	const char *expected;
};

class ConcatenateStringsTest : public ::testing::TestWithParam<ConcatenateCase>
{
};

// The join never returns null on valid memory: a null part adds nothing, so two nulls give "".
TEST_P(ConcatenateStringsTest, NullPartsCountAsEmpty)
{
	const ConcatenateCase &c = GetParam();
	OwnedString joined(ConcatenateStrings(c.first, c.second));
	ASSERT_NE(joined.s_, nullptr);
	EXPECT_STREQ(joined.s_, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ConcatenateStringsTest, ::testing::Values(
	ConcatenateCase{ nullptr, nullptr, "" },
	ConcatenateCase{ "a", nullptr, "a" },
	ConcatenateCase{ nullptr, "b", "b" },
	ConcatenateCase{ "", "", "" },
	ConcatenateCase{ "ab", "cd", "abcd" }));
// clang-format on

TEST(StringUtilsTest, ConcatenateVarargsJoinsUpToTheNullPointer)
{
	OwnedString abc(ConcatenateVarargsStrings("a", "b", "c", static_cast<const char *>(nullptr)));
	ASSERT_NE(abc.s_, nullptr);
	EXPECT_STREQ(abc.s_, "abc");

	// A null first argument ends the list at once, so the "b" after it is never read and the
	// result is "".
	OwnedString empty(ConcatenateVarargsStrings(static_cast<const char *>(nullptr), "b", static_cast<const char *>(nullptr)));
	ASSERT_NE(empty.s_, nullptr);
	EXPECT_STREQ(empty.s_, "");

	// Longer than the starting block of 1024 bytes.
	const std::string long_part(3000, 'x');
	// The result must grow past its first block and still hold every byte in order.
	OwnedString joined(ConcatenateVarargsStrings("<", long_part.c_str(), ">", static_cast<const char *>(nullptr)));
	ASSERT_NE(joined.s_, nullptr);
	EXPECT_EQ(std::string(joined.s_), "<" + long_part + ">");
}

// ---- SearchAndReplaceInString ----------------------------------------------

struct ReplaceCase
{
	const char *name;
	const char *src;
	const char *to_replace;
	const char *with;
	// Null means the call still returns TRUE but leaves the result pointer null.
	const char *expected; // null: nothing stored
};

class SearchAndReplaceTest : public ::testing::TestWithParam<ReplaceCase>
{
};

// Matches are consumed left to right and scanning resumes after each one; inserted text is never
// rescanned. So "aaa" with "aa" gives "ba", and "ab" with "a" replaced by "aa" gives "aab". A
// blank, empty or null source, or an empty or null search, stores nothing.
TEST_P(SearchAndReplaceTest, ReplacesEveryMatchWithoutOverlap)
{
	const ReplaceCase &c = GetParam();
	ScopedLogCapture log;
	char *result_s = nullptr;
	EXPECT_EQ(SearchAndReplaceInString(c.src, &result_s, c.to_replace, c.with), TRUE);
	OwnedString result(result_s);
	if (c.expected)
	{
		ASSERT_NE(result_s, nullptr);
		EXPECT_STREQ(result_s, c.expected);
		EXPECT_NE(result_s, c.src);
	}
	else
	{
		EXPECT_EQ(result_s, nullptr);
	}
	// Every outcome leaves a diagnostic line behind.
	EXPECT_FALSE(log.Lines().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SearchAndReplaceTest, ::testing::Values(
	ReplaceCase{ "NoOverlap", "aaa", "aa", "b", "ba" },
	ReplaceCase{ "FourIsTwoMatches", "aaaa", "aa", "b", "bb" },
	ReplaceCase{ "LinePrefix", "x\ny", "\n", "\n> ", "x\n> y" },
	ReplaceCase{ "MatchesAtBothEnds", "\nx\n", "\n", "\n- ", "\n- x\n- " },
	ReplaceCase{ "ReplacementContainsTheSearch", "ab", "a", "aa", "aab" },
	ReplaceCase{ "NoMatchGivesACopy", "abc", "x", "y", "abc" },
	ReplaceCase{ "NullWithDeletes", "a-b-c", "-", nullptr, "abc" },
	ReplaceCase{ "EmptyWithDeletes", "a--b", "-", "", "ab" },
	ReplaceCase{ "WholeText", "abc", "abc", "", "" },
	ReplaceCase{ "BlankSource", " \t\n", "a", "b", nullptr },
	ReplaceCase{ "EmptySource", "", "a", "b", nullptr },
	ReplaceCase{ "NullSource", nullptr, "a", "b", nullptr },
	ReplaceCase{ "EmptySearch", "abc", "", "b", nullptr },
	ReplaceCase{ "NullSearch", "abc", nullptr, "b", nullptr }),
	[](const ::testing::TestParamInfo<ReplaceCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(StringUtilsTest, ReplaceFailsWithoutStoringWhenMemoryIsShort)
{
	// The result pointer starts at a local sentinel; a failed replace must return FALSE and leave
	// the caller's pointer untouched.
	ScopedLogCapture log;
	char sentinel[] = "untouched";
	char *result_s = sentinel;
	{
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		EXPECT_EQ(SearchAndReplaceInString("a\nb", &result_s, "\n", "\n> "), FALSE);
	}
	EXPECT_EQ(result_s, sentinel);
}

TEST(StringUtilsTest, ReplaceLogsOnlyAShortPrefixOfALargeText)
{
	// A one-megabyte selection of quoted lines.
	std::string source;
	// Stops at the first size of at least 1048576 bytes. At 22 bytes per line that is 47663 lines,
	// or 1048586 bytes; each "\n" grows by two bytes to "\n> ", adding 95326 bytes.
	while (source.size() < (1u << 20))
	{
		source += "line of the selection\n";
	}
	const size_t lines = source.size() / std::strlen("line of the selection\n");

	ScopedLogCapture log;
	char *result_s = nullptr;
	ASSERT_EQ(SearchAndReplaceInString(source.c_str(), &result_s, "\n", "\n> "), TRUE);
	OwnedString result(result_s);
	ASSERT_NE(result_s, nullptr);
	EXPECT_EQ(std::strlen(result_s), source.size() + 2 * lines);

	ASSERT_FALSE(log.Lines().empty());
	for (const std::string &line : log.Lines())
	{
		// Each log line must stay under 512 bytes however large the text, and the log must still
		// report the number of replacements.
		EXPECT_LT(line.size(), 512u) << line.substr(0, 200);
		// The diagnostic line starts with the source path and line number.
		EXPECT_NE(line.find("string_utils.cpp "), std::string::npos) << line;
		EXPECT_NE(line.find(" - "), std::string::npos) << line;
	}
	EXPECT_NE(log.All().find(std::to_string(lines)), std::string::npos) << log.All();
}

// The old string is released only when the new copy succeeds. A null new value or a failed
// allocation returns FALSE and keeps "new" in place; a null old value is accepted and simply
// filled.
TEST(StringUtilsTest, ReplaceStringValueReleasesTheOldStringOnlyOnSuccess)
{
	char *value_s = EasyCopyToNewString("old");
	ASSERT_NE(value_s, nullptr);

	EXPECT_EQ(ReplaceStringValue(&value_s, "new"), TRUE);
	EXPECT_STREQ(value_s, "new");

	EXPECT_EQ(ReplaceStringValue(&value_s, nullptr), FALSE);
	EXPECT_STREQ(value_s, "new");
	{
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		EXPECT_EQ(ReplaceStringValue(&value_s, "other"), FALSE);
	}
	EXPECT_STREQ(value_s, "new");
	FreeCopiedString(value_s);

	char *none_s = nullptr;
	EXPECT_EQ(ReplaceStringValue(&none_s, "first"), TRUE);
	EXPECT_STREQ(none_s, "first");
	FreeCopiedString(none_s);
}

// Blank or null text stores null and counts as success. Other text is copied as is, without
// trimming, so " a " keeps its spaces. A failed allocation returns FALSE and leaves the
// destination untouched.
TEST(StringUtilsTest, CloneValidStringStoresNullForBlankText)
{
	char sentinel[] = "untouched";
	char *dest_s = sentinel;
	EXPECT_EQ(CloneValidString(" \t", &dest_s), TRUE);
	EXPECT_EQ(dest_s, nullptr);

	dest_s = sentinel;
	EXPECT_EQ(CloneValidString(nullptr, &dest_s), TRUE);
	EXPECT_EQ(dest_s, nullptr);

	EXPECT_EQ(CloneValidString(" a ", &dest_s), TRUE);
	ASSERT_NE(dest_s, nullptr);
	EXPECT_STREQ(dest_s, " a ");
	FreeCopiedString(dest_s);

	dest_s = sentinel;
	{
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		EXPECT_EQ(CloneValidString("a", &dest_s), FALSE);
	}
	EXPECT_EQ(dest_s, sentinel);
}

// ---- Character replacement ---------------------------------------------------

struct CharCase
{
	const char *name;
	const char *value; // up to its terminator
	char old_data;
	char new_data;
	// Built from a length-counted literal so the NULs written by a NUL replacement can be
	// compared.
	std::string expected; // the same number of bytes, NULs included
};

class ReplaceCharsTest : public ::testing::TestWithParam<CharCase>
{
};

TEST_P(ReplaceCharsTest, BothFormsGiveTheSameBytes)
{
	const CharCase &c = GetParam();
	const size_t length = std::strlen(c.value);
	ASSERT_EQ(length, c.expected.size());

	// Copied with its terminator so both functions find the end; only the first length bytes are
	// compared, because a NUL replacement splits the text while the real terminator stays in
	// place.
	std::string walked(c.value, length + 1);
	ReplaceChars(walked.data(), c.old_data, c.new_data);
	EXPECT_EQ(walked.substr(0, length), c.expected);

	std::string searched(c.value, length + 1);
	ReplaceCharacter(searched.data(), c.old_data, c.new_data);
	EXPECT_EQ(searched.substr(0, length), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceCharsTest, ::testing::Values(
	CharCase{ "Commas", "a,b,c", ',', ';', "a;b;c" },
	CharCase{ "NoMatch", "abc", 'x', 'y', "abc" },
	CharCase{ "NulOldChangesNothing", "abc", '\0', 'y', "abc" },
	CharCase{ "NulNewReplacesEveryOccurrence", "a,b,c", ',', '\0', std::string("a\0b\0c", 5) },
	CharCase{ "HighBytes", "\xC3\x9C\xC3", '\xC3', 'C', "C\x9C" "C" }),
	[](const ::testing::TestParamInfo<CharCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Tests ---------------------------------------------------------------------

struct PredicateCase
{
	const char *value;
	BOOL empty;
	BOOL contains_whitespace; // only for non-null values
};

class StringPredicateTest : public ::testing::TestWithParam<PredicateCase>
{
};

// IsStringEmpty is TRUE for null, empty and whitespace-only text. Whitespace means only space and
// \t through \r: \x08 sits just below \t and \x0E just above \r, and neither counts; the high
// bytes in the other case do not count either.
TEST_P(StringPredicateTest, WhitespaceIsExactlyTheSixBytes)
{
	const PredicateCase &c = GetParam();
	EXPECT_EQ(IsStringEmpty(c.value), c.empty);
	if (c.value)
	{
		EXPECT_EQ(DoesStringContainWhitespace(c.value), c.contains_whitespace);
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, StringPredicateTest, ::testing::Values(
	PredicateCase{ nullptr, TRUE, FALSE },
	PredicateCase{ "", TRUE, FALSE },
	PredicateCase{ " \t\n", TRUE, TRUE },
	PredicateCase{ "\v\f\r", TRUE, TRUE },
	PredicateCase{ " a ", FALSE, TRUE },
	PredicateCase{ "abc", FALSE, FALSE },
	PredicateCase{ "\xA0\x85", FALSE, FALSE },
	PredicateCase{ "\x08\x0E\x1F", FALSE, FALSE }));
// clang-format on

struct EndCase
{
	const char *value;
	const char *ending;
	BOOL expected;
};

class DoesStringEndWithTest : public ::testing::TestWithParam<EndCase>
{
};

// An empty ending matches any text, text shorter than the ending never matches, and case must
// agree exactly.
TEST_P(DoesStringEndWithTest, ComparesTheLastBytesCaseSensitively)
{
	const EndCase &c = GetParam();
	EXPECT_EQ(DoesStringEndWith(c.value, c.ending), c.expected) << c.value << " / " << c.ending;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DoesStringEndWithTest, ::testing::Values(
	EndCase{ "notes.md", ".md", TRUE },
	EndCase{ "md", ".md", FALSE },
	EndCase{ "abc", "", TRUE },
	EndCase{ "", "", TRUE },
	EndCase{ "notes.MD", ".md", FALSE },
	EndCase{ "a.md.html", ".md", FALSE },
	EndCase{ ".md", ".md", TRUE }));
// clang-format on

TEST(StringUtilsTest, LowerCaseChangesOnlyAToZ)
{
	// '@', '[', '`' and '{' lie just outside A to Z and a to z and must pass through unchanged, as
	// must the high bytes; only A to Z are lowered.
	OwnedString lower(GetStringAsLowerCase("AbC-\xC3\x9C@[`{Z"));
	ASSERT_NE(lower.s_, nullptr);
	EXPECT_STREQ(lower.s_, "abc-\xC3\x9C@[`{z");
	EXPECT_EQ(GetStringAsLowerCase(nullptr), nullptr);
}

TEST(StringUtilsTest, UnsignedNumbersInPlainDecimal)
{
	const struct
	{
		uint32 value;
		const char *expected;
	} cases[] = {{0u, "0"}, {7u, "7"}, {10u, "10"}, {1000000u, "1000000"}, {4294967295u, "4294967295"}};

	for (const auto &c : cases)
	{
		OwnedString number(ConvertUnsignedIntegerToString(c.value));
		ASSERT_NE(number.s_, nullptr);
		EXPECT_STREQ(number.s_, c.expected);
	}
}

} // namespace
