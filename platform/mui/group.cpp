// Groups and registers: containers that own their child objects and lay out
// the children's widgets in rows, columns, a grid or tabbed pages.
#include "group.h"
#include "window.h"

#include "area.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>

namespace {

struct GroupState
{
	std::vector<Object *> gs_children;
	BOOL gs_horiz;
	IPTR gs_columns;
	IPTR gs_rows;
	IPTR gs_spacing;
	BOOL gs_has_spacing;
	BOOL gs_is_register;
	BOOL gs_is_splitter;
	QStringList gs_titles;
	int gs_active_page;
	GroupLayoutFunction gs_layout_function;
};

struct GroupData
{
	GroupState *gd_state_p;
};

Class *s_group_class_p = nullptr;
Class *s_register_class_p = nullptr;

GroupState *StateOf(Object *object_p)
{
	if (!object_p || !s_group_class_p || !IsInstanceOf(object_p, s_group_class_p))
	{
		return nullptr;
	}
	return InstData<GroupData>(s_group_class_p, object_p)->gd_state_p;
}

QStringList TitlesFrom(IPTR value)
{
	QStringList titles;
	const char *const *titles_ss = reinterpret_cast<const char *const *>(value);
	for (size_t i = 0; titles_ss && titles_ss[i]; ++i)
	{
		titles.append(MuiText(titles_ss[i]));
	}
	return titles;
}

// A row or column of a group. The filler that keeps a column's parts at
// the top takes the room only inside the column: the column does not ask
// its own parent for more room because of it (a text area beside it keeps
// the window's spare height).
class GroupBoxLayout : public QBoxLayout
{
public:
	GroupBoxLayout(Direction direction, QWidget *parent_p) : QBoxLayout(direction, parent_p)
	{
	}

	Qt::Orientations expandingDirections() const override
	{
		Qt::Orientations directions = QBoxLayout::expandingDirections();
		return gbl_filler_flag ? directions & ~Qt::Orientations(Qt::Vertical) : directions;
	}

	bool gbl_filler_flag = false;
};

void DefaultLayout(Object *group_p, GroupState *state_p, QWidget *container_p)
{
	std::vector<QWidget *> widgets;
	for (Object *child_p : state_p->gs_children)
	{
		QWidget *widget_p = AreaGetWidget(child_p);
		if (widget_p)
		{
			widgets.push_back(widget_p);
		}
	}
	if (state_p->gs_is_register)
	{
		QTabWidget *tabs_p = qobject_cast<QTabWidget *>(container_p);
		if (!tabs_p)
		{
			return;
		}
		QSignalBlocker blocker(tabs_p);
		while (tabs_p->count() > 0)
		{
			tabs_p->removeTab(0);
		}
		for (size_t i = 0; i < widgets.size(); ++i)
		{
			QString title = static_cast<qsizetype>(i) < state_p->gs_titles.size() ? state_p->gs_titles.at(static_cast<qsizetype>(i)) : QString();
			tabs_p->addTab(widgets[i], title);
		}
		if (state_p->gs_active_page >= 0 && state_p->gs_active_page < tabs_p->count())
		{
			tabs_p->setCurrentIndex(state_p->gs_active_page);
		}
		return;
	}
	if (state_p->gs_is_splitter)
	{
		// The splitter holds the widgets itself, in the children's order;
		// adding a widget it holds already only moves it.
		QSplitter *splitter_p = qobject_cast<QSplitter *>(container_p);
		if (!splitter_p)
		{
			return;
		}
		splitter_p->setOrientation(state_p->gs_horiz ? Qt::Horizontal : Qt::Vertical);
		const Qt::Orientation across = state_p->gs_horiz ? Qt::Vertical : Qt::Horizontal;
		bool grows_across_flag = false;
		for (size_t i = 0; i < widgets.size(); ++i)
		{
			splitter_p->insertWidget(static_cast<int>(i), widgets[i]);
			splitter_p->setCollapsible(static_cast<int>(i), false);
			grows_across_flag = grows_across_flag || (QWidgetItem(widgets[i]).expandingDirections() & across);
		}
		// Qt's splitter only grows along its own direction; one that holds a
		// text area must take the spare room across it as well, as a group
		// of the same children would, or the column it stands in keeps it at
		// its smallest and leaves the room empty.
		QSizePolicy policy = splitter_p->sizePolicy();
		const QSizePolicy::Policy across_policy = grows_across_flag ? QSizePolicy::Expanding : QSizePolicy::Preferred;
		if (state_p->gs_horiz)
		{
			policy.setVerticalPolicy(across_policy);
		}
		else
		{
			policy.setHorizontalPolicy(across_policy);
		}
		splitter_p->setSizePolicy(policy);
		return;
	}
	(void) group_p;
	delete container_p->layout();
	QLayout *layout_p = nullptr;
	int count = static_cast<int>(widgets.size());
	if (state_p->gs_columns > 0 || state_p->gs_rows > 0)
	{
		// A grid, filled row by row; with a row count the column count
		// follows from the number of children.
		int columns = state_p->gs_columns > 0 ? static_cast<int>(state_p->gs_columns)
											  : std::max(1, (count + static_cast<int>(state_p->gs_rows) - 1) / static_cast<int>(state_p->gs_rows));
		QGridLayout *grid_p = new QGridLayout(container_p);
		for (int i = 0; i < count; ++i)
		{
			grid_p->addWidget(widgets[static_cast<size_t>(i)], i / columns, i % columns);
		}
		layout_p = grid_p;
	}
	else
	{
		GroupBoxLayout *box_p = new GroupBoxLayout(state_p->gs_horiz ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, container_p);
		bool grows_flag = false;
		for (QWidget *widget_p : widgets)
		{
			box_p->addWidget(widget_p);
			grows_flag = grows_flag || (box_p->itemAt(box_p->count() - 1)->expandingDirections() & Qt::Vertical);
		}
		// A column of fields and buttons keeps them at their own height at
		// the top; the room below stays empty instead of spreading them out.
		// A column with something that grows (a text area) gives it the room.
		if (!state_p->gs_horiz && !grows_flag && !widgets.empty())
		{
			box_p->addStretch(1);
			box_p->gbl_filler_flag = true;
		}
		layout_p = box_p;
	}
	// Plain groups only arrange; framed ones keep the style's margins.
	if (!qobject_cast<QFrame *>(container_p) && !qobject_cast<QGroupBox *>(container_p))
	{
		layout_p->setContentsMargins(0, 0, 0, 0);
	}
	if (state_p->gs_has_spacing)
	{
		layout_p->setSpacing(static_cast<int>(state_p->gs_spacing));
	}
}

void Relayout(Object *group_p)
{
	GroupState *state_p = StateOf(group_p);
	QWidget *container_p = AreaGetWidget(group_p);
	if (!state_p || !container_p)
	{
		return;
	}
	if (state_p->gs_layout_function)
	{
		state_p->gs_layout_function(group_p, container_p, state_p->gs_children);
	}
	else
	{
		DefaultLayout(group_p, state_p, container_p);
	}
}

QWidget *MakeContainer(Object *group_p, GroupState *state_p, struct TagItem *tags)
{
	if (state_p->gs_is_register)
	{
		QTabWidget *tabs_p = new QTabWidget();
		tabs_p->setDocumentMode(GetTagData(MUIA_Register_Frame, FALSE, tags) ? false : true);
		QObject::connect(tabs_p, &QTabWidget::currentChanged, tabs_p, [group_p](int index) {
			if (index >= 0)
			{
				SetAttrs(group_p, MUIA_Group_ActivePage, index, TAG_DONE);
				// A page holding the window's default object (the editor)
				// gives it the keyboard when it comes to the front.
				if (QTabWidget *shown_tabs_p = qobject_cast<QTabWidget *>(AreaGetWidget(group_p)))
				{
					MuiWindowFocusDefault(shown_tabs_p->widget(index));
				}
			}
		});
		return tabs_p;
	}
	if (state_p->gs_is_splitter)
	{
		QSplitter *splitter_p = new QSplitter(state_p->gs_horiz ? Qt::Horizontal : Qt::Vertical);
		splitter_p->setChildrenCollapsible(false);
		return splitter_p;
	}
	IPTR frame = GetTagData(MUIA_Frame, MUIV_Frame_None, tags);
	if (frame == MUIV_Frame_Group)
	{
		return new QGroupBox(MuiText(reinterpret_cast<const char *>(GetTagData(MUIA_FrameTitle, 0, tags))));
	}
	if (frame != MUIV_Frame_None)
	{
		QFrame *frame_p = new QFrame();
		frame_p->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
		return frame_p;
	}
	return new QWidget();
}

void AdoptChild(Object *group_p, GroupState *state_p, Object *child_p)
{
	state_p->gs_children.push_back(child_p);
	SetObjectParent(child_p, group_p);
}

// Applies this class's attributes; TRUE when the arrangement changed.
BOOL ApplyGroupTags(Object *group_p, GroupState *state_p, struct TagItem *tags)
{
	BOOL relayout = FALSE;
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Group_Horiz:
			state_p->gs_horiz = tag_p->ti_Data ? TRUE : FALSE;
			relayout = TRUE;
			break;
		case MUIA_Group_Columns:
			state_p->gs_columns = tag_p->ti_Data;
			relayout = TRUE;
			break;
		case MUIA_Group_Rows:
			state_p->gs_rows = tag_p->ti_Data;
			relayout = TRUE;
			break;
		case MUIA_Group_Spacing:
			state_p->gs_spacing = tag_p->ti_Data;
			state_p->gs_has_spacing = TRUE;
			relayout = TRUE;
			break;
		case MUIA_Register_Titles:
			state_p->gs_titles = TitlesFrom(tag_p->ti_Data);
			relayout = TRUE;
			break;
		case MUIA_Group_ActivePage:
		{
			SIPTR page = static_cast<SIPTR>(tag_p->ti_Data);
			if (page >= 0 && page < static_cast<SIPTR>(state_p->gs_children.size()))
			{
				state_p->gs_active_page = static_cast<int>(page);
				QTabWidget *tabs_p = qobject_cast<QTabWidget *>(AreaGetWidget(group_p));
				if (tabs_p && page < tabs_p->count())
				{
					QSignalBlocker blocker(tabs_p);
					tabs_p->setCurrentIndex(static_cast<int>(page));
				}
			}
			break;
		}
		case MUIA_FrameTitle:
		{
			QGroupBox *box_p = qobject_cast<QGroupBox *>(AreaGetWidget(group_p));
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
	return relayout;
}

void DisposeChildren(GroupState *state_p)
{
	std::vector<Object *> children;
	children.swap(state_p->gs_children);
	for (auto it = children.rbegin(); it != children.rend(); ++it)
	{
		if (IsObjectAlive(*it))
		{
			SetObjectParent(*it, nullptr);
			DisposeObject(*it);
		}
	}
}

IPTR GroupNew(Class *class_p, Object *object_p, Msg msg_p)
{
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	std::vector<Object *> children;
	IPTR result = NewContainer(class_p, object_p, msg_p, {MUIA_Group_Child}, &children);
	if (!result)
	{
		return 0;
	}
	Object *group_p = reinterpret_cast<Object *>(result);
	GroupState *state_p = NewInstanceState(class_p, group_p, &GroupData::gd_state_p);
	if (!state_p)
	{
		return FailContainer(class_p, group_p, children);
	}
	state_p->gs_active_page = 0;
	state_p->gs_is_register = s_register_class_p && IsInstanceOf(group_p, s_register_class_p);
	state_p->gs_is_splitter = !state_p->gs_is_register && GetTagData(MUIA_Group_Splitter, FALSE, tags) ? TRUE : FALSE;
	for (Object *child_p : children)
	{
		AdoptChild(group_p, state_p, child_p);
	}
	ApplyGroupTags(group_p, state_p, tags);
	AreaSetWidget(group_p, MakeContainer(group_p, state_p, tags));
	Relayout(group_p);
	return result;
}

IPTR GroupDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return GroupNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		GroupData *data_p = InstData<GroupData>(class_p, object_p);
		if (data_p->gd_state_p)
		{
			DisposeChildren(data_p->gd_state_p);
			DeleteInstanceState(class_p, object_p, &GroupData::gd_state_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		GroupState *state_p = InstData<GroupData>(class_p, object_p)->gd_state_p;
		if (ApplyGroupTags(object_p, state_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList))
		{
			Relayout(object_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		GroupState *state_p = InstData<GroupData>(class_p, object_p)->gd_state_p;
		switch (get_p->opg_AttrID)
		{
		case MUIA_Group_Horiz:
			*get_p->opg_Storage = state_p->gs_horiz;
			return TRUE;
		case MUIA_Group_Columns:
			*get_p->opg_Storage = state_p->gs_columns;
			return TRUE;
		case MUIA_Group_Rows:
			*get_p->opg_Storage = state_p->gs_rows;
			return TRUE;
		case MUIA_Group_ActivePage:
			*get_p->opg_Storage = static_cast<IPTR>(state_p->gs_active_page);
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	case OM_ADDMEMBER:
	{
		Object *child_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		GroupState *state_p = InstData<GroupData>(class_p, object_p)->gd_state_p;
		if (!child_p || !IsObjectAlive(child_p) || child_p == object_p ||
			std::find(state_p->gs_children.begin(), state_p->gs_children.end(), child_p) != state_p->gs_children.end())
		{
			return FALSE;
		}
		AdoptChild(object_p, state_p, child_p);
		Relayout(object_p);
		return TRUE;
	}
	case OM_REMMEMBER:
	{
		Object *child_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		GroupState *state_p = InstData<GroupData>(class_p, object_p)->gd_state_p;
		auto it = std::find(state_p->gs_children.begin(), state_p->gs_children.end(), child_p);
		if (it == state_p->gs_children.end())
		{
			return FALSE;
		}
		state_p->gs_children.erase(it);
		// The child is the caller's again: its widget leaves ours.
		QWidget *widget_p = AreaGetWidget(child_p);
		if (widget_p)
		{
			widget_p->setParent(nullptr);
		}
		SetObjectParent(child_p, nullptr);
		Relayout(object_p);
		return TRUE;
	}
	case MUIM_Group_InitChange:
	case MUIM_Group_ExitChange:
		// Children are arranged as soon as they come or go.
		return TRUE;
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

IPTR RegisterDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	// The register's pages and titles are handled by the group code, which
	// makes a tabbed widget for objects of this class.
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

} // namespace

Class *GetGroupClass()
{
	if (!s_group_class_p)
	{
		s_group_class_p = MuiMakePublicClass("Group.mui", GetAreaClass(), sizeof(GroupData), GroupDispatcher);
	}
	return s_group_class_p;
}

Class *GetRegisterClass()
{
	if (!s_register_class_p)
	{
		s_register_class_p = MuiMakePublicClass("Register.mui", GetGroupClass(), 0, RegisterDispatcher);
	}
	return s_register_class_p;
}

void GroupSetLayoutFunction(Object *group_p, GroupLayoutFunction layout_function)
{
	GroupState *state_p = StateOf(group_p);
	if (state_p)
	{
		state_p->gs_layout_function = layout_function;
		Relayout(group_p);
	}
}

void GroupRelayout(Object *group_p)
{
	Relayout(group_p);
}

const std::vector<Object *> &GroupChildren(Object *group_p)
{
	static const std::vector<Object *> s_none;
	GroupState *state_p = StateOf(group_p);
	return state_p ? state_p->gs_children : s_none;
}

void RegisterGroupClasses()
{
	GetGroupClass();
	GetRegisterClass();
}
