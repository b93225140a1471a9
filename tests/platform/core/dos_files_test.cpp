// Files through the dos calls: writing, reading back, sizes, failures,
// locks and the current directory.
#include "platform/dos.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// Builds deterministic bytes covering the whole 0..255 range. For example, i = 1 gives 7, and i =
// 251 gives (1757 + 1) & 0xFF = 222. The i / 251 term shifts every later stretch, so the content
// does not repeat with the 256-byte period that i * 7 & 0xFF alone would have.
std::string BinaryContent(size_t size)
{
	std::string content(size, '\0');
	for (size_t i = 0; i < size; ++i)
	{
		content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
	}
	return content;
}

// One round-trip case: rt_label names the generated test and is all that gets printed, and
// rt_content is written as a single block.
struct RoundTripCase
{
	const char *rt_label;
	std::string rt_content;
};

// GoogleTest calls this to show a parameter in failure output. Printing only the label keeps the
// multi-megabyte "large" content out of the log.
void PrintTo(const RoundTripCase &c, std::ostream *os)
{
	*os << c.rt_label;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

// Writes the content as one block, checks it with ReadWholeFile (which does not go through the dos
// calls), then reads it back through FOpen and FRead. A fault on either the write side or the read
// side therefore shows up separately.
TEST_P(RoundTripTest, WrittenFileReadsBackIdentically)
{
	TempDir dir;
	const std::string &content = GetParam().rt_content;
	std::string path = dir.Join("file.md");

	BPTR out = FOpen(path.c_str(), MODE_NEWFILE, 0);
	ASSERT_NE(out, ZERO);
	// The whole content is one block, so success is a count of 1, even for the empty case, where
	// the block is 0 bytes long.
	EXPECT_EQ(FWrite(out, content.data(), content.size(), 1), 1u);
	EXPECT_TRUE(FClose(out));
	EXPECT_EQ(ReadWholeFile(path), content);

	// Opened anew so that the read starts at offset 0 and GetFileSize sees the size that was
	// written.
	BPTR in = FOpen(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(in, ZERO);
	EXPECT_EQ(GetFileSize(in), static_cast<int64>(content.size()));
	std::string back(content.size(), '\0');
	EXPECT_EQ(FRead(in, back.data(), back.size(), 1), 1u);
	EXPECT_EQ(back, content);
	char extra;
	EXPECT_EQ(FRead(in, &extra, 1, 1), 0u) << "nothing may follow the end";
	EXPECT_TRUE(FClose(in));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Contents, RoundTripTest,
	::testing::Values(RoundTripCase{"empty", ""}, RoundTripCase{"text", "# Title\r\nline\n"},
		RoundTripCase{"binary", BinaryContent(256 * 3)}, RoundTripCase{"large", BinaryContent(3 * 1024 * 1024 + 17)}),
	[](const ::testing::TestParamInfo<RoundTripCase> &info) { return std::string(info.param.rt_label); });
// clang-format on

TEST(FileTest, ReadCountsOnlyWholeBlocks)
{
	// The file holds exactly 10 bytes, so block counts can be worked out: FRead reports only
	// blocks that were filled completely.
	TempDir dir;
	std::string path = dir.Join("ten");
	ASSERT_TRUE(WriteWholeFile(path, "0123456789"));
	char buffer[32];

	BPTR file = FOpen(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	// One 16-byte block needs 16 bytes, but only 10 exist.
	EXPECT_EQ(FRead(file, buffer, 16, 1), 0u) << "10 of 16 bytes is no block";
	FClose(file);

	// Reopened so the second read starts from byte 0 again rather than after what the first read
	// may have consumed.
	file = FOpen(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	// 3 blocks of 4 bytes: bytes 0-7 fill two blocks, and the last 2 bytes make a partial third
	// block that is not counted.
	EXPECT_EQ(FRead(file, buffer, 4, 3), 2u);
	EXPECT_EQ(std::string(buffer, 8), "01234567");
	FClose(file);
}

TEST(FileTest, ReadGoesOnOverShortReadsOfAPipe)
{
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	// Opening the read end through its /proc/self/fd name gives FOpen its own descriptor, so the
	// original fds[0] can be closed without ending FOpen's handle.
	std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
	BPTR file = FOpen(name.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	close(fds[0]);
	EXPECT_EQ(GetFileSize(file), -1) << "a pipe has no size";

	std::string expected = BinaryContent(3000);
	// Writes the 3000 bytes as three 1000-byte pieces with 30 ms pauses, so FRead meets short
	// reads. Closing fds[1] afterwards gives the reader end-of-file if it asks for more.
	std::thread writer([&]() {
		for (size_t part = 0; part < 3; ++part)
		{
			ssize_t written = write(fds[1], expected.data() + part * 1000, 1000);
			(void) written;
			std::this_thread::sleep_for(std::chrono::milliseconds(30));
		}
		close(fds[1]);
	});
	std::string back(3000, '\0');
	// One 3000-byte block must come back as 1. This happens only if FRead keeps reading across the
	// partial results instead of stopping at the first one.
	size_t blocks = FRead(file, back.data(), back.size(), 1);
	// Joined before the checks so the writer thread has ended before `expected` is compared and
	// the test returns.
	writer.join();
	EXPECT_EQ(blocks, 1u);
	EXPECT_EQ(back, expected);
	FClose(file);
}

TEST(FileTest, NewFileEmptiesAnExistingFile)
{
	TempDir dir;
	std::string path = dir.Join("doc.md");
	// The old content is longer than "new", so if MODE_NEWFILE did not truncate, its tail would
	// remain after the 3 new bytes.
	ASSERT_TRUE(WriteWholeFile(path, "a much longer old content"));
	BPTR file = FOpen(path.c_str(), MODE_NEWFILE, 0);
	ASSERT_NE(file, ZERO);
	EXPECT_EQ(FWrite(file, "new", 3, 1), 1u);
	EXPECT_TRUE(FClose(file));
	EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(FileTest, ZeroLengthBlocksCountAndEmptyFileHasSizeZero)
{
	TempDir dir;
	std::string path = dir.Join("empty.md");
	BPTR file = FOpen(path.c_str(), MODE_NEWFILE, 0);
	ASSERT_NE(file, ZERO);
	// A block of 0 bytes still counts as one whole block written.
	EXPECT_EQ(FWrite(file, "", 0, 1), 1u);
	EXPECT_TRUE(FClose(file));
	// MODE_NEWFILE alone creates the file, even though no bytes reach it.
	ASSERT_TRUE(PathExists(path));

	file = FOpen(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	EXPECT_EQ(GetFileSize(file), 0);
	char unused = 'u';
	// A zero-length block reads as 1 and leaves the buffer untouched, which the 'u' sentinel
	// confirms.
	EXPECT_EQ(FRead(file, &unused, 0, 1), 1u);
	EXPECT_EQ(unused, 'u');
	FClose(file);
}

TEST(FileTest, MissingFileAndDirectoryFailWithTheirErrors)
{
	TempDir dir;
	// Cleared first so that a stale error left by an earlier call cannot satisfy the first check.
	SetIoErr(ERROR_NONE);
	EXPECT_EQ(FOpen(dir.Join("missing.md").c_str(), MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
	// A missing parent directory reports the same error as a missing file.
	EXPECT_EQ(FOpen(dir.Join("no/such/dir.md").c_str(), MODE_NEWFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
	EXPECT_EQ(FOpen(dir.Path().c_str(), MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_WRONG_TYPE);
	EXPECT_EQ(FOpen(dir.Path().c_str(), MODE_NEWFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_WRONG_TYPE);
	// An unknown mode number is refused with ERROR_BAD_NUMBER before anything is created, as the
	// following PathExists check confirms.
	EXPECT_EQ(FOpen(dir.Join("x").c_str(), 1234, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_BAD_NUMBER);
	EXPECT_FALSE(PathExists(dir.Join("x")));
}

TEST(FileTest, EachThreadKeepsItsOwnLastError)
{
	TempDir dir;
	SetIoErr(ERROR_NONE);
	EXPECT_EQ(FOpen(dir.Join("missing.md").c_str(), MODE_OLDFILE, 0), ZERO);
	ASSERT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
	int32 other_start = -1;
	int32 other_end = -1;
	// A fresh thread must start at ERROR_NONE even though this thread holds
	// ERROR_OBJECT_NOT_FOUND, and its own failure must stay within that thread.
	std::thread other([&]() {
		other_start = IoErr();
		(void) FOpen(dir.Path().c_str(), MODE_OLDFILE, 0);
		other_end = IoErr();
	});
	other.join();
	EXPECT_EQ(other_start, ERROR_NONE);
	EXPECT_EQ(other_end, ERROR_OBJECT_WRONG_TYPE);
	// The other thread's failure did not change what this one reports.
	EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
}

TEST(FileTest, CreatingInAPlaceThatRefusesEvenRootFailsCleanly)
{
	// procfs lets no one create files in a process directory.
	std::string path = "/proc/self/scrivlet-test.md";
	SetIoErr(ERROR_NONE);
	EXPECT_EQ(FOpen(path.c_str(), MODE_NEWFILE, 0), ZERO);
	// Only the fact that an error is set is checked; the exact code is not fixed.
	EXPECT_NE(IoErr(), ERROR_NONE);
	EXPECT_FALSE(PathExists(path));
}

// Runs in a child without root's rights: 0 when both writes were refused
// with ERROR_WRITE_PROTECTED.
int TryWritesWithoutRights(const std::string &read_only_file, const std::string &new_in_read_only_dir)
{
	// Supplementary groups are dropped first, then the group, then the user. After setuid gives up
	// root, the process may no longer change its group, so this order is required. Each distinct
	// exit code tells the parent which step went wrong.
	if (geteuid() == 0)
	{
		if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
		{
			return 10;
		}
	}
	// Also catches a run that started as root and is still root, where every permission check
	// would pass and the test would prove nothing.
	if (geteuid() == 0)
	{
		return 11;
	}
	BPTR file = FOpen(read_only_file.c_str(), MODE_NEWFILE, 0);
	if (file)
	{
		// Writing through the unexpected handle also changes the file, so the parent's "precious"
		// check fails as well.
		FWrite(file, "overwritten", 11, 1);
		FClose(file);
		return 1;
	}
	if (IoErr() != ERROR_WRITE_PROTECTED)
	{
		return 2;
	}
	file = FOpen(new_in_read_only_dir.c_str(), MODE_NEWFILE, 0);
	if (file)
	{
		FClose(file);
		return 3;
	}
	if (IoErr() != ERROR_WRITE_PROTECTED)
	{
		return 4;
	}
	return 0;
}

TEST(FileTest, WriteToReadOnlyFileAndDirectoryFailsAndChangesNothing)
{
	TempDir dir;
	// The child runs under another user and needs to enter the temporary directory to reach
	// locked_dir.
	ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
	std::string locked_dir = dir.Join("locked");
	ASSERT_EQ(mkdir(locked_dir.c_str(), 0755), 0);
	std::string read_only_file = locked_dir + "/keep.md";
	ASSERT_TRUE(WriteWholeFile(read_only_file, "precious"));
	ASSERT_EQ(chmod(read_only_file.c_str(), 0444), 0);
	// Made read-only only after keep.md is written, because from here on nothing can be created
	// inside it.
	ASSERT_EQ(chmod(locked_dir.c_str(), 0555), 0);
	std::string new_file = locked_dir + "/new.md";

	// Root passes every permission check, so the attempt runs in a child
	// that has given up root first.
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		// _exit hands the result over as the exit status and skips the test framework's exit
		// handlers in the forked copy.
		_exit(TryWritesWithoutRights(read_only_file, new_file));
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	// Makes sure the child ended normally and was not killed by a signal, before its status is
	// read.
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	// The parent confirms that the refused attempts left the file content and the directory as
	// they were.
	EXPECT_EQ(ReadWholeFile(read_only_file), "precious");
	EXPECT_FALSE(PathExists(new_file));
}

TEST(FileTest, WriteToAFullDeviceReportsNoWholeBlock)
{
	// On Linux, /dev/full accepts an open for writing but fails every write with ENOSPC.
	BPTR file = FOpen("/dev/full", MODE_NEWFILE, 0);
	ASSERT_NE(file, ZERO);
	SetIoErr(ERROR_NONE);
	EXPECT_EQ(FWrite(file, "0123456789", 10, 1), 0u);
	EXPECT_EQ(IoErr(), ERROR_DISK_FULL);
	FClose(file);
}

TEST(FileTest, SizesBeyondFourGigabytes)
{
	TempDir dir;
	std::string path = dir.Join("big.bin");
	int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(fd, 0);
	// 5 << 30 plus 3 is 5368709123 bytes, which is beyond what 32 bits can hold, so a size
	// truncated to 32 bits would not match.
	const off_t size = (static_cast<off_t>(5) << 30) + 3;
	int truncated = ftruncate(fd, size); // sparse: takes no space
	close(fd);
	// Checked only after close, so the descriptor is closed whether or not ftruncate succeeded.
	ASSERT_EQ(truncated, 0);
	BPTR file = FOpen(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	EXPECT_EQ(GetFileSize(file), static_cast<int64>(size));
	char buffer[8];
	// SIZE_MAX / 2 times 4 wraps around in size_t. FRead must refuse with ERROR_BAD_NUMBER instead
	// of reading into the 8-byte buffer.
	EXPECT_EQ(FRead(file, buffer, SIZE_MAX / 2, 4), 0u) << "block size times count overflows";
	EXPECT_EQ(IoErr(), ERROR_BAD_NUMBER);
	FClose(file);
}

TEST(FileTest, HandlesOfTheWrongKindAreRefused)
{
	TempDir dir;
	BPTR lock = Lock(dir.Path().c_str(), ACCESS_READ);
	ASSERT_NE(lock, ZERO);
	char buffer[4];
	// A directory lock is not a file handle, so the file calls reject it.
	EXPECT_EQ(FRead(lock, buffer, 1, 1), 0u);
	EXPECT_EQ(IoErr(), ERROR_ACTION_NOT_KNOWN);
	EXPECT_EQ(GetFileSize(lock), -1);
	EXPECT_EQ(GetFileSize(ZERO), -1);
	EXPECT_EQ(FRead(ZERO, buffer, 1, 1), 0u);
	// FClose refuses a lock, so the lock still has to be released with UnLock. A ZERO handle, by
	// contrast, closes successfully with nothing to do.
	EXPECT_FALSE(FClose(lock));
	UnLock(lock);
	EXPECT_TRUE(FClose(ZERO));
}

TEST(LockTest, NameFromLockGivesTheFullPathAndRespectsTheBufferSize)
{
	TempDir dir;
	// The space in the name checks that NameFromLock returns the name unchanged.
	std::string sub = dir.Join("sub dir");
	ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
	BPTR lock = Lock(sub.c_str(), ACCESS_READ);
	ASSERT_NE(lock, ZERO);
	char buffer[4096];
	ASSERT_TRUE(NameFromLock(lock, buffer, sizeof buffer));
	EXPECT_EQ(std::string(buffer), sub);

	// The duplicate has to stay usable after the original is released.
	BPTR copy = DupLock(lock);
	ASSERT_NE(copy, ZERO);
	UnLock(lock);
	ASSERT_TRUE(NameFromLock(copy, buffer, sizeof buffer));
	EXPECT_EQ(std::string(buffer), sub);

	// Exactly fitting, and one byte short.
	std::vector<char> exact(sub.size() + 1);
	EXPECT_TRUE(NameFromLock(copy, exact.data(), static_cast<uint32>(exact.size())));
	EXPECT_EQ(std::string(exact.data()), sub);
	std::vector<char> short_buffer(sub.size(), 'x');
	EXPECT_FALSE(NameFromLock(copy, short_buffer.data(), static_cast<uint32>(short_buffer.size())));
	EXPECT_EQ(short_buffer[0], '\0');
	EXPECT_EQ(IoErr(), ERROR_LINE_TOO_LONG);
	UnLock(copy);

	EXPECT_FALSE(NameFromLock(ZERO, buffer, sizeof buffer));
	EXPECT_EQ(Lock(dir.Join("missing").c_str(), ACCESS_READ), ZERO);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
	EXPECT_EQ(DupLock(ZERO), ZERO);
}

TEST(LockTest, RelativeNamesLockAgainstTheCurrentDirectory)
{
	TempDir dir;
	CwdGuard cwd;
	ASSERT_EQ(mkdir(dir.Join("docs").c_str(), 0755), 0);
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	char buffer[4096];
	// A relative name is resolved against the process's current directory, which was changed with
	// chdir just above.
	BPTR lock = Lock("docs", ACCESS_READ);
	ASSERT_NE(lock, ZERO);
	ASSERT_TRUE(NameFromLock(lock, buffer, sizeof buffer));
	EXPECT_EQ(std::string(buffer), dir.Join("docs"));
	UnLock(lock);
	// An empty name locks the current directory itself.
	lock = Lock("", ACCESS_READ);
	ASSERT_NE(lock, ZERO);
	ASSERT_TRUE(NameFromLock(lock, buffer, sizeof buffer));
	EXPECT_EQ(std::string(buffer), dir.Path());
	UnLock(lock);
}

TEST(CurrentDirTest, SwitchResolvesRelativeNamesAndRestores)
{
	CwdGuard cwd;
	TempDir dir;
	ASSERT_TRUE(WriteWholeFile(dir.Join("here.md"), "found"));
	BPTR lock = Lock(dir.Path().c_str(), ACCESS_READ);
	ASSERT_NE(lock, ZERO);

	// SetCurrentDir returns the lock that was current before, here the lock of the starting
	// directory.
	BPTR previous = SetCurrentDir(lock);
	ASSERT_NE(previous, ZERO) << "the start directory is a real lock";
	char buffer[4096];
	ASSERT_TRUE(NameFromLock(previous, buffer, sizeof buffer));
	EXPECT_EQ(std::string(buffer), cwd.Old());
	EXPECT_EQ(CurrentDirectory(), dir.Path());

	// "here.md" exists only in dir, so opening it succeeds only if relative names now resolve
	// there.
	BPTR file = FOpen("here.md", MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	char content[5];
	EXPECT_EQ(FRead(file, content, 5, 1), 1u);
	EXPECT_EQ(std::string(content, 5), "found");
	FClose(file);

	// The current lock cannot be released while it is current.
	UnLock(lock);
	// Switching back returns the lock that was current, the same value that was passed to UnLock
	// above. NameFromLock then shows that the lock was not freed.
	EXPECT_EQ(SetCurrentDir(previous), lock);
	EXPECT_EQ(CurrentDirectory(), cwd.Old());
	ASSERT_TRUE(NameFromLock(lock, buffer, sizeof buffer)) << "the lock must still be alive";
	UnLock(lock);
	// The start directory's lock stays usable even after an UnLock.
	UnLock(previous);
	EXPECT_EQ(SetCurrentDir(previous), previous);
}

TEST(CurrentDirTest, NullLockIsTheRootAndFailedSwitchChangesNothing)
{
	CwdGuard cwd;
	TempDir dir;
	// A ZERO lock makes the root directory current.
	BPTR start = SetCurrentDir(ZERO);
	EXPECT_EQ(CurrentDirectory(), "/");
	// Returns ZERO because the root, set by ZERO, was what was current.
	EXPECT_EQ(SetCurrentDir(start), ZERO);
	EXPECT_EQ(CurrentDirectory(), cwd.Old());

	ASSERT_TRUE(WriteWholeFile(dir.Join("plain.md"), "x"));
	BPTR file_lock = Lock(dir.Join("plain.md").c_str(), ACCESS_READ);
	ASSERT_NE(file_lock, ZERO);
	// A failed switch returns the lock that is still current (start) and leaves the directory
	// unchanged.
	EXPECT_EQ(SetCurrentDir(file_lock), start) << "a file cannot become the current directory";
	EXPECT_EQ(CurrentDirectory(), cwd.Old());
	EXPECT_EQ(IoErr(), ERROR_OBJECT_WRONG_TYPE);
	UnLock(file_lock);
}

std::string CaptureStdout(void (*body)())
{
	// Flushed first, so output already buffered in stdio does not end up in the capture file.
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	TempDir dir;
	std::string path = dir.Join("out");
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	// File descriptor 1 now points at the file, and the original is kept in `saved` for restoring
	// later.
	dup2(fd, STDOUT_FILENO);
	close(fd);
	body();
	// The second flush pushes body's buffered output into the file before stdout is pointed back.
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	return ReadWholeFile(path).value_or("<none>");
}

TEST(ConsoleTest, PutStrAndPrintfWriteToStandardOutput)
{
	// A lambda without captures converts to the plain function pointer that CaptureStdout takes.
	std::string out = CaptureStdout([]() {
		EXPECT_EQ(PutStr("Failed to open libs\n"), 0);
		// 48 is the number of characters printed, counting the closing newline.
		EXPECT_EQ(Printf("Failed to open library \"%s\" version %lu\n", "asl.library", 53ul), 48);
	});
	EXPECT_EQ(out, "Failed to open libs\nFailed to open library \"asl.library\" version 53\n");
}

} // namespace
