/* The recovery journal's own parts, used by this module and its tests: the
 * file format, the bounds of the folder, the writer's batching and the
 * reader's core.
 *
 * File format (numbers little-endian):
 *   header: "SCRVJRNL", u32 version (2), u32 CRC-32 of the twelve bytes.
 *   records: u8 kind, u32 payload length, payload, u32 CRC-32 of kind,
 *           length and payload.
 *   RJR_BASE (first record): codec (u32 encoding, u32 line ends, u32 byte
 *           order mark), i64 time of the last change (seconds since 1970),
 *           u32 name length (0xFFFFFFFF: no name) and the name's bytes,
 *           u64 unit count and the units.
 *   RJR_EDITS: codec, i64 time, u32 edit count, and for each edit u64
 *           position, u64 units removed, u64 units inserted and those units.
 * A reader recovers the text up to the first damaged or torn record and
 * refuses a journal whose header or base copy is damaged. */
#ifndef RECOVERY_JOURNAL_INTERNAL_H
#define RECOVERY_JOURNAL_INTERNAL_H

#include "recovery_journal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The newest journals kept, and for how long. */
#define RJ_MAX_JOURNALS    50
#define RJ_MAX_AGE_SECONDS (30L * 24L * 60L * 60L)

/* How long the writer gathers edits before they go to the disk together. */
#define RJ_BATCH_MS 200

/* The recovery folder (a new string, FreeCopiedString), or null when no
 * home is known. */
char *GetRecoveryFolder(void);

/* The path of the journal being written, or null while none is on the disk
 * (a new string, FreeCopiedString). */
char *GetRecoveryJournalPath(RecoveryJournal *journal_p);

/* ReadRecoveryJournal for a journal already in memory (the reader's core). */
BOOL ParseRecoveryJournal(const unsigned char *data_p, size_t length, RecoveredText *text_p,
	char *reason_s, size_t size);

/* CRC-32 (the common polynomial 0xEDB88320). */
uint32 ComputeCRC32(uint32 crc, const void *data_p, size_t length);

#ifdef __cplusplus
}
#endif

#endif
