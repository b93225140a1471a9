// The vector allocator, the debug output and tag lists.
#include "debugging_utils.h"
#include "platform/exec.h"
#include "exec_internal.h"
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Tests the tag-list functions NextTagItem, GetTagData and FindTagItem, the AllocVecTags and
// FreeVec allocator with its fill tag and fault hook, the debug output sink, Strlcpy and
// CallHookPkt. WalkTags calls NextTagItem on a state pointer until it returns null and collects
// each tag handed out, so TAG_IGNORE, TAG_SKIP, TAG_MORE and TAG_DONE show only through which tags
// are missing. Each test that installs the fault hook or the debug sink removes it with a null
// argument before its checks, so a failed check leaves neither behind.
std::vector<Tag> WalkTags(struct TagItem *list_p)
{
	std::vector<Tag> seen;
	struct TagItem *state_p = list_p;
	struct TagItem *item_p;
	while ((item_p = NextTagItem(&state_p)) != nullptr)
	{
		seen.push_back(item_p->ti_Tag);
	}
	return seen;
}

// Four distinct tags above TAG_USER, used only as labels.
const Tag S_A = TAG_USER + 1;
const Tag S_B = TAG_USER + 2;
const Tag S_C = TAG_USER + 3;
const Tag S_D = TAG_USER + 4;

TEST(TagListTest, NextTagItemFollowsMoreAndSkipsIgnoreAndSkip)
{
	// Reached through TAG_MORE; its TAG_DONE ends the walk before the S_A entry after it.
	struct TagItem tail[] = {{S_D, 4}, {TAG_DONE, 0}, {S_A, 99}};
	// TAG_SKIP with data 2 skips the next two items, and TAG_MORE jumps to tail without coming
	// back, so S_C 30 is never reached.
	struct TagItem head[] = {
		{S_A, 1},
		{TAG_IGNORE, 0},
		{TAG_SKIP, 2},
		{S_B, 2}, // skipped
		{S_C, 3}, // skipped
		{S_B, 20},
		{TAG_MORE, reinterpret_cast<IPTR>(tail)},
		{S_C, 30}, // after TAG_MORE: never reached
		{TAG_DONE, 0},
	};
	// Only S_A, S_B (the 20 one) and S_D come out; the control tags are never returned.
	EXPECT_EQ(WalkTags(head), (std::vector<Tag>{S_A, S_B, S_D}));
	// The S_B with 2 is skipped, so 20 is found; S_D is found by following TAG_MORE.
	EXPECT_EQ(GetTagData(S_B, 0, head), 20u);
	EXPECT_EQ(GetTagData(S_D, 0, head), 4u);
	// S_C appears only in skipped or unreached items, so the default 77 comes back and FindTagItem
	// gives null.
	EXPECT_EQ(GetTagData(S_C, 77, head), 77u);
	EXPECT_EQ(FindTagItem(S_C, head), nullptr);
}

TEST(TagListTest, NullListsAndTagMoreToNullEnd)
{
	EXPECT_TRUE(WalkTags(nullptr).empty());
	// TAG_MORE with data 0 ends the list as TAG_DONE would.
	struct TagItem list[] = {{S_A, 1}, {TAG_MORE, 0}};
	EXPECT_EQ(WalkTags(list), (std::vector<Tag>{S_A}));
	EXPECT_EQ(GetTagData(S_A, 5, nullptr), 5u);
}

TEST(AllocatorTest, ClearWithValueFillsTheWholeBlock)
{
	// Both zero and a non-zero fill, over an odd size, so every byte up to the last is checked.
	for (int fill : {0, 0xAB})
	{
		const uint32 size = 4099;
		unsigned char *block_p = static_cast<unsigned char *>(AllocVecTags(size, AVT_ClearWithValue, static_cast<IPTR>(fill), TAG_DONE));
		ASSERT_NE(block_p, nullptr);
		for (uint32 i = 0; i < size; ++i)
		{
			ASSERT_EQ(block_p[i], fill) << "at " << i;
		}
		FreeVec(block_p);
	}
}

TEST(AllocatorTest, ZeroSizeBlockAndNullRelease)
{
	APTR block_p = AllocVecTags(0, TAG_DONE);
	// A zero-size request still gives a non-null block that FreeVec accepts; FreeVec also takes
	// nullptr.
	EXPECT_NE(block_p, nullptr);
	FreeVec(block_p);
	FreeVec(nullptr);
}

// Fault hook: TRUE lets an allocation go ahead, so 10 bytes pass and 5000 bytes are refused.
BOOL RefuseBig(size_t size)
{
	return size < 1000 ? TRUE : FALSE;
}

TEST(AllocatorTest, FaultHookMakesAllocationsFail)
{
	SetAllocFaultHook(RefuseBig);
	APTR small_p = AllocVecTags(10, TAG_DONE);
	APTR big_p = AllocVecTags(5000, TAG_DONE);
	SetAllocFaultHook(nullptr);
	EXPECT_NE(small_p, nullptr);
	EXPECT_EQ(big_p, nullptr);
	FreeVec(small_p);
}

void CollectDebug(const char *text, size_t length, void *user_data)
{
	static_cast<std::string *>(user_data)->append(text, length);
}

TEST(DebugOutputTest, SinkReceivesFormattedLinesAndDbLogPrefix)
{
	std::string captured;
	SetDebugSink(CollectDebug, &captured);
	DebugPrintF("value %d of %s\n", 7, "seven");
	// DB_LOG prefixes the source file and line, so the expected line is the one of the statement
	// right below.
	int line = __LINE__ + 1;
	DB_LOG("Failed to open \"%s\"\n", "x.md");
	// 2000 bytes, to check that a long formatted line reaches the sink whole.
	std::string long_text(2000, 'z');
	DebugPrintF("%s|", long_text.c_str());
	SetDebugSink(nullptr, nullptr);

	std::string expected = "value 7 of seven\n";
	expected += std::string(__FILE__) + " " + std::to_string(line) + " - Failed to open \"x.md\"\n";
	expected += long_text + "|";
	EXPECT_EQ(captured, expected);
}

TEST(StringTest, StrlcpyTruncatesAndReportsTheSourceLength)
{
	char buffer[6];
	std::memset(buffer, 'x', sizeof buffer);
	// Returns the source length 8 though only 5 characters and the NUL fit in 6 bytes; a result
	// not below size means the copy was cut.
	EXPECT_EQ(Strlcpy(buffer, "abcdefgh", sizeof buffer), 8u);
	EXPECT_STREQ(buffer, "abcde");
	EXPECT_EQ(Strlcpy(buffer, "ab", sizeof buffer), 2u);
	EXPECT_STREQ(buffer, "ab");
	char untouched = 'q';
	// Size 0 writes nothing, not even a NUL, yet still reports the length 3.
	EXPECT_EQ(Strlcpy(&untouched, "abc", 0), 3u);
	EXPECT_EQ(untouched, 'q');
}

IPTR AddHookData(struct Hook *hook, APTR object, APTR message)
{
	// Returns h_Data + object + *message, so 100 + 20 + 5 = 125 shows all three reached the entry.
	return reinterpret_cast<IPTR>(hook->h_Data) + reinterpret_cast<IPTR>(object) + *static_cast<IPTR *>(message);
}

TEST(HookTest, CallHookPktPassesHookObjectAndMessage)
{
	struct Hook hook = {};
	hook.h_Entry = AddHookData;
	hook.h_Data = reinterpret_cast<APTR>(100);
	IPTR message = 5;
	EXPECT_EQ(CallHookPkt(&hook, reinterpret_cast<APTR>(20), &message), 125u);
	// A null hook gives 0 without calling anything.
	EXPECT_EQ(CallHookPkt(nullptr, nullptr, &message), 0u);
}

} // namespace
