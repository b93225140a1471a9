/* The recovery journal: the unsaved text of an editor, kept on disk while it
 * differs from its file, so that nothing typed is lost when the program ends
 * without saving (Quit, a break signal, a crash, a power cut).
 *
 * Journals live in $XDG_STATE_HOME/scrivlet/recovery/ (by default
 * ~/.local/state/scrivlet/recovery/), a folder only the user may enter. Each
 * editor keeps one journal, "<id>.journal", written by a thread of its own
 * so that typing never waits for the disk: a base copy of the whole text,
 * then an append-only log of the edits made since. Now and then the writer
 * folds the log into a new base copy (written to "<id>.tmp", flushed and
 * renamed over the journal). While the editor runs it holds an exclusive
 * lock on "<id>.lock", so that no other instance offers a journal in use.
 *
 * The text is kept as the text widget holds it: UTF-16 units (lines
 * separated by U+2029) with the codec that turns them into exactly the bytes
 * Save would write (the document's encoding, line ends and byte order mark).
 * The file's format is the module's own business. */
#ifndef RECOVERY_JOURNAL_H
#define RECOVERY_JOURNAL_H

#include "platform/types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecoveryJournal RecoveryJournal;

/* How a text's units become its bytes (the text widget's codec values). */
typedef struct JournalCodec
{
	uint32 jc_encoding;
	uint32 jc_line_ends;
	BOOL jc_bom_flag;
} JournalCodec;

/* What a kept journal holds. */
typedef struct RecoveredText
{
	char *rt_path_s;     /* the journal file; owned */
	char *rt_filename_s; /* the document's file name, or null; owned */
	uint16 *rt_units_p;  /* the text; owned (FreeVec) */
	size_t rt_count;     /* units in rt_units_p */
	JournalCodec rt_codec;
	int64 rt_time;         /* time of the last change, seconds since 1970 */
	BOOL rt_complete_flag; /* FALSE: the journal was torn or damaged after its base copy */
} RecoveredText;

/* A kept journal found in the folder. */
typedef struct JournalEntry
{
	char *je_path_s;
	char *je_filename_s; /* or null */
	int64 je_time;
	uint64 je_size; /* bytes of the journal file */
} JournalEntry;

/* A journal for one editor; nothing is written before the text differs
 * from its file. Null when memory is short. */
RecoveryJournal *CreateRecoveryJournal(void);

/* The editor's text as it now is (loaded, cleared, or told again whole);
 * the units are copied. It goes to the disk only once it is unsaved. */
void SetJournalText(RecoveryJournal *journal_p, const uint16 *units_p, size_t count, const JournalCodec *codec_p);

/* The same for a text the caller keeps alive for the writer, which copies
 * it off the GUI thread and then calls `release_p(kept_p)` (on its own
 * thread). `line_feeds_flag`: the units separate lines with "\n" instead
 * of U+2029. */
void SetJournalKeptText(RecoveryJournal *journal_p, const uint16 *units_p, size_t count, BOOL line_feeds_flag,
	const JournalCodec *codec_p, void (*release_p)(void *), void *kept_p);

/* One edit: `removed` units at `position` replaced by `count` units (copied).
 * The text is unsaved from now on. Returns at once; the writer has the edit
 * on the disk within a fifth of a second and the time one write takes. */
void RecordJournalEdit(RecoveryJournal *journal_p, size_t position, size_t removed,
	const uint16 *units_p, size_t count, const JournalCodec *codec_p);

/* The document's file name (copied), or null for an unnamed document. */
void SetJournalFilename(RecoveryJournal *journal_p, const char *filename_s);

/* The text is unsaved though nothing was edited (a recovered text): it is
 * written at once. */
void MarkJournalUnsaved(RecoveryJournal *journal_p);

/* Waits until everything handed over is on the disk (or failed). */
void FlushRecoveryJournal(RecoveryJournal *journal_p);

/* TRUE when a write failed and the failure was not yet reported; the reason
 * is copied to `reason_s` (of `size` bytes). Reports each failure once. */
BOOL TakeRecoveryJournalError(RecoveryJournal *journal_p, char *reason_s, size_t size);

/* TRUE while unsaved text is not on the disk because writing failed. */
BOOL IsRecoveryJournalFailing(RecoveryJournal *journal_p);

/* The text was saved: the journal file is deleted; the next edit starts a
 * new one. */
void DiscardRecoveryJournal(RecoveryJournal *journal_p);

/* The unsaved text is given up (another text replaces it): its journal stays
 * on the disk, unlocked, to be offered later; the next edit starts a new
 * journal. */
void KeepRecoveryJournal(RecoveryJournal *journal_p);

/* Ends the writer: waits for what was handed over, keeps the journal of
 * unsaved text (when `keep_flag`) or deletes it, releases the lock. Null is
 * ignored. */
void CloseRecoveryJournal(RecoveryJournal *journal_p, BOOL keep_flag);

/* Kept journals whose editor no longer runs, newest first; first removes
 * those beyond the newest 50 and those older than 30 days. Returns the
 * count; *entries_pp gets an array for FreeJournalEntries. */
size_t ListKeptJournals(JournalEntry **entries_pp);
void FreeJournalEntries(JournalEntry *entries_p, size_t count);

/* Reads a journal. TRUE with `text_p` filled (release with
 * FreeRecoveredText) when its header and base copy are sound; FALSE with a
 * message in `reason_s` otherwise. */
BOOL ReadRecoveryJournal(const char *path_s, RecoveredText *text_p, char *reason_s, size_t size);
void FreeRecoveredText(RecoveredText *text_p);

/* Takes a kept journal's lock, so that no other instance offers it while the
 * user decides; FALSE when its editor still runs or another instance has it.
 * The claim ends with ReleaseJournalClaim or DeleteKeptJournal. */
BOOL ClaimKeptJournal(const char *path_s, int *claim_p);
void ReleaseJournalClaim(int claim);
/* Deletes a kept journal with its lock file (and ends the claim). */
BOOL DeleteKeptJournal(const char *path_s, int claim);

#ifdef __cplusplus
}
#endif

#endif
