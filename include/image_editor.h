/* The image dialog: a group holding Path, Alt and Title fields with Ok and
 * Cancel. Ok inserts "![alt](path)", or "![alt](path "title")" once the Title
 * field has been typed in, at the editor's cursor exactly as typed, and
 * closes the dialog's window through its close request. */
#ifndef IMAGE_EDITOR_H
#define IMAGE_EDITOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute (set only): the text widget that receives the reference. */
#define IEA_TextEditor 0xF9440301u

struct MUI_CustomClass;

struct MUI_CustomClass *InitImageEditorClass(void);
void FreeImageEditorClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
