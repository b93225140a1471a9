// Names that are paths and nothing else, whole texts read with bounded
// memory, and the stamps that show another program's change to a file.
#include "platform/dos.h"
#include "platform/exec.h"
#include "exec_internal.h"
#include "platform_test_support.h"
#include "url_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Makes `path` the current directory while it lives.
class InDirectory
{
public:
	explicit InDirectory(const std::string &path)
	{
		id_previous_fd = open(".", O_RDONLY | O_DIRECTORY);
		id_ok_flag = id_previous_fd >= 0 && chdir(path.c_str()) == 0;
	}
	~InDirectory()
	{
		if (id_previous_fd >= 0)
		{
			(void) fchdir(id_previous_fd);
			close(id_previous_fd);
		}
	}
	InDirectory(const InDirectory &) = delete;
	InDirectory &operator=(const InDirectory &) = delete;
	bool id_ok_flag = false;

private:
	int id_previous_fd = -1;
};

std::vector<size_t> s_requests;
size_t s_refuse_from = SIZE_MAX;

BOOL WatchAllocation(size_t size)
{
	s_requests.push_back(size);
	return size < s_refuse_from ? TRUE : FALSE;
}

// Records the allocator's requests while it lives; requests of
// `refuse_from` bytes or more fail.
class AllocationWatch
{
public:
	explicit AllocationWatch(size_t refuse_from = SIZE_MAX)
	{
		s_requests.clear();
		s_refuse_from = refuse_from;
		SetAllocFaultHook(WatchAllocation);
	}
	~AllocationWatch()
	{
		SetAllocFaultHook(nullptr);
		s_refuse_from = SIZE_MAX;
	}
	size_t Largest() const
	{
		return s_requests.empty() ? 0 : *std::max_element(s_requests.begin(), s_requests.end());
	}
};

bool MakeSparseFile(const std::string &path, off_t size)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0)
	{
		return false;
	}
	const bool ok_flag = ftruncate(fd, size) == 0;
	close(fd);
	return ok_flag;
}

// Reads the path whole and hands the text over as a string ("" on failure).
std::string ReadText(const std::string &path)
{
	size_t length = 0;
	STRPTR text_s = ReadTextFile(path.c_str(), &length, nullptr);
	std::string text = text_s ? std::string(text_s, length) : std::string();
	FreeVec(text_s);
	return text;
}

// ---- Names --------------------------------------------------------------------

TEST(PathNameTest, NamesLikeDevicesAreFilesForFOpenPathOnly)
{
	TempDir dir;
	InDirectory here(dir.Path());
	ASSERT_TRUE(here.id_ok_flag);
	ASSERT_EQ(mkdir("URL:file=sub", 0755), 0);
	ASSERT_TRUE(WriteWholeFile(dir.Join("URL:file=sub/evil.md"), "evil"));
	ASSERT_TRUE(WriteWholeFile(dir.Join("URL:NIL:"), "nil"));
	ASSERT_TRUE(WriteWholeFile(dir.Join("url:NIL:"), "small nil"));
	URLRecorder recorder;

	const struct
	{
		const char *c_name_s;
		const char *c_text_s;
	} cases[] = {
		{"URL:file=sub/evil.md", "evil"},
		{"URL:NIL:", "nil"},
		{"url:NIL:", "small nil"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.c_name_s);
		BPTR file = FOpenPath(c.c_name_s, MODE_OLDFILE, 0);
		ASSERT_NE(file, ZERO);
		char buffer[16] = {};
		EXPECT_EQ(FRead(file, buffer, std::strlen(c.c_text_s), 1), 1u);
		EXPECT_STREQ(buffer, c.c_text_s);
		EXPECT_TRUE(FClose(file));
		EXPECT_EQ(ReadText(c.c_name_s), c.c_text_s);
	}
	EXPECT_TRUE(recorder.ur_calls.empty());

	// The program's own hand-over still reaches the browser through FOpen.
	BPTR check = FOpen("URL:NIL:", MODE_OLDFILE, 0);
	ASSERT_NE(check, ZERO);
	FClose(check);
	ASSERT_EQ(recorder.ur_calls.size(), 1u);
	EXPECT_EQ(recorder.ur_calls[0].ho_action, static_cast<uint32>(URLA_CHECK));
}

// ---- Whole texts ---------------------------------------------------------------

TEST(WholeTextTest, AFileOfKnownSizeComesInOneExactBlock)
{
	TempDir dir;
	const std::string text(100000, 'x');
	ASSERT_TRUE(WriteWholeFile(dir.Join("a.md"), text));
	size_t length = 0;
	STRPTR text_s;
	{
		AllocationWatch watch;
		text_s = ReadTextFile(dir.Join("a.md").c_str(), &length, nullptr);
		// The text's block, and nothing but the small handle besides it.
		EXPECT_EQ(watch.Largest(), text.size() + 1);
		EXPECT_EQ(std::count_if(s_requests.begin(), s_requests.end(), [](size_t size) { return size > 1024; }), 1);
	}
	ASSERT_NE(text_s, nullptr);
	ASSERT_EQ(length, text.size());
	EXPECT_EQ(text_s[length], '\0');
	EXPECT_EQ(std::string(text_s, length), text);
	FreeVec(text_s);

	ASSERT_TRUE(WriteWholeFile(dir.Join("empty.md"), ""));
	text_s = ReadTextFile(dir.Join("empty.md").c_str(), &length, nullptr);
	ASSERT_NE(text_s, nullptr);
	EXPECT_EQ(length, 0u);
	EXPECT_EQ(text_s[0], '\0');
	FreeVec(text_s);
}

TEST(WholeTextTest, FilesWhoseSizeReadsZeroAreReadToTheirEnd)
{
	TempDir dir;
	ASSERT_EQ(symlink("/proc/self/status", dir.Join("status").c_str()), 0);
	for (const std::string &path : {std::string("/proc/self/status"), dir.Join("status")})
	{
		SCOPED_TRACE(path);
		struct stat status;
		ASSERT_EQ(stat(path.c_str(), &status), 0);
		ASSERT_EQ(status.st_size, 0);
		const std::string text = ReadText(path);
		EXPECT_EQ(text.rfind("Name:", 0), 0u) << text;
		EXPECT_NE(text.find("\nPid:\t" + std::to_string(getpid()) + "\n"), std::string::npos) << text;
	}
}

TEST(WholeTextTest, WhatCannotBeATextIsRefused)
{
	TempDir dir;
	ASSERT_TRUE(WriteWholeFile(dir.Join("nul.md"), std::string("text\0more", 9)));
	ASSERT_EQ(mkdir(dir.Join("folder").c_str(), 0755), 0);
	ASSERT_EQ(mkfifo(dir.Join("fifo").c_str(), 0644), 0);
	const struct
	{
		std::string c_path;
		int32 c_error;
	} cases[] = {
		{dir.Join("nul.md"), ERROR_NOT_TEXT},
		{dir.Join("missing.md"), ERROR_OBJECT_NOT_FOUND},
		{dir.Join("folder"), ERROR_OBJECT_WRONG_TYPE},
		// Pipes and devices could block or never end.
		{dir.Join("fifo"), ERROR_OBJECT_WRONG_TYPE},
		{"/dev/zero", ERROR_OBJECT_WRONG_TYPE},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.c_path);
		size_t length = 99;
		SetIoErr(ERROR_NONE);
		EXPECT_EQ(ReadTextFile(c.c_path.c_str(), &length, nullptr), nullptr);
		EXPECT_EQ(IoErr(), c.c_error);
		EXPECT_EQ(length, 0u);
	}
}

TEST(WholeTextTest, FourGibibytesAreRefusedBeforeAnyMemoryIsAskedFor)
{
	TempDir dir;
	ASSERT_TRUE(MakeSparseFile(dir.Join("big.md"), static_cast<off_t>(MAX_TEXT_LENGTH)));
	ASSERT_TRUE(MakeSparseFile(dir.Join("just under.md"), static_cast<off_t>(MAX_TEXT_LENGTH - 1)));
	AllocationWatch watch(static_cast<size_t>(1) << 30);

	size_t length = 0;
	EXPECT_EQ(ReadTextFile(dir.Join("big.md").c_str(), &length, nullptr), nullptr);
	EXPECT_EQ(IoErr(), ERROR_OBJECT_TOO_LARGE);
	EXPECT_LT(watch.Largest(), static_cast<size_t>(1) << 20);

	// One byte less is a text: its block is asked for (and refused here).
	EXPECT_EQ(ReadTextFile(dir.Join("just under.md").c_str(), &length, nullptr), nullptr);
	EXPECT_EQ(IoErr(), ERROR_NO_FREE_STORE);
	EXPECT_EQ(watch.Largest(), static_cast<size_t>(MAX_TEXT_LENGTH));
}

// A pipe that writes `prefix` and then, with `zeros_flag`, zeros until the
// reader goes away; reading the other end is standard input while it lives.
class PipedInput
{
public:
	PipedInput(const std::string &prefix, bool zeros_flag)
	{
		// The writer learns that the reader went away from its write.
		std::signal(SIGPIPE, SIG_IGN);
		int fds[2];
		if (pipe(fds) != 0)
		{
			return;
		}
		pi_saved_fd = dup(STDIN_FILENO);
		dup2(fds[0], STDIN_FILENO);
		close(fds[0]);
		const int write_fd = fds[1];
		pi_writer = std::thread([write_fd, prefix, zeros_flag, this]() {
			size_t done = 0;
			while (done < prefix.size())
			{
				ssize_t got = write(write_fd, prefix.data() + done, prefix.size() - done);
				if (got <= 0)
				{
					break;
				}
				done += static_cast<size_t>(got);
			}
			const std::string zeros(4096, '\0');
			// At most 64 MiB, so that a reader that never stops fails the test
			// instead of hanging it.
			for (size_t i = 0; zeros_flag && i < 16384; ++i)
			{
				if (write(write_fd, zeros.data(), zeros.size()) <= 0)
				{
					break;
				}
				pi_zeros_written += zeros.size();
			}
			close(write_fd);
		});
	}
	~PipedInput()
	{
		// Whatever is left unread goes with the pipe: the writer ends.
		if (pi_saved_fd >= 0)
		{
			dup2(pi_saved_fd, STDIN_FILENO);
			close(pi_saved_fd);
		}
		if (pi_writer.joinable())
		{
			pi_writer.join();
		}
	}
	PipedInput(const PipedInput &) = delete;
	PipedInput &operator=(const PipedInput &) = delete;
	void Finish()
	{
		if (pi_saved_fd >= 0)
		{
			dup2(pi_saved_fd, STDIN_FILENO);
			close(pi_saved_fd);
			pi_saved_fd = -1;
		}
		if (pi_writer.joinable())
		{
			pi_writer.join();
		}
	}
	size_t pi_zeros_written = 0;

private:
	int pi_saved_fd = -1;
	std::thread pi_writer;
};

TEST(WholeTextTest, StandardInputIsReadToItsEndAndStaysOpen)
{
	std::string text;
	for (int i = 0; text.size() < 300000; ++i)
	{
		text += "line " + std::to_string(i) + "\n";
	}
	PipedInput input(text, false);
	size_t length = 0;
	STRPTR text_s = ReadWholeText(Input(), &length);
	ASSERT_NE(text_s, nullptr);
	EXPECT_EQ(std::string(text_s, length), text);
	FreeVec(text_s);
	EXPECT_TRUE(FClose(Input()));
	EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
	input.Finish();
}

TEST(WholeTextTest, ZerosOnStandardInputEndTheReadingAtOnce)
{
	PipedInput input("# a text, then zeros without end\n", true);
	size_t length = 0;
	SetIoErr(ERROR_NONE);
	EXPECT_EQ(ReadWholeText(Input(), &length), nullptr);
	EXPECT_EQ(IoErr(), ERROR_NOT_TEXT);
	input.Finish();
	// The writer got rid of what the pipe holds and what one read takes.
	EXPECT_LT(input.pi_zeros_written, static_cast<size_t>(1) << 20);
}

// ---- File stamps ---------------------------------------------------------------

TEST(FileStampTest, EveryKindOfChangeShows)
{
	TempDir dir;
	const std::string path = dir.Join("doc.md");
	ASSERT_TRUE(WriteWholeFile(path, "first"));
	struct FileStamp read_stamp;
	size_t length = 0;
	FreeVec(ReadTextFile(path.c_str(), &length, &read_stamp));
	struct FileStamp now;
	ASSERT_TRUE(ExamineFileStamp(path.c_str(), &now));
	EXPECT_TRUE(SameFileStamp(&read_stamp, &now));
	BPTR file = FOpenPath(path.c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(file, ZERO);
	ASSERT_TRUE(GetFileStamp(file, &now));
	FClose(file);
	EXPECT_TRUE(SameFileStamp(&read_stamp, &now));

	struct stat status;
	ASSERT_EQ(stat(path.c_str(), &status), 0);
	const decltype(stat::st_atim) same_times[2] = {status.st_atim, status.st_mtim};

	// Another size; the same size a nanosecond later; the same size and time
	// in another file put in its place.
	ASSERT_TRUE(WriteWholeFile(path, "second"));
	ASSERT_TRUE(ExamineFileStamp(path.c_str(), &now));
	EXPECT_FALSE(SameFileStamp(&read_stamp, &now));

	ASSERT_TRUE(WriteWholeFile(path, "first"));
	decltype(stat::st_atim) later[2] = {status.st_atim, status.st_mtim};
	later[1].tv_nsec = (later[1].tv_nsec + 1) % 1000000000;
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
	ASSERT_TRUE(ExamineFileStamp(path.c_str(), &now));
	EXPECT_EQ(now.fs_size, read_stamp.fs_size);
	EXPECT_FALSE(SameFileStamp(&read_stamp, &now));

	const std::string other = dir.Join("other.md");
	ASSERT_TRUE(WriteWholeFile(other, "first"));
	ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), same_times, 0), 0);
	ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
	ASSERT_TRUE(ExamineFileStamp(path.c_str(), &now));
	EXPECT_EQ(now.fs_size, read_stamp.fs_size);
	EXPECT_EQ(now.fs_seconds, read_stamp.fs_seconds);
	EXPECT_EQ(now.fs_nanoseconds, read_stamp.fs_nanoseconds);
	EXPECT_FALSE(SameFileStamp(&read_stamp, &now));

	ASSERT_EQ(unlink(path.c_str()), 0);
	EXPECT_FALSE(ExamineFileStamp(path.c_str(), &now));
	EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);
}

} // namespace
