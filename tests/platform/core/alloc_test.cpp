// The vector allocator's fills, for small blocks and for the very large ones
// that are mapped from the system rather than taken from the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/exec.h"
#include "exec_internal.h"

namespace {

size_t CountOtherBytes(const unsigned char *block_p, size_t size, unsigned char value)
{
	size_t others = 0;
	for (size_t i = 0; i < size; ++i)
	{
		others += block_p[i] != value ? 1 : 0;
	}
	return others;
}

class AllocFillTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(AllocFillTest, ZeroAndValueFillsCoverTheWholeBlock)
{
	const size_t size = GetParam();
	for (unsigned value : {0u, 0xABu})
	{
		struct TagItem tags[] = {{AVT_ClearWithValue, value}, {TAG_DONE, 0}};
		unsigned char *block_p = static_cast<unsigned char *>(AllocVecTagList64(size, tags));
		ASSERT_NE(block_p, nullptr) << size;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(block_p) % 16, 0u);
		EXPECT_EQ(CountOtherBytes(block_p, size, static_cast<unsigned char>(value)), 0u) << size << " bytes, fill " << value;

		// Every byte is writable, the last one included.
		std::memset(block_p, 0x5A, size);
		EXPECT_EQ(block_p[size - 1], 0x5A);
		FreeVec(block_p);
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, AllocFillTest, ::testing::Values(
	static_cast<size_t>(1),
	static_cast<size_t>(4096),
	(static_cast<size_t>(1) << 20) - 1,
	static_cast<size_t>(1) << 20,
	(static_cast<size_t>(2) << 20) + 1,
	(static_cast<size_t>(24) << 20) + 12345),
	[](const ::testing::TestParamInfo<size_t> &info) { return std::to_string(info.param) + "Bytes"; });
// clang-format on

TEST(AllocTest, RefusedAllocationsGiveNullAndZeroSizeIsAValidBlock)
{
	APTR empty_p = AllocVecTags(0, TAG_DONE);
	EXPECT_NE(empty_p, nullptr);
	FreeVec(empty_p);
	FreeVec(nullptr);

	SetAllocFaultHook([](size_t) -> BOOL { return FALSE; });
	EXPECT_EQ(AllocVecTagList64(static_cast<size_t>(16) << 20, nullptr), nullptr);
	SetAllocFaultHook(nullptr);
}

// Large blocks are mapped in whole huge pages; freeing one must give all of
// them back, not only the bytes asked for.
TEST(AllocTest, AFreedLargeBlockLeavesNoMappingBehind)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "the sanitizer build keeps every block on the heap";
#else
	const size_t size = (static_cast<size_t>(10) << 20) + 12345;
	unsigned char *block_p = static_cast<unsigned char *>(AllocVecTagList64(size, nullptr));
	ASSERT_NE(block_p, nullptr);
	std::memset(block_p, 0x5A, size);
	const uintptr_t start = reinterpret_cast<uintptr_t>(block_p);
	const uintptr_t end = start + (static_cast<size_t>(12) << 20);
	FreeVec(block_p);

	std::ifstream maps("/proc/self/maps");
	ASSERT_TRUE(maps.is_open());
	std::string line;
	while (std::getline(maps, line))
	{
		std::istringstream fields(line);
		uintptr_t from = 0;
		uintptr_t to = 0;
		char dash = 0;
		fields >> std::hex >> from >> dash >> to;
		EXPECT_FALSE(from < end && to > start) << "still mapped: " << line;
	}
#endif
}

} // namespace
