// Interface set-up: the program's classes, the object tree, the default
// pattern and the start-up file; then the event loop until the user quits;
// then everything is taken down again in reverse order.
#include "interface.h"
#include "event_loop.h"

#include "gui.h"
#include "main_window.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "editor_gadget.h"
#include "markdown_editor.h"
#include "hyperlink_editor.h"
#include "image_editor.h"
#include "info_gadget.h"
#include "preview_gadget.h"
#include "search_gadget.h"
#include "settings_gadget.h"
#include "table_editor.h"

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/workbench.h"

namespace {

const char S_DEFAULT_PATTERN_S[] = "#?.md";

const char S_LAUNCH_ERROR_S[] = "Launch Error";

struct ClassEntry
{
	struct MUI_CustomClass *(*ce_init)(void);
	void (*ce_free)(struct MUI_CustomClass *);
	const char *ce_error_s;
};

// Creation order; deletion goes the other way.
const ClassEntry S_CLASSES[] = {
	{InitMarkdownEditorClass, FreeMarkdownEditorClass, "Failed to create the user interface:\n Could not initialise the text editor class"},
	{InitMarkdownSettingsClass, FreeMarkdownSettingsClass, "Failed to create the user interface:\n Could not initialise the settings  class"},
	{InitImageEditorClass, FreeImageEditorClass, "Failed to create the user interface:\n Could not initialise the image editor class"},
	{InitTableEditorClass, FreeTableEditorClass, "Failed to create the user interface:\n Could not initialise the table editor class"},
	{InitHyperlinkEditorClass, FreeHyperlinkEditorClass, "Failed to create the user interface:\n Could not initialise the hyperlink editor class"},
	{InitSearchGadgetClass, FreeSearchGadgetClass, "Failed to create the user interface:\n Could not initialise the search gadget class"},
	{InitInfoGadgetClass, FreeInfoGadgetClass, "Failed to create the user interface:\n Could not initialise the information gadget class"},
	{InitMarkdownPreviewClass, FreeMarkdownPreviewClass, "Failed to create the user interface:\n Could not initialise the preview class"},
};
constexpr int S_NUM_CLASSES = sizeof S_CLASSES / sizeof S_CLASSES[0];

void FreeClasses(struct MUI_CustomClass **classes_pp, int count)
{
	for (int i = count - 1; i >= 0; --i)
	{
		if (classes_pp[i])
		{
			S_CLASSES[i].ce_free(classes_pp[i]);
			classes_pp[i] = nullptr;
		}
	}
}

} // namespace

IPTR DroppedFile(struct Hook *hook_p, APTR object_p, APTR message_p)
{
	(void) hook_p;
	(void) object_p;
	struct AppMessage *app_message_p = message_p ? reinterpret_cast<struct AppMessage *>(*static_cast<IPTR *>(message_p)) : nullptr;
	if (!app_message_p)
	{
		return 0;
	}
	BOOL loaded_flag = FALSE;
	for (int32 i = 0; i < app_message_p->am_NumArgs; ++i)
	{
		struct WBArg *arg_p = &app_message_p->am_ArgList[i];
		char path[MAX_PATH_SIZE];
		if (NameFromLock(arg_p->wa_Lock, path, sizeof path) && AddPart(path, arg_p->wa_Name, sizeof path))
		{
			if (!LoadFile(path))
			{
				DB_LOG("Failed to load dropped file \"%s\"\n", path);
			}
			else
			{
				loaded_flag = TRUE;
			}
		}
		else if (IoErr() == ERROR_LINE_TOO_LONG)
		{
			// A file that cannot be named cannot be loaded; unlike a
			// file that fails to load, the user could not tell why.
			DB_LOG("The path of the dropped \"%s\" is too long\n", arg_p->wa_Name ? arg_p->wa_Name : "");
			ShowPathTooLong("Load Error", arg_p->wa_Name ? arg_p->wa_Name : "");
		}
	}
	// A loaded text is unchanged; the information strip must not go on
	// showing the changed mark of the text it replaced.
	Object *info_p = GetInfoGadgetObject();
	if (loaded_flag && info_p && s_editor_p)
	{
		IPTR changed = 0;
		GetAttr(MUIA_TextEditor_HasChanged, s_editor_p, &changed);
		SetAttrs(info_p, IGA_Changed, changed ? TRUE : FALSE, TAG_DONE);
	}
	return 0;
}

void RunMD(Object *app_p)
{
	IDoMethod(app_p, MUIM_Application_Load, MUIV_Application_Load_ENV);
	if (!s_window_p)
	{
		return;
	}
	SetAttrs(s_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	// Text that earlier runs left unsaved is offered once the window is up,
	// after the file named at start-up was loaded.
	if (s_editor_p)
	{
		IDoMethod(s_editor_p, MEM_OfferRecovery);
	}

	uint32 signals = 0;
	for (;;)
	{
		IPTR id = IDoMethod(app_p, MUIM_Application_NewInput, &signals);
		if (id == MUIV_Application_ReturnID_Quit)
		{
			break;
		}
		if (signals)
		{
			signals = Wait(signals | SIGBREAKF_CTRL_C);
			if (signals & SIGBREAKF_CTRL_C)
			{
				break;
			}
		}
	}

	SetAttrs(s_window_p, MUIA_Window_Open, FALSE, TAG_DONE);
}

void FreeGUIObjects(Object *app_p)
{
	MUI_DisposeObject(app_p);
	s_window_p = nullptr;
	s_editor_p = nullptr;
	s_settings_p = nullptr;
	FreeRecoveryWindowOfTree();
}

BOOL CreateMUIInterface(MDPrefs *prefs_p, const char *markdown_file_s)
{
	BOOL result = FALSE;
	struct MUI_CustomClass *classes[S_NUM_CLASSES] = {};

	for (int i = 0; i < S_NUM_CLASSES; ++i)
	{
		classes[i] = S_CLASSES[i].ce_init();
		if (!classes[i])
		{
			ShowError(S_LAUNCH_ERROR_S, S_CLASSES[i].ce_error_s, "_Ok");
			FreeClasses(classes, i);
			// A record handed over at start-up belongs to the interface now.
			FreeMDPrefs(prefs_p);
			return FALSE;
		}
	}

	Object *app_p = CreateGUIObjects(classes[0], classes[1], classes[2], classes[3], classes[4], classes[5], classes[6], classes[7], prefs_p);
	if (!app_p)
	{
		ShowError(S_LAUNCH_ERROR_S, "Failed to create the user interface:\n Could not start the application", "_Ok");
		FreeClasses(classes, S_NUM_CLASSES);
		FreeMDPrefs(prefs_p);
		return FALSE;
	}

	// The parsed form of a pattern needs twice its length plus one, doubled.
	const uint32 pattern_size = (sizeof S_DEFAULT_PATTERN_S) * 2;
	char *pattern_s = static_cast<char *>(AllocVecTags(pattern_size, AVT_ClearWithValue, 0, TAG_DONE));
	if (!pattern_s)
	{
		ShowError(S_LAUNCH_ERROR_S, "Failed to create the user interface:\n Could not create the default file pattern", "_Ok");
	}
	else if (ParsePattern(S_DEFAULT_PATTERN_S, pattern_s, pattern_size) < 0)
	{
		ShowError(S_LAUNCH_ERROR_S, "Failed to create the user interface:\n Could not parse the default file pattern", "_Ok");
		FreeVec(pattern_s);
		pattern_s = nullptr;
	}
	else
	{
		SetMarkdownFilePattern(pattern_s);

		if (markdown_file_s && !LoadFile(markdown_file_s))
		{
			char *message_s = ConcatenateStrings("Failed to load input file: ", markdown_file_s);
			ShowError("Load Error", message_s ? message_s : markdown_file_s, "_Ok");
			FreeCopiedString(message_s);
		}

		RunMD(app_p);
		result = TRUE;

		IDoMethod(app_p, MUIM_Application_Save, MUIV_Application_Save_ENV);
		SetMarkdownFilePattern(nullptr);
		FreeVec(pattern_s);
	}

	FreeGUIObjects(app_p);
	FreeClasses(classes, S_NUM_CLASSES);
	return result;
}
