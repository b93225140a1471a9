/* The image dialog: a group holding Path, Alt and Title fields with Ok and
 * Cancel. Ok inserts "![alt](path)", or "![alt](path "title")" once the Title
 * field has been typed in, at the editor's cursor exactly as typed, and
 * closes the dialog's window through its close request. */
#ifndef IMAGE_EDITOR_H
#define IMAGE_EDITOR_H

#include "platform/mui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set only) and the method of the class. */
#define IEA_TextEditor 0xF9440301u /* the text widget that receives the reference */
#define IEA_Path       0xF9440302u /* the Path field's text */
#define IEA_Alt        0xF9440303u /* the Alt field's text */
#define IEA_Title      0xF9440304u /* the Title field's text */

#define IEM_Insert 0xF9440301u /* no arguments: build, insert, close */

typedef struct ImageEditorData
{
	Object *ied_text_editor_p; /* not owned */
	const char *ied_path_s;    /* the fields' own texts; null until first changed */
	const char *ied_alt_s;
	const char *ied_title_s;
} ImageEditorData;

struct MUI_CustomClass *InitImageEditorClass(void);
void FreeImageEditorClass(struct MUI_CustomClass *mui_class_p);
IPTR ImageEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
