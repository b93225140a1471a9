/* The interface: the program's classes, the object tree and the event loop. */
#ifndef INTERFACE_H
#define INTERFACE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MDPrefs MDPrefs;

/* Builds the interface, loads markdown_file_s (may be null) and runs until
 * the user quits; FALSE when the interface could not be built. */
BOOL CreateMUIInterface(MDPrefs *prefs_p, const char *markdown_file_s);

#ifdef __cplusplus
}
#endif

#endif
