/* The search gadget: the contents of the search window. A text field, where
 * the search starts (cursor or top), case and direction options, and Ok and
 * Cancel. Ok searches the editor through the text widget's own search and
 * leaves the window open, so Ok again finds the next match. */
#ifndef SEARCH_GADGET_H
#define SEARCH_GADGET_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute (set only): the text widget to search. */
#define SGA_TextEditor 0xF9440604u

struct MUI_CustomClass;

struct MUI_CustomClass *InitSearchGadgetClass(void);
void FreeSearchGadgetClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
