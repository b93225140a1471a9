// "Radio.mui": one radio button per entry (`MUIA_Radio_Entries`, a null-ended
// array of byte strings), one of them active (`MUIA_Radio_Active`, its
// index). A user's choice sets the index and so notifies; a program's set
// moves the mark without echoing back. With a group frame or a frame title
// the buttons stand in a titled box.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

struct RadioData
{
	QPointer<QButtonGroup> *rd_group_pp; // the buttons' group, owned by the widget
	IPTR rd_count;
	IPTR rd_active;
};

Class *s_radio_class_p = nullptr;

QButtonGroup *GroupOf(RadioData *data_p)
{
	return data_p->rd_group_pp ? data_p->rd_group_pp->data() : nullptr;
}

void ShowActive(RadioData *data_p)
{
	QButtonGroup *group_p = GroupOf(data_p);
	QAbstractButton *button_p = group_p ? group_p->button(static_cast<int>(data_p->rd_active)) : nullptr;
	if (button_p && !button_p->isChecked())
	{
		const bool group_blocked_flag = group_p->blockSignals(true);
		const bool button_blocked_flag = button_p->blockSignals(true);
		button_p->setChecked(true);
		button_p->blockSignals(button_blocked_flag);
		group_p->blockSignals(group_blocked_flag);
	}
}

void MakeButtons(Object *object_p, RadioData *data_p, const QStringList &entries)
{
	QWidget *box_p = AreaGetWidget(object_p);
	QButtonGroup *group_p = GroupOf(data_p);
	if (!box_p || !group_p)
	{
		return;
	}
	for (QAbstractButton *old_p : group_p->buttons())
	{
		group_p->removeButton(old_p);
		delete old_p;
	}
	for (int i = 0; i < entries.size(); ++i)
	{
		QString text = entries.at(i);
		text.replace(QLatin1Char('&'), QLatin1String("&&"));
		QRadioButton *button_p = new QRadioButton(text, box_p);
		group_p->addButton(button_p, i);
		static_cast<QVBoxLayout *>(box_p->layout())->addWidget(button_p, 0, Qt::AlignLeft);
	}
	data_p->rd_count = static_cast<IPTR>(entries.size());
	if (data_p->rd_active >= data_p->rd_count)
	{
		data_p->rd_active = 0;
	}
	ShowActive(data_p);
}

void ApplyRadioTags(Object *object_p, RadioData *data_p, struct TagItem *tags, std::vector<GadgetTagEdit> &edits)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Radio_Entries:
			MakeButtons(object_p, data_p, GadgetEntries(reinterpret_cast<const char *const *>(tag_p->ti_Data)));
			break;
		case MUIA_Radio_Active:
			if (tag_p->ti_Data >= data_p->rd_count)
			{
				DB_LOG("Radio entry %lu does not exist (%lu entries)\n", static_cast<unsigned long>(tag_p->ti_Data), static_cast<unsigned long>(data_p->rd_count));
				edits.push_back({tag_p, true, 0});
				break;
			}
			data_p->rd_active = tag_p->ti_Data;
			ShowActive(data_p);
			break;
		case MUIA_FrameTitle:
		{
			QGroupBox *box_p = qobject_cast<QGroupBox *>(AreaGetWidget(object_p));
			if (box_p)
			{
				box_p->setTitle(MuiText(reinterpret_cast<const char *>(tag_p->ti_Data)));
			}
			break;
		}
		default:
			break;
		}
	}
}

IPTR RadioNew(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (!result)
	{
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	RadioData *data_p = InstData<RadioData>(class_p, new_p);
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;

	const char *title_s = reinterpret_cast<const char *>(GetTagData(MUIA_FrameTitle, 0, tags));
	QWidget *box_p;
	if (title_s || GetTagData(MUIA_Frame, MUIV_Frame_None, tags) != MUIV_Frame_None)
	{
		box_p = new QGroupBox(MuiText(title_s));
	}
	else
	{
		box_p = new QWidget();
	}
	// The buttons stay together at the top however tall the box is made.
	(new QVBoxLayout(box_p))->setAlignment(Qt::AlignTop);
	QButtonGroup *group_p = new QButtonGroup(box_p);
	group_p->setExclusive(true);
	data_p->rd_group_pp = new QPointer<QButtonGroup>(group_p);
	AreaSetWidget(new_p, box_p);

	// The entries first, whatever their place in the list: the active
	// index refers to them.
	MakeButtons(new_p, data_p, GadgetEntries(reinterpret_cast<const char *const *>(GetTagData(MUIA_Radio_Entries, 0, tags))));
	IPTR active = GetTagData(MUIA_Radio_Active, 0, tags);
	data_p->rd_active = active < data_p->rd_count ? active : 0;
	ShowActive(data_p);

	// Connected after the initial state, so that it sends nothing back.
	QObject::connect(group_p, &QButtonGroup::idToggled, group_p, [new_p](int id, bool checked_flag) {
		if (checked_flag)
		{
			SetAttrs(new_p, MUIA_Radio_Active, static_cast<IPTR>(id), TAG_DONE);
		}
	});
	return result;
}

IPTR RadioDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return RadioNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		RadioData *data_p = InstData<RadioData>(class_p, object_p);
		delete data_p->rd_group_pp; // the group itself goes with the widget
		data_p->rd_group_pp = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		RadioData *data_p = InstData<RadioData>(class_p, object_p);
		opSet *set_p = reinterpret_cast<opSet *>(msg_p);
		std::vector<GadgetTagEdit> edits;
		ApplyRadioTags(object_p, data_p, set_p->ops_AttrList, edits);
		std::vector<struct TagItem> copy;
		opUpdate super_msg = {msg_p->MethodID, GadgetEditTags(set_p->ops_AttrList, edits, copy), set_p->ops_GInfo, 0};
		return IDoSuperMethodA(class_p, object_p, reinterpret_cast<Msg>(&super_msg));
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		RadioData *data_p = InstData<RadioData>(class_p, object_p);
		if (get_p->opg_AttrID == MUIA_Radio_Active)
		{
			*get_p->opg_Storage = data_p->rd_active;
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterRadioClass()
{
	if (!s_radio_class_p)
	{
		s_radio_class_p = MuiMakePublicClass("Radio.mui", GetAreaClass(), sizeof(RadioData), RadioDispatcher);
	}
}
