// Markdown to HTML through md4c, collected in a byte buffer.
#include "md_to_html.h"

#include <climits>
#include <cstring>

#include <md4c-html.h>


namespace {

const char S_HTML_HEADER_S[] =
	"<html>\n<head>\n<title></title>\n<meta name=\"generator\" content=\"md4c from Folionote\">\n</head>\n<body>\n";
const char S_HTML_FOOTER_S[] = "</body>\n</html>\n";

const size_t S_OUTPUT_BASE_LIMIT = static_cast<size_t>(64) << 20;
const size_t S_OUTPUT_LIMIT_PER_INPUT_BYTE = 256;

} // namespace

extern "C" {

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
	if (__builtin_mul_overflow(in_length, S_OUTPUT_LIMIT_PER_INPUT_BYTE, &per_input)
		|| __builtin_add_overflow(per_input, S_OUTPUT_BASE_LIMIT, &limit))
	{
		return SIZE_MAX;
	}
	return limit;
}

BOOL ConvertText(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag)
{
	const size_t in_length = in_s ? std::strlen(in_s) : 0;
	return ConvertTextWithinLimit(in_s, out_ss, parser_flags, renderer_flags, full_html_flag, GetConversionOutputLimit(in_length));
}

BOOL ConvertTextWithinLimit(const char *in_s, char **out_ss, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag, size_t limit)
{
	if (!in_s)
	{
		return FALSE;
	}

	/* md4c is handed the length up to the terminator: it reads one byte past
	 * the end of its input, which the terminator makes safe. A text too long
	 * for md4c's size type would be cut short silently. */
	const size_t in_length = std::strlen(in_s);
	if (in_length > UINT_MAX)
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
	ConversionOutput output;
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

	const int md_result = md_html(in_s, static_cast<MD_SIZE>(in_length), AppendChunk, &output, parser_flags, renderer_flags);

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

} // extern "C"
