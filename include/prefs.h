/* The conversion preferences: one record shared by the whole program, edited
 * by the settings page and read by every conversion. */
#ifndef PREFS_H
#define PREFS_H

#include <jansson.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum Dialect
{
	DI_COMMON_MARK = 0,
	DI_GITHUB = 1,
	DI_NUM_DILAECTS = 2
} Dialect;

/* The ten option fields hold 0 (off) or 1 (on). */
typedef struct MDPrefs
{
	uint32 mdp_dialect;                 /* a Dialect value */
	uint32 mdp_tables;
	uint32 mdp_task_lists;
	uint32 mdp_collapse_whitespace;
	uint32 mdp_strike_though_spans;
	uint32 mdp_underline_spans;
	uint32 mdp_latex_maths;
	uint32 mdp_html_blocks;             /* raw HTML blocks allowed */
	uint32 mdp_html_spans;              /* raw HTML spans allowed */
	uint32 mdp_indented_code_blocks;    /* indented code blocks allowed */
	uint32 mdp_translate_html_entities; /* keep entities as written */
} MDPrefs;

/* A new record with the defaults (CommonMark, task lists on, every other
 * option off), or null when memory is short. */
MDPrefs *AllocateMDPrefs(void);

/* Releases a record; null is accepted. */
void FreeMDPrefs(MDPrefs *prefs_p);

/* The md4c parser and renderer flags for a conversion with these
 * preferences. No record gives parser 0x0000 and renderer 0x0005 (debug
 * messages and skipping a UTF-8 byte order mark, which are always on). */
void GetMD4CFlagsFromPrefs(const MDPrefs *prefs_p, uint16 *parser_flags_p, uint16 *renderer_flags_p);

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
extern const char *const S_DIALECT_GITHUB_S;       /* "github" */
extern const char *const S_DIALECT_COMMON_MARK_S;  /* "common_mark" */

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
