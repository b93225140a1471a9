// Per-line styles in the text widget: the program's TextEditorHighlighter
// (platform/mui.h) applied to the blocks of a QPlainTextEdit. Internal to
// the platform layer.
//
// Display only: styles go into the blocks' layouts as formats, never into the
// text, so the document's bytes, its undo history and its changed state are
// untouched. Lazy: the blocks on screen (and a margin) are styled when they
// are painted, and the states that carry from line to line are worked out
// forward only as far as the screen needs, so loading a large document costs
// nothing extra. The lines an edit changes are styled at once, inside the
// edit, so that Qt lays them out once, with their styles, rather than again
// when they are painted; on a line of a million characters that is the
// difference between one layout and three.
#ifndef PLATFORM_MUI_TEXTEDITOR_HIGHLIGHT_H
#define PLATFORM_MUI_TEXTEDITOR_HIGHLIGHT_H

#include "platform/mui.h"

#include <QTextCharFormat>

class QPalette;
class QPlainTextEdit;
class QTextBlock;

struct LineHighlighter;

// Attaches the highlighter (copied) to an editor, or gives null when there
// is no highlighter. The record lives until it is freed, which takes the
// styles off the text again unless the text is going too (keep_styles_flag).
LineHighlighter *CreateLineHighlighter(QPlainTextEdit *editor_p, const struct TextEditorHighlighter *hook_p);
void FreeLineHighlighter(LineHighlighter *highlighter_p, bool keep_styles_flag);

// The copy of the program's highlighter that the record works with.
const struct TextEditorHighlighter *GetLineHighlighterHook(const LineHighlighter *highlighter_p);

// Styles the block numbered `number` if it is not styled for its text, its
// state, the line below it and the rules already.
void HighlightBlock(LineHighlighter *highlighter_p, const QTextBlock &block, int number);

// The same for the blocks numbered first..last (inclusive).
void HighlightBlocks(LineHighlighter *highlighter_p, int first, int last);

// The palette changed: colours are made anew and every block is styled
// again when next painted.
void RefreshLineStyles(LineHighlighter *highlighter_p);

// Every line is read again when next painted.
void RehighlightLines(LineHighlighter *highlighter_p);

// Whether styles are being applied right now (the document may report that
// as a change of its contents, which is none).
bool IsLineHighlighting(const LineHighlighter *highlighter_p);

// The format of a style: colours from the palette, so that they read on
// light and dark backgrounds alike.
QTextCharFormat MakeStyleFormat(const QPalette &palette, uint32 colour, uint32 flags);

#endif
