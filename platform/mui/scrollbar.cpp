// "Scrollbar.mui": a vertical scroll bar. Its widget is the QScrollBar
// itself, so that a widget that follows it (the text editor's slider) can
// work on its range and value directly. The proportional attributes read the
// scroll bar as it stands: `MUIA_Prop_Entries` is the whole size,
// `MUIA_Prop_Visible` the visible part, `MUIA_Prop_First` the first visible
// entry. A move of the scroll bar sets `MUIA_Prop_First` and so notifies;
// a program's set of `MUIA_Prop_First` does not come back as a second set.
#include "area.h"
#include "gadgets.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

struct ScrollbarData
{
	BOOL sbd_setting_flag; // TRUE while the program's values go into the widget
};

Class *s_scrollbar_class_p = nullptr;

int ClampToInt(IPTR value)
{
	return static_cast<int>(std::min<IPTR>(value, static_cast<IPTR>(INT_MAX)));
}

void ApplyScrollbarTags(Object *object_p, ScrollbarData *data_p, struct TagItem *tags)
{
	QScrollBar *bar_p = qobject_cast<QScrollBar *>(AreaGetWidget(object_p));
	if (!bar_p)
	{
		return;
	}
	data_p->sbd_setting_flag = TRUE;
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Prop_Entries:
		{
			int entries = ClampToInt(tag_p->ti_Data);
			bar_p->setRange(0, std::max(0, entries - bar_p->pageStep()));
			break;
		}
		case MUIA_Prop_Visible:
		{
			int64 entries = static_cast<int64>(bar_p->maximum()) + bar_p->pageStep();
			int visible = ClampToInt(tag_p->ti_Data);
			bar_p->setPageStep(visible);
			bar_p->setRange(0, static_cast<int>(std::clamp<int64>(entries - visible, 0, INT_MAX)));
			break;
		}
		case MUIA_Prop_First:
			bar_p->setValue(ClampToInt(tag_p->ti_Data));
			break;
		default:
			break;
		}
	}
	data_p->sbd_setting_flag = FALSE;
}

IPTR ScrollbarDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		ScrollbarData *data_p = InstData<ScrollbarData>(class_p, new_p);
		QScrollBar *bar_p = new QScrollBar(Qt::Vertical);
		bar_p->setRange(0, 0);
		bar_p->setPageStep(1);
		AreaSetWidget(new_p, bar_p);
		ApplyScrollbarTags(new_p, data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		QObject::connect(bar_p, &QScrollBar::valueChanged, bar_p, [new_p, data_p](int value) {
			if (!data_p->sbd_setting_flag)
			{
				SetAttrs(new_p, MUIA_Prop_First, static_cast<IPTR>(std::max(0, value)), TAG_DONE);
			}
		});
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyScrollbarTags(object_p, InstData<ScrollbarData>(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		QScrollBar *bar_p = qobject_cast<QScrollBar *>(AreaGetWidget(object_p));
		if (bar_p)
		{
			switch (get_p->opg_AttrID)
			{
			case MUIA_Prop_First:
				*get_p->opg_Storage = static_cast<IPTR>(std::max(0, bar_p->value()));
				return TRUE;
			case MUIA_Prop_Visible:
				*get_p->opg_Storage = static_cast<IPTR>(std::max(0, bar_p->pageStep()));
				return TRUE;
			case MUIA_Prop_Entries:
				*get_p->opg_Storage = static_cast<IPTR>(std::max<int64>(0, static_cast<int64>(bar_p->maximum()) + bar_p->pageStep()));
				return TRUE;
			default:
				break;
			}
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterScrollbarClass()
{
	if (!s_scrollbar_class_p)
	{
		s_scrollbar_class_p = MuiMakePublicClass("Scrollbar.mui", GetAreaClass(), sizeof(ScrollbarData), ScrollbarDispatcher);
	}
}
