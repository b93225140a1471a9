/* The live preview: an HTML view ("HTMLView.mcc") that shows the editor's
 * text as the HTML document Convert would write with the current settings.
 * It converts on a worker thread, shortly after typing pauses, and only
 * while it is shown (MUIA_ShowMe). A click on a link to a web page or a file
 * hands it to the web browser through the "URL:" device. */
#ifndef PREVIEW_GADGET_H
#define PREVIEW_GADGET_H

#include "platform/mui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define MPA_TextEditor 0xF9440801u /* the editor whose text is shown; not owned */
#define MPA_Prefs      0xF9440802u /* MDPrefs *, shared, not owned */
#define MPA_Delay      0xF9440803u /* milliseconds of quiet after typing before an update */

/* ---- Methods ------------------------------------------------------------ */

#define MPM_Refresh      0xF9440801u /* show the text again now (settings or document changed) */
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

/* Creates the class (a subclass of "HTMLView.mcc"); null on failure. */
struct MUI_CustomClass *InitMarkdownPreviewClass(void);
/* Deletes the class once every preview is disposed of; null is ignored. */
void FreeMarkdownPreviewClass(struct MUI_CustomClass *mcc_p);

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
