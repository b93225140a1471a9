/* The settings file: the preferences record stored as JSON, and the record's
 * JSON form. */
#ifndef SETTINGS_FILE_H
#define SETTINGS_FILE_H

#include "prefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* jansson's value type; only pointed to here, so its header stays with the
 * modules that work on JSON. */
typedef struct json_t json_t;

/* ---- The settings file --------------------------------------------------
 * A JSON object whose one member "prefs" holds the record's eleven members
 * under these keys. */
extern const char *const S_PREFS_S;
extern const char *const S_TABLES_S;
extern const char *const S_TASK_LISTS_S;
extern const char *const S_COLLAPSE_WHITESPACE_S;
extern const char *const S_STRIKETHROUGH_SPANS_S;
extern const char *const S_UNDERLINE_SPANS_S;
extern const char *const S_LATEX_MATHS_S;
extern const char *const S_HTML_BLOCKS_S;
extern const char *const S_HTML_SPANS_S;
extern const char *const S_INDENTED_CODE_BLOCK_S;
extern const char *const S_TRANSLATE_HTML_ENTITIES_S;
extern const char *const S_DIALECT_S;
extern const char *const S_DIALECT_GITHUB_S;      /* "github" */
extern const char *const S_DIALECT_COMMON_MARK_S; /* "common_mark" */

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

/* A new JSON object with the eleven members (json_decref), or null. */
json_t *ConvertPrefsToJSON(const MDPrefs *prefs_p);

/* Applies the members of prefs_json_p: "dialect" only as "common_mark" or
 * "github", the options only as true or false; anything else is ignored.
 * Always TRUE. */
BOOL SetPrefsFromJSON(MDPrefs *prefs_p, const json_t *prefs_json_p);

/* Eleven lines "key: value" on standard output, the dialect first. */
void PrintPrefs(const MDPrefs *prefs_p);

#ifdef __cplusplus
}
#endif

#endif
