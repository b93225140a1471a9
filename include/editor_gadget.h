/* The Markdown editor's class: a subclass of the text widget that adds the
 * Markdown formatting commands, keeps the active file name, the conversion
 * preferences and the information gadget, and carries the document commands
 * Load, Save and Convert. Its identifiers are in markdown_editor.h. */
#ifndef EDITOR_GADGET_H
#define EDITOR_GADGET_H

#include "markdown_editor.h"

#ifdef __cplusplus
extern "C" {
#endif

struct MUI_CustomClass;

/* Creates the class (a subclass of "TextEditor.mcc"); null on failure. */
struct MUI_CustomClass *InitMarkdownEditorClass(void);
/* Deletes the class once every editor object is disposed of; null is ignored. */
void FreeMarkdownEditorClass(struct MUI_CustomClass *mcc_p);

#ifdef __cplusplus
}
#endif

#endif
