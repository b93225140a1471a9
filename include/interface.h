/* The interface: the program's classes, the object tree and the event loop. */
#ifndef INTERFACE_H
#define INTERFACE_H

#include "prefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the interface, loads markdown_file_s (may be null) and runs until
 * the user quits; FALSE when the interface could not be built. */
BOOL CreateMUIInterface(MDPrefs *prefs_p, const char *markdown_file_s);

#ifdef __cplusplus
}
#endif

#endif
