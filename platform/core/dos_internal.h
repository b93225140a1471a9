/* What the dos modules of the platform layer share and nobody else sees. */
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

#endif
