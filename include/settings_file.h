/* The settings file: the preferences record stored as JSON. */
#ifndef SETTINGS_FILE_H
#define SETTINGS_FILE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MDPrefs MDPrefs;

/* A default record with the file at path_s loaded into it, or null when
 * memory is short or the load failed (after its requester). */
MDPrefs *CreateMDPrefsFromFile(const char *path_s);

/* Merges the file's well-typed known members into the record. FALSE, with
 * the requester "Error loading settings" (missing, unreadable or invalid
 * file) or "Error parsing settings" (no "prefs" member), leaves the record
 * as it was. */
BOOL LoadMDPrefs(MDPrefs *prefs_p, const char *path_s);

/* Writes the record as a settings file, replacing any file of that name
 * only when the whole text was written. Shows no message. */
BOOL SaveMDPrefs(const MDPrefs *prefs_p, const char *path_s);

#ifdef __cplusplus
}
#endif

#endif
