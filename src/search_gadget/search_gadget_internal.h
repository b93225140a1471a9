/* Inside the search gadget's class: the method its Ok button calls, the
 * attributes its fields set, its instance data and its dispatcher. */
#ifndef SEARCH_GADGET_INTERNAL_H
#define SEARCH_GADGET_INTERNAL_H

#include "platform/mui.h"

#include "search_gadget.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The method and the attributes (set only) of the class. */
#define SGM_Search 0xF9440601u /* no arguments: 1 when found, else 0 */

#define SGA_Text          0xF9440601u /* the search text (the field's own text) */
#define SGA_SearchFrom    0xF9440602u /* FROM_CURSOR or FROM_TOP */
#define SGA_CaseSensitive 0xF9440603u /* 1 or 0 */
#define SGA_Backwards     0xF9440605u /* 1 or 0 */

/* Where a search starts. "Top" applies to the first search after it was
 * chosen; later searches go on from the match, like "Cursor". */
enum SearchFrom
{
	FROM_CURSOR = 0,
	FROM_TOP = 1
};

/* The longest search text, in characters. */
#define S_SEARCH_MAX_CHARACTERS 120u

typedef struct SearchGagdetData
{
	Object *sgd_text_editor_p; /* not owned */
	const char *sgd_text_s;    /* the field's own text; null until first changed */
	uint32 sgd_search_from;    /* FROM_CURSOR or FROM_TOP */
	BOOL sgd_search_backwards_flag;
	BOOL sgd_case_sensitive_flag;
	BOOL sgd_fresh_search_flag; /* the next search is the first since "Top" was chosen */
} SearchGadgetData;

IPTR SearchGadgetDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
