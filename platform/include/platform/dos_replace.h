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
 */
#ifndef PLATFORM_DOS_REPLACE_H
#define PLATFORM_DOS_REPLACE_H

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

struct FileReplacement;

/* Starts replacing the file `name`, which need not exist yet. A symbolic
 * link (or a chain of them) is followed: the file it points to is replaced
 * and the link stays a link. The new file gets the permission bits of the
 * file it replaces (and its owner and group where the system allows), or
 * those of any newly created file. Refused, with null and IoErr set, when
 * the target is a directory or anything but a regular file
 * (ERROR_OBJECT_WRONG_TYPE), when it exists but may not be written
 * (ERROR_WRITE_PROTECTED), or when no file can be created beside it. */
struct FileReplacement *OpenFileReplacement(CONST_STRPTR name);

/* The open file to write the new contents to with FWrite. It belongs to
 * the replacement: never FClose it. */
BPTR GetFileReplacementHandle(struct FileReplacement *replacement_p);

/* Flushes the new contents to the disk (unless SetFileReplacementFlush
 * turned that off) and puts the new file in place of the old one. TRUE when that happened; FALSE (IoErr set) when flushing,
 * closing or renaming failed, and then the old file is as it was and the
 * temporary file is gone. The replacement is released either way. It is
 * the caller's business to check that every write was complete. */
BOOL CommitFileReplacement(struct FileReplacement *replacement_p);

/* Whether CommitFileReplacement waits until the new contents are on the
 * disk before the rename (TRUE, the default). Without the wait a
 * replacement is just as whole to every other program and survives a crash
 * of this one, but a power cut soon after it may leave the old contents or
 * an empty file on some file systems. For files that can be made again from
 * others that stay on the disk. Returns the setting it replaces. */
BOOL SetFileReplacementFlush(BOOL flush_flag);

/* Gives up: removes the temporary file and releases the replacement; the
 * old file stays as it was. Null is ignored. */
void AbortFileReplacement(struct FileReplacement *replacement_p);

#ifdef __cplusplus
}
#endif

#endif
