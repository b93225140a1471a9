/* The recovery journal: what an editor would save, kept on disk while the
 * text differs from its file, so that nothing typed is lost when the program
 * ends without saving (Quit, a break signal, a crash, a power cut).
 *
 * Journals live in $XDG_STATE_HOME/scrivlet/recovery/ (by default
 * ~/.local/state/scrivlet/recovery/), a folder only the user may enter. Each
 * editor keeps one journal, "<id>.journal", written off the GUI thread: every
 * snapshot goes to "<id>.tmp", is flushed to the disk and renamed over the
 * journal in one step. While the editor runs it holds an exclusive lock on
 * "<id>.lock", so that no other instance offers a journal still in use.
 *
 * File format (numbers little-endian):
 *   header: "SCRVJRNL", u32 version (1), u32 flags (RJF_...), u64 time of
 *           the last change (seconds since 1970), u32 name length
 *           (0xFFFFFFFF: no name) and the name's bytes, u32 CRC-32 of all
 *           the header before it.
 *   records: u8 kind, u32 payload length, payload, u32 CRC-32 of kind,
 *           length and payload. RJR_TEXT records carry the text's bytes in
 *           order; one RJR_END record (payload: u64 total length) closes a
 *           complete journal.
 * A reader recovers the text up to the first damaged or torn record and
 * refuses a journal whose header is damaged. */
#ifndef RECOVERY_JOURNAL_H
#define RECOVERY_JOURNAL_H

#include "platform/types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RJF_LATIN1 0x00000001u /* the document is held as Latin-1 */

/* The newest journals kept, and for how long. */
#define RJ_MAX_JOURNALS 50
#define RJ_MAX_AGE_SECONDS (30L * 24L * 60L * 60L)

typedef struct RecoveryJournal RecoveryJournal;

/* What a kept journal holds. */
typedef struct RecoveredText
{
	char *rt_path_s;       /* the journal file; owned */
	char *rt_filename_s;   /* the document's file name, or null; owned */
	char *rt_bytes_p;      /* the text as Save would write it; owned, zero-terminated */
	size_t rt_length;      /* bytes in rt_bytes_p */
	int64 rt_time;         /* time of the last change, seconds since 1970 */
	uint32 rt_flags;       /* RJF_... */
	BOOL rt_complete_flag; /* FALSE: the journal was torn or damaged after the header */
} RecoveredText;

/* A kept journal found in the folder (only the header is read). */
typedef struct JournalEntry
{
	char *je_path_s;
	char *je_filename_s;   /* or null */
	int64 je_time;
} JournalEntry;

/* The recovery folder (a new string, FreeCopiedString), or null when no
 * home is known. */
char *GetRecoveryFolder(void);

/* A journal for one editor; nothing is written before the first snapshot.
 * Null when memory is short. */
RecoveryJournal *CreateRecoveryJournal(void);

/* Hands a snapshot of the text to the writer thread and returns at once;
 * `bytes_p` (from AllocVec, length `length`) belongs to the journal now and
 * is released with FreeVec. A newer snapshot replaces one not yet written. */
void SubmitRecoverySnapshot(RecoveryJournal *journal_p, char *bytes_p, size_t length,
	const char *filename_s, uint32 flags, int64 time);

/* Waits until every snapshot handed over is on the disk (or failed). */
void FlushRecoveryJournal(RecoveryJournal *journal_p);

/* TRUE when a write failed and the failure was not yet reported; the reason
 * is copied to `reason_s` (of `size` bytes). Reports each failure once. */
BOOL TakeRecoveryJournalError(RecoveryJournal *journal_p, char *reason_s, size_t size);

/* TRUE while the last write failed (so no current journal is on the disk). */
BOOL IsRecoveryJournalFailing(RecoveryJournal *journal_p);

/* The text was saved: the journal file is deleted; later snapshots start a
 * new one. */
void DiscardRecoveryJournal(RecoveryJournal *journal_p);

/* The text is given up unsaved (another document replaces it): the journal
 * stays on the disk, unlocked, to be offered later; later snapshots go to a
 * new journal. */
void KeepRecoveryJournal(RecoveryJournal *journal_p);

/* Ends the writer: waits for the last snapshot, keeps the journal (when
 * `keep_flag`) or deletes it, releases the lock. Null is ignored. */
void CloseRecoveryJournal(RecoveryJournal *journal_p, BOOL keep_flag);

/* The path of the journal being written, or null before the first snapshot
 * (a new string, FreeCopiedString). */
char *GetRecoveryJournalPath(RecoveryJournal *journal_p);

/* Kept journals whose editor no longer runs, newest first; removes those
 * beyond RJ_MAX_JOURNALS and those older than RJ_MAX_AGE_SECONDS first.
 * Returns the count; *entries_pp gets an array for FreeJournalEntries. */
size_t ListKeptJournals(JournalEntry **entries_pp);
void FreeJournalEntries(JournalEntry *entries_p, size_t count);

/* Reads a journal. TRUE with `text_p` filled (release with
 * FreeRecoveredText) when the header is sound; FALSE with a message in
 * `reason_s` otherwise. */
BOOL ReadRecoveryJournal(const char *path_s, RecoveredText *text_p, char *reason_s, size_t size);
/* The same for a journal already in memory (the reader's core). */
BOOL ParseRecoveryJournal(const unsigned char *data_p, size_t length, RecoveredText *text_p,
	char *reason_s, size_t size);
void FreeRecoveredText(RecoveredText *text_p);

/* Takes a kept journal's lock, so that no other instance offers it while the
 * user decides; FALSE when its editor still runs or another instance has it.
 * The claim ends with ReleaseJournalClaim or DeleteKeptJournal. */
BOOL ClaimKeptJournal(const char *path_s, int *claim_p);
void ReleaseJournalClaim(int claim);
/* Deletes a kept journal with its lock file (and ends the claim). */
BOOL DeleteKeptJournal(const char *path_s, int claim);

/* CRC-32 (the common polynomial 0xEDB88320). */
uint32 ComputeCRC32(uint32 crc, const void *data_p, size_t length);

#ifdef __cplusplus
}
#endif

#endif
