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

/* Stores null at dest_ss for a blank source, else a copy; FALSE (storing
 * nothing) only when the copy cannot be made. */
BOOL CloneValidString(const char *src_s, char **dest_ss);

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

/* Replaces the string held at dest_ss (released) by a copy of value_s; FALSE
 * for a null value_s or short memory, leaving dest_ss as it was. */
BOOL ReplaceStringValue(char **dest_ss, const char *value_s);

/* Every old_data byte becomes new_data, in place. A NUL old_data changes
 * nothing; a NUL new_data cuts the string at the first replaced byte (every
 * later occurrence is still replaced). */
void ReplaceChars(char *value_s, char old_data, char new_data);
void ReplaceCharacter(char *value_s, char char_to_replace, char replacement_char);

/* TRUE for null, "" and whitespace-only strings. */
BOOL IsStringEmpty(const char *value_s);
BOOL DoesStringContainWhitespace(const char *value_s);
/* Case-sensitive; an empty ending always matches. */
BOOL DoesStringEndWith(const char *value_s, const char *ending_s);

/* A copy with 'A' to 'Z' lowered; every other byte unchanged. */
char *GetStringAsLowerCase(const char *value_s);

/* The value in plain decimal digits. */
char *ConvertUnsignedIntegerToString(uint32 value);

#ifdef __cplusplus
}
#endif

#endif
