/* The link dialog: a group holding a Text and a URL field with Ok and Cancel.
 * Ok inserts "[text](address)" at the editor's cursor, exactly as typed, and
 * closes the dialog's window through its close request. */
#ifndef HYPERLINK_EDITOR_H
#define HYPERLINK_EDITOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute (set only): the text widget that receives the link. */
#define HEA_TextEditor 0xF9440501u

struct MUI_CustomClass;

struct MUI_CustomClass *InitHyperlinkEditorClass(void);
void FreeHyperlinkEditorClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
