/* The toolkit: classes, attributes, methods and special values.
 * Numbers that the program's own code depends on are fixed; the rest are
 * this platform layer's own choice (range 0x80F1xxxx). */
#ifndef PLATFORM_MUI_H
#define PLATFORM_MUI_H

#include "platform/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Custom classes ---------------------------------------------------- */

struct MUI_CustomClass
{
	APTR mcc_UserData;
	Class *mcc_Super;
	Class *mcc_Class;
};

/* Creates a private subclass of the public class `super_name_s` (or of
 * `super_mcc_p`) whose instances carry `data_size` bytes of instance data. */
struct MUI_CustomClass *MUI_CreateCustomClass(APTR base_p, const char *super_name_s,
	struct MUI_CustomClass *super_mcc_p, int32 data_size, ClassDispatcher dispatcher);
BOOL MUI_DeleteCustomClass(struct MUI_CustomClass *mcc_p);

Object *MUI_NewObjectA(const char *class_name_s, struct TagItem *tags);
void MUI_DisposeObject(Object *object_p);
Object *MUI_MakeObjectA(int32 type, IPTR *params);

/* ---- Object factory types ---------------------------------------------- */

#define MUIO_Label     1 /* text, flags */
#define MUIO_Button    2 /* text */
#define MUIO_Checkmark 3 /* text (may be null) */

/* ---- Special values ---------------------------------------------------- */

#define MUIV_EveryTime          0x49893131u
#define MUIV_TriggerValue       0x49893131u
#define MUIV_NotTriggerValue    0x49893133u
#define MUIV_Notify_Self        1u
#define MUIV_Notify_Window      2u
#define MUIV_Notify_Application 3u
#define MUIV_Notify_Parent      4u

#define MUIV_Application_ReturnID_Quit ((IPTR) (SIPTR) -1)
#define MUIV_Application_Save_ENV      0
#define MUIV_Application_Load_ENV      0

/* Frames. */
#define MUIV_Frame_None   0
#define MUIV_Frame_Button 1
#define MUIV_Frame_Text   2
#define MUIV_Frame_String 3
#define MUIV_Frame_Group  4

/* A menu item whose title is this value is a separator bar. */
#define NM_BARLABEL ((IPTR) (SIPTR) -1)

/* ---- Methods ----------------------------------------------------------- */

#define MUIM_Notify               0x8042C9CBu /* attr, value, target, count, method, args... */
#define MUIM_Set                  0x8042549Au /* attr, value */
#define MUIM_CallHook             0x8042B96Bu /* hook, args... */
#define MUIM_Application_ReturnID 0x804276EFu /* id */
#define MUIM_NoNotifySet          0x80F10001u /* attr, value */
#define MUIM_KillNotify           0x80F10002u /* attr */
#define MUIM_Application_NewInput 0x80F10003u /* uint32 *signals */
#define MUIM_Application_Load     0x80F10004u /* name (MUIV_Application_Load_ENV) */
#define MUIM_Application_Save     0x80F10005u /* name (MUIV_Application_Save_ENV) */
#define MUIM_Group_InitChange     0x80F10006u
#define MUIM_Group_ExitChange     0x80F10007u
/* Safe from any thread: the method (count, method, args...) is sent to
 * `target` later on the GUI thread, inside the event loop; an object
 * disposed of by then is skipped. Arguments are copied as numbers: what
 * they point to must outlive the call. */
#define MUIM_Application_PushMethod 0x80F10008u /* target, count, method, args... */
/* Batching of an object's notifications. While an object is frozen, the
 * attributes it sets are remembered instead of notified; an attribute set
 * again replaces its remembered value, keeping its place. The last thaw
 * (freezes nest) notifies each remembered attribute once, with its latest
 * value, in the order they were first set. MUIA_NoNotify sets are not
 * remembered. Thaw answers FALSE when the object was not frozen. */
#define MUIM_Notify_Freeze 0x80F10009u /* no argument */
#define MUIM_Notify_Thaw   0x80F1000Au /* no argument */

/* ---- Attributes -------------------------------------------------------- */

/* Notify */
#define MUIA_NoNotify          0x80F11001u
#define MUIA_UserData          0x80F11002u
#define MUIA_WindowObject      0x80F11003u /* get: the window holding an object */
#define MUIA_ApplicationObject 0x80F11004u /* get: the application holding an object */
#define MUIA_Parent            0x80F11005u /* get */
#define MUIA_AppMessage        0x80421955u /* struct AppMessage *, from drops */

/* Area */
#define MUIA_ShortHelp   0x80F11101u
#define MUIA_Frame       0x80F11102u
#define MUIA_FrameTitle  0x80F11103u
#define MUIA_Disabled    0x80F11104u
#define MUIA_FillArea    0x804294A3u
#define MUIA_Pressed     0x80423535u /* TRUE while a button is held, FALSE when released */
#define MUIA_Selected    0x80F11105u
#define MUIA_Background  0x80F11106u
#define MUIA_InputMode   0x80F11107u
#define MUIA_ControlChar 0x80F11108u
#define MUIA_Weight      0x80F11109u
#define MUIA_ShowMe      0x80F1110Bu /* shown (TRUE) or hidden (FALSE); notifies */
/* An object with an identifier has its shown state (and a splitter group
 * its division) kept with its window's place between runs. */
#define MUIA_ObjectID        0x80F1110Cu
#define MUIA_Button_Default  0x80F1110Du /* a button that Enter in its window presses */
#define MUIA_Button_Shortcut 0x80F1110Eu /* a toolbar button's key, one letter used with Ctrl ("F") */

/* Group */
#define MUIA_Group_Horiz    0x80F11201u
#define MUIA_Group_Child    0x80F11202u /* creation: a child object */
#define MUIA_Group_Columns  0x80F11203u
#define MUIA_Group_Rows     0x80F11204u
#define MUIA_Group_SameSize 0x8042C008u
#define MUIA_Group_Spacing  0x80F11205u
#define MUIA_Family_Child   0x80F11206u /* creation: a child of a menu family */
/* Creation: the children share the group's room through movable dividers. */
#define MUIA_Group_Splitter 0x80F11207u

/* Register */
#define MUIA_Register_Titles  0x80F11301u
#define MUIA_Register_Frame   0x80F11302u
#define MUIA_Group_ActivePage 0x80F11303u

/* Application */
#define MUIA_Application_Title       0x80F11401u
#define MUIA_Application_Version     0x80F11402u
#define MUIA_Application_Copyright   0x80F11403u
#define MUIA_Application_Author      0x80F11404u
#define MUIA_Application_Description 0x80F11405u
#define MUIA_Application_Base        0x80F11406u
#define MUIA_Application_UsedClasses 0x80F11407u
#define MUIA_Application_Window      0x80F11408u /* creation: a window */

/* Window */
#define MUIA_Window_Open          0x80428AA0u
#define MUIA_Window_CloseRequest  0x8042E86Eu
#define MUIA_Window_Window        0x80426A42u /* get: the system window while open, else null */
#define MUIA_Window_Title         0x8042AD3Du
#define MUIA_Window_ID            0x80F11501u
#define MUIA_Window_RootObject    0x80F11502u
#define MUIA_Window_Menustrip     0x80F11503u
#define MUIA_Window_AppWindow     0x80F11504u
#define MUIA_Window_Width         0x80F11505u
#define MUIA_Window_Height        0x80F11506u
#define MUIA_Window_Activate      0x80F11507u
#define MUIA_Window_DefaultObject 0x80F11508u /* the object that takes the keyboard when the window opens */

/* Menus */
#define MUIA_Menu_Title        0x80F11601u
#define MUIA_Menu_Enabled      0x8042DBE2u
#define MUIA_Menuitem_Title    0x80F11602u
#define MUIA_Menuitem_Shortcut 0x80F11603u
#define MUIA_Menuitem_Trigger  0x80426F32u
#define MUIA_Menuitem_Enabled  0x80F13001u
#define MUIA_Menuitem_Image    0x8042080Bu /* an image object, or null */
/* Whether the item carries a check mark; items are made with it FALSE. */
#define MUIA_Menuitem_Checkit 0x8042F95Fu
#define MUIA_Menuitem_Checked 0x80F11605u

/* Text (labels) */
#define MUIA_Text_Contents  0x80F11701u
#define MUIA_Text_PreParse  0x80F11702u
#define MUIA_Text_HiCharIdx 0x80F13401u /* a marker character ('_'): the character after it is the key letter */

/* Radio and cycle */
#define MUIA_Radio_Entries 0x80F11801u
#define MUIA_Radio_Active  0x80F11802u
#define MUIA_Cycle_Entries 0x80F11803u
#define MUIA_Cycle_Active  0x80F11804u

/* String fields (BetterString.mcc) */
#define MUIA_String_Contents      0x80F11901u /* owned by the field */
#define MUIA_String_Accept        0x80F11902u /* accepted characters, or null for all */
#define MUIA_String_Integer       0x80F11903u /* contents as a number */
#define MUIA_String_MaxLen        0x80F11904u
#define MUIA_String_Reject        0x80F11905u
#define MUIA_BetterString_NoInput 0xAD001007u /* read-only field */

/* Scroll bar */
#define MUIA_Prop_First   0x80F11A01u
#define MUIA_Prop_Entries 0x80F11A02u
#define MUIA_Prop_Visible 0x80F11A03u

/* Timer ("Timer.mui"): a one-shot timer in the event processing. */
#define MUIA_Timer_Interval 0x80F13A01u /* milliseconds; 500 unless set */
#define MUIA_Timer_Running  0x80F13A02u /* TRUE starts it, FALSE stops it; get: whether it runs */
#define MUIA_Timer_Elapsed  0x80F13A03u /* announced (TRUE) when the interval has passed */

/* ---- Toolbar (TheBar.mcc) ---------------------------------------------- */

struct MUIS_TheBar_Button
{
	IPTR img; /* index into the picture lists; -2 spacer, -1 end */
	IPTR ID;  /* button identifier */
	const char *text;
	const char *help;
	IPTR flags;
	IPTR exclude;
	APTR _class;
	Object *obj;
};

#define MUIV_TheBar_BarSpacer ((IPTR) (SIPTR) -2)
#define MUIV_TheBar_End       ((IPTR) (SIPTR) -1)

#define MUIM_TheBar_Notify    0xF76B0232u /* ID, attr, value, target, count, method, args... */
#define MUIM_TheBar_GetObject 0xF76B0233u /* ID: the button object */
#define MUIA_TheBar_Buttons   0xF76B0237u
#define MUIA_TheBar_Pics      0xF76B0239u
#define MUIA_TheBar_SelPics   0xF76B0255u
#define MUIA_TheBar_DisPics   0xF76B0256u
#define MUIA_TheBar_Rows      0xF76B024Cu /* 1, 2 or 3 */
#define MUIA_TheBar_DragBar   0xF76B024Fu
#define MUIA_TheBar_ViewMode  0xF76B0240u

/* ---- About box (Aboutbox.mcc) ------------------------------------------ */

#define MUIA_Aboutbox_Credits 0xFED10001u
#define MUIA_Aboutbox_Build   0xFED1001Eu

/* ---- Text editor (TextEditor.mcc) -------------------------------------- */

#define MUIA_TextEditor_Contents   0xAD000002u
#define MUIA_TextEditor_CursorX    0xAD000004u
#define MUIA_TextEditor_CursorY    0xAD000005u
#define MUIA_TextEditor_Slider     0xAD00001Au
#define MUIA_TextEditor_HasChanged 0xAD00004Bu /* the content-changed attribute */
#define MUIA_TextEditor_ReadOnly   0xAD000019u
#define MUIA_TextEditor_AreaMarked 0xAD000014u

#define MUIM_TextEditor_ARexxCmd    0xAD000023u /* command string */
#define MUIM_TextEditor_ClearText   0xAD000024u
#define MUIM_TextEditor_ExportText  0xAD000025u /* result: a new string (FreeVec) */
#define MUIM_TextEditor_InsertText  0xAD000026u /* text, position */
#define MUIM_TextEditor_Replace     0xAD00002Au /* new text, flags */
#define MUIM_TextEditor_Search      0xAD00002Bu /* text, flags */
#define MUIM_TextEditor_ExportBlock 0xAD000037u /* flags: result a new string (FreeVec) */

#define MUIV_TextEditor_InsertText_Cursor 0
#define MUIV_TextEditor_InsertText_Top    1
#define MUIV_TextEditor_InsertText_Bottom 2

#define MUIF_TextEditor_Search_FromTop       0x01u
#define MUIF_TextEditor_Search_Next          0x02u
#define MUIF_TextEditor_Search_CaseSensitive 0x04u
#define MUIF_TextEditor_Search_Backwards     0x10u

/* The widget's own additions (0x80F138xx). Documents are raw bytes; these
 * tell the program how the widget holds them and let it move bytes that a
 * C string cannot carry (NUL). */
#define MUIA_TextEditor_ImportLossy   0x80F13800u /* get: TRUE when the text last imported cannot be given back by ExportText (it holds a NUL byte) */
#define MUIA_TextEditor_LineEnds      0x80F13801u /* get: MUIV_TextEditor_LineEnds_... of the document */
#define MUIA_TextEditor_Encoding      0x80F13802u /* get/set: MUIV_TextEditor_Encoding_...; a set only changes how the text is exported */
#define MUIA_TextEditor_ByteOrderMark 0x80F13803u /* get: TRUE when the UTF-8 document starts with a byte order mark */
#define MUIA_TextEditor_ExportError   0x80F13804u /* get: MUIV_TextEditor_ExportError_... of the last export */
#define MUIA_TextEditor_InsertError   0x80F13805u /* get: MUIV_TextEditor_InsertError_... of the last MUIM_TextEditor_InsertUTF8 */

#define MUIM_TextEditor_ImportBytes    0x80F13810u /* data, length: like setting the contents, NUL bytes included */
#define MUIM_TextEditor_ExportBytes    0x80F13811u /* IPTR *length: the whole text as bytes (FreeVec), NUL bytes included */
#define MUIM_TextEditor_ExportSnapshot 0x80F13814u /* result: the whole text as it is now, to export on any thread with
                                                  * TextEditorExportSnapshot (then TextEditorFreeSnapshot); null when memory is short */
#define MUIM_TextEditor_InsertUTF8     0x80F13812u /* text, position: like InsertText, but the text is UTF-8 whatever the document's encoding
                                                 * (what the string fields hold); when the document cannot hold one of its characters
                                                 * nothing is inserted: FALSE, with MUIA_TextEditor_InsertError set */
#define MUIM_TextEditor_WrapBlock      0x80F13816u /* before, after, drop first, drop last: puts the texts before and after the
                                                 * marked text (at the cursor when nothing is marked), first dropping that many
                                                 * characters at its start and at its end; one undo step, the cursor after it all.
                                                 * Only the two ends change, however much is marked. FALSE when the counts
                                                 * pass the marked text (nothing changes) */

/* The change log: a hook set with MUIA_TextEditor_ChangeHook is called on
 * the GUI thread after every change of the text, with the object and a
 * TextEditorChange. The text is described in "units": the UTF-16 units of
 * the widget form (lines separated by U+2029, characters the widget cannot
 * hold as escapes), which together with the codec give back exactly what
 * MUIM_TextEditor_ExportBytes writes. An edit says which units replaced
 * which; a new text (loaded, cleared, or a change the widget could not
 * describe) hands over all of them. The units are valid during the call. */
#define MUIA_TextEditor_TopLine     0x80F13808u /* get, notifies: the first line in view (0-based), as the view scrolls */
#define MUIA_TextEditor_BottomLine  0x80F13809u /* get: the last line in view (0-based); set before TopLine is announced */
#define MUIA_TextEditor_ChangeHook  0x80F13807u /* struct Hook *, or null */
#define MUIM_TextEditor_ImportUnits 0x80F13815u /* const TextEditorUnits *: sets the text in units with its codec, like ImportBytes */

#define MUIV_TextEditor_Change_Edit 0 /* tec_removed units at tec_position replaced by the tec_count units */
#define MUIV_TextEditor_Change_Text 1 /* a new text: all tec_count units */

struct TextEditorChange
{
	uint32 tec_kind; /* MUIV_TextEditor_Change_... */
	size_t tec_position;
	size_t tec_removed;
	const uint16 *tec_units_p;
	size_t tec_count;
	uint32 tec_encoding; /* the codec after the change */
	uint32 tec_line_ends;
	BOOL tec_bom_flag;
	BOOL tec_line_feeds_flag; /* a new text's lines are separated by "\n", not U+2029 */
	APTR tec_private_p;       /* the widget's own */
};

/* During a MUIV_TextEditor_Change_Text call: keeps its units valid after the
 * call, unchanged, until ReleaseTextEditorUnits (which any thread may call),
 * so that a copy can be made off the GUI thread. Null when memory is short. */
APTR KeepTextEditorUnits(const struct TextEditorChange *change_p);
void ReleaseTextEditorUnits(APTR kept_p);

typedef struct TextEditorUnits
{
	const uint16 *teu_units_p;
	size_t teu_count;
	uint32 teu_encoding;
	uint32 teu_line_ends;
	BOOL teu_bom_flag;
} TextEditorUnits;

#define MUIV_TextEditor_LineEnds_LF    0 /* also a text without line ends */
#define MUIV_TextEditor_LineEnds_CRLF  1
#define MUIV_TextEditor_LineEnds_CR    2
#define MUIV_TextEditor_LineEnds_Mixed 3 /* kept exactly; new lines end in LF */

#define MUIV_TextEditor_Encoding_UTF8   0
#define MUIV_TextEditor_Encoding_Latin1 1 /* any text that is not valid UTF-8 */

#define MUIV_TextEditor_ExportError_None        0
#define MUIV_TextEditor_ExportError_Nul         1 /* the text holds a NUL byte: use MUIM_TextEditor_ExportBytes */
#define MUIV_TextEditor_ExportError_Unencodable 2 /* a Latin-1 text holds a character Latin-1 cannot hold */
#define MUIV_TextEditor_ExportError_NoMemory    3

#define MUIV_TextEditor_InsertError_None        0
#define MUIV_TextEditor_InsertError_Unencodable 1 /* a Latin-1 text cannot hold one of the characters to insert */

/* ---- HTML view (HTMLView.mcc) ----------------------------------------- */

/* A read-only view of an HTML document with the toolkit's own style sheet.
 * It never follows a link itself and never fetches anything from the
 * network: only files inside its base folder are loaded (images). */
#define MUIA_HTMLView_Contents       0x80F13C01u /* set: HTML (UTF-8), shown at once */
#define MUIA_HTMLView_BaseFolder     0x80F13C02u /* set/get: folder of relative resources (copied), or null */
#define MUIA_HTMLView_ScrollTop      0x80F13C03u /* set/get: first visible pixel row */
#define MUIA_HTMLView_Anchor         0x80F13C04u /* set: scroll to the named anchor */
#define MUIA_HTMLView_ClickedURL     0x80F13C05u /* notifies: the link clicked (string, valid during the notification) */
#define MUIA_HTMLView_Prepared       0x80F13C06u /* set: a document from HTMLViewPrepare; the view takes it over */
#define MUIA_HTMLView_ScrollFraction 0x80F13C07u /* set/get: place in the document, 0 (top) to 10000 (end) */
#define MUIA_HTMLView_Blocks         0x80F13C08u /* set: a document as blocks from HTMLViewPrepareBlocks; the view takes them over,
                                             * lays out only the part in view and keeps its place by the block at its top */
#define MUIA_HTMLView_ShowBlock      0x80F13C09u /* set: bring block n (of MUIA_HTMLView_Blocks) into view, unless it is in view */

/* ---- Text editor: per-line styles -----------------------------------------
 * A program can have the widget style its lines: it hands over a
 * TextEditorHighlighter, whose functions the widget calls for the lines it
 * is about to show. The widget knows nothing of what the styles mean; it
 * applies them on screen only, so the text, its undo history and its changed
 * state are untouched. Only the lines on screen are styled, when they are
 * painted, and a line is read again only when it, the line before it or the
 * highlighter's rules have changed.
 *
 * Lines are given as UTF-16 code units without their line end; style ranges
 * count in the same units. A "state" is the highlighter's own number for
 * what carries from one line to the next (an open code block, say); the
 * first line starts from state 0. */
#define MUIA_TextEditor_Highlighter 0x80F13806u /* set: struct TextEditorHighlighter * (copied; null: plain text); get: the widget's copy or null */
#define MUIM_TextEditor_Rehighlight 0x80F13813u /* no argument: every line is read again when next shown */

/* Colours of a style range, made by the widget from its palette so that they
 * read on light and dark backgrounds alike. */
#define MUIV_TextEditor_Colour_Text    0 /* the text's own colour */
#define MUIV_TextEditor_Colour_Red     1
#define MUIV_TextEditor_Colour_Orange  2
#define MUIV_TextEditor_Colour_Yellow  3
#define MUIV_TextEditor_Colour_Green   4
#define MUIV_TextEditor_Colour_Teal    5
#define MUIV_TextEditor_Colour_Cyan    6
#define MUIV_TextEditor_Colour_Blue    7
#define MUIV_TextEditor_Colour_Purple  8
#define MUIV_TextEditor_Colour_Magenta 9
#define MUIV_TextEditor_Colour_Muted   10 /* the text's colour, faded towards the background */
#define MUIV_TextEditor_Colour_Count   11

#define MUIF_TextEditor_Style_Bold      0x01u
#define MUIF_TextEditor_Style_Italic    0x02u
#define MUIF_TextEditor_Style_Underline 0x04u
#define MUIF_TextEditor_Style_StrikeOut 0x08u
#define MUIF_TextEditor_Style_Shaded    0x10u /* a shaded background */
#define MUIF_TextEditor_Style_All       0x1Fu

/* A state with this bit set says that the line's styles depend on the line
 * below it as well: the widget then asks teh_LookAhead about that line. */
#define MUIF_TextEditor_State_LookAhead 0x40000000

/* The most style ranges the widget takes for one line; a highlighter stops
 * adding ranges once tsl_count reaches tsl_capacity. */
#define MUIV_TextEditor_MaxLineStyles 1024

struct TextEditorStyleRange
{
	uint32 tsr_start; /* first code unit of the line */
	uint32 tsr_length;
	uint32 tsr_colour; /* MUIV_TextEditor_Colour_... */
	uint32 tsr_flags;  /* MUIF_TextEditor_Style_... */
};

/* Ranges are applied in order: where they overlap, a later one adds to (and
 * for its colour, replaces) an earlier one. */
struct TextEditorStyleList
{
	struct TextEditorStyleRange *tsl_ranges_p;
	uint32 tsl_count;
	uint32 tsl_capacity;
};

struct TextEditorHighlighter
{
	/* Reads the line `line_p` (`length` code units) that follows a line which
	 * left `previous_state`, and returns the state it leaves for the next
	 * line. With `styles_p` it also appends the line's style ranges;
	 * without, only the state is wanted. `look_ahead` is what teh_LookAhead
	 * said about the line below (0 when it was not asked). */
	int32 (*teh_ScanLine)(APTR data_p, const uint16 *line_p, uint32 length, int32 previous_state, uint32 look_ahead,
		struct TextEditorStyleList *styles_p);
	/* Asked only for a line whose state carries MUIF_TextEditor_State_LookAhead
	 * and that has a line below it: a value (0 for nothing) that tells
	 * teh_ScanLine what the next line means to the line. May be null. */
	uint32 (*teh_LookAhead)(APTR data_p, int32 state_after_line, const uint16 *next_p, uint32 next_length);
	/* A number that changes whenever the rules of the highlighting change
	 * (every line is then read again), asked before each painting. May be null. */
	uint32 (*teh_GetRules)(APTR data_p);
	APTR teh_data_p; /* handed to the functions; it must outlive its use by the widget */
};

/* ---- Bitmap image ("bitmap.image") ------------------------------------- */

#define BITMAP_SourceFile         0x85019001u
#define BITMAP_Screen             0x85019002u
#define BITMAP_Masking            0x85019004u
#define BITMAP_SelectSourceFile   0x85019009u
#define BITMAP_DisabledSourceFile 0x85019013u

/* ---- Screens ----------------------------------------------------------- */

struct Screen;
struct Window;
struct Screen *LockPubScreen(const char *name_s);
void UnlockPubScreen(const char *name_s, struct Screen *screen_p);

/* A snapshot from MUIM_TextEditor_ExportSnapshot, exported on any thread as
 * MUIM_TextEditor_ExportText would have exported the text when it was taken:
 * a new string (FreeVec), or null with *error_p (may be null) set to a
 * MUIV_TextEditor_ExportError_... value. The snapshot stays until freed. */
char *TextEditorExportSnapshot(APTR snapshot_p, uint32 *error_p);
void TextEditorFreeSnapshot(APTR snapshot_p);

/* Builds a document for an HTML view off the GUI thread: safe to call from
 * any thread. base_folder_s (or null) resolves relative resources. The
 * result goes to a view with MUIA_HTMLView_Prepared, or is released with
 * HTMLViewFreePrepared; null when memory is short. */
APTR HTMLViewPrepare(const char *html_s, const char *base_folder_s);
void HTMLViewFreePrepared(APTR prepared_p);

/* A document as `count` blocks of HTML, block i running from ends_p[i - 1]
 * (0 for the first) to ends_p[i] in html_s, for MUIA_HTMLView_Blocks: safe
 * to call from any thread. Shown together they are the document; each must
 * be whole (a heading, a paragraph, a whole list or table). Released with
 * HTMLViewFreeBlocks unless a view took it over; null when memory is short. */
APTR HTMLViewPrepareBlocks(const char *html_s, const size_t *ends_p, size_t count, const char *base_folder_s);
void HTMLViewFreeBlocks(APTR blocks_p);

#ifdef __cplusplus
}

template <typename... Args>
inline Object *MUI_NewObject(const char *class_name_s, Args... tags)
{
	platform_detail::TagList<Args...> list(tags...);
	return MUI_NewObjectA(class_name_s, list.items);
}

template <typename... Args>
inline Object *MUI_MakeObject(int32 type, Args... params)
{
	IPTR list[] = {platform_detail::ToIPTR(params)..., 0, 0};
	return MUI_MakeObjectA(type, list);
}
#endif

#endif
