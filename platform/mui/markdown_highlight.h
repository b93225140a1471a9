// Markdown highlighting for the text widget: colours for headings, emphasis,
// code, links, images, quotes, list and task markers, rules and raw HTML.
//
// Display only: formats go into the blocks' layouts, never into the text, so
// the document's bytes, its undo history and its changed state are untouched.
// Lazy: only the blocks on screen (and a margin) are formatted, when they are
// painted; the line states that carry fenced code and the like from one line
// to the next are worked out forward only as far as the screen needs. Loading
// a large document therefore costs nothing extra, and typing re-formats only
// what is visible. Lines longer than S_MARKDOWN_INLINE_LIMIT characters get
// their block-level colours (headings, code blocks, quotes...) but no inline
// ones, so that one enormous line cannot stall painting.
#ifndef PLATFORM_MUI_MARKDOWN_HIGHLIGHT_H
#define PLATFORM_MUI_MARKDOWN_HIGHLIGHT_H

#include <QList>
#include <QString>

class QPalette;
class QPlainTextEdit;
class QTextCharFormat;

enum MarkdownSpanKind
{
	MSK_HEADING,      // an ATX heading line, a setext underline or its title
	MSK_EMPHASIS,
	MSK_STRONG,
	MSK_INLINE_CODE,
	MSK_CODE_BLOCK,   // fenced (fences included) or indented code, whole line
	MSK_LINK,         // [text](target), [text][ref], <scheme:...>
	MSK_IMAGE,        // ![text](target)
	MSK_QUOTE,        // the '>' markers of a block quote
	MSK_LIST_MARKER,  // -, +, *, 1., 1)
	MSK_TASK_MARKER,  // [ ], [x]
	MSK_RULE,
	MSK_HTML,         // tags and comments
	MSK_COUNT
};

struct MarkdownSpan
{
	int ms_start;
	int ms_length;
	int ms_kind;
};

const int S_MARKDOWN_INLINE_LIMIT = 5000;

// The state before the first line of a document.
const int S_MARKDOWN_START_STATE = 0;

// Reads one line given the state the line before left, appends its spans (in
// the order they should be applied; later ones refine earlier ones) when
// spans_p is not null, and returns the state for the next line.
int ScanMarkdownLine(const QString &line, int previous_state, QList<MarkdownSpan> *spans_p);

// Whether a line that left `state_after_line` is the title of a heading
// underlined by `next_line` ("===" or "---" below a paragraph line). Only
// the line right above the underline is taken as the title.
bool IsMarkdownSetextTitle(int state_after_line, const QString &next_line);

// The character formats for each kind, derived from a palette so that they
// read well on light and dark backgrounds alike.
void MakeMarkdownFormats(const QPalette &palette, QTextCharFormat formats[MSK_COUNT]);

struct MarkdownHighlighter;

// Attaches highlighting to an editor; the record lives until it is freed.
MarkdownHighlighter *CreateMarkdownHighlighter(QPlainTextEdit *editor_p);
void FreeMarkdownHighlighter(MarkdownHighlighter *highlighter_p);

// Formats the blocks numbered first..last (inclusive) where they are not
// formatted for their current text and state already.
void HighlightMarkdownBlocks(MarkdownHighlighter *highlighter_p, int first, int last);

// The palette changed: colours are made anew and every block is formatted
// again when next painted.
void RefreshMarkdownFormats(MarkdownHighlighter *highlighter_p);

// Whether formats are being applied right now (the document reports that as
// a change of its contents, which is none).
bool IsMarkdownHighlighting(const MarkdownHighlighter *highlighter_p);

#endif
