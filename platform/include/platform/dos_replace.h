/* Replacing a whole file safely. The new contents go to a temporary file in
 * the target's own directory; only when every byte has been written and
 * flushed to the disk is that file renamed over the target, in one step.
 * Until then, and after any failure, the old file stays complete and
 * unchanged, and no temporary file is left behind.
 *
 *	struct FileReplacement *r = OpenFileReplacement(name);
 *	if (r && FWrite(GetFileReplacementHandle(r), text, length, 1) == 1)
 *		ok = CommitFileReplacement(r);
 *	else
 *		AbortFileReplacement(r);
 *
 * The temporary file of "name" is the hidden ".name.scrivlet-save" beside
 * it (cut short, with a hash of the name, where that would be too long). A
 * save holds it locked while it works; a save that was killed leaves it
 * behind, and the next save of the same file removes it. Two saves of one
 * file at the same time, from different processes, take turns.
 *
 * Where renaming would lose what the new file cannot be given (the old
 * file's other hard links, or its owner and group), or would be refused
 * (another user's file in a sticky directory), the new contents are written
 * over the old file itself instead: first a copy of the old contents is
 * made beside it ("name~", or "name.~N~" when that is taken) and flushed,
 * then the file is written, cut to length, flushed and checked, and the
 * copy removed. When that fails part-way, the old contents are written back
 * and the copy is kept (GetFileReplacementCopyName).
 */
#ifndef PLATFORM_DOS_REPLACE_H
#define PLATFORM_DOS_REPLACE_H

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

struct FileReplacement;

/* Starts replacing the file `name`, which need not exist yet. Symbolic
 * links (or a chain of them) are followed: the file they point to is
 * replaced and each link stays a link. A link that another user put in a
 * sticky directory that everyone may write (unless that user owns the
 * directory) is not followed and refuses the save (ERROR_WRITE_PROTECTED),
 * whatever the system itself is set to do with such links. The new file
 * gets the permission bits, owner, group and extended attributes (access
 * lists, user attributes, security labels where the system allows) of the
 * file it replaces, or the permission bits of any newly created file.
 * Refused, with null and IoErr set, when the target is a directory or
 * anything but a regular file (ERROR_OBJECT_WRONG_TYPE), when it exists but
 * may not be written (ERROR_WRITE_PROTECTED), when no file can be created
 * beside it, or when the temporary name is taken by something that is not a
 * save's (a link, another user's file) or by a save of this same file that
 * this process has open, or another process holds for over 30 seconds
 * (ERROR_OBJECT_IN_USE). */
struct FileReplacement *OpenFileReplacement(CONST_STRPTR name);

/* The open file to write the new contents to with FWrite. It belongs to
 * the replacement: never FClose it. */
BPTR GetFileReplacementHandle(struct FileReplacement *replacement_p);

/* Flushes the new contents to the disk (unless SetFileReplacementFlush
 * turned that off) and puts the new file in place of the old one. TRUE
 * when that happened; FALSE (IoErr set) when flushing, closing, renaming or
 * writing in place failed. Then the old file is as it was, or, if writing
 * over it in place failed part-way and its old contents could not be
 * written back, they are whole in the copy that GetFileReplacementCopyName
 * names. The temporary file is gone and the replacement released either
 * way. It is the caller's business to check that every write was complete. */
BOOL CommitFileReplacement(struct FileReplacement *replacement_p);

/* After a CommitFileReplacement that failed while writing over the file in
 * place: the name of the copy of the old contents it kept beside the file
 * (the directory as the file was reached, then the copy's name), for the
 * message that reports the failure. Null after any other commit and once
 * the next replacement is opened; valid until then. */
CONST_STRPTR GetFileReplacementCopyName(void);

/* Whether CommitFileReplacement waits until the new contents are on the
 * disk before the rename (TRUE, the default). Without the wait a
 * replacement is just as whole to every other program and survives a crash
 * of this one, but a power cut soon after it may leave the old contents or
 * an empty file on some file systems. For files that can be made again from
 * others that stay on the disk. Writing in place always waits. Returns the
 * setting it replaces. */
BOOL SetFileReplacementFlush(BOOL flush_flag);

/* For files made from others, where writing the same bytes again would
 * only cost time: TRUE when the file `name` (links followed as
 * OpenFileReplacement follows them) already holds exactly the `length`
 * bytes at `contents`, may be written, and has no unfinished save beside
 * it. Its modification time is then set to now, as a save would have set
 * it, and nothing else is changed. FALSE in every other case and whenever
 * that cannot be told for certain: the caller then replaces the file. IoErr
 * is left as it was. */
BOOL TouchFileIfSame(CONST_STRPTR name, const void *contents, size_t length);

/* Gives up: removes the temporary file and releases the replacement; the
 * old file stays as it was. Null is ignored. */
void AbortFileReplacement(struct FileReplacement *replacement_p);

#ifdef __cplusplus
}
#endif

#endif
