// Start-up of the editor: the platform's services opened and closed in
// order, and the program's entry.
#ifndef SCRIV_H
#define SCRIV_H

#include "platform/libraries.h"

BOOL OpenLib(struct Library **library_pp, const char *lib_name_s, uint32 lib_version,
	struct Interface **interface_pp, const char *interface_name_s, uint32 interface_version);
void CloseLib(struct Library *library_p, struct Interface *interface_p);
BOOL OpenLibs(void);
void CloseLibs(void);

// The whole program; main() only calls this, so tests can run it in-process.
int ScrivMain(int argc, char **argv);

#endif
