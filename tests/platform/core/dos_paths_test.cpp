// Joining a drawer and a name, and taking paths apart.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include "platform_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One AddPart case: the drawer already in the buffer, the name to add, and the expected result.
struct AddPartCase
{
	const char *ap_drawer;
	const char *ap_name;
	const char *ap_expected;
};

// The drawer and name are joined with "+" and passed through NameSafe for GoogleTest's parameter
// output.
void PrintTo(const AddPartCase &c, std::ostream *os)
{
	*os << NameSafe(std::string(c.ap_drawer) + "+" + c.ap_name);
}

class AddPartTest : public ::testing::TestWithParam<AddPartCase>
{
};

// AddPart works in place, so the drawer is first copied into a buffer large enough for every case.
TEST_P(AddPartTest, JoinsByThePlatformRules)
{
	const AddPartCase &c = GetParam();
	char buffer[2048];
	Strlcpy(buffer, c.ap_drawer, sizeof buffer);
	ASSERT_TRUE(AddPart(buffer, c.ap_name, sizeof buffer));
	EXPECT_STREQ(buffer, c.ap_expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, AddPartTest, ::testing::Values(
	AddPartCase{"Work:docs", "a.md", "Work:docs/a.md"},
	AddPartCase{"Work:", "a.md", "Work:a.md"},
	AddPartCase{"Work:docs/", "a.md", "Work:docs/a.md"},
	AddPartCase{"Work:docs", "", "Work:docs"},
	AddPartCase{"Work:docs", "sub/a.md", "Work:docs/sub/a.md"},
	AddPartCase{"Work:docs", "RAM:a.md", "RAM:a.md"},
	AddPartCase{"Work:docs", "/home/u/a.md", "/home/u/a.md"},
	AddPartCase{"/home/u", "a.md", "/home/u/a.md"},
	AddPartCase{"/home/u/", "a.md", "/home/u/a.md"},
	AddPartCase{"/", "a.md", "/a.md"},
	AddPartCase{"/home/u", "", "/home/u"},
	AddPartCase{"/home/u", "/etc/other.md", "/etc/other.md"},
	// In a Linux directory a ':' is part of the file name, not a volume.
	AddPartCase{"/home/u", "10:30 notes.md", "/home/u/10:30 notes.md"},
	AddPartCase{"/srv/a:b", "c.md", "/srv/a:b/c.md"},
	AddPartCase{"/srv/cache:", "c.md", "/srv/cache:/c.md"},
	AddPartCase{"docs", "a.md", "docs/a.md"},
	AddPartCase{"", "a.md", "a.md"},
	AddPartCase{"", "", ""}));
// clang-format on

TEST(AddPartLimitTest, ResultMustFitWithItsTerminatorElseBufferIsUntouched)
{
	// A 7-byte buffer: "/ab/cd" is 6 characters plus the terminator, so it fits exactly, while
	// "cde" would need 8 bytes.
	std::vector<char> buffer(7, 'x');
	std::strcpy(buffer.data(), "/ab");
	EXPECT_TRUE(AddPart(buffer.data(), "cd", 7)); // "/ab/cd" is 6 bytes + terminator
	EXPECT_STREQ(buffer.data(), "/ab/cd");

	std::strcpy(buffer.data(), "/ab");
	std::vector<char> before = buffer;
	// A failed join must leave every byte of the buffer as it was, including the 'x' filler after
	// the terminator.
	EXPECT_FALSE(AddPart(buffer.data(), "cde", 7));
	EXPECT_EQ(buffer, before);
	EXPECT_EQ(IoErr(), ERROR_LINE_TOO_LONG);

	// A name with a leading '/' replaces the drawer, but at 12 characters plus the terminator it
	// still exceeds the 7 bytes and must fail in the same way.
	EXPECT_FALSE(AddPart(buffer.data(), "/replacement", 7));
	EXPECT_EQ(buffer, before);

	// 2047 characters plus the terminator fill all 2048 bytes, so any non-empty name fails, while
	// an empty name succeeds because the result is unchanged.
	std::string drawer(2047, 'd');
	std::vector<char> big(2048);
	std::memcpy(big.data(), drawer.c_str(), drawer.size() + 1);
	EXPECT_FALSE(AddPart(big.data(), "a.md", 2048));
	EXPECT_EQ(std::string(big.data()), drawer);
	EXPECT_TRUE(AddPart(big.data(), "", 2048));
}

struct PartCase
{
	const char *pc_path;
	const char *pc_file;
	const char *pc_drawer;
};

void PrintTo(const PartCase &c, std::ostream *os)
{
	*os << NameSafe(c.pc_path);
}

class PathPartsTest : public ::testing::TestWithParam<PartCase>
{
};

TEST_P(PathPartsTest, FilePartAndPathPartSplitTheLastComponent)
{
	const PartCase &c = GetParam();
	EXPECT_STREQ(FilePart(c.pc_path), c.pc_file);
	std::string path(c.pc_path);
	// PathPart returns a pointer into the same string, so the offset from the start gives the
	// drawer prefix. For "/a.md" that offset is 1, keeping "/"; for "a.md" it is 0.
	size_t cut = static_cast<size_t>(PathPart(c.pc_path) - c.pc_path);
	EXPECT_EQ(path.substr(0, cut), c.pc_drawer);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, PathPartsTest, ::testing::Values(
	PartCase{"Work:docs/a.md", "a.md", "Work:docs"},
	PartCase{"Work:a.md", "a.md", "Work:"},
	PartCase{"Work:", "", "Work:"},
	PartCase{"/home/u/a.md", "a.md", "/home/u"},
	PartCase{"/a.md", "a.md", "/"},
	PartCase{"/", "", "/"},
	PartCase{"/home/u/10:30.md", "10:30.md", "/home/u"},
	PartCase{"a.md", "a.md", ""}));
// clang-format on

} // namespace
