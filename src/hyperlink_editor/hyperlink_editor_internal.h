/* Inside the link dialog's class: the attributes its fields set, the method
 * its Ok button calls, its instance data and its dispatcher. */
#ifndef HYPERLINK_EDITOR_INTERNAL_H
#define HYPERLINK_EDITOR_INTERNAL_H

#include "platform/mui.h"

#include "hyperlink_editor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set only) and the method of the class. */
#define HEA_Text 0xF9440502u /* the Text field's text */
#define HEA_URL  0xF9440503u /* the URL field's text */

#define HEM_Insert 0xF9440501u /* no arguments: build, insert, close */

typedef struct HyperlinkEditorData
{
	Object *hed_text_editor_p; /* not owned */
	const char *hed_text_s;    /* the Text field's own text; null until first changed */
	const char *hed_url_s;     /* the URL field's own text; null until first changed */
} HyperlinkEditorData;

IPTR HyperlinkEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
