/* The settings file's JSON form: the keys of its members and the record's
 * conversion to and from JSON, used by this module and its tests. */
#ifndef SETTINGS_FILE_INTERNAL_H
#define SETTINGS_FILE_INTERNAL_H

#include "settings_file.h"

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
