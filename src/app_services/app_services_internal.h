/* What the application services share among their own sources and with
 * their tests. */
#ifndef APP_SERVICES_INTERNAL_H
#define APP_SERVICES_INTERNAL_H

#include "gui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The main window's system window while it is open, for the requesters to
 * open over; null without one. */
struct Window *GetAppWindow(void);

#ifdef __cplusplus
}
#endif

#endif
