/* Free functions over NUL-terminated byte strings. Every string they hand out
 * is a new block of the vector allocator, sized exactly, and is released with
 * FreeCopiedString (so are the blocks of DetachByteBufferData).
 *
 * Whitespace is exactly the bytes 9 to 13 and 32; upper case is 'A' to 'Z'
 * only. No character set is assumed. */
#ifndef STRING_UTILS_H
#define STRING_UTILS_H

#include <stddef.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Releases a string of these utilities; a null pointer is ignored. */
void FreeCopiedString(char *str_p);

/* A copy of src_s, or null for a null source or when memory is short. */
char *EasyCopyToNewString(const char *src_s);

/* A copy of at most l bytes of src_p (l 0: no limit). With trim, leading and
 * trailing whitespace is dropped and a text with nothing left gives null. */
char *CopyToNewString(const char *src_p, size_t l, BOOL trim);

/* How many whitespace bytes begin (*first_p) and end (*last_p) the length
 * bytes at text_p: what trimming drops. A text of whitespace only is all
 * counted in *first_p. */
void MeasureWhitespaceEnds(const char *text_p, size_t length, size_t *first_p, size_t *last_p);

/* first_s followed by second_s; a null part counts as empty. */
char *ConcatenateStrings(const char *first_s, const char *second_s);

/* value_s and every further string up to the first null pointer, joined. */
char *ConcatenateVarargsStrings(const char *value_s, ...);

/* Stores at dest_ss a new string in which every occurrence of to_replace_s
 * (found left to right, never overlapping) is replaced by with_s (null counts
 * as ""). A blank source or an empty search string stores nothing and still
 * gives TRUE, so callers set *dest_ss to null first. FALSE when memory is
 * short. */
BOOL SearchAndReplaceInString(const char *src_s, char **dest_ss, const char *to_replace_s, const char *with_s);

/* TRUE for null, "" and whitespace-only strings. */
BOOL IsStringEmpty(const char *value_s);

/* The value in plain decimal digits. */
char *ConvertUnsignedIntegerToString(uint32 value);

#ifdef __cplusplus
}
#endif

#endif
