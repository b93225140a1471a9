/* Files dropped on an app window (a window made with MUIA_Window_AppWindow
 * TRUE) reach the program as the window's MUIA_AppMessage: a message listing
 * the dropped files in order, valid only while the notifications of that
 * attribute run. The desktop services build that message from the dropped
 * paths (lock-and-name pairs) and release it afterwards; opening the
 * toolkit hands it their two functions here, and tests hand it their own.
 * Without a builder, drops are refused. Internal to the platform layer. */
#ifndef PLATFORM_MUI_APPWINDOW_H
#define PLATFORM_MUI_APPWINDOW_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the message for `count` dropped files (paths as the file system's
 * bytes, in drop order); null when it cannot. */
typedef APTR (*AppMessageBuilder)(const char *const *paths_ss, uint32 count, void *user_data);
/* Releases a message the builder made. */
typedef void (*AppMessageReleaser)(APTR message_p, void *user_data);

/* Installs the pair; null builder removes it (drops are then refused). */
void SetAppMessageBuilder(AppMessageBuilder builder, AppMessageReleaser releaser, void *user_data);

#ifdef __cplusplus
}
#endif

#endif
