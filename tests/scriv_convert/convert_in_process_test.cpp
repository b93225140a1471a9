// The converter's entry run inside the test, where every request for memory
// can be watched: what it refuses, it refuses before asking for the memory
// to read it into.
#include "scriv_convert.h"

#include "requester_recorder.h"
#include "scratch_files.h"

#include "platform/exec.h"
#include "exec_internal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

size_t s_largest_request = 0;

// Notes the largest request and refuses any of a gibibyte or more, so that
// a converter that tried to read the whole file could not even begin.
BOOL WatchAllocation(size_t size)
{
	s_largest_request = std::max(s_largest_request, size);
	return size < (static_cast<size_t>(1) << 30) ? TRUE : FALSE;
}

TEST(ConvertInProcess, AFileOfFourGibibytesIsRefusedWithoutMemoryForIt)
{
	ScratchDirectory scratch;
	const std::string big = scratch / "big.md";
	int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(fd, 0);
	const int truncated = ftruncate(fd, static_cast<off_t>(1) << 32); // sparse: takes no space
	close(fd);
	ASSERT_EQ(truncated, 0);
	RequesterRecorder recorder;
	std::vector<std::string> words = {"scrivlet-convert", big};
	std::vector<char *> argv = {words[0].data(), words[1].data(), nullptr};

	s_largest_request = 0;
	SetAllocFaultHook(WatchAllocation);
	const int code = ConvertMain(2, argv.data());
	SetAllocFaultHook(nullptr);

	EXPECT_EQ(code, 1);
	ASSERT_EQ(recorder.messages.size(), 1u);
	EXPECT_EQ(recorder.messages[0].title, "Load Error");
	EXPECT_EQ(recorder.messages[0].body, "Failed to load input file: " + big);
	EXPECT_LT(s_largest_request, static_cast<size_t>(1) << 20);
	EXPECT_FALSE(std::filesystem::exists(big + ".html"));
}

} // namespace
