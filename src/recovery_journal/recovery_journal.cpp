/* The recovery journal: snapshots of the unsaved text written by a thread of
 * their own, so that typing never waits for the disk; the reader that gets
 * the text back after the program ended without saving; and the housekeeping
 * of the folder the journals live in. The file format is described in
 * recovery_journal.h. */
#include "recovery_journal.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/exec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const char S_MAGIC[8] = {'S', 'C', 'R', 'V', 'J', 'R', 'N', 'L'};
const uint32 S_VERSION = 1;
const uint32 S_NO_NAME = 0xFFFFFFFFu;
/* A name longer than any path the system allows marks a damaged header. */
const uint32 S_MAX_NAME_LENGTH = 65536;
/* The text goes out in records of this size: a journal torn by a power cut
 * still gives back everything before the tear. */
const size_t S_TEXT_RECORD_SIZE = 1024 * 1024;

const uint8 RJR_TEXT = 1;
const uint8 RJR_END = 2;

const char S_JOURNAL_SUFFIX_S[] = ".journal";
const char S_LOCK_SUFFIX_S[] = ".lock";
const char S_TEMP_SUFFIX_S[] = ".tmp";

std::atomic<uint32> s_journal_counter{0};

/* ---- CRC-32 ----------------------------------------------------------- */

struct CRCTable
{
	uint32 ct_values[256];
	CRCTable()
	{
		for (uint32 i = 0; i < 256; ++i)
		{
			uint32 c = i;
			for (int k = 0; k < 8; ++k)
			{
				c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			}
			ct_values[i] = c;
		}
	}
};

const CRCTable S_CRC_TABLE;

/* ---- Little-endian numbers -------------------------------------------- */

void PutNumber(std::string *out_p, uint64 value, int bytes)
{
	for (int i = 0; i < bytes; ++i)
	{
		out_p->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
	}
}

uint64 GetNumber(const unsigned char *p, int bytes)
{
	uint64 value = 0;
	for (int i = bytes - 1; i >= 0; --i)
	{
		value = (value << 8) | p[i];
	}
	return value;
}

void CopyReason(char *reason_s, size_t size, const std::string &text)
{
	if (reason_s && size > 0)
	{
		std::snprintf(reason_s, size, "%s", text.c_str());
	}
}

std::string MakeHeader(const char *filename_s, uint32 flags, int64 time)
{
	std::string header(S_MAGIC, sizeof S_MAGIC);
	PutNumber(&header, S_VERSION, 4);
	PutNumber(&header, flags, 4);
	PutNumber(&header, static_cast<uint64>(time), 8);
	if (filename_s)
	{
		const size_t length = std::strlen(filename_s);
		PutNumber(&header, length, 4);
		header.append(filename_s, length);
	}
	else
	{
		PutNumber(&header, S_NO_NAME, 4);
	}
	PutNumber(&header, ComputeCRC32(0, header.data(), header.size()), 4);
	return header;
}

/* Kind, length and the CRC of the three; the payload goes between. */
void MakeRecordFrame(uint8 kind, const char *payload_p, size_t length, std::string *head_p, std::string *tail_p)
{
	head_p->clear();
	tail_p->clear();
	head_p->push_back(static_cast<char>(kind));
	PutNumber(head_p, length, 4);
	uint32 crc = ComputeCRC32(0, head_p->data(), head_p->size());
	crc = ComputeCRC32(crc, payload_p, length);
	PutNumber(tail_p, crc, 4);
}

/* ---- Folder ------------------------------------------------------------ */

/* Creates every missing folder of an absolute path, for the user alone. */
bool MakeFolders(const std::string &path)
{
	std::string partial;
	size_t at = 0;
	while (at < path.size())
	{
		size_t next = path.find('/', at + 1);
		if (next == std::string::npos)
		{
			next = path.size();
		}
		partial = path.substr(0, next);
		if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
		{
			return false;
		}
		at = next;
	}
	return true;
}

std::string GetStateHome()
{
	const char *state_s = std::getenv("XDG_STATE_HOME");
	if (state_s && state_s[0] == '/')
	{
		return state_s;
	}
	const char *home_s = std::getenv("HOME");
	if (home_s && home_s[0] == '/')
	{
		return std::string(home_s) + "/.local/state";
	}
	return std::string();
}

/* Opens (and makes) a folder below `parent_fd` without following a
 * symbolic link; -1 on failure with errno set. */
int OpenSubfolder(int parent_fd, const char *name_s)
{
	if (mkdirat(parent_fd, name_s, 0700) != 0 && errno != EEXIST)
	{
		return -1;
	}
	return openat(parent_fd, name_s, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/* The recovery folder as an open descriptor, -1 on failure with the reason
 * in `*reason_p`. Only a folder of the user's own, closed to everyone else,
 * is used: other users must not read the text nor plant files in it. */
int OpenRecoveryFolder(std::string *reason_p)
{
	std::string base = GetStateHome();
	if (base.empty())
	{
		*reason_p = "No home folder is known";
		return -1;
	}
	if (!MakeFolders(base))
	{
		*reason_p = base + ": " + std::strerror(errno);
		return -1;
	}
	int base_fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (base_fd < 0)
	{
		*reason_p = base + ": " + std::strerror(errno);
		return -1;
	}
	int app_fd = OpenSubfolder(base_fd, "scrivlet");
	int saved_errno = errno;
	close(base_fd);
	if (app_fd < 0)
	{
		*reason_p = base + "/scrivlet: " + std::strerror(saved_errno);
		return -1;
	}
	int folder_fd = OpenSubfolder(app_fd, "recovery");
	saved_errno = errno;
	close(app_fd);
	if (folder_fd < 0)
	{
		*reason_p = base + "/scrivlet/recovery: " + std::strerror(saved_errno);
		return -1;
	}
	struct stat info;
	if (fstat(folder_fd, &info) != 0 || info.st_uid != geteuid())
	{
		*reason_p = base + "/scrivlet/recovery: the folder belongs to someone else";
		close(folder_fd);
		return -1;
	}
	if ((info.st_mode & 077) != 0 && fchmod(folder_fd, 0700) != 0)
	{
		*reason_p = base + "/scrivlet/recovery: " + std::strerror(errno);
		close(folder_fd);
		return -1;
	}
	return folder_fd;
}

std::string FolderPath()
{
	std::string base = GetStateHome();
	return base.empty() ? base : base + "/scrivlet/recovery";
}

bool EndsWith(const std::string &text, const char *ending_s)
{
	const size_t length = std::strlen(ending_s);
	return text.size() >= length && text.compare(text.size() - length, length, ending_s) == 0;
}

std::string StripSuffix(const std::string &text, const char *ending_s)
{
	return text.substr(0, text.size() - std::strlen(ending_s));
}

/* Locks a journal's lock file for the caller alone; -1 when its editor (or
 * another instance offering it) holds it, or the file cannot be made. */
int TryLock(int folder_fd, const std::string &id)
{
	std::string name = id + S_LOCK_SUFFIX_S;
	int fd = openat(folder_fd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
	{
		return -1;
	}
	if (flock(fd, LOCK_EX | LOCK_NB) != 0)
	{
		close(fd);
		return -1;
	}
	return fd;
}

bool WriteAll(int fd, const char *data_p, size_t length)
{
	while (length > 0)
	{
		ssize_t done = write(fd, data_p, length);
		if (done < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return false;
		}
		data_p += done;
		length -= static_cast<size_t>(done);
	}
	return true;
}

/* Splits "folder/id.journal" into folder and id. */
bool SplitJournalPath(const char *path_s, std::string *folder_p, std::string *id_p)
{
	if (!path_s)
	{
		return false;
	}
	std::string path(path_s);
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || !EndsWith(path, S_JOURNAL_SUFFIX_S))
	{
		return false;
	}
	*folder_p = path.substr(0, slash);
	*id_p = StripSuffix(path.substr(slash + 1), S_JOURNAL_SUFFIX_S);
	return !id_p->empty();
}

} // namespace

/* ---- The writer ------------------------------------------------------------ */

struct RecoveryJournal
{
	std::mutex rj_mutex;
	std::condition_variable rj_wake;
	std::condition_variable rj_idle;
	std::thread rj_thread;
	bool rj_stop_flag = false;
	bool rj_busy_flag = false;

	/* The snapshot waiting for the writer. */
	bool rj_has_pending_flag = false;
	char *rj_pending_p = nullptr;
	size_t rj_pending_length = 0;
	bool rj_pending_named_flag = false;
	std::string rj_pending_name;
	uint32 rj_pending_flags = 0;
	int64 rj_pending_time = 0;

	/* The journal being written; touched by the writer while busy, by the
	 * other calls only while it is idle and the mutex is held. */
	int rj_folder_fd = -1;
	int rj_lock_fd = -1;
	std::string rj_id;
	std::string rj_folder;
	bool rj_on_disk_flag = false;

	bool rj_failing_flag = false;
	bool rj_unreported_flag = false;
	std::string rj_error;
};

namespace
{

void DropPending(RecoveryJournal *journal_p)
{
	FreeVec(journal_p->rj_pending_p);
	journal_p->rj_pending_p = nullptr;
	journal_p->rj_pending_length = 0;
	journal_p->rj_has_pending_flag = false;
}

void WaitIdle(RecoveryJournal *journal_p, std::unique_lock<std::mutex> &lock)
{
	journal_p->rj_idle.wait(lock, [journal_p]() { return !journal_p->rj_busy_flag; });
}

/* A new identity for the next journal: start time, process and a counter,
 * so that two editors never pick the same. */
std::string MakeJournalId()
{
	char id[96];
	std::snprintf(id, sizeof id, "%lld-%ld-%u", static_cast<long long>(std::time(nullptr)),
		static_cast<long>(getpid()), static_cast<unsigned>(s_journal_counter.fetch_add(1)));
	return id;
}

/* Ends the current journal's identity: the lock is let go and later
 * snapshots begin a new journal. */
void LetGoOfJournal(RecoveryJournal *journal_p, bool delete_flag)
{
	if (journal_p->rj_folder_fd >= 0 && !journal_p->rj_id.empty())
	{
		if (delete_flag)
		{
			unlinkat(journal_p->rj_folder_fd, (journal_p->rj_id + S_JOURNAL_SUFFIX_S).c_str(), 0);
		}
		if (delete_flag || !journal_p->rj_on_disk_flag)
		{
			unlinkat(journal_p->rj_folder_fd, (journal_p->rj_id + S_LOCK_SUFFIX_S).c_str(), 0);
		}
	}
	if (journal_p->rj_lock_fd >= 0)
	{
		close(journal_p->rj_lock_fd);
		journal_p->rj_lock_fd = -1;
	}
	journal_p->rj_id.clear();
	journal_p->rj_on_disk_flag = false;
}

bool FailWrite(RecoveryJournal *journal_p, const std::string &reason)
{
	DB_LOG("Recovery journal not written: %s\n", reason.c_str());
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	if (!journal_p->rj_failing_flag)
	{
		journal_p->rj_unreported_flag = true;
	}
	journal_p->rj_failing_flag = true;
	journal_p->rj_error = reason;
	return false;
}

/* Writes one snapshot: to "<id>.tmp", flushed, renamed over "<id>.journal",
 * and the folder flushed so that the rename itself survives a power cut. */
bool WriteSnapshot(RecoveryJournal *journal_p, const char *bytes_p, size_t length,
	const char *filename_s, uint32 flags, int64 time)
{
	std::string reason;
	if (journal_p->rj_folder_fd < 0)
	{
		journal_p->rj_folder_fd = OpenRecoveryFolder(&reason);
		if (journal_p->rj_folder_fd < 0)
		{
			return FailWrite(journal_p, reason);
		}
		journal_p->rj_folder = FolderPath();
	}
	const int folder_fd = journal_p->rj_folder_fd;
	if (journal_p->rj_id.empty())
	{
		std::string id = MakeJournalId();
		int lock_fd = openat(folder_fd, (id + S_LOCK_SUFFIX_S).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (lock_fd < 0 || flock(lock_fd, LOCK_EX | LOCK_NB) != 0)
		{
			reason = journal_p->rj_folder + "/" + id + S_LOCK_SUFFIX_S + ": " + std::strerror(errno);
			if (lock_fd >= 0)
			{
				close(lock_fd);
			}
			/* The folder may have gone: look for it again next time. */
			close(journal_p->rj_folder_fd);
			journal_p->rj_folder_fd = -1;
			return FailWrite(journal_p, reason);
		}
		journal_p->rj_id = id;
		journal_p->rj_lock_fd = lock_fd;
	}
	const std::string temp_name = journal_p->rj_id + S_TEMP_SUFFIX_S;
	const std::string journal_name = journal_p->rj_id + S_JOURNAL_SUFFIX_S;
	int fd = openat(folder_fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0 && errno == EEXIST)
	{
		/* Left behind by a write that failed half-way. */
		unlinkat(folder_fd, temp_name.c_str(), 0);
		fd = openat(folder_fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	}
	if (fd < 0)
	{
		reason = journal_p->rj_folder + "/" + temp_name + ": " + std::strerror(errno);
		close(journal_p->rj_folder_fd);
		journal_p->rj_folder_fd = -1;
		LetGoOfJournal(journal_p, false);
		return FailWrite(journal_p, reason);
	}
	std::string header = MakeHeader(filename_s, flags, time);
	bool ok_flag = WriteAll(fd, header.data(), header.size());
	std::string head;
	std::string tail;
	for (size_t at = 0; ok_flag && (at < length || length == 0); at += S_TEXT_RECORD_SIZE)
	{
		const size_t part = std::min(S_TEXT_RECORD_SIZE, length - at);
		MakeRecordFrame(RJR_TEXT, bytes_p + at, part, &head, &tail);
		ok_flag = WriteAll(fd, head.data(), head.size()) && WriteAll(fd, bytes_p + at, part) && WriteAll(fd, tail.data(), tail.size());
		if (length == 0)
		{
			break;
		}
	}
	if (ok_flag)
	{
		std::string total;
		PutNumber(&total, length, 8);
		MakeRecordFrame(RJR_END, total.data(), total.size(), &head, &tail);
		ok_flag = WriteAll(fd, head.data(), head.size()) && WriteAll(fd, total.data(), total.size()) && WriteAll(fd, tail.data(), tail.size());
	}
	ok_flag = ok_flag && fsync(fd) == 0;
	int saved_errno = errno;
	if (close(fd) != 0 && ok_flag)
	{
		ok_flag = false;
		saved_errno = errno;
	}
	if (ok_flag && renameat(folder_fd, temp_name.c_str(), folder_fd, journal_name.c_str()) != 0)
	{
		ok_flag = false;
		saved_errno = errno;
	}
	if (!ok_flag)
	{
		unlinkat(folder_fd, temp_name.c_str(), 0);
		return FailWrite(journal_p, journal_p->rj_folder + "/" + journal_name + ": " + std::strerror(saved_errno));
	}
	fsync(folder_fd);
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	journal_p->rj_on_disk_flag = true;
	journal_p->rj_failing_flag = false;
	return true;
}

void RunWriter(RecoveryJournal *journal_p)
{
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	for (;;)
	{
		journal_p->rj_wake.wait(lock, [journal_p]() { return journal_p->rj_stop_flag || journal_p->rj_has_pending_flag; });
		if (!journal_p->rj_has_pending_flag)
		{
			return;
		}
		char *bytes_p = journal_p->rj_pending_p;
		const size_t length = journal_p->rj_pending_length;
		const bool named_flag = journal_p->rj_pending_named_flag;
		const std::string name = journal_p->rj_pending_name;
		const uint32 flags = journal_p->rj_pending_flags;
		const int64 time = journal_p->rj_pending_time;
		journal_p->rj_pending_p = nullptr;
		journal_p->rj_has_pending_flag = false;
		journal_p->rj_busy_flag = true;
		lock.unlock();
		WriteSnapshot(journal_p, bytes_p ? bytes_p : "", bytes_p ? length : 0, named_flag ? name.c_str() : nullptr, flags, time);
		FreeVec(bytes_p);
		lock.lock();
		journal_p->rj_busy_flag = false;
		journal_p->rj_idle.notify_all();
	}
}

/* Reads up to `length` bytes at `offset`; the count read. */
size_t ReadAt(int fd, char *buffer_p, size_t length, off_t offset)
{
	size_t done = 0;
	while (done < length)
	{
		ssize_t got = pread(fd, buffer_p + done, length - done, offset + static_cast<off_t>(done));
		if (got < 0 && errno == EINTR)
		{
			continue;
		}
		if (got <= 0)
		{
			break;
		}
		done += static_cast<size_t>(got);
	}
	return done;
}

/* Parses the header; its size, or 0 with the reason when it is damaged. */
size_t ParseHeader(const unsigned char *data_p, size_t length, RecoveredText *text_p, std::string *reason_p)
{
	const size_t fixed = sizeof S_MAGIC + 4 + 4 + 8 + 4;
	if (length < fixed || std::memcmp(data_p, S_MAGIC, sizeof S_MAGIC) != 0)
	{
		*reason_p = "The file is not a recovery journal";
		return 0;
	}
	const uint32 version = static_cast<uint32>(GetNumber(data_p + 8, 4));
	if (version != S_VERSION)
	{
		*reason_p = "The recovery journal was written by another version of Scrivlet";
		return 0;
	}
	const uint32 name_length = static_cast<uint32>(GetNumber(data_p + 24, 4));
	const size_t name_bytes = name_length == S_NO_NAME ? 0 : name_length;
	if (name_length != S_NO_NAME && name_length > S_MAX_NAME_LENGTH)
	{
		*reason_p = "The recovery journal's header is damaged";
		return 0;
	}
	if (length < fixed + name_bytes + 4)
	{
		*reason_p = "The recovery journal's header is damaged";
		return 0;
	}
	const uint32 crc = static_cast<uint32>(GetNumber(data_p + fixed + name_bytes, 4));
	if (crc != ComputeCRC32(0, data_p, fixed + name_bytes))
	{
		*reason_p = "The recovery journal's header is damaged";
		return 0;
	}
	if (std::memchr(data_p + fixed, '\0', name_bytes))
	{
		*reason_p = "The recovery journal's header is damaged";
		return 0;
	}
	text_p->rt_flags = static_cast<uint32>(GetNumber(data_p + 12, 4));
	text_p->rt_time = static_cast<int64>(GetNumber(data_p + 16, 8));
	if (name_length != S_NO_NAME)
	{
		text_p->rt_filename_s = CopyToNewString(reinterpret_cast<const char *>(data_p + fixed), name_bytes, FALSE);
		if (!text_p->rt_filename_s && name_bytes > 0)
		{
			*reason_p = "Not enough memory to read the recovery journal";
			return 0;
		}
		if (!text_p->rt_filename_s)
		{
			text_p->rt_filename_s = EasyCopyToNewString("");
		}
	}
	return fixed + name_bytes + 4;
}

} // namespace

extern "C" {

uint32 ComputeCRC32(uint32 crc, const void *data_p, size_t length)
{
	const unsigned char *p = static_cast<const unsigned char *>(data_p);
	crc = ~crc;
	for (size_t i = 0; i < length; ++i)
	{
		crc = S_CRC_TABLE.ct_values[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
	}
	return ~crc;
}

char *GetRecoveryFolder(void)
{
	std::string folder = FolderPath();
	return folder.empty() ? nullptr : EasyCopyToNewString(folder.c_str());
}

RecoveryJournal *CreateRecoveryJournal(void)
{
	RecoveryJournal *journal_p = new (std::nothrow) RecoveryJournal();
	if (!journal_p)
	{
		return nullptr;
	}
	try
	{
		journal_p->rj_thread = std::thread(RunWriter, journal_p);
	}
	catch (...)
	{
		DB_LOG("Failed to start the recovery journal's writer\n");
		delete journal_p;
		return nullptr;
	}
	return journal_p;
}

void SubmitRecoverySnapshot(RecoveryJournal *journal_p, char *bytes_p, size_t length,
	const char *filename_s, uint32 flags, int64 time)
{
	if (!journal_p)
	{
		FreeVec(bytes_p);
		return;
	}
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	DropPending(journal_p);
	journal_p->rj_pending_p = bytes_p;
	journal_p->rj_pending_length = length;
	journal_p->rj_pending_named_flag = filename_s != nullptr;
	journal_p->rj_pending_name = filename_s ? filename_s : "";
	journal_p->rj_pending_flags = flags;
	journal_p->rj_pending_time = time;
	journal_p->rj_has_pending_flag = true;
	journal_p->rj_wake.notify_one();
}

void FlushRecoveryJournal(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return;
	}
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	journal_p->rj_idle.wait(lock, [journal_p]() { return !journal_p->rj_busy_flag && !journal_p->rj_has_pending_flag; });
}

BOOL TakeRecoveryJournalError(RecoveryJournal *journal_p, char *reason_s, size_t size)
{
	if (!journal_p)
	{
		return FALSE;
	}
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	if (!journal_p->rj_unreported_flag)
	{
		return FALSE;
	}
	journal_p->rj_unreported_flag = false;
	CopyReason(reason_s, size, journal_p->rj_error);
	return TRUE;
}

BOOL IsRecoveryJournalFailing(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return TRUE;
	}
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	return journal_p->rj_failing_flag ? TRUE : FALSE;
}

void DiscardRecoveryJournal(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return;
	}
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	DropPending(journal_p);
	WaitIdle(journal_p, lock);
	LetGoOfJournal(journal_p, true);
}

void KeepRecoveryJournal(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return;
	}
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	/* The newest snapshot of the text given up is written first. */
	journal_p->rj_idle.wait(lock, [journal_p]() { return !journal_p->rj_busy_flag && !journal_p->rj_has_pending_flag; });
	LetGoOfJournal(journal_p, false);
}

void CloseRecoveryJournal(RecoveryJournal *journal_p, BOOL keep_flag)
{
	if (!journal_p)
	{
		return;
	}
	{
		std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
		if (!keep_flag)
		{
			DropPending(journal_p);
		}
		journal_p->rj_stop_flag = true;
		journal_p->rj_wake.notify_one();
	}
	journal_p->rj_thread.join();
	LetGoOfJournal(journal_p, !keep_flag);
	DropPending(journal_p);
	if (journal_p->rj_folder_fd >= 0)
	{
		close(journal_p->rj_folder_fd);
	}
	delete journal_p;
}

char *GetRecoveryJournalPath(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return nullptr;
	}
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	if (journal_p->rj_id.empty() || !journal_p->rj_on_disk_flag)
	{
		return nullptr;
	}
	std::string path = journal_p->rj_folder + "/" + journal_p->rj_id + S_JOURNAL_SUFFIX_S;
	return EasyCopyToNewString(path.c_str());
}

BOOL ParseRecoveryJournal(const unsigned char *data_p, size_t length, RecoveredText *text_p,
	char *reason_s, size_t size)
{
	std::memset(text_p, 0, sizeof *text_p);
	std::string reason;
	size_t at = data_p ? ParseHeader(data_p, length, text_p, &reason) : 0;
	if (at == 0)
	{
		CopyReason(reason_s, size, reason.empty() ? "The file is not a recovery journal" : reason);
		FreeRecoveredText(text_p);
		return FALSE;
	}
	/* Only the length of intact text records is counted first, so that
	 * the text is copied once, into a block of its final size. */
	size_t text_length = 0;
	size_t end_at = at;
	bool complete_flag = false;
	for (size_t walk = at; walk < length;)
	{
		if (length - walk < 5)
		{
			break;
		}
		const uint8 kind = data_p[walk];
		const size_t payload = static_cast<size_t>(GetNumber(data_p + walk + 1, 4));
		if (payload > length - walk - 5 || length - walk - 5 - payload < 4)
		{
			break;
		}
		const uint32 crc = static_cast<uint32>(GetNumber(data_p + walk + 5 + payload, 4));
		if (crc != ComputeCRC32(0, data_p + walk, 5 + payload))
		{
			break;
		}
		if (kind == RJR_TEXT)
		{
			text_length += payload;
			end_at = walk + 5 + payload + 4;
			walk = end_at;
			continue;
		}
		if (kind == RJR_END && payload == 8 && GetNumber(data_p + walk + 5, 8) == text_length)
		{
			complete_flag = true;
		}
		break;
	}
	text_p->rt_bytes_p = static_cast<char *>(AllocVecTagList64(text_length + 1, nullptr));
	if (!text_p->rt_bytes_p)
	{
		CopyReason(reason_s, size, "Not enough memory to read the recovery journal");
		FreeRecoveredText(text_p);
		return FALSE;
	}
	size_t filled = 0;
	for (size_t walk = at; walk < end_at;)
	{
		const size_t payload = static_cast<size_t>(GetNumber(data_p + walk + 1, 4));
		std::memcpy(text_p->rt_bytes_p + filled, data_p + walk + 5, payload);
		filled += payload;
		walk += 5 + payload + 4;
	}
	text_p->rt_bytes_p[filled] = '\0';
	text_p->rt_length = filled;
	text_p->rt_complete_flag = complete_flag ? TRUE : FALSE;
	return TRUE;
}

BOOL ReadRecoveryJournal(const char *path_s, RecoveredText *text_p, char *reason_s, size_t size)
{
	std::memset(text_p, 0, sizeof *text_p);
	int fd = path_s ? open(path_s, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
	if (fd < 0)
	{
		CopyReason(reason_s, size, std::string(path_s ? path_s : "") + ": " + std::strerror(errno));
		return FALSE;
	}
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
	{
		close(fd);
		CopyReason(reason_s, size, std::string(path_s) + ": not a file");
		return FALSE;
	}
	const size_t length = static_cast<size_t>(info.st_size);
	std::vector<unsigned char> data;
	try
	{
		data.resize(length);
	}
	catch (...)
	{
		close(fd);
		CopyReason(reason_s, size, "Not enough memory to read the recovery journal");
		return FALSE;
	}
	const size_t got = ReadAt(fd, reinterpret_cast<char *>(data.data()), length, 0);
	close(fd);
	BOOL ok_flag = ParseRecoveryJournal(data.data(), got, text_p, reason_s, size);
	if (ok_flag)
	{
		text_p->rt_path_s = EasyCopyToNewString(path_s);
	}
	return ok_flag;
}

void FreeRecoveredText(RecoveredText *text_p)
{
	if (!text_p)
	{
		return;
	}
	FreeCopiedString(text_p->rt_path_s);
	FreeCopiedString(text_p->rt_filename_s);
	FreeVec(text_p->rt_bytes_p);
	std::memset(text_p, 0, sizeof *text_p);
}

size_t ListKeptJournals(JournalEntry **entries_pp)
{
	*entries_pp = nullptr;
	std::string reason;
	int folder_fd = OpenRecoveryFolder(&reason);
	if (folder_fd < 0)
	{
		DB_LOG("No recovery folder: %s\n", reason.c_str());
		return 0;
	}
	const std::string folder = FolderPath();
	int walk_fd = dup(folder_fd);
	DIR *dir_p = walk_fd >= 0 ? fdopendir(walk_fd) : nullptr;
	if (!dir_p)
	{
		if (walk_fd >= 0)
		{
			close(walk_fd);
		}
		close(folder_fd);
		return 0;
	}
	struct Found
	{
		std::string f_id;
		std::string f_filename;
		bool f_named_flag;
		int64 f_time;
	};
	std::vector<Found> found;
	std::vector<std::string> names;
	while (struct dirent *entry_p = readdir(dir_p))
	{
		names.emplace_back(entry_p->d_name);
	}
	closedir(dir_p);
	for (const std::string &name : names)
	{
		if (EndsWith(name, S_JOURNAL_SUFFIX_S))
		{
			const std::string id = StripSuffix(name, S_JOURNAL_SUFFIX_S);
			int lock_fd = TryLock(folder_fd, id);
			if (lock_fd < 0)
			{
				continue; /* its editor still runs */
			}
			Found item{id, std::string(), false, 0};
			int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
			struct stat info;
			if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
			{
				item.f_time = static_cast<int64>(info.st_mtime);
				/* The header alone: a name is never longer than this. */
				std::vector<char> head(S_MAX_NAME_LENGTH + 64);
				const size_t got = ReadAt(fd, head.data(), head.size(), 0);
				RecoveredText text;
				std::memset(&text, 0, sizeof text);
				std::string header_reason;
				if (ParseHeader(reinterpret_cast<const unsigned char *>(head.data()), got, &text, &header_reason) > 0)
				{
					item.f_time = text.rt_time;
					item.f_named_flag = text.rt_filename_s != nullptr;
					item.f_filename = text.rt_filename_s ? text.rt_filename_s : "";
				}
				FreeRecoveredText(&text);
				found.push_back(item);
			}
			if (fd >= 0)
			{
				close(fd);
			}
			close(lock_fd);
		}
		else if (EndsWith(name, S_LOCK_SUFFIX_S) || EndsWith(name, S_TEMP_SUFFIX_S))
		{
			/* Leftovers of editors that ended: a lock without its journal,
			 * a snapshot that was never finished. */
			const std::string id = StripSuffix(name, EndsWith(name, S_LOCK_SUFFIX_S) ? S_LOCK_SUFFIX_S : S_TEMP_SUFFIX_S);
			if (std::find(names.begin(), names.end(), id + S_JOURNAL_SUFFIX_S) != names.end() && EndsWith(name, S_LOCK_SUFFIX_S))
			{
				continue;
			}
			int lock_fd = TryLock(folder_fd, id);
			if (lock_fd >= 0)
			{
				unlinkat(folder_fd, (id + S_TEMP_SUFFIX_S).c_str(), 0);
				if (std::find(names.begin(), names.end(), id + S_JOURNAL_SUFFIX_S) == names.end())
				{
					unlinkat(folder_fd, (id + S_LOCK_SUFFIX_S).c_str(), 0);
				}
				close(lock_fd);
			}
		}
	}
	std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.f_time > b.f_time; });
	const int64 oldest = static_cast<int64>(std::time(nullptr)) - RJ_MAX_AGE_SECONDS;
	std::vector<Found> kept;
	for (size_t i = 0; i < found.size(); ++i)
	{
		if (kept.size() >= RJ_MAX_JOURNALS || found[i].f_time < oldest)
		{
			int lock_fd = TryLock(folder_fd, found[i].f_id);
			if (lock_fd >= 0)
			{
				unlinkat(folder_fd, (found[i].f_id + S_JOURNAL_SUFFIX_S).c_str(), 0);
				unlinkat(folder_fd, (found[i].f_id + S_LOCK_SUFFIX_S).c_str(), 0);
				close(lock_fd);
			}
			continue;
		}
		kept.push_back(found[i]);
	}
	close(folder_fd);
	if (kept.empty())
	{
		return 0;
	}
	JournalEntry *entries_p = static_cast<JournalEntry *>(std::calloc(kept.size(), sizeof(JournalEntry)));
	if (!entries_p)
	{
		return 0;
	}
	for (size_t i = 0; i < kept.size(); ++i)
	{
		std::string path = folder + "/" + kept[i].f_id + S_JOURNAL_SUFFIX_S;
		entries_p[i].je_path_s = EasyCopyToNewString(path.c_str());
		entries_p[i].je_filename_s = kept[i].f_named_flag ? EasyCopyToNewString(kept[i].f_filename.c_str()) : nullptr;
		entries_p[i].je_time = kept[i].f_time;
	}
	*entries_pp = entries_p;
	return kept.size();
}

void FreeJournalEntries(JournalEntry *entries_p, size_t count)
{
	if (!entries_p)
	{
		return;
	}
	for (size_t i = 0; i < count; ++i)
	{
		FreeCopiedString(entries_p[i].je_path_s);
		FreeCopiedString(entries_p[i].je_filename_s);
	}
	std::free(entries_p);
}

BOOL ClaimKeptJournal(const char *path_s, int *claim_p)
{
	*claim_p = -1;
	std::string folder;
	std::string id;
	if (!SplitJournalPath(path_s, &folder, &id))
	{
		return FALSE;
	}
	int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (folder_fd < 0)
	{
		return FALSE;
	}
	int lock_fd = TryLock(folder_fd, id);
	close(folder_fd);
	if (lock_fd < 0)
	{
		return FALSE;
	}
	*claim_p = lock_fd;
	return TRUE;
}

void ReleaseJournalClaim(int claim)
{
	if (claim >= 0)
	{
		close(claim);
	}
}

BOOL DeleteKeptJournal(const char *path_s, int claim)
{
	std::string folder;
	std::string id;
	BOOL ok_flag = FALSE;
	if (SplitJournalPath(path_s, &folder, &id))
	{
		int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (folder_fd >= 0)
		{
			ok_flag = unlinkat(folder_fd, (id + S_JOURNAL_SUFFIX_S).c_str(), 0) == 0 || errno == ENOENT;
			unlinkat(folder_fd, (id + S_LOCK_SUFFIX_S).c_str(), 0);
			fsync(folder_fd);
			close(folder_fd);
		}
	}
	ReleaseJournalClaim(claim);
	return ok_flag;
}

} // extern "C"
