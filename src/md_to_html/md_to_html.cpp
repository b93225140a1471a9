// Markdown to HTML through md4c, collected in a byte buffer.
#include "md_to_html_internal.h"

#include "byte_buffer.h"
#include "string_utils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <md4c-html.h>
#include <md4c.h>

namespace {

const char S_HTML_HEADER_S[] =
	"<html>\n<head>\n<title></title>\n<meta name=\"generator\" content=\"md4c from Folionote\">\n</head>\n<body>\n";
const char S_HTML_FOOTER_S[] = "</body>\n</html>\n";

const size_t S_OUTPUT_BASE_LIMIT = static_cast<size_t>(64) << 20;
const size_t S_OUTPUT_LIMIT_PER_INPUT_BYTE = 256;

/* ---- Stopping a blow-up before it is rendered ---------------------------
 * md4c's HTML outgrows its text by more than a small constant factor in two
 * ways only: a table pads every body row to the header's column count (so
 * the HTML grows with columns times rows), and a link reference definition
 * is copied into every use of it (uses times definition). A few hundred
 * kilobytes of either ask for hundreds of gigabytes. The output callback
 * cannot stop md4c: past the limit it would drop the chunks, but md4c would
 * go on rendering them for hours. So a text that could grow that way is
 * first parsed alone, adding up what the HTML must at least hold, and the
 * parse stops as soon as that passes the limit. */

/* The most HTML one table cell can add besides its own text:
 * "<td align=\"center\"></td>\n" is 25 bytes. */
const size_t S_MOST_CELL_BYTES = 32;
/* The most one byte of a link's address or title can become
 * ("&quot;"). */
const size_t S_MOST_ESCAPE_FACTOR = 6;

size_t SaturatingMultiply(size_t a, size_t b)
{
	size_t product;
	return __builtin_mul_overflow(a, b, &product) ? SIZE_MAX : product;
}

size_t SaturatingAdd(size_t a, size_t b)
{
	size_t sum;
	return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

/* The count of bars on the line being read, beside the public counts. */
struct GrowthCounts
{
	MarkdownGrowthCounts gc_counts;
	size_t gc_bars;
};

void EndLine(GrowthCounts *counts_p)
{
	MarkdownGrowthCounts &c = counts_p->gc_counts;
	c.mgc_most_bars = counts_p->gc_bars > c.mgc_most_bars ? counts_p->gc_bars : c.mgc_most_bars;
	counts_p->gc_bars = 0;
}

void CountByte(const char *in_s, size_t i, GrowthCounts *counts_p)
{
	switch (in_s[i])
	{
	case '\n':
	case '\r':
		++counts_p->gc_counts.mgc_lines;
		EndLine(counts_p);
		break;
	case '|':
		++counts_p->gc_bars;
		break;
	case ']':
		++counts_p->gc_counts.mgc_brackets;
		counts_p->gc_counts.mgc_definitions += (in_s[i + 1] == ':');
		break;
	default:
		break;
	}
}

/* The set bits of a step's mask, without a library call where the
 * processor has no instruction for it. */
inline size_t BitCount(unsigned bits)
{
	bits = bits - ((bits >> 1) & 0x55555555u);
	bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
	bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
	return static_cast<size_t>((bits * 0x01010101u) >> 24);
}

/* Every conversion pays for this scan, so it takes sixteen bytes a step
 * where the processor can compare them at once: most steps hold no line
 * break and only add up their bars and brackets. */
void CountGrowth(const char *in_s, size_t in_length, GrowthCounts *counts_p)
{
	size_t i = 0;
#if defined(__SSE2__)
	const __m128i newline = _mm_set1_epi8('\n');
	const __m128i carriage = _mm_set1_epi8('\r');
	const __m128i bar = _mm_set1_epi8('|');
	const __m128i bracket = _mm_set1_epi8(']');
	const __m128i colon = _mm_set1_epi8(':');
	for (; i + 16 <= in_length; i += 16)
	{
		const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in_s + i));
		unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, newline), _mm_cmpeq_epi8(chunk, carriage))));
		unsigned bars = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, bar)));
		const unsigned brackets = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, bracket)));
		if (brackets)
		{
			/* A ':' right after a ']', also across into the next step (the
			 * text is terminated, so in_s[i + 16] can be read). */
			const unsigned colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, colon))) |
				(in_s[i + 16] == ':' ? 0x10000u : 0u);
			counts_p->gc_counts.mgc_brackets += BitCount(brackets);
			counts_p->gc_counts.mgc_definitions += BitCount(brackets & (colons >> 1));
		}
		if (!bars)
		{
			/* The usual step: the first break ends the line being read,
			 * and any further lines in the step hold no bars at all. */
			if (breaks)
			{
				counts_p->gc_counts.mgc_lines += BitCount(breaks);
				EndLine(counts_p);
			}
			continue;
		}
		while (breaks)
		{
			const unsigned before = (breaks & (0u - breaks)) - 1; /* the bits below the first break */
			counts_p->gc_bars += BitCount(bars & before);
			bars &= ~before;
			++counts_p->gc_counts.mgc_lines;
			EndLine(counts_p);
			breaks &= breaks - 1;
		}
		counts_p->gc_bars += BitCount(bars);
	}
#endif
	for (; i < in_length; ++i)
	{
		CountByte(in_s, i, counts_p);
	}
	EndLine(counts_p);
}

/* Could the text's tables or reference links make more than `budget`
 * bytes of HTML? */
bool MayGrowPastBudget(const char *in_s, size_t in_length, uint16 parser_flags, size_t budget)
{
	MarkdownGrowthCounts counts;
	CountMarkdownGrowth(in_s, in_length, &counts);

	size_t table_bytes = 0;
	if (parser_flags & MD_FLAG_TABLES)
	{
		table_bytes = SaturatingMultiply(SaturatingMultiply(counts.mgc_most_bars + 1, counts.mgc_lines), S_MOST_CELL_BYTES);
	}
	size_t reference_bytes = 0;
	if (counts.mgc_definitions > 0)
	{
		reference_bytes = SaturatingMultiply(SaturatingMultiply(counts.mgc_brackets, in_length), S_MOST_ESCAPE_FACTOR);
	}
	return SaturatingAdd(table_bytes, reference_bytes) > budget;
}

struct GrowthEstimate
{
	size_t ge_bytes; /* what the HTML will at least hold so far */
	size_t ge_limit;
};

int AddToEstimate(GrowthEstimate *estimate_p, size_t bytes)
{
	estimate_p->ge_bytes = SaturatingAdd(estimate_p->ge_bytes, bytes);
	/* Non-zero stops md4c's parse at once. */
	return estimate_p->ge_bytes > estimate_p->ge_limit ? 1 : 0;
}

/* The bytes an address or title takes once written into the HTML: md4c
 * percent-encodes or escapes some of its characters. */
size_t AttributeBytes(const MD_ATTRIBUTE &attribute)
{
	size_t bytes = attribute.size;
	for (MD_SIZE i = 0; i < attribute.size; ++i)
	{
		const char c = attribute.text[i];
		if (c == '"' || c == '&' || c == '<' || c == '>' || c == ' ' || c == '%' || static_cast<unsigned char>(c) >= 0x80)
		{
			bytes += 2;
		}
	}
	return bytes;
}

/* Once past the limit every callback asks md4c to stop: md4c 0.4.8 does
 * not always pass a stop on to the end of the parse (a table's does not
 * reach md_parse's result), so the estimate itself is what tells. */
int StopWhenOver(void *data_p)
{
	const GrowthEstimate *estimate_p = static_cast<const GrowthEstimate *>(data_p);
	return estimate_p->ge_bytes > estimate_p->ge_limit ? 1 : 0;
}

int EstimateEnterBlock(MD_BLOCKTYPE type, void *detail_p, void *data_p)
{
	if (StopWhenOver(data_p))
	{
		return 1;
	}
	if (type == MD_BLOCK_TABLE && detail_p)
	{
		const MD_BLOCK_TABLE_DETAIL *table_p = static_cast<const MD_BLOCK_TABLE_DETAIL *>(detail_p);
		/* Every cell, padded or not, is at least "<td></td>". */
		const size_t rows = static_cast<size_t>(table_p->head_row_count) + table_p->body_row_count;
		return AddToEstimate(static_cast<GrowthEstimate *>(data_p), SaturatingMultiply(SaturatingMultiply(table_p->col_count, rows), 9));
	}
	return 0;
}

int EstimateLeaveBlock(MD_BLOCKTYPE, void *, void *data_p)
{
	return StopWhenOver(data_p);
}

int EstimateEnterSpan(MD_SPANTYPE type, void *detail_p, void *data_p)
{
	GrowthEstimate *estimate_p = static_cast<GrowthEstimate *>(data_p);
	if (StopWhenOver(data_p))
	{
		return 1;
	}
	if (type == MD_SPAN_A && detail_p)
	{
		const MD_SPAN_A_DETAIL *link_p = static_cast<const MD_SPAN_A_DETAIL *>(detail_p);
		return AddToEstimate(estimate_p, SaturatingAdd(AttributeBytes(link_p->href), AttributeBytes(link_p->title)));
	}
	if (type == MD_SPAN_IMG && detail_p)
	{
		const MD_SPAN_IMG_DETAIL *image_p = static_cast<const MD_SPAN_IMG_DETAIL *>(detail_p);
		return AddToEstimate(estimate_p, SaturatingAdd(AttributeBytes(image_p->src), AttributeBytes(image_p->title)));
	}
	return 0;
}

int EstimateLeaveSpan(MD_SPANTYPE, void *, void *data_p)
{
	return StopWhenOver(data_p);
}

int EstimateText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE size, void *data_p)
{
	return AddToEstimate(static_cast<GrowthEstimate *>(data_p), size);
}

/* TRUE when the HTML of the text would certainly pass `limit`. */
bool OutgrowsLimit(const char *in_s, size_t in_length, uint16 parser_flags, size_t limit)
{
	if (!MayGrowPastBudget(in_s, in_length, parser_flags, limit))
	{
		return false;
	}
	MD_PARSER parser = {};
	parser.abi_version = 0;
	parser.flags = parser_flags;
	parser.enter_block = EstimateEnterBlock;
	parser.leave_block = EstimateLeaveBlock;
	parser.enter_span = EstimateEnterSpan;
	parser.leave_span = EstimateLeaveSpan;
	parser.text = EstimateText;
	GrowthEstimate estimate = {0, limit};
	(void) md_parse(in_s, static_cast<MD_SIZE>(in_length), &parser, &estimate);
	return estimate.ge_bytes > limit;
}

struct BlockSplitter;

BOOL ConvertLength(const char *in_s, size_t in_length, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag,
	size_t limit, BlockSplitter *splitter_p = nullptr);

/* ---- Cutting the body into top-level blocks ------------------------------
 * md4c's renderer writes each tag that opens or closes a block as a chunk of
 * its own, from its own strings; everything from the text (words, raw HTML)
 * comes as chunks that point into the text. So the chunks that do not point
 * into the text and are exactly such a tag tell where the top-level blocks
 * begin and end, and raw HTML can never be mistaken for one of them. A run
 * of raw HTML blocks at the top shows no tag of its own: it lasts until the
 * next block opens. */
enum ChunkKind
{
	CK_OTHER,
	CK_OPEN_CONTAINER, /* list, quote, table: blocks inside */
	CK_CLOSE_CONTAINER,
	CK_OPEN_LEAF, /* heading, paragraph, code block */
	CK_CLOSE_LEAF,
	CK_RULE
};

struct BlockSplitter
{
	ConversionOutput bs_output;
	const char *bs_in_s;
	size_t bs_in_length;
	std::vector<HTMLBlock> bs_blocks;
	int bs_depth;        /* open containers */
	bool bs_leaf_flag;   /* inside a top-level leaf block */
	bool bs_open_flag;   /* a top-level block has begun */
	bool bs_raw_flag;    /* that block is raw HTML */
	bool bs_failed_flag; /* no memory for the list */
	size_t bs_source;
};

bool ChunkIs(const char *text_s, unsigned size, const char *tag_s)
{
	const size_t length = std::strlen(tag_s);
	return size == length && std::memcmp(text_s, tag_s, length) == 0;
}

bool ChunkStarts(const char *text_s, unsigned size, const char *tag_s)
{
	const size_t length = std::strlen(tag_s);
	return size >= length && std::memcmp(text_s, tag_s, length) == 0;
}

ChunkKind ClassifyChunk(const char *text_s, unsigned size)
{
	if (size < 3 || text_s[0] != '<')
	{
		return CK_OTHER;
	}
	if (text_s[1] == '/')
	{
		if (ChunkIs(text_s, size, "</p>\n") || ChunkIs(text_s, size, "</code></pre>\n") ||
			(size == 6 && text_s[2] == 'h' && text_s[3] >= '1' && text_s[3] <= '6' && text_s[4] == '>' && text_s[5] == '\n'))
		{
			return CK_CLOSE_LEAF;
		}
		if (ChunkIs(text_s, size, "</ul>\n") || ChunkIs(text_s, size, "</ol>\n") || ChunkIs(text_s, size, "</blockquote>\n") ||
			ChunkIs(text_s, size, "</table>\n"))
		{
			return CK_CLOSE_CONTAINER;
		}
		return CK_OTHER;
	}
	if (ChunkIs(text_s, size, "<p>") || ChunkStarts(text_s, size, "<pre><code") ||
		(size == 4 && text_s[1] == 'h' && text_s[2] >= '1' && text_s[2] <= '6' && text_s[3] == '>'))
	{
		return CK_OPEN_LEAF;
	}
	if (ChunkIs(text_s, size, "<ul>\n") || ChunkIs(text_s, size, "<ol>\n") || ChunkStarts(text_s, size, "<ol start=") ||
		ChunkIs(text_s, size, "<blockquote>\n") || ChunkIs(text_s, size, "<table>\n"))
	{
		return CK_OPEN_CONTAINER;
	}
	if (ChunkIs(text_s, size, "<hr>\n") || ChunkIs(text_s, size, "<hr />\n"))
	{
		return CK_RULE;
	}
	return CK_OTHER;
}

void EndBlock(BlockSplitter *splitter_p)
{
	HTMLBlock block;
	block.hb_end = splitter_p->bs_output.co_buffer_p->bb_current_index;
	block.hb_source = splitter_p->bs_source;
	try
	{
		splitter_p->bs_blocks.push_back(block);
	}
	catch (const std::bad_alloc &)
	{
		splitter_p->bs_failed_flag = true;
	}
	splitter_p->bs_open_flag = false;
	splitter_p->bs_raw_flag = false;
	splitter_p->bs_source = HTML_BLOCK_NO_SOURCE;
}

void SplitChunk(const char *text_s, unsigned size, void *data_p)
{
	BlockSplitter *splitter_p = static_cast<BlockSplitter *>(data_p);
	const bool from_text_flag = text_s >= splitter_p->bs_in_s && text_s < splitter_p->bs_in_s + splitter_p->bs_in_length;
	const ChunkKind kind = from_text_flag ? CK_OTHER : ClassifyChunk(text_s, size);
	const bool top_flag = splitter_p->bs_depth == 0 && !splitter_p->bs_leaf_flag;
	if (top_flag && kind != CK_OTHER)
	{
		if (splitter_p->bs_raw_flag)
		{
			EndBlock(splitter_p);
		}
		splitter_p->bs_open_flag = true;
	}
	else if (top_flag && !splitter_p->bs_open_flag)
	{
		splitter_p->bs_open_flag = true;
		splitter_p->bs_raw_flag = true;
	}
	if (from_text_flag && splitter_p->bs_source == HTML_BLOCK_NO_SOURCE)
	{
		splitter_p->bs_source = static_cast<size_t>(text_s - splitter_p->bs_in_s);
	}
	AppendChunk(text_s, size, &splitter_p->bs_output);
	switch (kind)
	{
	case CK_OPEN_CONTAINER:
		++splitter_p->bs_depth;
		break;
	case CK_CLOSE_CONTAINER:
		if (splitter_p->bs_depth > 0 && --splitter_p->bs_depth == 0)
		{
			EndBlock(splitter_p);
		}
		break;
	case CK_OPEN_LEAF:
		if (splitter_p->bs_depth == 0)
		{
			splitter_p->bs_leaf_flag = true;
		}
		break;
	case CK_CLOSE_LEAF:
		if (splitter_p->bs_depth == 0 && splitter_p->bs_leaf_flag)
		{
			splitter_p->bs_leaf_flag = false;
			EndBlock(splitter_p);
		}
		break;
	case CK_RULE:
		if (splitter_p->bs_depth == 0)
		{
			EndBlock(splitter_p);
		}
		break;
	case CK_OTHER:
		break;
	}
}

} // namespace

extern "C" {

void CountMarkdownGrowth(const char *in_s, size_t in_length, MarkdownGrowthCounts *counts_p)
{
	GrowthCounts counts = {{1, 0, 0, 0}, 0};
	CountGrowth(in_s, in_length, &counts);
	*counts_p = counts.gc_counts;
}

void AppendChunk(const char *text_s, unsigned size, void *data_p)
{
	ConversionOutput *output_p = static_cast<ConversionOutput *>(data_p);
	if (output_p->co_failed_flag)
	{
		return;
	}

	ByteBuffer *buffer_p = output_p->co_buffer_p;
	const size_t length = buffer_p->bb_current_index;

	if (size > output_p->co_limit || length > output_p->co_limit - size)
	{
		output_p->co_failed_flag = TRUE;
		return;
	}

	/* md4c calls this for every few bytes of HTML, so the usual case of a
	 * chunk that fits is written out here rather than paid for with calls:
	 * it is AppendToByteBuffer's own fit case. The bytes land in the zero
	 * tail, whose rest stays zero and keeps the content terminated. */
	const size_t remaining = buffer_p->bb_size - length;
	if (size < remaining)
	{
		std::memcpy(buffer_p->bb_data_p + length, text_s, size);
		buffer_p->bb_current_index = length + size;
		return;
	}

	/* The buffer's own growth is exact-fit, which would copy the whole HTML
	 * again for nearly every chunk once it outgrows the initial block.
	 * Growing by at least the current capacity keeps the copying linear; the
	 * capacity never needs to pass the limit plus the terminator's byte. */
	const size_t needed = size - remaining + 1;
	size_t increment = buffer_p->bb_size > needed ? buffer_p->bb_size : needed;
	const size_t most_size = output_p->co_limit < SIZE_MAX ? output_p->co_limit + 1 : SIZE_MAX;
	if (increment > most_size - buffer_p->bb_size)
	{
		increment = most_size - buffer_p->bb_size;
	}
	/* When the large block cannot be had, the append below still tries the
	 * exact fit. */
	ExtendByteBuffer(buffer_p, increment);

	if (!AppendToByteBuffer(buffer_p, text_s, size))
	{
		output_p->co_failed_flag = TRUE;
	}
}

size_t GetConversionOutputLimit(size_t in_length)
{
	size_t per_input;
	size_t limit;
	if (__builtin_mul_overflow(in_length, S_OUTPUT_LIMIT_PER_INPUT_BYTE, &per_input) ||
		__builtin_add_overflow(per_input, S_OUTPUT_BASE_LIMIT, &limit))
	{
		return SIZE_MAX;
	}
	return limit;
}

BOOL ConvertText(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag)
{
	if (!in_s)
	{
		return FALSE;
	}
	const size_t in_length = std::strlen(in_s);
	return ConvertLength(in_s, in_length, out_ss, parser_flags, renderer_flags, full_html_flag, GetConversionOutputLimit(in_length));
}

BOOL ConvertTextWithinLimit(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag, size_t limit)
{
	if (!in_s)
	{
		return FALSE;
	}
	return ConvertLength(in_s, std::strlen(in_s), out_ss, parser_flags, renderer_flags, full_html_flag, limit);
}

BOOL ConvertTextToBlocks(const char *in_s, uint16 parser_flags, uint16 renderer_flags, HTMLBlockList *list_p)
{
	*list_p = HTMLBlockList{nullptr, 0, nullptr, 0};
	if (!in_s)
	{
		return FALSE;
	}
	const size_t in_length = std::strlen(in_s);
	BlockSplitter *splitter_p = new (std::nothrow) BlockSplitter();
	if (!splitter_p)
	{
		return FALSE;
	}
	splitter_p->bs_in_s = in_s;
	splitter_p->bs_in_length = in_length;
	splitter_p->bs_source = HTML_BLOCK_NO_SOURCE;
	char *body_s = nullptr;
	BOOL result = ConvertLength(in_s, in_length, &body_s, parser_flags, renderer_flags, FALSE, GetConversionOutputLimit(in_length), splitter_p);
	if (result && !splitter_p->bs_failed_flag)
	{
		const size_t length = std::strlen(body_s);
		if (splitter_p->bs_open_flag || (splitter_p->bs_blocks.empty() ? 0 : splitter_p->bs_blocks.back().hb_end) < length)
		{
			try
			{
				splitter_p->bs_blocks.push_back(HTMLBlock{length, splitter_p->bs_source});
			}
			catch (const std::bad_alloc &)
			{
				splitter_p->bs_failed_flag = true;
			}
		}
		const size_t count = splitter_p->bs_blocks.size();
		HTMLBlock *blocks_p = static_cast<HTMLBlock *>(std::malloc((count ? count : 1) * sizeof(HTMLBlock)));
		if (blocks_p && !splitter_p->bs_failed_flag)
		{
			if (count)
			{
				std::memcpy(blocks_p, splitter_p->bs_blocks.data(), count * sizeof(HTMLBlock));
			}
			*list_p = HTMLBlockList{body_s, length, blocks_p, count};
			body_s = nullptr;
		}
		else
		{
			std::free(blocks_p);
			result = FALSE;
		}
	}
	else
	{
		result = FALSE;
	}
	if (body_s)
	{
		FreeCopiedString(body_s);
	}
	delete splitter_p;
	return result;
}

void FreeHTMLBlockList(HTMLBlockList *list_p)
{
	if (!list_p)
	{
		return;
	}
	if (list_p->hbl_body_s)
	{
		FreeCopiedString(list_p->hbl_body_s);
	}
	std::free(list_p->hbl_blocks_p);
	*list_p = HTMLBlockList{nullptr, 0, nullptr, 0};
}

} // extern "C"

namespace {

/* `in_length` is the text's length up to its terminator. */
BOOL ConvertLength(const char *in_s, size_t in_length, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag, size_t limit,
	BlockSplitter *splitter_p)
{
	/* md4c is handed the length up to the terminator: it reads one byte past
	 * the end of its input, which the terminator makes safe. A text too long
	 * for md4c's size type would be cut short silently. */
	if (in_length > UINT_MAX)
	{
		return FALSE;
	}

	if (OutgrowsLimit(in_s, in_length, parser_flags, limit))
	{
		return FALSE;
	}

	/* The frame is written into the working buffer around md4c's output
	 * rather than joined to it afterwards: joining would copy the whole HTML
	 * into a second block of the same size, which for a large document
	 * costs nearly as much as the rendering. */
	const size_t header_length = full_html_flag ? sizeof S_HTML_HEADER_S - 1 : 0;
	const size_t footer_length = full_html_flag ? sizeof S_HTML_FOOTER_S - 1 : 0;

	/* Twice the Markdown (and the frame) holds the HTML of typical documents
	 * without any growth. */
	ConversionOutput local_output;
	ConversionOutput &output = splitter_p ? splitter_p->bs_output : local_output;
	output.co_buffer_p = AllocateByteBuffer(2 * in_length + header_length + footer_length);
	output.co_limit = limit < SIZE_MAX - header_length ? limit + header_length : SIZE_MAX;
	output.co_failed_flag = FALSE;
	if (!output.co_buffer_p)
	{
		return FALSE;
	}

	if (full_html_flag)
	{
		AppendChunk(S_HTML_HEADER_S, static_cast<unsigned>(header_length), &output);
	}

	const int md_result = splitter_p ? md_html(in_s, static_cast<MD_SIZE>(in_length), SplitChunk, splitter_p, parser_flags, renderer_flags)
									 : md_html(in_s, static_cast<MD_SIZE>(in_length), AppendChunk, &output, parser_flags, renderer_flags);

	if (full_html_flag && md_result == 0)
	{
		/* The limit bounds md4c's output only, not the frame. */
		output.co_limit = output.co_limit < SIZE_MAX - footer_length ? output.co_limit + footer_length : SIZE_MAX;
		AppendChunk(S_HTML_FOOTER_S, static_cast<unsigned>(footer_length), &output);
	}

	if (md_result != 0 || output.co_failed_flag)
	{
		FreeByteBuffer(output.co_buffer_p);
		return FALSE;
	}

	*out_ss = DetachByteBufferData(output.co_buffer_p);
	return TRUE;
}

} // namespace
