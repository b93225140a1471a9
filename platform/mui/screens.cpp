// Public screens: on a desktop there is one, the desktop itself; the lock
// only stands for it.
#include "platform/mui.h"

struct Screen
{
	int sc_unused;
};

namespace {

struct Screen s_desktop_screen = {0};

} // namespace

extern "C" {

struct Screen *LockPubScreen(const char *name_s)
{
	// Only the default screen (no name) exists.
	return name_s && *name_s ? nullptr : &s_desktop_screen;
}

void UnlockPubScreen(const char *name_s, struct Screen *screen_p)
{
	(void) name_s;
	(void) screen_p;
}

} // extern "C"
