/* The Markdown editor's identifiers: what other modules send to or read from
 * an editor object. They need no link to the editor's class, only these
 * numbers (block 01 of the program's identifiers). */
#ifndef MARKDOWN_EDITOR_H
#define MARKDOWN_EDITOR_H

/* ---- Methods ------------------------------------------------------------ */

#define MEM_Convert        0xF9440101u /* no argument; the result of the conversion */
#define MEM_Load           0xF9440102u /* no argument */
#define MEM_Save           0xF9440103u /* MEV_MDEditor_Save or MEV_MDEditor_SaveAs */
#define MEM_OfferRecovery  0xF9440104u /* no argument: offers unsaved text kept by earlier runs */
#define MEM_RecoverJournal 0xF9440106u /* journal path: puts that kept text into the editor; TRUE when it is there */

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

#endif
