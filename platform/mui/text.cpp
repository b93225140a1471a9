// "Text.mui": a label. The contents and the text put in front of them
// (`MUIA_Text_PreParse`, usually alignment escapes) are kept as the
// program's bytes; the label shows them with the toolkit's text escapes.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"
#include "text_escapes.h"

#include <QLabel>

namespace {

struct TextData
{
	char *td_contents_s; // owned copy (FreeVec), or null
	char *td_preparse_s; // owned copy (FreeVec), or null
	IPTR td_key_marker;  // 0, or the character that marks the key letter
};

Class *s_text_class_p = nullptr;

void ShowText(Object *object_p, TextData *data_p)
{
	QLabel *label_p = qobject_cast<QLabel *>(AreaGetWidget(object_p));
	if (!label_p)
	{
		return;
	}
	QString text = MuiText(data_p->td_preparse_s) + MuiText(data_p->td_contents_s);
	MuiTextParts parts = MuiParseText(text, data_p->td_key_marker ? QChar(static_cast<char16_t>(data_p->td_key_marker)) : QChar());
	label_p->setAlignment(parts.mtp_align | Qt::AlignVCenter);
	if (parts.mtp_rich_flag)
	{
		label_p->setTextFormat(Qt::RichText);
		// Spaces in a label are meant as they stand, also in rich text.
		label_p->setText(QLatin1String("<span style=\"white-space:pre\">") + parts.mtp_html + QLatin1String("</span>"));
	}
	else
	{
		label_p->setTextFormat(Qt::PlainText);
		label_p->setText(parts.mtp_plain);
	}
}

// Replaces an owned copy; on a shortage the old text stays and FALSE is returned.
BOOL ReplaceCopy(char **copy_pp, const char *text_s)
{
	char *new_s = nullptr;
	if (text_s)
	{
		new_s = GadgetCopyString(text_s);
		if (!new_s)
		{
			DB_LOG("Out of memory copying a label text\n");
			return FALSE;
		}
	}
	FreeVec(*copy_pp);
	*copy_pp = new_s;
	return TRUE;
}

BOOL ApplyTextTags(TextData *data_p, struct TagItem *tags)
{
	BOOL changed_flag = FALSE;
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Text_Contents:
			ReplaceCopy(&data_p->td_contents_s, reinterpret_cast<const char *>(tag_p->ti_Data));
			changed_flag = TRUE;
			break;
		case MUIA_Text_PreParse:
			ReplaceCopy(&data_p->td_preparse_s, reinterpret_cast<const char *>(tag_p->ti_Data));
			changed_flag = TRUE;
			break;
		case MUIA_Text_HiCharIdx:
			data_p->td_key_marker = tag_p->ti_Data;
			changed_flag = TRUE;
			break;
		default:
			break;
		}
	}
	return changed_flag;
}

IPTR TextDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (!result)
		{
			return 0;
		}
		Object *new_p = reinterpret_cast<Object *>(result);
		TextData *data_p = InstData<TextData>(class_p, new_p);
		AreaSetWidget(new_p, new QLabel());
		ApplyTextTags(data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		ShowText(new_p, data_p);
		return result;
	}
	case OM_DISPOSE:
	{
		TextData *data_p = InstData<TextData>(class_p, object_p);
		FreeVec(data_p->td_contents_s);
		FreeVec(data_p->td_preparse_s);
		data_p->td_contents_s = nullptr;
		data_p->td_preparse_s = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		TextData *data_p = InstData<TextData>(class_p, object_p);
		if (ApplyTextTags(data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList))
		{
			ShowText(object_p, data_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		TextData *data_p = InstData<TextData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_Text_Contents:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->td_contents_s ? data_p->td_contents_s : "");
			return TRUE;
		case MUIA_Text_PreParse:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->td_preparse_s);
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterTextClass()
{
	if (!s_text_class_p)
	{
		s_text_class_p = MuiMakePublicClass("Text.mui", GetAreaClass(), sizeof(TextData), TextDispatcher);
	}
}
