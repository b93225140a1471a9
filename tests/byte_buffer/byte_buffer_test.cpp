// The byte buffer: exact-fit capacities, the zero tail, failure and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "byte_buffer_internal.h"
#include "exec_hooks_support.h"
#include "string_utils.h"

namespace {

// Every byte from the content's end to the block's end must be 0.
void ExpectZeroTail(const ByteBuffer *buffer_p)
{
	// Reads the record's fields directly: bb_current_index is the content length and bb_size the
	// size of the block. ASSERT_EQ returns only from this helper, so the calling test goes on
	// after a nonzero byte and still records the failure.
	for (size_t i = buffer_p->bb_current_index; i < buffer_p->bb_size; ++i)
	{
		ASSERT_EQ(buffer_p->bb_data_p[i], '\0') << "byte " << i << " of " << buffer_p->bb_size;
	}
}

// One growth case: the block size passed to AllocateByteBuffer, the strings appended in order, and
// the block size and content expected after the last append.
struct CapacityCase
{
	const char *name;
	size_t initial_size;
	std::vector<std::string> appends;
	size_t expected_capacity;
	const char *expected_content;
};

class ByteBufferCapacityTest : public ::testing::TestWithParam<CapacityCase>
{
};

// Each growth leaves exactly one spare byte after the content. In EachFurtherAppendFitsExactly, 4
// bytes hold "abc" and its zero; adding "d" needs 5, "ef" needs 7 and "g" needs 8. In
// LargeBlockIsNotShrunk, a 1024-byte block stays 1024.
TEST_P(ByteBufferCapacityTest, GrowsExactlyToContentPlusOneSpareByte)
{
	const CapacityCase &c = GetParam();
	ByteBuffer *buffer_p = AllocateByteBuffer(c.initial_size);
	ASSERT_NE(buffer_p, nullptr);

	for (const std::string &append : c.appends)
	{
		ASSERT_EQ(AppendStringToByteBuffer(buffer_p, append.c_str()), TRUE);
		// After every append the content must be shorter than the block, which leaves room for the
		// terminating zero.
		EXPECT_LT(buffer_p->bb_current_index, buffer_p->bb_size);
		ExpectZeroTail(buffer_p);
	}

	EXPECT_EQ(buffer_p->bb_size, c.expected_capacity);
	EXPECT_EQ(GetByteBufferSize(buffer_p), std::strlen(c.expected_content));
	EXPECT_STREQ(GetByteBufferData(buffer_p), c.expected_content);
	// Remaining space is the block size less the content length: 8 - 7 = 1 for "abcdefg", which is
	// the terminator's byte.
	EXPECT_EQ(GetRemainingSpaceInByteBuffer(buffer_p), c.expected_capacity - std::strlen(c.expected_content));
	FreeByteBuffer(buffer_p);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferCapacityTest, ::testing::Values(
	CapacityCase{ "FitsWithSpareByte", 4, { "abc" }, 4, "abc" },
	CapacityCase{ "FillingTheSpareByteGrowsByOne", 4, { "abcd" }, 5, "abcd" },
	CapacityCase{ "OneByteIntoTheLastSpareByte", 4, { "abc", "d" }, 5, "abcd" },
	CapacityCase{ "EachFurtherAppendFitsExactly", 4, { "abc", "d", "ef", "g" }, 8, "abcdefg" },
	CapacityCase{ "LargeBlockIsNotShrunk", 1024, { "abc" }, 1024, "abc" },
	CapacityCase{ "ZeroSizeIsUsableAndEmpty", 0, {}, 1, "" },
	CapacityCase{ "ZeroSizeGrowsToFirstAppendPlusOne", 0, { "abc" }, 4, "abc" },
	CapacityCase{ "EmptyAppendDoesNotGrow", 1, { "" }, 1, "" }),
	[](const ::testing::TestParamInfo<CapacityCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(ByteBufferTest, AppendStringsStopsAtTheFirstNullPointer)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(16);
	ASSERT_NE(buffer_p, nullptr);
	// The string list ends at the first null pointer, so "c" after it is never appended and "ab"
	// is the whole result.
	EXPECT_EQ(AppendStringsToByteBuffer(buffer_p, "a", "b", static_cast<const char *>(nullptr), "c", static_cast<const char *>(nullptr)), TRUE);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "ab");

	// A null first string appends nothing and is still a success.
	EXPECT_EQ(AppendStringsToByteBuffer(buffer_p, static_cast<const char *>(nullptr)), TRUE);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "ab");
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, FailedGrowthLeavesContentCapacityAndTerminator)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(4);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "abc"), TRUE);
	{
		// The braces limit the fault to the two calls inside; once fault is destroyed, allocation
		// works again for the append after the block.
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		// "abc" plus "defg" needs 8 bytes, more than the 4-byte block, so this append has to grow
		// the block and fails.
		EXPECT_EQ(AppendStringToByteBuffer(buffer_p, "defg"), FALSE);
		// Fits without growing, so the failing allocator is not asked.
		EXPECT_EQ(AppendToByteBuffer(buffer_p, "", 0), TRUE);
	}
	EXPECT_STREQ(GetByteBufferData(buffer_p), "abc");
	// The failed append must leave bb_size, the content and the zero tail exactly as they were,
	// with no part of "defg" copied in.
	EXPECT_EQ(buffer_p->bb_size, 4u);
	EXPECT_EQ(GetByteBufferSize(buffer_p), 3u);
	ExpectZeroTail(buffer_p);

	// Still valid after the failure.
	EXPECT_EQ(AppendStringToByteBuffer(buffer_p, "defg"), TRUE);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "abcdefg");
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, FailureInTheMiddleOfAListKeepsTheStringsBeforeIt)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(3);
	ASSERT_NE(buffer_p, nullptr);
	{
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		// 3 bytes hold "a", "b" and the zero. "cdef" is the first string that needs growth, so it
		// fails, the list stops there, and "g" is never tried.
		EXPECT_EQ(AppendStringsToByteBuffer(buffer_p, "a", "b", "cdef", "g", static_cast<const char *>(nullptr)), FALSE);
	}
	EXPECT_STREQ(GetByteBufferData(buffer_p), "ab");
	FreeByteBuffer(buffer_p);
}

// Under the leak checker this also shows that a failed record allocation
// releases the block that was already obtained.
TEST(ByteBufferTest, AllocationFailureGivesNull)
{
	// nth 1 fails the first allocation made by AllocateByteBuffer, and nth 2 fails the second;
	// either way the result is null.
	for (size_t nth : {1u, 2u})
	{
		ScopedAllocFault fault(ScopedAllocFault::FAIL_ONLY_NTH, nth);
		EXPECT_EQ(AllocateByteBuffer(16), nullptr) << "failing allocation " << nth;
	}
}

// One removal case: the starting text, the number of bytes to remove from its end, and the text
// expected afterwards.
struct RemoveCase
{
	const char *name;
	const char *content;
	size_t remove;
	const char *expected;
};

class ByteBufferRemoveTest : public ::testing::TestWithParam<RemoveCase>
{
};

TEST_P(ByteBufferRemoveTest, RemovesFromTheEndAndKeepsTheTailZero)
{
	const RemoveCase &c = GetParam();
	// The 32-byte block is larger than any case's content, so removal is checked without any
	// growth.
	ByteBuffer *buffer_p = AllocateByteBuffer(32);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, c.content), TRUE);

	// In MoreThanThereIs, removing 9 from the 5 bytes of "hello" must leave an empty buffer, not
	// an index below zero.
	RemoveFromByteBuffer(buffer_p, c.remove);
	EXPECT_STREQ(GetByteBufferData(buffer_p), c.expected);
	EXPECT_EQ(GetByteBufferSize(buffer_p), std::strlen(c.expected));
	EXPECT_EQ(buffer_p->bb_size, 32u);
	// The bytes that held the removed text must be zero again.
	ExpectZeroTail(buffer_p);
	FreeByteBuffer(buffer_p);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferRemoveTest, ::testing::Values(
	RemoveCase{ "TwoOfFive", "hello", 2, "hel" },
	RemoveCase{ "Nothing", "hello", 0, "hello" },
	RemoveCase{ "AllOfIt", "hello", 5, "" },
	RemoveCase{ "MoreThanThereIs", "hello", 9, "" }),
	[](const ::testing::TestParamInfo<RemoveCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(ByteBufferTest, AppendAfterRemoveLeavesNoTraceOfTheRemovedText)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(8);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "hello"), TRUE);
	RemoveFromByteBuffer(buffer_p, 2);
	// "hello" less 2 is "hel", and "p" lands where the first "l" was removed. STREQ would fail if
	// the old "o" were still in the next byte, so this shows that removal cleared it.
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "p"), TRUE);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "help");
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, ResetEmptiesAndKeepsTheCapacity)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(8);
	ASSERT_NE(buffer_p, nullptr);
	// 10 bytes outgrow the 8-byte block, so the capacity is read after growth, and the reset must
	// keep that larger size.
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "abcdefghij"), TRUE);
	const size_t capacity = buffer_p->bb_size;
	ResetByteBuffer(buffer_p);
	EXPECT_EQ(GetByteBufferSize(buffer_p), 0u);
	EXPECT_EQ(buffer_p->bb_size, capacity);
	ExpectZeroTail(buffer_p);
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, ExtendAndResizeKeepTheContent)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(4);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "abc"), TRUE);

	// ExtendByteBuffer adds to the block size (4 + 10 = 14), while ResizeByteBuffer below sets it
	// outright (100).
	ASSERT_EQ(ExtendByteBuffer(buffer_p, 10), TRUE);
	EXPECT_EQ(buffer_p->bb_size, 14u);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "abc");
	ExpectZeroTail(buffer_p);

	ASSERT_EQ(ResizeByteBuffer(buffer_p, 100), TRUE);
	EXPECT_EQ(buffer_p->bb_size, 100u);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "abc");
	ExpectZeroTail(buffer_p);

	// A size that leaves no room for the content and its terminator is refused.
	EXPECT_EQ(ResizeByteBuffer(buffer_p, 3), FALSE);
	// "abc" needs 4 bytes with its terminator, so sizes 3 and 2 are both refused and the block
	// stays 100 bytes.
	EXPECT_EQ(ResizeByteBuffer(buffer_p, 2), FALSE);
	EXPECT_EQ(buffer_p->bb_size, 100u);
	EXPECT_STREQ(GetByteBufferData(buffer_p), "abc");
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, ContentMayHoldNulBytesButTheStringViewStopsThere)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(2);
	ASSERT_NE(buffer_p, nullptr);
	// The length-taking append copies all three bytes, the zero in the middle included, so the
	// content size is 3.
	ASSERT_EQ(AppendToByteBuffer(buffer_p, "a\0b", 3), TRUE);
	EXPECT_EQ(GetByteBufferSize(buffer_p), 3u);
	// Four bytes are compared so that the terminator after "b" is checked too.
	EXPECT_EQ(std::memcmp(buffer_p->bb_data_p, "a\0b\0", 4), 0);
	// The data is read as a C string, which ends at the first zero byte.
	EXPECT_STREQ(GetByteBufferData(buffer_p), "a");
	FreeByteBuffer(buffer_p);
}

TEST(ByteBufferTest, DetachingGivesTheTextToTheCaller)
{
	// Sizes 0, 1 and 64: detaching an untouched buffer must still give a non-null empty string.
	for (size_t initial_size : {0u, 1u, 64u})
	{
		ByteBuffer *empty_p = AllocateByteBuffer(initial_size);
		ASSERT_NE(empty_p, nullptr);
		// No FreeByteBuffer follows the detach; the returned string is the only thing the caller
		// frees, with FreeCopiedString.
		char *empty_s = DetachByteBufferData(empty_p);
		ASSERT_NE(empty_s, nullptr);
		EXPECT_STREQ(empty_s, "") << "initial size " << initial_size;
		FreeCopiedString(empty_s);
	}

	ByteBuffer *buffer_p = AllocateByteBuffer(0);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "text"), TRUE);
	char *text_s = DetachByteBufferData(buffer_p);
	EXPECT_STREQ(text_s, "text");
	FreeCopiedString(text_s);
}

TEST(ByteBufferTest, ReplaceCharsWorksOnTheStringView)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(16);
	ASSERT_NE(buffer_p, nullptr);
	ASSERT_EQ(AppendStringToByteBuffer(buffer_p, "a,b,c"), TRUE);
	// Every ',' in the content becomes ';'.
	ReplaceCharsInByteBuffer(buffer_p, ',', ';');
	EXPECT_STREQ(GetByteBufferData(buffer_p), "a;b;c");
	FreeByteBuffer(buffer_p);
}

} // namespace
