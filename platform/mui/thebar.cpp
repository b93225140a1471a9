// The toolbar ("TheBar.mcc"): a group of picture buttons made from a table,
// in groups separated by spacers, laid out over one to three rows. Every
// button is an object of its own, so that the program can be told when it
// is pressed and released.
#include "area.h"
#include "group.h"
#include "images.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPointer>
#include <QKeySequence>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

// Tables and picture lists end with their end marker; this bound keeps a
// table without one from being read without end.
const size_t S_MAX_ENTRIES = 1024;
const IPTR S_MAX_ROWS = 3;

// ---- The buttons ---------------------------------------------------------

struct TheBarButtonData
{
	BOOL tbbd_pressed;
};

Class *s_button_class_p = nullptr;

// A press released off the button ends without a click; Qt then only
// lowers the button, and the attribute follows it without notifying.
class TheBarToolButton : public QToolButton
{
public:
	explicit TheBarToolButton(Object *object_p) : tbtb_object_p(object_p)
	{
	}

protected:
	void mouseReleaseEvent(QMouseEvent *event_p) override
	{
		Object *object_p = tbtb_object_p;
		QPointer<QToolButton> self_p(this);
		QToolButton::mouseReleaseEvent(event_p);
		if (!self_p || isDown() || !IsObjectAlive(object_p))
		{
			return;
		}
		IPTR pressed = FALSE;
		GetAttr(MUIA_Pressed, object_p, &pressed);
		if (pressed)
		{
			SetAttrs(object_p, MUIA_Pressed, FALSE, MUIA_NoNotify, TRUE, TAG_DONE);
		}
	}

private:
	Object *tbtb_object_p;
};

IPTR TheBarButtonDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *button_p = reinterpret_cast<Object *>(result);
			QToolButton *widget_p = new TheBarToolButton(button_p);
			widget_p->setAutoRaise(true);
			widget_p->setFocusPolicy(Qt::TabFocus);
			// Pressing sets the attribute; a click, released over the button,
			// sets it back and is what the program acts on. A press that is
			// dragged off the button and released ends without an action.
			QObject::connect(widget_p, &QToolButton::pressed, widget_p, [button_p]() {
				SetAttrs(button_p, MUIA_Pressed, TRUE, TAG_DONE);
			});
			QObject::connect(widget_p, &QToolButton::released, widget_p, [button_p]() {
				SetAttrs(button_p, MUIA_Pressed, FALSE, MUIA_NoNotify, TRUE, TAG_DONE);
			});
			QObject::connect(widget_p, &QToolButton::clicked, widget_p, [button_p]() {
				SetAttrs(button_p, MUIA_Pressed, FALSE, TAG_DONE);
			});
			AreaSetWidget(button_p, widget_p);
		}
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
	{
		TheBarButtonData *data_p = InstData<TheBarButtonData>(class_p, object_p);
		struct TagItem *shortcut_p = FindTagItem(MUIA_Button_Shortcut, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		QToolButton *tool_button_p = qobject_cast<QToolButton *>(AreaGetWidget(object_p));
		if (shortcut_p && tool_button_p)
		{
			// Ctrl and the letter click the button anywhere in its window,
			// as its help text promises.
			const char *key_s = reinterpret_cast<const char *>(shortcut_p->ti_Data);
			tool_button_p->setShortcut(key_s && *key_s ? QKeySequence(QStringLiteral("Ctrl+") + QString::fromUtf8(key_s, 1).toUpper()) : QKeySequence());
		}
		struct TagItem *pressed_p = FindTagItem(MUIA_Pressed, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		if (pressed_p)
		{
			data_p->tbbd_pressed = pressed_p->ti_Data ? TRUE : FALSE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		if (get_p->opg_AttrID == MUIA_Pressed)
		{
			*get_p->opg_Storage = InstData<TheBarButtonData>(class_p, object_p)->tbbd_pressed;
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

// ---- The bar ---------------------------------------------------------------

struct TheBarEntry
{
	int32 tbe_img; // picture index, or the spacer marker
	IPTR tbe_id;
	std::string tbe_text;
	std::string tbe_help;
	Object *tbe_button_p; // null for a spacer
};

struct TheBarState
{
	std::vector<TheBarEntry> tbs_entries;
	std::vector<std::string> tbs_pics;
	std::vector<std::string> tbs_selected_pics;
	std::vector<std::string> tbs_disabled_pics;
	IPTR tbs_rows;
	BOOL tbs_horiz;
	BOOL tbs_drag_bar;
	BOOL tbs_building;
	std::vector<QPointer<QWidget>> tbs_decorations; // spacer lines and the drag bar
	// The labels under the pictures are shown while the bar has the room
	// for them; a narrower window shows the pictures alone (each button
	// keeps its help bubble), so the bar never holds the window wide.
	bool tbs_labels_shown = true;
	int tbs_labelled_extent = 0; // the width (height, upright) the labelled bar needs
	QPointer<QObject> tbs_fitter_p;
};

struct TheBarData
{
	TheBarState *tbd_state_p;
};

Class *s_thebar_class_p = nullptr;

const int32 S_IMG_SPACER = -2;
const int32 S_IMG_END = -1;

TheBarState *StateOf(Object *bar_p)
{
	if (!bar_p || !s_thebar_class_p || !IsInstanceOf(bar_p, s_thebar_class_p))
	{
		return nullptr;
	}
	return InstData<TheBarData>(s_thebar_class_p, bar_p)->tbd_state_p;
}

std::vector<std::string> CopyNames(IPTR value)
{
	std::vector<std::string> names;
	const char *const *names_ss = reinterpret_cast<const char *const *>(value);
	for (size_t i = 0; names_ss && names_ss[i] && i < S_MAX_ENTRIES; ++i)
	{
		names.emplace_back(names_ss[i]);
	}
	return names;
}

const char *NameAt(const std::vector<std::string> &names, int32 index)
{
	return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)].c_str() : nullptr;
}

void ShowPicture(TheBarState *state_p, TheBarEntry &entry)
{
	QToolButton *widget_p = qobject_cast<QToolButton *>(AreaGetWidget(entry.tbe_button_p));
	if (!widget_p)
	{
		return;
	}
	QIcon icon = MuiComposeIcon(NameAt(state_p->tbs_pics, entry.tbe_img), NameAt(state_p->tbs_selected_pics, entry.tbe_img),
		NameAt(state_p->tbs_disabled_pics, entry.tbe_img));
	widget_p->setIcon(icon);
	// A button without a picture shows its text alone.
	widget_p->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly
			: state_p->tbs_labels_shown        ? Qt::ToolButtonTextUnderIcon
											   : Qt::ToolButtonIconOnly);
}

void ShowLabels(TheBarState *state_p, bool shown)
{
	state_p->tbs_labels_shown = shown;
	for (TheBarEntry &entry : state_p->tbs_entries)
	{
		if (entry.tbe_button_p)
		{
			ShowPicture(state_p, entry);
		}
	}
}

// Shows or hides the labels for the room the bar has now.
void FitBar(TheBarState *state_p, QWidget *container_p)
{
	const int extent = state_p->tbs_horiz ? container_p->width() : container_p->height();
	const bool shown = extent >= state_p->tbs_labelled_extent;
	if (shown != state_p->tbs_labels_shown)
	{
		ShowLabels(state_p, shown);
	}
}

class TheBarFitter : public QObject
{
public:
	TheBarFitter(Object *bar_p, QWidget *container_p) : QObject(container_p),
														tbf_bar_p(bar_p)
	{
	}

	bool eventFilter(QObject *watched_p, QEvent *event_p) override;

private:
	Object *tbf_bar_p;
};

// Forgets the sizes every row of the bar keeps, down to the buttons.
void ForgetSizes(QLayout *layout_p)
{
	for (int i = 0; i < layout_p->count(); ++i)
	{
		QLayoutItem *item_p = layout_p->itemAt(i);
		if (item_p->layout())
		{
			ForgetSizes(item_p->layout());
		}
		item_p->invalidate();
	}
	layout_p->invalidate();
}

// Measures the bar with and without labels: without them is as small as
// it may get, with them is where the labels come back.
void MeasureBar(Object *bar_p, TheBarState *state_p, QWidget *container_p)
{
	QLayout *layout_p = container_p->layout();
	if (!layout_p)
	{
		return;
	}
	const bool horiz = state_p->tbs_horiz;
	ShowLabels(state_p, false);
	ForgetSizes(layout_p);
	const QSize compact = layout_p->minimumSize();
	ShowLabels(state_p, true);
	ForgetSizes(layout_p);
	// Squeezed buttons would cut their labels short: the labels come back
	// only where every one fits whole.
	const QSize labelled = layout_p->sizeHint();
	state_p->tbs_labelled_extent = horiz ? labelled.width() : labelled.height();
	if (horiz)
	{
		container_p->setMinimumSize(compact.width(), 0);
	}
	else
	{
		container_p->setMinimumSize(0, compact.height());
	}
	if (!state_p->tbs_fitter_p)
	{
		state_p->tbs_fitter_p = new TheBarFitter(bar_p, container_p);
		container_p->installEventFilter(state_p->tbs_fitter_p);
	}
	FitBar(state_p, container_p);
}

QFrame *MakeLine(QWidget *container_p, bool vertical, const char *name_s)
{
	QFrame *line_p = new QFrame(container_p);
	line_p->setObjectName(QString::fromLatin1(name_s));
	line_p->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
	line_p->setFrameShadow(QFrame::Sunken);
	return line_p;
}

// The buttons in table order, spread over the rows (or columns, for an
// upright bar) so that each holds about the same number; a spacer between
// two buttons of one row shows as a line, one at a row's edge is left out.
void LayOutBar(Object *bar_p, QWidget *container_p, const std::vector<Object *> &children)
{
	(void) children;
	TheBarState *state_p = StateOf(bar_p);
	if (!state_p || state_p->tbs_building)
	{
		return;
	}
	for (QPointer<QWidget> &decoration_p : state_p->tbs_decorations)
	{
		delete decoration_p.data();
	}
	state_p->tbs_decorations.clear();
	delete container_p->layout();

	const bool horiz = state_p->tbs_horiz;
	// A bar keeps the height (or width) of its rows; the rest of the window
	// gets the room.
	container_p->setSizePolicy(horiz ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
									 : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
	QBoxLayout *outer_p = new QBoxLayout(horiz ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, container_p);
	outer_p->setContentsMargins(0, 0, 0, 0);
	outer_p->setSpacing(2);
	if (state_p->tbs_drag_bar)
	{
		QFrame *grip_p = MakeLine(container_p, horiz, "thebar_dragbar");
		grip_p->setFrameShadow(QFrame::Raised);
		grip_p->setLineWidth(3);
		state_p->tbs_decorations.emplace_back(grip_p);
		outer_p->addWidget(grip_p);
	}
	QBoxLayout *lines_p = new QBoxLayout(horiz ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
	lines_p->setSpacing(2);
	outer_p->addLayout(lines_p, 1);

	size_t buttons = 0;
	for (const TheBarEntry &entry : state_p->tbs_entries)
	{
		buttons += entry.tbe_button_p ? 1 : 0;
	}
	size_t rows = static_cast<size_t>(state_p->tbs_rows);
	size_t per_line = rows > 0 ? (buttons + rows - 1) / rows : buttons;
	QBoxLayout *line_p = nullptr;
	size_t in_line = 0;
	bool spacer_waiting = false;
	for (const TheBarEntry &entry : state_p->tbs_entries)
	{
		if (!entry.tbe_button_p)
		{
			spacer_waiting = in_line > 0;
			continue;
		}
		QWidget *widget_p = AreaGetWidget(entry.tbe_button_p);
		if (!widget_p)
		{
			continue;
		}
		if (!line_p || in_line >= per_line)
		{
			if (line_p)
			{
				line_p->addStretch(1);
			}
			line_p = new QBoxLayout(horiz ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
			line_p->setSpacing(2);
			lines_p->addLayout(line_p);
			in_line = 0;
			spacer_waiting = false;
		}
		if (spacer_waiting)
		{
			QFrame *spacer_p = MakeLine(container_p, horiz, "thebar_spacer");
			state_p->tbs_decorations.emplace_back(spacer_p);
			line_p->addWidget(spacer_p);
			spacer_waiting = false;
		}
		line_p->addWidget(widget_p);
		++in_line;
	}
	if (line_p)
	{
		line_p->addStretch(1);
	}
	MeasureBar(bar_p, state_p, container_p);
}

bool TheBarFitter::eventFilter(QObject *watched_p, QEvent *event_p)
{
	if (event_p->type() == QEvent::Resize)
	{
		TheBarState *state_p = IsObjectAlive(tbf_bar_p) ? StateOf(tbf_bar_p) : nullptr;
		QWidget *container_p = qobject_cast<QWidget *>(watched_p);
		if (state_p && container_p && !state_p->tbs_building)
		{
			FitBar(state_p, container_p);
		}
	}
	return QObject::eventFilter(watched_p, event_p);
}

void RemoveButtons(Object *bar_p, TheBarState *state_p)
{
	std::vector<TheBarEntry> entries;
	entries.swap(state_p->tbs_entries);
	for (TheBarEntry &entry : entries)
	{
		if (entry.tbe_button_p)
		{
			IDoSuperMethod(s_thebar_class_p, bar_p, OM_REMMEMBER, entry.tbe_button_p);
			DisposeObject(entry.tbe_button_p);
		}
	}
}

void MakeButtons(Object *bar_p, TheBarState *state_p, IPTR table)
{
	RemoveButtons(bar_p, state_p);
	const struct MUIS_TheBar_Button *table_p = reinterpret_cast<const struct MUIS_TheBar_Button *>(table);
	state_p->tbs_building = TRUE;
	for (size_t i = 0; table_p && i < S_MAX_ENTRIES; ++i)
	{
		const struct MUIS_TheBar_Button &record = table_p[i];
		int32 img = static_cast<int32>(record.img);
		if (img == S_IMG_END)
		{
			break;
		}
		TheBarEntry entry;
		entry.tbe_img = img;
		entry.tbe_id = record.ID;
		entry.tbe_text = record.text ? record.text : "";
		entry.tbe_help = record.help ? record.help : "";
		entry.tbe_button_p = nullptr;
		if (img != S_IMG_SPACER)
		{
			entry.tbe_button_p = NewObject(s_button_class_p, nullptr, MUIA_ShortHelp, record.help, TAG_DONE);
			if (!entry.tbe_button_p)
			{
				continue;
			}
			QToolButton *widget_p = qobject_cast<QToolButton *>(AreaGetWidget(entry.tbe_button_p));
			if (widget_p)
			{
				widget_p->setText(MuiLabelWithMnemonic(record.text));
			}
			IDoSuperMethod(s_thebar_class_p, bar_p, OM_ADDMEMBER, entry.tbe_button_p);
			ShowPicture(state_p, entry);
		}
		state_p->tbs_entries.push_back(std::move(entry));
	}
	state_p->tbs_building = FALSE;
}

// Applies the bar's attributes; the buttons are made once all of them are
// known, so that the picture lists may come after the table.
void ApplyTheBarTags(Object *bar_p, TheBarState *state_p, struct TagItem *tags)
{
	IPTR table = 0;
	BOOL has_table = FALSE;
	BOOL pictures_changed = FALSE;
	BOOL relayout = FALSE;
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_TheBar_Buttons:
			table = tag_p->ti_Data;
			has_table = TRUE;
			break;
		case MUIA_TheBar_Pics:
			state_p->tbs_pics = CopyNames(tag_p->ti_Data);
			pictures_changed = TRUE;
			break;
		case MUIA_TheBar_SelPics:
			state_p->tbs_selected_pics = CopyNames(tag_p->ti_Data);
			pictures_changed = TRUE;
			break;
		case MUIA_TheBar_DisPics:
			state_p->tbs_disabled_pics = CopyNames(tag_p->ti_Data);
			pictures_changed = TRUE;
			break;
		case MUIA_TheBar_Rows:
		{
			IPTR rows = tag_p->ti_Data;
			state_p->tbs_rows = rows < 1 ? 1 : (rows > S_MAX_ROWS ? S_MAX_ROWS : rows);
			relayout = TRUE;
			break;
		}
		case MUIA_TheBar_DragBar:
			state_p->tbs_drag_bar = tag_p->ti_Data ? TRUE : FALSE;
			relayout = TRUE;
			break;
		case MUIA_Group_Horiz:
			state_p->tbs_horiz = tag_p->ti_Data ? TRUE : FALSE;
			relayout = TRUE;
			break;
		default:
			break;
		}
	}
	if (has_table)
	{
		MakeButtons(bar_p, state_p, table);
		relayout = TRUE;
	}
	else if (pictures_changed)
	{
		for (TheBarEntry &entry : state_p->tbs_entries)
		{
			ShowPicture(state_p, entry);
		}
		// Pictures change the room the bar needs with and without labels.
		relayout = TRUE;
	}
	if (relayout)
	{
		GroupRelayout(bar_p);
	}
}

Object *ButtonWithId(TheBarState *state_p, IPTR id)
{
	for (const TheBarEntry &entry : state_p->tbs_entries)
	{
		if (entry.tbe_button_p && entry.tbe_id == id)
		{
			return entry.tbe_button_p;
		}
	}
	return nullptr;
}

IPTR TheBarDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *bar_p = reinterpret_cast<Object *>(result);
			TheBarState *state_p = NewInstanceState(class_p, bar_p, &TheBarData::tbd_state_p);
			if (!state_p)
			{
				return FailInstance(class_p, bar_p);
			}
			state_p->tbs_rows = 1;
			state_p->tbs_horiz = TRUE;
			state_p->tbs_building = TRUE;
			GroupSetLayoutFunction(bar_p, LayOutBar);
			state_p->tbs_building = FALSE;
			ApplyTheBarTags(bar_p, state_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
			GroupRelayout(bar_p);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		// The buttons are children of the group, which disposes of them; the
		// bar's own record goes once the object is gone, and without it the
		// bar arranges nothing in the meantime.
		TheBarData *data_p = InstData<TheBarData>(class_p, object_p);
		TheBarState *state_p = data_p->tbd_state_p;
		data_p->tbd_state_p = nullptr;
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		delete state_p;
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyTheBarTags(object_p, InstData<TheBarData>(class_p, object_p)->tbd_state_p,
			reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		TheBarState *state_p = InstData<TheBarData>(class_p, object_p)->tbd_state_p;
		switch (get_p->opg_AttrID)
		{
		case MUIA_TheBar_Rows:
			*get_p->opg_Storage = state_p->tbs_rows;
			return TRUE;
		case MUIA_TheBar_DragBar:
			*get_p->opg_Storage = state_p->tbs_drag_bar;
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	case MUIM_TheBar_Notify:
	{
		// ID, attribute, value, target, count, then the target's method and
		// its arguments: a notification on that button's object.
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		TheBarState *state_p = InstData<TheBarData>(class_p, object_p)->tbd_state_p;
		Object *button_p = ButtonWithId(state_p, args[0]);
		IPTR count = args[4];
		if (!button_p || count == 0 || count > 64)
		{
			return FALSE;
		}
		std::vector<IPTR> notify = {MUIM_Notify, args[1], args[2], args[3], count};
		notify.insert(notify.end(), args + 5, args + 5 + count);
		notify.push_back(0);
		return IDoMethodA(button_p, reinterpret_cast<Msg>(notify.data()));
	}
	case MUIM_TheBar_GetObject:
	{
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		return reinterpret_cast<IPTR>(ButtonWithId(InstData<TheBarData>(class_p, object_p)->tbd_state_p, args[0]));
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterTheBarClass()
{
	if (!s_button_class_p)
	{
		s_button_class_p = MakeClass(nullptr, nullptr, GetAreaClass(), sizeof(TheBarButtonData), 0);
		if (!s_button_class_p)
		{
			return;
		}
		s_button_class_p->cl_Dispatcher = TheBarButtonDispatcher;
	}
	if (!s_thebar_class_p)
	{
		s_thebar_class_p = MuiMakePublicClass("TheBar.mcc", GetGroupClass(), sizeof(TheBarData), TheBarDispatcher);
	}
}
