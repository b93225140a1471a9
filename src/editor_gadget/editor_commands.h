/* Inside the editor module: the document commands, called by the class's
 * dispatcher with the editor's own instance data. */
#ifndef EDITOR_COMMANDS_H
#define EDITOR_COMMANDS_H

#include "editor_gadget_internal.h"

/* Asks for a Markdown file and loads it; returns 0. */
IPTR MarkdownEditor_Load(Class *class_p, Object *object_p, MarkdownEditorData *med_p);

/* Writes the whole text to `filename_s`, or to a name the user chooses when
 * it is null. TRUE when the text was written and the name is now active. */
BOOL MarkdownEditor_Save(Class *class_p, Object *object_p, MarkdownEditorData *med_p, const char *filename_s);

/* Saves first when the document has no name yet, then converts; returns the
 * result of the conversion when it was attempted, else 0. */
IPTR MarkdownEditor_ConvertDocument(Class *class_p, Object *object_p, MarkdownEditorData *med_p);

/* Converts the whole text to an HTML file beside the active Markdown file and
 * hands it to the web browser; returns the result of the conversion. */
IPTR MarkdownEditor_Convert(Class *class_p, Object *object_p, MarkdownEditorData *med_p);

/* The recovery journal (editor_recovery.cpp). */
void StartEditorJournal(Object *object_p, MarkdownEditorData *med_p);
/* Keeps the journal when the text is unsaved, deletes it otherwise. */
void StopEditorJournal(Object *object_p, MarkdownEditorData *med_p);
/* The text was edited. */
void NoteEditorChange(MarkdownEditorData *med_p);
/* The text is about to be replaced: unsaved changes stay in their journal. */
void KeepEditorJournal(Object *object_p, MarkdownEditorData *med_p);
/* The text was saved. */
void DiscardEditorJournal(MarkdownEditorData *med_p);
/* The active file name changed. */
void NoteEditorFilename(MarkdownEditorData *med_p);
IPTR MarkdownEditor_JournalTick(Class *class_p, Object *object_p, MarkdownEditorData *med_p);
/* Offers the journals that earlier runs kept, one requester each. */
IPTR MarkdownEditor_OfferRecovery(Class *class_p, Object *object_p, MarkdownEditorData *med_p);
/* Puts the text of the kept journal `path_s` into the editor; TRUE when it
 * is there (and safe in this editor's own journal). */
IPTR MarkdownEditor_RecoverJournal(Class *class_p, Object *object_p, MarkdownEditorData *med_p, const char *path_s);

#endif
