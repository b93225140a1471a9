// Reading whole texts with bounded memory, and the stamps that tell whether
// another program changed a file.
#include "dos_internal.h"

#include "platform/exec.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first block for input that does not tell its size: pipes, terminals
// and the files of /proc, which report a size of 0.
constexpr size_t S_FIRST_BLOCK_SIZE = 64 * 1024;

// The largest block a text needs: the longest text allowed and its zero.
constexpr uint64 S_MAX_BLOCK_SIZE = MAX_TEXT_LENGTH <= SIZE_MAX ? MAX_TEXT_LENGTH : SIZE_MAX;

void FillStamp(const struct stat &status, struct FileStamp *stamp_p)
{
	stamp_p->fs_device = static_cast<uint64>(status.st_dev);
	stamp_p->fs_inode = static_cast<uint64>(status.st_ino);
	stamp_p->fs_size = static_cast<int64>(status.st_size);
	stamp_p->fs_seconds = static_cast<int64>(status.st_mtim.tv_sec);
	stamp_p->fs_nanoseconds = static_cast<int64>(status.st_mtim.tv_nsec);
}

// One read of at most `size` bytes, repeated when a signal cut it short.
ssize_t ReadSome(int fd, char *buffer_p, size_t size)
{
	if (size > static_cast<size_t>(SSIZE_MAX))
	{
		size = static_cast<size_t>(SSIZE_MAX);
	}
	ssize_t got;
	do
	{
		got = read(fd, buffer_p, size);
	} while (got < 0 && errno == EINTR);
	if (got < 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
	}
	return got;
}

// The bytes a regular file holds from the current position on; 0 when the
// input does not say (or says 0, as the files of /proc do).
uint64 BytesAhead(int fd)
{
	struct stat status;
	if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
	{
		return 0;
	}
	const uint64 size = static_cast<uint64>(status.st_size);
	const off_t position = lseek(fd, 0, SEEK_CUR);
	if (position <= 0)
	{
		return size;
	}
	return static_cast<uint64>(position) < size ? size - static_cast<uint64>(position) : 0;
}

// Reads `fd` to its end into a new block, `expected` being the bytes it
// says it holds (0 when it does not say).
STRPTR ReadTextAhead(int fd, uint64 expected, size_t *length_p)
{
	if (expected >= MAX_TEXT_LENGTH || expected >= S_MAX_BLOCK_SIZE)
	{
		// Refused on its size alone: reading it would only fill memory.
		SetIoErr(ERROR_OBJECT_TOO_LARGE);
		return nullptr;
	}
	// A file that tells its size gets a block of exactly that size and its
	// zero; the end is then confirmed with a read of one byte.
	size_t capacity = expected > 0 ? static_cast<size_t>(expected) + 1 : S_FIRST_BLOCK_SIZE;
	char *text_s = static_cast<char *>(AllocVecTagList64(capacity, nullptr));
	if (!text_s)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	size_t length = 0;
	int32 error = ERROR_NONE;
	for (;;)
	{
		if (length + 1 == capacity)
		{
			char probe;
			ssize_t got = ReadSome(fd, &probe, 1);
			if (got < 0)
			{
				error = IoErr();
				break;
			}
			if (got == 0)
			{
				break;
			}
			if (probe == '\0')
			{
				error = ERROR_NOT_TEXT;
				break;
			}
			if (capacity >= S_MAX_BLOCK_SIZE)
			{
				error = ERROR_OBJECT_TOO_LARGE;
				break;
			}
			const size_t bigger = static_cast<uint64>(capacity) * 2 < S_MAX_BLOCK_SIZE ? capacity * 2 : static_cast<size_t>(S_MAX_BLOCK_SIZE);
			char *bigger_s = static_cast<char *>(AllocVecTagList64(bigger, nullptr));
			if (!bigger_s)
			{
				error = ERROR_NO_FREE_STORE;
				break;
			}
			std::memcpy(bigger_s, text_s, length);
			FreeVec(text_s);
			text_s = bigger_s;
			capacity = bigger;
			text_s[length++] = probe;
			continue;
		}
		ssize_t got = ReadSome(fd, text_s + length, capacity - 1 - length);
		if (got < 0)
		{
			error = IoErr();
			break;
		}
		if (got == 0)
		{
			break;
		}
		// Checked as it arrives, so that endless zeros (/dev/zero) end the
		// reading at their first block.
		if (std::memchr(text_s + length, '\0', static_cast<size_t>(got)))
		{
			error = ERROR_NOT_TEXT;
			break;
		}
		length += static_cast<size_t>(got);
	}
	if (error != ERROR_NONE)
	{
		FreeVec(text_s);
		SetIoErr(error);
		return nullptr;
	}
	text_s[length] = '\0';
	if (length_p)
	{
		*length_p = length;
	}
	return text_s;
}

} // namespace

extern "C" {

STRPTR ReadWholeText(BPTR file, size_t *length_p)
{
	if (length_p)
	{
		*length_p = 0;
	}
	if (!file || file->dh_kind != DHK_FILE)
	{
		SetIoErr(file ? ERROR_ACTION_NOT_KNOWN : ERROR_INVALID_LOCK);
		return nullptr;
	}
	return ReadTextAhead(file->dh_fd, BytesAhead(file->dh_fd), length_p);
}

STRPTR ReadTextFile(CONST_STRPTR path, size_t *length_p, struct FileStamp *stamp_p)
{
	if (length_p)
	{
		*length_p = 0;
	}
	BPTR file = FOpenPath(path, MODE_OLDFILE, 0);
	if (!file)
	{
		return nullptr;
	}
	struct stat status;
	if (fstat(file->dh_fd, &status) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		FClose(file);
		return nullptr;
	}
	if (!S_ISREG(status.st_mode))
	{
		FClose(file);
		SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		return nullptr;
	}
	if (stamp_p)
	{
		// Taken before reading: a change made while the file is read makes
		// the stamp differ from the file's later one, never hides it.
		FillStamp(status, stamp_p);
	}
	// Just opened, the file is read from its start: all it holds is ahead.
	STRPTR text_s = ReadTextAhead(file->dh_fd, status.st_size > 0 ? static_cast<uint64>(status.st_size) : 0, length_p);
	const int32 error = IoErr();
	FClose(file);
	if (!text_s)
	{
		SetIoErr(error);
	}
	return text_s;
}

BOOL GetFileStamp(BPTR file, struct FileStamp *stamp_p)
{
	if (!file || file->dh_kind != DHK_FILE || !stamp_p)
	{
		SetIoErr(file ? ERROR_ACTION_NOT_KNOWN : ERROR_INVALID_LOCK);
		return FALSE;
	}
	struct stat status;
	if (fstat(file->dh_fd, &status) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		return FALSE;
	}
	FillStamp(status, stamp_p);
	return TRUE;
}

BOOL ExamineFileStamp(CONST_STRPTR path, struct FileStamp *stamp_p)
{
	if (!path || !*path || !stamp_p)
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return FALSE;
	}
	struct stat status;
	if (stat(path, &status) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		return FALSE;
	}
	FillStamp(status, stamp_p);
	return TRUE;
}

BOOL SameFileStamp(const struct FileStamp *a_p, const struct FileStamp *b_p)
{
	if (!a_p || !b_p)
	{
		return FALSE;
	}
	return a_p->fs_device == b_p->fs_device && a_p->fs_inode == b_p->fs_inode && a_p->fs_size == b_p->fs_size &&
			a_p->fs_seconds == b_p->fs_seconds && a_p->fs_nanoseconds == b_p->fs_nanoseconds
		? TRUE
		: FALSE;
}

} // extern "C"
