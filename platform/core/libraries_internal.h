/* The library service's test seam: tests make opening a service fail. */
#ifndef PLATFORM_CORE_LIBRARIES_INTERNAL_H
#define PLATFORM_CORE_LIBRARIES_INTERNAL_H

#include "platform/libraries.h"

#ifdef __cplusplus
extern "C" {
#endif

/* While `refuse` is TRUE, opening `name_s` fails as if the service were
 * missing. This covers OpenLibrary and OpenClass (for
 * "images/bitmap.image"). Names are compared exactly. */
void SetOpenRefused(const char *name_s, BOOL refuse);

#ifdef __cplusplus
}
#endif

#endif
