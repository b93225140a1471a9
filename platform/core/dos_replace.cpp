// Replacing a whole file through a temporary file beside it and a rename, so
// that a save cut short (disk full, a size limit, an I/O error, a killed
// process) never leaves the old file emptied or half written.
#include "platform/dos_replace.h"

#include "dos_internal.h"

#include "debugging_utils.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileReplacement
{
	BPTR fr_file;                 // the temporary file, open for writing
	int fr_lock_fd;               // holds the temporary file's lock until it is renamed
	std::string fr_temp_path;     // where it is
	std::string fr_target_path;   // the file it will replace (links followed)
};

namespace {

// Symbolic links followed before giving up, as the system does.
constexpr int S_MAX_LINK_HOPS = 40;
// Bytes of the target's name kept in the temporary name, so that the
// temporary name stays within the system's limit for a name.
constexpr size_t S_MAX_NAME_PART = 200;
// What follows the target's name in a temporary name: our own mark and six
// characters that make the name unique.
constexpr char S_TEMP_MARK_S[] = ".scrivlet-save-";
constexpr size_t S_TEMP_UNIQUE_LENGTH = 6;

std::string DirectoryOf(const std::string &path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
	{
		return ".";
	}
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file that a write would reach.
// Stores whether it exists and, if so, its status. FALSE with IoErr set when
// the path cannot be followed or names something that is not a file.
bool ResolveTarget(std::string *path_p, bool *exists_p, struct stat *status_p)
{
	for (int hops = 0;; ++hops)
	{
		if (lstat(path_p->c_str(), status_p) != 0)
		{
			if (errno == ENOENT)
			{
				*exists_p = false;
				return true;
			}
			SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
			return false;
		}
		if (!S_ISLNK(status_p->st_mode))
		{
			break;
		}
		if (hops >= S_MAX_LINK_HOPS)
		{
			SetIoErrFromErrno(ELOOP, ERROR_WRITE_PROTECTED);
			return false;
		}
		std::string link(PATH_MAX, '\0');
		ssize_t length = readlink(path_p->c_str(), link.data(), link.size());
		if (length < 0 || static_cast<size_t>(length) >= link.size())
		{
			SetIoErrFromErrno(length < 0 ? errno : ENAMETOOLONG, ERROR_READ_PROTECTED);
			return false;
		}
		link.resize(static_cast<size_t>(length));
		*path_p = (!link.empty() && link[0] == '/') ? link : DirectoryOf(*path_p) + "/" + link;
	}
	if (!S_ISREG(status_p->st_mode))
	{
		// A directory, a device or a pipe cannot be replaced by a file.
		SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		return false;
	}
	*exists_p = true;
	return true;
}

// Gives the new file the old one's owner, group and permission bits, or
// the bits of any newly created file.
bool SetNewFilePermissions(int fd, bool exists, const struct stat &old_status)
{
	mode_t mode;
	if (exists)
	{
		if (old_status.st_uid != geteuid() || old_status.st_gid != getegid())
		{
			// Only possible where the system allows it; the group alone is
			// the next best thing.
			if (fchown(fd, old_status.st_uid, old_status.st_gid) != 0)
			{
				(void) fchown(fd, static_cast<uid_t>(-1), old_status.st_gid);
			}
		}
		mode = old_status.st_mode & 07777;
	}
	else
	{
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}
	if (fchmod(fd, mode) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return false;
	}
	return true;
}

// The temporary name for a target named `file_name` is
// "." + name (cut to S_MAX_NAME_PART bytes) + S_TEMP_MARK_S + six letters
// or digits; this tells whether `entry` is such a name.
bool IsTempNameOf(const char *entry, const std::string &name_part)
{
	const size_t mark_length = sizeof S_TEMP_MARK_S - 1;
	const size_t length = std::strlen(entry);
	if (length != 1 + name_part.size() + mark_length + S_TEMP_UNIQUE_LENGTH || entry[0] != '.' ||
		name_part.compare(0, name_part.size(), entry + 1, name_part.size()) != 0 ||
		std::memcmp(entry + 1 + name_part.size(), S_TEMP_MARK_S, mark_length) != 0)
	{
		return false;
	}
	for (const char *p = entry + length - S_TEMP_UNIQUE_LENGTH; *p; ++p)
	{
		if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
		{
			return false;
		}
	}
	return true;
}

// A save holds a lock on its temporary file from creating it until it has
// been renamed or removed; the system drops the lock when the process ends,
// however it ends. A temporary file of this target that nobody holds
// locked was left by a save that was killed part-way: it is removed here,
// so that such leftovers never pile up beside the file.
void RemoveStaleTempFiles(const std::string &directory, const std::string &name_part)
{
	DIR *dir_p = opendir(directory.c_str());
	if (!dir_p)
	{
		return;
	}
	int dir_fd = dirfd(dir_p);
	while (struct dirent *entry_p = readdir(dir_p))
	{
		if (!IsTempNameOf(entry_p->d_name, name_part))
		{
			continue;
		}
		int fd = openat(dir_fd, entry_p->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
		{
			continue;
		}
		struct stat status = {};
		if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
			flock(fd, LOCK_EX | LOCK_NB) == 0)
		{
			DB_LOG("Removing \"%s\", left by a save that did not finish\n", entry_p->d_name);
			(void) unlinkat(dir_fd, entry_p->d_name, 0);
		}
		close(fd);
	}
	closedir(dir_p);
}

bool s_flush_flag = true;

void FlushDirectory(const std::string &directory)
{
	// Makes the rename itself last; a file system that cannot do this
	// still has the complete new file in place.
	int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0)
	{
		(void) fsync(fd);
		close(fd);
	}
}

} // namespace

extern "C" {

struct FileReplacement *OpenFileReplacement(CONST_STRPTR name)
{
	if (!name || !*name)
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return nullptr;
	}
	std::string target(name);
	bool exists = false;
	struct stat old_status = {};
	if (!ResolveTarget(&target, &exists, &old_status))
	{
		return nullptr;
	}
	std::string file_name = NameOf(target);
	if (file_name.empty() || file_name == "." || file_name == "..")
	{
		SetIoErr(ERROR_OBJECT_WRONG_TYPE);
		return nullptr;
	}
	// Writing a new file and renaming it would get round a write-protected
	// file; refuse as writing into it would.
	if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return nullptr;
	}

	std::string directory = DirectoryOf(target);
	const std::string name_part = file_name.substr(0, S_MAX_NAME_PART);
	RemoveStaleTempFiles(directory, name_part);
	std::string temp_path = directory + "/." + name_part + S_TEMP_MARK_S + std::string(S_TEMP_UNIQUE_LENGTH, 'X');
	int fd = mkostemp(temp_path.data(), O_CLOEXEC);
	if (fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return nullptr;
	}
	// Locked at once, so that another save of the same file never takes it
	// for a leftover; the lock lives on a second descriptor that stays open
	// until the file has its final name.
	int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	bool ready = lock_fd >= 0 && flock(lock_fd, LOCK_EX) == 0;
	if (!ready)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
	}
	if (!ready || !SetNewFilePermissions(fd, exists, old_status))
	{
		if (lock_fd >= 0)
		{
			close(lock_fd);
		}
		close(fd);
		unlink(temp_path.c_str());
		return nullptr;
	}
	BPTR file = AllocateDosHandle(DHK_FILE, fd);
	if (!file)
	{
		close(lock_fd);
		close(fd);
		unlink(temp_path.c_str());
		return nullptr;
	}
	struct FileReplacement *replacement_p = new (std::nothrow) FileReplacement;
	if (!replacement_p)
	{
		FreeDosHandle(file);
		close(lock_fd);
		unlink(temp_path.c_str());
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	replacement_p->fr_file = file;
	replacement_p->fr_lock_fd = lock_fd;
	replacement_p->fr_temp_path = std::move(temp_path);
	replacement_p->fr_target_path = std::move(target);
	return replacement_p;
}

BPTR GetFileReplacementHandle(struct FileReplacement *replacement_p)
{
	return replacement_p ? replacement_p->fr_file : ZERO;
}

BOOL CommitFileReplacement(struct FileReplacement *replacement_p)
{
	if (!replacement_p)
	{
		SetIoErr(ERROR_INVALID_LOCK);
		return FALSE;
	}
	BOOL result = FALSE;
	int fd = replacement_p->fr_file->dh_fd;
	int sync_result = 0;
	if (s_flush_flag)
	{
		do
		{
			sync_result = fsync(fd);
		} while (sync_result != 0 && errno == EINTR);
	}

	if (sync_result != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		FClose(replacement_p->fr_file);
	}
	else if (!FClose(replacement_p->fr_file))
	{
		// IoErr was set by FClose: data may not have reached the file.
	}
	else if (rename(replacement_p->fr_temp_path.c_str(), replacement_p->fr_target_path.c_str()) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
	}
	else
	{
		if (s_flush_flag)
		{
			FlushDirectory(DirectoryOf(replacement_p->fr_target_path));
		}
		result = TRUE;
	}
	if (!result)
	{
		unlink(replacement_p->fr_temp_path.c_str());
	}
	close(replacement_p->fr_lock_fd);
	delete replacement_p;
	return result;
}

BOOL SetFileReplacementFlush(BOOL flush_flag)
{
	const BOOL previous = s_flush_flag ? TRUE : FALSE;
	s_flush_flag = flush_flag != FALSE;
	return previous;
}

void AbortFileReplacement(struct FileReplacement *replacement_p)
{
	if (!replacement_p)
	{
		return;
	}
	int32 error = IoErr();
	FClose(replacement_p->fr_file);
	unlink(replacement_p->fr_temp_path.c_str());
	close(replacement_p->fr_lock_fd);
	// Keep the error that made the caller give up.
	SetIoErr(error);
	delete replacement_p;
}

} // extern "C"
