/* Inside the Markdown editor's class: its instance data, its dispatcher, the
 * journal timer's method and the HTML target of a document. Used by the
 * class's own sources and its tests. */
#ifndef EDITOR_GADGET_INTERNAL_H
#define EDITOR_GADGET_INTERNAL_H

#include "platform/mui.h"

#include "editor_gadget.h"

struct RecoveryJournal;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MDPrefs MDPrefs;

/* No argument: the recovery journal's timer looks for write failures. */
#define MEM_JournalTick 0xF9440105u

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

IPTR MarkdownEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* The target of the HTML file for the Markdown file `markdown_filename_s`:
 * "URL:file=" followed by the name and ".html" (new string, release with
 * FreeCopiedString), or null when memory is short. */
char *MakeHTMLTarget(const char *markdown_filename_s);

#ifdef __cplusplus
}
#endif

#endif
