// "Timer.mui": a one-shot timer in the toolkit's event processing. Setting
// MUIA_Timer_Running to TRUE starts it (a running timer goes on as it is);
// after MUIA_Timer_Interval milliseconds it stops and announces
// MUIA_Timer_Elapsed, so notifications on that attribute fire on the GUI
// thread, inside the main loop's wait. FALSE stops it without an
// announcement.
#include "area.h"

#include "platform/exec.h"

#include <QTimer>

namespace {

struct TimerData
{
	QTimer *td_timer_p;
};

Class *s_timer_class_p = nullptr;

const int S_DEFAULT_INTERVAL = 500;

void ApplyTimerTags(Object *object_p, TimerData *data_p, struct TagItem *tags)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Timer_Interval:
			data_p->td_timer_p->setInterval(int(tag_p->ti_Data));
			break;
		case MUIA_Timer_Running:
			if (tag_p->ti_Data == TRUE && !data_p->td_timer_p->isActive())
			{
				data_p->td_timer_p->start();
			}
			else if (tag_p->ti_Data == FALSE)
			{
				data_p->td_timer_p->stop();
			}
			break;
		default:
			break;
		}
	}
	(void) object_p;
}

IPTR TimerDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		TimerData *data_p = InstData<TimerData>(class_p, new_p);
		data_p->td_timer_p = new QTimer();
		data_p->td_timer_p->setSingleShot(true);
		data_p->td_timer_p->setInterval(S_DEFAULT_INTERVAL);
		QObject::connect(data_p->td_timer_p, &QTimer::timeout, data_p->td_timer_p, [new_p]() {
			SetAttrs(new_p, MUIA_Timer_Elapsed, TRUE, TAG_DONE);
		});
		ApplyTimerTags(new_p, data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return result;
	}
	case OM_DISPOSE:
	{
		TimerData *data_p = InstData<TimerData>(class_p, object_p);
		delete data_p->td_timer_p;
		data_p->td_timer_p = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyTimerTags(object_p, InstData<TimerData>(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		TimerData *data_p = InstData<TimerData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_Timer_Running:
			*get_p->opg_Storage = data_p->td_timer_p->isActive() ? TRUE : FALSE;
			return TRUE;
		case MUIA_Timer_Interval:
			*get_p->opg_Storage = IPTR(data_p->td_timer_p->interval());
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

void RegisterTimerClass()
{
	if (!s_timer_class_p)
	{
		s_timer_class_p = MuiMakePublicClass("Timer.mui", FindPublicClass("Notify.mui"), sizeof(TimerData), TimerDispatcher);
	}
}
