/* The byte buffer's functions that only this module and its tests use:
 * resizing and trimming in place, and the content's length. */
#ifndef BYTE_BUFFER_INTERNAL_H
#define BYTE_BUFFER_INTERNAL_H

#include "byte_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends value_s and each further string up to the first null pointer. The
 * first failure stops the list; strings appended before it stay. A null
 * value_s appends nothing and gives TRUE. */
BOOL AppendStringsToByteBuffer(ByteBuffer *buffer_p, const char *value_s, ...);

/* Replaces the block by a zero-filled block of new_size bytes keeping the
 * content. A new_size that would not leave room for the content and its
 * terminator is refused with FALSE and changes nothing. */
BOOL ResizeByteBuffer(ByteBuffer *buffer_p, size_t new_size);

/* Removes size bytes from the end of the content (and zeroes them); removing
 * the whole content or more empties the buffer as ResetByteBuffer does. */
void RemoveFromByteBuffer(ByteBuffer *buffer_p, size_t size);

/* Empties the buffer and zero-fills the whole block; the capacity stays. */
void ResetByteBuffer(ByteBuffer *buffer_p);

size_t GetRemainingSpaceInByteBuffer(ByteBuffer *buffer_p);

/* The content length (not the capacity). */
size_t GetByteBufferSize(const ByteBuffer *buffer_p);

/* Every old_data byte of the string view becomes new_data. */
void ReplaceCharsInByteBuffer(ByteBuffer *buffer_p, char old_data, char new_data);

#ifdef __cplusplus
}
#endif

#endif
