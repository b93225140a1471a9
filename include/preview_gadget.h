/* The live preview: an HTML view ("HTMLView.mcc") that shows the editor's
 * text as the HTML document Convert would write with the current settings.
 * It converts on a worker thread, shortly after typing pauses, and only
 * while it is shown (MUIA_ShowMe). A click on a link to a web page or a file
 * hands it to the web browser through the "URL:" device. */
#ifndef PREVIEW_GADGET_H
#define PREVIEW_GADGET_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attributes (set only) ---------------------------------------------- */

#define MPA_TextEditor 0xF9440801u /* the editor whose text is shown; not owned */
#define MPA_Prefs      0xF9440802u /* MDPrefs *, shared, not owned */

/* ---- Methods ------------------------------------------------------------ */

#define MPM_Refresh 0xF9440801u /* show the text again now (settings or document changed) */

/* ---- Class -------------------------------------------------------------- */

struct MUI_CustomClass;

/* Creates the class (a subclass of "HTMLView.mcc"); null on failure. */
struct MUI_CustomClass *InitMarkdownPreviewClass(void);
/* Deletes the class once every preview is disposed of; null is ignored. */
void FreeMarkdownPreviewClass(struct MUI_CustomClass *mcc_p);

#ifdef __cplusplus
}
#endif

#endif
