/* The information strip: "Row:", "Column:" and "Changed?:" under the editor.
 * The text widget counts rows and columns from 0; people count from 1, so
 * the fields show the widget's values plus one. Every notification does a
 * fixed amount of work (one number to text, one field set), so moving the
 * cursor stays immediate however long the document is. */
#include "info_gadget_internal.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/exec.h"

namespace {

/* The program has one information strip; its display objects live here. */
Object *s_row_string_p = nullptr;
Object *s_column_string_p = nullptr;
Object *s_changed_checkmark_p = nullptr;

Object *MakeNumberField(uint32 value)
{
	/* Read-only: the user reads the cursor position here but cannot type. */
	return MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_String_Accept, "",
		MUIA_String_Integer, value,
		MUIA_BetterString_NoInput, TRUE,
		TAG_DONE);
}

/* Shows value + 1 in the field; the field keeps its contents when the text
 * cannot be made. */
void ShowOneBased(Object *field_p, uint32 value)
{
	if (!field_p)
	{
		return;
	}
	char *text_s = ConvertUnsignedIntegerToString(value + 1);
	if (!text_s)
	{
		DB_LOG("Failed to make the text for %lu\n", static_cast<unsigned long>(value) + 1);
		return;
	}
	SetAttrs(field_p, MUIA_String_Contents, text_s, TAG_DONE);
	FreeCopiedString(text_s);
}

void ObserveTextEditor(Object *object_p, InfoGadgetData *igd_p, Object *editor_p)
{
	igd_p->igd_text_editor_p = editor_p;
	if (!editor_p)
	{
		return;
	}
	IDoMethod(editor_p, MUIM_Notify, MUIA_TextEditor_HasChanged, MUIV_EveryTime,
		object_p, 3, MUIM_Set, IGA_Changed, MUIV_TriggerValue);
	IDoMethod(editor_p, MUIM_Notify, MUIA_TextEditor_CursorY, MUIV_EveryTime,
		object_p, 3, MUIM_Set, IGA_Row, MUIV_TriggerValue);
	IDoMethod(editor_p, MUIM_Notify, MUIA_TextEditor_CursorX, MUIV_EveryTime,
		object_p, 3, MUIM_Set, IGA_Column, MUIV_TriggerValue);
}

void ShowChanged(InfoGadgetData *igd_p, IPTR value)
{
	if (value != TRUE && value != FALSE)
	{
		return;
	}
	igd_p->igd_changed = value ? TRUE : FALSE;
	if (s_changed_checkmark_p)
	{
		SetAttrs(s_changed_checkmark_p, MUIA_Selected, igd_p->igd_changed, TAG_DONE);
	}
}

IPTR InfoGadget_New(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (!result)
	{
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	InfoGadgetData *igd_p = InstData<InfoGadgetData>(class_p, new_p);
	igd_p->igd_text_editor_p = nullptr;
	igd_p->igd_num_rows = 1;
	igd_p->igd_num_columns = 1;
	igd_p->igd_changed = FALSE;
	if (!GetInfoGadgetObject(new_p, igd_p))
	{
		DB_LOG("Failed to build the information gadget\n");
		ICoerceMethod(class_p, new_p, OM_DISPOSE);
		return 0;
	}
	return result;
}

IPTR InfoGadget_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	/* The group disposes of the display objects; forget them first. */
	s_row_string_p = nullptr;
	s_column_string_p = nullptr;
	s_changed_checkmark_p = nullptr;
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR InfoGadget_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	InfoGadgetData *igd_p = InstData<InfoGadgetData>(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case IGA_TextEditor:
			ObserveTextEditor(object_p, igd_p, reinterpret_cast<Object *>(tag_p->ti_Data));
			break;
		case IGA_Column:
			ShowOneBased(s_column_string_p, static_cast<uint32>(tag_p->ti_Data));
			break;
		case IGA_Row:
			ShowOneBased(s_row_string_p, static_cast<uint32>(tag_p->ti_Data));
			break;
		case IGA_Changed:
			ShowChanged(igd_p, tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
	return result;
}

} // namespace

extern "C" {

Object *GetInfoGadgetObject(Object *parent_p, InfoGadgetData *igd_p)
{
	Object *row_label_p = MUI_MakeObject(MUIO_Label, "Row:", 0);
	Object *row_string_p = MakeNumberField(igd_p->igd_num_rows);
	Object *column_label_p = MUI_MakeObject(MUIO_Label, "Column:", 0);
	Object *column_string_p = MakeNumberField(igd_p->igd_num_columns);
	Object *changed_label_p = MUI_MakeObject(MUIO_Label, "Changed?:", 0);
	Object *changed_checkmark_p = MUI_MakeObject(MUIO_Checkmark, static_cast<const char *>(nullptr));
	Object *elements[] = {row_label_p, row_string_p, column_label_p, column_string_p, changed_label_p, changed_checkmark_p};
	for (Object *element_p : elements)
	{
		if (!element_p)
		{
			for (Object *made_p : elements)
			{
				MUI_DisposeObject(made_p);
			}
			return nullptr;
		}
	}
	Object *group_p = MUI_NewObject("Group.mui",
		MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, row_label_p,
		MUIA_Group_Child, row_string_p,
		MUIA_Group_Child, column_label_p,
		MUIA_Group_Child, column_string_p,
		MUIA_Group_Child, changed_label_p,
		MUIA_Group_Child, changed_checkmark_p,
		TAG_DONE);
	if (!group_p)
	{
		/* A group that fails disposes of the children it was given. */
		return nullptr;
	}
	IDoMethod(parent_p, OM_ADDMEMBER, group_p);
	s_row_string_p = row_string_p;
	s_column_string_p = column_string_p;
	s_changed_checkmark_p = changed_checkmark_p;
	SetAttrs(row_string_p, MUIA_ShortHelp, "Current row of cursor.", TAG_DONE);
	SetAttrs(column_string_p, MUIA_ShortHelp, "Current column of cursor ", TAG_DONE);
	SetAttrs(changed_checkmark_p, MUIA_ShortHelp, "Has the text been changed since the last save?", TAG_DONE);
	/* The mark shows a state; clicking it must not change that state. */
	SetAttrs(changed_checkmark_p, MUIA_Disabled, TRUE, TAG_DONE);
	return group_p;
}

IPTR InfoGadgetDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return InfoGadget_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return InfoGadget_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return InfoGadget_Set(class_p, object_p, msg_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitInfoGadgetClass(void)
{
	struct MUI_CustomClass *mcc_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr,
		sizeof(InfoGadgetData), InfoGadgetDispatcher);
	if (!mcc_p)
	{
		DB_LOG("Failed to create the information gadget class\n");
	}
	return mcc_p;
}

void FreeInfoGadgetClass(struct MUI_CustomClass *mcc_p)
{
	if (mcc_p && !MUI_DeleteCustomClass(mcc_p))
	{
		DB_LOG("Failed to delete the information gadget class\n");
	}
}

} // extern "C"
