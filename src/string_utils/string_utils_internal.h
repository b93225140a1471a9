/* The string functions that only this module and its tests use. */
#ifndef STRING_UTILS_INTERNAL_H
#define STRING_UTILS_INTERNAL_H

#include "string_utils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores null at dest_ss for a blank source, else a copy; FALSE (storing
 * nothing) only when the copy cannot be made. */
BOOL CloneValidString(const char *src_s, char **dest_ss);

/* Replaces the string held at dest_ss (released) by a copy of value_s; FALSE
 * for a null value_s or short memory, leaving dest_ss as it was. */
BOOL ReplaceStringValue(char **dest_ss, const char *value_s);

/* Every old_data byte becomes new_data, in place. A NUL old_data changes
 * nothing; a NUL new_data cuts the string at the first replaced byte (every
 * later occurrence is still replaced). */
void ReplaceChars(char *value_s, char old_data, char new_data);
void ReplaceCharacter(char *value_s, char char_to_replace, char replacement_char);

BOOL DoesStringContainWhitespace(const char *value_s);
/* Case-sensitive; an empty ending always matches. */
BOOL DoesStringEndWith(const char *value_s, const char *ending_s);

/* A copy with 'A' to 'Z' lowered; every other byte unchanged. */
char *GetStringAsLowerCase(const char *value_s);

#ifdef __cplusplus
}
#endif

#endif
