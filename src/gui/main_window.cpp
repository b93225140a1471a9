// The object tree: application, About box, tool windows, menus, toolbar,
// editor and settings pages, and the notifications that connect them.
// CreateGUIObjects runs its steps in a fixed order (objects first, then the
// notifications); what each menu item and button does is held in tables.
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

// Set by CreateMainWindow, returned by GetToolbarObject and cleared by ForgetTreeReferences. The
// toolbar may fail to be made while the program still runs, so every wiring step below tests it or
// is reached only after a test.
Object *s_toolbar_p = nullptr;
// The information strip, kept for GetInfoGadgetObject; it stays null when the info class is
// missing.
Object *s_info_p = nullptr;

// Packs four characters into one 32-bit ID, with the first character in the top byte, so
// MakeID('A', 'B', 'C', 'D') gives 0x41424344. Each char goes through uint8 first, so a character
// above 127 cannot sign-extend and spill ones into the higher bytes.
constexpr uint32 MakeID(char a, char b, char c, char d)
{
	return (static_cast<uint32>(static_cast<uint8>(a)) << 24) | (static_cast<uint32>(static_cast<uint8>(b)) << 16) |
		(static_cast<uint32>(static_cast<uint8>(c)) << 8) | static_cast<uint32>(static_cast<uint8>(d));
}

// Adjacent string literals join at compile time, so TB_IMAGE("open") is the single literal
// "tbimages:open". This only works with literal arguments.
#define TB_IMAGE(name) "tbimages:" name

// The toolbar's normal pictures, null-terminated. A position here is the picture index a TB_BUTTON
// names, and AddMenuItemImageByIndex indexes it with a button id. Entries must therefore stay in
// step with both, and the selected and disabled lists below must keep the same order.
const char *const S_NORMAL_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open"), TB_IMAGE("save"), TB_IMAGE("convert"), TB_IMAGE("undo"), TB_IMAGE("redo"),
	TB_IMAGE("cut"), TB_IMAGE("copy"), TB_IMAGE("paste"), TB_IMAGE("font_bold"), TB_IMAGE("font_italic"),
	TB_IMAGE("font_color"), TB_IMAGE("font_cancel"), TB_IMAGE("search"), TB_IMAGE("quote"), TB_IMAGE("braces"),
	TB_IMAGE("forcenewpage"), TB_IMAGE("hyperlink"), TB_IMAGE("image"), TB_IMAGE("insertfootnote"), TB_IMAGE("tableadd"),
	nullptr};

// Same order as S_NORMAL_PICS with "_s" added, the suffix AddMenuItemImageByName also builds at
// run time for pictures outside these lists.
const char *const S_SELECTED_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open_s"), TB_IMAGE("save_s"), TB_IMAGE("convert_s"), TB_IMAGE("undo_s"), TB_IMAGE("redo_s"),
	TB_IMAGE("cut_s"), TB_IMAGE("copy_s"), TB_IMAGE("paste_s"), TB_IMAGE("font_bold_s"), TB_IMAGE("font_italic_s"),
	TB_IMAGE("font_color_s"), TB_IMAGE("font_cancel_s"), TB_IMAGE("search_s"), TB_IMAGE("quote_s"), TB_IMAGE("braces_s"),
	TB_IMAGE("forcenewpage_s"), TB_IMAGE("hyperlink_s"), TB_IMAGE("image_s"), TB_IMAGE("insertfootnote_s"), TB_IMAGE("tableadd_s"),
	nullptr};

// Same order again with "_g" for the disabled look. A position that differs from the other two
// lists gives a button mismatched pictures for its states.
const char *const S_DISABLED_PICS[BID_NUM_BUTTONS + 1] = {
	TB_IMAGE("open_g"), TB_IMAGE("save_g"), TB_IMAGE("convert_g"), TB_IMAGE("undo_g"), TB_IMAGE("redo_g"),
	TB_IMAGE("cut_g"), TB_IMAGE("copy_g"), TB_IMAGE("paste_g"), TB_IMAGE("font_bold_g"), TB_IMAGE("font_italic_g"),
	TB_IMAGE("font_color_g"), TB_IMAGE("font_cancel_g"), TB_IMAGE("search_g"), TB_IMAGE("quote_g"), TB_IMAGE("braces_g"),
	TB_IMAGE("forcenewpage_g"), TB_IMAGE("hyperlink_g"), TB_IMAGE("image_g"), TB_IMAGE("insertfootnote_g"), TB_IMAGE("tableadd_g"),
	nullptr};

// One button record: picture position, button id, label and help text; the remaining fields start
// zeroed or null.
#define TB_BUTTON(img, id, text, help)                                                    \
	{                                                                                     \
		static_cast<IPTR>(img), static_cast<IPTR>(id), text, help, 0, 0, nullptr, nullptr \
	}
// A gap between groups of buttons. Its id of -1 matches no BID value, so no notification is ever
// made on it.
#define TB_SPACER                                                                              \
	{                                                                                          \
		MUIV_TheBar_BarSpacer, static_cast<IPTR>(-1), nullptr, nullptr, 0, 0, nullptr, nullptr \
	}
// Ends the button list; the toolbar reads S_BUTTONS up to this record.
#define TB_END                                                                           \
	{                                                                                    \
		MUIV_TheBar_End, static_cast<IPTR>(-1), nullptr, nullptr, 0, 0, nullptr, nullptr \
	}

// The toolbar layout, left to right. The first number is a position in the picture lists, not the
// order here: Find uses picture 12 although it follows Paste (7), and Strikethrough (11) comes
// before Code (10). The ids are what S_BUTTON_WIRING and WireToolWindows notify on.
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

// Register page titles, null-terminated. Their order must match the children given to the Register
// in CreateMainWindow, and LinkObjects counts on Editor being page 0.
const char *const S_PAGES[] = {"Editor", "Settings", nullptr};
// Null-terminated list of the external classes the application object is told it uses.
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
	// The toolbar button that opens this window in WireToolWindows.
	uint32 twe_button_id;
	// The attribute through which WireToolWindows hands this window's object the editor.
	Tag twe_editor_link;
};

// The order is fixed: gc_tools in CreateGUIObjects and tool_menu_items in WireToolWindows list
// image, table, link and search in this same order. Index i here, in gp_tool_objects and in
// gp_tool_windows all name the same window.
const ToolWindowEntry S_TOOL_WINDOWS[NUM_TOOL_WINDOWS] = {
	{"Insert Image", "Edit Image Details", "Image Editor", BID_IMAGE, IEA_TextEditor},
	{"Insert Table", "Edit Table Details", "Table Editor", BID_TABLE, TEA_TextEditor},
	{"Insert Link", "Edit Link Details", "Link Editor", BID_HYPERLINK, HEA_TextEditor},
	{"Search", "Search the text", "Search gadget", BID_SEARCH, SGA_TextEditor},
};

Object *MakeMenuItem(const char *title_s, const char *shortcut_s)
{
	// A null shortcut leaves out the shortcut tag entirely, so the item gets no key.
	if (shortcut_s)
	{
		return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, MUIA_Menuitem_Shortcut, shortcut_s, TAG_DONE);
	}
	return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, title_s, TAG_DONE);
}

Object *MakeSeparator()
{
	// NM_BARLABEL as the title makes the item a separator bar rather than a selectable entry.
	return MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, NM_BARLABEL, TAG_DONE);
}

Object *MakeSubMenuItem(const char *title_s, const char *shortcut_s)
{
	// Sub-menu items start with image 0 and no check mark. WireMenus sets their image to null
	// again after the parent has its picture.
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
	// Menu items are null when their creation failed; those are skipped without a message.
	if (!item_p)
	{
		return;
	}
	// Names follow the toolbar convention, so "tbimages:header" gives "tbimages:header_s" and
	// "tbimages:header_g".
	char *selected_s = ConcatenateStrings(normal_s, "_s");
	char *disabled_s = ConcatenateStrings(normal_s, "_g");
	// If either copy could not be made, no picture is tried and nothing is logged.
	if (selected_s && disabled_s)
	{
		if (!AddMenuItemImage(item_p, normal_s, selected_s, disabled_s, screen_p))
		{
			DB_LOG("Failed to get %s menu image\n", what_s);
		}
	}
	// Both copies are released whether or not the picture was made.
	FreeCopiedString(selected_s);
	FreeCopiedString(disabled_s);
}

void AddMenuItemImageByIndex(Object *item_p, int index, struct Screen *screen_p, const char *what_s)
{
	// The index goes straight into the three picture lists. Callers pass a button id, so the right
	// picture appears only where a button id equals its picture's position.
	if (item_p && !AddMenuItemImage(item_p, S_NORMAL_PICS[index], S_SELECTED_PICS[index], S_DISABLED_PICS[index], screen_p))
	{
		DB_LOG("Failed to get %s menu image\n", what_s);
	}
}

void NotifyMenuSet(Object *item_p, Object *target_p, Tag attribute, IPTR value)
{
	// Every choice of the item sets attribute to value on target. A null item or target makes no
	// notification, so callers need no checks.
	if (item_p && target_p)
	{
		IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 3, MUIM_Set, attribute, value);
	}
}

void NotifyButtonSet(uint32 button_id, Object *target_p, Tag attribute, IPTR value)
{
	// Fires when the button is released (MUIA_Pressed turning FALSE). There is no null test here;
	// callers check s_toolbar_p first.
	IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, button_id, MUIA_Pressed, FALSE, target_p, 3, MUIM_Set, attribute, value);
}

// ---- The steps of building the tree ------------------------------------------

// The menu items with a title of their own, in the order they are made; the
// heading and toolbar-rows sub-menus and the Preview check item are made
// where their menus are.
enum MenuItemIndex
{
	// The values index S_MENU_ITEMS and gp_menu_items, so this enum and that table must stay in
	// the same order.
	MII_OPEN = 0,
	MII_SAVE,
	MII_SAVE_AS,
	MII_RECOVER,
	MII_CONVERT,
	MII_ABOUT,
	MII_QUIT,
	MII_BOLD,
	MII_ITALIC,
	MII_CODE,
	MII_STRIKETHROUGH,
	MII_HORIZONTAL_RULE,
	MII_FENCED_CODE,
	MII_BLOCKQUOTE,
	MII_LINK,
	MII_IMAGE,
	MII_TABLE,
	MII_COUNT,
	// Equals MII_BOLD (7): CreateMenus makes items 0 to 6 for the Project menu and 7 to 16
	// (MII_COUNT is 17) for the Edit menu.
	MII_PROJECT_COUNT = MII_BOLD // the Project menu's items come first
};

struct MenuItemEntry
{
	const char *mie_title_s;
	// The menu shortcut letter, or null for an item without one.
	const char *mie_shortcut_s;
};

// One row per MenuItemIndex value, in enum order; a row out of place gives another item's title
// and key.
const MenuItemEntry S_MENU_ITEMS[MII_COUNT] = {
	{"Open", "O"},
	{"Save", "S"},
	{"Save As", "W"},
	{"Recover Unsaved...", nullptr},
	{"Convert", "R"},
	{"About", "?"},
	{"Quit", "Q"},
	{"Bold", "B"},
	{"Italic", "I"},
	{"Code", "D"},
	{"Strikethrough", "K"},
	{"Horizontal Rule", nullptr},
	{"Fenced Code", nullptr},
	{"Blockquote", nullptr},
	{"Insert Link...", "H"},
	{"Insert Image...", nullptr},
	{"Insert Table...", "T"},
};

// What a menu item or toolbar button does when chosen.
enum WiringTarget
{
	// Resolved to an object by GetWiringTarget. WT_EDITOR is that switch's default case, so any
	// value it does not list reaches the editor.
	WT_EDITOR = 0,
	WT_ABOUT,
	WT_APPLICATION,
	WT_RECOVERY_WINDOW
};

// WireMenuItems and WireToolbar turn each kind into a notification with one, two or three words
// after the target. These are the method id; the method id and its argument; or MUIM_Set, the
// attribute and its value.
enum WiringKind
{
	WK_NONE = 0,   // no notification (a tool window's item, wired with its window)
	WK_METHOD,     // the target's method, without argument
	WK_METHOD_ARG, // the target's method with one argument
	WK_SET         // an attribute of the target set to a value
};

struct MenuWiringEntry
{
	MenuItemIndex mwe_item;
	WiringTarget mwe_target;
	WiringKind mwe_kind;
	uint32 mwe_id;           // the method or attribute
	IPTR mwe_value;          // its argument or value
	int32 mwe_picture;       // the toolbar button whose picture the item shows, or -1
	const char *mwe_image_s; // otherwise the item's own picture, or null for none
	const char *mwe_what_s;  // for the message when the picture is missing
};

// In the order the notifications are made.
const MenuWiringEntry S_PROJECT_MENU_WIRING[] = {
	{MII_OPEN, WT_EDITOR, WK_METHOD, MEM_Load, 0, BID_OPEN, nullptr, "open"},
	{MII_SAVE, WT_EDITOR, WK_METHOD_ARG, MEM_Save, MEV_MDEditor_Save, BID_SAVE, nullptr, "save"},
	{MII_SAVE_AS, WT_EDITOR, WK_METHOD_ARG, MEM_Save, MEV_MDEditor_SaveAs, -1, "tbimages:saveas", "save as"},
	{MII_RECOVER, WT_RECOVERY_WINDOW, WK_SET, MUIA_Window_Open, TRUE, -1, nullptr, "recover unsaved"},
	{MII_ABOUT, WT_ABOUT, WK_SET, MUIA_Window_Open, TRUE, -1, "tbimages:info", "about"},
	{MII_QUIT, WT_APPLICATION, WK_METHOD_ARG, MUIM_Application_ReturnID, static_cast<IPTR>(MUIV_Application_ReturnID_Quit), -1,
		"tbimages:quit", "quit"},
	{MII_CONVERT, WT_EDITOR, WK_METHOD, MEM_Convert, 0, BID_CONVERT, nullptr, "convert"},
};

// The link, image and table items are WK_NONE: here they only get their button's picture, and
// WireToolWindows makes them open their windows. Fenced Code shows the picture of
// BID_INDENTED_CODE.
const MenuWiringEntry S_EDIT_MENU_WIRING[] = {
	{MII_BOLD, WT_EDITOR, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Bold, BID_FONT_BOLD, nullptr, "bold"},
	{MII_ITALIC, WT_EDITOR, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Italic, BID_FONT_ITALIC, nullptr, "italic"},
	{MII_CODE, WT_EDITOR, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Code, BID_FONT_CODE, nullptr, "code"},
	{MII_STRIKETHROUGH, WT_EDITOR, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Strikethrough, BID_FONT_STRIKETHROUGH, nullptr,
		"strikethrough"},
	{MII_FENCED_CODE, WT_EDITOR, WK_SET, MEA_SurroundSelection, MEV_MDEditor_FencedCode, BID_INDENTED_CODE, nullptr, "fenced code"},
	{MII_BLOCKQUOTE, WT_EDITOR, WK_SET, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote, BID_BLOCKQUOTE, nullptr, "blockquote"},
	{MII_HORIZONTAL_RULE, WT_EDITOR, WK_SET, MEA_InsertItem, MEV_MDEditor_HorizontalRule, BID_HORIZONTAL_RULE, nullptr,
		"horizontal rule"},
	{MII_LINK, WT_EDITOR, WK_NONE, 0, 0, BID_HYPERLINK, nullptr, "link"},
	{MII_IMAGE, WT_EDITOR, WK_NONE, 0, 0, BID_IMAGE, nullptr, "image"},
	{MII_TABLE, WT_EDITOR, WK_NONE, 0, 0, BID_TABLE, nullptr, "table"},
};

// One toolbar button's notification on the editor. bwe_kind decides how bwe_id and bwe_value are
// used, as it does for menu items.
struct ButtonWiringEntry
{
	uint32 bwe_button;
	WiringKind bwe_kind;
	uint32 bwe_id;
	IPTR bwe_value;
};

// Every button works on the editor; in the order the notifications are made.
const ButtonWiringEntry S_BUTTON_WIRING[] = {
	{BID_OPEN, WK_METHOD, MEM_Load, 0},
	{BID_SAVE, WK_METHOD_ARG, MEM_Save, MEV_MDEditor_Save},
	{BID_CONVERT, WK_METHOD, MEM_Convert, 0},
	{BID_UNDO, WK_METHOD_ARG, MUIM_TextEditor_ARexxCmd, reinterpret_cast<IPTR>("Undo")},
	{BID_REDO, WK_METHOD_ARG, MUIM_TextEditor_ARexxCmd, reinterpret_cast<IPTR>("Redo")},
	{BID_CUT, WK_METHOD_ARG, MUIM_TextEditor_ARexxCmd, reinterpret_cast<IPTR>("Cut")},
	{BID_COPY, WK_METHOD_ARG, MUIM_TextEditor_ARexxCmd, reinterpret_cast<IPTR>("Copy")},
	{BID_PASTE, WK_METHOD_ARG, MUIM_TextEditor_ARexxCmd, reinterpret_cast<IPTR>("Paste")},
	{BID_FONT_BOLD, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Bold},
	{BID_FONT_ITALIC, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Italic},
	{BID_FONT_CODE, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Code},
	{BID_FONT_STRIKETHROUGH, WK_SET, MEA_SurroundSelection, MEV_MDEditor_Strikethrough},
	{BID_INDENTED_CODE, WK_SET, MEA_SurroundSelection, MEV_MDEditor_FencedCode},
	{BID_HORIZONTAL_RULE, WK_SET, MEA_InsertItem, MEV_MDEditor_HorizontalRule},
	{BID_BLOCKQUOTE, WK_SET, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote},
};

// The classes the tree is made of, as CreateGUIObjects is given them.
struct GUIClasses
{
	// Required: CreateGUIObjects drops the whole tree when no editor object is made.
	struct MUI_CustomClass *gc_editor_p;
	// Required like the editor class.
	struct MUI_CustomClass *gc_settings_p;
	struct MUI_CustomClass *gc_tools[NUM_TOOL_WINDOWS]; // in the order of S_TOOL_WINDOWS
	// Optional: without it there is no information strip, and LinkObjects skips linking it.
	struct MUI_CustomClass *gc_info_p;
	// Optional: without it there is no preview pane or splitter, and the Preview menu item is
	// disabled.
	struct MUI_CustomClass *gc_preview_p;
};

// The objects the steps make and the later steps wire together.
struct GUIParts
{
	// Every member starts null, so a step that fails leaves a null that the later steps test for.
	Object *gp_about_p = nullptr;
	Object *gp_recovery_window_p = nullptr;
	Object *gp_recovery_list_p = nullptr;
	Object *gp_tool_objects[NUM_TOOL_WINDOWS] = {};
	Object *gp_tool_windows[NUM_TOOL_WINDOWS] = {};
	Object *gp_menu_items[MII_COUNT] = {};
	// H1 to H6 in order; WireMenus maps index i to MEV_MDEditor_H1 + i.
	Object *gp_heading_items[6] = {};
	Object *gp_heading_item_p = nullptr;
	// The 1-, 2- and 3-row items; index plus one is the row count set on the toolbar.
	Object *gp_row_items[3] = {};
	Object *gp_rows_item_p = nullptr;
	Object *gp_preview_item_p = nullptr;
	// The menustrip, handed to the main window by CreateMainWindow.
	Object *gp_strip_p = nullptr;
	// The scrollbar beside the text, handed to the editor in LinkObjects.
	Object *gp_slider_p = nullptr;
	Object *gp_preview_p = nullptr;
	Object *gp_info_p = nullptr;
	Object *gp_register_p = nullptr;
	// Null means CreateApplication failed and nothing made is owned by a tree.
	Object *gp_app_p = nullptr;
};

// Each tool window holds its class's object in a group. A window that
// cannot be made takes its object with it, and the program runs without it.
void CreateToolWindows(const GUIClasses &classes, GUIParts *parts_p)
{
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		const ToolWindowEntry *entry_p = &S_TOOL_WINDOWS[i];
		struct MUI_CustomClass *class_p = classes.gc_tools[i];
		// A missing class gives a null object, and the window is skipped with both slots left
		// null.
		Object *object_p = class_p ? NewObject(class_p->mcc_Class, nullptr, MUIA_ShortHelp, entry_p->twe_object_help_s, TAG_DONE) : nullptr;
		if (!object_p)
		{
			continue;
		}
		// From here the group owns the object, so the later failure path disposes the group only.
		Object *group_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, object_p, TAG_DONE);
		if (!group_p)
		{
			MUI_DisposeObject(object_p);
			continue;
		}
		Object *window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, entry_p->twe_title_s,
			MUIA_ShortHelp, entry_p->twe_window_help_s,
			MUIA_Window_RootObject, group_p,
			TAG_DONE);
		if (!window_p)
		{
			// Disposing the group disposes the object inside it as well.
			MUI_DisposeObject(group_p);
			continue;
		}
		// Both slots are filled together, so a non-null window always comes with its object.
		parts_p->gp_tool_objects[i] = object_p;
		parts_p->gp_tool_windows[i] = window_p;
	}
}

// The recovery window's class belongs to the tree: made with it and deleted
// after it (FreeRecoveryWindowOfTree).
struct MUI_CustomClass *s_recovery_class_p = nullptr;

// The "Recover Unsaved..." window: the kept journals with Recover and
// Discard, read again each time it opens. The program runs without it when
// it cannot be made.
void CreateRecoveryWindow(GUIParts *parts_p)
{
	// The class is made once and reused by later calls until FreeRecoveryWindowOfTree drops it.
	if (!s_recovery_class_p)
	{
		s_recovery_class_p = InitRecoveryWindowClass();
	}
	if (!s_recovery_class_p)
	{
		return;
	}
	Object *list_p = NewObject(s_recovery_class_p->mcc_Class, nullptr,
		MUIA_ShortHelp, "Unsaved text kept by earlier runs", TAG_DONE);
	// A null list skips the group, and the function returns with no window.
	Object *group_p = list_p ? MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, list_p, TAG_DONE) : nullptr;
	if (!group_p)
	{
		return;
	}
	Object *window_p = MUI_NewObject("Window.mui",
		MUIA_Window_Title, "Recover Unsaved Text",
		MUIA_ShortHelp, "Recover or discard unsaved text",
		MUIA_Window_RootObject, group_p,
		TAG_DONE);
	// Window and list are stored only together, so WireRecoveryWindow may use the list whenever
	// the window is present.
	if (window_p)
	{
		parts_p->gp_recovery_window_p = window_p;
		parts_p->gp_recovery_list_p = list_p;
	}
}

void CreateMenuItems(int first, int end, GUIParts *parts_p)
{
	// A half-open range [first, end) of MenuItemIndex; an item that fails leaves a null slot.
	for (int i = first; i < end; ++i)
	{
		parts_p->gp_menu_items[i] = MakeMenuItem(S_MENU_ITEMS[i].mie_title_s, S_MENU_ITEMS[i].mie_shortcut_s);
	}
}

// The menu strip: Project, Edit and View.
void CreateMenus(GUIParts *parts_p)
{
	Object **items = parts_p->gp_menu_items;

	// Items 0 to 6 are made first. The separators are made inline and are not kept.
	CreateMenuItems(0, MII_PROJECT_COUNT, parts_p);
	Object *project_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_Project", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, items[MII_OPEN],
		MUIA_Family_Child, items[MII_SAVE],
		MUIA_Family_Child, items[MII_SAVE_AS],
		MUIA_Family_Child, items[MII_RECOVER],
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, items[MII_CONVERT],
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, items[MII_ABOUT],
		MUIA_Family_Child, items[MII_QUIT],
		TAG_DONE);

	Object **headings = parts_p->gp_heading_items;
	const char *const heading_titles[6] = {"H1", "H2", "H3", "H4", "H5", "H6"};
	const char *const heading_keys[6] = {"1", "2", "3", "4", "5", "6"};
	// The heading keys 1 to 6 match their titles; what each heading does is wired in WireMenus.
	for (int i = 0; i < 6; ++i)
	{
		headings[i] = MakeSubMenuItem(heading_titles[i], heading_keys[i]);
	}
	parts_p->gp_heading_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Heading",
		MUIA_Family_Child, headings[0], MUIA_Family_Child, headings[1],
		MUIA_Family_Child, headings[2], MUIA_Family_Child, headings[3],
		MUIA_Family_Child, headings[4], MUIA_Family_Child, headings[5],
		TAG_DONE);
	// The Edit items are made after the heading sub-menu, but their slots still follow the enum, 7
	// to 16.
	CreateMenuItems(MII_PROJECT_COUNT, MII_COUNT, parts_p);
	Object *edit_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_Edit", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, parts_p->gp_heading_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, items[MII_BOLD],
		MUIA_Family_Child, items[MII_ITALIC],
		MUIA_Family_Child, items[MII_CODE],
		MUIA_Family_Child, items[MII_STRIKETHROUGH],
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, items[MII_HORIZONTAL_RULE],
		MUIA_Family_Child, items[MII_FENCED_CODE],
		MUIA_Family_Child, items[MII_BLOCKQUOTE],
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, items[MII_LINK],
		MUIA_Family_Child, items[MII_IMAGE],
		MUIA_Family_Child, items[MII_TABLE],
		TAG_DONE);

	// Index plus one is the row count: "2 rows" is index 1 and sets 2 rows in WireMenus.
	Object **rows = parts_p->gp_row_items;
	rows[0] = MakeSubMenuItem("1 row", nullptr);
	rows[1] = MakeSubMenuItem("2 rows", nullptr);
	rows[2] = MakeSubMenuItem("3 rows", nullptr);
	parts_p->gp_rows_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Toolbar rows",
		MUIA_Family_Child, rows[0], MUIA_Family_Child, rows[1], MUIA_Family_Child, rows[2],
		TAG_DONE);
	// The preview beside the text: a check item, off until the user (or the
	// stored window place) turns it on.
	parts_p->gp_preview_item_p = MUI_NewObject("Menuitem.mui", MUIA_Menuitem_Title, "Preview", MUIA_Menuitem_Shortcut, "P",
		MUIA_Menuitem_Checkit, TRUE, MUIA_Menuitem_Checked, FALSE, TAG_DONE);
	Object *view_menu_p = MUI_NewObject("Menu.mui", MUIA_Menu_Title, "_View", MUIA_Menu_Enabled, TRUE,
		MUIA_Family_Child, parts_p->gp_rows_item_p,
		MUIA_Family_Child, MakeSeparator(),
		MUIA_Family_Child, parts_p->gp_preview_item_p,
		TAG_DONE);

	// The three menus in title order.
	parts_p->gp_strip_p = MUI_NewObject("Menustrip.mui",
		MUIA_Family_Child, project_menu_p,
		MUIA_Family_Child, edit_menu_p,
		MUIA_Family_Child, view_menu_p,
		TAG_DONE);
}

// Toolbar, editor, information strip, pages and the main window.
void CreateMainWindow(const GUIClasses &classes, GUIParts *parts_p)
{
	// The toolbar changes the lists it is given: it gets copies.
	const char *pics[BID_NUM_BUTTONS + 1];
	const char *selected_pics[BID_NUM_BUTTONS + 1];
	const char *disabled_pics[BID_NUM_BUTTONS + 1];
	struct MUIS_TheBar_Button buttons[S_NUM_TOOLBAR_ENTRIES];
	std::memcpy(pics, S_NORMAL_PICS, sizeof pics);
	std::memcpy(selected_pics, S_SELECTED_PICS, sizeof selected_pics);
	std::memcpy(disabled_pics, S_DISABLED_PICS, sizeof disabled_pics);
	std::memcpy(buttons, S_BUTTONS, sizeof buttons);

	s_toolbar_p = MUI_NewObject("TheBar.mcc",
		MUIA_Group_Horiz, TRUE,
		MUIA_TheBar_Buttons, buttons,
		MUIA_TheBar_Pics, pics,
		MUIA_TheBar_SelPics, selected_pics,
		MUIA_TheBar_DisPics, disabled_pics,
		MUIA_TheBar_DragBar, TRUE,
		TAG_DONE);
	// Stays null when the class is missing; CreateGUIObjects then disposes the whole tree.
	s_editor_p = classes.gc_editor_p ? NewObject(classes.gc_editor_p->mcc_Class, nullptr,
										   MUIA_Frame, 2,
										   MUIA_FillArea, FALSE,
										   MUIA_ShortHelp, "The Markdown source code",
										   TAG_DONE)
									 : nullptr;
	// The scrollbar sits right of the text in the same row and is tied to the editor in
	// LinkObjects.
	parts_p->gp_slider_p = MUI_NewObject("Scrollbar.mui", TAG_DONE);
	Object *text_row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, s_editor_p,
		MUIA_Group_Child, parts_p->gp_slider_p,
		TAG_DONE);
	// Starts hidden. WireMenus ties its visibility to the Preview check item in both directions.
	// It is null when the preview class is missing.
	Object *preview_p = classes.gc_preview_p ? NewObject(classes.gc_preview_p->mcc_Class, nullptr,
												   MUIA_ShowMe, FALSE,
												   MUIA_ObjectID, MakeID('P', 'R', 'V', 'W'),
												   MUIA_ShortHelp, "The document as it will look in HTML",
												   TAG_DONE)
											 : nullptr;
	parts_p->gp_preview_p = preview_p;
	// Text and preview share the row through a divider the user can move;
	// the division is kept with the window's place.
	Object *editor_row_p = preview_p ? MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Splitter, TRUE,
										   MUIA_ObjectID, MakeID('E', 'D', 'P', 'V'),
										   MUIA_Group_Child, text_row_p,
										   MUIA_Group_Child, preview_p,
										   TAG_DONE)
									 : text_row_p;
	// Optional; a null strip leaves the row group with no child.
	Object *info_p = classes.gc_info_p ? NewObject(classes.gc_info_p->mcc_Class, nullptr,
											 MUIA_Frame, 2,
											 MUIA_FillArea, FALSE,
											 MUIA_ShortHelp, "Information about the editor state",
											 TAG_DONE)
									   : nullptr;
	Object *info_row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE, MUIA_Group_Child, info_p, TAG_DONE);
	parts_p->gp_info_p = info_p;
	// Kept apart from parts so GetInfoGadgetObject can return it after CreateGUIObjects has
	// finished.
	s_info_p = info_p;
	// From top to bottom: toolbar, text row (with the preview when there is one), information
	// strip.
	Object *editor_page_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE,
		MUIA_Group_Child, s_toolbar_p,
		MUIA_Group_Child, editor_row_p,
		MUIA_Group_Child, info_row_p,
		TAG_DONE);
	// Required; LinkObjects reads and sets the preferences record through it.
	s_settings_p = classes.gc_settings_p ? NewObject(classes.gc_settings_p->mcc_Class, nullptr,
											   MUIA_FillArea, FALSE,
											   MUIA_ShortHelp, "Markdown conversion settings",
											   TAG_DONE)
										 : nullptr;
	Object *settings_page_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, s_settings_p, TAG_DONE);
	// Children follow S_PAGES, so the editor page is page 0 and the settings page is page 1.
	parts_p->gp_register_p = MUI_NewObject("Register.mui",
		MUIA_Register_Titles, S_PAGES,
		MUIA_Register_Frame, TRUE,
		MUIA_Group_Child, editor_page_p,
		MUIA_Group_Child, settings_page_p,
		TAG_DONE);
	Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, parts_p->gp_register_p, TAG_DONE);
	// The window ID lets the window's place be stored and restored. AppWindow lets icons be
	// dropped on it, and WireMenus routes those to DroppedFileHook.
	s_window_p = MUI_NewObject("Window.mui",
		MUIA_Window_Title, "Scrivlet",
		MUIA_Window_ID, MakeID('S', 'C', 'R', 'V'),
		MUIA_Window_AppWindow, TRUE,
		MUIA_Window_Menustrip, parts_p->gp_strip_p,
		MUIA_ShortHelp, "A Markdown editor and viewer",
		MUIA_Window_RootObject, root_p,
		TAG_DONE);
}

// The application object with its windows: the About box, the tool windows
// and the main window, in that order.
void CreateApplication(GUIParts *parts_p)
{
	// Any of these windows is null when its step failed.
	Object *const *tools = parts_p->gp_tool_windows;
	parts_p->gp_app_p = MUI_NewObject("Application.mui",
		MUIA_Application_Title, "Scrivlet",
		MUIA_Application_Version, S_VERSION_S,
		MUIA_Application_Copyright, "Copyright 2026 The Scrivlet Developers; md4c by Martin Mitáš",
		MUIA_Application_Author, "The Scrivlet Developers",
		MUIA_Application_Description, "Edit and view Markdown documents.",
		MUIA_Application_Base, "SCRIV",
		MUIA_Application_UsedClasses, S_USED_CLASSES,
		MUIA_Application_Window, parts_p->gp_about_p,
		MUIA_Application_Window, tools[0],
		MUIA_Application_Window, tools[1],
		MUIA_Application_Window, tools[2],
		MUIA_Application_Window, tools[3],
		MUIA_Application_Window, parts_p->gp_recovery_window_p,
		MUIA_Application_Window, s_window_p,
		TAG_DONE);
}

// Clears every shared pointer the tree set, so the getters return null and no pointer is left into
// a tree that was disposed or never finished.
void ForgetTreeReferences()
{
	s_window_p = nullptr;
	s_editor_p = nullptr;
	s_settings_p = nullptr;
	s_toolbar_p = nullptr;
	s_info_p = nullptr;
}

Object *GetWiringTarget(const GUIParts &parts, WiringTarget target)
{
	switch (target)
	{
	case WT_ABOUT:
		return parts.gp_about_p;
	case WT_APPLICATION:
		return parts.gp_app_p;
	case WT_RECOVERY_WINDOW:
		return parts.gp_recovery_window_p;
	default:
		// WT_EDITOR and any value not listed above resolve to the editor.
		return s_editor_p;
	}
}

void WireMenuItems(const GUIParts &parts, const MenuWiringEntry *entries_p, size_t count, struct Screen *screen_p)
{
	for (size_t i = 0; i < count; ++i)
	{
		const MenuWiringEntry &entry = entries_p[i];
		Object *item_p = parts.gp_menu_items[entry.mwe_item];
		Object *target_p = GetWiringTarget(parts, entry.mwe_target);
		// A notification needs both ends. The picture below is still added when only the target is
		// missing.
		if (item_p && target_p)
		{
			switch (entry.mwe_kind)
			{
			case WK_METHOD:
				// One word after the target, the method alone, so Open calls MEM_Load.
				IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 1, entry.mwe_id);
				break;
			case WK_METHOD_ARG:
				// Two words, the method and its argument, so Save As calls MEM_Save with
				// MEV_MDEditor_SaveAs.
				IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 2, entry.mwe_id, entry.mwe_value);
				break;
			case WK_SET:
				// Three words, so About sends MUIM_Set with MUIA_Window_Open and TRUE to the About
				// box.
				IDoMethod(item_p, MUIM_Notify, MUIA_Menuitem_Trigger, MUIV_EveryTime, target_p, 3, MUIM_Set, entry.mwe_id, entry.mwe_value);
				break;
			default:
				break;
			}
		}
		// A button's picture wins over a named one; an item with neither gets no picture.
		if (entry.mwe_picture >= 0)
		{
			AddMenuItemImageByIndex(item_p, entry.mwe_picture, screen_p, entry.mwe_what_s);
		}
		else if (entry.mwe_image_s)
		{
			AddMenuItemImageByName(item_p, entry.mwe_image_s, screen_p, entry.mwe_what_s);
		}
	}
}

// The window's own notifications, then the menus' with their pictures.
void WireMenus(const GUIParts &parts)
{
	// The default public screen stays locked while the menu pictures are made for it and is
	// released at the end.
	struct Screen *screen_p = LockPubScreen(nullptr);

	// A dropped icon sets MUIA_AppMessage, and the window then calls DroppedFileHook with the
	// message as the trigger value.
	IDoMethod(s_window_p, MUIM_Notify, MUIA_AppMessage, MUIV_EveryTime, s_window_p, 3, MUIM_CallHook, &DroppedFileHook, MUIV_TriggerValue);
	// Closing the main window asks the application to return the quit ID.
	IDoMethod(s_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, parts.gp_app_p, 2, MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);

	WireMenuItems(parts, S_PROJECT_MENU_WIRING, sizeof S_PROJECT_MENU_WIRING / sizeof S_PROJECT_MENU_WIRING[0], screen_p);

	// Edit menu: the heading sub-menu shows its picture on the Heading item
	// only.
	AddMenuItemImageByName(parts.gp_heading_item_p, "tbimages:header", screen_p, "heading");
	for (int i = 0; i < 6; ++i)
	{
		// Heading i sets MEV_MDEditor_H1 + i, so H3 (i = 2) sends MEV_MDEditor_H1 + 2. This needs
		// the six heading values to be consecutive.
		NotifyMenuSet(parts.gp_heading_items[i], s_editor_p, MEA_PrefixMarkedLines, MEV_MDEditor_H1 + static_cast<uint32>(i));
		if (parts.gp_heading_items[i])
		{
			// Clears the sub-item's own image, so the picture shows on the Heading item only.
			SetAttrs(parts.gp_heading_items[i], MUIA_Menuitem_Image, nullptr, TAG_DONE);
		}
	}
	WireMenuItems(parts, S_EDIT_MENU_WIRING, sizeof S_EDIT_MENU_WIRING / sizeof S_EDIT_MENU_WIRING[0], screen_p);

	// View menu.
	AddMenuItemImageByName(parts.gp_rows_item_p, "tbimages:gadget_bar", screen_p, "toolbar rows");
	for (int i = 0; i < 3; ++i)
	{
		if (s_toolbar_p)
		{
			// Row item i sets i + 1 rows; "3 rows" (i = 2) sets MUIA_TheBar_Rows to 3.
			NotifyMenuSet(parts.gp_row_items[i], s_toolbar_p, MUIA_TheBar_Rows, static_cast<IPTR>(i + 1));
		}
		if (parts.gp_row_items[i])
		{
			SetAttrs(parts.gp_row_items[i], MUIA_Menuitem_Image, nullptr, TAG_DONE);
		}
	}

	Object *preview_item_p = parts.gp_preview_item_p;
	Object *preview_p = parts.gp_preview_p;
	if (preview_item_p && preview_p)
	{
		// Checking the item shows the pane, and unchecking hides it.
		IDoMethod(preview_item_p, MUIM_Notify, MUIA_Menuitem_Checked, MUIV_EveryTime, preview_p, 3, MUIM_Set, MUIA_ShowMe, MUIV_TriggerValue);
		// A restored place can show the pane: the check mark follows.
		IDoMethod(preview_p, MUIM_Notify, MUIA_ShowMe, MUIV_EveryTime, preview_item_p, 3, MUIM_NoNotifySet, MUIA_Menuitem_Checked, MUIV_TriggerValue);
	}
	else if (preview_item_p)
	{
		// Without a preview pane the item cannot be chosen.
		SetAttrs(preview_item_p, MUIA_Menuitem_Enabled, FALSE, TAG_DONE);
	}

	UnlockPubScreen(nullptr, screen_p);
}

// Settings, editor, slider, information strip and preview learn of each
// other; the settings page's own record serves when none is given.
void LinkObjects(const GUIParts &parts, MDPrefs *prefs_p)
{
	// A given record goes to the settings page. Otherwise the page's own record is read back and
	// used for the links below.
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
	// Editor and preview share this one record.
	SetAttrs(s_editor_p, MEA_Prefs, prefs_p, TAG_DONE);
	if (parts.gp_slider_p)
	{
		SetAttrs(s_editor_p, MUIA_TextEditor_Slider, parts.gp_slider_p, TAG_DONE);
	}
	if (parts.gp_info_p)
	{
		SetAttrs(parts.gp_info_p, IGA_TextEditor, s_editor_p, TAG_DONE);
		SetAttrs(s_editor_p, MEA_InfoGadget, parts.gp_info_p, TAG_DONE);
	}

	Object *preview_p = parts.gp_preview_p;
	if (preview_p)
	{
		SetAttrs(preview_p, MPA_Prefs, prefs_p, MPA_TextEditor, s_editor_p, TAG_DONE);
		// Every change of a setting shows at once; a settings file loaded
		// on the Settings page shows when the Editor page comes back.
		for (Tag attribute = MSA_Tables; attribute <= MSA_Prefs; ++attribute)
		{
			// One notification per tag from MSA_Tables to MSA_Prefs inclusive, which takes those
			// tags to be consecutive numbers. A settings tag outside that range would not refresh
			// the preview.
			IDoMethod(s_settings_p, MUIM_Notify, attribute, MUIV_EveryTime, preview_p, 1, MPM_Refresh);
		}
		// Page 0 is the Editor page (S_PAGES order), so returning to it refreshes the preview.
		IDoMethod(parts.gp_register_p, MUIM_Notify, MUIA_Group_ActivePage, 0, preview_p, 1, MPM_Refresh);
	}

	if (parts.gp_about_p)
	{
		// The About box hides itself on its close request instead of quitting.
		IDoMethod(parts.gp_about_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	}
}

// The tool windows: opened by their button and menu item, hidden on their
// close request, linked to the editor.
void WireToolWindows(const GUIParts &parts)
{
	// Indexed like S_TOOL_WINDOWS: image, table, link, then null for search, which NotifyMenuSet
	// skips.
	Object *const tool_menu_items[NUM_TOOL_WINDOWS] = {parts.gp_menu_items[MII_IMAGE], parts.gp_menu_items[MII_TABLE],
		parts.gp_menu_items[MII_LINK], nullptr};
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		Object *window_p = parts.gp_tool_windows[i];
		if (!window_p)
		{
			continue;
		}
		if (s_toolbar_p)
		{
			// Releasing the window's toolbar button opens it.
			NotifyButtonSet(S_TOOL_WINDOWS[i].twe_button_id, window_p, MUIA_Window_Open, TRUE);
		}
		NotifyMenuSet(tool_menu_items[i], window_p, MUIA_Window_Open, TRUE);
		// A close request only hides the window; the window and its object stay in the tree.
		IDoMethod(window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
		// Gives the tool object the editor under its own tag, for example IEA_TextEditor for the
		// image editor.
		SetAttrs(parts.gp_tool_objects[i], S_TOOL_WINDOWS[i].twe_editor_link, s_editor_p, TAG_DONE);
	}
}

// The recovery window reads the kept journals as it opens and hides on its
// close request; without it, its menu item is disabled.
void WireRecoveryWindow(const GUIParts &parts)
{
	Object *window_p = parts.gp_recovery_window_p;
	if (window_p)
	{
		// Each opening makes the list read the kept journals again.
		IDoMethod(window_p, MUIM_Notify, MUIA_Window_Open, TRUE, parts.gp_recovery_list_p, 1, RWM_Refresh);
		IDoMethod(window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
		// The list works on this editor when recovering text.
		SetAttrs(parts.gp_recovery_list_p, RWA_TextEditor, s_editor_p, TAG_DONE);
	}
	else if (parts.gp_menu_items[MII_RECOVER])
	{
		// Without the window, its menu item is disabled rather than left doing nothing.
		SetAttrs(parts.gp_menu_items[MII_RECOVER], MUIA_Menuitem_Enabled, FALSE, TAG_DONE);
	}
}

void WireToolbar()
{
	if (!s_toolbar_p)
	{
		return;
	}
	// The search window has no menu item; Ctrl+F reaches it through its button.
	Object *find_button_p = reinterpret_cast<Object *>(IDoMethod(s_toolbar_p, MUIM_TheBar_GetObject, BID_SEARCH));
	if (find_button_p)
	{
		// Gives the Find button the key F.
		SetAttrs(find_button_p, MUIA_Button_Shortcut, "F", TAG_DONE);
	}
	// Each entry notifies on button release, with one, two or three words as in WireMenuItems. The
	// search, link, image and table buttons are not listed; WireToolWindows wires them to their
	// windows.
	for (const ButtonWiringEntry &entry : S_BUTTON_WIRING)
	{
		switch (entry.bwe_kind)
		{
		case WK_METHOD:
			IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, entry.bwe_button, MUIA_Pressed, FALSE, s_editor_p, 1, entry.bwe_id);
			break;
		case WK_METHOD_ARG:
			IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, entry.bwe_button, MUIA_Pressed, FALSE, s_editor_p, 2, entry.bwe_id, entry.bwe_value);
			break;
		case WK_SET:
			IDoMethod(s_toolbar_p, MUIM_TheBar_Notify, entry.bwe_button, MUIA_Pressed, FALSE, s_editor_p, 3, MUIM_Set, entry.bwe_id,
				entry.bwe_value);
			break;
		default:
			break;
		}
	}
}

} // namespace

// h_Entry is DroppedFile; the hook has no sub-entry and no data.
struct Hook DroppedFileHook = {{nullptr, nullptr}, DroppedFile, nullptr, nullptr};

void FreeRecoveryWindowOfTree(void)
{
	// Nulling the pointer lets a later CreateRecoveryWindow make the class anew.
	FreeRecoveryWindowClass(s_recovery_class_p);
	s_recovery_class_p = nullptr;
}

Object *GetToolbarObject(void)
{
	// Null before CreateGUIObjects has made the toolbar and after ForgetTreeReferences.
	return s_toolbar_p;
}

Object *GetInfoGadgetObject(void)
{
	// Null when the info class was missing, before creation and after ForgetTreeReferences.
	return s_info_p;
}

BOOL AddMenuItemImage(Object *menu_item_p, const char *default_image_s, const char *selected_image_s,
	const char *disabled_image_s, struct Screen *screen_p)
{
	// One masked image holding all three pictures, drawn for the given screen and able to show its
	// disabled look.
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
	// Only the normal picture's name is logged, even when a selected or disabled file was the one
	// that failed.
	DB_LOG("Failed to open \"%s\"\n", default_image_s);
	return FALSE;
}

Object *CreateGUIObjects(struct MUI_CustomClass *editor_class_p, struct MUI_CustomClass *settings_class_p,
	struct MUI_CustomClass *image_editor_class_p, struct MUI_CustomClass *table_editor_class_p,
	struct MUI_CustomClass *hyperlink_editor_class_p, struct MUI_CustomClass *search_gadget_class_p,
	struct MUI_CustomClass *info_gadget_class_p, struct MUI_CustomClass *preview_class_p, MDPrefs *prefs_p)
{
	// Aggregate order follows the members; the four tool classes follow S_TOOL_WINDOWS.
	const GUIClasses classes = {editor_class_p, settings_class_p,
		{image_editor_class_p, table_editor_class_p, hyperlink_editor_class_p, search_gadget_class_p}, info_gadget_class_p,
		preview_class_p};
	GUIParts parts;

	// Null is tolerated here; the About item then gets no notification and the application holds
	// one window fewer.
	parts.gp_about_p = MUI_NewObject("Aboutbox.mcc",
		MUIA_Aboutbox_Build, __DATE__,
		MUIA_Aboutbox_Credits, S_CREDITS_S,
		TAG_DONE);
	// Windows come first, then the menus, because CreateMainWindow needs the menustrip. The
	// application comes last, gathering every window.
	CreateToolWindows(classes, &parts);
	CreateRecoveryWindow(&parts);
	CreateMenus(&parts);
	CreateMainWindow(classes, &parts);
	CreateApplication(&parts);
	// Without an application none of the objects were gathered; only the shared pointers and the
	// recovery class are dropped here.
	if (!parts.gp_app_p)
	{
		ForgetTreeReferences();
		FreeRecoveryWindowOfTree();
		return nullptr;
	}
	// Disposing the application disposes every window within it, and with them their objects.
	if (!s_window_p || !s_editor_p || !s_settings_p)
	{
		// Without its main parts the program cannot run.
		MUI_DisposeObject(parts.gp_app_p);
		ForgetTreeReferences();
		FreeRecoveryWindowOfTree();
		return nullptr;
	}

	// The editing area takes the keyboard whenever the window opens or its
	// page is shown; each tool window gives it to its first field.
	SetAttrs(s_window_p, MUIA_Window_DefaultObject, s_editor_p, TAG_DONE);
	// A tool window gets a default object only when both the window and its object were made.
	for (int i = 0; i < NUM_TOOL_WINDOWS; ++i)
	{
		if (parts.gp_tool_windows[i] && parts.gp_tool_objects[i])
		{
			SetAttrs(parts.gp_tool_windows[i], MUIA_Window_DefaultObject, parts.gp_tool_objects[i], TAG_DONE);
		}
	}

	// Wiring starts only after the checks above, so every step below can use s_window_p,
	// s_editor_p and s_settings_p as non-null.
	WireMenus(parts);
	LinkObjects(parts, prefs_p);
	WireToolWindows(parts);
	WireRecoveryWindow(parts);
	WireToolbar();
	// The whole tree hangs from this object; null was returned above on failure.
	return parts.gp_app_p;
}
