// Replacing a whole file through a temporary file beside it and a rename, so
// that a save cut short (disk full, a size limit, an I/O error, a killed
// process) never leaves the old file emptied or half written.
//
// Each target has one temporary name, derived from its own name, so that a
// save never has to list the directory to find what a killed save left: it
// tries that one name. A save holds a lock on its temporary file from the
// moment it opens it until it has been renamed or removed; the system drops
// the lock when the process ends, however it ends. A temporary file that a
// save can lock is therefore nobody's work in progress and is taken over;
// one that another save holds is waited for, never removed.
//
// Where a rename would lose what the old file has and the new one cannot be
// given (its owner, its other hard links), or would be refused (another
// user's file in a sticky directory), the new text is written over the old
// file itself, after a flushed copy of the old text has been made beside it.
#include "platform/dos_replace.h"

#include "dos_internal.h"

#include "debugging_utils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

struct FileReplacement
{
	BPTR fr_file;               // the temporary file, open for writing
	int fr_lock_fd;             // holds the temporary file's lock until it is renamed or removed
	int fr_dir_fd;              // the target's directory, held open (O_PATH)
	std::string fr_directory;   // how that directory was reached, for messages
	std::string fr_temp_name;   // the temporary file's name in that directory
	std::string fr_target_name; // the target's name in it (links followed)
	bool fr_exists_flag;        // whether there is an old file
	bool fr_in_place_flag;      // the new text goes over the old file itself
	struct stat fr_old_status;  // the old file as it was found
	dev_t fr_temp_device;       // the temporary file, as this process holds it
	ino_t fr_temp_inode;
};

namespace {

// Symbolic links followed before giving up, as the system does.
constexpr int S_MAX_LINK_HOPS = 40;
// What follows "." and the target's name in its temporary name.
constexpr char S_TEMP_SUFFIX_S[] = ".scrivlet-save";
// How long a save waits for another save of the same file to finish.
constexpr auto S_LOCK_WAIT = std::chrono::seconds(30);
// Names tried for the copy of the old text beside the file: "name~", then
// "name.~1~" up to this number.
constexpr int S_MAX_COPY_NUMBER = 99;
// Bytes moved at a time by the in-place path.
constexpr size_t S_COPY_CHUNK = 64 * 1024;

bool s_flush_flag = true;
FileReplacementFaultHook s_fault_hook = nullptr;
std::string s_kept_copy_name;
bool s_kept_copy_flag = false;

// The temporary files this process holds: a second save of the same file
// from here would wait for itself. (A child forked meanwhile shares the
// lock until its copies of the descriptors close, at the latest when it
// starts another program; the list tells it so too.)
std::mutex s_held_mutex;
std::vector<std::pair<dev_t, ino_t>> s_held_temp_files;

bool IsHeldHere(const struct stat &status)
{
	std::lock_guard<std::mutex> guard(s_held_mutex);
	return std::find(s_held_temp_files.begin(), s_held_temp_files.end(), std::make_pair(status.st_dev, status.st_ino)) !=
		s_held_temp_files.end();
}

void SetHeldHere(dev_t device, ino_t inode, bool held)
{
	std::lock_guard<std::mutex> guard(s_held_mutex);
	auto entry = std::make_pair(device, inode);
	auto found = std::find(s_held_temp_files.begin(), s_held_temp_files.end(), entry);
	if (held && found == s_held_temp_files.end())
	{
		s_held_temp_files.push_back(entry);
	}
	else if (!held && found != s_held_temp_files.end())
	{
		s_held_temp_files.erase(found);
	}
}

void CloseQuietly(int fd)
{
	if (fd >= 0)
	{
		close(fd);
	}
}

// ---- Finding the file a save reaches -----------------------------------

// Where a save goes: its directory, held open, and the name in it, with
// every symbolic link on the way followed.
struct TargetPlace
{
	int tp_dir_fd = -1;
	std::string tp_directory; // the directory as a path ("" for the current one)
	std::string tp_name;
	bool tp_exists_flag = false;
	struct stat tp_status = {};
};

std::string JoinPath(const std::string &directory, const std::string &name)
{
	if (directory.empty())
	{
		return name;
	}
	return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The parent of a directory path made of real directories only.
std::string ParentPath(const std::string &directory)
{
	if (directory == "/")
	{
		return directory;
	}
	size_t slash = directory.rfind('/');
	const std::string last = slash == std::string::npos ? directory : directory.substr(slash + 1);
	if (directory.empty() || last == "..")
	{
		return JoinPath(directory, "..");
	}
	if (slash == std::string::npos)
	{
		return std::string();
	}
	return slash == 0 ? "/" : directory.substr(0, slash);
}

// Pushes the parts of `path` so that the first part is taken first. A
// trailing slash asks for a directory: it leaves a "." to be taken last.
void PushPathParts(const std::string &path, std::vector<std::string> *pending_p)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= path.size())
	{
		size_t slash = path.find('/', start);
		if (slash == std::string::npos)
		{
			slash = path.size();
		}
		if (slash > start)
		{
			parts.push_back(path.substr(start, slash - start));
		}
		start = slash + 1;
	}
	if (!path.empty() && path.back() == '/' && !parts.empty())
	{
		parts.push_back(".");
	}
	pending_p->insert(pending_p->end(), parts.rbegin(), parts.rend());
}

// Whether the system's rule for links in shared directories allows
// following the link `link_status` found in the directory `dir_fd`: in a
// sticky directory that everyone may write, only the links of the user
// himself or of the directory's owner are followed. Anybody may put a link
// there, and following it would let him aim a save at any file the saving
// user may write. Applied here whatever the system is set to.
bool MayFollowLink(int dir_fd, const struct stat &link_status)
{
	struct stat dir_status = {};
	if (fstat(dir_fd, &dir_status) != 0)
	{
		return false;
	}
	if ((dir_status.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
	{
		return true;
	}
	return link_status.st_uid == geteuid() || link_status.st_uid == dir_status.st_uid;
}

// Walks `name_s` a part at a time, as the system would for a write, and
// stores where it leads. FALSE with IoErr set when it cannot be followed
// or names something that is not a file.
bool FindTarget(const char *name_s, TargetPlace *place_p)
{
	const std::string name(name_s);
	const bool absolute = name[0] == '/';
	int dir_fd = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (dir_fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return false;
	}
	std::string directory = absolute ? "/" : "";
	std::vector<std::string> pending;
	PushPathParts(name, &pending);
	int hops = 0;
	auto fail = [&dir_fd](int32 error) {
		CloseQuietly(dir_fd);
		SetIoErr(error);
		return false;
	};
	while (!pending.empty())
	{
		const std::string part = std::move(pending.back());
		pending.pop_back();
		const bool last = pending.empty();
		if (part == "." || part == "..")
		{
			if (last)
			{
				// A directory cannot be replaced by a file.
				return fail(ERROR_OBJECT_WRONG_TYPE);
			}
			if (part == "..")
			{
				int parent_fd = openat(dir_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
				if (parent_fd < 0)
				{
					return fail(SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED));
				}
				close(dir_fd);
				dir_fd = parent_fd;
				directory = ParentPath(directory);
			}
			continue;
		}
		struct stat status = {};
		if (fstatat(dir_fd, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
		{
			if (errno == ENOENT && last)
			{
				place_p->tp_exists_flag = false;
				place_p->tp_name = part;
				break;
			}
			return fail(SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED));
		}
		if (S_ISLNK(status.st_mode))
		{
			if (++hops > S_MAX_LINK_HOPS)
			{
				return fail(SetIoErrFromErrno(ELOOP, ERROR_WRITE_PROTECTED));
			}
			if (!MayFollowLink(dir_fd, status))
			{
				DB_LOG("Not following \"%s\": a link of another user in a shared sticky directory\n",
					JoinPath(directory, part).c_str());
				return fail(ERROR_WRITE_PROTECTED);
			}
			std::string link(PATH_MAX, '\0');
			ssize_t length = readlinkat(dir_fd, part.c_str(), link.data(), link.size());
			if (length <= 0 || static_cast<size_t>(length) >= link.size())
			{
				return fail(SetIoErrFromErrno(length < 0 ? errno : (length == 0 ? ENOENT : ENAMETOOLONG), ERROR_READ_PROTECTED));
			}
			link.resize(static_cast<size_t>(length));
			if (link[0] == '/')
			{
				int root_fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
				if (root_fd < 0)
				{
					return fail(SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED));
				}
				close(dir_fd);
				dir_fd = root_fd;
				directory.assign(1, '/');
			}
			PushPathParts(link, &pending);
			continue;
		}
		if (last)
		{
			if (!S_ISREG(status.st_mode))
			{
				// A directory, a device or a pipe cannot be replaced by a file.
				return fail(ERROR_OBJECT_WRONG_TYPE);
			}
			place_p->tp_exists_flag = true;
			place_p->tp_status = status;
			place_p->tp_name = part;
			break;
		}
		int next_fd = openat(dir_fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next_fd < 0)
		{
			return fail(SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED));
		}
		close(dir_fd);
		dir_fd = next_fd;
		directory = JoinPath(directory, part);
	}
	if (place_p->tp_name.empty())
	{
		// "/" alone.
		return fail(ERROR_OBJECT_WRONG_TYPE);
	}
	place_p->tp_dir_fd = dir_fd;
	place_p->tp_directory = std::move(directory);
	return true;
}

// ---- Names beside the target -------------------------------------------

// The length of the directory's absolute path.
size_t AbsoluteLength(const std::string &directory)
{
	if (!directory.empty() && directory[0] == '/')
	{
		return directory.size();
	}
	char cwd[PATH_MAX];
	if (!getcwd(cwd, sizeof cwd))
	{
		return PATH_MAX;
	}
	return std::strlen(cwd) + 1 + directory.size();
}

// A short, stable stand-in for a name (64-bit FNV-1a, in hex).
std::string NameHash(const std::string &name)
{
	uint64_t hash = 0xcbf29ce484222325ull;
	for (unsigned char c : name)
	{
		hash = (hash ^ c) * 0x100000001b3ull;
	}
	static const char S_DIGITS_S[] = "0123456789abcdef";
	std::string text(16, '0');
	for (int i = 15; i >= 0; --i)
	{
		text[static_cast<size_t>(i)] = S_DIGITS_S[hash & 15];
		hash >>= 4;
	}
	return text;
}

// `prefix` + `name` + `suffix`, if that fits the system's limits for a
// name and for a path in `directory`; otherwise the name is cut (on a
// character boundary) and its hash added, so that two long names sharing
// their beginning still get different names. Relative to the directory the
// name always fits: the system is only ever given it that way.
std::string SideName(const std::string &directory, const std::string &name, const char *prefix_s, const std::string &suffix)
{
	const std::string prefix(prefix_s);
	const size_t directory_length = AbsoluteLength(directory);
	const size_t path_room = PATH_MAX - 1 > directory_length + 1 ? PATH_MAX - 1 - (directory_length + 1) : 0;
	const size_t room = std::min<size_t>(NAME_MAX, path_room);
	if (prefix.size() + name.size() + suffix.size() <= room)
	{
		return prefix + name + suffix;
	}
	const std::string hash = "-" + NameHash(name);
	const size_t fixed = prefix.size() + hash.size() + suffix.size();
	size_t keep = room > fixed ? std::min(room - fixed, name.size()) : 0;
	while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
	{
		--keep;
	}
	return prefix + name.substr(0, keep) + hash + suffix;
}

// Whether what `fd` reads from its start to its end is exactly the
// `length` bytes at `contents`; read a block at a time.
bool HoldsExactly(int fd, const char *contents, size_t length)
{
	char block[16 * 1024];
	size_t offset = 0;
	for (;;)
	{
		const ssize_t got = read(fd, block, sizeof block);
		if (got < 0 && errno == EINTR)
		{
			continue;
		}
		if (got <= 0)
		{
			return got == 0 && offset == length;
		}
		const size_t count = static_cast<size_t>(got);
		if (count > length - offset || std::memcmp(block, contents + offset, count) != 0)
		{
			return false;
		}
		offset += count;
	}
}

// ---- The temporary file and its lock -----------------------------------

// Takes the lock of `fd`, waiting while another save holds it.
bool WaitForLock(int fd)
{
	const auto deadline = std::chrono::steady_clock::now() + S_LOCK_WAIT;
	useconds_t pause = 200;
	for (;;)
	{
		if (flock(fd, LOCK_EX | LOCK_NB) == 0)
		{
			return true;
		}
		if (errno == EINTR)
		{
			continue;
		}
		if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
		{
			return false;
		}
		usleep(pause);
		pause = std::min<useconds_t>(pause * 2, 10000);
	}
}

// Makes the temporary file `temp_name` in `dir_fd` and locks it. A file
// already there is a killed save's leftover once we can lock it: it is
// removed (it may carry an old mode or attributes) and the file made anew.
// One that another save holds is waited for. A link there is never
// followed. -1 with IoErr set when the file cannot be made.
int AcquireTempFile(int dir_fd, const std::string &temp_name, struct stat *status_p)
{
	const auto deadline = std::chrono::steady_clock::now() + S_LOCK_WAIT;
	for (bool first = true;; first = false)
	{
		if (!first && std::chrono::steady_clock::now() >= deadline)
		{
			SetIoErr(ERROR_OBJECT_IN_USE);
			return -1;
		}
		bool created = true;
		int fd = openat(dir_fd, temp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd < 0 && errno == EEXIST)
		{
			created = false;
			fd = openat(dir_fd, temp_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
			if (fd < 0 && errno == ENOENT)
			{
				continue; // gone meanwhile
			}
		}
		if (fd < 0)
		{
			if (errno == ELOOP || (errno == EACCES && !created))
			{
				DB_LOG("\"%s\" is in the way: a link, or a file of another user\n", temp_name.c_str());
				SetIoErr(ERROR_OBJECT_IN_USE);
			}
			else
			{
				SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
			}
			return -1;
		}
		struct stat status = {};
		if (fstat(fd, &status) != 0)
		{
			SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
			if (created)
			{
				(void) unlinkat(dir_fd, temp_name.c_str(), 0);
			}
			close(fd);
			return -1;
		}
		if (!created && IsHeldHere(status))
		{
			// This process is saving the file already: waiting would be
			// waiting for itself.
			close(fd);
			SetIoErr(ERROR_OBJECT_IN_USE);
			return -1;
		}
		if (!WaitForLock(fd))
		{
			DB_LOG("\"%s\" stays held by another save\n", temp_name.c_str());
			close(fd);
			SetIoErr(ERROR_OBJECT_IN_USE);
			return -1;
		}
		// While we waited, the save that held it may have renamed or
		// removed it (or, between our making it and locking it, another
		// save may have taken it for a leftover): then what we hold is no
		// longer the temporary file.
		struct stat named = {};
		const bool still_there = fstatat(dir_fd, temp_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
			named.st_dev == status.st_dev && named.st_ino == status.st_ino;
		if (still_there && created)
		{
			*status_p = status;
			return fd;
		}
		if (still_there)
		{
			// Nobody's save holds it: a killed save's leftover, or
			// something else that is in the way. The name goes; the file
			// itself, if it has other names, stays.
			DB_LOG("Removing \"%s\", left by a save that did not finish\n", temp_name.c_str());
			if (unlinkat(dir_fd, temp_name.c_str(), 0) != 0)
			{
				close(fd);
				SetIoErr(ERROR_OBJECT_IN_USE);
				return -1;
			}
		}
		close(fd);
	}
}

// ---- What the new file keeps of the old ---------------------------------

// Gives the new file the old one's owner and group, or nothing when that is
// not allowed. FALSE when they differ and cannot be given.
bool KeepOwner(int fd, const struct stat &old_status)
{
	if (old_status.st_uid == geteuid() && old_status.st_gid == getegid())
	{
		return true;
	}
	return fchown(fd, old_status.st_uid, old_status.st_gid) == 0;
}

bool SetMode(int fd, bool exists, const struct stat &old_status)
{
	mode_t mode;
	if (exists)
	{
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

// Reads a list or a value of extended attributes, growing the buffer as
// needed; -1 with errno set on failure.
template <typename Read>
ssize_t ReadGrowing(std::vector<char> *buffer_p, Read read)
{
	for (int tries = 0; tries < 8; ++tries)
	{
		ssize_t size = read(nullptr, 0);
		if (size <= 0)
		{
			return size;
		}
		buffer_p->resize(static_cast<size_t>(size));
		size = read(buffer_p->data(), buffer_p->size());
		if (size >= 0 || errno != ERANGE)
		{
			return size;
		}
	}
	errno = ERANGE;
	return -1;
}

// Copies the extended attributes of the old file (its user attributes,
// access list and security labels) to the new one. Those the system does
// not let this user set, or that the file system cannot hold, are left out
// as a copy would leave them out. FALSE when one could not be copied for
// any other reason: then only writing in place keeps it.
bool CopyExtendedAttributes(int dir_fd, const std::string &directory, const std::string &name, int to_fd)
{
	int from_fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	const std::string path = JoinPath(directory, name);
	auto list = [&](char *list_s, size_t size) {
		return from_fd >= 0 ? flistxattr(from_fd, list_s, size) : llistxattr(path.c_str(), list_s, size);
	};
	std::vector<char> names;
	ssize_t names_size = ReadGrowing(&names, list);
	if (names_size < 0)
	{
		const int error = errno;
		CloseQuietly(from_fd);
		// Without extended attributes there is nothing to keep.
		return error == ENOTSUP || error == ENOSYS;
	}
	bool kept_all = true;
	// The new file may have been given attributes of its own, such as the
	// directory's default access list: those the old file lacks go.
	std::vector<char> own_names;
	ssize_t own_size = ReadGrowing(&own_names, [to_fd](char *list_s, size_t size) { return flistxattr(to_fd, list_s, size); });
	for (ssize_t at = 0; at < own_size;)
	{
		const char *attribute_s = own_names.data() + at;
		at += static_cast<ssize_t>(std::strlen(attribute_s)) + 1;
		bool listed = false;
		for (ssize_t old_at = 0; old_at < names_size && !listed;)
		{
			listed = std::strcmp(names.data() + old_at, attribute_s) == 0;
			old_at += static_cast<ssize_t>(std::strlen(names.data() + old_at)) + 1;
		}
		if (!listed && fremovexattr(to_fd, attribute_s) != 0 && errno != ENODATA)
		{
			DB_LOG("The new file's own attribute %s stays: %s\n", attribute_s, std::strerror(errno));
		}
	}
	std::vector<char> value;
	for (ssize_t at = 0; at < names_size;)
	{
		const char *attribute_s = names.data() + at;
		at += static_cast<ssize_t>(std::strlen(attribute_s)) + 1;
		if (std::strcmp(attribute_s, "system.posix_acl_default") == 0)
		{
			continue; // directories only
		}
		auto get = [&](char *value_p, size_t size) {
			return from_fd >= 0 ? fgetxattr(from_fd, attribute_s, value_p, size) : lgetxattr(path.c_str(), attribute_s, value_p, size);
		};
		ssize_t value_size = ReadGrowing(&value, get);
		if (value_size < 0)
		{
			if (errno != ENODATA)
			{
				kept_all = false;
			}
			continue;
		}
		if (fsetxattr(to_fd, attribute_s, value_size > 0 ? value.data() : "", static_cast<size_t>(value_size), 0) != 0)
		{
			if (errno == EPERM || errno == ENOTSUP || errno == EACCES)
			{
				DB_LOG("The attribute %s of \"%s\" cannot be kept: %s\n", attribute_s, path.c_str(), std::strerror(errno));
			}
			else
			{
				kept_all = false;
			}
		}
	}
	CloseQuietly(from_fd);
	return kept_all;
}

// ---- Writing in place -----------------------------------------------------

// Asks the test seam whether this write fails; errno set when it does.
bool FaultAt(uint32 step, uint64 offset)
{
	int error = s_fault_hook ? s_fault_hook(step, offset) : 0;
	if (error != 0)
	{
		errno = error;
		return true;
	}
	return false;
}

// Copies the first `length` bytes of `from_fd` over the start of `to_fd`.
// FALSE with errno set when a read or a write fails or comes up short.
bool CopyContents(int from_fd, int to_fd, uint64 length, uint32 step)
{
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[S_COPY_CHUNK]);
	if (!buffer)
	{
		errno = ENOMEM;
		return false;
	}
	uint64 offset = 0;
	while (offset < length)
	{
		const size_t want = static_cast<size_t>(std::min<uint64>(S_COPY_CHUNK, length - offset));
		ssize_t got = pread(from_fd, buffer.get(), want, static_cast<off_t>(offset));
		if (got < 0 && errno == EINTR)
		{
			continue;
		}
		if (got <= 0)
		{
			if (got == 0)
			{
				errno = EIO; // the file is shorter than it was
			}
			return false;
		}
		size_t put = 0;
		while (put < static_cast<size_t>(got))
		{
			if (FaultAt(step, offset + put))
			{
				return false;
			}
			ssize_t written = pwrite(to_fd, buffer.get() + put, static_cast<size_t>(got) - put, static_cast<off_t>(offset + put));
			if (written < 0 && errno == EINTR)
			{
				continue;
			}
			if (written <= 0)
			{
				if (written == 0)
				{
					errno = ENOSPC;
				}
				return false;
			}
			put += static_cast<size_t>(written);
		}
		offset += static_cast<uint64>(got);
	}
	return true;
}

bool FlushFile(int fd, uint32 step)
{
	if (FaultAt(step, 0))
	{
		return false;
	}
	int result;
	do
	{
		result = fsync(fd);
	} while (result != 0 && errno == EINTR);
	return result == 0;
}

bool HasLength(int fd, uint64 length)
{
	struct stat status = {};
	if (fstat(fd, &status) != 0)
	{
		return false;
	}
	if (static_cast<uint64>(status.st_size) != length)
	{
		errno = EIO;
		return false;
	}
	return true;
}

void FlushDirectory(int dir_fd)
{
	// Makes a rename or a new name itself last; a file system that cannot
	// do this still has the complete file in place.
	int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0)
	{
		(void) fsync(fd);
		close(fd);
	}
}

// Makes the file for the copy of the old text beside the target: "name~",
// or "name.~N~" when that name is taken. Never replaces anything.
int CreateCopyFile(const FileReplacement *replacement_p, std::string *name_p)
{
	for (int number = 0; number <= S_MAX_COPY_NUMBER; ++number)
	{
		const std::string suffix = number == 0 ? "~" : ".~" + std::to_string(number) + "~";
		std::string name = SideName(replacement_p->fr_directory, replacement_p->fr_target_name, "", suffix);
		int fd = openat(replacement_p->fr_dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd >= 0)
		{
			*name_p = std::move(name);
			return fd;
		}
		if (errno != EEXIST)
		{
			SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
			return -1;
		}
	}
	SetIoErr(ERROR_OBJECT_IN_USE);
	return -1;
}

// Puts the new text (in the temporary file) over the old file itself, which
// keeps everything the file has besides its contents. A flushed copy of the
// old text is made beside it first; it goes once the new text is on the
// disk. If writing the new text fails, the old text is written back from
// the copy, and the copy is kept and named for the user.
bool CommitInPlace(FileReplacement *replacement_p)
{
	const int temp_fd = replacement_p->fr_lock_fd;
	const int dir_fd = replacement_p->fr_dir_fd;
	struct stat new_status = {};
	if (fstat(temp_fd, &new_status) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return false;
	}
	const uint64 new_length = static_cast<uint64>(new_status.st_size);

	int fd = openat(dir_fd, replacement_p->fr_target_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return false;
	}
	struct stat old_status = {};
	if (fstat(fd, &old_status) != 0 || !S_ISREG(old_status.st_mode) || old_status.st_dev != replacement_p->fr_old_status.st_dev ||
		old_status.st_ino != replacement_p->fr_old_status.st_ino)
	{
		// Replaced by someone else since the save began.
		close(fd);
		SetIoErr(ERROR_OBJECT_IN_USE);
		return false;
	}
	const uint64 old_length = static_cast<uint64>(old_status.st_size);

	// A text past the size limit would be cut off part-way: refuse before
	// anything changes.
	struct rlimit limit = {};
	if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
		(new_length > limit.rlim_cur || old_length > limit.rlim_cur))
	{
		close(fd);
		SetIoErrFromErrno(EFBIG, ERROR_WRITE_PROTECTED);
		return false;
	}

	std::string copy_name;
	int copy_fd = CreateCopyFile(replacement_p, &copy_name);
	if (copy_fd < 0)
	{
		close(fd);
		return false;
	}
	bool copied = CopyContents(fd, copy_fd, old_length, FRS_COPY_OLD) && FlushFile(copy_fd, FRS_FLUSH_COPY) && HasLength(copy_fd, old_length);
	int error_number = errno;
	if (close(copy_fd) != 0 && copied)
	{
		copied = false;
		error_number = errno;
	}
	if (!copied)
	{
		(void) unlinkat(dir_fd, copy_name.c_str(), 0);
		close(fd);
		SetIoErrFromErrno(error_number, ERROR_WRITE_PROTECTED);
		return false;
	}
	FlushDirectory(dir_fd);

	// Room for a longer text is claimed before the first byte changes, so
	// that a full disk stops the save here.
	if (new_length > old_length &&
		fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(old_length), static_cast<off_t>(new_length - old_length)) != 0 &&
		errno != EOPNOTSUPP && errno != ENOSYS)
	{
		error_number = errno;
		(void) unlinkat(dir_fd, copy_name.c_str(), 0);
		close(fd);
		SetIoErrFromErrno(error_number, ERROR_WRITE_PROTECTED);
		return false;
	}

	// The new text, then the length, both flushed before the copy goes.
	bool written = CopyContents(temp_fd, fd, new_length, FRS_WRITE_NEW) && ftruncate(fd, static_cast<off_t>(new_length)) == 0 &&
		FlushFile(fd, FRS_FLUSH_NEW) && HasLength(fd, new_length);
	error_number = errno;
	if (written)
	{
		if (close(fd) != 0)
		{
			// The text is in place and flushed; a late error on closing
			// still keeps the copy, to be safe.
			written = false;
			error_number = errno;
			fd = -1;
		}
		else
		{
			(void) unlinkat(dir_fd, copy_name.c_str(), 0);
			FlushDirectory(dir_fd);
			return true;
		}
	}
	const int32 error = SetIoErrFromErrno(error_number, ERROR_WRITE_PROTECTED);
	const std::string copy_path = JoinPath(replacement_p->fr_directory, copy_name);
	bool restored = false;
	if (fd >= 0)
	{
		int restore_fd = openat(dir_fd, copy_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		restored = restore_fd >= 0 && CopyContents(restore_fd, fd, old_length, FRS_RESTORE_OLD) &&
			ftruncate(fd, static_cast<off_t>(old_length)) == 0 && fsync(fd) == 0 && HasLength(fd, old_length);
		CloseQuietly(restore_fd);
		close(fd);
	}
	DB_LOG("Writing over \"%s\" failed (error %ld); the old text was %s and is kept in \"%s\"\n",
		JoinPath(replacement_p->fr_directory, replacement_p->fr_target_name).c_str(), (long) error,
		restored ? "written back" : "NOT written back", copy_path.c_str());
	s_kept_copy_name = copy_path;
	s_kept_copy_flag = true;
	SetIoErr(error);
	return false;
}

// ---- Releasing ------------------------------------------------------------

void ReleaseReplacement(FileReplacement *replacement_p, bool remove_temp)
{
	if (remove_temp)
	{
		// Still locked: no other save can have taken the name meanwhile.
		(void) unlinkat(replacement_p->fr_dir_fd, replacement_p->fr_temp_name.c_str(), 0);
	}
	SetHeldHere(replacement_p->fr_temp_device, replacement_p->fr_temp_inode, false);
	close(replacement_p->fr_lock_fd);
	close(replacement_p->fr_dir_fd);
	delete replacement_p;
}

} // namespace

extern "C" {

struct FileReplacement *OpenFileReplacement(CONST_STRPTR name)
{
	// A copy kept by an earlier save must not be named in the message of
	// a save that fails before it commits.
	s_kept_copy_flag = false;
	s_kept_copy_name.clear();
	if (!name || !*name)
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return nullptr;
	}
	TargetPlace place;
	if (!FindTarget(name, &place))
	{
		return nullptr;
	}
	const int dir_fd = place.tp_dir_fd;
	const std::string temp_name = SideName(place.tp_directory, place.tp_name, ".", S_TEMP_SUFFIX_S);
	struct stat temp_status = {};
	int fd = AcquireTempFile(dir_fd, temp_name, &temp_status);
	if (fd < 0)
	{
		close(dir_fd);
		return nullptr;
	}
	// From here on the save of this file is ours alone (among saves).
	auto give_up = [&](int lock_fd) {
		const int32 error = IoErr();
		(void) unlinkat(dir_fd, temp_name.c_str(), 0);
		CloseQuietly(lock_fd);
		close(fd);
		close(dir_fd);
		SetIoErr(error);
		return nullptr;
	};

	// The old file as it is now that no other save can change it.
	struct stat old_status = {};
	bool exists = false;
	if (fstatat(dir_fd, place.tp_name.c_str(), &old_status, AT_SYMLINK_NOFOLLOW) == 0)
	{
		if (!S_ISREG(old_status.st_mode))
		{
			SetIoErr(ERROR_OBJECT_WRONG_TYPE);
			return give_up(-1);
		}
		exists = true;
	}
	else if (errno != ENOENT)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return give_up(-1);
	}
	// Writing a new file and renaming it would get round a write-protected
	// file; refuse as writing into it would.
	if (exists && faccessat(dir_fd, place.tp_name.c_str(), W_OK, AT_EACCESS) != 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return give_up(-1);
	}

	// A rename would lose the file's other names, or its owner, and in a
	// sticky directory another user's file cannot be renamed over at all:
	// then the new text goes over the old file itself.
	bool in_place = false;
	if (exists)
	{
		struct stat dir_status = {};
		const bool sticky = fstat(dir_fd, &dir_status) == 0 && (dir_status.st_mode & S_ISVTX) != 0;
		if (old_status.st_nlink > 1)
		{
			in_place = true;
		}
		else if (sticky && old_status.st_uid != geteuid())
		{
			in_place = true;
		}
		else if (!KeepOwner(fd, old_status))
		{
			in_place = true;
		}
		else if (!SetMode(fd, true, old_status))
		{
			return give_up(-1);
		}
		else if (!CopyExtendedAttributes(dir_fd, place.tp_directory, place.tp_name, fd))
		{
			in_place = true;
		}
		if (in_place)
		{
			DB_LOG("\"%s\" is written over in place\n", JoinPath(place.tp_directory, place.tp_name).c_str());
		}
	}
	else if (!SetMode(fd, false, old_status))
	{
		return give_up(-1);
	}

	// The lock lives on a second descriptor, which stays open until the
	// file has its final name or is gone.
	int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	if (lock_fd < 0)
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		return give_up(-1);
	}
	BPTR file = AllocateDosHandle(DHK_FILE, fd);
	if (!file)
	{
		return give_up(lock_fd);
	}
	struct FileReplacement *replacement_p = new (std::nothrow) FileReplacement;
	if (!replacement_p)
	{
		FreeDosHandle(file);
		(void) unlinkat(dir_fd, temp_name.c_str(), 0);
		close(lock_fd);
		close(dir_fd);
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	replacement_p->fr_file = file;
	replacement_p->fr_lock_fd = lock_fd;
	replacement_p->fr_dir_fd = dir_fd;
	replacement_p->fr_directory = std::move(place.tp_directory);
	replacement_p->fr_temp_name = temp_name;
	replacement_p->fr_target_name = std::move(place.tp_name);
	replacement_p->fr_exists_flag = exists;
	replacement_p->fr_in_place_flag = in_place;
	replacement_p->fr_old_status = old_status;
	replacement_p->fr_temp_device = temp_status.st_dev;
	replacement_p->fr_temp_inode = temp_status.st_ino;
	SetHeldHere(temp_status.st_dev, temp_status.st_ino, true);
	return replacement_p;
}

BOOL TouchFileIfSame(CONST_STRPTR name, const void *contents, size_t length)
{
	if (!name || !*name || (!contents && length > 0))
	{
		return FALSE;
	}
	const int32 error = IoErr();
	TargetPlace place;
	if (!FindTarget(name, &place))
	{
		SetIoErr(error);
		return FALSE;
	}
	const int dir_fd = place.tp_dir_fd;
	bool same = false;
	// Only a whole, writable file of the same length is worth reading. A
	// killed save's leftover beside it is left to a real save to clear.
	if (place.tp_exists_flag && static_cast<uint64>(place.tp_status.st_size) == length)
	{
		const std::string temp_name = SideName(place.tp_directory, place.tp_name, ".", S_TEMP_SUFFIX_S);
		struct stat temp_status = {};
		if (fstatat(dir_fd, temp_name.c_str(), &temp_status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
			faccessat(dir_fd, place.tp_name.c_str(), W_OK, AT_EACCESS) == 0)
		{
			const int fd = openat(dir_fd, place.tp_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
			struct stat status = {};
			if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == place.tp_status.st_dev &&
				status.st_ino == place.tp_status.st_ino)
			{
				same = HoldsExactly(fd, static_cast<const char *>(contents), length) && futimens(fd, nullptr) == 0;
			}
			CloseQuietly(fd);
		}
	}
	close(dir_fd);
	SetIoErr(error);
	return same ? TRUE : FALSE;
}

BPTR GetFileReplacementHandle(struct FileReplacement *replacement_p)
{
	return replacement_p ? replacement_p->fr_file : ZERO;
}

BOOL CommitFileReplacement(struct FileReplacement *replacement_p)
{
	s_kept_copy_flag = false;
	s_kept_copy_name.clear();
	if (!replacement_p)
	{
		SetIoErr(ERROR_INVALID_LOCK);
		return FALSE;
	}
	bool done = false;
	bool renamed = false;
	if (replacement_p->fr_in_place_flag)
	{
		// The new text is read back through the lock's descriptor.
		done = FClose(replacement_p->fr_file) != FALSE && CommitInPlace(replacement_p);
		ReleaseReplacement(replacement_p, true);
		return done ? TRUE : FALSE;
	}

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
		const int32 error = SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
		FClose(replacement_p->fr_file);
		SetIoErr(error);
	}
	else if (!FClose(replacement_p->fr_file))
	{
		// IoErr was set by FClose: data may not have reached the file.
	}
	else if (renameat(replacement_p->fr_dir_fd, replacement_p->fr_temp_name.c_str(), replacement_p->fr_dir_fd,
				 replacement_p->fr_target_name.c_str()) == 0)
	{
		renamed = true;
		done = true;
		if (s_flush_flag)
		{
			FlushDirectory(replacement_p->fr_dir_fd);
		}
	}
	else if ((errno == EPERM || errno == EACCES) && replacement_p->fr_exists_flag)
	{
		// The directory refuses the rename over this file (a sticky or
		// append-only rule): write over it in place instead.
		DB_LOG("Renaming over \"%s\" is refused; writing over it in place\n", replacement_p->fr_target_name.c_str());
		done = CommitInPlace(replacement_p);
	}
	else
	{
		SetIoErrFromErrno(errno, ERROR_WRITE_PROTECTED);
	}
	ReleaseReplacement(replacement_p, !renamed);
	return done ? TRUE : FALSE;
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
	ReleaseReplacement(replacement_p, true);
	// Keep the error that made the caller give up.
	SetIoErr(error);
}

CONST_STRPTR GetFileReplacementCopyName(void)
{
	return s_kept_copy_flag ? s_kept_copy_name.c_str() : nullptr;
}

FileReplacementFaultHook SetFileReplacementFaultHook(FileReplacementFaultHook hook)
{
	FileReplacementFaultHook previous = s_fault_hook;
	s_fault_hook = hook;
	return previous;
}

} // extern "C"
