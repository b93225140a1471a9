/* The Markdown editor: a subclass of the text widget that adds the Markdown
 * formatting commands, keeps the active file name, the conversion
 * preferences and the information gadget, and carries the document commands
 * Load, Save and Convert. */
#ifndef EDITOR_GADGET_H
#define EDITOR_GADGET_H

#include "platform/mui.h"

#include "prefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Methods ------------------------------------------------------------ */

#define MEM_Convert 0xF9440101u /* no argument; the result of the conversion */
#define MEM_Load    0xF9440102u /* no argument */
#define MEM_Save    0xF9440103u /* MEV_MDEditor_Save or MEV_MDEditor_SaveAs */

/* ---- Attributes --------------------------------------------------------- */

#define MEA_Prefs             0xF9440102u /* MDPrefs *, not owned */
#define MEA_Filename          0xF9440103u /* file name string (copied), or null */
#define MEA_SurroundSelection 0xF9440104u /* a surround value */
#define MEA_InsertItem        0xF9440105u /* an item value */
#define MEA_PrefixMarkedLines 0xF9440106u /* a prefix value */
#define MEA_InfoGadget        0xF9440107u /* the information gadget object */

/* ---- Values ------------------------------------------------------------- */

/* MEA_SurroundSelection */
#define MEV_MDEditor_Bold          0xF9440101u
#define MEV_MDEditor_Italic        0xF9440102u
#define MEV_MDEditor_Strikethrough 0xF9440103u
#define MEV_MDEditor_Code          0xF9440104u
#define MEV_MDEditor_FencedCode    0xF9440105u
/* MEA_InsertItem */
#define MEV_MDEditor_HorizontalRule 0xF9440106u
#define MEV_MDEditor_Image          0xF9440109u /* inserts nothing */
/* MEA_PrefixMarkedLines */
#define MEV_MDEditor_Blockquote 0xF944010Au
#define MEV_MDEditor_H1         0xF944010Bu
#define MEV_MDEditor_H2         0xF944010Cu
#define MEV_MDEditor_H3         0xF944010Du
#define MEV_MDEditor_H4         0xF944010Eu
#define MEV_MDEditor_H5         0xF944010Fu
#define MEV_MDEditor_H6         0xF9440110u
/* MEM_Save */
#define MEV_MDEditor_Save   0xF9440111u /* write to the active file (ask when there is none) */
#define MEV_MDEditor_SaveAs 0xF9440112u /* always ask for a name */

/* ---- Instance data ------------------------------------------------------ */

typedef struct MarkdownEditorData
{
	Object *med_info_p;     /* the information gadget, or null; not owned */
	MDPrefs *med_prefs_p;   /* the shared preferences, or null; not owned */
	char *med_filename_s;   /* the active Markdown file, or null; owned */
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
