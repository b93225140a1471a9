// The table text generator with fuzzed counts and alignment letters (counts
// capped so that one run stays small). The text must have exactly the
// announced length and one line per row, each with one cell per column.
#include "table_editor.h"
#include "table_editor_internal.h"

#include "byte_buffer.h"
#include "byte_buffer_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	if (size < 4)
	{
		return 0;
	}
	const uint32 num_rows = static_cast<uint32>((data_p[0] | (data_p[1] << 8)) % 301);
	const uint32 num_columns = static_cast<uint32>((data_p[2] | (data_p[3] << 8)) % 301);
	std::string letters(reinterpret_cast<const char *>(data_p + 4), size - 4);
	letters.resize(std::strlen(letters.c_str()));

	// Sized beforehand as the dialog sizes it: the buffer grows by exact
	// fits, which copies the whole text for every cell otherwise.
	ByteBuffer *buffer_p = AllocateByteBuffer(GetTableTextLength(num_rows, num_columns) + 1);
	if (!buffer_p)
	{
		std::abort();
	}
	bool built = AppendStringToByteBuffer(buffer_p, "\n") &&
		GenerateEmptyRow(buffer_p, num_columns) &&
		GenerateAlignmentRow(buffer_p, num_columns, letters.c_str());
	for (uint32 i = 0; built && i < num_rows; ++i)
	{
		built = GenerateEmptyRow(buffer_p, num_columns);
	}
	if (!built)
	{
		std::abort();
	}
	const char *text_s = GetByteBufferData(buffer_p);
	const size_t length = GetByteBufferSize(buffer_p);
	if (length != GetTableTextLength(num_rows, num_columns) || std::strlen(text_s) != length)
	{
		std::abort();
	}
	// Each line after the leading line feed: "|" and one "...|" per column.
	size_t lines = 0;
	for (const char *line_p = text_s + 1; *line_p; ++lines)
	{
		const char *end_p = std::strchr(line_p, '\n');
		if (!end_p || *line_p != '|')
		{
			std::abort();
		}
		size_t bars = 0;
		for (const char *p = line_p; p < end_p; ++p)
		{
			bars += (*p == '|');
		}
		if (bars != num_columns + 1)
		{
			std::abort();
		}
		line_p = end_p + 1;
	}
	if (lines != num_rows + 2)
	{
		std::abort();
	}
	FreeByteBuffer(buffer_p);
	return 0;
}
