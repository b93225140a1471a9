/* The table dialog: a group holding fields for the number of body rows, the
 * number of columns and the alignment letters, with Ok and Cancel. Ok builds
 * an empty Markdown table and inserts it at the editor's cursor as one
 * insertion, then closes the dialog's window through its close request. */
#ifndef TABLE_EDITOR_H
#define TABLE_EDITOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute (set only): the text widget that receives the table. */
#define TEA_TextEditor 0xF9440401u

struct MUI_CustomClass;

struct MUI_CustomClass *InitTableEditorClass(void);
void FreeTableEditorClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
