/* Markdown text to HTML through md4c's HTML renderer, collected in memory and
 * optionally wrapped in a complete HTML document. */
#ifndef MD_TO_HTML_H
#define MD_TO_HTML_H

#include <stddef.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Converts the NUL-terminated Markdown in_s with md4c's parser_flags and
 * renderer_flags. With full_html_flag the HTML is wrapped in the document
 * frame, otherwise it is md4c's fragment alone. On TRUE *out_ss holds a new
 * string (release with FreeCopiedString); on FALSE (no memory, an md4c
 * failure, or HTML over the limit: 64 MiB plus 256 bytes for each byte of
 * in_s, far beyond any real document) *out_ss is untouched. */
BOOL ConvertText(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag);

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
