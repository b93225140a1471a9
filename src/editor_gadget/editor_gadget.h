/* The Markdown editor: a subclass of the text widget that adds the Markdown
 * formatting commands, keeps the active file name, the conversion
 * preferences and the information gadget, and carries the document commands
 * Load, Save and Convert. */
#ifndef EDITOR_GADGET_H
#define EDITOR_GADGET_H

#include "platform/mui.h"

#include "markdown_editor.h"
#include "prefs.h"

struct RecoveryJournal;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Instance data ------------------------------------------------------ */

typedef struct MarkdownEditorData
{
	Object *med_info_p;                    /* the information gadget, or null; not owned */
	MDPrefs *med_prefs_p;                  /* the shared preferences, or null; not owned */
	char *med_filename_s;                  /* the active Markdown file, or null; owned */
	struct RecoveryJournal *med_journal_p; /* unsaved text kept on disk, or null; owned */
	Object *med_timer_p;                   /* looks for the journal's write failures, or null; owned */
	struct Hook med_change_hook;           /* the text widget's changes go to the journal */
	BOOL med_unsaved_flag;                 /* the text differs from what was loaded or saved */
} MarkdownEditorData;

/* ---- Class -------------------------------------------------------------- */

/* Creates the class (a subclass of "TextEditor.mcc"); null on failure. */
struct MUI_CustomClass *InitMarkdownEditorClass(void);
/* Deletes the class once every editor object is disposed of; null is ignored. */
void FreeMarkdownEditorClass(struct MUI_CustomClass *mcc_p);

IPTR MarkdownEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* The target of the HTML file for the Markdown file `markdown_filename_s`:
 * "URL:file=" followed by the name and ".html" (new string, release with
 * FreeCopiedString), or null when memory is short. */
char *MakeHTMLTarget(const char *markdown_filename_s);

#ifdef __cplusplus
}
#endif

#endif
