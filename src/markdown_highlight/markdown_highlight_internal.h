/* The Markdown line scanner behind the highlighter: it finds the Markdown
 * constructs of one line at a time. Used by this module and its tests.
 *
 * The scanner reads like a reader skimming the text: it is no conforming
 * Markdown parser and need not be, for nothing but colours depends on it.
 * It follows the conversion preferences: a construct that the conversion
 * would not render (strike-through under CommonMark, raw HTML while HTML is
 * not allowed, indented code while it is switched off...) is not coloured.
 *
 * Cost: a line is read in time linear in its length. Inline constructs are
 * looked for only in the first S_MARKDOWN_SCAN_LIMIT code units of a line;
 * beyond that a line gets its block colours (heading, code block, quote...)
 * but no inline ones, so that one enormous line costs little to paint. */
#ifndef MARKDOWN_HIGHLIGHT_INTERNAL_H
#define MARKDOWN_HIGHLIGHT_INTERNAL_H

#include "platform/types.h"

#include "markdown_highlight.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The constructs that the preferences switch on (MHO_...); everything else
 * (headings, emphasis, code, links, quotes, lists, rules, fenced code) is
 * always read. */
#define MHO_TABLES        0x0001u /* pipe tables */
#define MHO_TASK_LISTS    0x0002u /* "[ ]" and "[x]" after a list marker */
#define MHO_STRIKETHROUGH 0x0004u /* ~text~ and ~~text~~ */
#define MHO_UNDERLINE     0x0008u /* _text_ underlines instead of emphasising */
#define MHO_LATEX_MATHS   0x0010u /* $...$ and $$...$$ */
#define MHO_HTML_BLOCKS   0x0020u /* lines that begin with a tag or comment */
#define MHO_HTML_SPANS    0x0040u /* tags and comments anywhere */
#define MHO_INDENTED_CODE 0x0080u /* lines indented by four columns are code */

/* The constructs the conversion renders with these preferences, after the
 * same rules as the md4c flags (GetMD4CFlagsFromPrefs): the GitHub dialect
 * brings tables, strike-through and task lists. No record gives what no
 * record converts with: raw HTML and indented code, nothing else. */
uint32 GetMarkdownHighlightOptions(const MDPrefs *prefs_p);

enum MarkdownSpanKind
{
	MSK_HEADING, /* an ATX heading line, a setext underline or its title */
	MSK_EMPHASIS,
	MSK_STRONG,
	MSK_INLINE_CODE,
	MSK_CODE_BLOCK,  /* fenced (fences included) or indented code, whole line */
	MSK_LINK,        /* [text](target), [text][ref], <scheme:...> */
	MSK_IMAGE,       /* ![text](target) */
	MSK_QUOTE,       /* the '>' markers of a block quote */
	MSK_LIST_MARKER, /* -, +, *, 1., 1) */
	MSK_TASK_MARKER, /* [ ], [x] */
	MSK_RULE,
	MSK_HTML, /* tags and comments */
	MSK_STRIKETHROUGH,
	MSK_UNDERLINE,
	MSK_MATHS, /* a LaTeX maths span, its dollars included */
	MSK_TABLE, /* a table's pipes and its delimiter row */
	MSK_COUNT
};

typedef struct MarkdownSpan
{
	uint32 ms_start; /* in UTF-16 code units from the line's start */
	uint32 ms_length;
	uint32 ms_kind; /* a MarkdownSpanKind */
} MarkdownSpan;

/* Where a scan puts its spans: in the order they should be applied (later
 * ones refine earlier ones); a span that meets the one before it and is of
 * the same kind is merged into it. Spans beyond the capacity are dropped. */
typedef struct MarkdownSpanList
{
	MarkdownSpan *msl_spans_p;
	uint32 msl_count;
	uint32 msl_capacity;
} MarkdownSpanList;

/* The state before the first line of a document. */
#define S_MARKDOWN_START_STATE 0

/* Inline constructs are looked for in this many code units of a line. */
#define S_MARKDOWN_SCAN_LIMIT 10000u

/* What the line below tells a line (LookAheadMarkdownLine). */
#define MLA_NONE         0u
#define MLA_SETEXT_TITLE 1u /* an underline ("===" or "---") makes the line a title */
#define MLA_TABLE_HEADER 2u /* a delimiter row makes the line a table's header */

/* Reads one line given the state the line before left and what the line
 * below tells it (an MLA_ value), appends its spans when spans_p is not null
 * and returns the state for the next line. */
int32 ScanMarkdownLine(const uint16 *line_p, uint32 length, int32 previous_state, uint32 options, uint32 look_ahead,
	MarkdownSpanList *spans_p);

/* What `next_p` tells the line that left `state_after_line`: a title
 * underline or a table's delimiter row right below a paragraph line. Only
 * states that carry MUIF_TextEditor_State_LookAhead can give anything but
 * MLA_NONE. */
uint32 LookAheadMarkdownLine(int32 state_after_line, const uint16 *next_p, uint32 next_length, uint32 options);

/* The widget colour and style flags a kind is shown with. */
void GetMarkdownSpanStyle(uint32 kind, uint32 *colour_p, uint32 *flags_p);

#ifdef __cplusplus
}
#endif

#endif
