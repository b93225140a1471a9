/* Inside the live preview's class: its own attribute and the methods its
 * notifications and its worker use, its instance data, its dispatcher and
 * the browser target of a link. */
#ifndef PREVIEW_GADGET_INTERNAL_H
#define PREVIEW_GADGET_INTERNAL_H

#include "platform/mui.h"

#include "preview_gadget.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define MPA_Delay 0xF9440803u /* milliseconds of quiet after typing before an update */

/* ---- Methods ------------------------------------------------------------ */

#define MPM_TextChanged  0xF9440802u /* the text was edited: update after the pause */
#define MPM_Export       0xF9440803u /* (pushed by the worker) hand it the current text */
#define MPM_Deliver      0xF9440804u /* (pushed by the worker) show what it made */
#define MPM_FollowCursor 0xF9440805u /* the editor's cursor moved to another line: scroll to its place */
#define MPM_FollowView   0xF9440809u /* the editor's view scrolled: to the cursor's place while it is in view, else to the view's first line's */

/* The text shown instead of a document that could not be converted. */
#define S_PREVIEW_NOTICE_S "Failed to convert Markdown to HTML"

/* ---- Class -------------------------------------------------------------- */

struct MarkdownPreviewShared;
struct MarkdownPreviewLines;

typedef struct MarkdownPreviewData
{
	struct MarkdownPreviewShared *mpd_shared_p;     /* what the worker and the GUI thread share */
	Object *mpd_text_editor_p;                      /* not owned */
	const struct MDPrefs *mpd_prefs_p;              /* not owned */
	BOOL mpd_active_flag;                           /* shown: updates run */
	struct MarkdownPreviewLines *mpd_block_lines_p; /* the line of the text each block shown starts at */
} MarkdownPreviewData;

IPTR MarkdownPreviewDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* The target for the browser hand-over of a link in a document at
 * markdown_filename_s: "URL:" and the address for a web page (http, https),
 * "URL:file=" and the path for a file; null for other links (mail,
 * fragments) or when memory is short. A new string (FreeCopiedString). */
char *MakePreviewLinkTarget(const char *url_s, const char *markdown_filename_s);

#ifdef __cplusplus
}
#endif

#endif
