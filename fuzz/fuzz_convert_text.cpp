// ConvertText over any text and any flags. The first four bytes are the
// parser and renderer flags, the fifth chooses the document frame; the rest
// is the Markdown, always handed over zero-terminated as every caller does.
#include "md_to_html.h"
#include "md_to_html_internal.h"
#include "string_utils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	if (size < 5)
	{
		return 0;
	}
	uint16 parser_flags = static_cast<uint16>(data_p[0] | (data_p[1] << 8));
	uint16 renderer_flags = static_cast<uint16>(data_p[2] | (data_p[3] << 8));
	BOOL full_html_flag = (data_p[4] & 1) ? TRUE : FALSE;
	// A string stops at the first zero byte, as the editor's text does.
	std::string text(reinterpret_cast<const char *>(data_p + 5), size - 5);
	text.resize(std::strlen(text.c_str()));

	char *html_s = nullptr;
	if (ConvertText(text.c_str(), &html_s, parser_flags, renderer_flags, full_html_flag))
	{
		if (!html_s)
		{
			std::abort();
		}
		FreeCopiedString(html_s);
	}
	else if (html_s)
	{
		// A failed conversion leaves the result untouched.
		std::abort();
	}

	// A small bound is hit by ordinary texts: the conversion must fail
	// cleanly, never return a truncated document.
	html_s = nullptr;
	if (ConvertTextWithinLimit(text.c_str(), &html_s, parser_flags, renderer_flags, FALSE, text.size() + 16))
	{
		if (!html_s || std::strlen(html_s) > text.size() + 16)
		{
			std::abort();
		}
		FreeCopiedString(html_s);
	}
	return 0;
}
