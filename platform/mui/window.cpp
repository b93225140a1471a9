// Windows: open and hidden, the close button as a request to the program,
// a root object and a menu strip, and files dropped on app windows.
#include "window.h"

#include "area.h"
#include "menus.h"

#include "appwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

namespace {

AppMessageBuilder s_app_message_builder = nullptr;
AppMessageReleaser s_app_message_releaser = nullptr;
void *s_app_message_data = nullptr;

// The Qt window behind a window object. Closing it only asks the program,
// which decides (through its notification) whether the window goes away.
class ScrivletWindow : public QMainWindow
{
public:
	explicit ScrivletWindow(Object *object_p) : sw_object_p(object_p)
	{
	}

	// The first widget in the window that takes the keyboard gets it.
	void FocusFirstChild()
	{
		focusNextChild();
	}

	Object *sw_object_p;
	BOOL sw_app_window = FALSE;
	bool sw_escape_closes = false; // a small window of its own, not the main one

protected:
	void closeEvent(QCloseEvent *event_p) override
	{
		event_p->ignore();
		SetAttrs(sw_object_p, MUIA_Window_CloseRequest, TRUE, TAG_DONE);
	}

	// Escape in a small window asks to close it, like its close button;
	// fields that use Escape themselves (an open list) keep it. Enter that
	// no field took presses the window's default button, as in any dialog.
	void keyPressEvent(QKeyEvent *event_p) override
	{
		if (sw_escape_closes && event_p->key() == Qt::Key_Escape && event_p->modifiers() == Qt::NoModifier)
		{
			event_p->accept();
			SetAttrs(sw_object_p, MUIA_Window_CloseRequest, TRUE, TAG_DONE);
			return;
		}
		const bool enter = event_p->key() == Qt::Key_Return || event_p->key() == Qt::Key_Enter;
		const Qt::KeyboardModifiers modifiers = event_p->modifiers() & ~Qt::KeypadModifier;
		if (sw_escape_closes && enter && modifiers == Qt::NoModifier)
		{
			for (QPushButton *button_p : findChildren<QPushButton *>())
			{
				if (button_p->isDefault() && button_p->isVisible() && button_p->isEnabled())
				{
					event_p->accept();
					// The click may hide the window or dispose of the
					// button; nothing is touched afterwards.
					button_p->click();
					return;
				}
			}
		}
		QMainWindow::keyPressEvent(event_p);
	}
};

// The local files among dropped data, as the file system's bytes.
std::vector<QByteArray> DroppedFiles(const QMimeData *mime_p)
{
	std::vector<QByteArray> paths;
	if (!mime_p || !mime_p->hasUrls())
	{
		return paths;
	}
	for (const QUrl &url : mime_p->urls())
	{
		if (url.isLocalFile())
		{
			paths.push_back(QFile::encodeName(url.toLocalFile()));
		}
	}
	return paths;
}

ScrivletWindow *AppWindowOf(QObject *watched_p)
{
	QWidget *widget_p = qobject_cast<QWidget *>(watched_p);
	if (!widget_p)
	{
		return nullptr;
	}
	ScrivletWindow *window_p = dynamic_cast<ScrivletWindow *>(widget_p->window());
	return window_p && window_p->sw_app_window ? window_p : nullptr;
}

void DeliverDrop(Object *window_object_p, const std::vector<QByteArray> &paths)
{
	std::vector<const char *> names;
	for (const QByteArray &path : paths)
	{
		names.push_back(path.constData());
	}
	AppMessageBuilder builder = s_app_message_builder;
	AppMessageReleaser releaser = s_app_message_releaser;
	void *user_data = s_app_message_data;
	APTR message_p = builder ? builder(names.data(), static_cast<uint32>(names.size()), user_data) : nullptr;
	if (!message_p)
	{
		return;
	}
	SetAttrs(window_object_p, MUIA_AppMessage, message_p, TAG_DONE);
	if (releaser)
	{
		releaser(message_p, user_data);
	}
}

// Files dropped anywhere on an app window belong to the window, also when
// the widget under the mouse (a text field) would take them as text.
class AppWindowDropFilter : public QObject
{
protected:
	bool eventFilter(QObject *watched_p, QEvent *event_p) override
	{
		switch (event_p->type())
		{
		case QEvent::DragEnter:
		case QEvent::DragMove:
		{
			QDropEvent *drop_p = static_cast<QDropEvent *>(event_p);
			if (s_app_message_builder && AppWindowOf(watched_p) && !DroppedFiles(drop_p->mimeData()).empty())
			{
				drop_p->setDropAction(Qt::CopyAction);
				drop_p->accept();
				return true;
			}
			return false;
		}
		case QEvent::Drop:
		{
			QDropEvent *drop_p = static_cast<QDropEvent *>(event_p);
			ScrivletWindow *window_p = AppWindowOf(watched_p);
			std::vector<QByteArray> paths = DroppedFiles(drop_p->mimeData());
			if (!s_app_message_builder || !window_p || paths.empty())
			{
				return false;
			}
			drop_p->setDropAction(Qt::CopyAction);
			drop_p->accept();
			DeliverDrop(window_p->sw_object_p, paths);
			return true;
		}
		default:
			return false;
		}
	}
};

void InstallDropFilter()
{
	static AppWindowDropFilter *s_filter_p = nullptr;
	if (!s_filter_p && QApplication::instance())
	{
		s_filter_p = new AppWindowDropFilter();
		QApplication::instance()->installEventFilter(s_filter_p);
	}
}

struct WindowState
{
	QPointer<ScrivletWindow> ws_window_p;
	Object *ws_root_p;
	Object *ws_menustrip_p;
	std::string ws_title;
	BOOL ws_has_title;
	uint32 ws_id;
	BOOL ws_open;
	BOOL ws_close_request;
	BOOL ws_app_window;
	BOOL ws_has_geometry; // shown once or given a stored geometry
	BOOL ws_has_size;     // the program asked for a width or height
	Object *ws_default_p; // takes the keyboard when the window opens, or null
	BOOL ws_has_place;    // a small window's stored place, used at its first opening
	QPoint ws_place;
};

// A program's main window (one with a menu strip or taking drops) opens at
// this size the first time, when no place is stored: the size its contents
// ask for is only what they need, and an editor wants room to write. It never
// exceeds nine tenths of the screen.
const int S_MAIN_WINDOW_WIDTH = 1000;
const int S_SMALL_WINDOW_WIDTH = 360;
const int S_MAIN_WINDOW_HEIGHT = 700;

struct WindowData
{
	WindowState *wd_state_p;
};

Class *s_window_class_p = nullptr;

WindowState *StateOf(Object *object_p)
{
	if (!object_p || !s_window_class_p || !IsInstanceOf(object_p, s_window_class_p))
	{
		return nullptr;
	}
	return InstData<WindowData>(s_window_class_p, object_p)->wd_state_p;
}

// "[*]" in a Qt window title marks where a modified flag goes; a title
// (a file name) that holds it literally must show it as it is.
QString WindowTitleText(const char *title_s)
{
	QString title = MuiText(title_s);
	title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
	return title;
}

void SetRoot(Object *window_object_p, WindowState *state_p, Object *root_p)
{
	if (state_p->ws_root_p == root_p)
	{
		return;
	}
	if (state_p->ws_root_p)
	{
		// A replaced root is disposed of with everything in it.
		Object *old_p = state_p->ws_root_p;
		state_p->ws_root_p = nullptr;
		SetObjectParent(old_p, nullptr);
		DisposeObject(old_p);
	}
	state_p->ws_root_p = root_p;
	if (root_p)
	{
		SetObjectParent(root_p, window_object_p);
		QWidget *widget_p = AreaGetWidget(root_p);
		if (widget_p && state_p->ws_window_p)
		{
			state_p->ws_window_p->setCentralWidget(widget_p);
		}
	}
}

void SetMenustrip(Object *window_object_p, WindowState *state_p, Object *strip_p)
{
	if (state_p->ws_menustrip_p == strip_p)
	{
		return;
	}
	if (state_p->ws_menustrip_p)
	{
		Object *old_p = state_p->ws_menustrip_p;
		state_p->ws_menustrip_p = nullptr;
		SetObjectParent(old_p, nullptr);
		DisposeObject(old_p);
	}
	state_p->ws_menustrip_p = strip_p;
	if (strip_p)
	{
		SetObjectParent(strip_p, window_object_p);
		if (state_p->ws_window_p)
		{
			MuiMenustripAttach(strip_p, state_p->ws_window_p->menuBar());
		}
	}
}

// The widget of the window's default object, when it has one.
QWidget *DefaultWidget(WindowState *state_p)
{
	return state_p->ws_default_p && IsObjectAlive(state_p->ws_default_p) ? AreaGetWidget(state_p->ws_default_p) : nullptr;
}

// Puts the keyboard into the window: its default object, or else the first
// widget that takes it, unless a widget in the window already had it.
void FocusWindowContents(ScrivletWindow *window_p, WindowState *state_p, bool prefer_default)
{
	QWidget *default_p = DefaultWidget(state_p);
	QWidget *current_p = window_p->focusWidget();
	if (default_p && default_p->isVisible() && (prefer_default || !current_p))
	{
		// A group as default object hands the keyboard to its first field.
		if (default_p->focusPolicy() == Qt::NoFocus)
		{
			for (QWidget *next_p = default_p->nextInFocusChain(); next_p && next_p != default_p; next_p = next_p->nextInFocusChain())
			{
				if (default_p->isAncestorOf(next_p) && next_p->isVisible() && next_p->isEnabled() && (next_p->focusPolicy() & Qt::TabFocus))
				{
					default_p = next_p;
					break;
				}
			}
		}
		default_p->setFocus(Qt::ShortcutFocusReason);
		// A field coming to the keyboard offers its text for replacing.
		if (QLineEdit *field_p = qobject_cast<QLineEdit *>(default_p))
		{
			field_p->selectAll();
		}
	}
	else if (!current_p)
	{
		window_p->FocusFirstChild();
	}
}

// A small window belongs to the program's main window: the window manager
// keeps it above that window, and it opens centred over it.
void CentreOverParent(ScrivletWindow *window_p)
{
	QWidget *parent_p = window_p->parentWidget();
	if (!parent_p || !parent_p->isVisible())
	{
		return;
	}
	QRect place(QPoint(0, 0), window_p->size());
	place.moveCenter(parent_p->frameGeometry().center());
	if (QScreen *screen_p = parent_p->screen())
	{
		const QRect room = screen_p->availableGeometry();
		place.moveLeft(std::max(room.left(), std::min(place.left(), room.right() - place.width())));
		place.moveTop(std::max(room.top(), std::min(place.top(), room.bottom() - place.height())));
	}
	window_p->move(place.topLeft());
}

void SetOpen(WindowState *state_p, BOOL open)
{
	ScrivletWindow *window_p = state_p->ws_window_p;
	state_p->ws_open = open;
	if (!window_p)
	{
		return;
	}
	if (open)
	{
		if (!state_p->ws_has_geometry && !state_p->ws_has_size && (state_p->ws_menustrip_p || state_p->ws_app_window))
		{
			QSize size(S_MAIN_WINDOW_WIDTH, S_MAIN_WINDOW_HEIGHT);
			if (QScreen *screen_p = window_p->screen())
			{
				QSize room = screen_p->availableGeometry().size() * 9 / 10;
				size = size.boundedTo(room);
			}
			window_p->resize(size.expandedTo(window_p->minimumSizeHint()));
		}
		else if (!state_p->ws_has_geometry && !state_p->ws_has_size)
		{
			// A small window opens at its contents' own height, a little
			// wider than the fields need, with the style's margins.
			const int margin = window_p->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
			window_p->setContentsMargins(margin, margin, margin, margin);
			QSize size = window_p->sizeHint();
			size.setWidth(std::max(size.width(), S_SMALL_WINDOW_WIDTH));
			window_p->resize(size.expandedTo(window_p->minimumSizeHint()));
			if (state_p->ws_has_place)
			{
				window_p->move(state_p->ws_place);
			}
			else
			{
				CentreOverParent(window_p);
			}
		}
		window_p->sw_escape_closes = !state_p->ws_menustrip_p && !state_p->ws_app_window;
		window_p->show();
		window_p->raise();
		window_p->activateWindow();
		FocusWindowContents(window_p, state_p, true);
		state_p->ws_has_geometry = TRUE;
	}
	else
	{
		// Hidden, not destroyed: contents and values stay for next time.
		// The keyboard goes back to the window it belongs to.
		QWidget *parent_p = window_p->parentWidget();
		const bool was_active = window_p->isActiveWindow() || !QApplication::activeWindow();
		window_p->hide();
		if (parent_p && parent_p->isVisible() && was_active)
		{
			parent_p->activateWindow();
			if (QWidget *focus_p = parent_p->focusWidget())
			{
				focus_p->setFocus(Qt::ActiveWindowFocusReason);
			}
		}
	}
}

void ApplyWindowTags(Object *window_object_p, WindowState *state_p, struct TagItem *tags, BOOL creating)
{
	ScrivletWindow *window_p = state_p->ws_window_p;
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Window_Title:
		{
			const char *title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			state_p->ws_has_title = title_s ? TRUE : FALSE;
			state_p->ws_title = title_s ? title_s : "";
			if (window_p)
			{
				window_p->setWindowTitle(WindowTitleText(title_s));
			}
			break;
		}
		case MUIA_Window_ID:
			state_p->ws_id = static_cast<uint32>(tag_p->ti_Data);
			break;
		case MUIA_Window_RootObject:
			SetRoot(window_object_p, state_p, reinterpret_cast<Object *>(tag_p->ti_Data));
			break;
		case MUIA_Window_Menustrip:
			SetMenustrip(window_object_p, state_p, reinterpret_cast<Object *>(tag_p->ti_Data));
			break;
		case MUIA_Window_AppWindow:
			state_p->ws_app_window = tag_p->ti_Data ? TRUE : FALSE;
			if (window_p)
			{
				window_p->sw_app_window = state_p->ws_app_window;
				window_p->setAcceptDrops(state_p->ws_app_window);
			}
			break;
		case MUIA_Window_Width:
			if (window_p && static_cast<SIPTR>(tag_p->ti_Data) > 0)
			{
				window_p->resize(static_cast<int>(tag_p->ti_Data), window_p->height());
				state_p->ws_has_size = TRUE;
			}
			break;
		case MUIA_Window_Height:
			if (window_p && static_cast<SIPTR>(tag_p->ti_Data) > 0)
			{
				window_p->resize(window_p->width(), static_cast<int>(tag_p->ti_Data));
				state_p->ws_has_size = TRUE;
			}
			break;
		case MUIA_ShortHelp:
			if (window_p)
			{
				window_p->setToolTip(MuiText(reinterpret_cast<const char *>(tag_p->ti_Data)));
			}
			break;
		case MUIA_Window_Open:
			// A window opens once it belongs to an application and the
			// program asks; at creation the request is only noted.
			if (creating)
			{
				state_p->ws_open = FALSE;
			}
			else
			{
				SetOpen(state_p, tag_p->ti_Data ? TRUE : FALSE);
			}
			break;
		case MUIA_Window_CloseRequest:
			state_p->ws_close_request = tag_p->ti_Data ? TRUE : FALSE;
			break;
		case MUIA_Window_DefaultObject:
			state_p->ws_default_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			if (window_p && state_p->ws_open && window_p->isActiveWindow())
			{
				FocusWindowContents(window_p, state_p, true);
			}
			break;
		case MUIA_Window_Activate:
			if (window_p && tag_p->ti_Data && state_p->ws_open)
			{
				window_p->raise();
				window_p->activateWindow();
			}
			break;
		default:
			break;
		}
	}
}

IPTR WindowNew(Class *class_p, Object *object_p, Msg msg_p)
{
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	// The root object and the menu strip belong to the window, as children
	// to a group.
	std::vector<Object *> parts;
	IPTR result = NewContainer(class_p, object_p, msg_p, {MUIA_Window_RootObject, MUIA_Window_Menustrip}, &parts);
	if (!result)
	{
		return 0;
	}
	Object *window_object_p = reinterpret_cast<Object *>(result);
	WindowState *state_p = NewInstanceState(class_p, window_object_p, &WindowData::wd_state_p);
	if (!state_p)
	{
		return FailContainer(class_p, window_object_p, parts);
	}
	InstallDropFilter();
	state_p->ws_window_p = new ScrivletWindow(window_object_p);
	state_p->ws_window_p->setAttribute(Qt::WA_QuitOnClose, false);
	ApplyWindowTags(window_object_p, state_p, tags, TRUE);
	return result;
}

IPTR WindowDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return WindowNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		WindowData *data_p = InstData<WindowData>(class_p, object_p);
		WindowState *state_p = data_p->wd_state_p;
		if (state_p)
		{
			SetMenustrip(object_p, state_p, nullptr);
			SetRoot(object_p, state_p, nullptr);
			if (state_p->ws_window_p)
			{
				// Windows that belong to this one are the program's to
				// dispose of, not Qt's.
				for (ScrivletWindow *child_p : state_p->ws_window_p->findChildren<ScrivletWindow *>(Qt::FindDirectChildrenOnly))
				{
					child_p->setParent(nullptr);
				}
			}
			delete state_p->ws_window_p.data();
			DeleteInstanceState(class_p, object_p, &WindowData::wd_state_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		// The window changes first, then the notifications see the new state.
		WindowState *state_p = InstData<WindowData>(class_p, object_p)->wd_state_p;
		ApplyWindowTags(object_p, state_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList, FALSE);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		WindowState *state_p = InstData<WindowData>(class_p, object_p)->wd_state_p;
		IPTR *storage_p = get_p->opg_Storage;
		switch (get_p->opg_AttrID)
		{
		case MUIA_Window_Open:
			*storage_p = state_p->ws_open;
			return TRUE;
		case MUIA_Window_CloseRequest:
			*storage_p = state_p->ws_close_request;
			return TRUE;
		case MUIA_Window_Window:
			// The system window exists for the program only while open.
			*storage_p = state_p->ws_open && state_p->ws_window_p
				? reinterpret_cast<IPTR>(static_cast<QWidget *>(state_p->ws_window_p.data()))
				: 0;
			return TRUE;
		case MUIA_Window_Title:
			*storage_p = state_p->ws_has_title ? reinterpret_cast<IPTR>(state_p->ws_title.c_str()) : 0;
			return TRUE;
		case MUIA_Window_ID:
			*storage_p = state_p->ws_id;
			return TRUE;
		case MUIA_Window_RootObject:
			*storage_p = reinterpret_cast<IPTR>(state_p->ws_root_p);
			return TRUE;
		case MUIA_Window_Menustrip:
			*storage_p = reinterpret_cast<IPTR>(state_p->ws_menustrip_p);
			return TRUE;
		case MUIA_Window_AppWindow:
			*storage_p = state_p->ws_app_window;
			return TRUE;
		case MUIA_Window_DefaultObject:
			*storage_p = reinterpret_cast<IPTR>(state_p->ws_default_p);
			return TRUE;
		case MUIA_Window_Width:
			*storage_p = state_p->ws_window_p ? static_cast<IPTR>(state_p->ws_window_p->width()) : 0;
			return TRUE;
		case MUIA_Window_Height:
			*storage_p = state_p->ws_window_p ? static_cast<IPTR>(state_p->ws_window_p->height()) : 0;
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

extern "C" void SetAppMessageBuilder(AppMessageBuilder builder, AppMessageReleaser releaser, void *user_data)
{
	s_app_message_builder = builder;
	s_app_message_releaser = builder ? releaser : nullptr;
	s_app_message_data = builder ? user_data : nullptr;
}

Class *GetWindowClass()
{
	if (!s_window_class_p)
	{
		s_window_class_p = MuiMakePublicClass("Window.mui", FindPublicClass("Notify.mui"), sizeof(WindowData), WindowDispatcher);
	}
	return s_window_class_p;
}

QWidget *MuiWindowWidget(Object *window_p)
{
	WindowState *state_p = StateOf(window_p);
	return state_p ? state_p->ws_window_p.data() : nullptr;
}

void MuiWindowSetContent(Object *window_p, QWidget *content_p)
{
	WindowState *state_p = StateOf(window_p);
	if (state_p && state_p->ws_window_p)
	{
		state_p->ws_window_p->setCentralWidget(content_p);
	}
}

uint32 MuiWindowId(Object *window_p)
{
	WindowState *state_p = StateOf(window_p);
	return state_p ? state_p->ws_id : 0;
}

BOOL MuiWindowGetGeometry(Object *window_p, QRect *geometry_p)
{
	WindowState *state_p = StateOf(window_p);
	if (!state_p || !state_p->ws_window_p || !state_p->ws_has_geometry)
	{
		return FALSE;
	}
	*geometry_p = state_p->ws_window_p->geometry();
	return TRUE;
}

void MuiWindowSetGeometry(Object *window_p, const QRect &geometry)
{
	WindowState *state_p = StateOf(window_p);
	if (state_p && state_p->ws_window_p && geometry.isValid())
	{
		state_p->ws_window_p->setGeometry(geometry);
		state_p->ws_has_geometry = TRUE;
	}
}

BOOL MuiWindowGetPlace(Object *window_p, QPoint *place_p)
{
	WindowState *state_p = StateOf(window_p);
	if (!state_p || !state_p->ws_window_p || !state_p->ws_has_geometry)
	{
		return FALSE;
	}
	*place_p = state_p->ws_window_p->pos();
	return TRUE;
}

void MuiWindowSetPlace(Object *window_p, const QPoint &place)
{
	WindowState *state_p = StateOf(window_p);
	if (state_p && state_p->ws_window_p && !state_p->ws_has_geometry)
	{
		state_p->ws_place = place;
		state_p->ws_has_place = TRUE;
	}
}

BOOL MuiWindowIsMain(Object *window_p)
{
	WindowState *state_p = StateOf(window_p);
	return state_p && (state_p->ws_menustrip_p || state_p->ws_app_window) ? TRUE : FALSE;
}

void MuiWindowSetTransientFor(Object *window_p, Object *parent_window_p)
{
	WindowState *state_p = StateOf(window_p);
	WindowState *parent_state_p = StateOf(parent_window_p);
	if (!state_p || !state_p->ws_window_p || window_p == parent_window_p)
	{
		return;
	}
	ScrivletWindow *qt_window_p = state_p->ws_window_p;
	QWidget *parent_p = parent_state_p ? parent_state_p->ws_window_p.data() : nullptr;
	if (qt_window_p->parentWidget() == parent_p)
	{
		return;
	}
	const bool visible = qt_window_p->isVisible();
	const QPoint place = qt_window_p->pos();
	// A dialog window of its parent: the system marks it transient for the
	// parent and keeps it above it.
	qt_window_p->setParent(parent_p, parent_p ? Qt::Dialog : Qt::Window);
	qt_window_p->setAttribute(Qt::WA_QuitOnClose, false);
	if (visible)
	{
		qt_window_p->move(place);
		qt_window_p->show();
	}
}

void MuiWindowFocusDefault(QWidget *shown_p)
{
	ScrivletWindow *window_p = shown_p ? dynamic_cast<ScrivletWindow *>(shown_p->window()) : nullptr;
	WindowState *state_p = window_p ? StateOf(window_p->sw_object_p) : nullptr;
	QWidget *default_p = state_p ? DefaultWidget(state_p) : nullptr;
	if (default_p && (default_p == shown_p || shown_p->isAncestorOf(default_p)))
	{
		default_p->setFocus(Qt::OtherFocusReason);
	}
}

void RegisterWindowClass()
{
	GetWindowClass();
}
