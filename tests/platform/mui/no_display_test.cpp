// Without a display the toolkit cannot show windows: opening it fails
// cleanly (start-up then reports the missing library and ends) instead of
// Qt ending the process. Its own executable, so that nothing has started Qt.
#include "platform/libraries.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(NoDisplay, TheToolkitDoesNotOpenButOtherServicesDo)
{
	for (const char *name_s : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
	{
		unsetenv(name_s);
	}
	EXPECT_EQ(OpenLibrary("muimaster.library", 19), nullptr);
	struct Library *dos_p = OpenLibrary("dos.library", 53);
	EXPECT_NE(dos_p, nullptr);
	CloseLibrary(dos_p);
}
