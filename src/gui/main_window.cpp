// The object tree: application, About box, tool windows, menus, toolbar,
// editor and settings pages, and the notifications that connect them.
#include "main_window.h"

#include "gui.h"
#include "version.h"
#include "event_loop.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "editor_gadget.h"
#include "hyperlink_editor.h"
#include "image_editor.h"
#include "info_gadget.h"
#include "preview_gadget.h"
#include "recovery_window.h"
#include "search_gadget.h"
#include "settings_gadget.h"
#include "table_editor.h"

#include "platform/intuition.h"
#include "platform/mui.h"

#include <cstring>

namespace {

Object *s_toolbar_p = nullptr;
Object *s_info_p = nullptr;

constexpr uint32 MakeID(char a, char b, char c, char d)
{
	return (static_cast<uint32>(static_cast<uint8>(a)) << 24) | (static_cast<uint32>(static_cast<uint8>(b)) << 16) |
		(static_cast<uint32>(static_cast<uint8>(c)) << 8) | static_cast<uint32>(static_cast<uint8>(d));
}

#define TB_IMAGE(name) "tbimages:" name

const char *const S_NORMAL_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open"), TB_IMAGE("save"), TB_IMAGE("convert"), TB_IMAGE("undo"), TB_IMAGE("redo"),
	TB_IMAGE("cut"), TB_IMAGE("copy"), TB_IMAGE("paste"), TB_IMAGE("font_bold"), TB_IMAGE("font_italic"),
	TB_IMAGE("font_color"), TB_IMAGE("font_cancel"), TB_IMAGE("search"), TB_IMAGE("quote"), TB_IMAGE("braces"),
	TB_IMAGE("forcenewpage"), TB_IMAGE("hyperlink"), TB_IMAGE("image"), TB_IMAGE("insertfootnote"), TB_IMAGE("tableadd"),
	nullptr};

const char *const S_SELECTED_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open_s"), TB_IMAGE("save_s"), TB_IMAGE("convert_s"), TB_IMAGE("undo_s"), TB_IMAGE("redo_s"),
	TB_IMAGE("cut_s"), TB_IMAGE("copy_s"), TB_IMAGE("paste_s"), TB_IMAGE("font_bold_s"), TB_IMAGE("font_italic_s"),
	TB_IMAGE("font_color_s"), TB_IMAGE("font_cancel_s"), TB_IMAGE("search_s"), TB_IMAGE("quote_s"), TB_IMAGE("braces_s"),
	TB_IMAGE("forcenewpage_s"), TB_IMAGE("hyperlink_s"), TB_IMAGE("image_s"), TB_IMAGE("insertfootnote_s"), TB_IMAGE("tableadd_s"),
	nullptr};

const char *const S_DISABLED_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open_g"), TB_IMAGE("save_g"), TB_IMAGE("convert_g"), TB_IMAGE("undo_g"), TB_IMAGE("redo_g"),
	TB_IMAGE("cut_g"), TB_IMAGE("copy_g"), TB_IMAGE("paste_g"), TB_IMAGE("font_bold_g"), TB_IMAGE("font_italic_g"),
	TB_IMAGE("font_color_g"), TB_IMAGE("font_cancel_g"), TB_IMAGE("search_g"), TB_IMAGE("quote_g"), TB_IMAGE("braces_g"),
	TB_IMAGE("forcenewpage_g"), TB_IMAGE("hyperlink_g"), TB_IMAGE("image_g"), TB_IMAGE("insertfootnote_g"), TB_IMAGE("tableadd_g"),
	nullptr};

#define TB_BUTTON(img, id, text, help) {static_cast<IPTR>(img), static_cast<IPTR>(id), text, help, 0, 0, nullptr, nullptr}
#define TB_SPACER {MUIV_TheBar_BarSpacer, static_cast<IPTR>(-1), nullptr, nullptr, 0, 0, nullptr, nullptr}
#define TB_END {MUIV_TheBar_End, static_cast<IPTR>(-1), nullptr, nullptr, 0, 0, nullptr, nullptr}

const struct MUIS_TheBar_Button S_BUTTONS[S_NUM_TOOLBAR_ENTRIES] = {
	TB_BUTTON(0, BID_OPEN, "_Open", "Load a Markdown file.\n\nShortcut: Ctrl+O"),
	TB_BUTTON(1, BID_SAVE, "_Save", "Save the file.\n\nShortcut: Ctrl+S"),
	TB_BUTTON(2, BID_CONVERT, "Convert to HTML", "Convert to HTML and view.\n\nShortcut: Ctrl+R"),
	TB_SPACER,
	TB_BUTTON(3, BID_UNDO, "Undo", "Undo the latest changes\n\nShortcut: Ctrl+Z"),
	TB_BUTTON(4, BID_REDO, "Redo", "Redo the latest reverted changes\n\nShortcut; Ctrl+shift+Z"),
	TB_BUTTON(5, BID_CUT, "Cut", "Cut the selected text.\n\nShortcut: Ctrl+X"),
	TB_BUTTON(6, BID_COPY, "_Copy", "Copy the selected text\n\nShortcut; Ctrl+C"),
	TB_BUTTON(7, BID_PASTE, "Paste", "Paste the clipboard contents\n\nShortcut: Ctrl+V"),
	TB_SPACER,
	TB_BUTTON(12, BID_SEARCH, "_Find", "Search within the text.\n\nShortcut: Ctrl+F"),
	TB_SPACER,
	TB_BUTTON(8, BID_FONT_BOLD, "_Bold", "Make the selected text bold.\n\nShortcut: Ctrl+B"),
	TB_BUTTON(9, BID_FONT_ITALIC, "_Italic", "Make the selected text italic.\n\nShortcut: Ctrl+I"),
	TB_BUTTON(11, BID_FONT_STRIKETHROUGH, "Stri_kethrough", "Strike through the selected text.\n\nShortcut;:Ctrl+K"),
	TB_BUTTON(10, BID_FONT_CODE, "Co_de", "Make the selected text code.\n\nShortcut: Ctrl+D"),
	TB_SPACER,
	TB_BUTTON(15, BID_HORIZONTAL_RULE, "Horizontal Rule", "Insert a Horizontal Rule."),
	TB_BUTTON(14, BID_INDENTED_CODE, "Fenced Code", "Make a fenced code block."),
	TB_BUTTON(13, BID_BLOCKQUOTE, "Blockquote", "Make the selected text a blockquote."),
	TB_SPACER,
	TB_BUTTON(16, BID_HYPERLINK, "_Hyperlink", "Insert a hyperlink.\n\nShortcut: Ctrl+H"),
	TB_BUTTON(17, BID_IMAGE, "Image", "Insert an image."),
	TB_BUTTON(19, BID_TABLE, "_Table", "Insert a table.\n\nShortcut: Ctrl+T"),
	TB_END,
};

const char *const S_PAGES[] = {"Editor", "Settings", nullptr};
const char *const S_USED_CLASSES[] = {"TextEditor.mcc", "TheBar.mcc", "BetterString.mcc", nullptr};

const char S_CREDITS_S[] =
	"Scrivlet uses sections of code from md4c,\n"
	"https://github.com/mity/md4c by Martin Mitáš.\n"
	"\n"
	" Click the version string above to get the build date...";

// The tool windows, in their fixed order.
struct ToolWindowEntry
{
	const char *twe_title_s;
	const char *twe_window_help_s;
	const char *twe_object_help_s;
	uint32 twe_button_id;
	Tag twe_editor_link;
};

const ToolWindowEntry S_TOOL_WINDOWS[NUM_TOOL_WINDOWS] = {
	{"Insert Image", "Edit Image Details", "Image Editor", BID_IMAGE, IEA_TextEditor},
	{"Insert Table", "Edit Table Details", "Table Editor", BID_TABLE, TEA_TextEditor},
	{"Insert Link", "Edit Link Details", "Link Editor", BID_HYPERLINK, HEA_TextEditor},
	{"Search", "Search the text", "Search gadget", BID_SEARCH, SGA_TextEditor},
};

Object *MakeMenuItem(const char *title_s, const char *shortcut_s)
{
	if (shortcut_s)
	{
		return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, MUIA_Menuitem_Shortcut, shortcut_s, TAG_DONE);
	}
	return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, TAG_DONE);
}

Object *MakeSeparator()
{
	return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, NM_BARLABEL, TAG_DONE);
}

Object *MakeSubMenuItem(const char *title_s, const char *shortcut_s)
{
	if (shortcut_s)
	{
		return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, MUIA_Menuitem_Shortcut, shortcut_s,
			MUIA_Menuitem_Image, 0, MUIA_Menuitem_Checkit, FALSE, TAG_DONE);
	}
	return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, MUIA_Menuitem_Image, 0,
		MUIA_Menuitem_Checkit, FALSE, TAG_DONE);
}

// Puts the three pictures of one image onto a menu item; a missing picture
// leaves the item without one.
void AddMenuItemImageByName(Object *item_p, const char *normal_s, struct Screen *screen_p, const char *what_s)
{
	if (!item_p)
	{
		return;
	}
	char *selected_s = ConcatenateStrings(normal_s, "_s");
	char *disabled_s = ConcatenateStrings(normal_s, "_g");
	if (selected_s && disabled_s)
	{
		if (!AddMenuItemImage(item_p, normal_s, selected_s, disabled_s, screen_p))
		{
			DB_LOG("Failed to get %s menu image\n", what_s);
		}
	}
	FreeCopiedString(selected_s);
	FreeCopiedString(disabled_s);
}

void AddMenuItemImageByIndex(Object *item_p, int index, struct Screen *screen_p, const char *what_s)
{
	if (item_p && !AddMenuItemImage(item_p, S_NORMAL_PICS[index], S_SELECTED_PICS[index], S_DISABLED_PICS[index], screen_p))
	{
		DB_LOG("Failed to get %s menu image\n", what_s);
	}
}

void NotifyMenuMethod(Object *item_p, Object *target_p, uint32 method)
{
	if (item_p && target_p)
	{
		IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 1, method);
	}
}

void NotifyMenuSet(Object *item_p, Object *target_p, Tag attribute, IPTR value)
{
	if (item_p && target_p)
	{
		IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 3, MUIM_Set, attribute, value);
	}
}

void NotifyButtonMethod(uint32 button_id, Object *target_p, uint32 method)
{
	IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, button_id, MUIA_Pressed, FALSE, target_p, 1, method);
}

void NotifyButtonSet(uint32 button_id, Object *target_p, Tag attribute, IPTR value)
{
	IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, button_id, MUIA_Pressed, FALSE, target_p, 3, MUIM_Set, attribute, value);
}

} // namespace

struct Hook DroppedFileHook = {{nullptr, nullptr}, DroppedFile, nullptr, nullptr};

namespace
{

// The recovery window's class belongs to the tree: made with it and deleted
// after it (FreeRecoveryWindowOfTree).
struct MUI_CustomClass *s_recovery_class_p = nullptr;

// The "Recover Unsaved..." window: the kept journals with Recover and
// Discard, read again each time it opens. Null when it cannot be made.
Object *MakeRecoveryWindow(Object **list_pp)
{
	*list_pp = nullptr;
	if (!s_recovery_class_p)
	{
		s_recovery_class_p = InitRecoveryWindowClass();
	}
	if (!s_recovery_class_p)
	{
		return nullptr;
	}
	Object *list_p = NewObject(s_recovery_class_p->mcc_Class, nullptr,
		MUIA_ShortHelp, "Unsaved text kept by earlier runs", TAG_DONE);
	Object *group_p = list_p ? MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, list_p, TAG_DONE) : nullptr;
	if (!group_p)
	{
		return nullptr;
	}
	Object *window_p = MUI_NewObject("Window.mui",
		MUIA_Window_Title, "Recover Unsaved Text",
		MUIA_ShortHelp, "Recover or discard unsaved text",
		MUIA_Window_RootObject, group_p,
		TAG_DONE);
	if (window_p)
	{
		*list_pp = list_p;
	}
	return window_p;
}

} // namespace

void FreeRecoveryWindowOfTree(void)
{
	FreeRecoveryWindowClass(s_recovery_class_p);
	s_recovery_class_p = nullptr;
}

Object *GetToolbarObject(void)
{
	return s_toolbar_p;
}

Object *GetInfoGadgetObject(void)
{
	return s_info_p;
}

BOOL AddMenuItemImage(Object *menu_item_p, const char *default_image_s, const char *selected_image_s,
	const char *disabled_image_s, struct Screen *screen_p)
{
	Object *image_p = NewObject(nullptr, "bitmap.image",
		BITMAP_Screen, screen_p,
		BITMAP_Masking, TRUE,
		BITMAP_SourceFile, default_image_s,
		BITMAP_SelectSourceFile, selected_image_s,
		BITMAP_DisabledSourceFile, disabled_image_s,
		IA_SupportsDisable, TRUE,
		TAG_DONE);
	if (image_p)
	{
		SetAttrs(menu_item_p, MUIA_Menuitem_Image, image_p, TAG_DONE);
		return TRUE;
	}
	DB_LOG("Failed to open \"%s\"\n", default_image_s);
	return FALSE;
}

Object *CreateGUIObjects(struct MUI_CustomClass *editor_class_p, struct MUI_CustomClass *settings_class_p,
	struct MUI_CustomClass *image_editor_class_p, struct MUI_CustomClass *table_editor_class_p,
	struct MUI_CustomClass *hyperlink_editor_class_p, struct MUI_CustomClass *search_gadget_class_p,
	struct MUI_CustomClass *info_gadget_class_p, struct MUI_CustomClass *preview_class_p, MDPrefs *prefs_p)
{
	// 1. Local copies of the picture lists and the button table.
	const char *pics[BID_NUM_BUTTONS + 1];
	const char *selected_pics[BID_NUM_BUTTONS + 1];
	const char *disabled_pics[BID_NUM_BUTTONS + 1];
	struct MUIS_TheBar_Button buttons[S_NUM_TOOLBAR_ENTRIES];
	std::memcpy(pics, S_NORMAL_PICS, sizeof pics);
	std::memcpy(selected_pics, S_SELECTED_PICS, sizeof selected_pics);
	std::memcpy(disabled_pics, S_DISABLED_PICS, sizeof disabled_pics);
	std::memcpy(buttons, S_BUTTONS, sizeof buttons);

	// 2. The About box.
	Object *about_p = MUI_NewObject("Aboutbox.mcc",
		MUIA_Aboutbox_Build, __DATE__,
		MUIA_Aboutbox_Credits, S_CREDITS_S,
		TAG_DONE);

	// 3. The tool windows.
	struct MUI_CustomClass *tool_classes[NUM_TOOL_WINDOWS] = {image_editor_class_p, table_editor_class_p,
		hyperlink_editor_class_p, search_gadget_class_p};
	Object *tool_objects[NUM_TOOL_WINDOWS] = {nullptr, nullptr, nullptr, nullptr};
	Object *tool_windows[NUM_TOOL_WINDOWS] = {nullptr, nullptr, nullptr, nullptr};
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		const ToolWindowEntry *entry_p = &S_TOOL_WINDOWS[i];
		tool_objects[i] = tool_classes[i] ? NewObject(tool_classes[i]->mcc_Class, nullptr, MUIA_ShortHelp, entry_p->twe_object_help_s, TAG_DONE) : nullptr;
		if (tool_objects[i])
		{
			Object *group_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, tool_objects[i], TAG_DONE);
			if (group_p)
			{
				tool_windows[i] = MUI_NewObject("Window.mui",
					MUIA_Window_Title, entry_p->twe_title_s,
					MUIA_ShortHelp, entry_p->twe_window_help_s,
					MUIA_Window_RootObject, group_p,
					TAG_DONE);
				if (!tool_windows[i])
				{
					MUI_DisposeObject(group_p);
					tool_objects[i] = nullptr;
				}
			}
			else
			{
				MUI_DisposeObject(tool_objects[i]);
				tool_objects[i] = nullptr;
			}
		}
	}

	Object *recovery_list_p = nullptr;
	Object *recovery_window_p = MakeRecoveryWindow(&recovery_list_p);

	// 4. The menus.
	Object *open_item_p = MakeMenuItem("Open", "O");
	Object *save_item_p = MakeMenuItem("Save", "S");
	Object *save_as_item_p = MakeMenuItem("Save As", "W");
	Object *recover_item_p = MakeMenuItem("Recover Unsaved...", nullptr);
	Object *convert_item_p = MakeMenuItem("Convert", "R");
	Object *about_item_p = MakeMenuItem("About", "?");
	Object *quit_item_p = MakeMenuItem("Quit", "Q");
	Object *project_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_Project", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, open_item_p,
		MUIA_Family_Child, save_item_p,
		MUIA_Family_Child, save_as_item_p,
		MUIA_Family_Child, recover_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, convert_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, about_item_p,
		MUIA_Family_Child, quit_item_p,
		TAG_DONE);

	Object *heading_items[6];
	const char *const heading_titles[6] = {"H1", "H2", "H3", "H4", "H5", "H6"};
	const char *const heading_keys[6] = {"1", "2", "3", "4", "5", "6"};
	for (int i = 0; i < 6; ++i)
	{
		heading_items[i] = MakeSubMenuItem(heading_titles[i], heading_keys[i]);
	}
	Object *heading_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Heading",
		MUIA_Family_Child, heading_items[0], MUIA_Family_Child, heading_items[1],
		MUIA_Family_Child, heading_items[2], MUIA_Family_Child, heading_items[3],
		MUIA_Family_Child, heading_items[4], MUIA_Family_Child, heading_items[5],
		TAG_DONE);
	Object *bold_item_p = MakeMenuItem("Bold", "B");
	Object *italic_item_p = MakeMenuItem("Italic", "I");
	Object *code_item_p = MakeMenuItem("Code", "D");
	Object *strike_item_p = MakeMenuItem("Strikethrough", "K");
	Object *rule_item_p = MakeMenuItem("Horizontal Rule", nullptr);
	Object *fenced_item_p = MakeMenuItem("Fenced Code", nullptr);
	Object *quote_item_p = MakeMenuItem("Blockquote", nullptr);
	Object *link_item_p = MakeMenuItem("Insert Link...", "H");
	Object *image_item_p = MakeMenuItem("Insert Image...", nullptr);
	Object *table_item_p = MakeMenuItem("Insert Table...", "T");
	Object *edit_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_Edit", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, heading_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, bold_item_p,
		MUIA_Family_Child, italic_item_p,
		MUIA_Family_Child, code_item_p,
		MUIA_Family_Child, strike_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, rule_item_p,
		MUIA_Family_Child, fenced_item_p,
		MUIA_Family_Child, quote_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, link_item_p,
		MUIA_Family_Child, image_item_p,
		MUIA_Family_Child, table_item_p,
		TAG_DONE);

	Object *row_items[3] = {MakeSubMenuItem("1 row", nullptr), MakeSubMenuItem("2 rows", nullptr), MakeSubMenuItem("3 rows", nullptr)};
	Object *rows_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Toolbar rows",
		MUIA_Family_Child, row_items[0], MUIA_Family_Child, row_items[1], MUIA_Family_Child, row_items[2],
		TAG_DONE);
	// The preview beside the text: a check item, off until the user (or the
	// stored window place) turns it on.
	Object *preview_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Preview", MUIA_Menuitem_Shortcut, "P",
		MUIA_Menuitem_Checkit, TRUE, MUIA_Menuitem_Checked, FALSE, TAG_DONE);
	Object *view_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_View", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, rows_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, preview_item_p,
		TAG_DONE);
	Object *strip_p = MUI_NewObject("Menustrip.mui",
		MUIA_Family_Child, project_menu_p,
		MUIA_Family_Child, edit_menu_p,
		MUIA_Family_Child, view_menu_p,
		TAG_DONE);

	// 5. Toolbar, editor, information strip, pages and the main window.
	s_toolbar_p = MUI_NewObject("TheBar.mcc",
		MUIA_Group_Horiz, TRUE,
		MUIA_TheBar_Buttons, buttons,
		MUIA_TheBar_Pics, pics,
		MUIA_TheBar_SelPics, selected_pics,
		MUIA_TheBar_DisPics, disabled_pics,
		MUIA_TheBar_DragBar, TRUE,
		TAG_DONE);
	s_editor_p = editor_class_p ? NewObject(editor_class_p->mcc_Class, nullptr,
		MUIA_Frame, 2,
		MUIA_FillArea, FALSE,
		MUIA_ShortHelp, "The Markdown source code",
		TAG_DONE) : nullptr;
	Object *slider_p = MUI_NewObject("Scrollbar.mui", TAG_DONE);
	Object *text_row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, s_editor_p,
		MUIA_Group_Child, slider_p,
		TAG_DONE);
	Object *preview_p = preview_class_p ? NewObject(preview_class_p->mcc_Class, nullptr,
		MUIA_ShowMe, FALSE,
		MUIA_ObjectID, MakeID('P', 'R', 'V', 'W'),
		MUIA_ShortHelp, "The document as it will look in HTML",
		TAG_DONE) : nullptr;
	// Text and preview share the row through a divider the user can move;
	// the division is kept with the window's place.
	Object *editor_row_p = preview_p ? MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Splitter, TRUE,
		MUIA_ObjectID, MakeID('E', 'D', 'P', 'V'),
		MUIA_Group_Child, text_row_p,
		MUIA_Group_Child, preview_p,
		TAG_DONE) : text_row_p;
	Object *info_p = info_gadget_class_p ? NewObject(info_gadget_class_p->mcc_Class, nullptr,
		MUIA_Frame, 2,
		MUIA_FillArea, FALSE,
		MUIA_ShortHelp, "Information about the editor state",
		TAG_DONE) : nullptr;
	Object *info_row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Child, info_p, TAG_DONE);
	s_info_p = info_p;
	Object *editor_page_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE,
		MUIA_Group_Child, s_toolbar_p,
		MUIA_Group_Child, editor_row_p,
		MUIA_Group_Child, info_row_p,
		TAG_DONE);
	s_settings_p = settings_class_p ? NewObject(settings_class_p->mcc_Class, nullptr,
		MUIA_FillArea, FALSE,
		MUIA_ShortHelp, "Markdown conversion settings",
		TAG_DONE) : nullptr;
	Object *settings_page_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, s_settings_p, TAG_DONE);
	Object *register_p = MUI_NewObject("Register.mui",
		MUIA_Register_Titles, S_PAGES,
		MUIA_Register_Frame, TRUE,
		MUIA_Group_Child, editor_page_p,
		MUIA_Group_Child, settings_page_p,
		TAG_DONE);
	Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, register_p, TAG_DONE);
	s_window_p = MUI_NewObject("Window.mui",
		MUIA_Window_Title, "Scrivlet",
		MUIA_Window_ID, MakeID('S', 'C', 'R', 'V'),
		MUIA_Window_AppWindow, TRUE,
		MUIA_Window_Menustrip, strip_p,
		MUIA_ShortHelp, "A Markdown editor and viewer",
		MUIA_Window_RootObject, root_p,
		TAG_DONE);

	// 6. The application object with its windows.
	Object *app_p = MUI_NewObject("Application.mui",
		MUIA_Application_Title, "Scrivlet",
		MUIA_Application_Version, S_VERSION_S,
		MUIA_Application_Copyright, "Copyright 2026 The Scrivlet Developers; md4c by Martin Mitáš",
		MUIA_Application_Author, "The Scrivlet Developers",
		MUIA_Application_Description, "Edit and view Markdown documents.",
		MUIA_Application_Base, "SCRIV",
		MUIA_Application_UsedClasses, S_USED_CLASSES,
		MUIA_Application_Window, about_p,
		MUIA_Application_Window, tool_windows[0],
		MUIA_Application_Window, tool_windows[1],
		MUIA_Application_Window, tool_windows[2],
		MUIA_Application_Window, tool_windows[3],
		MUIA_Application_Window, recovery_window_p,
		MUIA_Application_Window, s_window_p,
		TAG_DONE);
	if (!app_p)
	{
		s_window_p = nullptr;
		s_editor_p = nullptr;
		s_settings_p = nullptr;
		s_toolbar_p = nullptr;
		s_info_p = nullptr;
		FreeRecoveryWindowOfTree();
		return nullptr;
	}
	if (!s_window_p || !s_editor_p || !s_settings_p)
	{
		// Without its main parts the program cannot run.
		MUI_DisposeObject(app_p);
		s_window_p = nullptr;
		s_editor_p = nullptr;
		s_settings_p = nullptr;
		s_toolbar_p = nullptr;
		s_info_p = nullptr;
		return nullptr;
	}

	// The editing area takes the keyboard whenever the window opens or its
	// page is shown; each tool window gives it to its first field.
	SetAttrs(s_window_p, MUIA_Window_DefaultObject, s_editor_p, TAG_DONE);
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		if (tool_windows[i] && tool_objects[i])
		{
			SetAttrs(tool_windows[i], MUIA_Window_DefaultObject, tool_objects[i], TAG_DONE);
		}
	}

	// 7. to 9. Notifications and menu images.
	struct Screen *screen_p = LockPubScreen(nullptr);

	IDoMethod(s_window_p, MUIM_Notify, MUIA_AppMessage, MUIV_EveryTime, s_window_p, 3, MUIM_CallHook, &DroppedFileHook, MUIV_TriggerValue);
	IDoMethod(s_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, app_p, 2, MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);

	// Project menu.
	NotifyMenuMethod(open_item_p, s_editor_p, MEM_Load);
	AddMenuItemImageByIndex(open_item_p, BID_OPEN, screen_p, "open");
	if (save_item_p)
	{
		IDoMethod(save_item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, s_editor_p, 2, MEM_Save, MEV_MDEditor_Save);
	}
	AddMenuItemImageByIndex(save_item_p, BID_SAVE, screen_p, "save");
	if (save_as_item_p)
	{
		IDoMethod(save_as_item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, s_editor_p, 2, MEM_Save, MEV_MDEditor_SaveAs);
	}
	AddMenuItemImageByName(save_as_item_p, "tbimages:saveas", screen_p, "save as");
	// The recovery window opens from its menu item and reads the kept
	// journals as it opens; its close gadget hides it.
	if (recovery_window_p)
	{
		NotifyMenuSet(recover_item_p, recovery_window_p, MUIA_Window_Open, TRUE);
		IDoMethod(recovery_window_p, MUIM_Notify, MUIA_Window_Open, TRUE, recovery_list_p, 1, RWM_Refresh);
		IDoMethod(recovery_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
		SetAttrs(recovery_list_p, RWA_TextEditor, s_editor_p, TAG_DONE);
	}
	else if (recover_item_p)
	{
		SetAttrs(recover_item_p, MUIA_Menuitem_Enabled, FALSE, TAG_DONE);
	}
	if (about_item_p && about_p)
	{
		IDoMethod(about_item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, about_p, 3, MUIM_Set, MUIA_Window_Open, TRUE);
	}
	AddMenuItemImageByName(about_item_p, "tbimages:info", screen_p, "about");
	if (quit_item_p)
	{
		IDoMethod(quit_item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, app_p, 2, MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);
	}
	AddMenuItemImageByName(quit_item_p, "tbimages:quit", screen_p, "quit");
	NotifyMenuMethod(convert_item_p, s_editor_p, MEM_Convert);
	AddMenuItemImageByIndex(convert_item_p, BID_CONVERT, screen_p, "convert");

	// Edit menu.
	AddMenuItemImageByName(heading_item_p, "tbimages:header", screen_p, "heading");
	for (int i = 0; i < 6; ++i)
	{
		NotifyMenuSet(heading_items[i], s_editor_p, MEA_PrefixMarkedLines, MEV_MDEditor_H1 + static_cast<uint32>(i));
		if (heading_items[i])
		{
			SetAttrs(heading_items[i], MUIA_Menuitem_Image, nullptr, TAG_DONE);
		}
	}
	NotifyMenuSet(bold_item_p, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Bold);
	AddMenuItemImageByIndex(bold_item_p, BID_FONT_BOLD, screen_p, "bold");
	NotifyMenuSet(italic_item_p, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Italic);
	AddMenuItemImageByIndex(italic_item_p, BID_FONT_ITALIC, screen_p, "italic");
	NotifyMenuSet(code_item_p, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Code);
	AddMenuItemImageByIndex(code_item_p, BID_FONT_CODE, screen_p, "code");
	NotifyMenuSet(strike_item_p, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Strikethrough);
	AddMenuItemImageByIndex(strike_item_p, BID_FONT_STRIKETHROUGH, screen_p, "strikethrough");
	NotifyMenuSet(fenced_item_p, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_FencedCode);
	AddMenuItemImageByIndex(fenced_item_p, BID_INDENTED_CODE, screen_p, "fenced code");
	NotifyMenuSet(quote_item_p, s_editor_p, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote);
	AddMenuItemImageByIndex(quote_item_p, BID_BLOCKQUOTE, screen_p, "blockquote");
	NotifyMenuSet(rule_item_p, s_editor_p, MEA_InsertItem, MEV_MDEditor_HorizontalRule);
	AddMenuItemImageByIndex(rule_item_p, BID_HORIZONTAL_RULE, screen_p, "horizontal rule");
	AddMenuItemImageByIndex(link_item_p, BID_HYPERLINK, screen_p, "link");
	AddMenuItemImageByIndex(image_item_p, BID_IMAGE, screen_p, "image");
	AddMenuItemImageByIndex(table_item_p, BID_TABLE, screen_p, "table");

	// View menu.
	AddMenuItemImageByName(rows_item_p, "tbimages:gadget_bar", screen_p, "toolbar rows");
	for (int i = 0; i < 3; ++i)
	{
		if (s_toolbar_p)
		{
			NotifyMenuSet(row_items[i], s_toolbar_p, MUIA_TheBar_Rows, static_cast<IPTR>(i + 1));
		}
		if (row_items[i])
		{
			SetAttrs(row_items[i], MUIA_Menuitem_Image, nullptr, TAG_DONE);
		}
	}

	if (preview_item_p && preview_p)
	{
		IDoMethod(preview_item_p, MUIM_Notify, MUIA_Menuitem_Checked, MUIV_EveryTime, preview_p, 3, MUIM_Set, MUIA_ShowMe, MUIV_TriggerValue);
		// A restored place can show the pane: the check mark follows.
		IDoMethod(preview_p, MUIM_Notify, MUIA_ShowMe, MUIV_EveryTime, preview_item_p, 3, MUIM_NoNotifySet, MUIA_Menuitem_Checked, MUIV_TriggerValue);
	}
	else if (preview_item_p)
	{
		SetAttrs(preview_item_p, MUIA_Menuitem_Enabled, FALSE, TAG_DONE);
	}

	UnlockPubScreen(nullptr, screen_p);

	// 10. Links between the objects.
	if (prefs_p)
	{
		SetAttrs(s_settings_p, MSA_Prefs, prefs_p, TAG_DONE);
	}
	else
	{
		IPTR held = 0;
		GetAttr(MSA_Prefs, s_settings_p, &held);
		prefs_p = reinterpret_cast<MDPrefs *>(held);
	}
	SetAttrs(s_editor_p, MEA_Prefs, prefs_p, TAG_DONE);
	if (slider_p)
	{
		SetAttrs(s_editor_p, MUIA_TextEditor_Slider, slider_p, TAG_DONE);
	}
	if (info_p)
	{
		SetAttrs(info_p, IGA_TextEditor, s_editor_p, TAG_DONE);
		SetAttrs(s_editor_p, MEA_InfoGadget, info_p, TAG_DONE);
	}

	if (preview_p)
	{
		SetAttrs(preview_p, MPA_Prefs, prefs_p, MPA_TextEditor, s_editor_p, TAG_DONE);
		// Every change of a setting shows at once; a settings file loaded
		// on the Settings page shows when the Editor page comes back.
		for (Tag attribute = MSA_Tables; attribute <= MSA_Prefs; ++attribute)
		{
			IDoMethod(s_settings_p, MUIM_Notify, attribute, MUIV_EveryTime, preview_p, 1, MPM_Refresh);
		}
		IDoMethod(register_p, MUIM_Notify, MUIA_Group_ActivePage, 0, preview_p, 1, MPM_Refresh);
	}

	if (about_p)
	{
		IDoMethod(about_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	}

	// The tool windows: opened by their button and menu item, hidden on
	// their close request, linked to the editor.
	Object *tool_menu_items[NUM_TOOL_WINDOWS] = {image_item_p, table_item_p, link_item_p, nullptr};
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		Object *window_p = tool_windows[i];
		if (!window_p)
		{
			continue;
		}
		if (s_toolbar_p)
		{
			NotifyButtonSet(S_TOOL_WINDOWS[i].twe_button_id, window_p, MUIA_Window_Open, TRUE);
		}
		NotifyMenuSet(tool_menu_items[i], window_p, MUIA_Window_Open, TRUE);
		IDoMethod(window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
		SetAttrs(tool_objects[i], S_TOOL_WINDOWS[i].twe_editor_link, s_editor_p, TAG_DONE);
	}

	// The toolbar buttons.
	if (s_toolbar_p)
	{
		// The search window has no menu item; Ctrl+F reaches it through its button.
		Object *find_button_p = reinterpret_cast<Object *>(IDoMethod(s_toolbar_p, MUIM_TheBar_GetObject, BID_SEARCH));
		if (find_button_p)
		{
			SetAttrs(find_button_p, MUIA_Button_Shortcut, "F", TAG_DONE);
		}
		NotifyButtonMethod(BID_OPEN, s_editor_p, MEM_Load);
		IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, BID_SAVE, MUIA_Pressed, FALSE, s_editor_p, 2, MEM_Save, MEV_MDEditor_Save);
		NotifyButtonMethod(BID_CONVERT, s_editor_p, MEM_Convert);
		const struct
		{
			uint32 id;
			const char *command_s;
		} commands[] = {{BID_UNDO, "Undo"}, {BID_REDO, "Redo"}, {BID_CUT, "Cut"}, {BID_COPY, "Copy"}, {BID_PASTE, "Paste"}};
		for (const auto &command : commands)
		{
			IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, command.id, MUIA_Pressed, FALSE, s_editor_p, 2, MUIM_TextEditor_ARexxCmd, command.command_s);
		}
		NotifyButtonSet(BID_FONT_BOLD, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Bold);
		NotifyButtonSet(BID_FONT_ITALIC, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Italic);
		NotifyButtonSet(BID_FONT_CODE, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Code);
		NotifyButtonSet(BID_FONT_STRIKETHROUGH, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_Strikethrough);
		NotifyButtonSet(BID_INDENTED_CODE, s_editor_p, MEA_SurroundSelection, MEV_MDEditor_FencedCode);
		NotifyButtonSet(BID_HORIZONTAL_RULE, s_editor_p, MEA_InsertItem, MEV_MDEditor_HorizontalRule);
		NotifyButtonSet(BID_BLOCKQUOTE, s_editor_p, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote);
	}

	return app_p;
}
