// ReadArgs against templates, with lines and with the program's arguments.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include "platform_test_support.h"

#include <string>
#include <vector>

namespace {

// SETTINGS is a keyword item (/K) that fills slot 0; FILE fills slot 1, given either by a bare
// word or after its keyword, as the cases show.
const char S_START_TEMPLATE[] = "SETTINGS/K,FILE";

// Parses `line` and describes the result as "SLOT=value;..." (or the
// error), so that one table covers every form.
std::string Parse(const char *template_s, const char *line_s, size_t slots)
{
	// One slot per template item, zeroed so that an unfilled slot reads as null.
	std::vector<IPTR> array(slots, 0);
	struct RDArgs rdargs = {};
	rdargs.rda_Line = line_s;
	// Cleared first so that the error reported comes from this call.
	SetIoErr(ERROR_NONE);
	if (!ReadArgs(template_s, array.data(), &rdargs))
	{
		return "error " + std::to_string(IoErr());
	}
	std::string result;
	for (size_t i = 0; i < slots; ++i)
	{
		result += std::to_string(i) + "=";
		// String slots hold char pointers; the brackets tell an empty string apart from null.
		result += array[i] ? "[" + std::string(reinterpret_cast<const char *>(array[i])) + "]" : "null";
		result += ";";
	}
	// Called only after the slot strings have been copied into result.
	FreeArgs(&rdargs);
	return result;
}

struct LineCase
{
	const char *lc_line;
	std::string lc_expected;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a LineCase.
void PrintTo(const LineCase &c, std::ostream *os)
{
	*os << NameSafe(c.lc_line);
}

class StartTemplateTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(StartTemplateTest, LineGivesTheSlots)
{
	EXPECT_EQ(Parse(S_START_TEMPLATE, GetParam().lc_line, 2), GetParam().lc_expected) << "line: " << GetParam().lc_line;
}

// Neither item given.
const std::string S_BOTH_NULL = "0=null;1=null;";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, StartTemplateTest, ::testing::Values(
	LineCase{"", S_BOTH_NULL},
	LineCase{"   ", S_BOTH_NULL},
	LineCase{"notes.md", "0=null;1=[notes.md];"},
	LineCase{"FILE notes.md", "0=null;1=[notes.md];"},
	LineCase{"FILE=notes.md", "0=null;1=[notes.md];"},
	LineCase{"file=notes.md", "0=null;1=[notes.md];"},
	LineCase{"SETTINGS s.json", "0=[s.json];1=null;"},
	LineCase{"SETTINGS=s.json", "0=[s.json];1=null;"},
	LineCase{"SeTtInGs s.json", "0=[s.json];1=null;"},
	LineCase{"settings = s.json", "0=[s.json];1=null;"},
	LineCase{"settings=s.json notes.md", "0=[s.json];1=[notes.md];"},
	LineCase{"notes.md SETTINGS s.json", "0=[s.json];1=[notes.md];"},
	LineCase{"FILE notes.md SETTINGS=s.json", "0=[s.json];1=[notes.md];"},
	LineCase{"s.json", "0=null;1=[s.json];"}, // a keyword item never takes a positional word
	LineCase{"\"my notes.md\"", "0=null;1=[my notes.md];"},
	LineCase{"SETTINGS=\"my settings.json\" \"a b.md\"", "0=[my settings.json];1=[a b.md];"},
	LineCase{"SETTINGS \"a=b c\"", "0=[a=b c];1=null;"},
	LineCase{"\"SETTINGS\"", "0=null;1=[SETTINGS];"}, // quoted: a value, not the keyword
	LineCase{"\"FILE=x\"", "0=null;1=[FILE=x];"},
	LineCase{"\"say *\"hi*\" **\"", "0=null;1=[say \"hi\" *];"},
	LineCase{"SETTINGS FILE", "0=[FILE];1=null;"},
	LineCase{"FILE=", "error " + std::to_string(ERROR_KEY_NEEDS_ARG)},
	LineCase{"SETTINGS", "error " + std::to_string(ERROR_KEY_NEEDS_ARG)},
	LineCase{"SETTINGS=", "error " + std::to_string(ERROR_KEY_NEEDS_ARG)},
	LineCase{"a.md b.md", "error " + std::to_string(ERROR_TOO_MANY_ARGS)},
	LineCase{"FILE=a.md b.md", "error " + std::to_string(ERROR_TOO_MANY_ARGS)},
	LineCase{"SETTINGS a SETTINGS b", "error " + std::to_string(ERROR_TOO_MANY_ARGS)},
	LineCase{"\"unterminated", "error " + std::to_string(ERROR_UNMATCHED_QUOTES)},
	LineCase{"?", "error " + std::to_string(ERROR_HELP_REQUESTED)},
	LineCase{"\"?\"", "0=null;1=[?];"}));
// clang-format on

TEST(ReadArgsTest, FailureLeavesTheArrayAndUnsetSlotsKeepTheirDefaults)
{
	const char *default_s = "default.settings";
	IPTR array[2] = {reinterpret_cast<IPTR>(default_s), 0};
	struct RDArgs rdargs = {};
	rdargs.rda_Line = "a.md b.md";
	EXPECT_EQ(ReadArgs(S_START_TEMPLATE, array, &rdargs), nullptr);
	// A failed parse leaves a slot's earlier value, and below a successful one keeps it for an
	// item the line does not set.
	EXPECT_EQ(array[0], reinterpret_cast<IPTR>(default_s));
	EXPECT_EQ(array[1], 0u);

	rdargs.rda_Line = "a.md";
	ASSERT_EQ(ReadArgs(S_START_TEMPLATE, array, &rdargs), &rdargs);
	EXPECT_EQ(array[0], reinterpret_cast<IPTR>(default_s));
	EXPECT_STREQ(reinterpret_cast<const char *>(array[1]), "a.md");
	FreeArgs(&rdargs);
}

TEST(ReadArgsTest, ProgramArgumentsAreTakenAsTheShellSplitThem)
{
	char program[] = "scrivlet";
	char settings[] = "SETTINGS=my file.json";
	char file[] = "notes \"one\".md";
	char *argv[] = {program, settings, file, nullptr};
	SetProgramArguments(3, argv);
	IPTR array[2] = {0, 0};
	// With no RDArgs the words come from SetProgramArguments: each argv entry is one word, spaces
	// and quotes included, while "SETTINGS=my file.json" is still split at '='.
	struct RDArgs *rdargs_p = ReadArgs(S_START_TEMPLATE, array, nullptr);
	ASSERT_NE(rdargs_p, nullptr);
	EXPECT_STREQ(reinterpret_cast<const char *>(array[0]), "my file.json");
	EXPECT_STREQ(reinterpret_cast<const char *>(array[1]), "notes \"one\".md");
	FreeArgs(rdargs_p);

	char keyword[] = "file";
	char value[] = "SETTINGS";
	char *argv2[] = {program, keyword, value, nullptr};
	SetProgramArguments(3, argv2);
	array[0] = array[1] = 0;
	// "file" matches the keyword case-insensitively, so "SETTINGS" after it is FILE's value, not
	// the keyword.
	rdargs_p = ReadArgs(S_START_TEMPLATE, array, nullptr);
	ASSERT_NE(rdargs_p, nullptr);
	EXPECT_EQ(array[0], 0u);
	EXPECT_STREQ(reinterpret_cast<const char *>(array[1]), "SETTINGS");
	FreeArgs(rdargs_p);

	char *argv3[] = {program, nullptr};
	SetProgramArguments(1, argv3);
	array[0] = array[1] = 0;
	rdargs_p = ReadArgs(S_START_TEMPLATE, array, nullptr);
	ASSERT_NE(rdargs_p, nullptr);
	EXPECT_EQ(array[0], 0u);
	EXPECT_EQ(array[1], 0u);
	FreeArgs(rdargs_p);
	// Cleared so that no later ReadArgs without RDArgs reads these arrays once they are out of
	// scope.
	SetProgramArguments(0, nullptr);
}

// A /M slot holds a null-terminated array of char pointers; a null slot gives an empty list.
std::vector<std::string> Strings(IPTR slot)
{
	std::vector<std::string> strings;
	for (char **entry_p = reinterpret_cast<char **>(slot); entry_p && *entry_p; ++entry_p)
	{
		strings.push_back(*entry_p);
	}
	return strings;
}

TEST(ReadArgsTest, MultipleItemCollectsPositionalWordsAndKeywordValues)
{
	IPTR array[2] = {0, 0};
	struct RDArgs rdargs = {};
	rdargs.rda_Line = "a.md SETTINGS=s.json \"b c.md\" d.md";
	// FILES/M collects bare words on both sides of the keyword pair, in order.
	ASSERT_NE(ReadArgs("SETTINGS/K,FILES/M", array, &rdargs), nullptr);
	EXPECT_STREQ(reinterpret_cast<const char *>(array[0]), "s.json");
	EXPECT_EQ(Strings(array[1]), (std::vector<std::string>{"a.md", "b c.md", "d.md"}));
	FreeArgs(&rdargs);

	array[0] = array[1] = 0;
	rdargs.rda_Line = "FILES x.md y.md";
	ASSERT_NE(ReadArgs("SETTINGS/K,FILES/M", array, &rdargs), nullptr);
	EXPECT_EQ(Strings(array[1]), (std::vector<std::string>{"x.md", "y.md"}));
	FreeArgs(&rdargs);

	array[0] = array[1] = 0;
	rdargs.rda_Line = "SETTINGS s.json";
	ASSERT_NE(ReadArgs("SETTINGS/K,FILES/M", array, &rdargs), nullptr);
	// A /M item with no words leaves its slot 0.
	EXPECT_EQ(array[1], 0u);
	FreeArgs(&rdargs);
}

TEST(ReadArgsTest, MultipleItemLeavesWordsForRequiredItemsAfterIt)
{
	IPTR array[2] = {0, 0};
	struct RDArgs rdargs = {};
	rdargs.rda_Line = "a b c";
	// FROM/M would take all three words, but keeps the last for the required TO.
	ASSERT_NE(ReadArgs("FROM/M/A,TO/A", array, &rdargs), nullptr);
	EXPECT_EQ(Strings(array[0]), (std::vector<std::string>{"a", "b"}));
	EXPECT_STREQ(reinterpret_cast<const char *>(array[1]), "c");
	FreeArgs(&rdargs);

	rdargs.rda_Line = "a";
	// With one word FROM takes it and TO is left empty, so the parse fails.
	EXPECT_EQ(ReadArgs("FROM/M/A,TO/A", array, &rdargs), nullptr);
	EXPECT_EQ(IoErr(), ERROR_REQUIRED_ARG_MISSING);
}

TEST(ReadArgsTest, NumbersSwitchesRequiredItemsAndAliases)
{
	// COUNT/N fills its slot with a pointer to an int32, QUIET/S with a nonzero value when
	// present, and TO is another name for OUTPUT, filling slot 3.
	const char *template_s = "NAME/A,COUNT/N,QUIET/S,OUTPUT=TO/K";
	IPTR array[4] = {0, 0, 0, 0};
	struct RDArgs rdargs = {};
	rdargs.rda_Line = "x COUNT -42 quiet to=y";
	ASSERT_NE(ReadArgs(template_s, array, &rdargs), nullptr);
	EXPECT_STREQ(reinterpret_cast<const char *>(array[0]), "x");
	ASSERT_NE(array[1], 0u);
	EXPECT_EQ(*reinterpret_cast<int32 *>(array[1]), -42);
	EXPECT_NE(array[2], 0u);
	EXPECT_STREQ(reinterpret_cast<const char *>(array[3]), "y");
	FreeArgs(&rdargs);

	struct FailCase
	{
		const char *fc_line;
		int32 fc_error;
	};
	// 99999999999 does not fit an int32; "COUNT 3" lacks NAME; a switch takes no value; a bare "y"
	// falls to COUNT and is no number; in "x 1 y" no slot is left for "y".
	for (const FailCase &c : {FailCase{"x COUNT=abc", ERROR_BAD_NUMBER}, FailCase{"x COUNT 99999999999", ERROR_BAD_NUMBER},
			 FailCase{"COUNT 3", ERROR_REQUIRED_ARG_MISSING}, FailCase{"x QUIET=1", ERROR_TOO_MANY_ARGS},
			 FailCase{"x y", ERROR_BAD_NUMBER}, FailCase{"x 1 y", ERROR_TOO_MANY_ARGS}})
	{
		// A fresh array for each case, so no value carries over.
		IPTR fresh[4] = {0, 0, 0, 0};
		rdargs.rda_Line = c.fc_line;
		EXPECT_EQ(ReadArgs(template_s, fresh, &rdargs), nullptr) << c.fc_line;
		EXPECT_EQ(IoErr(), c.fc_error) << c.fc_line;
	}
}

TEST(ReadArgsTest, UnusableTemplatesAreRefused)
{
	// An empty item, an unknown modifier, two /M items, a trailing slash, a combined modifier, a
	// leading comma and an alias with no name.
	for (const char *template_s : {"A,,B", "FILE/X", "A/M,B/M", "FILE/", "A/KS", ",A", "=X"})
	{
		IPTR array[3] = {0, 0, 0};
		struct RDArgs rdargs = {};
		rdargs.rda_Line = "";
		EXPECT_EQ(ReadArgs(template_s, array, &rdargs), nullptr) << template_s;
		EXPECT_EQ(IoErr(), ERROR_BAD_TEMPLATE) << template_s;
	}
}

} // namespace
