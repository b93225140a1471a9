/* The information strip under the editor: the cursor's row and column and
 * whether the text has been changed since the last load or save. It follows
 * the text widget through notifications it installs on that widget. */
#ifndef INFO_GADGET_H
#define INFO_GADGET_H

#include "platform/mui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define IGA_TextEditor 0xF9440701u /* the text widget to observe */
#define IGA_Column     0xF9440702u /* zero-based cursor column */
#define IGA_Row        0xF9440703u /* zero-based cursor line */
#define IGA_Changed    0xF9440704u /* 1 changed, 0 unchanged; other values ignored */

/* ---- Instance data ------------------------------------------------------ */

typedef struct InfoGadgetData
{
	Object *igd_text_editor_p; /* the observed text widget; not owned */
	uint32 igd_num_rows;       /* shown in the row field when built */
	uint32 igd_num_columns;    /* shown in the column field when built */
	BOOL igd_changed;          /* the current changed state */
} InfoGadgetData;

/* ---- Class -------------------------------------------------------------- */

/* Creates the class (a subclass of "Group.mui"); null on failure. */
struct MUI_CustomClass *InitInfoGadgetClass(void);
/* Deletes the class once every gadget is disposed of; null is ignored. */
void FreeInfoGadgetClass(struct MUI_CustomClass *mcc_p);

IPTR InfoGadgetDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* Builds the row of labels, fields and the changed mark, adds it to
 * `parent_p` and returns it, or null. */
Object *GetInfoGadgetObject(Object *parent_p, InfoGadgetData *igd_p);

#ifdef __cplusplus
}
#endif

#endif
