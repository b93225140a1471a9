/* Markdown text to HTML through md4c's HTML renderer, collected in memory and
 * optionally wrapped in a complete HTML document. */
#ifndef MD_TO_HTML_H
#define MD_TO_HTML_H

#include <stddef.h>

#include "byte_buffer.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where md4c's output goes during one conversion. md4c's output callback
 * cannot report an error, so a chunk that could not be kept is remembered
 * here and the conversion fails instead of returning HTML with a gap. */
typedef struct ConversionOutput
{
	ByteBuffer *co_buffer_p; /* the HTML collected so far */
	size_t co_limit;         /* the most bytes the buffer may come to hold */
	BOOL co_failed_flag;     /* a chunk was dropped: no memory or over the limit */
} ConversionOutput;

/* What bounds how far tables and reference links can make the HTML outgrow
 * its text: the lines (a '\n' or '\r' ends one), the most '|' on one line,
 * the ']' and the "]:" of the text. ConvertText counts them before it
 * renders, to refuse a text whose HTML could pass its limit. */
typedef struct MarkdownGrowthCounts
{
	size_t mgc_lines;
	size_t mgc_most_bars;
	size_t mgc_brackets;
	size_t mgc_definitions;
} MarkdownGrowthCounts;

/* Counts in the first in_length bytes of in_s, which must be followed by at
 * least one readable byte (the terminator). */
void CountMarkdownGrowth(const char *in_s, size_t in_length, MarkdownGrowthCounts *counts_p);

/* md4c's output callback; data_p is the ConversionOutput of the conversion.
 * Appends exactly size bytes, growing the buffer at least by its capacity
 * when they do not fit, so that collecting stays linear in the output. Once
 * a chunk has been dropped every later chunk is dropped too. */
void AppendChunk(const char *text_s, unsigned size, void *data_p);

/* The most HTML a conversion of in_length bytes of Markdown collects:
 * 64 MiB plus 256 bytes for each input byte. Far beyond any real document,
 * it stops a small text full of repeated references from filling memory. */
size_t GetConversionOutputLimit(size_t in_length);

/* Converts the NUL-terminated Markdown in_s with md4c's parser_flags and
 * renderer_flags. With full_html_flag the HTML is wrapped in the document
 * frame, otherwise it is md4c's fragment alone. On TRUE *out_ss holds a new
 * string (release with FreeCopiedString); on FALSE (no memory, an md4c
 * failure, a dropped chunk, or HTML over the limit) *out_ss is untouched. */
BOOL ConvertText(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag);

/* ConvertText with an explicit limit on the HTML collected from md4c. */
BOOL ConvertTextWithinLimit(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag, size_t limit);

/* One top-level block of the HTML: a heading, a paragraph, a whole list,
 * quote, table or code block, a rule, or a run of raw HTML blocks. */
typedef struct HTMLBlock
{
	size_t hb_end;    /* where its HTML ends in the body; it starts where the block before ends */
	size_t hb_source; /* the byte of the text its first text comes from, or HTML_BLOCK_NO_SOURCE */
} HTMLBlock;

/* A block that shows none of the text's bytes (a rule, an empty code block). */
#define HTML_BLOCK_NO_SOURCE ((size_t) -1)

/* The body of a conversion cut into its top-level blocks. */
typedef struct HTMLBlockList
{
	char *hbl_body_s;        /* md4c's fragment, exactly as ConvertText without the frame writes it */
	size_t hbl_length;       /* its bytes */
	HTMLBlock *hbl_blocks_p; /* in order; the last one ends at hbl_length */
	size_t hbl_count;
} HTMLBlockList;

/* ConvertText of in_s without the frame, with the same limit, and the body
 * cut into its top-level blocks. On FALSE *list_p is left empty. */
BOOL ConvertTextToBlocks(const char *in_s, uint16 parser_flags, uint16 renderer_flags, HTMLBlockList *list_p);

/* Releases what a list holds and empties it; an empty list is left alone. */
void FreeHTMLBlockList(HTMLBlockList *list_p);

#ifdef __cplusplus
}
#endif

#endif
