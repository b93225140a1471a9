/* Inside the information strip's class: the attributes its notifications on
 * the text widget set, its instance data, its dispatcher and the building of
 * its row. */
#ifndef INFO_GADGET_INTERNAL_H
#define INFO_GADGET_INTERNAL_H

#include "platform/mui.h"

#include "info_gadget.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define IGA_Column 0xF9440702u /* zero-based cursor column */
#define IGA_Row    0xF9440703u /* zero-based cursor line */

/* ---- Instance data ------------------------------------------------------ */

typedef struct InfoGadgetData
{
	Object *igd_text_editor_p; /* the observed text widget; not owned */
	uint32 igd_num_rows;       /* shown in the row field when built */
	uint32 igd_num_columns;    /* shown in the column field when built */
	BOOL igd_changed;          /* the current changed state */
} InfoGadgetData;

/* ---- Class -------------------------------------------------------------- */

IPTR InfoGadgetDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* Builds the row of labels, fields and the changed mark, adds it to
 * `parent_p` and returns it, or null. */
Object *GetInfoGadgetObject(Object *parent_p, InfoGadgetData *igd_p);

#ifdef __cplusplus
}
#endif

#endif
