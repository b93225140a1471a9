/* The link dialog. The two texts are the fields' own buffers, passed on at
 * every keystroke; a field never typed in stays null and Ok then inserts
 * nothing, while a field typed in and emptied gives an empty part. */
#include "hyperlink_editor_internal.h"

#include "debugging_utils.h"
#include "dialog_layout.h"
#include "gui.h"
#include "string_utils.h"

namespace {

HyperlinkEditorData *GetHyperlinkEditorData(Class *class_p, Object *object_p)
{
	return InstData<HyperlinkEditorData>(class_p, object_p);
}

Object *GetHyperlinkEditorObject(Object *hyperlink_editor_p)
{
	Object *text_label_p = MUI_MakeObject(MUIO_Label, "Text:", 0);
	Object *text_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "The text to show for the link",
		TAG_DONE);
	Object *url_label_p = MUI_MakeObject(MUIO_Label, "URL:", 0);
	Object *url_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "The address to link to",
		TAG_DONE);
	Object *parts[] = {text_label_p, text_p, url_label_p, url_p};
	Object *ok_p = AddDialogLayout(hyperlink_editor_p, parts, 4, nullptr, "link editor");
	if (!ok_p)
	{
		return nullptr;
	}

	IDoMethod(text_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, hyperlink_editor_p, 3, MUIM_Set, HEA_Text, MUIV_TriggerValue);
	IDoMethod(url_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, hyperlink_editor_p, 3, MUIM_Set, HEA_URL, MUIV_TriggerValue);
	IDoMethod(ok_p, MUIM_Notify, MUIA_Pressed, FALSE, hyperlink_editor_p, 1, HEM_Insert);

	return ok_p;
}

IPTR HyperlinkEditor_New(Class *class_p, Object *object_p, Msg msg_p)
{
	Object *hyperlink_editor_p = reinterpret_cast<Object *>(IDoSuperMethodA(class_p, object_p, msg_p));
	if (!hyperlink_editor_p)
	{
		DB_LOG("Failed to create the link editor's group\n");
		return 0;
	}
	HyperlinkEditorData *data_p = GetHyperlinkEditorData(class_p, hyperlink_editor_p);
	data_p->hed_text_editor_p = nullptr;
	data_p->hed_text_s = nullptr;
	data_p->hed_url_s = nullptr;

	if (!GetHyperlinkEditorObject(hyperlink_editor_p))
	{
		ICoerceMethod(class_p, hyperlink_editor_p, OM_DISPOSE);
		return 0;
	}
	return reinterpret_cast<IPTR>(hyperlink_editor_p);
}

IPTR HyperlinkEditor_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	/* The fields and buttons belong to the group and go with it. */
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR HyperlinkEditor_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	HyperlinkEditorData *data_p = GetHyperlinkEditorData(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case HEA_TextEditor:
			data_p->hed_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			break;
		case HEA_Text:
			data_p->hed_text_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case HEA_URL:
			data_p->hed_url_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
	return result;
}

/* TRUE when the last insertion was refused because the document's encoding
 * cannot hold one of the characters (a Latin-1 document). */
BOOL IsInsertUnencodable(Object *text_editor_p)
{
	IPTR error = MUIV_TextEditor_InsertError_None;
	GetAttr(MUIA_TextEditor_InsertError, text_editor_p, &error);
	return error == MUIV_TextEditor_InsertError_Unencodable ? TRUE : FALSE;
}

IPTR HyperlinkEditor_Insert(Class *class_p, Object *object_p)
{
	HyperlinkEditorData *data_p = GetHyperlinkEditorData(class_p, object_p);
	IPTR result = 0;
	if (data_p->hed_text_editor_p && data_p->hed_text_s && data_p->hed_url_s)
	{
		char *link_s = ConcatenateVarargsStrings("[", data_p->hed_text_s, "](", data_p->hed_url_s, ")", (const char *) nullptr);
		if (link_s)
		{
			/* The fields hold UTF-8 whatever the document's encoding. */
			result = IDoMethod(data_p->hed_text_editor_p, MUIM_TextEditor_InsertUTF8, link_s, MUIV_TextEditor_InsertText_Cursor);
			FreeCopiedString(link_s);
			if (!result && IsInsertUnencodable(data_p->hed_text_editor_p))
			{
				/* The window stays open, so that the user can change the
				 * fields; the document is left as it was. */
				ShowError("Insert Error", "Failed to insert link: the link holds characters that ISO-8859-1 cannot hold", "_Ok");
				return 0;
			}
		}
		else
		{
			DB_LOG("Failed to build the link\n");
		}
	}
	else
	{
		DB_LOG("Nothing to insert: editor %p, text %p, address %p\n", (void *) data_p->hed_text_editor_p,
			(const void *) data_p->hed_text_s, (const void *) data_p->hed_url_s);
	}
	RequestWindowClose(object_p);
	return result;
}

} // namespace

extern "C" {

IPTR HyperlinkEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return HyperlinkEditor_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return HyperlinkEditor_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return HyperlinkEditor_Set(class_p, object_p, msg_p);
	case HEM_Insert:
		return HyperlinkEditor_Insert(class_p, object_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitHyperlinkEditorClass(void)
{
	struct MUI_CustomClass *mui_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(HyperlinkEditorData), HyperlinkEditorDispatcher);
	if (!mui_class_p)
	{
		DB_LOG("Failed to create the link editor class\n");
	}
	return mui_class_p;
}

void FreeHyperlinkEditorClass(struct MUI_CustomClass *mui_class_p)
{
	if (mui_class_p && !MUI_DeleteCustomClass(mui_class_p))
	{
		DB_LOG("Failed to delete the link editor class\n");
	}
}

} // extern "C"
