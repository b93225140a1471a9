/* The conversion preferences: one record shared by the whole program, edited
 * by the settings page and read by every conversion. */
#ifndef PREFS_H
#define PREFS_H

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
	uint32 mdp_dialect; /* a Dialect value */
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

#ifdef __cplusplus
}
#endif

#endif
