// Whole-file writing: a save replaces the file only when the new text was
// written completely; any failure leaves the old file byte for byte as it
// was and no temporary file behind.
#include "gui.h"

#include "scratch_files.h"

#include "platform/dos.h"

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Used as both the user id and the group id: chown gives a file to it, and BecomeNobody switches a
// forked child to it so that the save runs without root rights.
constexpr uid_t S_NOBODY = 65534;

// Keeps only the low twelve bits of st_mode (permissions plus setuid, setgid and sticky) and drops
// the file-type bits, so a regular file set to 0640 compares equal to 0640. A failed stat is
// recorded as a test failure, and the zeroed status then gives 0.
mode_t ModeOf(const std::string &path)
{
	struct stat status = {};
	EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
	return status.st_mode & 07777;
}

// Becomes an unprivileged user in a forked child; FALSE when that fails.
bool BecomeNobody()
{
	// The order matters: the supplementary groups and the group id can only be dropped while still
	// root, since after setuid to a non-root id the process may no longer change them. Each call
	// returns 0 on success, and && stops at the first one that fails.
	return setgroups(0, nullptr) == 0 && setgid(S_NOBODY) == 0 && setuid(S_NOBODY) == 0;
}

// Builds text of exactly length bytes from numbered lines, so no two lines are alike and a torn
// write cannot match by chance. The loop stops at the first line that reaches the length, and
// resize cuts that last line part-way; for 5000, the excess of the final line is trimmed off.
std::string LongText(size_t length)
{
	std::string text;
	text.reserve(length);
	for (size_t i = 0; text.size() < length; ++i)
	{
		text += "Line " + std::to_string(i) + " of a long document\n";
	}
	text.resize(length);
	return text;
}

TEST(SaveFile, CreatesANewFileWithTheExactBytes)
{
	ScratchDirectory dir;
	const std::string path = dir / "new.md";
	// Mixes CR LF, a tab, a UTF-8 two-byte character and a lone high byte, so any line-end or
	// character-set translation inside SaveFile would change the bytes read back.
	const std::string text = "# Title\r\n\tTabbed \xC3\xA9 and Latin-1 \xE9\n";

	ASSERT_TRUE(SaveFile(path.c_str(), text.c_str()));
	EXPECT_EQ(text, ReadWholeFile(path));
	// A listing that holds only new.md shows that no temporary file is left beside it.
	EXPECT_EQ(std::vector<std::string>{"new.md"}, ListDirectory(dir.Path()));

	// The umask can only be read by setting it, so it is set to 0 and put back at once. A new file
	// should get 0666 less the umask bits; with umask 022 that is 0644.
	mode_t mask = umask(0);
	umask(mask);
	EXPECT_EQ(0666 & ~mask, ModeOf(path));
}

TEST(SaveFile, ReplacesTheWholeContentOfALongerFile)
{
	ScratchDirectory dir;
	const std::string path = dir / "doc.md";
	// The old file has 10000 bytes and the new text 5. If the new text were written over the old
	// without truncating, everything after the fifth byte would survive and the comparison below
	// would fail.
	WriteWholeFile(path, LongText(10000));

	ASSERT_TRUE(SaveFile(path.c_str(), "short"));
	EXPECT_EQ("short", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"doc.md"}, ListDirectory(dir.Path()));
}

TEST(SaveFile, AnEmptyTextGivesAnEmptyFile)
{
	ScratchDirectory dir;
	const std::string path = dir / "empty.md";
	WriteWholeFile(path, "old content");

	ASSERT_TRUE(SaveFile(path.c_str(), ""));
	// The file must still exist: an empty text means an empty file, not a removed one.
	EXPECT_TRUE(std::filesystem::exists(path));
	EXPECT_EQ("", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"empty.md"}, ListDirectory(dir.Path()));
}

TEST(SaveFile, KeepsThePermissionBitsOfTheFileItReplaces)
{
	// The modes differ in the group and other bits; 0604 has group read off but other read on, so
	// a mode taken from the umask or from the owner's bits alone would not match every case.
	for (mode_t mode : {0600, 0640, 0664, 0604})
	{
		ScratchDirectory dir;
		const std::string path = dir / "kept.md";
		WriteWholeFile(path, "old");
		ASSERT_EQ(0, chmod(path.c_str(), mode));

		// std::oct prints the failing mode in octal, the way it is written in the list.
		ASSERT_TRUE(SaveFile(path.c_str(), "new text")) << std::oct << mode;
		EXPECT_EQ(mode, ModeOf(path)) << std::oct << mode;
		EXPECT_EQ("new text", ReadWholeFile(path));
	}
}

TEST(SaveFile, KeepsTheOwnerOfTheFileItReplaces)
{
	// Only root can chown a file to another user, so other users skip this test.
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "only root can make a file of another user";
	}
	ScratchDirectory dir;
	const std::string path = dir / "owned.md";
	WriteWholeFile(path, "old");
	ASSERT_EQ(0, chown(path.c_str(), S_NOBODY, S_NOBODY));

	ASSERT_TRUE(SaveFile(path.c_str(), "new"));
	struct stat status = {};
	ASSERT_EQ(0, stat(path.c_str(), &status));
	// Both ids must survive. A new file written by this process would belong to root, so these
	// checks fail if the save replaced the file with one of its own.
	EXPECT_EQ(S_NOBODY, status.st_uid);
	EXPECT_EQ(S_NOBODY, status.st_gid);
}

TEST(SaveFile, SavingThroughASymbolicLinkReplacesTheFileItPointsTo)
{
	ScratchDirectory dir;
	std::filesystem::create_directory(dir / "real");
	// The target sits in a subdirectory and the link is relative, so resolving the link against
	// the current directory instead of the link's own directory would miss the file.
	const std::string real = dir / "real/doc.md";
	const std::string link = dir / "link.md";
	WriteWholeFile(real, "old");
	ASSERT_EQ(0, chmod(real.c_str(), 0640));
	// A relative link, resolved against the link's own directory.
	ASSERT_EQ(0, symlink("real/doc.md", link.c_str()));

	ASSERT_TRUE(SaveFile(link.c_str(), "through the link"));
	// The link must stay a link with the same target text; it is not replaced by a regular file.
	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ("real/doc.md", std::filesystem::read_symlink(link).string());
	EXPECT_EQ("through the link", ReadWholeFile(real));
	EXPECT_EQ(0640u, ModeOf(real));
	// Neither directory may hold a leftover temporary file.
	EXPECT_EQ(std::vector<std::string>{"doc.md"}, ListDirectory(dir / "real"));
	EXPECT_EQ((std::vector<std::string>{"link.md", "real"}), ListDirectory(dir.Path()));
}

// A file with a second name (a hard link) is written over in place: a
// rename would leave the other name with the old text.
TEST(SaveFile, AFileWithTwoNamesKeepsBoth)
{
	ScratchDirectory dir;
	const std::string path = dir / "doc.md";
	const std::string other = dir / "same-doc.md";
	WriteWholeFile(path, "old text\n");
	// link gives the same inode a second name, so both names show whatever is written into that
	// inode.
	ASSERT_EQ(0, link(path.c_str(), other.c_str()));

	ASSERT_TRUE(SaveFile(path.c_str(), "new text\n"));
	EXPECT_EQ("new text\n", ReadWholeFile(path));
	EXPECT_EQ("new text\n", ReadWholeFile(other));
	struct stat status = {};
	ASSERT_EQ(0, stat(path.c_str(), &status));
	// An st_nlink of 2 shows that both names still point at one inode, not at two separate files.
	EXPECT_EQ(2u, status.st_nlink);
	EXPECT_EQ((std::vector<std::string>{"doc.md", "same-doc.md"}), ListDirectory(dir.Path()));
}

TEST(SaveFile, ADanglingLinkGetsItsFileCreated)
{
	ScratchDirectory dir;
	const std::string link = dir / "link.md";
	// An absolute target that does not exist yet.
	ASSERT_EQ(0, symlink((dir / "target.md").c_str(), link.c_str()));

	ASSERT_TRUE(SaveFile(link.c_str(), "made"));
	// The save creates the target and leaves the link in place as a link.
	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ("made", ReadWholeFile(dir / "target.md"));
}

TEST(SaveFile, ALoopOfLinksFailsWithoutWritingAnything)
{
	ScratchDirectory dir;
	ASSERT_EQ(0, symlink("b", (dir / "a").c_str()));
	// a and b point at each other, so resolving either one never reaches a file.
	ASSERT_EQ(0, symlink("a", (dir / "b").c_str()));

	EXPECT_FALSE(SaveFile((dir / "a").c_str(), "text"));
	// Only the two links remain; nothing was created beside them.
	EXPECT_EQ((std::vector<std::string>{"a", "b"}), ListDirectory(dir.Path()));
}

TEST(SaveFile, ADirectoryOrAMissingDirectoryIsRefused)
{
	ScratchDirectory dir;
	std::filesystem::create_directory(dir / "sub");
	WriteWholeFile(dir / "sub/inside", "keep");

	// Saving to a directory path fails, and the directory and its contents stay as they were.
	EXPECT_FALSE(SaveFile((dir / "sub").c_str(), "text"));
	EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
	EXPECT_EQ("keep", ReadWholeFile(dir / "sub/inside"));

	// A path inside a directory that does not exist fails, and the save does not create the
	// directory.
	EXPECT_FALSE(SaveFile((dir / "missing/doc.md").c_str(), "text"));
	EXPECT_EQ(std::vector<std::string>{"sub"}, ListDirectory(dir.Path()));
}

TEST(SaveFile, ADeviceIsNeverReplacedByAFile)
{
	ScratchDirectory dir;
	const std::string link = dir / "null-link";
	// /dev/null is a character device reached through the link; writing a regular file in its
	// place would remove the device.
	ASSERT_EQ(0, symlink("/dev/null", link.c_str()));

	EXPECT_FALSE(SaveFile(link.c_str(), "text"));
	struct stat status = {};
	ASSERT_EQ(0, stat("/dev/null", &status));
	EXPECT_TRUE(S_ISCHR(status.st_mode));
	// IoErr gives the file layer's last error code, and a target that is not a regular file must
	// give ERROR_OBJECT_WRONG_TYPE.
	EXPECT_EQ(ERROR_OBJECT_WRONG_TYPE, IoErr());
}

// The file-size limit cuts the write short part-way through, as a full disk
// would: the old file must survive whole and no temporary file may remain.
TEST(SaveFile, AWriteCutShortLeavesTheOldFileUnchanged)
{
	// One length a little above the 4096-byte limit, one well above it and one of 3 MiB, so the
	// write is cut short after one chunk or after many.
	for (size_t length : {5000u, 100000u, 3u * 1024u * 1024u})
	{
		ScratchDirectory dir;
		const std::string path = dir / "doc.md";
		const std::string old_text = "old text\n";
		WriteWholeFile(path, old_text);
		const std::string new_text = LongText(length);

		// Runs in a forked child, so the lowered limit and the ignored signal never reach the test
		// process. The lambda returns 3 when setrlimit fails, 1 for a save that succeeded and 0
		// for the expected failure.
		int result = RunInChild([&]() {
			// If SIGXFSZ were not ignored, writing past RLIMIT_FSIZE would kill the child. With it
			// ignored, the write fails with EFBIG instead, and SaveFile must report that failure.
			std::signal(SIGXFSZ, SIG_IGN);
			// Soft and hard limits are both 4096 bytes.
			struct rlimit limit = {4096, 4096};
			if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			{
				return 3;
			}
			return SaveFile(path.c_str(), new_text.c_str()) ? 1 : 0;
		});

		EXPECT_EQ(0, result) << "a save past the size limit must fail, length " << length;
		// Read back in the parent after the child has ended, so this shows what the child's failed
		// save left on disk.
		EXPECT_EQ(old_text, ReadWholeFile(path));
		EXPECT_EQ(std::vector<std::string>{"doc.md"}, ListDirectory(dir.Path()));
	}
}

TEST(SaveFile, AWriteWithinTheSizeLimitStillSucceeds)
{
	// The same limit does not stop a text that fits: the failure above is
	// the limit's doing, not the child's.
	ScratchDirectory dir;
	const std::string path = dir / "doc.md";
	WriteWholeFile(path, "old text\n");
	// 4000 bytes is under the 4096-byte limit that the child sets below.
	const std::string new_text = LongText(4000);

	int result = RunInChild([&]() {
		std::signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = {4096, 4096};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
		{
			return 3;
		}
		return SaveFile(path.c_str(), new_text.c_str()) ? 1 : 0;
	});

	// 1 means SaveFile returned TRUE inside the limited child.
	EXPECT_EQ(1, result);
	EXPECT_EQ(new_text, ReadWholeFile(path));
}

TEST(SaveFile, AReadOnlyDirectoryLeavesTheFileUnchanged)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to run the save as another user";
	}
	ScratchDirectory dir;
	std::filesystem::create_directory(dir / "locked");
	const std::string path = dir / "locked/doc.md";
	WriteWholeFile(path, "old text\n");
	// Everyone may write the file and pass through the directory, but only
	// its owner (root) may create a file in it.
	ASSERT_EQ(0, chmod(path.c_str(), 0666));
	ASSERT_EQ(0, chmod((dir / "locked").c_str(), 0755));
	// The scratch directory itself must also be open to nobody, or the path could not be reached
	// at all.
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));

	int result = RunInChild([&]() {
		// Returns 3 when the switch of user fails, so that case is told apart from the save's own
		// result.
		if (!BecomeNobody())
		{
			return 3;
		}
		// The file itself is writable (0666), so only the ban on creating files in the directory
		// can stop the save. The child returns 0 only when the save fails with
		// ERROR_WRITE_PROTECTED; 2 marks a failure with another error code.
		if (SaveFile(path.c_str(), "new text that must not arrive") != FALSE)
		{
			return 1;
		}
		return IoErr() == ERROR_WRITE_PROTECTED ? 0 : 2;
	});

	EXPECT_EQ(0, result);
	EXPECT_EQ("old text\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"doc.md"}, ListDirectory(dir / "locked"));
}

TEST(SaveFile, AWriteProtectedFileIsNotReplaced)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to run the save as another user";
	}
	ScratchDirectory dir;
	const std::string path = dir / "doc.md";
	WriteWholeFile(path, "protected\n");
	// Mode 0444: only root can write the file.
	ASSERT_EQ(0, chmod(path.c_str(), 0444));
	// The directory is open to all, so only the file's own protection can
	// stop the save.
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0777));

	int result = RunInChild([&]() {
		if (!BecomeNobody())
		{
			return 3;
		}
		// Returns 0 only when the save, run as nobody, reports failure.
		return SaveFile(path.c_str(), "replaced") ? 1 : 0;
	});

	EXPECT_EQ(0, result);
	EXPECT_EQ("protected\n", ReadWholeFile(path));
	// The mode must also be unchanged, so a save that made the file writable before writing would
	// fail here.
	EXPECT_EQ(0444u, ModeOf(path));
	EXPECT_EQ(std::vector<std::string>{"doc.md"}, ListDirectory(dir.Path()));
}

} // namespace
