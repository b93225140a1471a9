/* The recovery journal: the unsaved text as a base copy and a log of the
 * edits since, written by a thread of its own so that typing never waits
 * for the disk; the reader that gets the text back after the program ended
 * without saving; and the housekeeping of the folder the journals live in.
 * The file format is described in recovery_journal.h. */
#include "recovery_journal_internal.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/exec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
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

namespace {

const char S_MAGIC[8] = {'S', 'C', 'R', 'V', 'J', 'R', 'N', 'L'};
const uint32 S_VERSION = 2;
const uint32 S_NO_NAME = 0xFFFFFFFFu;
/* A name longer than any path the system allows marks a damaged record. */
const uint32 S_MAX_NAME_LENGTH = 65536;
const size_t S_HEADER_SIZE = sizeof S_MAGIC + 4 + 4;
/* A record's frame: kind and length before the payload, the CRC after. */
const size_t S_FRAME_HEAD = 5;
const size_t S_FRAME_TAIL = 4;

const uint8 RJR_BASE = 1;
const uint8 RJR_EDITS = 2;

/* The log is folded into a new base copy after this many edits, or once it
 * outgrows both this size and the base copy: a reader replays every edit
 * over the base, so the log is kept short next to the text. */
const size_t S_COMPACT_EDITS = 512;
const size_t S_COMPACT_BYTES = 4 * 1024 * 1024;
/* While writing fails, the writer tries again this often. */
const int S_RETRY_MS = 1000;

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

namespace {

/* One edit as handed over: `re_count` units from the command's unit store,
 * starting at `re_offset`, replace `re_removed` units at `re_position`. */
struct RecordedEdit
{
	size_t re_position;
	size_t re_removed;
	size_t re_offset;
	size_t re_count;
};

enum CommandKind
{
	CK_TEXT,    /* the whole text anew */
	CK_EDITS,   /* edits, in order */
	CK_NAME,    /* the document's name */
	CK_UNSAVED, /* unsaved without an edit */
	CK_DISCARD, /* saved */
	CK_KEEP     /* given up unsaved */
};

struct Command
{
	CommandKind c_kind;
	std::u16string c_units;
	std::vector<RecordedEdit> c_edits;
	JournalCodec c_codec;
	std::string c_name;
	bool c_named_flag;
	int64 c_time;
	std::chrono::steady_clock::time_point c_since;
	/* CK_TEXT from a text the caller keeps for the writer: released by it. */
	const char16_t *c_kept_units_p = nullptr;
	size_t c_kept_count = 0;
	bool c_kept_line_feeds_flag = false;
	void *c_kept_p = nullptr;
	void (*c_release)(void *) = nullptr;
};

/* A text with a gap where it was last edited: typing in one place moves
 * only the units between the old and the new place, not the rest of a
 * large text. */
class GapText
{
public:
	size_t Size() const
	{
		return gt_units.size() - (gt_gap_end - gt_gap_start);
	}

	void Assign(std::u16string &&units)
	{
		gt_units = std::move(units);
		gt_gap_start = gt_gap_end = gt_units.size();
	}

	/* Replaces `removed` units at `position` (both within the text). */
	void Replace(size_t position, size_t removed, const char16_t *units_p, size_t count)
	{
		MoveGap(position);
		gt_gap_end += removed;
		if (gt_gap_end - gt_gap_start < count)
		{
			Widen(count);
		}
		std::copy(units_p, units_p + count, gt_units.begin() + static_cast<std::ptrdiff_t>(gt_gap_start));
		gt_gap_start += count;
	}

	/* The text in two parts, before and after the gap. */
	const char16_t *Front() const
	{
		return gt_units.data();
	}
	size_t FrontSize() const
	{
		return gt_gap_start;
	}
	const char16_t *Back() const
	{
		return gt_units.data() + gt_gap_end;
	}
	size_t BackSize() const
	{
		return gt_units.size() - gt_gap_end;
	}

	std::u16string Whole() const
	{
		std::u16string whole;
		whole.reserve(Size());
		whole.append(Front(), FrontSize());
		whole.append(Back(), BackSize());
		return whole;
	}

private:
	void MoveGap(size_t position)
	{
		char16_t *p = gt_units.data();
		if (position < gt_gap_start)
		{
			const size_t moved = gt_gap_start - position;
			std::memmove(p + gt_gap_end - moved, p + position, moved * sizeof(char16_t));
			gt_gap_start -= moved;
			gt_gap_end -= moved;
		}
		else if (position > gt_gap_start)
		{
			const size_t moved = position - gt_gap_start;
			std::memmove(p + gt_gap_start, p + gt_gap_end, moved * sizeof(char16_t));
			gt_gap_start += moved;
			gt_gap_end += moved;
		}
	}

	/* A new block with room for `count` units in the gap and some more. */
	void Widen(size_t count)
	{
		const size_t extra = count + 4096 + Size() / 16;
		std::u16string wider(Size() + extra, u'\0');
		std::copy(Front(), Front() + FrontSize(), wider.begin());
		std::copy(Back(), Back() + BackSize(), wider.begin() + static_cast<std::ptrdiff_t>(gt_gap_start + extra));
		gt_gap_end = gt_gap_start + extra;
		gt_units.swap(wider);
	}

	std::u16string gt_units;
	size_t gt_gap_start = 0;
	size_t gt_gap_end = 0;
};

} // namespace

struct RecoveryJournal
{
	std::mutex rj_mutex;
	std::condition_variable rj_wake;
	std::condition_variable rj_idle;
	std::thread rj_thread;
	bool rj_stop_flag = false;
	bool rj_busy_flag = false;
	int rj_flush_waiting = 0;
	std::deque<Command> rj_queue;

	/* The writer's own, touched by other calls only after it stopped. */
	GapText rj_text;
	JournalCodec rj_codec = {0, 0, FALSE};
	std::string rj_name;
	bool rj_named_flag = false;
	int64 rj_time = 0;
	bool rj_unsaved_flag = false;
	bool rj_need_base_flag = true;
	bool rj_text_lost_flag = false; /* an edit did not fit: no text to write until the next whole one */
	int rj_folder_fd = -1;
	int rj_lock_fd = -1;
	int rj_file_fd = -1;
	size_t rj_log_edits = 0;
	size_t rj_log_bytes = 0;
	size_t rj_base_bytes = 0;
	std::string rj_folder;

	/* Shared, under the mutex. */
	std::string rj_id;
	bool rj_on_disk_flag = false;
	bool rj_failing_flag = false;
	bool rj_unreported_flag = false;
	std::string rj_error;
};

namespace {

int64 Now()
{
	return static_cast<int64>(std::time(nullptr));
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

void PutCodec(std::string *out_p, const JournalCodec &codec)
{
	PutNumber(out_p, codec.jc_encoding, 4);
	PutNumber(out_p, codec.jc_line_ends, 4);
	PutNumber(out_p, codec.jc_bom_flag ? 1 : 0, 4);
}

void PutUnits(std::string *out_p, const char16_t *units_p, size_t count)
{
	const size_t at = out_p->size();
	out_p->resize(at + 2 * count);
	char *p = out_p->data() + at;
	for (size_t i = 0; i < count; ++i)
	{
		p[2 * i] = static_cast<char>(units_p[i] & 0xFF);
		p[2 * i + 1] = static_cast<char>(units_p[i] >> 8);
	}
}

/* Frames a payload as a record: kind, length, payload, CRC. */
void FrameRecord(uint8 kind, const std::string &payload, std::string *record_p)
{
	record_p->clear();
	record_p->reserve(S_FRAME_HEAD + payload.size() + S_FRAME_TAIL);
	record_p->push_back(static_cast<char>(kind));
	PutNumber(record_p, payload.size(), 4);
	record_p->append(payload);
	PutNumber(record_p, ComputeCRC32(0, record_p->data(), record_p->size()), 4);
}

std::string MakeFileHeader()
{
	std::string header(S_MAGIC, sizeof S_MAGIC);
	PutNumber(&header, S_VERSION, 4);
	PutNumber(&header, ComputeCRC32(0, header.data(), header.size()), 4);
	return header;
}

/* Ends the current journal's identity: the lock is let go and the next
 * unsaved text begins a new journal. */
void LetGoOfJournal(RecoveryJournal *journal_p, bool delete_flag)
{
	if (journal_p->rj_file_fd >= 0)
	{
		close(journal_p->rj_file_fd);
		journal_p->rj_file_fd = -1;
	}
	std::string id;
	bool on_disk_flag;
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		id = journal_p->rj_id;
		on_disk_flag = journal_p->rj_on_disk_flag;
		journal_p->rj_id.clear();
		journal_p->rj_on_disk_flag = false;
	}
	if (journal_p->rj_folder_fd >= 0 && !id.empty())
	{
		unlinkat(journal_p->rj_folder_fd, (id + S_TEMP_SUFFIX_S).c_str(), 0);
		if (delete_flag)
		{
			unlinkat(journal_p->rj_folder_fd, (id + S_JOURNAL_SUFFIX_S).c_str(), 0);
		}
		if (delete_flag || !on_disk_flag)
		{
			unlinkat(journal_p->rj_folder_fd, (id + S_LOCK_SUFFIX_S).c_str(), 0);
		}
	}
	if (journal_p->rj_lock_fd >= 0)
	{
		close(journal_p->rj_lock_fd);
		journal_p->rj_lock_fd = -1;
	}
	journal_p->rj_need_base_flag = true;
	journal_p->rj_log_edits = 0;
	journal_p->rj_log_bytes = 0;
}

bool FailWrite(RecoveryJournal *journal_p, const std::string &reason)
{
	DB_LOG("Recovery journal not written: %s\n", reason.c_str());
	if (journal_p->rj_file_fd >= 0)
	{
		close(journal_p->rj_file_fd);
		journal_p->rj_file_fd = -1;
	}
	/* The file on the disk may end in half a record: the next write starts
	 * over with a whole base copy. */
	journal_p->rj_need_base_flag = true;
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	if (!journal_p->rj_failing_flag)
	{
		journal_p->rj_unreported_flag = true;
	}
	journal_p->rj_failing_flag = true;
	journal_p->rj_error = reason;
	return false;
}

void SucceedWrite(RecoveryJournal *journal_p)
{
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	journal_p->rj_on_disk_flag = true;
	journal_p->rj_failing_flag = false;
}

/* The folder and this journal's identity with its lock. */
bool PrepareJournal(RecoveryJournal *journal_p)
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
	std::string current;
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		current = journal_p->rj_id;
	}
	if (!current.empty())
	{
		return true;
	}
	const std::string id = MakeJournalId();
	int lock_fd = openat(journal_p->rj_folder_fd, (id + S_LOCK_SUFFIX_S).c_str(),
		O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (lock_fd < 0 || flock(lock_fd, LOCK_EX | LOCK_NB) != 0)
	{
		reason = journal_p->rj_folder + "/" + id + S_LOCK_SUFFIX_S + ": " + std::strerror(errno);
		if (lock_fd >= 0)
		{
			close(lock_fd);
			unlinkat(journal_p->rj_folder_fd, (id + S_LOCK_SUFFIX_S).c_str(), 0);
		}
		/* The folder may have gone: look for it again next time. */
		close(journal_p->rj_folder_fd);
		journal_p->rj_folder_fd = -1;
		return FailWrite(journal_p, reason);
	}
	journal_p->rj_lock_fd = lock_fd;
	std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
	journal_p->rj_id = id;
	return true;
}

/* Writes the whole text as a new journal: header and base copy to
 * "<id>.tmp", flushed, renamed over "<id>.journal", the folder flushed so
 * that the rename itself survives a power cut. The new file stays open for
 * the edits that follow. */
bool WriteBase(RecoveryJournal *journal_p)
{
	if (journal_p->rj_text_lost_flag || !PrepareJournal(journal_p))
	{
		return false;
	}
	if (journal_p->rj_file_fd >= 0)
	{
		close(journal_p->rj_file_fd);
		journal_p->rj_file_fd = -1;
	}
	const int folder_fd = journal_p->rj_folder_fd;
	std::string id;
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		id = journal_p->rj_id;
	}
	const std::string temp_name = id + S_TEMP_SUFFIX_S;
	const std::string journal_name = id + S_JOURNAL_SUFFIX_S;
	unlinkat(folder_fd, temp_name.c_str(), 0);
	int fd = openat(folder_fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
	if (fd < 0)
	{
		const std::string reason = journal_p->rj_folder + "/" + temp_name + ": " + std::strerror(errno);
		close(journal_p->rj_folder_fd);
		journal_p->rj_folder_fd = -1;
		return FailWrite(journal_p, reason);
	}
	std::string payload;
	try
	{
		payload.reserve(64 + journal_p->rj_name.size() + 2 * journal_p->rj_text.Size());
		PutCodec(&payload, journal_p->rj_codec);
		PutNumber(&payload, static_cast<uint64>(journal_p->rj_time), 8);
		if (journal_p->rj_named_flag)
		{
			PutNumber(&payload, journal_p->rj_name.size(), 4);
			payload.append(journal_p->rj_name);
		}
		else
		{
			PutNumber(&payload, S_NO_NAME, 4);
		}
		PutNumber(&payload, journal_p->rj_text.Size(), 8);
		PutUnits(&payload, journal_p->rj_text.Front(), journal_p->rj_text.FrontSize());
		PutUnits(&payload, journal_p->rj_text.Back(), journal_p->rj_text.BackSize());
	}
	catch (const std::bad_alloc &)
	{
		close(fd);
		unlinkat(folder_fd, temp_name.c_str(), 0);
		return FailWrite(journal_p, "Not enough memory to keep the text for recovery");
	}
	std::string record;
	FrameRecord(RJR_BASE, payload, &record);
	std::string().swap(payload);
	const std::string header = MakeFileHeader();
	bool ok_flag = WriteAll(fd, header.data(), header.size()) && WriteAll(fd, record.data(), record.size()) && fsync(fd) == 0;
	int saved_errno = errno;
	if (ok_flag && renameat(folder_fd, temp_name.c_str(), folder_fd, journal_name.c_str()) != 0)
	{
		ok_flag = false;
		saved_errno = errno;
	}
	if (!ok_flag)
	{
		close(fd);
		unlinkat(folder_fd, temp_name.c_str(), 0);
		return FailWrite(journal_p, journal_p->rj_folder + "/" + journal_name + ": " + std::strerror(saved_errno));
	}
	fsync(folder_fd);
	journal_p->rj_file_fd = fd;
	journal_p->rj_need_base_flag = false;
	journal_p->rj_log_edits = 0;
	journal_p->rj_log_bytes = 0;
	journal_p->rj_base_bytes = record.size();
	SucceedWrite(journal_p);
	return true;
}

/* Appends one batch of edits to the open journal and flushes it. */
bool AppendEdits(RecoveryJournal *journal_p, const Command &command)
{
	std::string payload;
	std::string record;
	try
	{
		PutCodec(&payload, command.c_codec);
		PutNumber(&payload, static_cast<uint64>(command.c_time), 8);
		PutNumber(&payload, command.c_edits.size(), 4);
		for (const RecordedEdit &edit : command.c_edits)
		{
			PutNumber(&payload, edit.re_position, 8);
			PutNumber(&payload, edit.re_removed, 8);
			PutNumber(&payload, edit.re_count, 8);
			PutUnits(&payload, command.c_units.data() + edit.re_offset, edit.re_count);
		}
		FrameRecord(RJR_EDITS, payload, &record);
	}
	catch (const std::bad_alloc &)
	{
		return FailWrite(journal_p, "Not enough memory to keep the text for recovery");
	}
	std::string id;
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		id = journal_p->rj_id;
	}
	if (!WriteAll(journal_p->rj_file_fd, record.data(), record.size()) || fdatasync(journal_p->rj_file_fd) != 0)
	{
		return FailWrite(journal_p, journal_p->rj_folder + "/" + id + S_JOURNAL_SUFFIX_S + ": " + std::strerror(errno));
	}
	journal_p->rj_log_edits += command.c_edits.size();
	journal_p->rj_log_bytes += record.size();
	SucceedWrite(journal_p);
	return true;
}

/* Brings the journal on the disk up to the writer's text: a new base copy
 * when there is none yet, after a failure, or when the log outgrew the
 * base; else the batch `edits_p` appended. */
void WriteUnsaved(RecoveryJournal *journal_p, const Command *edits_p)
{
	const bool compact_flag = journal_p->rj_log_edits >= S_COMPACT_EDITS ||
		(journal_p->rj_log_bytes >= S_COMPACT_BYTES && journal_p->rj_log_bytes >= journal_p->rj_base_bytes);
	if (journal_p->rj_need_base_flag || journal_p->rj_file_fd < 0 || compact_flag || !edits_p)
	{
		WriteBase(journal_p);
		return;
	}
	AppendEdits(journal_p, *edits_p);
}

/* Applies a batch to the writer's text; false when an edit does not fit
 * (the text is then only trusted again after the next whole text). */
bool ApplyEdits(RecoveryJournal *journal_p, const Command &command)
{
	try
	{
		for (const RecordedEdit &edit : command.c_edits)
		{
			GapText &text = journal_p->rj_text;
			if (edit.re_position > text.Size() || edit.re_removed > text.Size() - edit.re_position)
			{
				return false;
			}
			text.Replace(edit.re_position, edit.re_removed, command.c_units.data() + edit.re_offset, edit.re_count);
		}
	}
	catch (const std::bad_alloc &)
	{
		return false;
	}
	return true;
}

void RunCommand(RecoveryJournal *journal_p, Command &command)
{
	switch (command.c_kind)
	{
	case CK_TEXT:
		if (command.c_kept_p)
		{
			/* The widget's own text, kept for the writer: copied here, off
			 * the GUI thread, with its line breaks as the widget holds them. */
			try
			{
				command.c_units.assign(command.c_kept_units_p, command.c_kept_count);
			}
			catch (const std::bad_alloc &)
			{
				command.c_units.clear();
				journal_p->rj_text_lost_flag = true;
			}
			if (command.c_kept_line_feeds_flag)
			{
				std::replace(command.c_units.begin(), command.c_units.end(), u'\n', u'\u2029');
			}
			command.c_release(command.c_kept_p);
			command.c_kept_p = nullptr;
			if (journal_p->rj_text_lost_flag)
			{
				FailWrite(journal_p, "Not enough memory to keep the text for recovery");
				break;
			}
		}
		journal_p->rj_text.Assign(std::move(command.c_units));
		command.c_units = std::u16string();
		journal_p->rj_text_lost_flag = false;
		journal_p->rj_codec = command.c_codec;
		if (journal_p->rj_unsaved_flag)
		{
			WriteBase(journal_p);
		}
		break;
	case CK_EDITS:
		journal_p->rj_codec = command.c_codec;
		journal_p->rj_time = command.c_time;
		if (!ApplyEdits(journal_p, command))
		{
			/* Never reached while the widget tells its changes right. */
			DB_LOG("An edit does not fit the recovery journal's text\n");
			FailWrite(journal_p, "The text changed in a way the recovery journal could not follow");
			journal_p->rj_text_lost_flag = true;
			break;
		}
		if (!command.c_edits.empty())
		{
			journal_p->rj_unsaved_flag = true;
		}
		if (journal_p->rj_unsaved_flag)
		{
			WriteUnsaved(journal_p, &command);
		}
		break;
	case CK_NAME:
		journal_p->rj_name = command.c_name;
		journal_p->rj_named_flag = command.c_named_flag;
		/* The name is in the base copy. */
		journal_p->rj_need_base_flag = true;
		if (journal_p->rj_unsaved_flag)
		{
			WriteBase(journal_p);
		}
		break;
	case CK_UNSAVED:
		journal_p->rj_unsaved_flag = true;
		journal_p->rj_time = command.c_time;
		WriteBase(journal_p);
		break;
	case CK_DISCARD:
	case CK_KEEP:
		LetGoOfJournal(journal_p, command.c_kind == CK_DISCARD);
		journal_p->rj_unsaved_flag = false;
		{
			std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
			journal_p->rj_failing_flag = false;
		}
		break;
	}
}

bool IsFailing(RecoveryJournal *journal_p)
{
	return journal_p->rj_failing_flag;
}

void RunWriter(RecoveryJournal *journal_p)
{
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	for (;;)
	{
		if (journal_p->rj_queue.empty())
		{
			if (journal_p->rj_stop_flag)
			{
				return;
			}
			if (IsFailing(journal_p) && journal_p->rj_unsaved_flag)
			{
				/* Unsaved text is not on the disk: try again now and then,
				 * so that journaling resumes once writing works. */
				if (!journal_p->rj_wake.wait_for(lock, std::chrono::milliseconds(S_RETRY_MS),
						[journal_p]() { return journal_p->rj_stop_flag || !journal_p->rj_queue.empty(); }))
				{
					journal_p->rj_busy_flag = true;
					lock.unlock();
					WriteBase(journal_p);
					lock.lock();
					journal_p->rj_busy_flag = false;
					journal_p->rj_idle.notify_all();
				}
				continue;
			}
			journal_p->rj_wake.wait(lock, [journal_p]() { return journal_p->rj_stop_flag || !journal_p->rj_queue.empty(); });
			continue;
		}
		/* Edits are gathered for a moment, so that a burst of typing goes
		 * to the disk in one write; anything else, the end, or a flush
		 * sends them at once. */
		Command &front = journal_p->rj_queue.front();
		if (front.c_kind == CK_EDITS && journal_p->rj_queue.size() == 1 && !journal_p->rj_stop_flag &&
			journal_p->rj_flush_waiting == 0)
		{
			const auto due = front.c_since + std::chrono::milliseconds(RJ_BATCH_MS);
			if (std::chrono::steady_clock::now() < due)
			{
				journal_p->rj_wake.wait_until(lock, due, [journal_p]() {
					return journal_p->rj_stop_flag || journal_p->rj_queue.size() != 1 || journal_p->rj_flush_waiting > 0;
				});
				continue;
			}
		}
		Command command = std::move(journal_p->rj_queue.front());
		journal_p->rj_queue.pop_front();
		journal_p->rj_busy_flag = true;
		lock.unlock();
		RunCommand(journal_p, command);
		/* Its memory goes before the next wait, not at the next command. */
		Command().c_units.swap(command.c_units);
		lock.lock();
		journal_p->rj_busy_flag = false;
		if (journal_p->rj_queue.empty())
		{
			journal_p->rj_idle.notify_all();
		}
	}
}

/* Queues a command for the writer; the caller holds the mutex. */
void Enqueue(RecoveryJournal *journal_p, Command &&command)
{
	journal_p->rj_queue.push_back(std::move(command));
	journal_p->rj_wake.notify_one();
}

JournalCodec CodecOrDefault(const JournalCodec *codec_p)
{
	return codec_p ? *codec_p : JournalCodec{0, 0, FALSE};
}

/* ---- The reader ------------------------------------------------------------ */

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

/* A bounded view of a record's payload. */
struct Reader
{
	const unsigned char *r_p;
	size_t r_left;

	bool Take(size_t bytes, uint64 *value_p)
	{
		if (r_left < bytes)
		{
			return false;
		}
		*value_p = GetNumber(r_p, static_cast<int>(bytes));
		r_p += bytes;
		r_left -= bytes;
		return true;
	}

	bool TakeUnits(size_t count, const unsigned char **units_pp)
	{
		if (count > r_left / 2)
		{
			return false;
		}
		*units_pp = r_p;
		r_p += 2 * count;
		r_left -= 2 * count;
		return true;
	}
};

bool TakeCodec(Reader *reader_p, JournalCodec *codec_p)
{
	uint64 encoding, line_ends, bom;
	if (!reader_p->Take(4, &encoding) || !reader_p->Take(4, &line_ends) || !reader_p->Take(4, &bom))
	{
		return false;
	}
	if (encoding > 1 || line_ends > 3 || bom > 1)
	{
		return false;
	}
	codec_p->jc_encoding = static_cast<uint32>(encoding);
	codec_p->jc_line_ends = static_cast<uint32>(line_ends);
	codec_p->jc_bom_flag = bom ? TRUE : FALSE;
	return true;
}

void AppendUnits(std::u16string *text_p, const unsigned char *units_p, size_t count)
{
	const size_t at = text_p->size();
	text_p->resize(at + count);
	for (size_t i = 0; i < count; ++i)
	{
		(*text_p)[at + i] = static_cast<char16_t>(units_p[2 * i] | (units_p[2 * i + 1] << 8));
	}
}

/* The next intact record at `*at_p`: its kind and payload, and `*at_p`
 * moved past it; false at the end of the data or a torn or damaged record. */
bool NextRecord(const unsigned char *data_p, size_t length, size_t *at_p, uint8 *kind_p, Reader *payload_p)
{
	const size_t at = *at_p;
	if (length - at < S_FRAME_HEAD + S_FRAME_TAIL)
	{
		return false;
	}
	const size_t payload = static_cast<size_t>(GetNumber(data_p + at + 1, 4));
	if (payload > length - at - S_FRAME_HEAD - S_FRAME_TAIL)
	{
		return false;
	}
	const uint32 crc = static_cast<uint32>(GetNumber(data_p + at + S_FRAME_HEAD + payload, 4));
	if (crc != ComputeCRC32(0, data_p + at, S_FRAME_HEAD + payload))
	{
		return false;
	}
	*kind_p = data_p[at];
	payload_p->r_p = data_p + at + S_FRAME_HEAD;
	payload_p->r_left = payload;
	*at_p = at + S_FRAME_HEAD + payload + S_FRAME_TAIL;
	return true;
}

/* Applies one RJR_EDITS payload to `text_p`; false (the text unchanged)
 * when it does not fit. */
bool ReplayEdits(Reader reader, GapText *text_p, JournalCodec *codec_p, int64 *time_p)
{
	JournalCodec codec;
	uint64 time, count;
	if (!TakeCodec(&reader, &codec) || !reader.Take(8, &time) || !reader.Take(4, &count))
	{
		return false;
	}
	/* Checked whole first, so that a damaged batch leaves no half of it. */
	Reader check = reader;
	size_t length = text_p->Size();
	for (uint64 i = 0; i < count; ++i)
	{
		uint64 position = 0, removed = 0, inserted = 0;
		const unsigned char *units_p = nullptr;
		if (!check.Take(8, &position) || !check.Take(8, &removed) || !check.Take(8, &inserted) ||
			!check.TakeUnits(static_cast<size_t>(inserted), &units_p))
		{
			return false;
		}
		if (position > length || removed > length - position)
		{
			return false;
		}
		length = length - static_cast<size_t>(removed) + static_cast<size_t>(inserted);
	}
	if (check.r_left != 0)
	{
		return false;
	}
	for (uint64 i = 0; i < count; ++i)
	{
		uint64 position = 0, removed = 0, inserted = 0;
		const unsigned char *units_p = nullptr;
		reader.Take(8, &position);
		reader.Take(8, &removed);
		reader.Take(8, &inserted);
		reader.TakeUnits(static_cast<size_t>(inserted), &units_p);
		std::u16string added;
		AppendUnits(&added, units_p, static_cast<size_t>(inserted));
		text_p->Replace(static_cast<size_t>(position), static_cast<size_t>(removed), added.data(), added.size());
	}
	*codec_p = codec;
	*time_p = static_cast<int64>(time);
	return true;
}

/* The document's name from the start of a journal, unchecked; false when
 * the start is not a journal's. */
bool ReadBaseName(const unsigned char *data_p, size_t length, bool *named_flag_p, std::string *name_p)
{
	const size_t at = S_HEADER_SIZE + S_FRAME_HEAD + 12 + 8;
	if (length < at + 4 || std::memcmp(data_p, S_MAGIC, sizeof S_MAGIC) != 0 || data_p[S_HEADER_SIZE] != RJR_BASE)
	{
		return false;
	}
	const uint32 name_length = static_cast<uint32>(GetNumber(data_p + at, 4));
	if (name_length == S_NO_NAME)
	{
		*named_flag_p = false;
		return true;
	}
	if (name_length > S_MAX_NAME_LENGTH || name_length > length - at - 4 ||
		std::memchr(data_p + at + 4, '\0', name_length))
	{
		return false;
	}
	*named_flag_p = true;
	name_p->assign(reinterpret_cast<const char *>(data_p + at + 4), name_length);
	return true;
}

/* Reads the base copy; false with the reason when it is damaged. */
bool ReadBase(Reader reader, std::u16string *text_p, RecoveredText *result_p, std::string *reason_p)
{
	uint64 time, name_length, count;
	const unsigned char *units_p;
	const std::string damaged = "The recovery journal's base copy is damaged";
	if (!TakeCodec(&reader, &result_p->rt_codec) || !reader.Take(8, &time) || !reader.Take(4, &name_length))
	{
		*reason_p = damaged;
		return false;
	}
	const bool named_flag = name_length != S_NO_NAME;
	if (named_flag && (name_length > S_MAX_NAME_LENGTH || name_length > reader.r_left || std::memchr(reader.r_p, '\0', static_cast<size_t>(name_length))))
	{
		*reason_p = damaged;
		return false;
	}
	const char *name_p = reinterpret_cast<const char *>(reader.r_p);
	if (named_flag)
	{
		reader.r_p += name_length;
		reader.r_left -= static_cast<size_t>(name_length);
	}
	if (!reader.Take(8, &count) || !reader.TakeUnits(static_cast<size_t>(count), &units_p) || reader.r_left != 0)
	{
		*reason_p = damaged;
		return false;
	}
	if (named_flag)
	{
		result_p->rt_filename_s = CopyToNewString(name_p, static_cast<size_t>(name_length), FALSE);
		if (!result_p->rt_filename_s && name_length > 0)
		{
			*reason_p = "Not enough memory to read the recovery journal";
			return false;
		}
		if (!result_p->rt_filename_s)
		{
			result_p->rt_filename_s = EasyCopyToNewString("");
		}
	}
	result_p->rt_time = static_cast<int64>(time);
	AppendUnits(text_p, units_p, static_cast<size_t>(count));
	return true;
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

void SetJournalText(RecoveryJournal *journal_p, const uint16 *units_p, size_t count, const JournalCodec *codec_p)
{
	if (!journal_p)
	{
		return;
	}
	try
	{
		Command command{};
		command.c_kind = CK_TEXT;
		command.c_units.assign(reinterpret_cast<const char16_t *>(units_p), units_p ? count : 0);
		command.c_codec = CodecOrDefault(codec_p);
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		Enqueue(journal_p, std::move(command));
	}
	catch (const std::bad_alloc &)
	{
		DB_LOG("No memory to hand the text to the recovery journal\n");
	}
}

void SetJournalKeptText(RecoveryJournal *journal_p, const uint16 *units_p, size_t count, BOOL line_feeds_flag,
	const JournalCodec *codec_p, void (*release_p)(void *), void *kept_p)
{
	if (!journal_p)
	{
		release_p(kept_p);
		return;
	}
	try
	{
		Command command{};
		command.c_kind = CK_TEXT;
		command.c_codec = CodecOrDefault(codec_p);
		command.c_kept_units_p = reinterpret_cast<const char16_t *>(units_p);
		command.c_kept_count = units_p ? count : 0;
		command.c_kept_line_feeds_flag = line_feeds_flag != FALSE;
		command.c_kept_p = kept_p;
		command.c_release = release_p;
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		Enqueue(journal_p, std::move(command));
	}
	catch (const std::bad_alloc &)
	{
		DB_LOG("No memory to hand the text to the recovery journal\n");
		release_p(kept_p);
	}
}

void RecordJournalEdit(RecoveryJournal *journal_p, size_t position, size_t removed,
	const uint16 *units_p, size_t count, const JournalCodec *codec_p)
{
	if (!journal_p)
	{
		return;
	}
	const char16_t *added_p = reinterpret_cast<const char16_t *>(units_p);
	if (!added_p)
	{
		count = 0;
	}
	try
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		std::deque<Command> &queue = journal_p->rj_queue;
		/* Only a new batch wakes the writer: it comes back for the batch
		 * when it is due, so a keystroke costs no switch to another thread. */
		bool new_batch_flag = false;
		if (queue.empty() || queue.back().c_kind != CK_EDITS)
		{
			Command command{};
			command.c_kind = CK_EDITS;
			command.c_since = std::chrono::steady_clock::now();
			queue.push_back(std::move(command));
			new_batch_flag = true;
		}
		Command &batch = queue.back();
		batch.c_codec = CodecOrDefault(codec_p);
		batch.c_time = Now();
		if (removed == 0 && count == 0)
		{
			/* Only the codec changed. */
		}
		else if (!batch.c_edits.empty() && removed == 0 &&
			batch.c_edits.back().re_position + batch.c_edits.back().re_count == position &&
			batch.c_edits.back().re_offset + batch.c_edits.back().re_count == batch.c_units.size())
		{
			/* Typing on: the last insertion grows. */
			batch.c_units.append(added_p, count);
			batch.c_edits.back().re_count += count;
		}
		else if (!batch.c_edits.empty() && count == 0 && removed <= batch.c_edits.back().re_count &&
			position + removed == batch.c_edits.back().re_position + batch.c_edits.back().re_count &&
			batch.c_edits.back().re_offset + batch.c_edits.back().re_count == batch.c_units.size())
		{
			/* Backspace over what was just typed: the insertion shrinks. */
			batch.c_units.resize(batch.c_units.size() - removed);
			batch.c_edits.back().re_count -= removed;
		}
		else
		{
			batch.c_edits.push_back({position, removed, batch.c_units.size(), count});
			batch.c_units.append(added_p, count);
		}
		if (new_batch_flag)
		{
			journal_p->rj_wake.notify_one();
		}
	}
	catch (const std::bad_alloc &)
	{
		DB_LOG("No memory to hand an edit to the recovery journal\n");
	}
}

void SetJournalFilename(RecoveryJournal *journal_p, const char *filename_s)
{
	if (!journal_p)
	{
		return;
	}
	try
	{
		Command command{};
		command.c_kind = CK_NAME;
		command.c_named_flag = filename_s != nullptr;
		command.c_name = filename_s ? filename_s : "";
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		Enqueue(journal_p, std::move(command));
	}
	catch (const std::bad_alloc &)
	{
		DB_LOG("No memory to hand the name to the recovery journal\n");
	}
}

namespace {

void EnqueueSimple(RecoveryJournal *journal_p, CommandKind kind)
{
	if (!journal_p)
	{
		return;
	}
	try
	{
		Command command{};
		command.c_kind = kind;
		command.c_time = Now();
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		Enqueue(journal_p, std::move(command));
	}
	catch (const std::bad_alloc &)
	{
		DB_LOG("No memory to hand a command to the recovery journal\n");
	}
}

} // namespace

void MarkJournalUnsaved(RecoveryJournal *journal_p)
{
	EnqueueSimple(journal_p, CK_UNSAVED);
}

void FlushRecoveryJournal(RecoveryJournal *journal_p)
{
	if (!journal_p)
	{
		return;
	}
	std::unique_lock<std::mutex> lock(journal_p->rj_mutex);
	++journal_p->rj_flush_waiting;
	journal_p->rj_wake.notify_one();
	journal_p->rj_idle.wait(lock, [journal_p]() { return !journal_p->rj_busy_flag && journal_p->rj_queue.empty(); });
	--journal_p->rj_flush_waiting;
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
	EnqueueSimple(journal_p, CK_DISCARD);
}

void KeepRecoveryJournal(RecoveryJournal *journal_p)
{
	EnqueueSimple(journal_p, CK_KEEP);
}

void CloseRecoveryJournal(RecoveryJournal *journal_p, BOOL keep_flag)
{
	if (!journal_p)
	{
		return;
	}
	if (!keep_flag)
	{
		DiscardRecoveryJournal(journal_p);
	}
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		journal_p->rj_stop_flag = true;
		journal_p->rj_wake.notify_one();
	}
	journal_p->rj_thread.join();
	LetGoOfJournal(journal_p, false);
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
	std::string path;
	{
		std::lock_guard<std::mutex> guard(journal_p->rj_mutex);
		if (journal_p->rj_id.empty() || !journal_p->rj_on_disk_flag)
		{
			return nullptr;
		}
		path = FolderPath() + "/" + journal_p->rj_id + S_JOURNAL_SUFFIX_S;
	}
	return EasyCopyToNewString(path.c_str());
}

BOOL ParseRecoveryJournal(const unsigned char *data_p, size_t length, RecoveredText *text_p,
	char *reason_s, size_t size)
{
	std::memset(text_p, 0, sizeof *text_p);
	if (!data_p || length < S_HEADER_SIZE || std::memcmp(data_p, S_MAGIC, sizeof S_MAGIC) != 0)
	{
		CopyReason(reason_s, size, "The file is not a recovery journal");
		return FALSE;
	}
	if (GetNumber(data_p + sizeof S_MAGIC + 4, 4) != ComputeCRC32(0, data_p, sizeof S_MAGIC + 4))
	{
		CopyReason(reason_s, size, "The recovery journal's header is damaged");
		return FALSE;
	}
	if (GetNumber(data_p + sizeof S_MAGIC, 4) != S_VERSION)
	{
		CopyReason(reason_s, size, "The recovery journal was written by another version of Scrivlet");
		return FALSE;
	}
	std::string reason;
	GapText text;
	std::u16string whole;
	try
	{
		size_t at = S_HEADER_SIZE;
		uint8 kind = 0;
		Reader payload{nullptr, 0};
		if (!NextRecord(data_p, length, &at, &kind, &payload) || kind != RJR_BASE)
		{
			CopyReason(reason_s, size, "The recovery journal's base copy is missing or damaged");
			return FALSE;
		}
		std::u16string base;
		if (!ReadBase(payload, &base, text_p, &reason))
		{
			CopyReason(reason_s, size, reason);
			FreeRecoveredText(text_p);
			return FALSE;
		}
		text.Assign(std::move(base));
		/* Every intact batch of edits, up to the first torn or damaged one. */
		while (at < length)
		{
			size_t next = at;
			if (!NextRecord(data_p, length, &next, &kind, &payload) || kind != RJR_EDITS ||
				!ReplayEdits(payload, &text, &text_p->rt_codec, &text_p->rt_time))
			{
				break;
			}
			at = next;
		}
		text_p->rt_complete_flag = at == length ? TRUE : FALSE;
		whole = text.Whole();
	}
	catch (const std::bad_alloc &)
	{
		CopyReason(reason_s, size, "Not enough memory to read the recovery journal");
		FreeRecoveredText(text_p);
		return FALSE;
	}
	text_p->rt_units_p = static_cast<uint16 *>(AllocVecTagList64((whole.size() + 1) * sizeof(uint16), nullptr));
	if (!text_p->rt_units_p)
	{
		CopyReason(reason_s, size, "Not enough memory to read the recovery journal");
		FreeRecoveredText(text_p);
		return FALSE;
	}
	std::memcpy(text_p->rt_units_p, whole.data(), whole.size() * sizeof(uint16));
	text_p->rt_units_p[whole.size()] = 0;
	text_p->rt_count = whole.size();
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
	FreeVec(text_p->rt_units_p);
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
		uint64 f_size;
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
			Found item{id, std::string(), false, 0, 0};
			int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
			struct stat info;
			if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
			{
				/* Every write of the journal is a change of the text. */
				item.f_time = static_cast<int64>(info.st_mtime);
				item.f_size = static_cast<uint64>(info.st_size);
				/* The start of the base copy names the document: a name is
				 * never longer than this. Reading the journal whole (and
				 * checking it) is left to recovering it. */
				std::vector<char> head(S_MAX_NAME_LENGTH + 64);
				const size_t got = ReadAt(fd, head.data(), head.size(), 0);
				ReadBaseName(reinterpret_cast<const unsigned char *>(head.data()), got, &item.f_named_flag, &item.f_filename);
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
			 * a base copy that was never finished. */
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
		entries_p[i].je_size = kept[i].f_size;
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
