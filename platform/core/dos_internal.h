/* What the dos modules of the platform layer share, with their tests, and no
 * module sees: the handle record, helpers and the test seams. */
#ifndef PLATFORM_CORE_DOS_INTERNAL_H
#define PLATFORM_CORE_DOS_INTERNAL_H

#include "platform/dos.h"

enum DosHandleKind
{
	DHK_FILE = 1,
	DHK_LOCK = 2,
	DHK_URL = 3
};

/* A file handle or a lock. Locks keep the object open (without read or
 * write access) so that the current directory can be switched with fchdir
 * and the name read back even after the object was moved. */
struct DosHandle
{
	uint32 dh_kind;
	int dh_fd;
	char *dh_path_s;        /* locks: the absolute path at locking time */
	BOOL dh_permanent_flag; /* the start directory's lock and standard input: never released */
};

/* Sets IoErr from errno, with `protection_error` (read or write protected)
 * for the access errors. Returns the error set. */
int32 SetIoErrFromErrno(int error_number, int32 protection_error);

/* Opens a "URL:" name; `name_s` points after the "URL:" prefix. */
BPTR OpenURLHandle(CONST_STRPTR name_s, int32 mode);

/* Makes a handle record of the given kind; null when memory is short. */
struct DosHandle *AllocateDosHandle(uint32 kind, int fd);
void FreeDosHandle(struct DosHandle *handle_p);

/* Copies a C string with the vector allocator; null when memory is short. */
char *CopyStringVec(const char *text_s, size_t length);

/* ---- Test seams --------------------------------------------------------- */

#ifdef __cplusplus
extern "C" {
#endif

/* The browser hand-over ("URL:" names): a test replaces the start of
 * "xdg-open" with a hook. */
#define URLA_CHECK 1 /* can a file be handed over? */
#define URLA_OPEN  2 /* hand this file over */
struct URLHandlerMessage
{
	uint32 uhm_Action;     /* URLA_CHECK or URLA_OPEN */
	CONST_STRPTR uhm_URL;  /* URLA_OPEN: "file:///..." percent-encoded, or the web address */
	CONST_STRPTR uhm_Path; /* URLA_OPEN: the absolute path, as bytes; null for a web address */
};
/* Installs the hook (null restores the default) and returns the previous
 * one. It is called with object null and a struct URLHandlerMessage * and
 * returns TRUE for success. */
struct Hook *SetURLHandlerHook(struct Hook *hook);

/* Writing over a file in place (OpenFileReplacement): the steps it takes,
 * in order. */
enum FileReplacementStep
{
	FRS_COPY_OLD = 1,   /* writing the copy of the old contents */
	FRS_FLUSH_COPY = 2, /* flushing that copy */
	FRS_WRITE_NEW = 3,  /* writing the new contents over the file */
	FRS_FLUSH_NEW = 4,  /* flushing the file */
	FRS_RESTORE_OLD = 5 /* writing the old contents back after a failure */
};

/* While set, the hook is asked before every write of a step (with the
 * offset in the file the write starts at) and before every flush (offset
 * 0); a non-zero answer makes that write or flush fail with that errno
 * value, as a full disk (ENOSPC) or a failing device (EIO) would. Null
 * removes it. Returns the hook it replaces. */
typedef int (*FileReplacementFaultHook)(uint32 step, uint64 offset);
FileReplacementFaultHook SetFileReplacementFaultHook(FileReplacementFaultHook hook);

#ifdef __cplusplus
}
#endif

#endif
