// "Cycle.mui": a drop-down choice of entries (`MUIA_Cycle_Entries`, a
// null-ended array of byte strings) with one active (`MUIA_Cycle_Active`,
// its index). A user's choice of another entry sets the index and so
// notifies; a program's set changes the choice without echoing back.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"

#include <QComboBox>

namespace {

struct CycleData
{
	IPTR cyd_count;
	IPTR cyd_active;
};

Class *s_cycle_class_p = nullptr;

void ShowActive(Object *object_p, CycleData *data_p)
{
	QComboBox *combo_p = qobject_cast<QComboBox *>(AreaGetWidget(object_p));
	if (combo_p && combo_p->currentIndex() != static_cast<int>(data_p->cyd_active))
	{
		const bool blocked_flag = combo_p->blockSignals(true);
		combo_p->setCurrentIndex(static_cast<int>(data_p->cyd_active));
		combo_p->blockSignals(blocked_flag);
	}
}

void SetEntries(Object *object_p, CycleData *data_p, const QStringList &entries)
{
	QComboBox *combo_p = qobject_cast<QComboBox *>(AreaGetWidget(object_p));
	if (!combo_p)
	{
		return;
	}
	const bool blocked_flag = combo_p->blockSignals(true);
	combo_p->clear();
	combo_p->addItems(entries);
	combo_p->blockSignals(blocked_flag);
	data_p->cyd_count = static_cast<IPTR>(entries.size());
	if (data_p->cyd_active >= data_p->cyd_count)
	{
		data_p->cyd_active = 0;
	}
	ShowActive(object_p, data_p);
}

void ApplyCycleTags(Object *object_p, CycleData *data_p, struct TagItem *tags, std::vector<GadgetTagEdit> &edits)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Cycle_Entries:
			SetEntries(object_p, data_p, GadgetEntries(reinterpret_cast<const char *const *>(tag_p->ti_Data)));
			break;
		case MUIA_Cycle_Active:
			if (tag_p->ti_Data >= data_p->cyd_count)
			{
				DB_LOG("Cycle entry %lu does not exist (%lu entries)\n", static_cast<unsigned long>(tag_p->ti_Data), static_cast<unsigned long>(data_p->cyd_count));
				edits.push_back({tag_p, true, 0});
				break;
			}
			data_p->cyd_active = tag_p->ti_Data;
			ShowActive(object_p, data_p);
			break;
		default:
			break;
		}
	}
}

IPTR CycleDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		CycleData *data_p = InstData<CycleData>(class_p, new_p);
		struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		QComboBox *combo_p = new QComboBox();
		AreaSetWidget(new_p, combo_p);
		// The entries first, whatever their place in the list: the active
		// index refers to them.
		SetEntries(new_p, data_p, GadgetEntries(reinterpret_cast<const char *const *>(GetTagData(MUIA_Cycle_Entries, 0, tags))));
		IPTR active = GetTagData(MUIA_Cycle_Active, 0, tags);
		data_p->cyd_active = active < data_p->cyd_count ? active : 0;
		ShowActive(new_p, data_p);
		// Connected after the initial state, so that it sends nothing back.
		QObject::connect(combo_p, &QComboBox::currentIndexChanged, combo_p, [new_p](int index) {
			if (index >= 0)
			{
				SetAttrs(new_p, MUIA_Cycle_Active, static_cast<IPTR>(index), TAG_DONE);
			}
		});
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
	{
		CycleData *data_p = InstData<CycleData>(class_p, object_p);
		opSet *set_p = reinterpret_cast<opSet *>(msg_p);
		std::vector<GadgetTagEdit> edits;
		ApplyCycleTags(object_p, data_p, set_p->ops_AttrList, edits);
		std::vector<struct TagItem> copy;
		opUpdate super_msg = {msg_p->MethodID, GadgetEditTags(set_p->ops_AttrList, edits, copy), set_p->ops_GInfo, 0};
		return IDoSuperMethodA(class_p, object_p, reinterpret_cast<Msg>(&super_msg));
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		CycleData *data_p = InstData<CycleData>(class_p, object_p);
		if (get_p->opg_AttrID == MUIA_Cycle_Active)
		{
			*get_p->opg_Storage = data_p->cyd_active;
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterCycleClass()
{
	if (!s_cycle_class_p)
	{
		s_cycle_class_p = MuiMakePublicClass("Cycle.mui", GetAreaClass(), sizeof(CycleData), CycleDispatcher);
	}
}
