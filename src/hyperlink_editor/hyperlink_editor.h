/* The link dialog: a group holding a Text and a URL field with Ok and Cancel.
 * Ok inserts "[text](address)" at the editor's cursor, exactly as typed, and
 * closes the dialog's window through its close request. */
#ifndef HYPERLINK_EDITOR_H
#define HYPERLINK_EDITOR_H

#include "platform/mui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set only) and the method of the class. */
#define HEA_TextEditor 0xF9440501u /* the text widget that receives the link */
#define HEA_Text       0xF9440502u /* the Text field's text */
#define HEA_URL        0xF9440503u /* the URL field's text */

#define HEM_Insert 0xF9440501u /* no arguments: build, insert, close */

typedef struct HyperlinkEditorData
{
	Object *hed_text_editor_p; /* not owned */
	const char *hed_text_s;    /* the Text field's own text; null until first changed */
	const char *hed_url_s;     /* the URL field's own text; null until first changed */
} HyperlinkEditorData;

struct MUI_CustomClass *InitHyperlinkEditorClass(void);
void FreeHyperlinkEditorClass(struct MUI_CustomClass *mui_class_p);
IPTR HyperlinkEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
