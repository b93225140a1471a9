// The application object: its windows, the return IDs of the main loop, the
// event processing behind exec's Wait, and the windows' places and sizes
// kept between runs.
#include "area.h"
#include "window.h"

#include "platform/exec.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QSplitter>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ApplicationState
{
	std::vector<Object *> as_windows;
	std::deque<IPTR> as_return_ids;
	std::string as_title;
	std::string as_version;
	std::string as_copyright;
	std::string as_author;
	std::string as_description;
	std::string as_base;
	const char *const *as_used_classes_ss;
};

struct ApplicationData
{
	ApplicationState *apd_state_p;
};

Class *s_application_class_p = nullptr;
int s_application_count = 0;
QSocketNotifier *s_break_notifier_p = nullptr;

// ---- Waiting in Qt's event processing ------------------------------------

// A break (Ctrl-C, SIGTERM) arrives on a pipe; watching it wakes the event
// processing. The pending break itself is exec's to report.
void WatchBreakSignal()
{
	int fd = GetBreakSignalFd();
	if (s_break_notifier_p || fd < 0 || !QCoreApplication::instance())
	{
		return;
	}
	s_break_notifier_p = new QSocketNotifier(fd, QSocketNotifier::Read);
	QObject::connect(s_break_notifier_p, &QSocketNotifier::activated, s_break_notifier_p, [fd]() {
		char drain[64];
		while (read(fd, drain, sizeof drain) > 0)
		{
		}
	});
}

uint32 WaitForGuiEvents(uint32 signal_set)
{
	(void) signal_set;
	if (!QCoreApplication::instance())
	{
		return 0;
	}
	WatchBreakSignal();
	// Blocks until at least one event came in (a window event, a wake-up
	// from Signal, a break) and handles what is there.
	QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
	return SIGF_GUI_EVENTS;
}

// The main thread's dispatcher: Signal may come from any thread, and
// waking the dispatcher is safe from each.
std::atomic<QAbstractEventDispatcher *> s_main_dispatcher_p{nullptr};

void WakeGuiEvents()
{
	QAbstractEventDispatcher *dispatcher_p = s_main_dispatcher_p.load();
	if (dispatcher_p)
	{
		dispatcher_p->wakeUp();
	}
}

// ---- Stored window places ---------------------------------------------------

// The settings group of a window: its four-character identifier, or the
// number in hex when those are not all printable.
QString WindowKey(uint32 id)
{
	char text[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id), 0};
	for (int i = 0; i < 4; ++i)
	{
		if (text[i] < 0x21 || text[i] > 0x7E || text[i] == '/' || text[i] == '\\')
		{
			return QStringLiteral("Window_%1").arg(id, 8, 16, QLatin1Char('0'));
		}
	}
	return QString::fromLatin1(text, 4);
}

// The objects of a window that carry an identifier (MUIA_ObjectID).
QList<QWidget *> IdentifiedWidgets(Object *window_p)
{
	QList<QWidget *> found;
	QWidget *window_widget_p = MuiWindowWidget(window_p);
	if (!window_widget_p)
	{
		return found;
	}
	for (QWidget *widget_p : window_widget_p->findChildren<QWidget *>())
	{
		if (widget_p->property("scrivlet_object_id").toUInt() != 0 && widget_p->property("scrivlet_object").isValid())
		{
			found.append(widget_p);
		}
	}
	return found;
}

QString ObjectKey(uint32 id)
{
	return QStringLiteral("Object_%1").arg(id, 8, 16, QLatin1Char('0'));
}

// Whether each identified object is shown and, for a splitter, how it
// divides its room; a division with a hidden part is not a division the
// user chose, so the last full one is kept.
void SaveObjectStates(QSettings &settings, Object *window_p)
{
	for (QWidget *widget_p : IdentifiedWidgets(window_p))
	{
		Object *object_p = reinterpret_cast<Object *>(widget_p->property("scrivlet_object").value<quintptr>());
		IPTR shown = TRUE;
		GetAttr(MUIA_ShowMe, object_p, &shown);
		settings.beginGroup(ObjectKey(widget_p->property("scrivlet_object_id").toUInt()));
		settings.setValue(QStringLiteral("shown"), shown ? true : false);
		if (QSplitter *splitter_p = qobject_cast<QSplitter *>(widget_p))
		{
			const QList<int> sizes = splitter_p->sizes();
			bool whole = !sizes.isEmpty();
			QStringList values;
			for (int i = 0; i < sizes.size(); ++i)
			{
				whole = whole && sizes.at(i) > 0 && !splitter_p->widget(i)->isHidden();
				values.append(QString::number(sizes.at(i)));
			}
			if (whole)
			{
				settings.setValue(QStringLiteral("sizes"), values.join(QLatin1Char(',')));
			}
		}
		settings.endGroup();
	}
}

void LoadObjectStates(QSettings &settings, Object *window_p)
{
	const QList<QWidget *> widgets = IdentifiedWidgets(window_p);
	// Shown states first: a splitter divides only among shown parts.
	for (QWidget *widget_p : widgets)
	{
		Object *object_p = reinterpret_cast<Object *>(widget_p->property("scrivlet_object").value<quintptr>());
		const QVariant shown = settings.value(ObjectKey(widget_p->property("scrivlet_object_id").toUInt()) + QStringLiteral("/shown"));
		// Set with notifications: whoever follows the object (a menu
		// item's check mark) hears of the restored state.
		if (shown.isValid() && (shown.toString() == QLatin1String("true") || shown.toString() == QLatin1String("false")))
		{
			SetAttrs(object_p, MUIA_ShowMe, shown.toBool() ? TRUE : FALSE, TAG_DONE);
		}
	}
	for (QWidget *widget_p : widgets)
	{
		QSplitter *splitter_p = qobject_cast<QSplitter *>(widget_p);
		if (!splitter_p)
		{
			continue;
		}
		const QString sizes_text = settings.value(ObjectKey(widget_p->property("scrivlet_object_id").toUInt()) + QStringLiteral("/sizes")).toString();
		const QStringList values = sizes_text.split(QLatin1Char(','), Qt::SkipEmptyParts);
		QList<int> sizes;
		for (const QString &value : values)
		{
			bool ok = false;
			int size = value.toInt(&ok);
			if (!ok || size <= 0 || size > 65535)
			{
				sizes.clear();
				break;
			}
			sizes.append(size);
		}
		if (!sizes.isEmpty() && sizes.size() == splitter_p->count())
		{
			splitter_p->setSizes(sizes);
		}
	}
}

// The settings group of a small window without an identifier (a dialog):
// its title, which names it for the user too.
QString DialogKey(Object *window_p)
{
	IPTR title = 0;
	GetAttr(MUIA_Window_Title, window_p, &title);
	const char *title_s = reinterpret_cast<const char *>(title);
	if (!title_s || !*title_s)
	{
		return QString();
	}
	QString key = QStringLiteral("Dialog_") + QString::fromUtf8(title_s);
	for (QChar &c : key)
	{
		if (!c.isLetterOrNumber())
		{
			c = QLatin1Char('_');
		}
	}
	return key;
}

void SaveWindowPlaces(ApplicationState *state_p)
{
	QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Scrivlet"), QString::fromStdString(state_p->as_base));
	for (Object *window_p : state_p->as_windows)
	{
		uint32 id = MuiWindowId(window_p);
		QRect geometry;
		QPoint place;
		const QString dialog_key = id == 0 ? DialogKey(window_p) : QString();
		if (!dialog_key.isEmpty() && MuiWindowGetPlace(window_p, &place))
		{
			// A dialog's size follows its contents; only its place is kept.
			settings.beginGroup(dialog_key);
			settings.setValue(QStringLiteral("x"), place.x());
			settings.setValue(QStringLiteral("y"), place.y());
			settings.endGroup();
			continue;
		}
		if (id == 0 || !MuiWindowGetGeometry(window_p, &geometry))
		{
			continue;
		}
		settings.beginGroup(WindowKey(id));
		settings.setValue(QStringLiteral("x"), geometry.x());
		settings.setValue(QStringLiteral("y"), geometry.y());
		settings.setValue(QStringLiteral("width"), geometry.width());
		settings.setValue(QStringLiteral("height"), geometry.height());
		SaveObjectStates(settings, window_p);
		settings.endGroup();
	}
	settings.sync();
}

void LoadWindowPlaces(ApplicationState *state_p)
{
	QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Scrivlet"), QString::fromStdString(state_p->as_base));
	for (Object *window_p : state_p->as_windows)
	{
		uint32 id = MuiWindowId(window_p);
		if (id == 0)
		{
			const QString dialog_key = DialogKey(window_p);
			if (dialog_key.isEmpty())
			{
				continue;
			}
			settings.beginGroup(dialog_key);
			bool ok_dx = false, ok_dy = false;
			int dx = settings.value(QStringLiteral("x")).toInt(&ok_dx);
			int dy = settings.value(QStringLiteral("y")).toInt(&ok_dy);
			settings.endGroup();
			if (ok_dx && ok_dy && dx > -65536 && dx < 65536 && dy > -65536 && dy < 65536)
			{
				MuiWindowSetPlace(window_p, QPoint(dx, dy));
			}
			continue;
		}
		settings.beginGroup(WindowKey(id));
		bool ok_x = false, ok_y = false, ok_w = false, ok_h = false;
		int x = settings.value(QStringLiteral("x")).toInt(&ok_x);
		int y = settings.value(QStringLiteral("y")).toInt(&ok_y);
		int width = settings.value(QStringLiteral("width")).toInt(&ok_w);
		int height = settings.value(QStringLiteral("height")).toInt(&ok_h);
		LoadObjectStates(settings, window_p);
		settings.endGroup();
		// A damaged or hand-edited file must not make a window vanish.
		if (ok_x && ok_y && ok_w && ok_h && width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
			x > -65536 && x < 65536 && y > -65536 && y < 65536)
		{
			MuiWindowSetGeometry(window_p, QRect(x, y, width, height));
		}
	}
}

// ---- The class ------------------------------------------------------------

std::string CopyText(IPTR value)
{
	const char *text_s = reinterpret_cast<const char *>(value);
	return text_s ? std::string(text_s) : std::string();
}

// "$VER: Name 1.1 (date)" gives "1.1".
QString VersionNumber(const std::string &version)
{
	QString text = QString::fromUtf8(version.c_str());
	if (text.startsWith(QLatin1String("$VER:")))
	{
		text = text.mid(5).trimmed();
	}
	const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
	return words.size() >= 2 ? words.at(1) : text;
}

void ApplyApplicationTags(ApplicationState *state_p, struct TagItem *tags)
{
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Application_Title:
			state_p->as_title = CopyText(tag_p->ti_Data);
			break;
		case MUIA_Application_Version:
			state_p->as_version = CopyText(tag_p->ti_Data);
			QCoreApplication::setApplicationVersion(VersionNumber(state_p->as_version));
			break;
		case MUIA_Application_Copyright:
			state_p->as_copyright = CopyText(tag_p->ti_Data);
			break;
		case MUIA_Application_Author:
			state_p->as_author = CopyText(tag_p->ti_Data);
			break;
		case MUIA_Application_Description:
			state_p->as_description = CopyText(tag_p->ti_Data);
			break;
		case MUIA_Application_Base:
			state_p->as_base = CopyText(tag_p->ti_Data);
			// The names under which the application's settings are kept.
			QCoreApplication::setOrganizationName(QStringLiteral("Scrivlet"));
			QCoreApplication::setApplicationName(QString::fromStdString(state_p->as_base));
			break;
		case MUIA_Application_UsedClasses:
			state_p->as_used_classes_ss = reinterpret_cast<const char *const *>(tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
}

void AdoptWindow(Object *application_p, ApplicationState *state_p, Object *window_p)
{
	state_p->as_windows.push_back(window_p);
	SetObjectParent(window_p, application_p);
}

// The application's small windows (tool windows, the About box) are dialogs
// of its main window, as on any desktop: above it, centred over it.
void LinkDialogWindows(ApplicationState *state_p)
{
	Object *main_p = nullptr;
	for (Object *window_p : state_p->as_windows)
	{
		if (MuiWindowIsMain(window_p))
		{
			main_p = window_p;
			break;
		}
	}
	if (!main_p)
	{
		return;
	}
	for (Object *window_p : state_p->as_windows)
	{
		if (window_p != main_p && !MuiWindowIsMain(window_p))
		{
			MuiWindowSetTransientFor(window_p, main_p);
		}
	}
}

IPTR ApplicationNew(Class *class_p, Object *object_p, Msg msg_p)
{
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	// The windows come with the application, as children with a group.
	std::vector<Object *> windows;
	IPTR result = NewContainer(class_p, object_p, msg_p, {MUIA_Application_Window}, &windows);
	if (!result)
	{
		return 0;
	}
	Object *application_p = reinterpret_cast<Object *>(result);
	ApplicationState *state_p = NewInstanceState(class_p, application_p, &ApplicationData::apd_state_p);
	if (!state_p)
	{
		return FailContainer(class_p, application_p, windows);
	}
	ApplyApplicationTags(state_p, tags);
	for (Object *window_p : windows)
	{
		AdoptWindow(application_p, state_p, window_p);
	}
	LinkDialogWindows(state_p);
	if (QApplication *qt_application_p = qobject_cast<QApplication *>(QCoreApplication::instance()))
	{
		// Windows are only ever hidden; the program decides when to end.
		qt_application_p->setQuitOnLastWindowClosed(false);
	}
	if (s_application_count++ == 0)
	{
		s_main_dispatcher_p = QAbstractEventDispatcher::instance();
		SetWaitProvider(WaitForGuiEvents, WakeGuiEvents);
	}
	return result;
}

IPTR ApplicationDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return ApplicationNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		ApplicationData *data_p = InstData<ApplicationData>(class_p, object_p);
		ApplicationState *state_p = data_p->apd_state_p;
		if (state_p)
		{
			std::vector<Object *> windows;
			windows.swap(state_p->as_windows);
			for (auto it = windows.rbegin(); it != windows.rend(); ++it)
			{
				if (IsObjectAlive(*it))
				{
					SetObjectParent(*it, nullptr);
					DisposeObject(*it);
				}
			}
			DeleteInstanceState(class_p, object_p, &ApplicationData::apd_state_p);
			if (--s_application_count == 0)
			{
				SetWaitProvider(nullptr, nullptr);
				s_main_dispatcher_p = nullptr;
			}
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyApplicationTags(InstData<ApplicationData>(class_p, object_p)->apd_state_p,
			reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		ApplicationState *state_p = InstData<ApplicationData>(class_p, object_p)->apd_state_p;
		IPTR *storage_p = get_p->opg_Storage;
		auto text = [](const std::string &value) { return reinterpret_cast<IPTR>(value.c_str()); };
		switch (get_p->opg_AttrID)
		{
		case MUIA_Application_Title:
			*storage_p = text(state_p->as_title);
			return TRUE;
		case MUIA_Application_Version:
			*storage_p = text(state_p->as_version);
			return TRUE;
		case MUIA_Application_Copyright:
			*storage_p = text(state_p->as_copyright);
			return TRUE;
		case MUIA_Application_Author:
			*storage_p = text(state_p->as_author);
			return TRUE;
		case MUIA_Application_Description:
			*storage_p = text(state_p->as_description);
			return TRUE;
		case MUIA_Application_Base:
			*storage_p = text(state_p->as_base);
			return TRUE;
		case MUIA_Application_UsedClasses:
			*storage_p = reinterpret_cast<IPTR>(state_p->as_used_classes_ss);
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	case OM_ADDMEMBER:
	{
		Object *window_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		ApplicationState *state_p = InstData<ApplicationData>(class_p, object_p)->apd_state_p;
		if (!window_p || !IsObjectAlive(window_p) ||
			std::find(state_p->as_windows.begin(), state_p->as_windows.end(), window_p) != state_p->as_windows.end())
		{
			return FALSE;
		}
		AdoptWindow(object_p, state_p, window_p);
		LinkDialogWindows(state_p);
		return TRUE;
	}
	case OM_REMMEMBER:
	{
		Object *window_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		ApplicationState *state_p = InstData<ApplicationData>(class_p, object_p)->apd_state_p;
		auto it = std::find(state_p->as_windows.begin(), state_p->as_windows.end(), window_p);
		if (it == state_p->as_windows.end())
		{
			return FALSE;
		}
		state_p->as_windows.erase(it);
		SetObjectParent(window_p, nullptr);
		MuiWindowSetTransientFor(window_p, nullptr);
		return TRUE;
	}
	case MUIM_Application_ReturnID:
	{
		IPTR id = reinterpret_cast<IPTR *>(msg_p)[1];
		InstData<ApplicationData>(class_p, object_p)->apd_state_p->as_return_ids.push_back(id);
		// The main loop may be waiting: let it come round.
		WakeGuiEvents();
		return 0;
	}
	case MUIM_Application_PushMethod:
	{
		// Runs on whatever thread pushes: only the message is copied here;
		// the method runs on the GUI thread when the event loop comes round.
		IPTR *args_p = reinterpret_cast<IPTR *>(msg_p);
		Object *target_p = reinterpret_cast<Object *>(args_p[1]);
		IPTR count = args_p[2];
		QCoreApplication *qt_application_p = QCoreApplication::instance();
		if (!target_p || count == 0 || count > 64 || !qt_application_p)
		{
			return FALSE;
		}
		std::vector<IPTR> message(args_p + 3, args_p + 3 + count);
		message.push_back(0);
		QMetaObject::invokeMethod(
			qt_application_p, [target_p, message]() mutable {
				if (IsObjectAlive(target_p))
				{
					IDoMethodA(target_p, reinterpret_cast<Msg>(message.data()));
				}
			},
			Qt::QueuedConnection);
		WakeGuiEvents();
		return TRUE;
	}
	case MUIM_Application_NewInput:
	{
		uint32 *signals_p = reinterpret_cast<uint32 *>(reinterpret_cast<IPTR *>(msg_p)[1]);
		ApplicationState *state_p = InstData<ApplicationData>(class_p, object_p)->apd_state_p;
		if (QCoreApplication::instance())
		{
			QCoreApplication::processEvents(QEventLoop::AllEvents);
			// No Qt event loop runs here, so objects Qt let go of
			// (deleteLater) are deleted on the way through.
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		}
		if (signals_p)
		{
			*signals_p = SIGF_GUI_EVENTS;
		}
		// The application may have been disposed of by an action.
		if (!IsObjectAlive(object_p) || state_p->as_return_ids.empty())
		{
			return 0;
		}
		IPTR id = state_p->as_return_ids.front();
		state_p->as_return_ids.pop_front();
		return id;
	}
	case MUIM_Application_Save:
	case MUIM_Application_Load:
	{
		ApplicationState *state_p = InstData<ApplicationData>(class_p, object_p)->apd_state_p;
		IPTR where = reinterpret_cast<IPTR *>(msg_p)[1];
		// Only the environment is a place for states here, and only an
		// application with a base name has one.
		if (where != MUIV_Application_Save_ENV || state_p->as_base.empty())
		{
			return FALSE;
		}
		if (msg_p->MethodID == MUIM_Application_Save)
		{
			SaveWindowPlaces(state_p);
		}
		else
		{
			LoadWindowPlaces(state_p);
		}
		return TRUE;
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

Class *GetApplicationClass()
{
	if (!s_application_class_p)
	{
		s_application_class_p = MuiMakePublicClass("Application.mui", FindPublicClass("Notify.mui"), sizeof(ApplicationData), ApplicationDispatcher);
	}
	return s_application_class_p;
}

void RegisterApplicationClass()
{
	GetApplicationClass();
}
