// The object tree of the application and the toolbar's button identifiers.
#ifndef GUI_MAIN_WINDOW_H
#define GUI_MAIN_WINDOW_H

#include "platform/mui.h"

#include "prefs.h"

// Toolbar button identifiers, also the index into the picture lists.
enum ButtonID
{
	BID_OPEN = 0,
	BID_SAVE,
	BID_CONVERT,
	BID_UNDO,
	BID_REDO,
	BID_CUT,
	BID_COPY,
	BID_PASTE,
	BID_FONT_BOLD,
	BID_FONT_ITALIC,
	BID_FONT_CODE,
	BID_FONT_STRIKETHROUGH,
	BID_SEARCH,
	BID_BLOCKQUOTE,
	BID_INDENTED_CODE,
	BID_HORIZONTAL_RULE,
	BID_HYPERLINK,
	BID_IMAGE,
	BID_FOOTNOTE,
	BID_TABLE,
	BID_NUM_BUTTONS
};

enum
{
	S_NUM_TOOLBAR_ENTRIES = 25, // 19 buttons, 5 spacers and the end mark
	NUM_TOOL_WINDOWS = 4
};

Object *CreateGUIObjects(struct MUI_CustomClass *editor_class_p, struct MUI_CustomClass *settings_class_p,
	struct MUI_CustomClass *image_editor_class_p, struct MUI_CustomClass *table_editor_class_p,
	struct MUI_CustomClass *hyperlink_editor_class_p, struct MUI_CustomClass *search_gadget_class_p,
	struct MUI_CustomClass *info_gadget_class_p, struct MUI_CustomClass *preview_class_p, MDPrefs *prefs_p);

BOOL AddMenuItemImage(Object *menu_item_p, const char *default_image_s, const char *selected_image_s,
	const char *disabled_image_s, struct Screen *screen_p);

// The toolbar object of the tree (null before the tree exists); for tests.
Object *GetToolbarObject(void);

/* The information gadget under the editor, or null when it was not made. */
Object *GetInfoGadgetObject(void);

extern struct Hook DroppedFileHook;

// Deletes the recovery window's class, which CreateGUIObjects made for the
// tree; called once the tree is disposed of.
void FreeRecoveryWindowOfTree(void);

#endif
