/* The desktop start-up message and dropped files: the program's own "icon"
 * and the files dropped on an application window arrive as pairs of a
 * directory lock and a name in that directory. */
#ifndef PLATFORM_WORKBENCH_H
#define PLATFORM_WORKBENCH_H

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

struct WBArg
{
	BPTR wa_Lock;   /* the directory holding the object (ZERO when it could not be locked) */
	STRPTR wa_Name; /* the object's name inside that directory */
};

/* Built when the program is started from the desktop. The first argument is
 * the program itself (the directory holding its executable and its file
 * name); the files that the desktop passed along follow. */
struct WBStartup
{
	int32 sm_NumArgs;
	struct WBArg *sm_ArgList;
};

#define AMTYPE_APPWINDOW 1 /* files dropped on an application window */

/* Files dropped on an application window, one argument per file in the
 * order of the drop. */
struct AppMessage
{
	uint32 am_Type;
	uint32 am_ID;
	IPTR am_UserData;
	int32 am_NumArgs;
	struct WBArg *am_ArgList;
	int32 am_MouseX;
	int32 am_MouseY;
};

/* The first word of a desktop start: the desktop entry runs
 * "scrivlet --desktop-start %F". */
#define DESKTOP_START_ARGUMENT "--desktop-start"

/* When argv[1] is DESKTOP_START_ARGUMENT, builds the start-up message for
 * the running executable (from /proc/self/exe) and the files in argv[2..];
 * null otherwise or when memory is short. */
struct WBStartup *ReadDesktopStartup(int argc, char **argv);
/* Builds a start-up message for the program at `program_path_s` (null: the
 * running executable) and `num_files` further files. */
struct WBStartup *CreateDesktopStartup(CONST_STRPTR program_path_s, int32 num_files, CONST_STRPTR const *files_ss);
/* Releases the message with its locks and names; null is ignored. */
void FreeDesktopStartup(struct WBStartup *startup_p);

/* Builds the message of a drop of `count` files (paths as the system gives
 * them); null when memory is short. A path whose directory cannot be
 * locked gets a ZERO lock and stays in its place. */
struct AppMessage *CreateAppMessage(CONST_STRPTR const *paths_ss, int32 count);
/* Releases the message with its locks and names; null is ignored. */
void FreeAppMessage(struct AppMessage *message_p);

#ifdef __cplusplus
}
#endif

#endif
