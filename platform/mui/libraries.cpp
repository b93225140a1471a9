// The system libraries the program opens. Each one is a part of this
// platform layer; opening the toolkit starts Qt and shows requesters in
// windows from then on.
#include "area.h"
#include "presenters.h"

#include "appwindow.h"
#include "platform/libraries.h"
#include "platform/workbench.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

struct LibraryEntry
{
	struct Library le_library;
	BOOL le_is_toolkit;
};

// The services and the versions this platform provides of them.
LibraryEntry s_libraries[] = {
	{{"intuition.library", 54, 0}, FALSE},
	{{"graphics.library", 54, 0}, FALSE},
	{{"utility.library", 54, 0}, FALSE},
	{{"dos.library", 54, 0}, FALSE},
	{{"asl.library", 54, 0}, FALSE},
	{{"muimaster.library", 21, 0}, TRUE},
	{{"jansson.library", 2, 0}, FALSE},
	{{"requester.class", 54, 0}, FALSE},
	{{"icon.library", 54, 0}, FALSE},
};

// Qt ends the process when it finds no display to show windows on; without
// one the toolkit is simply not available, and start-up says so.
BOOL CanShowWindows()
{
	if (QCoreApplication::instance())
	{
		return TRUE;
	}
	for (const char *name_s : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
	{
		const char *value_s = std::getenv(name_s);
		if (value_s && *value_s)
		{
			return TRUE;
		}
	}
	const char *display_s = std::getenv("DISPLAY");
	if (!display_s || !*display_s)
	{
		return FALSE;
	}
	// Qt ends the whole process when its display does not answer; asking the
	// X server first lets start-up fail with its own message instead.
	xcb_connection_t *connection_p = xcb_connect(display_s, nullptr);
	const BOOL answers = connection_p && !xcb_connection_has_error(connection_p) ? TRUE : FALSE;
	if (connection_p)
	{
		xcb_disconnect(connection_p);
	}
	return answers;
}

LibraryEntry *EntryFor(const struct Library *library_p)
{
	for (LibraryEntry &entry : s_libraries)
	{
		if (&entry.le_library == library_p)
		{
			return &entry;
		}
	}
	return nullptr;
}

} // namespace

namespace {

APTR BuildDropMessage(const char *const *paths_ss, uint32 count, void *)
{
	return CreateAppMessage(paths_ss, static_cast<int32>(count));
}

void ReleaseDropMessage(APTR message_p, void *)
{
	FreeAppMessage(static_cast<struct AppMessage *>(message_p));
}

} // namespace

extern "C" {

struct Library *OpenLibrary(const char *name_s, uint32 version)
{
	if (!name_s || IsOpenRefused(name_s))
	{
		return nullptr;
	}
	for (LibraryEntry &entry : s_libraries)
	{
		if (std::strcmp(entry.le_library.lib_Name, name_s) != 0)
		{
			continue;
		}
		if (version > entry.le_library.lib_Version)
		{
			return nullptr;
		}
		if (entry.le_is_toolkit && !CanShowWindows())
		{
			return nullptr;
		}
		if (entry.le_is_toolkit && entry.le_library.lib_OpenCnt == 0)
		{
			MuiEnsureStarted();
			MuiInstallPresenters();
			// Files dropped on app windows arrive as the desktop services'
			// lock-and-name message.
			SetAppMessageBuilder(BuildDropMessage, ReleaseDropMessage, nullptr);
		}
		++entry.le_library.lib_OpenCnt;
		return &entry.le_library;
	}
	return nullptr;
}

void CloseLibrary(struct Library *library_p)
{
	LibraryEntry *entry_p = EntryFor(library_p);
	if (!entry_p || entry_p->le_library.lib_OpenCnt == 0)
	{
		return;
	}
	if (--entry_p->le_library.lib_OpenCnt == 0 && entry_p->le_is_toolkit)
	{
		// Qt stays up (it cannot be started twice in one process); only the
		// requesters go back to what they were.
		MuiRemovePresenters();
	}
}

struct Interface *GetInterface(struct Library *library_p, const char *name_s, uint32 version, struct TagItem *tags)
{
	(void) tags;
	LibraryEntry *entry_p = EntryFor(library_p);
	if (!entry_p || entry_p->le_library.lib_OpenCnt == 0 || !name_s || std::strcmp(name_s, "main") != 0 || version > 1)
	{
		return nullptr;
	}
	struct Interface *interface_p = new struct Interface;
	interface_p->if_library_p = library_p;
	interface_p->if_name_s = "main";
	interface_p->if_version = 1;
	return interface_p;
}

void DropInterface(struct Interface *interface_p)
{
	delete interface_p;
}

} // extern "C"
