/* Basic types of the platform layer. Everything the program's modules share
 * about sizes lives here: a 16-bit BOOL, fixed-width integers, and IPTR, the
 * pointer-sized slot that carries tag values and method arguments. */
#ifndef PLATFORM_TYPES_H
#define PLATFORM_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef int16_t BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef uint64_t uint64;
typedef int64_t int64;

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t UWORD;
typedef int16_t WORD;
typedef uint8_t UBYTE;

/* A pointer-sized integer: tag values, method arguments and method results. */
typedef uintptr_t IPTR;
typedef intptr_t SIPTR;

typedef void *APTR;
typedef char *STRPTR;
typedef const char *CONST_STRPTR;

#endif
