/* Icons and their tool types. On this system an icon's tool types are a
 * text file of "KEY=value" lines: the user's own
 * "$XDG_CONFIG_HOME/<name>/tooltypes" (default ~/.config/<name>/tooltypes)
 * when it exists, else "<name>.tooltypes" beside the object. Empty lines
 * and lines beginning with '#' are skipped; nothing else is trimmed. */
#ifndef PLATFORM_ICON_H
#define PLATFORM_ICON_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct DiskObject
{
	STRPTR *do_ToolTypes;    /* null-terminated list of "KEY=value" strings */
	STRPTR do_ToolTypesFile; /* where they were read from; null for a default icon */
};

/* The icon of the object `name` (a path; relative to the current
 * directory), or null when it has no tool types file. */
struct DiskObject *GetDiskObject(CONST_STRPTR name);
/* Like GetDiskObject, but an object without a tool types file gets a
 * default icon with no tool types. Null only when memory is short. */
struct DiskObject *GetDiskObjectNew(CONST_STRPTR name);
/* Releases an icon; null is ignored. */
void FreeDiskObject(struct DiskObject *disk_object_p);

/* The value of the tool type `type_name` (letter case ignored): the text
 * after "KEY=", "" for a bare "KEY", null when it is not there. Points into
 * the list. */
STRPTR FindToolType(CONST_STRPTR const *tool_types, CONST_STRPTR type_name);

#ifdef __cplusplus
}
#endif

#endif
