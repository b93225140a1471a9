// The settings page. The widgets send every change straight into the
// preferences record through notifications on the page object; records
// handed over or loaded from a file flow back to the widgets without
// notifications, so nothing is echoed.
#include "settings_gadget_internal.h"

#include "debugging_utils.h"
#include "gui.h"
#include "prefs.h"
#include "settings_file.h"
#include "string_utils.h"

#include "platform/exec.h"
#include "platform/intuition.h"
#include "platform/utility.h"

namespace {

// The file name that both the Save and the Load requesters offer.
constexpr const char *S_SETTINGS_FILE_NAME_S = "scrivlet.settings";

// The widgets reached after the page is built. There is one settings page
// in the program.
Object *s_dialect_p = nullptr;
// Each check-mark pointer is also reached through S_OPTION_GADGETS, which holds its address, and
// the table fills and clears it; a new option needs both a pointer here and a row there.
Object *s_tables_cb_p = nullptr;
Object *s_task_lists_cb_p = nullptr;
Object *s_collapse_whitespace_cb_p = nullptr;
Object *s_strike_through_cb_p = nullptr;
Object *s_underline_span_cb_p = nullptr;
Object *s_latex_math_span_cb_p = nullptr;
Object *s_raw_html_blocks_cb_p = nullptr;
Object *s_raw_html_spans_cb_p = nullptr;
Object *s_indented_code_blocks_cb_p = nullptr;
Object *s_translate_entities_cb_p = nullptr;

// The entry order fixes the radio index: 0 is CommonMark and 1 is Github, the two values
// MSA_Dialect accepts, because the notification forwards the raw active index. The null ends the
// list.
const char *dialects_ss[] = {"CommonMark", "Github", nullptr};

// One check mark: where it is kept, its label and help, the attribute it
// sets on the page and the record field behind that attribute.
struct OptionGadget
{
	// The address of the file-scope pointer, so building the page and ForgetWidgets can write it
	// through the table.
	Object **og_check_mark_pp;
	const char *og_label_s;
	const char *og_help_s;
	// The attribute this check mark's notification sets on the page; MarkdownSettings_Set finds
	// the row by it and stores the value through og_field_p.
	uint32 og_attribute;
	uint32 MDPrefs::*og_field_p;
};

// The six extensions, then the four HTML options, in the order shown.
constexpr size_t S_NUM_EXTENSIONS = 6;
// The first S_NUM_EXTENSIONS rows go into the extensions group and the other four into the HTML
// group, so the rows must keep this order and S_NUM_OPTIONS must equal the table's length.
constexpr size_t S_NUM_OPTIONS = 10;

// With the size given, a missing row would be zero-filled, and its null og_check_mark_pp would be
// written through when the page is built.
const OptionGadget S_OPTION_GADGETS[S_NUM_OPTIONS] =
	{
		{&s_tables_cb_p, "Tables", "Enable support for tables", MSA_Tables, &MDPrefs::mdp_tables},
		{&s_task_lists_cb_p, "Task lists", "Enable support for task lists", MSA_TaskLists, &MDPrefs::mdp_task_lists},
		{&s_collapse_whitespace_cb_p, "Collapse whitespace", "Collapse non-trivial whitespace", MSA_CollapseWhitespace, &MDPrefs::mdp_collapse_whitespace},
		{&s_strike_through_cb_p, "Strike-through spans", "Enable strike-through span elements", MSA_StrikethroughSpans, &MDPrefs::mdp_strike_though_spans},
		{&s_underline_span_cb_p, "Underline spans", "Enable underline span elements", MSA_UnderlineSpans, &MDPrefs::mdp_underline_spans},
		{&s_latex_math_span_cb_p, "LaTeX maths", "Enable LaTeX-style mathematics span elements", MSA_LatexMaths, &MDPrefs::mdp_latex_maths},
		{&s_raw_html_blocks_cb_p, "Allow blocks", "Allow HTML block elements in the markdown source", MSA_HtmlBlocks, &MDPrefs::mdp_html_blocks},
		{&s_raw_html_spans_cb_p, "Allow spans", "Allow HTML span elements in the markdown source", MSA_HtmlSpans, &MDPrefs::mdp_html_spans},
		{&s_indented_code_blocks_cb_p, "Allow code blocks", "Allow indented code blocks in the markdown source", MSA_IndentedCodeBlocks, &MDPrefs::mdp_indented_code_blocks},
		{&s_translate_entities_cb_p, "Translate Entities", "Translate HTML entities", MSA_TranslateHtmlEntities, &MDPrefs::mdp_translate_html_entities},
};

// Walks the ten rows in turn; null means the tag is not an option attribute, so the caller falls
// through to the dialect and record cases.
const OptionGadget *FindOptionGadget(uint32 attribute)
{
	for (const OptionGadget &gadget : S_OPTION_GADGETS)
	{
		if (gadget.og_attribute == attribute)
		{
			return &gadget;
		}
	}
	return nullptr;
}

// Clears every widget pointer, so UpdateGadgetsFromPrefs, which checks each one for null, does
// nothing once the page is gone.
void ForgetWidgets()
{
	s_dialect_p = nullptr;
	for (const OptionGadget &gadget : S_OPTION_GADGETS)
	{
		*gadget.og_check_mark_pp = nullptr;
	}
}

// Disposes each non-null entry and nulls it, so arrays that are only partly filled after a failed
// creation can be passed whole.
void DisposeObjects(Object **objects_pp, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		if (objects_pp[i])
		{
			DisposeObject(objects_pp[i]);
			objects_pp[i] = nullptr;
		}
	}
}

// A framed, titled group of two columns, one label and check mark per row.
Object *MakeOptionsGroup(const char *title_s, Object **labels_pp, Object **check_marks_pp, size_t count)
{
	// Three header tags, two children per row and TAG_DONE; six rows use 3 + 12 + 1 = 16 of the 17
	// slots, so count must not exceed S_NUM_EXTENSIONS.
	struct TagItem tags[4 + 2 * S_NUM_EXTENSIONS + 1];
	size_t n = 0;

	tags[n++] = {MUIA_Frame, MUIV_Frame_Group};
	tags[n++] = {MUIA_FrameTitle, reinterpret_cast<IPTR>(title_s)};
	tags[n++] = {MUIA_Group_Columns, 2};
	for (size_t i = 0; i < count; ++i)
	{
		tags[n++] = {MUIA_Group_Child, reinterpret_cast<IPTR>(labels_pp[i])};
		tags[n++] = {MUIA_Group_Child, reinterpret_cast<IPTR>(check_marks_pp[i])};
	}
	tags[n] = {TAG_DONE, 0};

	return MUI_NewObjectA("Group.mui", tags);
}

} // namespace

extern "C" {

Object *GetSettingsObject(MDPrefs *prefs_p, Object *parent_p)
{
	Object *radio_p = MUI_NewObject("Radio.mui",
		MUIA_Frame, MUIV_Frame_Group,
		MUIA_FrameTitle, "MD Dialect",
		MUIA_Radio_Entries, dialects_ss,
		TAG_DONE);
	Object *labels_p[S_NUM_OPTIONS] = {};
	Object *check_marks_p[S_NUM_OPTIONS] = {};
	// Any null widget clears the flag, but the loop still makes the rest, so the cleanup below can
	// dispose whatever was made.
	bool widgets_made = radio_p != nullptr;

	for (size_t i = 0; i < S_NUM_OPTIONS; ++i)
	{
		labels_p[i] = MUI_MakeObject(MUIO_Label, S_OPTION_GADGETS[i].og_label_s, 0);
		check_marks_p[i] = MUI_MakeObject(MUIO_Checkmark, nullptr);
		widgets_made = widgets_made && labels_p[i] && check_marks_p[i];
	}

	Object *save_button_p = MUI_MakeObject(MUIO_Button, "\33I[5:TBimages:save] Save Settings");
	Object *load_button_p = MUI_MakeObject(MUIO_Button, "\33I[5:TBimages:open] Load Settings");

	// None of the objects belongs to a group yet, so each one made so far is disposed on its own.
	if (!widgets_made || !save_button_p || !load_button_p)
	{
		DB_LOG("Failed to create the settings widgets\n");
		DisposeObjects(&radio_p, 1);
		DisposeObjects(labels_p, S_NUM_OPTIONS);
		DisposeObjects(check_marks_p, S_NUM_OPTIONS);
		DisposeObjects(&save_button_p, 1);
		DisposeObjects(&load_button_p, 1);
		return nullptr;
	}

	/* A group that cannot be made disposes of the children it was given. */
	Object *extensions_p = MakeOptionsGroup("MD Extensions", labels_p, check_marks_p, S_NUM_EXTENSIONS);
	// The pointer offsets hand rows 6 to 9 to the HTML group.
	Object *html_options_p = MakeOptionsGroup("HTML Options", labels_p + S_NUM_EXTENSIONS,
		check_marks_p + S_NUM_EXTENSIONS, S_NUM_OPTIONS - S_NUM_EXTENSIONS);
	Object *options_row_p = MUI_NewObject("Group.mui",
		MUIA_Group_Horiz, TRUE,
		MUIA_Group_SameSize, FALSE,
		MUIA_Group_Child, radio_p,
		MUIA_Group_Child, extensions_p,
		MUIA_Group_Child, html_options_p,
		TAG_DONE);
	Object *buttons_row_p = MUI_NewObject("Group.mui",
		MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, save_button_p,
		MUIA_Group_Child, load_button_p,
		TAG_DONE);
	Object *frame_p = MUI_NewObject("Group.mui",
		MUIA_Frame, MUIV_Frame_Group,
		MUIA_FrameTitle, "MD4C conversion",
		MUIA_Group_Horiz, FALSE,
		MUIA_Group_Child, options_row_p,
		MUIA_Group_Child, buttons_row_p,
		TAG_DONE);

	if (!frame_p)
	{
		DB_LOG("Failed to create the settings page\n");
		return nullptr;
	}

	// The page is added only once all of it exists, so parent_p is untouched when creation fails.
	IDoMethod(parent_p, OM_ADDMEMBER, frame_p);

	// The widget pointers are stored only after a successful build, so they stay null when it
	// fails.
	s_dialect_p = radio_p;
	SetAttrs(s_dialect_p, MUIA_ShortHelp, "Choose which Markdown dialect to use", TAG_DONE);
	// Each change of the active entry sets MSA_Dialect on the page to the new index, and
	// MarkdownSettings_Set stores it in the record.
	IDoMethod(s_dialect_p, MUIM_Notify, MUIA_Radio_Active, MUIV_EveryTime,
		parent_p, 3, MUIM_Set, MSA_Dialect, MUIV_TriggerValue);

	for (size_t i = 0; i < S_NUM_OPTIONS; ++i)
	{
		const OptionGadget &gadget = S_OPTION_GADGETS[i];
		Object *check_mark_p = check_marks_p[i];

		*gadget.og_check_mark_pp = check_mark_p;
		SetAttrs(check_mark_p, MUIA_ShortHelp, gadget.og_help_s, TAG_DONE);
		/* Set before the notification exists, so it does not echo back. */
		SetAttrs(check_mark_p, MUIA_Selected, (prefs_p->*gadget.og_field_p) ? TRUE : FALSE, TAG_DONE);
		// Each toggle sets the row's attribute on the page to the new selected state, which
		// MarkdownSettings_Set writes into the record field.
		IDoMethod(check_mark_p, MUIM_Notify, MUIA_Selected, MUIV_EveryTime,
			parent_p, 3, MUIM_Set, gadget.og_attribute, MUIV_TriggerValue);
	}

	SetAttrs(save_button_p, MUIA_ShortHelp, "Save the current conversion settings", TAG_DONE);
	// Fires when the button is released (MUIA_Pressed going FALSE) and calls the page's own method
	// through its dispatcher.
	IDoMethod(save_button_p, MUIM_Notify, MUIA_Pressed, FALSE, parent_p, 1, MSM_SaveSettings);
	SetAttrs(load_button_p, MUIA_ShortHelp, "Load  conversion settings", TAG_DONE);
	IDoMethod(load_button_p, MUIM_Notify, MUIA_Pressed, FALSE, parent_p, 1, MSM_LoadSettings);

	return frame_p;
}

// Writes each value with MUIA_NoNotify so the notifications that feed the record do not fire back
// into it; widgets whose pointers are null are skipped.
void UpdateGadgetsFromPrefs(MDPrefs *prefs_p)
{
	if (!prefs_p)
	{
		return;
	}

	if (s_dialect_p)
	{
		/* Any dialect but Github converts as CommonMark, the first entry. */
		SetAttrs(s_dialect_p, MUIA_Radio_Active, (prefs_p->mdp_dialect == DI_GITHUB) ? 1 : 0, MUIA_NoNotify, TRUE, TAG_DONE);
	}

	for (const OptionGadget &gadget : S_OPTION_GADGETS)
	{
		if (*gadget.og_check_mark_pp)
		{
			SetAttrs(*gadget.og_check_mark_pp, MUIA_Selected, (prefs_p->*gadget.og_field_p) ? TRUE : FALSE,
				MUIA_NoNotify, TRUE, TAG_DONE);
		}
	}
}

} // extern "C"

namespace {

IPTR MarkdownSettings_New(Class *class_p, Object *object_p, Msg msg_p)
{
	MDPrefs *prefs_p = AllocateMDPrefs();

	if (!prefs_p)
	{
		DB_LOG("Failed to allocate the preferences\n");
		return 0;
	}

	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);

	if (!result)
	{
		DB_LOG("Failed to create the settings group\n");
		FreeMDPrefs(prefs_p);
		return 0;
	}

	Object *new_p = reinterpret_cast<Object *>(result);
	MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, new_p);

	data_p->msd_prefs_p = prefs_p;

	// Passes the new object as parent, so the page is built inside this group.
	if (!GetSettingsObject(prefs_p, new_p))
	{
		/* Disposing through this class also releases the record. */
		ICoerceMethod(class_p, new_p, OM_DISPOSE);
		return 0;
	}

	return result;
}

// The widget pointers are cleared here because the widgets are children that the superclass call
// disposes of next.
IPTR MarkdownSettings_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);

	FreeMDPrefs(data_p->msd_prefs_p);
	data_p->msd_prefs_p = nullptr;
	ForgetWidgets();

	return IDoSuperMethodA(class_p, object_p, msg_p);
}

// The superclass handles its own tags first; then every tag is checked against the options, the
// dialect and the record.
IPTR MarkdownSettings_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;

	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		const OptionGadget *gadget_p = FindOptionGadget(tag_p->ti_Tag);

		if (gadget_p)
		{
			// Only 0 or 1 is stored, so the option fields stay 0 or 1; other values are logged and
			// dropped.
			if (tag_p->ti_Data == 0 || tag_p->ti_Data == 1)
			{
				data_p->msd_prefs_p->*gadget_p->og_field_p = static_cast<uint32>(tag_p->ti_Data);
			}
			else
			{
				DB_LOG("Ignoring %lu for option attribute 0x%lX\n", (unsigned long) tag_p->ti_Data, (unsigned long) tag_p->ti_Tag);
			}
			// Option attributes are not among the switch's cases, so the switch is skipped.
			continue;
		}

		switch (tag_p->ti_Tag)
		{
		case MSA_Dialect:
			if (tag_p->ti_Data == DI_COMMON_MARK || tag_p->ti_Data == DI_GITHUB)
			{
				data_p->msd_prefs_p->mdp_dialect = static_cast<uint32>(tag_p->ti_Data);
			}
			else
			{
				DB_LOG("Ignoring unknown dialect %lu\n", (unsigned long) tag_p->ti_Data);
			}
			break;

		case MSA_Prefs:
		{
			MDPrefs *prefs_p = reinterpret_cast<MDPrefs *>(tag_p->ti_Data);

			if (!prefs_p)
			{
				/* The page always holds a record. */
				DB_LOG("Ignoring a null preferences record\n");
			}
			else
			{
				// Adopting a different record frees the one held and takes ownership of the new
				// one. Passing the held record again only refreshes the widgets.
				if (prefs_p != data_p->msd_prefs_p)
				{
					FreeMDPrefs(data_p->msd_prefs_p);
					data_p->msd_prefs_p = prefs_p;
				}
				UpdateGadgetsFromPrefs(prefs_p);
			}
			break;
		}

		default:
			break;
		}
	}

	return result;
}

IPTR MarkdownSettings_Get(Class *class_p, Object *object_p, Msg msg_p)
{
	struct opGet *get_p = reinterpret_cast<struct opGet *>(msg_p);

	// Only MSA_Prefs is answered here. The pointer is both stored and returned, and the page keeps
	// ownership of the record.
	if (get_p->opg_AttrID == MSA_Prefs)
	{
		MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);
		IPTR value = reinterpret_cast<IPTR>(data_p->msd_prefs_p);

		*get_p->opg_Storage = value;
		return value;
	}

	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR MarkdownSettings_Save(Class *class_p, Object *object_p)
{
	MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);
	char *path_s = RequestFilename(TRUE, "Save conversion settings", nullptr, S_SETTINGS_FILE_NAME_S);
	BOOL success_flag = FALSE;

	if (path_s)
	{
		// A cancelled requester gives a null path, so the method returns 0 without any message.
		success_flag = SaveMDPrefs(data_p->msd_prefs_p, path_s);

		if (!success_flag)
		{
			/* The old file is kept whole; the user must know the new
			 * settings are not in it, as with a Markdown save. */
			ShowSaveError(path_s);
		}

		FreeCopiedString(path_s);
	}

	return success_flag;
}

IPTR MarkdownSettings_Load(Class *class_p, Object *object_p)
{
	MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);
	char *path_s = RequestFilename(FALSE, "Load conversion settings", nullptr, S_SETTINGS_FILE_NAME_S);
	BOOL success_flag = FALSE;

	if (path_s)
	{
		// Merges into the held record in place: members that are missing or wrongly typed keep
		// their values, and LoadMDPrefs shows its own error when it fails.
		success_flag = LoadMDPrefs(data_p->msd_prefs_p, path_s);
		FreeCopiedString(path_s);
	}

	return success_flag;
}

} // namespace

extern "C" {

IPTR MarkdownSettingsDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return MarkdownSettings_New(class_p, object_p, msg_p);

	case OM_DISPOSE:
		return MarkdownSettings_Dispose(class_p, object_p, msg_p);

	case OM_SET:
	// OM_UPDATE shares the set path, so attributes that arrive from notifications are handled like
	// direct sets.
	case OM_UPDATE:
		return MarkdownSettings_Set(class_p, object_p, msg_p);

	case OM_GET:
		return MarkdownSettings_Get(class_p, object_p, msg_p);

	case MSM_SaveSettings:
		return MarkdownSettings_Save(class_p, object_p);

	case MSM_LoadSettings:
	{
		IPTR result = MarkdownSettings_Load(class_p, object_p);

		// A failed load leaves the record unchanged, so only a successful one is shown on the
		// widgets.
		if (result)
		{
			MarkdownSettingsData *data_p = InstData<MarkdownSettingsData>(class_p, object_p);
			UpdateGadgetsFromPrefs(data_p->msd_prefs_p);
		}
		return result;
	}

	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitMarkdownSettingsClass(void)
{
	// The instance data holds only the record pointer; the Group.mui superclass lays out the
	// children.
	return MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(MarkdownSettingsData), MarkdownSettingsDispatcher);
}

void FreeMarkdownSettingsClass(struct MUI_CustomClass *mui_class_p)
{
	MUI_DeleteCustomClass(mui_class_p);
}

} // extern "C"
