// Files, locks, the current directory, errors and console output.
#include "dos_internal.h"

#include "debugging_utils.h"
#include "platform/exec.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each thread has its own last error, as each task has on the original
// system: a file call failing in one thread must not change what IoErr
// tells another that is about to report its own failure.
thread_local int32 s_io_err = ERROR_NONE;

// The process's current-directory lock as the dos calls see it. It starts
// as the lock on the directory the program was started in, made the first
// time it is needed.
BPTR s_current_dir = ZERO;
// Set by the first EnsureCurrentDirKnown even if getcwd fails. s_current_dir then stays ZERO, and
// the lookup is not tried again.
bool s_current_dir_known = false;

// A case-insensitive test for a leading "URL:". The && chain stops at the first mismatch, so a
// shorter name ends at its terminator.
bool IsURLName(CONST_STRPTR name_s)
{
	return (name_s[0] == 'U' || name_s[0] == 'u') && (name_s[1] == 'R' || name_s[1] == 'r') &&
		(name_s[2] == 'L' || name_s[2] == 'l') && name_s[3] == ':';
}

// The absolute path of an open descriptor: the system's own record of it
// where it has one, else the name resolved now.
char *PathOfDescriptor(int fd, CONST_STRPTR name_s)
{
	char link_s[64];
	std::snprintf(link_s, sizeof link_s, "/proc/self/fd/%d", fd);
	char target_s[PATH_MAX + 1];
	// readlink writes no terminator, so the length is passed on explicitly. A target that does not
	// begin with '/' is no filesystem path, and realpath is used instead.
	ssize_t length = readlink(link_s, target_s, PATH_MAX);
	if (length > 0 && target_s[0] == '/')
	{
		return CopyStringVec(target_s, static_cast<size_t>(length));
	}
	char *resolved_s = realpath(name_s, nullptr);
	if (!resolved_s)
	{
		return nullptr;
	}
	char *copy_s = CopyStringVec(resolved_s, std::strlen(resolved_s));
	std::free(resolved_s);
	return copy_s;
}

// O_PATH opens without read access, so directories and unreadable files can still be locked. The
// handle keeps the descriptor and the absolute path for DupLock and NameFromLock.
BPTR MakeLock(CONST_STRPTR name_s)
{
	if (!name_s)
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return ZERO;
	}
	// An empty name is the current directory itself.
	CONST_STRPTR path_s = name_s[0] ? name_s : ".";
	int fd = open(path_s, O_PATH | O_CLOEXEC);
	if (fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		return ZERO;
	}
	struct DosHandle *lock_p = AllocateDosHandle(DHK_LOCK, fd);
	if (!lock_p)
	{
		close(fd);
		return ZERO;
	}
	lock_p->dh_path_s = PathOfDescriptor(fd, path_s);
	if (!lock_p->dh_path_s)
	{
		// When errno is 0, ENOMEM is used instead, so the error becomes ERROR_NO_FREE_STORE.
		SetIoErrFromErrno(errno ? errno : ENOMEM, ERROR_READ_PROTECTED);
		FreeDosHandle(lock_p);
		return ZERO;
	}
	return lock_p;
}

void EnsureCurrentDirKnown()
{
	if (s_current_dir_known)
	{
		return;
	}
	s_current_dir_known = true;
	char cwd_s[PATH_MAX + 1];
	if (getcwd(cwd_s, sizeof cwd_s))
	{
		s_current_dir = MakeLock(cwd_s);
		if (s_current_dir)
		{
			// Marked permanent so UnLock leaves it alone.
			s_current_dir->dh_permanent_flag = TRUE;
		}
	}
	else
	{
		DB_LOG("The start directory is gone; the current directory is the null lock\n");
	}
}

// Reads or writes until all `total` bytes moved, the file ended or an error
// came; returns the bytes moved.
size_t TransferAll(int fd, char *buffer_p, const char *source_p, size_t total, bool write_flag)
{
	size_t done = 0;
	while (done < total)
	{
		size_t chunk = total - done;
		// A single read or write is capped at SSIZE_MAX bytes so its result fits in ssize_t.
		if (chunk > static_cast<size_t>(SSIZE_MAX))
		{
			chunk = static_cast<size_t>(SSIZE_MAX);
		}
		ssize_t moved = write_flag ? write(fd, source_p + done, chunk) : read(fd, buffer_p + done, chunk);
		if (moved < 0)
		{
			// An interrupted call is retried and moves nothing.
			if (errno == EINTR)
			{
				continue;
			}
			SetIoErrFromErrno(errno, write_flag ? ERROR_WRITE_PROTECTED : ERROR_READ_PROTECTED);
			break;
		}
		if (moved == 0)
		{
			// For a read, 0 means end of file: the loop stops and IoErr is left as it was.
			if (write_flag)
			{
				// A write that moves nothing would loop for ever.
				SetIoErr(ERROR_DISK_FULL);
			}
			break;
		}
		done += static_cast<size_t>(moved);
	}
	return done;
}

// A null handle gives ERROR_INVALID_LOCK, a lock gives ERROR_ACTION_NOT_KNOWN, and a
// block_size*count that would overflow gives ERROR_BAD_NUMBER. Example: block 8 with count
// SIZE_MAX/8+1 is refused.
bool CheckTransfer(BPTR file, size_t block_size, size_t count, size_t *total_p)
{
	if (!file || file->dh_kind != DHK_FILE)
	{
		SetIoErr(file ? ERROR_ACTION_NOT_KNOWN : ERROR_INVALID_LOCK);
		return false;
	}
	if (block_size != 0 && count > SIZE_MAX / block_size)
	{
		SetIoErr(ERROR_BAD_NUMBER);
		return false;
	}
	*total_p = block_size * count;
	return true;
}

} // namespace

// Sets IoErr and also returns the code. Example: EACCES on an open for reading gives
// ERROR_READ_PROTECTED; any errno not listed gives ERROR_IO.
int32 SetIoErrFromErrno(int error_number, int32 protection_error)
{
	int32 error;
	switch (error_number)
	{
	case ENOENT:
	case ENOTDIR:
	case ELOOP:
		error = ERROR_OBJECT_NOT_FOUND;
		break;
	case EACCES:
	case EPERM:
		error = protection_error;
		break;
	case EROFS:
	case ETXTBSY:
		error = ERROR_WRITE_PROTECTED;
		break;
	case ENOSPC:
	case EDQUOT:
	case EFBIG:
		error = ERROR_DISK_FULL;
		break;
	case EISDIR:
		error = ERROR_OBJECT_WRONG_TYPE;
		break;
	case ENOMEM:
		error = ERROR_NO_FREE_STORE;
		break;
	case ENAMETOOLONG:
		error = ERROR_NAME_TOO_LONG;
		break;
	default:
		error = ERROR_IO;
		break;
	}
	SetIoErr(error);
	return error;
}

struct DosHandle *AllocateDosHandle(uint32 kind, int fd)
{
	// Zero-filled, so dh_path_s starts null and the permanent flag starts off.
	struct DosHandle *handle_p = static_cast<struct DosHandle *>(AllocVecTags(sizeof(struct DosHandle), AVT_ClearWithValue, (IPTR) 0, TAG_DONE));
	if (!handle_p)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	handle_p->dh_kind = kind;
	handle_p->dh_fd = fd;
	return handle_p;
}

void FreeDosHandle(struct DosHandle *handle_p)
{
	if (!handle_p)
	{
		return;
	}
	// A negative descriptor means it is already closed, as FClose marks it.
	if (handle_p->dh_fd >= 0)
	{
		close(handle_p->dh_fd);
	}
	FreeVec(handle_p->dh_path_s);
	FreeVec(handle_p);
}

char *CopyStringVec(const char *text_s, size_t length)
{
	// Capped because AllocVecTags takes a uint32 size, and that size includes the terminator.
	if (length >= UINT32_MAX)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	char *copy_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(length + 1), TAG_DONE));
	if (!copy_s)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	std::memcpy(copy_s, text_s, length);
	copy_s[length] = '\0';
	return copy_s;
}

extern "C" {

int32 IoErr(void)
{
	return s_io_err;
}

int32 SetIoErr(int32 error)
{
	int32 previous = s_io_err;
	s_io_err = error;
	return previous;
}

// A name starting with URL: goes to OpenURLHandle without the four-character prefix; "url:x" is
// passed as "x".
BPTR FOpen(CONST_STRPTR name, int32 mode, int32 buffer_size)
{
	if (name && IsURLName(name))
	{
		return OpenURLHandle(name + 4, mode);
	}
	return FOpenPath(name, mode, buffer_size);
}

// buffer_size is not used: nothing is buffered, and each FRead or FWrite goes straight to the
// descriptor.
BPTR FOpenPath(CONST_STRPTR name, int32 mode, int32 buffer_size)
{
	(void) buffer_size;
	if (!name)
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return ZERO;
	}
	int flags;
	switch (mode)
	{
	case MODE_OLDFILE:
		// Non-blocking only while opening: a named pipe must not hang us.
		flags = O_RDONLY | O_NONBLOCK;
		break;
	case MODE_NEWFILE:
		flags = O_WRONLY | O_CREAT | O_TRUNC;
		break;
	case MODE_READWRITE:
		flags = O_RDWR | O_CREAT;
		break;
	default:
		SetIoErr(ERROR_BAD_NUMBER);
		return ZERO;
	}
	int fd;
	do
	{
		// The process umask reduces 0666 for newly created files.
		fd = open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
	} while (fd < 0 && errno == EINTR);
	if (fd < 0)
	{
		SetIoErrFromErrno(errno, mode == MODE_OLDFILE ? ERROR_READ_PROTECTED : ERROR_WRITE_PROTECTED);
		return ZERO;
	}
	struct stat status;
	// A directory can be opened read-only, so it is rejected here with ERROR_OBJECT_WRONG_TYPE.
	if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
	{
		SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		close(fd);
		return ZERO;
	}
	// A regular file's reads never wait on O_NONBLOCK's account: only what
	// can block (a pipe, a terminal) is set back to blocking reads.
	if ((flags & O_NONBLOCK) && !S_ISREG(status.st_mode))
	{
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	}
	struct DosHandle *file_p = AllocateDosHandle(DHK_FILE, fd);
	if (!file_p)
	{
		close(fd);
		return ZERO;
	}
	return file_p;
}

// A null handle counts as success. The handle is freed even when close reports an error, and an
// EINTR from close is not counted as a failure.
BOOL FClose(BPTR file)
{
	if (!file)
	{
		return TRUE;
	}
	if (file->dh_kind == DHK_LOCK)
	{
		DB_LOG("FClose called on a lock; use UnLock\n");
		SetIoErr(ERROR_ACTION_NOT_KNOWN);
		return FALSE;
	}
	if (file->dh_permanent_flag)
	{
		// Standard input stays open for the rest of the program.
		return TRUE;
	}
	BOOL result = TRUE;
	if (file->dh_fd >= 0)
	{
		if (close(file->dh_fd) != 0 && errno != EINTR)
		{
			SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
			result = FALSE;
		}
		// Set to -1 so FreeDosHandle does not close the descriptor a second time.
		file->dh_fd = -1;
	}
	FreeDosHandle(file);
	return result;
}

BPTR Input(void)
{
	// A static handle marked permanent, so FClose returns TRUE without closing standard input.
	static struct DosHandle s_input = {DHK_FILE, STDIN_FILENO, nullptr, TRUE};
	return &s_input;
}

// Only regular files have a size here; pipes and terminals give -1 with ERROR_OBJECT_WRONG_TYPE.
int64 GetFileSize(BPTR file)
{
	if (!file || file->dh_kind != DHK_FILE)
	{
		SetIoErr(file ? ERROR_ACTION_NOT_KNOWN : ERROR_INVALID_LOCK);
		return -1;
	}
	struct stat status;
	if (fstat(file->dh_fd, &status) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		return -1;
	}
	if (!S_ISREG(status.st_mode))
	{
		SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		return -1;
	}
	return static_cast<int64>(status.st_size);
}

size_t FRead(BPTR file, APTR buffer, size_t block_size, size_t count)
{
	size_t total;
	if (!CheckTransfer(file, block_size, count, &total))
	{
		return 0;
	}
	// With zero-sized blocks nothing moves, and count is returned as if every block had been
	// transferred.
	if (block_size == 0)
	{
		return count;
	}
	size_t done = TransferAll(file->dh_fd, static_cast<char *>(buffer), nullptr, total, false);
	// Partial blocks are not counted. Example: block 4, count 3 and 10 bytes read gives 2.
	return done / block_size;
}

size_t FWrite(BPTR file, const void *buffer, size_t block_size, size_t count)
{
	size_t total;
	if (!CheckTransfer(file, block_size, count, &total))
	{
		return 0;
	}
	if (block_size == 0)
	{
		return count;
	}
	size_t done = TransferAll(file->dh_fd, nullptr, static_cast<const char *>(buffer), total, true);
	return done / block_size;
}

// The access mode is only validated; both modes make the same O_PATH lock.
BPTR Lock(CONST_STRPTR name, int32 access_mode)
{
	if (access_mode != ACCESS_READ && access_mode != ACCESS_WRITE)
	{
		SetIoErr(ERROR_BAD_NUMBER);
		return ZERO;
	}
	return MakeLock(name);
}

void UnLock(BPTR lock)
{
	if (!lock)
	{
		return;
	}
	if (lock->dh_kind != DHK_LOCK)
	{
		DB_LOG("UnLock called on an open file; use FClose\n");
		return;
	}
	if (lock->dh_permanent_flag)
	{
		return;
	}
	// The lock that is the current directory is held by the dos layer. It can be unlocked only
	// after SetCurrentDir replaces it.
	if (s_current_dir_known && lock == s_current_dir)
	{
		DB_LOG("UnLock refused for the current directory's lock\n");
		return;
	}
	FreeDosHandle(lock);
}

BPTR DupLock(BPTR lock)
{
	if (!lock || lock->dh_kind != DHK_LOCK)
	{
		SetIoErr(ERROR_INVALID_LOCK);
		return ZERO;
	}
	// The descriptor is duplicated, so the copy can be unlocked independently of the original
	// lock.
	int fd = fcntl(lock->dh_fd, F_DUPFD_CLOEXEC, 0);
	if (fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		return ZERO;
	}
	struct DosHandle *copy_p = AllocateDosHandle(DHK_LOCK, fd);
	if (!copy_p)
	{
		close(fd);
		return ZERO;
	}
	copy_p->dh_path_s = CopyStringVec(lock->dh_path_s, std::strlen(lock->dh_path_s));
	if (!copy_p->dh_path_s)
	{
		FreeDosHandle(copy_p);
		return ZERO;
	}
	return copy_p;
}

// Returns the previous lock, which the caller owns from then on. On failure it returns the current
// lock unchanged, with IoErr set. A null lock means the root directory "/".
BPTR SetCurrentDir(BPTR lock)
{
	EnsureCurrentDirKnown();
	if (lock && lock->dh_kind != DHK_LOCK)
	{
		SetIoErr(ERROR_INVALID_LOCK);
		return s_current_dir;
	}
	// Changing directory affects the whole process, so every thread sees the new directory.
	int result = lock ? fchdir(lock->dh_fd) : chdir("/");
	if (result != 0)
	{
		if (errno == ENOTDIR)
		{
			SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		}
		else
		{
			SetIoErrFromErrno(errno, ERROR_READ_PROTECTED);
		}
		DB_LOG("Failed to change the current directory to \"%s\"\n", lock ? lock->dh_path_s : "/");
		return s_current_dir;
	}
	BPTR previous = s_current_dir;
	// The new lock is kept here, and UnLock refuses it while it stays current.
	s_current_dir = lock;
	return previous;
}

// The buffer is emptied first, so no old text is left on failure. A Strlcpy result at or above
// size counts as not fitting and leaves the buffer empty with ERROR_LINE_TOO_LONG.
BOOL NameFromLock(BPTR lock, STRPTR buffer, uint32 size)
{
	if (size > 0)
	{
		buffer[0] = '\0';
	}
	if (!lock || lock->dh_kind != DHK_LOCK)
	{
		SetIoErr(ERROR_INVALID_LOCK);
		return FALSE;
	}
	if (Strlcpy(buffer, lock->dh_path_s, size) >= size)
	{
		if (size > 0)
		{
			buffer[0] = '\0';
		}
		SetIoErr(ERROR_LINE_TOO_LONG);
		return FALSE;
	}
	return TRUE;
}

int32 PutStr(CONST_STRPTR string_s)
{
	if (!string_s)
	{
		return 0;
	}
	// Flushed at once so the text appears before the call returns; a failed write or flush gives
	// -1 with ERROR_IO.
	if (std::fputs(string_s, stdout) < 0 || std::fflush(stdout) != 0)
	{
		SetIoErr(ERROR_IO);
		return -1;
	}
	return 0;
}

int32 Printf(CONST_STRPTR format, ...)
{
	va_list args;
	va_start(args, format);
	int written = std::vfprintf(stdout, format, args);
	va_end(args);
	// Returns the character count from vfprintf, or -1 with ERROR_IO if writing or flushing
	// failed.
	if (std::fflush(stdout) != 0 || written < 0)
	{
		SetIoErr(ERROR_IO);
		return -1;
	}
	return written;
}

} // extern "C"
