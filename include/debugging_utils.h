/* The diagnostic line: every module writes "<source path> <line> - <message>"
 * to the system's debug output (DebugPrintF). Messages are never shown in the
 * user's windows. Usage: DB_LOG("Failed to open \"%s\"\n", name_s); */
#ifndef DEBUGGING_UTILS_H
#define DEBUGGING_UTILS_H

#include "platform/exec.h"

#define DB_LOG(format, ...) \
	DebugPrintF("%s %ld - " format, __FILE__, (long) __LINE__ __VA_OPT__(, ) __VA_ARGS__)

#endif
