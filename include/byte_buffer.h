/* The growable byte buffer: collects text whose final length is only known
 * while it is built and hands it over as an ordinary NUL-terminated string.
 *
 * Growth is exact-fit: an append that does not fit grows the block to exactly
 * the content plus the appended bytes plus one spare byte, never more. Every
 * byte of the block behind the content is 0, so the content is always
 * terminated without an append ever writing a terminator. Callers that append
 * a lot pick a generous initial size or grow the block themselves with
 * ExtendByteBuffer. */
#ifndef BYTE_BUFFER_H
#define BYTE_BUFFER_H

#include <stdarg.h>
#include <stddef.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ByteBuffer
{
	char *bb_data_p;         /* storage block, owned; null only after detaching */
	size_t bb_size;          /* capacity of the block in bytes */
	size_t bb_current_index; /* content length; the next byte goes here */
} ByteBuffer;

/* A new empty buffer with a zero-filled block of initial_size bytes, or null
 * when memory is short. An initial size of 0 gives a usable empty buffer with
 * a one-byte block (its terminator), so it can be read and detached as "". */
ByteBuffer *AllocateByteBuffer(size_t initial_size);

/* Releases the block (if the buffer still holds one) and the record. */
void FreeByteBuffer(ByteBuffer *buffer_p);

/* Appends exactly data_length bytes, growing exact-fit when they do not fit
 * in the spare room. FALSE when memory is short; the buffer is then unchanged. */
BOOL AppendToByteBuffer(ByteBuffer *buffer_p, const void *data_p, size_t data_length);

/* Appends the bytes of value_s (not null) without its terminator. */
BOOL AppendStringToByteBuffer(ByteBuffer *buffer_p, const char *value_s);

/* Appends value_s and each further string of `args` up to the first null
 * pointer. The first failure stops the list; strings appended before it
 * stay. A null value_s appends nothing and gives TRUE. */
BOOL AppendVarArgsToByteBuffer(ByteBuffer *buffer_p, const char *value_s, va_list args);

/* Grows the capacity by increment bytes. */
BOOL ExtendByteBuffer(ByteBuffer *buffer_p, size_t increment);

/* The content as a NUL-terminated string; owned by the buffer and valid until
 * the next change to it. */
const char *GetByteBufferData(const ByteBuffer *buffer_p);

/* Hands the block to the caller (release it with FreeCopiedString) and
 * releases the record. */
char *DetachByteBufferData(ByteBuffer *buffer_p);

#ifdef __cplusplus
}
#endif

#endif
