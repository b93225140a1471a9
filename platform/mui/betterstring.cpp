// "BetterString.mcc": a one-line string field.
//
// The contents (`MUIA_String_Contents`) live in a buffer that the field owns:
// reading them gives a pointer to that buffer, valid until the next change.
// The buffer always holds the field's text as bytes: what the program set,
// byte for byte, or the UTF-8 of what the user typed. Every change the user
// makes (a keystroke, a paste, a cut) updates the buffer and sets
// `MUIA_String_Contents` to it, so every keystroke notifies; a program's set
// shows the bytes without echoing back.
//
// Input rules apply to what the user types or pastes, never to what the
// program sets: `MUIA_String_Accept` (only these characters; null for all),
// `MUIA_String_Reject` (never these), `MUIA_String_MaxLen` (the size of a
// buffer with its terminating NUL, so at most MaxLen - 1 bytes; 0 for no
// limit) and `MUIA_BetterString_NoInput` (read-only: nothing can be typed).
// `MUIA_String_Integer` reads and writes the contents as a decimal number.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct StringData
{
	char *sd_contents_s; // the owned buffer (FreeVec), never null after creation
	uint32 sd_capacity;  // its size in bytes
};

Class *s_string_class_p = nullptr;

constexpr uint32 S_MIN_CAPACITY = 64;

// Decides what a user's edit may put into the field. The line edit asks it
// about every edit with the whole new text; the part that is new compared
// with the text before is checked against the rules, and characters that the
// rules refuse are left out (a paste keeps what it may keep). An edit that
// would bring nothing allowed is refused whole, so that a refused keystroke
// leaves the field, its selection included, as it was.
class InputFilter : public QValidator
{
public:
	explicit InputFilter(QObject *parent_p)
		: QValidator(parent_p)
	{
	}

	State validate(QString &input, int &pos) const override
	{
		if (if_bypass_flag)
		{
			return Acceptable;
		}
		if (if_no_input_flag)
		{
			return input == if_last ? Acceptable : Invalid;
		}
		const qsizetype old_length = if_last.size();
		const qsizetype new_length = input.size();
		qsizetype prefix = 0;
		while (prefix < old_length && prefix < new_length && input.at(prefix) == if_last.at(prefix))
		{
			++prefix;
		}
		qsizetype suffix = 0;
		while (suffix < old_length - prefix && suffix < new_length - prefix &&
			input.at(new_length - 1 - suffix) == if_last.at(old_length - 1 - suffix))
		{
			++suffix;
		}
		// Never split a surrogate pair between the kept and the new part.
		if (prefix > 0 && prefix < new_length && input.at(prefix - 1).isHighSurrogate())
		{
			--prefix;
		}
		if (suffix > 0 && new_length - suffix > prefix && input.at(new_length - suffix).isLowSurrogate())
		{
			--suffix;
		}
		const QString inserted = input.mid(prefix, new_length - prefix - suffix);
		if (inserted.isEmpty())
		{
			return Acceptable; // only deleted: always allowed
		}

		QString kept;
		for (qsizetype i = 0; i < inserted.size(); ++i)
		{
			qsizetype width = (inserted.at(i).isHighSurrogate() && i + 1 < inserted.size() && inserted.at(i + 1).isLowSurrogate()) ? 2 : 1;
			QStringView character = QStringView(inserted).mid(i, width);
			if (Allowed(character))
			{
				kept += character;
			}
			i += width - 1;
		}
		if (if_max_len > 0)
		{
			const qsizetype room = static_cast<qsizetype>(if_max_len) - 1;
			const qsizetype fixed_bytes = input.left(prefix).toUtf8().size() + input.right(suffix).toUtf8().size();
			while (!kept.isEmpty() && fixed_bytes + kept.toUtf8().size() > room)
			{
				kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() ? 2 : 1);
			}
		}
		if (kept.isEmpty())
		{
			return Invalid;
		}
		if (kept.size() != inserted.size())
		{
			const qsizetype removed = inserted.size() - kept.size();
			input = input.left(prefix) + kept + input.right(suffix);
			if (pos >= prefix + inserted.size())
			{
				pos -= static_cast<int>(removed);
			}
			else if (pos > prefix + kept.size())
			{
				pos = static_cast<int>(prefix + kept.size());
			}
		}
		return Acceptable;
	}

	bool Allowed(QStringView character) const
	{
		if (!if_accept_all_flag && !if_accept.contains(character))
		{
			return false;
		}
		return !if_reject.contains(character);
	}

	QString if_last; // the field's text before the edit being checked
	QString if_accept;
	QString if_reject;
	bool if_accept_all_flag = true;
	bool if_no_input_flag = false;
	bool if_bypass_flag = false; // the program is setting the text
	uint32 if_max_len = 0;
};

QLineEdit *EditOf(Object *object_p)
{
	return qobject_cast<QLineEdit *>(AreaGetWidget(object_p));
}

InputFilter *FilterOf(QLineEdit *edit_p)
{
	return edit_p ? dynamic_cast<InputFilter *>(const_cast<QValidator *>(edit_p->validator())) : nullptr;
}

// Puts bytes into the owned buffer; the buffer grows when it must. On a
// shortage the old contents stay and FALSE is returned. `bytes_p` may point
// into the buffer itself.
BOOL StoreBytes(StringData *data_p, const char *bytes_p, size_t length)
{
	if (length >= UINT32_MAX)
	{
		return FALSE;
	}
	if (length + 1 > data_p->sd_capacity || !data_p->sd_contents_s)
	{
		uint64 capacity = std::max<uint64>({static_cast<uint64>(length) + 1, static_cast<uint64>(data_p->sd_capacity) * 2, S_MIN_CAPACITY});
		capacity = std::min<uint64>(capacity, UINT32_MAX);
		char *buffer_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(capacity), TAG_DONE));
		if (!buffer_s)
		{
			DB_LOG("Out of memory for a string field of %lu bytes\n", static_cast<unsigned long>(length));
			return FALSE;
		}
		std::memcpy(buffer_s, bytes_p, length);
		buffer_s[length] = '\0';
		FreeVec(data_p->sd_contents_s);
		data_p->sd_contents_s = buffer_s;
		data_p->sd_capacity = static_cast<uint32>(capacity);
		return TRUE;
	}
	std::memmove(data_p->sd_contents_s, bytes_p, length);
	data_p->sd_contents_s[length] = '\0';
	return TRUE;
}

// Shows the buffer in the line edit, past the input rules and without the
// edit signal that reports a user's change.
void ShowContents(Object *object_p, StringData *data_p)
{
	QLineEdit *edit_p = EditOf(object_p);
	if (!edit_p)
	{
		return;
	}
	QString text = MuiText(data_p->sd_contents_s);
	InputFilter *filter_p = FilterOf(edit_p);
	if (filter_p)
	{
		filter_p->if_bypass_flag = true;
	}
	if (edit_p->text() != text)
	{
		edit_p->setText(text);
	}
	if (filter_p)
	{
		filter_p->if_bypass_flag = false;
		filter_p->if_last = edit_p->text();
	}
}

// The program's bytes, cut to the maximum length where one is set (never in
// the middle of a UTF-8 sequence).
size_t LimitedLength(const char *bytes_s, uint32 max_len)
{
	size_t length = std::strlen(bytes_s);
	if (max_len > 0 && length > max_len - 1)
	{
		length = max_len - 1;
		while (length > 0 && (static_cast<unsigned char>(bytes_s[length]) & 0xC0u) == 0x80u)
		{
			--length;
		}
	}
	return length;
}

// A user's edit: the buffer takes the new text, then the contents attribute
// is set to the buffer so that observers hear of it.
void OnUserEdit(Object *object_p, const QString &text)
{
	StringData *data_p = InstData<StringData>(s_string_class_p, object_p);
	QByteArray bytes = text.toUtf8();
	if (!StoreBytes(data_p, bytes.constData(), static_cast<size_t>(bytes.size())))
	{
		// The field and its buffer must agree: the edit is taken back.
		ShowContents(object_p, data_p);
		return;
	}
	QLineEdit *edit_p = EditOf(object_p);
	InputFilter *filter_p = FilterOf(edit_p);
	if (filter_p)
	{
		filter_p->if_last = text;
	}
	SetAttrs(object_p, MUIA_String_Contents, data_p->sd_contents_s, TAG_DONE);
}

void ApplyStringTags(Object *object_p, StringData *data_p, struct TagItem *tags, std::vector<GadgetTagEdit> &edits, BOOL *integer_set_p)
{
	QLineEdit *edit_p = EditOf(object_p);
	InputFilter *filter_p = FilterOf(edit_p);
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_String_Contents:
		{
			const char *bytes_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			if (bytes_s == data_p->sd_contents_s)
			{
				break; // the field's own buffer: already shown
			}
			// Observers get the field's buffer, not the caller's string,
			// which the caller may release at once.
			edits.push_back({tag_p, false, 0});
			if (!bytes_s)
			{
				bytes_s = "";
			}
			if (!StoreBytes(data_p, bytes_s, LimitedLength(bytes_s, filter_p ? filter_p->if_max_len : 0)))
			{
				edits.push_back({tag_p, true, 0});
				break;
			}
			ShowContents(object_p, data_p);
			break;
		}
		case MUIA_String_Integer:
		{
			char number_s[32];
			std::snprintf(number_s, sizeof number_s, "%ld", static_cast<long>(static_cast<SIPTR>(tag_p->ti_Data)));
			if (!StoreBytes(data_p, number_s, std::strlen(number_s)))
			{
				edits.push_back({tag_p, true, 0});
				break;
			}
			ShowContents(object_p, data_p);
			*integer_set_p = TRUE;
			break;
		}
		case MUIA_String_Accept:
			if (filter_p)
			{
				filter_p->if_accept_all_flag = tag_p->ti_Data == 0;
				filter_p->if_accept = MuiText(reinterpret_cast<const char *>(tag_p->ti_Data));
			}
			break;
		case MUIA_String_Reject:
			if (filter_p)
			{
				filter_p->if_reject = MuiText(reinterpret_cast<const char *>(tag_p->ti_Data));
			}
			break;
		case MUIA_String_MaxLen:
			if (filter_p)
			{
				filter_p->if_max_len = static_cast<uint32>(std::min<IPTR>(tag_p->ti_Data, UINT32_MAX));
			}
			break;
		case MUIA_BetterString_NoInput:
			if (filter_p)
			{
				filter_p->if_no_input_flag = tag_p->ti_Data != 0;
			}
			if (edit_p)
			{
				edit_p->setReadOnly(tag_p->ti_Data != 0);
			}
			break;
		default:
			break;
		}
	}
}

IPTR StringNew(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (!result)
	{
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	StringData *data_p = InstData<StringData>(class_p, new_p);
	if (!StoreBytes(data_p, "", 0))
	{
		ICoerceMethod(class_p, new_p, OM_DISPOSE);
		return 0;
	}
	QLineEdit *edit_p = new QLineEdit();
	edit_p->setValidator(new InputFilter(edit_p));
	AreaSetWidget(new_p, edit_p);

	// The rules first, whatever their place in the list, then the contents:
	// the maximum length also limits the first contents.
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	std::vector<struct TagItem> rules;
	std::vector<struct TagItem> contents;
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		if (tag_p->ti_Tag == MUIA_String_Contents || tag_p->ti_Tag == MUIA_String_Integer)
		{
			contents.push_back(*tag_p);
		}
		else
		{
			rules.push_back(*tag_p);
		}
	}
	rules.push_back({TAG_DONE, 0});
	contents.push_back({TAG_DONE, 0});
	std::vector<GadgetTagEdit> edits;
	BOOL integer_set_flag = FALSE;
	ApplyStringTags(new_p, data_p, rules.data(), edits, &integer_set_flag);
	ApplyStringTags(new_p, data_p, contents.data(), edits, &integer_set_flag);

	InputFilter *filter_p = FilterOf(edit_p);
	QObject::connect(edit_p, &QLineEdit::textChanged, edit_p, [filter_p](const QString &text) { filter_p->if_last = text; });
	QObject::connect(edit_p, &QLineEdit::textEdited, edit_p, [new_p](const QString &text) { OnUserEdit(new_p, text); });
	return result;
}

IPTR StringDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return StringNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		StringData *data_p = InstData<StringData>(class_p, object_p);
		FreeVec(data_p->sd_contents_s);
		data_p->sd_contents_s = nullptr;
		data_p->sd_capacity = 0;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		StringData *data_p = InstData<StringData>(class_p, object_p);
		opSet *set_p = reinterpret_cast<opSet *>(msg_p);
		std::vector<GadgetTagEdit> edits;
		BOOL integer_set_flag = FALSE;
		ApplyStringTags(object_p, data_p, set_p->ops_AttrList, edits, &integer_set_flag);
		// Every contents item names the buffer as it is after the whole list.
		for (GadgetTagEdit &edit : edits)
		{
			edit.gte_value = reinterpret_cast<IPTR>(data_p->sd_contents_s);
		}
		std::vector<struct TagItem> copy;
		opUpdate super_msg = {msg_p->MethodID, GadgetEditTags(set_p->ops_AttrList, edits, copy), set_p->ops_GInfo, 0};
		IPTR result = IDoSuperMethodA(class_p, object_p, reinterpret_cast<Msg>(&super_msg));
		// A number set is a change of the contents too: whoever follows the
		// contents hears of it (and of the buffer, which may have moved).
		if (integer_set_flag && !GetTagData(MUIA_NoNotify, FALSE, set_p->ops_AttrList) && IsObjectAlive(object_p))
		{
			SetAttrs(object_p, MUIA_String_Contents, data_p->sd_contents_s, TAG_DONE);
		}
		return result;
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		StringData *data_p = InstData<StringData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_String_Contents:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->sd_contents_s);
			return TRUE;
		case MUIA_String_Integer:
			*get_p->opg_Storage = static_cast<IPTR>(static_cast<SIPTR>(std::strtol(data_p->sd_contents_s, nullptr, 10)));
			return TRUE;
		case MUIA_BetterString_NoInput:
		{
			QLineEdit *edit_p = EditOf(object_p);
			*get_p->opg_Storage = edit_p && edit_p->isReadOnly() ? TRUE : FALSE;
			return TRUE;
		}
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterStringClass()
{
	if (!s_string_class_p)
	{
		s_string_class_p = MuiMakePublicClass("BetterString.mcc", GetAreaClass(), sizeof(StringData), StringDispatcher);
	}
}
