// Start-up: opens the platform's services, reads the command line (or the
// desktop start-up message), loads the settings file when one is named, and
// runs the interface until the user quits.
#include "scriv.h"

#include "gui.h"
#include "interface.h"
#include "prefs.h"
#include "settings_file.h"
#include "version.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/icon.h"
#include "platform/intuition.h"
#include "platform/libraries.h"
#include "platform/workbench.h"

#include <cstring>

// The version string the system finds in the executable.
extern const char S_VERSION_STRING_S[];
// The extern declaration above gives this const array external linkage, which a namespace-scope
// const would not have in C++. ScrivMain prints it from its seventh character on.
const char S_VERSION_STRING_S[] = S_VERSION_S;

// The shell gives the program at least this much stack; kept in the
// executable so that it can be found there.
extern const char min_stack[];
// 102400 bytes is 100 KiB. As with the version string, the extern declaration above keeps the
// array's linkage external.
const char min_stack[] = "$STACK:102400";

// OpenLibs fills each base and interface through the pointers in S_LIBRARIES, and CloseRows sets
// them back to null.
struct Library *IntuitionBase = nullptr;
struct Interface *IIntuition = nullptr;
struct Library *GfxBase = nullptr;
struct Interface *IGraphics = nullptr;
struct Library *UtilityBase = nullptr;
struct Interface *IUtility = nullptr;
struct Library *DOSBase = nullptr;
struct Interface *IDOS = nullptr;
struct Library *AslBase = nullptr;
struct Interface *IAsl = nullptr;
struct Library *MUIMasterBase = nullptr;
struct Interface *IMUIMaster = nullptr;
struct Library *JanssonBase = nullptr;
struct Interface *IJansson = nullptr;
struct Library *RequesterBase = nullptr;
struct Interface *IRequester = nullptr;
// Filled through OpenClass's out-pointer when the bitmap row opens. That row is the only one with
// no interface.
Class *BitMapClass = nullptr;
struct Library *BitMapBase = nullptr;
struct Library *IconBase = nullptr;
struct Interface *IIcon = nullptr;

namespace {

// The slot order matches ArgEntry. SETTINGS must be given with its keyword and lands in slot 0.
// FILE may stand alone and lands in slot 1.
const char S_TEMPLATE_S[] = "SETTINGS/K,FILE";

const char S_USAGE_S[] =
	"\n"
	"Scrivlet edits Markdown documents and converts them to HTML files.\n"
	"\n"
	"  SETTINGS <file>  load the conversion settings from this JSON file\n"
	"                   (keyword needed: SETTINGS my.settings or settings=my.settings)\n"
	"  FILE <file>      open this Markdown file (the keyword may be left out)\n"
	"  --version        print the version\n"
	"  --help, ?        print this text\n"
	"\n"
	"Examples:\n"
	"  scrivlet notes.md\n"
	"  scrivlet SETTINGS ~/github.settings FILE README.md\n"
	"\n"
	"A line that does not fit the template is ignored: the editor starts empty.\n"
	"Settings files are written from the Settings page (offered as\n"
	"scrivlet.settings); window places are kept in ~/.config/Scrivlet/SCRIV.conf.\n"
	"Set SCRIVLET_DEBUG=1 to see diagnostic lines on standard error.\n";

enum ArgEntry
{
	AE_SETTINGS = 0,
	AE_FILENAME = 1,
	AS_NUM_ARGS = 2
};

// One row of S_LIBRARIES: where its base and interface are stored, the name to open and the least
// version accepted.
struct LibraryEntry
{
	struct Library **le_base_pp;
	const char *le_name_s;
	uint32 le_version;
	struct Interface **le_interface_pp;
};

// Opening order; closing goes the other way. Row 9 is a class.
const LibraryEntry S_LIBRARIES[] = {
	{&IntuitionBase, "intuition.library", 53, &IIntuition},
	{&GfxBase, "graphics.library", 53, &IGraphics},
	{&UtilityBase, "utility.library", 53, &IUtility},
	{&DOSBase, "dos.library", 53, &IDOS},
	{&AslBase, "asl.library", 53, &IAsl},
	{&MUIMasterBase, "muimaster.library", 19, &IMUIMaster},
	{&JanssonBase, "jansson.library", 2, &IJansson},
	{&RequesterBase, "requester.class", 53, &IRequester},
	{&BitMapBase, "images/bitmap.image", 53, nullptr},
	{&IconBase, "icon.library", 53, &IIcon},
};
// There are ten rows, so CloseLibs closes rows 9 down to 0.
constexpr int S_NUM_LIBRARIES = sizeof S_LIBRARIES / sizeof S_LIBRARIES[0];
// Index of images/bitmap.image, counted from 0; the comment above counts from 1. It must move with
// that row, because opening and closing both treat it apart.
constexpr int S_BITMAP_ROW = 8;

// Closes rows `last` down to 0, the reverse of the opening order. A `last` of -1, as when row 0
// fails to open, closes nothing.
void CloseRows(int last)
{
	for (int i = last; i >= 0; --i)
	{
		// The bitmap row is closed as a class. Taking this branch also keeps its null
		// le_interface_pp from being dereferenced below.
		if (i == S_BITMAP_ROW)
		{
			CloseClass(BitMapClass);
			BitMapClass = nullptr;
			BitMapBase = nullptr;
		}
		else
		{
			CloseLib(*S_LIBRARIES[i].le_base_pp, *S_LIBRARIES[i].le_interface_pp);
			*S_LIBRARIES[i].le_base_pp = nullptr;
			*S_LIBRARIES[i].le_interface_pp = nullptr;
		}
	}
}

// Reads the SETTINGS tool type of the program's own icon: the icon is read
// from the directory that holds the program, then the previous current
// directory comes back.
void ReadToolTypes(struct WBStartup *startup_p, char **settings_ss)
{
	if (startup_p->sm_NumArgs < 1)
	{
		return;
	}
	struct WBArg *arg_p = &startup_p->sm_ArgList[0];
	if (!arg_p->wa_Lock)
	{
		return;
	}
	// GetDiskObjectNew reads its name relative to the current directory, so the program's own
	// directory is made current first.
	BPTR old_dir = SetCurrentDir(arg_p->wa_Lock);
	if (!old_dir)
	{
		return;
	}
	struct DiskObject *icon_p = GetDiskObjectNew(arg_p->wa_Name);
	if (icon_p)
	{
		// FindToolType's result lies inside the icon's tool types, so it is copied before
		// FreeDiskObject releases them. Without the tool type, the settings stay null.
		const char *value_s = FindToolType(const_cast<CONST_STRPTR const *>(icon_p->do_ToolTypes), "SETTINGS");
		if (value_s)
		{
			*settings_ss = EasyCopyToNewString(value_s);
		}
		FreeDiskObject(icon_p);
	}
	// The directory that was current before comes back.
	SetCurrentDir(old_dir);
}

} // namespace

BOOL OpenLib(struct Library **library_pp, const char *lib_name_s, uint32 lib_version,
	struct Interface **interface_pp, const char *interface_name_s, uint32 interface_version)
{
	*library_pp = OpenLibrary(lib_name_s, lib_version);
	if (!*library_pp)
	{
		Printf("Failed to open library \"%s\" version %lu\n", lib_name_s, static_cast<unsigned long>(lib_version));
		return FALSE;
	}
	*interface_pp = GetInterface(*library_pp, interface_name_s, interface_version, nullptr);
	if (!*interface_pp)
	{
		Printf("Failed to open interface \"%s\" version %lu from \"%s\"\n", interface_name_s,
			static_cast<unsigned long>(interface_version), lib_name_s);
		// When the interface cannot be had, the library is closed again and its base nulled, so a
		// FALSE result leaves nothing open.
		CloseLibrary(*library_pp);
		*library_pp = nullptr;
		return FALSE;
	}
	return TRUE;
}

void CloseLib(struct Library *library_p, struct Interface *interface_p)
{
	// The interface is dropped before its library is closed. Either one may be null and is then
	// skipped.
	if (interface_p)
	{
		DropInterface(interface_p);
	}
	if (library_p)
	{
		CloseLibrary(library_p);
	}
}

BOOL OpenLibs(void)
{
	// Rows open in table order. When row i fails, rows i-1 down to 0 are closed and FALSE is
	// returned; for example, a failed jansson.library (row 6) closes rows 5 to 0.
	for (int i = 0; i < S_NUM_LIBRARIES; ++i)
	{
		BOOL opened;
		if (i == S_BITMAP_ROW)
		{
			BitMapBase = reinterpret_cast<struct Library *>(OpenClass(S_LIBRARIES[i].le_name_s, S_LIBRARIES[i].le_version, &BitMapClass));
			opened = BitMapBase ? TRUE : FALSE;
		}
		else
		{
			// Every row other than the bitmap row asks for interface "main", version 1.
			opened = OpenLib(S_LIBRARIES[i].le_base_pp, S_LIBRARIES[i].le_name_s, S_LIBRARIES[i].le_version,
				S_LIBRARIES[i].le_interface_pp, "main", 1);
		}
		if (!opened)
		{
			CloseRows(i - 1);
			return FALSE;
		}
	}
	return TRUE;
}

void CloseLibs(void)
{
	CloseRows(S_NUM_LIBRARIES - 1);
}

int ScrivMain(int argc, char **argv)
{
	// Users of both worlds ask a program for its version and its usage.
	if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0))
	{
		// Both checks need exactly one argument and come before any library is opened.
		Printf("%s\n", S_VERSION_STRING_S + 6);
		return 0;
	}
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "?") == 0))
	{
		Printf("%s\n", S_TEMPLATE_S);
		Printf("%s", S_USAGE_S);
		return 0;
	}

	InstallBreakSignalHandlers();

	if (!OpenLibs())
	{
		Printf("Failed to open libs\n");
		// OpenLibs has already closed every row it opened, so nothing is left to close here.
		return 0;
	}

	MDPrefs *prefs_p = nullptr;
	char *md_filename_s = nullptr;
	char *md_settings_s = nullptr;
	// Zeroed so that an option left off the command line reads as 0.
	IPTR args_array[AS_NUM_ARGS] = {0, 0};

	// A null result means a shell start, whose command line is read against the template.
	struct WBStartup *startup_p = ReadDesktopStartup(argc, argv);
	if (!startup_p)
	{
		SetProgramArguments(argc, argv);
		struct RDArgs *rdargs_p = ReadArgs(S_TEMPLATE_S, args_array, nullptr);
		// A line that does not fit the template gives null here, and the editor starts with
		// neither settings nor a file.
		if (rdargs_p)
		{
			if (args_array[AE_SETTINGS])
			{
				// Copied because FreeArgs below releases the strings that args_array points to.
				md_settings_s = EasyCopyToNewString(reinterpret_cast<const char *>(args_array[AE_SETTINGS]));
			}
			if (args_array[AE_FILENAME])
			{
				md_filename_s = EasyCopyToNewString(reinterpret_cast<const char *>(args_array[AE_FILENAME]));
			}
			FreeArgs(rdargs_p);
		}
	}
	else
	{
		// A desktop start: settings come from the icon's tool type. The
		// desktop's "Open with" hands the document along as the next
		// argument; it is opened, as a user of this desktop expects.
		ReadToolTypes(startup_p, &md_settings_s);
		// Argument 0 is the program itself; argument 1, when present, is the document.
		if (startup_p->sm_NumArgs > 1)
		{
			struct WBArg *arg_p = &startup_p->sm_ArgList[1];
			char path[MAX_PATH_SIZE];
			// NameFromLock writes the directory's path and AddPart appends the name, both within
			// the buffer's size. If either fails, no file is opened.
			if (NameFromLock(arg_p->wa_Lock, path, sizeof path) && AddPart(path, arg_p->wa_Name, sizeof path))
			{
				md_filename_s = EasyCopyToNewString(path);
			}
			else if (IoErr() == ERROR_LINE_TOO_LONG)
			{
				// Only an overlong path is reported; any other failure starts the editor without a
				// file.
				ShowPathTooLong("Load Error", arg_p->wa_Name ? arg_p->wa_Name : "");
			}
		}
		// Freed only after the path has been copied out of its argument list.
		FreeDesktopStartup(startup_p);
	}

	DB_LOG("Settings: \"%s\" File: \"%s\"\n", md_settings_s ? md_settings_s : "NULL", md_filename_s ? md_filename_s : "NULL");
	DB_LOG("Opened libraries\n");

	// A settings file that fails to load is reported, and the editor still starts, with null
	// settings.
	if (md_settings_s)
	{
		prefs_p = CreateMDPrefsFromFile(md_settings_s);
		if (!prefs_p)
		{
			char *message_s = ConcatenateStrings("Failed to load settings file: ", md_settings_s);
			// If joining the two strings fails, the bare file name is shown instead.
			ShowError("Load Error", message_s ? message_s : md_settings_s, "_Ok");
			FreeCopiedString(message_s);
		}
	}

	// Returns when the user quits. The strings and libraries are released only afterwards, the
	// libraries last.
	CreateMUIInterface(prefs_p, md_filename_s);

	FreeCopiedString(md_settings_s);
	FreeCopiedString(md_filename_s);
	CloseLibs();
	return 0;
}
