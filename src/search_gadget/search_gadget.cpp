/* The search gadget. Every change of its fields reaches the gadget at once as
 * an attribute; Ok turns the current choices into the text widget's search
 * flags. */
#include "search_gadget_internal.h"

#include "debugging_utils.h"
#include "dialog_layout.h"
#include "gui.h"

namespace {

// The entries' order gives the cycle's active index, which reaches SGA_SearchFrom as its value.
// The null ends the list.
const char *S_SEARCH_FROM_ENTRIES[] = {"Cursor", "Top", nullptr};

SearchGadgetData *GetSearchGadgetData(Class *class_p, Object *object_p)
{
	return InstData<SearchGadgetData>(class_p, object_p);
}

/* The field's text is UTF-8, so the limit counts characters, not bytes: a
 * continuation byte does not start a character. */
size_t GetCharacterCount(const char *text_s)
{
	// Counts every byte that is not a continuation byte (10xxxxxx). For example, "aé" is the bytes
	// 61 C3 A9; only A9 is skipped, giving 2.
	size_t count = 0;
	for (const unsigned char *c_p = reinterpret_cast<const unsigned char *>(text_s); *c_p; ++c_p)
	{
		if ((*c_p & 0xC0u) != 0x80u)
		{
			++count;
		}
	}
	return count;
}

// Builds the fields, routes each one's changes to the gadget's own attributes, and returns the
// button that starts a search, or null when a part could not be made.
Object *GetSearchGadgetObject(Object *search_gadget_p)
{
	Object *text_label_p = MUI_MakeObject(MUIO_Label, "Text:", 0);
	Object *text_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "The text to search for.",
		TAG_DONE);
	Object *from_label_p = MUI_MakeObject(MUIO_Label, "From:", 0);
	Object *from_p = MUI_NewObject("Cycle.mui",
		MUIA_Cycle_Entries, S_SEARCH_FROM_ENTRIES,
		MUIA_ShortHelp, "Search from the current cursor position or from the top.",
		TAG_DONE);
	Object *case_label_p = MUI_MakeObject(MUIO_Label, "Case sensitive?:", 0);
	Object *case_p = MUI_MakeObject(MUIO_Checkmark, (const char *) nullptr);
	Object *backwards_label_p = MUI_MakeObject(MUIO_Label, "Search Backwards?:", 0);
	Object *backwards_p = MUI_MakeObject(MUIO_Checkmark, (const char *) nullptr);
	Object *options_p = MUI_NewObject("Group.mui",
		MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, case_label_p,
		MUIA_Group_Child, case_p,
		MUIA_Group_Child, backwards_label_p,
		MUIA_Group_Child, backwards_p,
		TAG_DONE);
	Object *parts[] = {text_label_p, text_p, from_label_p, from_p};
	// Only a failed options group is handled here. The four loose parts belong to no group yet, so
	// they are disposed of one by one.
	if (!options_p)
	{
		/* The options' group disposed of its own parts. */
		DB_LOG("Failed to create the search gadget's options\n");
		for (Object *part_p : parts)
		{
			DisposeObject(part_p);
		}
		return nullptr;
	}
	// Places the four parts and the options in the gadget. Its result is the button whose release
	// starts the search.
	Object *ok_p = AddDialogLayout(search_gadget_p, parts, 4, options_p, "search gadget");
	if (!ok_p)
	{
		return nullptr;
	}
	SetAttrs(case_p, MUIA_ShortHelp, "Do a case-senstive search.", TAG_DONE);
	SetAttrs(backwards_p, MUIA_ShortHelp, "Search backwards", TAG_DONE);

	// Each notification calls MUIM_Set on the gadget with the field's new value, which
	// SearchGadget_Set stores. The gadget therefore holds the current choices without reading the
	// fields at search time.
	IDoMethod(text_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, search_gadget_p, 3, MUIM_Set, SGA_Text, MUIV_TriggerValue);
	IDoMethod(from_p, MUIM_Notify, MUIA_Cycle_Active, MUIV_EveryTime, search_gadget_p, 3, MUIM_Set, SGA_SearchFrom, MUIV_TriggerValue);
	IDoMethod(case_p, MUIM_Notify, MUIA_Selected, MUIV_EveryTime, search_gadget_p, 3, MUIM_Set, SGA_CaseSensitive, MUIV_TriggerValue);
	IDoMethod(backwards_p, MUIM_Notify, MUIA_Selected, MUIV_EveryTime, search_gadget_p, 3, MUIM_Set, SGA_Backwards, MUIV_TriggerValue);
	// Fires when the button is let go, that is, when MUIA_Pressed becomes FALSE.
	IDoMethod(ok_p, MUIM_Notify, MUIA_Pressed, FALSE, search_gadget_p, 1, SGM_Search);

	return ok_p;
}

IPTR SearchGadget_New(Class *class_p, Object *object_p, Msg msg_p)
{
	// The superclass builds the group first; the instance data exists only once that succeeds.
	Object *search_gadget_p = reinterpret_cast<Object *>(IDoSuperMethodA(class_p, object_p, msg_p));
	if (!search_gadget_p)
	{
		DB_LOG("Failed to create the search gadget's group\n");
		return 0;
	}
	SearchGadgetData *data_p = GetSearchGadgetData(class_p, search_gadget_p);
	data_p->sgd_text_editor_p = nullptr;
	data_p->sgd_text_s = nullptr;
	data_p->sgd_search_from = FROM_CURSOR;
	data_p->sgd_search_backwards_flag = FALSE;
	data_p->sgd_case_sensitive_flag = FALSE;
	// No choice of Top has been made yet, so no search starts from the top until one is.
	data_p->sgd_fresh_search_flag = FALSE;

	if (!GetSearchGadgetObject(search_gadget_p))
	{
		// Coercing OM_DISPOSE runs this class's dispose path, releasing the group and whatever was
		// already added to it.
		ICoerceMethod(class_p, search_gadget_p, OM_DISPOSE);
		return 0;
	}
	return reinterpret_cast<IPTR>(search_gadget_p);
}

IPTR SearchGadget_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	/* The fields and buttons belong to the group and go with it. */
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

/* Boolean attributes take exactly 1 and 0; anything else leaves the flag. */
void SetFlag(BOOL *flag_p, IPTR value)
{
	if (value == 1)
	{
		*flag_p = TRUE;
	}
	else if (value == 0)
	{
		*flag_p = FALSE;
	}
}

IPTR SearchGadget_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	// The superclass handles the same tag list first, and its result is the one returned.
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	SearchGadgetData *data_p = GetSearchGadgetData(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case SGA_Text:
			// The field's contents pointer is stored as given, not copied.
			data_p->sgd_text_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case SGA_SearchFrom:
			// Any value other than these two choices leaves the setting unchanged.
			if (tag_p->ti_Data == FROM_CURSOR)
			{
				data_p->sgd_search_from = FROM_CURSOR;
			}
			else if (tag_p->ti_Data == FROM_TOP)
			{
				data_p->sgd_search_from = FROM_TOP;
				// Each choice of Top arms one search from the top. Choosing Cursor does not disarm
				// it, but the flag is used only while Top is chosen.
				data_p->sgd_fresh_search_flag = TRUE;
			}
			break;
		case SGA_CaseSensitive:
			SetFlag(&data_p->sgd_case_sensitive_flag, tag_p->ti_Data);
			break;
		case SGA_TextEditor:
			data_p->sgd_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			break;
		case SGA_Backwards:
			SetFlag(&data_p->sgd_search_backwards_flag, tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
	return result;
}

IPTR SearchGadget_Search(Class *class_p, Object *object_p)
{
	SearchGadgetData *data_p = GetSearchGadgetData(class_p, object_p);
	// The checks run in this order: missing text is only logged, overlong text warns the user, and
	// a missing editor is only logged. Each one returns 0.
	if (!data_p->sgd_text_s)
	{
		DB_LOG("No search text yet\n");
		return 0;
	}
	if (GetCharacterCount(data_p->sgd_text_s) > S_SEARCH_MAX_CHARACTERS)
	{
		ShowWarning("Search Error", "The search string must be a maximum of 120 characters.", "_Ok");
		return 0;
	}
	if (!data_p->sgd_text_editor_p)
	{
		DB_LOG("No text editor to search\n");
		return 0;
	}

	uint32 flags = 0;
	if (data_p->sgd_search_from == FROM_TOP && data_p->sgd_fresh_search_flag)
	{
		/* Only the first search after choosing "Top" starts there; the
		 * following ones go on from the match it found. */
		flags |= MUIF_TextEditor_Search_FromTop;
		data_p->sgd_fresh_search_flag = FALSE;
	}
	if (data_p->sgd_case_sensitive_flag)
	{
		flags |= MUIF_TextEditor_Search_CaseSensitive;
	}
	if (data_p->sgd_search_backwards_flag)
	{
		flags |= MUIF_TextEditor_Search_Backwards;
	}

	// Returns 1 when the editor finds the text; otherwise the user is told, and 0 is returned.
	if (IDoMethod(data_p->sgd_text_editor_p, MUIM_TextEditor_Search, data_p->sgd_text_s, flags))
	{
		return 1;
	}
	ShowInformation("Search", "String not found", "_Ok");
	return 0;
}

} // namespace

extern "C" {

IPTR SearchGadgetDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return SearchGadget_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return SearchGadget_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	// OM_UPDATE carries a tag list like OM_SET's and is handled the same way.
	case OM_UPDATE:
		return SearchGadget_Set(class_p, object_p, msg_p);
	case SGM_Search:
		return SearchGadget_Search(class_p, object_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitSearchGadgetClass(void)
{
	// A subclass of Group.mui with room for a SearchGadgetData in each object.
	struct MUI_CustomClass *mui_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(SearchGadgetData), SearchGadgetDispatcher);
	if (!mui_class_p)
	{
		DB_LOG("Failed to create the search gadget class\n");
	}
	return mui_class_p;
}

void FreeSearchGadgetClass(struct MUI_CustomClass *mui_class_p)
{
	// A null class is ignored, and a failed deletion is only logged.
	if (mui_class_p && !MUI_DeleteCustomClass(mui_class_p))
	{
		DB_LOG("Failed to delete the search gadget class\n");
	}
}

} // extern "C"
