/* The conversion's own parts, shared by this module and its tests: where
 * md4c's output is collected, the bound on the HTML a text may grow into,
 * and the conversion with an explicit bound. */
#ifndef MD_TO_HTML_INTERNAL_H
#define MD_TO_HTML_INTERNAL_H

#include <stddef.h>

#include "md_to_html.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ByteBuffer ByteBuffer;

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

/* ConvertText with an explicit limit on the HTML collected from md4c. */
BOOL ConvertTextWithinLimit(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag, size_t limit);

#ifdef __cplusplus
}
#endif

#endif
