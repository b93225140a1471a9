// The growable byte buffer: exact-fit growth and an always-zero tail.
#include "byte_buffer_internal.h"

#include <cstring>

#include "platform/exec.h"

namespace {

// Storage blocks are always zero-filled: the zero tail is what keeps the
// content terminated. The 64-bit form of the allocator is used so that a
// block of 4 GiB or more is never silently cut to a 32-bit size.
char *AllocateZeroedBlock(size_t size)
{
	struct TagItem tags[] =
		{
			{AVT_ClearWithValue, 0},
			{TAG_DONE, 0}};
	return static_cast<char *>(AllocVecTagList64(size, tags));
}

} // namespace

extern "C" {

ByteBuffer *AllocateByteBuffer(size_t initial_size)
{
	/* A block of no bytes could not even hold the terminator of the empty
	 * content, so the smallest block has one byte. */
	if (initial_size == 0)
	{
		initial_size = 1;
	}

	char *data_p = AllocateZeroedBlock(initial_size);
	if (!data_p)
	{
		return nullptr;
	}

	ByteBuffer *buffer_p = static_cast<ByteBuffer *>(AllocVecTags(sizeof(ByteBuffer), TAG_DONE));
	if (!buffer_p)
	{
		FreeVec(data_p);
		return nullptr;
	}

	buffer_p->bb_data_p = data_p;
	buffer_p->bb_size = initial_size;
	buffer_p->bb_current_index = 0;
	return buffer_p;
}

void FreeByteBuffer(ByteBuffer *buffer_p)
{
	if (buffer_p)
	{
		FreeVec(buffer_p->bb_data_p);
		FreeVec(buffer_p);
	}
}

BOOL AppendToByteBuffer(ByteBuffer *buffer_p, const void *data_p, size_t data_length)
{
	size_t remaining = GetRemainingSpaceInByteBuffer(buffer_p);

	if (remaining <= data_length)
	{
		/* Exactly the content, the new bytes and one spare byte for the
		 * terminator; a size that cannot be expressed is out of memory. */
		size_t new_size;
		if (__builtin_add_overflow(buffer_p->bb_current_index, data_length, &new_size) ||
			__builtin_add_overflow(new_size, static_cast<size_t>(1), &new_size))
		{
			return FALSE;
		}
		if (!ResizeByteBuffer(buffer_p, new_size))
		{
			return FALSE;
		}
	}

	if (data_length > 0)
	{
		std::memcpy(buffer_p->bb_data_p + buffer_p->bb_current_index, data_p, data_length);
		buffer_p->bb_current_index += data_length;
	}
	return TRUE;
}

BOOL AppendStringToByteBuffer(ByteBuffer *buffer_p, const char *value_s)
{
	return AppendToByteBuffer(buffer_p, value_s, std::strlen(value_s));
}

BOOL AppendStringsToByteBuffer(ByteBuffer *buffer_p, const char *value_s, ...)
{
	va_list args;
	va_start(args, value_s);
	BOOL success_flag = AppendVarArgsToByteBuffer(buffer_p, value_s, args);
	va_end(args);
	return success_flag;
}

BOOL AppendVarArgsToByteBuffer(ByteBuffer *buffer_p, const char *value_s, va_list args)
{
	BOOL success_flag = TRUE;
	const char *current_s = value_s;

	while (success_flag && current_s)
	{
		success_flag = AppendStringToByteBuffer(buffer_p, current_s);
		if (success_flag)
		{
			current_s = va_arg(args, const char *);
		}
	}

	return success_flag;
}

BOOL ExtendByteBuffer(ByteBuffer *buffer_p, size_t increment)
{
	size_t new_size;
	if (__builtin_add_overflow(buffer_p->bb_size, increment, &new_size))
	{
		return FALSE;
	}
	return ResizeByteBuffer(buffer_p, new_size);
}

BOOL ResizeByteBuffer(ByteBuffer *buffer_p, size_t new_size)
{
	/* Shrinking into the content would cut it and lose its terminator. */
	if (new_size <= buffer_p->bb_current_index)
	{
		return FALSE;
	}

	char *data_p = AllocateZeroedBlock(new_size);
	if (!data_p)
	{
		return FALSE;
	}

	if (buffer_p->bb_current_index > 0)
	{
		std::memcpy(data_p, buffer_p->bb_data_p, buffer_p->bb_current_index);
	}

	FreeVec(buffer_p->bb_data_p);
	buffer_p->bb_data_p = data_p;
	buffer_p->bb_size = new_size;
	return TRUE;
}

void RemoveFromByteBuffer(ByteBuffer *buffer_p, size_t size)
{
	if (size < buffer_p->bb_current_index)
	{
		buffer_p->bb_current_index -= size;
		std::memset(buffer_p->bb_data_p + buffer_p->bb_current_index, 0, size);
	}
	else
	{
		ResetByteBuffer(buffer_p);
	}
}

void ResetByteBuffer(ByteBuffer *buffer_p)
{
	buffer_p->bb_current_index = 0;
	std::memset(buffer_p->bb_data_p, 0, buffer_p->bb_size);
}

size_t GetRemainingSpaceInByteBuffer(ByteBuffer *buffer_p)
{
	return buffer_p->bb_size - buffer_p->bb_current_index;
}

size_t GetByteBufferSize(const ByteBuffer *buffer_p)
{
	return buffer_p->bb_current_index;
}

const char *GetByteBufferData(const ByteBuffer *buffer_p)
{
	return buffer_p->bb_data_p;
}

char *DetachByteBufferData(ByteBuffer *buffer_p)
{
	char *data_p = buffer_p->bb_data_p;
	buffer_p->bb_data_p = nullptr;
	FreeByteBuffer(buffer_p);
	return data_p;
}

void ReplaceCharsInByteBuffer(ByteBuffer *buffer_p, char old_data, char new_data)
{
	/* The buffer as a string: up to its first zero byte, like ReplaceChars
	 * of the string utilities, which build on this module and so cannot be
	 * called from here. */
	char *data_p = buffer_p->bb_data_p;
	if (!data_p || old_data == '\0')
	{
		return;
	}
	const size_t length = std::strlen(data_p);
	for (size_t i = 0; i < length; ++i)
	{
		if (data_p[i] == old_data)
		{
			data_p[i] = new_data;
		}
	}
}

} // extern "C"
