// "Checkmark.mui": a check mark. `MUIA_Selected` is its state: a user's
// toggle sets it (and so notifies), a program's set changes the box without
// echoing back. A disabled check mark (`MUIA_Disabled`) cannot be clicked.
// `MUIA_ControlChar` gives it a key letter: Alt and the letter toggle it.
#include "area.h"
#include "gadgets.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QShortcut>

namespace {

struct CheckmarkData
{
	BOOL cd_selected;
	IPTR cd_control_char;
};

Class *s_checkmark_class_p = nullptr;

void ShowSelected(Object *object_p, CheckmarkData *data_p)
{
	QCheckBox *box_p = qobject_cast<QCheckBox *>(AreaGetWidget(object_p));
	if (box_p && box_p->isChecked() != (data_p->cd_selected != FALSE))
	{
		const bool blocked_flag = box_p->blockSignals(true);
		box_p->setChecked(data_p->cd_selected != FALSE);
		box_p->blockSignals(blocked_flag);
	}
}

void SetControlChar(Object *object_p, CheckmarkData *data_p)
{
	QCheckBox *box_p = qobject_cast<QCheckBox *>(AreaGetWidget(object_p));
	if (!box_p)
	{
		return;
	}
	delete box_p->findChild<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
	if (!data_p->cd_control_char)
	{
		return;
	}
	QChar letter = QChar(static_cast<char16_t>(data_p->cd_control_char)).toUpper();
	QShortcut *shortcut_p = new QShortcut(QKeySequence(QStringLiteral("Alt+") + letter), box_p);
	shortcut_p->setContext(Qt::WindowShortcut);
	QObject::connect(shortcut_p, &QShortcut::activated, box_p, [box_p]() {
		if (box_p->isEnabled())
		{
			box_p->click();
		}
	});
}

void ApplyCheckmarkTags(Object *object_p, CheckmarkData *data_p, struct TagItem *tags)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Selected:
			data_p->cd_selected = tag_p->ti_Data ? TRUE : FALSE;
			ShowSelected(object_p, data_p);
			break;
		case MUIA_ControlChar:
			data_p->cd_control_char = tag_p->ti_Data;
			SetControlChar(object_p, data_p);
			break;
		default:
			break;
		}
	}
}

IPTR CheckmarkDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		CheckmarkData *data_p = InstData<CheckmarkData>(class_p, new_p);
		QCheckBox *box_p = new QCheckBox();
		// Just the box: its words, if any, are a label of their own.
		box_p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
		AreaSetWidget(new_p, box_p);
		ApplyCheckmarkTags(new_p, data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		// Connected after the initial state, so that it sends nothing back.
		QObject::connect(box_p, &QCheckBox::toggled, box_p, [new_p](bool checked_flag) {
			SetAttrs(new_p, MUIA_Selected, checked_flag ? TRUE : FALSE, TAG_DONE);
		});
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyCheckmarkTags(object_p, InstData<CheckmarkData>(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		CheckmarkData *data_p = InstData<CheckmarkData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_Selected:
			*get_p->opg_Storage = data_p->cd_selected;
			return TRUE;
		case MUIA_ControlChar:
			*get_p->opg_Storage = data_p->cd_control_char;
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

void RegisterCheckmarkClass()
{
	if (!s_checkmark_class_p)
	{
		s_checkmark_class_p = MuiMakePublicClass("Checkmark.mui", GetAreaClass(), sizeof(CheckmarkData), CheckmarkDispatcher);
	}
}
