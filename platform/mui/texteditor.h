// The text widget "TextEditor.mcc": a multi-line editor backed by a
// QPlainTextEdit that gives documents back byte for byte. Internal to the
// platform layer; programs use it through the object model (mui.h).
#ifndef PLATFORM_MUI_TEXTEDITOR_H
#define PLATFORM_MUI_TEXTEDITOR_H

#include "platform/intuition.h"

// Registers the public class "TextEditor.mcc" (below "Area.mui"); called at
// the toolkit's start-up. Returns the class, or null.
Class *RegisterTextEditorClass();

#endif
