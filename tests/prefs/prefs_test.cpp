// The preferences record and its md4c flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "exec_hooks_support.h"
#include "prefs.h"

namespace {

// A freshly allocated record uses the CommonMark dialect, and task lists are the only option set.
// The "Defaults" row of the flag table below applies no change, so its expected flags are those of
// exactly this record; changing these defaults moves that row too.
TEST(PrefsTest, NewRecordHasTaskListsOnAndEverythingElseOff)
{
	MDPrefs *prefs_p = AllocateMDPrefs();
	ASSERT_NE(prefs_p, nullptr);
	EXPECT_EQ(prefs_p->mdp_dialect, static_cast<uint32>(DI_COMMON_MARK));
	EXPECT_EQ(prefs_p->mdp_tables, 0u);
	EXPECT_EQ(prefs_p->mdp_task_lists, 1u);
	EXPECT_EQ(prefs_p->mdp_collapse_whitespace, 0u);
	EXPECT_EQ(prefs_p->mdp_strike_though_spans, 0u);
	EXPECT_EQ(prefs_p->mdp_underline_spans, 0u);
	EXPECT_EQ(prefs_p->mdp_latex_maths, 0u);
	EXPECT_EQ(prefs_p->mdp_html_blocks, 0u);
	EXPECT_EQ(prefs_p->mdp_html_spans, 0u);
	EXPECT_EQ(prefs_p->mdp_indented_code_blocks, 0u);
	EXPECT_EQ(prefs_p->mdp_translate_html_entities, 0u);
	FreeMDPrefs(prefs_p);
}

TEST(PrefsTest, ReleasingNothingDoesNothingAndShortMemoryGivesNull)
{
	// FreeMDPrefs must accept null and return without touching memory; the test passes as long as
	// it does not crash.
	FreeMDPrefs(nullptr);
	// From here to the end of the test every allocation fails from the first, so AllocateMDPrefs
	// must report the shortage by returning null.
	ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
	EXPECT_EQ(AllocateMDPrefs(), nullptr);
}

// One row of the mapping table: a label that becomes the test's name, an edit applied to a default
// record, and the exact parser and renderer words GetMD4CFlagsFromPrefs must give for it.
struct FlagCase
{
	const char *name;
	std::function<void(MDPrefs *)> change; // applied to a default record
	// Compared as whole values, so an extra or a missing bit in either word fails the row.
	uint16 parser_flags;
	uint16 renderer_flags;
};

class FlagMappingTest : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(FlagMappingTest, GivesTheParserAndRendererFlags)
{
	const FlagCase &c = GetParam();
	MDPrefs *prefs_p = AllocateMDPrefs();
	ASSERT_NE(prefs_p, nullptr);
	// Every row starts from the defaults checked in the first test and differs only by what its
	// lambda sets.
	c.change(prefs_p);

	// Both outputs start with all bits set, so a mapping that forgot to write one shows 0xFFFF
	// instead of passing by chance on zero.
	uint16 parser_flags = 0xFFFF;
	uint16 renderer_flags = 0xFFFF;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	// Streams the actual word in hex on failure, so it can be read against the hex literals in the
	// table.
	EXPECT_EQ(parser_flags, c.parser_flags) << std::hex << parser_flags;
	EXPECT_EQ(renderer_flags, c.renderer_flags) << std::hex << renderer_flags;
	FreeMDPrefs(prefs_p);
}

// Sets every option field but leaves mdp_dialect alone, so rows can combine it with either
// dialect; "GitHubWithNothingAdded", for instance, clears them all and then turns only the two
// HTML fields and indented code blocks back on.
void SetEverything(MDPrefs *p, uint32 value)
{
	p->mdp_tables = value;
	p->mdp_task_lists = value;
	p->mdp_collapse_whitespace = value;
	p->mdp_strike_though_spans = value;
	p->mdp_underline_spans = value;
	p->mdp_latex_maths = value;
	p->mdp_html_blocks = value;
	p->mdp_html_spans = value;
	p->mdp_indented_code_blocks = value;
	p->mdp_translate_html_entities = value;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FlagMappingTest, ::testing::Values(
	FlagCase{ "Defaults", [](MDPrefs *) {}, 0x0870, 0x0005 },
	FlagCase{ "GitHubDefaults", [](MDPrefs *p) { p->mdp_dialect = DI_GITHUB; }, 0x0F7C, 0x0005 },
	FlagCase{ "GitHubWithNothingAdded", [](MDPrefs *p) { p->mdp_dialect = DI_GITHUB; SetEverything(p, 0); p->mdp_html_blocks = p->mdp_html_spans = p->mdp_indented_code_blocks = 1; }, 0x0F0C, 0x0005 },
	FlagCase{ "DialectTwoIsCommonMark", [](MDPrefs *p) { p->mdp_dialect = DI_NUM_DILAECTS; }, 0x0870, 0x0005 },
	FlagCase{ "UnknownDialectIsCommonMark", [](MDPrefs *p) { p->mdp_dialect = 0xFFFFFFFFu; }, 0x0870, 0x0005 },
	FlagCase{ "EverythingOff", [](MDPrefs *p) { SetEverything(p, 0); }, 0x0070, 0x0005 },
	FlagCase{ "EverythingOn", [](MDPrefs *p) { SetEverything(p, 1); }, 0x5B01, 0x0007 },
	FlagCase{ "GitHubEverythingOn", [](MDPrefs *p) { p->mdp_dialect = DI_GITHUB; SetEverything(p, 1); }, 0x5F0D, 0x0007 },
	FlagCase{ "Tables", [](MDPrefs *p) { p->mdp_tables = 1; }, 0x0970, 0x0005 },
	FlagCase{ "NoTaskLists", [](MDPrefs *p) { p->mdp_task_lists = 0; }, 0x0070, 0x0005 },
	FlagCase{ "CollapseWhitespace", [](MDPrefs *p) { p->mdp_collapse_whitespace = 1; }, 0x0871, 0x0005 },
	FlagCase{ "StrikeThrough", [](MDPrefs *p) { p->mdp_strike_though_spans = 1; }, 0x0A70, 0x0005 },
	FlagCase{ "Underline", [](MDPrefs *p) { p->mdp_underline_spans = 1; }, 0x4870, 0x0005 },
	FlagCase{ "LatexMaths", [](MDPrefs *p) { p->mdp_latex_maths = 1; }, 0x1870, 0x0005 },
	FlagCase{ "HtmlBlocksAllowed", [](MDPrefs *p) { p->mdp_html_blocks = 1; }, 0x0850, 0x0005 },
	FlagCase{ "HtmlSpansAllowed", [](MDPrefs *p) { p->mdp_html_spans = 1; }, 0x0830, 0x0005 },
	FlagCase{ "IndentedCodeAllowed", [](MDPrefs *p) { p->mdp_indented_code_blocks = 1; }, 0x0860, 0x0005 },
	FlagCase{ "EntitiesVerbatim", [](MDPrefs *p) { p->mdp_translate_html_entities = 1; }, 0x0870, 0x0007 }),
	[](const ::testing::TestParamInfo<FlagCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(FlagMappingTest, NoRecordGivesTheStartingFlags)
{
	uint16 parser_flags = 0xFFFF;
	uint16 renderer_flags = 0xFFFF;
	// A null record still writes both outputs: the parser word becomes zero and the renderer word
	// 0x0005, the renderer value most rows of the table also expect.
	GetMD4CFlagsFromPrefs(nullptr, &parser_flags, &renderer_flags);
	EXPECT_EQ(parser_flags, 0x0000);
	EXPECT_EQ(renderer_flags, 0x0005);
}

} // namespace
