// Copies, joins, replace-all and tests over NUL-terminated byte strings.
#include "string_utils_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "byte_buffer.h"
#include "debugging_utils.h"
#include "platform/exec.h"

namespace {

// Texts quoted in diagnostic lines are cut to this many bytes, so that
// replacing in a large selection does not flood the log.
const int S_LOGGED_TEXT_LENGTH = 64;

// String blocks come from the vector allocator; its 64-bit form keeps a
// length of 4 GiB or more from being cut to a 32-bit size.
char *AllocateStringBlock(size_t size)
{
	return static_cast<char *>(AllocVecTagList64(size, nullptr));
}

bool IsWhitespaceByte(char c)
{
	const unsigned char b = static_cast<unsigned char>(c);
	return (b >= 9 && b <= 13) || b == 32;
}

int GetLoggedLength(const char *value_s)
{
	const size_t length = std::strlen(value_s);
	return length < static_cast<size_t>(S_LOGGED_TEXT_LENGTH) ? static_cast<int>(length) : S_LOGGED_TEXT_LENGTH;
}

} // namespace

extern "C" {

void FreeCopiedString(char *str_p)
{
	FreeVec(str_p);
}

char *EasyCopyToNewString(const char *src_s)
{
	return CopyToNewString(src_s, 0, FALSE);
}

void MeasureWhitespaceEnds(const char *text_p, size_t length, size_t *first_p, size_t *last_p)
{
	size_t first = 0;
	while (first < length && IsWhitespaceByte(text_p[first]))
	{
		++first;
	}
	size_t last = 0;
	while (last < length - first && IsWhitespaceByte(text_p[length - 1 - last]))
	{
		++last;
	}
	*first_p = first;
	*last_p = last;
}

char *CopyToNewString(const char *src_p, size_t l, BOOL trim)
{
	if (!src_p)
	{
		return nullptr;
	}

	size_t len = std::strlen(src_p);
	if (l != 0 && len > l)
	{
		len = l;
	}

	const char *start_p = src_p;
	if (trim)
	{
		size_t first = 0;
		size_t last = 0;
		MeasureWhitespaceEnds(src_p, len, &first, &last);
		start_p += first;
		len -= first + last;
		if (len == 0)
		{
			return nullptr;
		}
	}

	char *copy_s = AllocateStringBlock(len + 1);
	if (copy_s)
	{
		std::memcpy(copy_s, start_p, len);
		copy_s[len] = '\0';
	}
	return copy_s;
}

BOOL CloneValidString(const char *src_s, char **dest_ss)
{
	if (IsStringEmpty(src_s))
	{
		*dest_ss = nullptr;
		return TRUE;
	}

	char *copy_s = EasyCopyToNewString(src_s);
	if (!copy_s)
	{
		return FALSE;
	}
	*dest_ss = copy_s;
	return TRUE;
}

char *ConcatenateStrings(const char *first_s, const char *second_s)
{
	const size_t first_length = first_s ? std::strlen(first_s) : 0;
	const size_t second_length = second_s ? std::strlen(second_s) : 0;

	char *result_s = AllocateStringBlock(first_length + second_length + 1);
	if (result_s)
	{
		if (first_length > 0)
		{
			std::memcpy(result_s, first_s, first_length);
		}
		if (second_length > 0)
		{
			std::memcpy(result_s + first_length, second_s, second_length);
		}
		result_s[first_length + second_length] = '\0';
	}
	return result_s;
}

char *ConcatenateVarargsStrings(const char *value_s, ...)
{
	ByteBuffer *buffer_p = AllocateByteBuffer(1024);
	if (!buffer_p)
	{
		return nullptr;
	}

	va_list args;
	va_start(args, value_s);
	const BOOL success_flag = AppendVarArgsToByteBuffer(buffer_p, value_s, args);
	va_end(args);

	if (!success_flag)
	{
		FreeByteBuffer(buffer_p);
		return nullptr;
	}
	return DetachByteBufferData(buffer_p);
}

BOOL SearchAndReplaceInString(const char *src_s, char **dest_ss, const char *to_replace_s, const char *with_s)
{
	if (IsStringEmpty(src_s))
	{
		DB_LOG("No text to replace in\n");
		return TRUE;
	}
	if (!to_replace_s || *to_replace_s == '\0')
	{
		DB_LOG("No text to search for in \"%.*s\"\n", GetLoggedLength(src_s), src_s);
		return TRUE;
	}
	if (!with_s)
	{
		with_s = "";
	}

	const size_t src_length = std::strlen(src_s);
	const size_t to_replace_length = std::strlen(to_replace_s);
	const size_t with_length = std::strlen(with_s);

	/* First pass: count the matches, continuing behind each one. */
	size_t matches = 0;
	for (const char *match_p = std::strstr(src_s, to_replace_s); match_p; match_p = std::strstr(match_p + to_replace_length, to_replace_s))
	{
		++matches;
	}

	DB_LOG("Replacing \"%.*s\" by \"%.*s\" in \"%.*s\" (%lu bytes): %lu matches\n",
		GetLoggedLength(to_replace_s), to_replace_s,
		GetLoggedLength(with_s), with_s,
		GetLoggedLength(src_s), src_s,
		static_cast<unsigned long>(src_length), static_cast<unsigned long>(matches));

	/* Each match removes to_replace_length bytes and adds with_length; the
	 * matches never overlap, so the removed bytes are all in the source. A
	 * size beyond what memory can address is treated as out of memory. */
	size_t added;
	size_t result_size;
	if (__builtin_mul_overflow(with_length, matches, &added) ||
		__builtin_add_overflow(src_length - to_replace_length * matches, added, &result_size) ||
		__builtin_add_overflow(result_size, static_cast<size_t>(1), &result_size))
	{
		DB_LOG("The replaced text would be too long\n");
		return FALSE;
	}

	char *result_s = AllocateStringBlock(result_size);
	if (!result_s)
	{
		DB_LOG("Failed to allocate %lu bytes for the replaced text\n", static_cast<unsigned long>(result_size));
		return FALSE;
	}

	/* Second pass: copy the text between the matches and the replacements. */
	char *out_p = result_s;
	const char *from_p = src_s;
	for (const char *match_p = std::strstr(from_p, to_replace_s); match_p; match_p = std::strstr(from_p, to_replace_s))
	{
		const size_t before_length = static_cast<size_t>(match_p - from_p);
		std::memcpy(out_p, from_p, before_length);
		out_p += before_length;
		std::memcpy(out_p, with_s, with_length);
		out_p += with_length;
		from_p = match_p + to_replace_length;
	}
	const size_t rest_length = src_length - static_cast<size_t>(from_p - src_s);
	std::memcpy(out_p, from_p, rest_length + 1);

	*dest_ss = result_s;
	return TRUE;
}

BOOL ReplaceStringValue(char **dest_ss, const char *value_s)
{
	char *copy_s = CopyToNewString(value_s, 0, FALSE);
	if (!copy_s)
	{
		return FALSE;
	}
	FreeCopiedString(*dest_ss);
	*dest_ss = copy_s;
	return TRUE;
}

void ReplaceChars(char *value_s, char old_data, char new_data)
{
	if (!value_s || old_data == '\0')
	{
		return;
	}

	/* The length is taken first: a NUL new_data must not end the walk. */
	const size_t length = std::strlen(value_s);
	for (size_t i = 0; i < length; ++i)
	{
		if (value_s[i] == old_data)
		{
			value_s[i] = new_data;
		}
	}
}

void ReplaceCharacter(char *value_s, char char_to_replace, char replacement_char)
{
	if (!value_s || char_to_replace == '\0')
	{
		return;
	}

	/* Searching on from behind each hit only ever reads untouched bytes, so a
	 * NUL replacement does not stop the search early. */
	char *hit_p = std::strchr(value_s, char_to_replace);
	while (hit_p)
	{
		*hit_p = replacement_char;
		hit_p = std::strchr(hit_p + 1, char_to_replace);
	}
}

BOOL IsStringEmpty(const char *value_s)
{
	if (value_s)
	{
		for (const char *p = value_s; *p; ++p)
		{
			if (!IsWhitespaceByte(*p))
			{
				return FALSE;
			}
		}
	}
	return TRUE;
}

BOOL DoesStringContainWhitespace(const char *value_s)
{
	for (const char *p = value_s; *p; ++p)
	{
		if (IsWhitespaceByte(*p))
		{
			return TRUE;
		}
	}
	return FALSE;
}

BOOL DoesStringEndWith(const char *value_s, const char *ending_s)
{
	const size_t value_length = std::strlen(value_s);
	const size_t ending_length = std::strlen(ending_s);

	if (ending_length > value_length)
	{
		return FALSE;
	}
	return std::memcmp(value_s + value_length - ending_length, ending_s, ending_length) == 0 ? TRUE : FALSE;
}

char *GetStringAsLowerCase(const char *value_s)
{
	char *lower_s = EasyCopyToNewString(value_s);
	if (lower_s)
	{
		for (char *p = lower_s; *p; ++p)
		{
			if (*p >= 'A' && *p <= 'Z')
			{
				*p = static_cast<char>(*p + 32);
			}
		}
	}
	return lower_s;
}

char *ConvertUnsignedIntegerToString(uint32 value)
{
	const unsigned long number = value;
	const int length = std::snprintf(nullptr, 0, "%lu", number);
	if (length < 0)
	{
		return nullptr;
	}

	char *number_s = AllocateStringBlock(static_cast<size_t>(length) + 1);
	if (number_s)
	{
		std::snprintf(number_s, static_cast<size_t>(length) + 1, "%lu", number);
	}
	return number_s;
}

} // extern "C"
