/* The application shell: module references of the object tree, message
 * requesters, file requests, the window title, whole-file input and output,
 * and the interface set-up. */
#ifndef GUI_H
#define GUI_H

#include "platform/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled once when the object tree is built; valid until it is disposed of. */
extern Object *s_window_p;   /* the main window */
extern Object *s_editor_p;   /* the Markdown editor */
extern Object *s_settings_p; /* the settings panel */

/* ---- Message requesters ------------------------------------------------- */

int32 ShowInformation(const char *title_s, const char *text_s, const char *buttons_s);
int32 ShowWarning(const char *title_s, const char *text_s, const char *buttons_s);
int32 ShowError(const char *title_s, const char *text_s, const char *buttons_s);
int32 ShowRequester(const char *title_s, const char *text_s, const char *buttons_s, uint32 image);

/* ---- File requester, pattern and window title --------------------------- */

/* A newly allocated full path (released with FreeVec / FreeCopiedString), or
 * null when cancelled or on failure. */
char *RequestFilename(BOOL save_flag, const char *title_s, const char *file_pattern_s, const char *initial_file_s);
void UpdateWindowActiveFilename(const char *filename_s);
const char *GetMarkdownFilePattern(void);
/* Tells the user that the path of the file named `file_s` (its last part)
 * is longer than the system allows (MAX_PATH_SIZE). */
void ShowPathTooLong(const char *title_s, const char *file_s);
/* The interface set-up hands over the tokenised default pattern here (it
 * keeps owning the buffer) and null again at tear-down. */
void SetMarkdownFilePattern(const char *file_pattern_s);

/* ---- Whole files -------------------------------------------------------- */

/* Names are paths as the user gave them; no device name ("URL:") applies. */
BOOL LoadFile(const char *filename_s);
BOOL SaveFile(const char *filename_s, const char *text_s);
/* SaveFile for a file made from another one (the HTML of a document): a
 * file that already holds exactly this text is not written again, only
 * given the current modification time, as writing it would have. */
BOOL SaveMadeFile(const char *filename_s, const char *text_s);
/* SaveFile for the editor's document: also remembers the written file's
 * state on disk, as LoadFile does for the file it reads. */
BOOL SaveDocumentFile(const char *filename_s, const char *text_s);
/* TRUE when `filename_s` is the file LoadFile or SaveDocumentFile last
 * handled and another program changed it on disk since then (its size,
 * modification time or identity differ). A file that is gone has nothing
 * to lose and gives FALSE. */
BOOL HasDocumentFileChanged(const char *filename_s);
/* Tells the user that SaveFile or SaveDocumentFile failed for `filename_s`,
 * and, when the save failed while writing over the file in place and kept a
 * copy of the old contents beside it, where that copy is. */
void ShowSaveError(const char *filename_s);

#ifdef __cplusplus
}
#endif

#endif
