// The application object: return IDs through the main loop, exec's Wait
// inside Qt's event processing (woken by window events, Signal and a
// break), stored window places, the windows it owns, and the About box.
#include "toolkit_fixture.h"

#include "platform/exec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// Window places are kept in the user's configuration; the tests keep theirs
// in a directory of their own, set before Qt first looks for it.
const QTemporaryDir *ConfigDir()
{
	// Both statics are set up once, on the first call. The directory lives until the program
	// exits. s_set exists only so that setenv runs exactly once.
	static QTemporaryDir s_dir;
	static bool s_set = setenv("XDG_CONFIG_HOME", s_dir.path().toLocal8Bit().constData(), 1) == 0;
	(void) s_set;
	return &s_dir;
}
// This namespace-scope initialiser forces the call during static initialisation, before any test
// runs. The tests use the pointer to find the stored .conf files.
const QTemporaryDir *const s_config_dir_p = ConfigDir();

// Packs four characters big-endian. For example, 'S','C','R','V' gives 0x53435256. The uint8 casts
// stop characters above 0x7F from sign-extending into the higher bytes.
constexpr uint32 MakeId(char a, char b, char c, char d)
{
	return (static_cast<uint32>(static_cast<uint8>(a)) << 24) | (static_cast<uint32>(static_cast<uint8>(b)) << 16) |
		(static_cast<uint32>(static_cast<uint8>(c)) << 8) | static_cast<uint32>(static_cast<uint8>(d));
}

class ApplicationTest : public ToolkitTest
{
protected:
	void SetUp() override
	{
		ToolkitTest::SetUp();
		// SetSignal(0, mask) clears the Ctrl-C and Ctrl-F bits, so that a break or Signal left
		// over from an earlier test cannot wake this test's Wait at once.
		SetSignal(0, SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F);
	}
	void TearDown() override
	{
		MUI_DisposeObject(at_application_p);
		// The bits are cleared again after disposal, so that a break raised during this test does
		// not carry over to the next one.
		SetSignal(0, SIGBREAKF_CTRL_C | SIGBREAKF_CTRL_F);
		ToolkitTest::TearDown();
	}
	void MakeApplication(const char *base_s = "SCRIVTEST", uint32 id = MakeId('S', 'C', 'R', 'V'))
	{
		// Only this window has an identifier, so its place is stored under the four-character id.
		// The tool window, which has none, is stored under its title. The base name selects the
		// settings file.
		at_window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", MUIA_Window_ID, id,
			MUIA_Window_RootObject, MUI_NewObject("Group.mui", TAG_DONE), TAG_DONE);
		at_tool_window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Insert Table",
			MUIA_Window_RootObject, MUI_NewObject("Group.mui", TAG_DONE), TAG_DONE);
		at_application_p = MUI_NewObject("Application.mui", MUIA_Application_Title, "Scrivlet",
			MUIA_Application_Version, "$VER: Scrivlet 1.1", MUIA_Application_Base, base_s,
			MUIA_Application_Window, at_tool_window_p, MUIA_Application_Window, at_window_p, TAG_DONE);
		ASSERT_NE(at_application_p, nullptr);
	}
	QWidget *SystemWindow(Object *window_p)
	{
		return reinterpret_cast<QWidget *>(Get(window_p, MUIA_Window_Window));
	}
	IPTR NewInput(uint32 *signals_p)
	{
		return IDoMethod(at_application_p, MUIM_Application_NewInput, signals_p);
	}
	// The program's main loop, ended by Quit or a break; gives up after
	// `limit` rounds so that a fault cannot hang the test.
	IPTR RunLoop(int limit, uint32 *received_p)
	{
		uint32 mask = 0;
		*received_p = 0;
		for (int round = 0; round < limit; ++round)
		{
			// The signals received by the last Wait go in, and the signals to wait for next come
			// out in `mask`. If the mask comes back zero, the loop asks again without sleeping.
			IPTR id = NewInput(&mask);
			if (id == MUIV_Application_ReturnID_Quit)
			{
				return id;
			}
			if (mask)
			{
				// Ctrl-C is always added to the mask, so a break can end the loop even when the
				// application does not ask for it. The loop then returns 0, meaning "no id".
				mask = Wait(mask | SIGBREAKF_CTRL_C);
				*received_p |= mask;
				if (mask & SIGBREAKF_CTRL_C)
				{
					return 0;
				}
			}
		}
		return 0;
	}

	Object *at_window_p = nullptr;
	Object *at_tool_window_p = nullptr;
	Object *at_application_p = nullptr;
};

TEST_F(ApplicationTest, NewInputReturnsTheIdANotificationAsksFor)
{
	MakeApplication();
	IDoMethod(at_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Application, 2,
		MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	uint32 mask = 0;
	// With the window open and nothing pending, the call returns 0 and asks for GUI events only.
	EXPECT_EQ(NewInput(&mask), 0u);
	EXPECT_EQ(mask, SIGF_GUI_EVENTS);

	// The user's close button, delivered through the event queue.
	QCoreApplication::postEvent(SystemWindow(at_window_p), new QCloseEvent());
	mask = 0;
	// The posted close event is processed inside NewInput. There it triggers the CloseRequest
	// notification, which queues Quit.
	EXPECT_EQ(NewInput(&mask), MUIV_Application_ReturnID_Quit);
	EXPECT_EQ(mask, SIGF_GUI_EVENTS);
	EXPECT_EQ(NewInput(&mask), 0u) << "an id is returned once";

	// Sent to any object of the tree, the id reaches the application.
	IDoMethod(at_tool_window_p, MUIM_Application_ReturnID, 17);
	// Queued ids come back one per call, in the order they were sent: 17 first, then Quit.
	IDoMethod(at_window_p, MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);
	EXPECT_EQ(NewInput(&mask), 17u);
	EXPECT_EQ(NewInput(&mask), MUIV_Application_ReturnID_Quit);
}

TEST_F(ApplicationTest, WaitHandlesWindowEventsUntilTheUserQuits)
{
	MakeApplication();
	IDoMethod(at_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Application, 2,
		MUIM_Application_ReturnID, MUIV_Application_ReturnID_Quit);
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *window_p = SystemWindow(at_window_p);
	// The close arrives while the loop sleeps in Wait.
	QTimer::singleShot(50, window_p, [window_p]() { window_p->close(); });
	uint32 received = 0;
	EXPECT_EQ(RunLoop(1000, &received), MUIV_Application_ReturnID_Quit);
	EXPECT_TRUE(received & SIGF_GUI_EVENTS);
	EXPECT_FALSE(received & SIGBREAKF_CTRL_C);
}

TEST_F(ApplicationTest, ABreakEndsTheWaitOfTheMainLoop)
{
	MakeApplication();
	// The handlers are expected to turn SIGINT into SIGBREAKF_CTRL_C for Wait.
	InstallBreakSignalHandlers();
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	std::atomic<bool> stop{false};
	// The break comes from outside while the loop is asleep; a second
	// thread stands for the terminal's Ctrl-C.
	std::thread breaker([&stop]() {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		// If the loop has already ended, for example by reaching its limit, no stray SIGINT is
		// sent after the test.
		if (!stop)
		{
			kill(getpid(), SIGINT);
		}
	});
	uint32 received = 0;
	IPTR id = RunLoop(1000, &received);
	stop = true;
	breaker.join();
	EXPECT_EQ(id, 0u);
	EXPECT_TRUE(received & SIGBREAKF_CTRL_C);
	// SetSignal(0, 0) reads the current signals without changing them. The Ctrl-C bit must already
	// be cleared by the Wait that reported it.
	EXPECT_EQ(SetSignal(0, 0) & SIGBREAKF_CTRL_C, 0u) << "Wait takes the break it reports";
}

TEST_F(ApplicationTest, SignalWakesAWaitThatSleepsInTheEventProcessing)
{
	MakeApplication();
	std::thread signaller([]() {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		Signal(SIGBREAKF_CTRL_F);
	});
	uint32 received = 0;
	// Wait may return for GUI events before the Ctrl-F from the other thread arrives, so the loop
	// continues until that bit is seen or 1000 rounds have passed.
	for (int round = 0; round < 1000 && !(received & SIGBREAKF_CTRL_F); ++round)
	{
		received |= Wait(SIGF_GUI_EVENTS | SIGBREAKF_CTRL_F);
	}
	signaller.join();
	EXPECT_TRUE(received & SIGBREAKF_CTRL_F);
}

TEST_F(ApplicationTest, WindowPlacesAreSavedAndLoadedUnderTheBaseNameAndWindowId)
{
	const QRect place(120, 90, 640, 480);
	MakeApplication("SCRIVTEST");
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	SetAttrs(at_tool_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	SystemWindow(at_window_p)->setGeometry(place);
	ProcessEvents();
	QRect saved = SystemWindow(at_window_p)->geometry();
	// Only the size is checked, because the position is left to the window system. The geometry
	// actually used is kept for comparing later runs.
	ASSERT_EQ(saved.size(), place.size());
	EXPECT_TRUE(IDoMethod(at_application_p, MUIM_Application_Save, MUIV_Application_Save_ENV));

	// The file path is built from the application title as the organisation name and the base name
	// as the file name, under the test's config directory.
	QString file = QDir(s_config_dir_p->path()).filePath(QStringLiteral("Scrivlet/SCRIVTEST.conf"));
	ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
	QSettings stored(file, QSettings::IniFormat);
	// A window without an identifier (a dialog) keeps only its place, under
	// its title.
	EXPECT_EQ(stored.childGroups(), (QStringList{QStringLiteral("Dialog_Insert_Table"), QStringLiteral("SCRV")}));
	EXPECT_FALSE(stored.contains(QStringLiteral("Dialog_Insert_Table/width")));
	EXPECT_EQ(stored.value(QStringLiteral("SCRV/width")).toInt(), saved.width());

	// The next run: new objects, states loaded before the window opens.
	MUI_DisposeObject(at_application_p);
	MakeApplication("SCRIVTEST");
	// Load runs before the window opens, so the stored geometry is applied on open, position
	// included.
	EXPECT_TRUE(IDoMethod(at_application_p, MUIM_Application_Load, MUIV_Application_Load_ENV));
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	ProcessEvents();
	EXPECT_EQ(SystemWindow(at_window_p)->geometry(), saved);

	// Another window identifier or another base name finds nothing.
	MUI_DisposeObject(at_application_p);
	// Same base name but id 'OTHR': there is no stored group for this window, so it opens
	// somewhere else.
	MakeApplication("SCRIVTEST", MakeId('O', 'T', 'H', 'R'));
	IDoMethod(at_application_p, MUIM_Application_Load, MUIV_Application_Load_ENV);
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	ProcessEvents();
	EXPECT_NE(SystemWindow(at_window_p)->geometry(), saved);
}

TEST_F(ApplicationTest, DamagedStoredPlacesAreIgnored)
{
	QSettings settings(QDir(s_config_dir_p->path()).filePath(QStringLiteral("Scrivlet/SCRIVBAD.conf")), QSettings::IniFormat);
	settings.setValue(QStringLiteral("SCRV/x"), 10);
	// A non-numeric y and a negative width must not be applied. Load still reports success, and
	// the window keeps a positive width.
	settings.setValue(QStringLiteral("SCRV/y"), QStringLiteral("nonsense"));
	settings.setValue(QStringLiteral("SCRV/width"), -5);
	settings.setValue(QStringLiteral("SCRV/height"), 100);
	settings.sync();
	MakeApplication("SCRIVBAD");
	EXPECT_TRUE(IDoMethod(at_application_p, MUIM_Application_Load, MUIV_Application_Load_ENV));
	SetAttrs(at_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	ProcessEvents();
	EXPECT_GT(SystemWindow(at_window_p)->width(), 0);
}

TEST_F(ApplicationTest, AMissingWindowFailsTheApplicationWhichDisposesTheOthers)
{
	Object *window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "About", TAG_DONE);
	// The null second window makes creation fail. The window that was already passed in is
	// disposed by the failed application, so the test must not dispose it again.
	Object *application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, window_p,
		MUIA_Application_Window, nullptr, TAG_DONE);
	EXPECT_EQ(application_p, nullptr);
	EXPECT_FALSE(IsObjectAlive(window_p));
}

TEST_F(ApplicationTest, ApplicationKeepsItsTextsAndNamesTheQtApplication)
{
	MakeApplication("SCRIV");
	EXPECT_STREQ(reinterpret_cast<const char *>(Get(at_application_p, MUIA_Application_Title)), "Scrivlet");
	EXPECT_STREQ(reinterpret_cast<const char *>(Get(at_application_p, MUIA_Application_Base)), "SCRIV");
	EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Scrivlet"));
	EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("SCRIV"));
	// The "$VER: " prefix and the program name are stripped from the version string, leaving
	// "1.1".
	EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.1"));
	// Each window handed to the application refers back to it.
	EXPECT_EQ(reinterpret_cast<Object *>(Get(at_window_p, MUIA_ApplicationObject)), at_application_p);
}

// ---- The About box ----------------------------------------------------------

TEST_F(ApplicationTest, AboutBoxShowsTheApplicationAndClosesLikeAnyWindow)
{
	// The build date is kept out of the version label until the user clicks it, as the checks
	// below show.
	Object *about_p = MUI_NewObject("Aboutbox.mcc", MUIA_Aboutbox_Build, "Jan 5 2025",
		MUIA_Aboutbox_Credits, "Uses md4c.\n\n Click the version string above to get the build date...", TAG_DONE);
	ASSERT_NE(about_p, nullptr);
	at_application_p = MUI_NewObject("Application.mui", MUIA_Application_Title, "Scrivlet",
		MUIA_Application_Version, "$VER: Scrivlet 1.1", MUIA_Application_Description, "Edit and view Markdown documents.",
		MUIA_Application_Window, about_p, TAG_DONE);
	ASSERT_NE(at_application_p, nullptr);
	// The box hides itself on close through a notification on itself, not through the application.
	IDoMethod(about_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
	SetAttrs(about_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *window_p = SystemWindow(about_p);
	ASSERT_NE(window_p, nullptr);
	// A missing label yields "<missing>", so the comparisons fail instead of dereferencing null.
	auto label = [window_p](const char *name_s) {
		QLabel *label_p = window_p->findChild<QLabel *>(QString::fromLatin1(name_s));
		return label_p ? label_p->text() : QStringLiteral("<missing>");
	};
	EXPECT_EQ(label("aboutbox_title"), QStringLiteral("Scrivlet"));
	EXPECT_TRUE(label("aboutbox_version").contains(QStringLiteral("Scrivlet 1.1")));
	EXPECT_FALSE(label("aboutbox_version").contains(QStringLiteral("Jan 5 2025")));
	EXPECT_EQ(label("aboutbox_description"), QStringLiteral("Edit and view Markdown documents."));
	EXPECT_TRUE(label("aboutbox_credits").startsWith(QStringLiteral("Uses md4c.\n\n")));
	EXPECT_EQ(window_p->windowTitle(), QStringLiteral("About Scrivlet"));

	// Clicking the version shows the build date.
	QLabel *version_p = window_p->findChild<QLabel *>(QStringLiteral("aboutbox_version"));
	ASSERT_NE(version_p, nullptr);
	QTest::mouseClick(version_p, Qt::LeftButton, Qt::NoModifier, version_p->rect().center());
	EXPECT_TRUE(label("aboutbox_version").contains(QStringLiteral("Jan 5 2025")));

	// close() sets CloseRequest, and the notification then hides the window. The object stays
	// alive, so the box can be reopened.
	window_p->close();
	EXPECT_EQ(Get(about_p, MUIA_Window_CloseRequest), static_cast<IPTR>(TRUE));
	EXPECT_FALSE(window_p->isVisible()) << "hidden by the program's notification";
	EXPECT_TRUE(IsObjectAlive(about_p));
}

} // namespace
