// "Button.mui": a push button. Its text (`MUIA_Text_Contents`) may mark the
// key letter with "_" (Alt and the letter click it) and may start with an
// inline-image escape that puts a toolbar image beside the words.
// `MUIA_Pressed` becomes TRUE when the button is pressed and FALSE when a
// click is released on it; programs act on the FALSE.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"
#include "images.h"
#include "text_escapes.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace {

struct ButtonData
{
	char *bd_text_s; // owned copy (FreeVec), or null
	BOOL bd_pressed;
};

Class *s_button_class_p = nullptr;

// The push button behind a button object. A press that ends without a click
// (the mouse let go outside the button, or the focus lost while the space bar
// was held) puts the pressed state back quietly: the program only acts on
// the release of a real click.
class GadgetButton : public QPushButton
{
public:
	explicit GadgetButton(Object *object_p)
		: gb_object_p(object_p)
	{
		connect(this, &QAbstractButton::pressed, this, [this]() { OnPressed(); });
		connect(this, &QAbstractButton::clicked, this, [this]() { OnClicked(); });
	}

protected:
	void mouseReleaseEvent(QMouseEvent *event_p) override
	{
		QPointer<GadgetButton> guard(this);
		QPushButton::mouseReleaseEvent(event_p);
		if (guard)
		{
			CancelIfNotDown();
		}
	}

	void focusOutEvent(QFocusEvent *event_p) override
	{
		QPointer<GadgetButton> guard(this);
		QPushButton::focusOutEvent(event_p);
		if (guard)
		{
			CancelIfNotDown();
		}
	}

private:
	void OnPressed()
	{
		// Qt reports a press again when the mouse comes back onto the button
		// while held; the toolkit's button is still the one press.
		if (gb_held_flag)
		{
			return;
		}
		gb_held_flag = true;
		SetAttrs(gb_object_p, MUIA_Pressed, TRUE, TAG_DONE);
	}

	void OnClicked()
	{
		gb_held_flag = false;
		// Observers may dispose of the object; nothing of it is touched after this.
		SetAttrs(gb_object_p, MUIA_Pressed, FALSE, TAG_DONE);
	}

	void CancelIfNotDown()
	{
		if (gb_held_flag && !isDown())
		{
			gb_held_flag = false;
			SetAttrs(gb_object_p, MUIA_Pressed, FALSE, MUIA_NoNotify, TRUE, TAG_DONE);
		}
	}

	Object *gb_object_p;
	bool gb_held_flag = false;
};

void ShowButtonText(Object *object_p, ButtonData *data_p)
{
	QPushButton *button_p = qobject_cast<QPushButton *>(AreaGetWidget(object_p));
	if (!button_p)
	{
		return;
	}
	MuiTextParts parts = MuiParseText(MuiText(data_p->bd_text_s), QLatin1Char('_'));
	QString text = MuiMnemonicText(parts);
	QIcon icon;
	if (!parts.mtp_image_s.isEmpty())
	{
		icon = MuiToolbarImageIcon(parts.mtp_image_s);
		if (icon.isNull())
		{
			DB_LOG("No picture for the button image \"%s\"; the button shows its text\n", parts.mtp_image_s.toUtf8().constData());
		}
		// The space between an inline image and the words belongs to the
		// image; Qt keeps its own distance between icon and text.
		text = text.trimmed();
	}
	button_p->setIcon(icon);
	button_p->setText(text);
}

// Enter in the button's window presses the default button (the window does
// it; see window.cpp), and the style shows which one it is.
void ApplyButtonDefault(Object *object_p, struct TagItem *tags)
{
	struct TagItem *tag_p = FindTagItem(MUIA_Button_Default, tags);
	QPushButton *button_p = qobject_cast<QPushButton *>(AreaGetWidget(object_p));
	if (tag_p && button_p)
	{
		button_p->setDefault(tag_p->ti_Data ? true : false);
	}
}

void ApplyButtonTags(ButtonData *data_p, struct TagItem *tags, BOOL *text_changed_p)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Text_Contents:
		{
			const char *text_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			char *copy_s = text_s ? GadgetCopyString(text_s) : nullptr;
			if (text_s && !copy_s)
			{
				DB_LOG("Out of memory copying a button text\n");
				break;
			}
			FreeVec(data_p->bd_text_s);
			data_p->bd_text_s = copy_s;
			*text_changed_p = TRUE;
			break;
		}
		case MUIA_Pressed:
			data_p->bd_pressed = tag_p->ti_Data ? TRUE : FALSE;
			break;
		default:
			break;
		}
	}
}

IPTR ButtonDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		ButtonData *data_p = InstData<ButtonData>(class_p, new_p);
		AreaSetWidget(new_p, new GadgetButton(new_p));
		BOOL text_changed_flag = FALSE;
		ApplyButtonTags(data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList, &text_changed_flag);
		ApplyButtonDefault(new_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		ShowButtonText(new_p, data_p);
		return result;
	}
	case OM_DISPOSE:
	{
		ButtonData *data_p = InstData<ButtonData>(class_p, object_p);
		FreeVec(data_p->bd_text_s);
		data_p->bd_text_s = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		ButtonData *data_p = InstData<ButtonData>(class_p, object_p);
		BOOL text_changed_flag = FALSE;
		ApplyButtonTags(data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList, &text_changed_flag);
		ApplyButtonDefault(object_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		if (text_changed_flag)
		{
			ShowButtonText(object_p, data_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		ButtonData *data_p = InstData<ButtonData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_Text_Contents:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->bd_text_s ? data_p->bd_text_s : "");
			return TRUE;
		case MUIA_Pressed:
			*get_p->opg_Storage = data_p->bd_pressed;
			return TRUE;
		case MUIA_Button_Default:
		{
			QPushButton *button_p = qobject_cast<QPushButton *>(AreaGetWidget(object_p));
			*get_p->opg_Storage = button_p && button_p->isDefault() ? TRUE : FALSE;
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

void RegisterButtonClass()
{
	if (!s_button_class_p)
	{
		s_button_class_p = MuiMakePublicClass("Button.mui", GetAreaClass(), sizeof(ButtonData), ButtonDispatcher);
	}
}
