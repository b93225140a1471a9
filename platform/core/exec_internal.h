/* What the memory and signal services of the platform layer share with the
 * rest of platform_core and with the tests, and no module sees. */
#ifndef PLATFORM_CORE_EXEC_INTERNAL_H
#define PLATFORM_CORE_EXEC_INTERNAL_H

#include "platform/exec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test hook: when set, every allocation first asks it; returning FALSE
 * makes that allocation fail as if memory were exhausted. Null removes it. */
typedef BOOL (*AllocFaultHook)(size_t size);
void SetAllocFaultHook(AllocFaultHook hook);

/* Makes a write past the file-size limit (ulimit -f) fail with an error, so
 * that the save reports it, instead of ending the process with SIGXFSZ.
 * Part of every program's start (InstallBreakSignalHandlers and
 * SetProgramArguments call it); calling it again does nothing more.
 * Programs started from here get the signal's default back. */
void IgnoreFileSizeSignal(void);

#ifdef __cplusplus
}
#endif

#endif
