/* System libraries and their interfaces. The program opens each service it
 * uses by name and minimum version and obtains its "main" interface; on
 * Linux every service is part of this platform layer, so opening one checks
 * the name and version, and opening the toolkit ("muimaster.library")
 * starts the toolkit and installs its window-based requesters. */
#ifndef PLATFORM_LIBRARIES_H
#define PLATFORM_LIBRARIES_H

#include "platform/types.h"
#include "platform/utility.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Library
{
	const char *lib_Name; /* the name it was opened by */
	uint32 lib_Version;   /* the version this platform provides */
	uint32 lib_OpenCnt;   /* how often it is open */
};

struct Interface
{
	struct Library *if_library_p; /* the library it belongs to */
	const char *if_name_s;        /* "main" */
	uint32 if_version;
};

/* Opens the library `name_s` when this platform provides it in at least
 * `version`; null otherwise. Every successful open needs a CloseLibrary. */
struct Library *OpenLibrary(const char *name_s, uint32 version);
/* Closes what OpenLibrary opened; a null base is ignored. */
void CloseLibrary(struct Library *library_p);

/* The interface `name_s` (only "main", version 1, exists) of an open
 * library, or null. Released with DropInterface. */
struct Interface *GetInterface(struct Library *library_p, const char *name_s, uint32 version, struct TagItem *tags);
void DropInterface(struct Interface *interface_p);

/* TRUE when opening `name_s` is refused as if the service were missing
 * (a test asks for that); OpenLibrary and OpenClass ask here first. */
BOOL IsOpenRefused(const char *name_s);

#ifdef __cplusplus
}
#endif

#endif
