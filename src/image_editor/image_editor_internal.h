/* Inside the image dialog's class: the attributes its fields set, the method
 * its Ok button calls, its instance data and its dispatcher. */
#ifndef IMAGE_EDITOR_INTERNAL_H
#define IMAGE_EDITOR_INTERNAL_H

#include "platform/mui.h"

#include "image_editor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set only) and the method of the class. */
#define IEA_Path  0xF9440302u /* the Path field's text */
#define IEA_Alt   0xF9440303u /* the Alt field's text */
#define IEA_Title 0xF9440304u /* the Title field's text */

#define IEM_Insert 0xF9440301u /* no arguments: build, insert, close */

typedef struct ImageEditorData
{
	Object *ied_text_editor_p; /* not owned */
	const char *ied_path_s;    /* the fields' own texts; null until first changed */
	const char *ied_alt_s;
	const char *ied_title_s;
} ImageEditorData;

IPTR ImageEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
