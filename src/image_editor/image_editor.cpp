/* The image dialog. The three texts are the fields' own buffers, passed on
 * at every keystroke. Path and Alt are required: while either field has never
 * been typed in, Ok inserts nothing. The title part appears as soon as the
 * Title field has been changed once, even when it was emptied again. */
#include "image_editor_internal.h"

#include "debugging_utils.h"
#include "dialog_layout.h"
#include "gui.h"
#include "string_utils.h"

namespace {

ImageEditorData *GetImageEditorData(Class *class_p, Object *object_p)
{
	return InstData<ImageEditorData>(class_p, object_p);
}

Object *GetImageEditorObject(Object *image_editor_p)
{
	Object *path_label_p = MUI_MakeObject(MUIO_Label, "Path:", 0);
	Object *path_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "Path to the image.",
		TAG_DONE);
	Object *alt_label_p = MUI_MakeObject(MUIO_Label, "Alt:", 0);
	Object *alt_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "The alternative text for the image",
		TAG_DONE);
	Object *title_label_p = MUI_MakeObject(MUIO_Label, "Title:", 0);
	Object *title_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_ShortHelp, "An optional title for the image",
		TAG_DONE);
	Object *parts[] = {path_label_p, path_p, alt_label_p, alt_p, title_label_p, title_p};
	Object *ok_p = AddDialogLayout(image_editor_p, parts, 6, nullptr, "image editor");
	if (!ok_p)
	{
		return nullptr;
	}

	IDoMethod(path_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, image_editor_p, 3, MUIM_Set, IEA_Path, MUIV_TriggerValue);
	IDoMethod(alt_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, image_editor_p, 3, MUIM_Set, IEA_Alt, MUIV_TriggerValue);
	IDoMethod(title_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, image_editor_p, 3, MUIM_Set, IEA_Title, MUIV_TriggerValue);
	IDoMethod(ok_p, MUIM_Notify, MUIA_Pressed, FALSE, image_editor_p, 1, IEM_Insert);

	return ok_p;
}

IPTR ImageEditor_New(Class *class_p, Object *object_p, Msg msg_p)
{
	Object *image_editor_p = reinterpret_cast<Object *>(IDoSuperMethodA(class_p, object_p, msg_p));
	if (!image_editor_p)
	{
		DB_LOG("Failed to create the image editor's group\n");
		return 0;
	}
	ImageEditorData *data_p = GetImageEditorData(class_p, image_editor_p);
	data_p->ied_text_editor_p = nullptr;
	data_p->ied_path_s = nullptr;
	data_p->ied_alt_s = nullptr;
	data_p->ied_title_s = nullptr;

	if (!GetImageEditorObject(image_editor_p))
	{
		ICoerceMethod(class_p, image_editor_p, OM_DISPOSE);
		return 0;
	}
	return reinterpret_cast<IPTR>(image_editor_p);
}

IPTR ImageEditor_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	/* The fields and buttons belong to the group and go with it. */
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR ImageEditor_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	ImageEditorData *data_p = GetImageEditorData(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case IEA_TextEditor:
			data_p->ied_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			break;
		case IEA_Path:
			data_p->ied_path_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case IEA_Alt:
			data_p->ied_alt_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case IEA_Title:
			data_p->ied_title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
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

IPTR ImageEditor_Insert(Class *class_p, Object *object_p)
{
	ImageEditorData *data_p = GetImageEditorData(class_p, object_p);
	IPTR result = 0;
	if (data_p->ied_text_editor_p && data_p->ied_path_s && data_p->ied_alt_s)
	{
		char *reference_s = nullptr;
		if (data_p->ied_title_s)
		{
			reference_s = ConcatenateVarargsStrings("![", data_p->ied_alt_s, "](", data_p->ied_path_s, " \"", data_p->ied_title_s, "\")", (const char *) nullptr);
		}
		else
		{
			reference_s = ConcatenateVarargsStrings("![", data_p->ied_alt_s, "](", data_p->ied_path_s, ")", (const char *) nullptr);
		}
		if (reference_s)
		{
			/* The fields hold UTF-8 whatever the document's encoding. */
			result = IDoMethod(data_p->ied_text_editor_p, MUIM_TextEditor_InsertUTF8, reference_s, MUIV_TextEditor_InsertText_Cursor);
			FreeCopiedString(reference_s);
			if (!result && IsInsertUnencodable(data_p->ied_text_editor_p))
			{
				/* The window stays open, so that the user can change the
				 * fields; the document is left as it was. */
				ShowError("Insert Error", "Failed to insert image: the image reference holds characters that ISO-8859-1 cannot hold", "_Ok");
				return 0;
			}
		}
		else
		{
			DB_LOG("Failed to build the image reference\n");
		}
	}
	else
	{
		DB_LOG("Nothing to insert: editor %p, path %p, alternative text %p\n", (void *) data_p->ied_text_editor_p,
			(const void *) data_p->ied_path_s, (const void *) data_p->ied_alt_s);
	}
	RequestWindowClose(object_p);
	return result;
}

} // namespace

extern "C" {

IPTR ImageEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return ImageEditor_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return ImageEditor_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return ImageEditor_Set(class_p, object_p, msg_p);
	case IEM_Insert:
		return ImageEditor_Insert(class_p, object_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitImageEditorClass(void)
{
	struct MUI_CustomClass *mui_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(ImageEditorData), ImageEditorDispatcher);
	if (!mui_class_p)
	{
		DB_LOG("Failed to create the image editor class\n");
	}
	return mui_class_p;
}

void FreeImageEditorClass(struct MUI_CustomClass *mui_class_p)
{
	if (mui_class_p && !MUI_DeleteCustomClass(mui_class_p))
	{
		DB_LOG("Failed to delete the image editor class\n");
	}
}

} // extern "C"
