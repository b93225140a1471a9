/* The information strip under the editor: the cursor's row and column and
 * whether the text has been changed since the last load or save. It follows
 * the text widget through notifications it installs on that widget. */
#ifndef INFO_GADGET_H
#define INFO_GADGET_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define IGA_TextEditor 0xF9440701u /* the text widget to observe */
#define IGA_Changed    0xF9440704u /* 1 changed, 0 unchanged; other values ignored */

/* ---- Class -------------------------------------------------------------- */

struct MUI_CustomClass;

/* Creates the class (a subclass of "Group.mui"); null on failure. */
struct MUI_CustomClass *InitInfoGadgetClass(void);
/* Deletes the class once every gadget is disposed of; null is ignored. */
void FreeInfoGadgetClass(struct MUI_CustomClass *mcc_p);

#ifdef __cplusplus
}
#endif

#endif
