// The editor as a desktop program: where the keyboard goes, the small
// windows as dialogs of the main window, Enter and the shortcuts, the
// default suffix of a Markdown save and the changed mark after a drop.
#include "tree_fixture.h"
#include "settings_gadget_internal.h"

#include "platform/workbench.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <filesystem>

namespace app_test {
namespace {

::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new TreeEnvironment);

// Fixture for the desktop tests; SetUp waits until the main window is active, so every test starts
// with the main window holding the keyboard.
class DesktopTest : public TreeTest
{
protected:
	void SetUp() override
	{
		TreeTest::SetUp();
		// A fatal failure in the base SetUp means there may be no main window to wait for, so the
		// wait is skipped.
		if (HasFatalFailure())
		{
			return;
		}
		ASSERT_TRUE(QTest::qWaitForWindowActive(MainWindowWidget()));
	}

	// Opens a tool window with its toolbar button and waits until it is the
	// active window.
	QWidget *OpenToolWindow(uint32 button, const char *title_s)
	{
		// Returns the window even when it never became active, and returns null when no visible
		// window has the title; callers stop on null with ASSERT_NE.
		ClickButton(button);
		QWidget *window_p = VisibleWindowTitled(QString::fromLatin1(title_s));
		EXPECT_NE(window_p, nullptr) << title_s;
		if (window_p)
		{
			// A dialog counts as active with its parent; wait until it is
			// the active window itself.
			EXPECT_TRUE(WaitUntilActive(window_p)) << title_s;
		}
		return window_p;
	}

	// Polls for up to 5000 ms and returns false on timeout instead of failing, so the caller picks
	// EXPECT or ASSERT.
	static bool WaitUntilActive(QWidget *window_p)
	{
		return QTest::qWaitFor([window_p]() { return QApplication::activeWindow() == window_p; }, 5000);
	}

	bool EditorHasTheKeyboard()
	{
		// Checks the focus widget, not the active window, because the main window can be active
		// while a different widget inside it holds the keyboard.
		return QTest::qWaitFor([]() { return QApplication::focusWidget() == EditorTextWidget(); }, 5000);
	}

	bool InfoShowsChanged()
	{
		// Takes the first QCheckBox under the information strip's widget. When there is none, the
		// EXPECT_NE records the failure and the method returns false, so a missing box still fails
		// an EXPECT_FALSE caller.
		QWidget *info_p = AreaGetWidget(GetInfoGadgetObject());
		QCheckBox *box_p = info_p ? info_p->findChild<QCheckBox *>() : nullptr;
		EXPECT_NE(box_p, nullptr);
		return box_p && box_p->isChecked();
	}
};

// The title is how the window is found after its button is clicked.
struct ToolWindow
{
	const char *tw_title_s;
	uint32 tw_button;
};

// The four tool windows that the loops below open one after another.
const ToolWindow S_TOOL_WINDOWS[] = {
	{"Insert Image", BID_IMAGE},
	{"Insert Table", BID_TABLE},
	{"Insert Link", BID_HYPERLINK},
	{"Search", BID_SEARCH},
};

// ---- The keyboard ---------------------------------------------------------------

TEST_F(DesktopTest, TheEditorHasTheKeyboardWhenTheWindowOpens)
{
	ASSERT_TRUE(EditorHasTheKeyboard());
	// Typing goes to whatever widget has the focus, so the text only lands in the editor if the
	// focus really is there.
	QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
	EXPECT_EQ(EditorText(), "typed");
}

TEST_F(DesktopTest, ShowingTheEditorPageGivesTheEditorTheKeyboard)
{
	QTabWidget *tabs_p = MainWindowWidget()->findChild<QTabWidget *>();
	ASSERT_NE(tabs_p, nullptr);
	// Index 1 is a page other than the editor's and index 0 is the editor page; putting the focus
	// inside page 1 first means switching back must actively move the keyboard to the editor.
	tabs_p->setCurrentIndex(1);
	QWidget *settings_focus_p = tabs_p->currentWidget()->findChild<QWidget *>();
	ASSERT_NE(settings_focus_p, nullptr);
	settings_focus_p->setFocus();
	tabs_p->setCurrentIndex(0);
	EXPECT_TRUE(EditorHasTheKeyboard());
}

TEST_F(DesktopTest, ClosingAToolWindowGivesTheKeyboardBackToTheEditor)
{
	for (const ToolWindow &tool : S_TOOL_WINDOWS)
	{
		// Labels any failure inside the loop with the window's title.
		SCOPED_TRACE(tool.tw_title_s);
		QWidget *window_p = OpenToolWindow(tool.tw_button, tool.tw_title_s);
		ASSERT_NE(window_p, nullptr);
		// The first field has the keyboard.
		EXPECT_EQ(QApplication::focusWidget(), window_p->findChild<QLineEdit *>());
		// Escape goes to the focused field, so closing has to work from inside the dialog.
		QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
		EXPECT_EQ(VisibleWindowTitled(QString::fromLatin1(tool.tw_title_s)), nullptr);
		EXPECT_TRUE(EditorHasTheKeyboard());
	}
}

TEST_F(DesktopTest, AfterARequesterTheKeyboardIsBackInTheEditor)
{
	// The real message box, answered by a click on its button.
	recorder.reset();
	ASSERT_TRUE(EditorHasTheKeyboard());
	bool answered = false;
	// The zero-delay timer fires from the event loop that runs while ShowError is blocked. It
	// waits for the modal box and clicks its first button; answered stays false if no box appears
	// within 5 s or the box has no buttons.
	QTimer::singleShot(0, [&answered]() {
		if (!QTest::qWaitFor([]() { return QApplication::activeModalWidget() != nullptr; }, 5000))
		{
			return;
		}
		QMessageBox *box_p = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
		if (box_p && !box_p->buttons().isEmpty())
		{
			answered = true;
			box_p->buttons().front()->click();
		}
	});
	// Blocks until the box is answered; without the timer the test would hang here.
	ShowError("Test Error", "A message", "_Ok");
	EXPECT_TRUE(answered);
	EXPECT_TRUE(EditorHasTheKeyboard());
}

// ---- The small windows are dialogs of the main window ----------------------------------

TEST_F(DesktopTest, ToolWindowsAndTheAboutBoxBelongToTheMainWindowAndOpenCentredOverIt)
{
	QWidget *main_p = MainWindowWidget();
	for (const ToolWindow &tool : S_TOOL_WINDOWS)
	{
		SCOPED_TRACE(tool.tw_title_s);
		QWidget *window_p = OpenToolWindow(tool.tw_button, tool.tw_title_s);
		ASSERT_NE(window_p, nullptr);
		EXPECT_EQ(window_p->parentWidget(), main_p);
		EXPECT_TRUE(window_p->isWindow());
		EXPECT_EQ(window_p->windowType(), Qt::Dialog);
		// The system window is transient for the main one.
		ASSERT_NE(window_p->windowHandle(), nullptr);
		EXPECT_EQ(window_p->windowHandle()->transientParent(), main_p->windowHandle());
		// Compares the centres of the two windows; a Manhattan length of at most 4 allows for
		// rounding, so an offset of (2,-2) passes and (3,2), length 5, fails.
		const QPoint offset = window_p->geometry().center() - main_p->geometry().center();
		EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();

		// Moved and closed, it opens again where it was left.
		const QPoint moved = window_p->pos() + QPoint(37, 23);
		window_p->move(moved);
		window_p->close();
		ClickButton(tool.tw_button);
		// Reopening must show the very same widget object, which is why it keeps the position it
		// was moved to.
		ASSERT_EQ(VisibleWindowTitled(QString::fromLatin1(tool.tw_title_s)), window_p);
		EXPECT_EQ(window_p->pos(), moved);
		window_p->close();
	}

	ChooseMenu({"Project", "About"});
	QWidget *about_p = nullptr;
	// The About box is taken as the last visible top-level widget other than the main window; the
	// tool windows were all closed above, so it is the only candidate.
	for (QWidget *widget_p : QApplication::topLevelWidgets())
	{
		if (widget_p->isVisible() && widget_p != main_p)
		{
			about_p = widget_p;
		}
	}
	ASSERT_NE(about_p, nullptr);
	EXPECT_EQ(about_p->parentWidget(), main_p);
	EXPECT_EQ(about_p->windowType(), Qt::Dialog);
	const QPoint offset = about_p->geometry().center() - main_p->geometry().center();
	EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
	// Its default button closes it on Enter.
	ASSERT_TRUE(WaitUntilActive(about_p));
	// Falls back to the dialog itself when nothing inside it has the focus.
	QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about_p, Qt::Key_Return);
	EXPECT_FALSE(about_p->isVisible());
	EXPECT_TRUE(EditorHasTheKeyboard());
}

TEST_F(DesktopTest, ADialogsPlaceIsKeptInTheWindowPlacesFile)
{
	{
		// The inner braces destroy this QSettings after sync(), so the values are on disk before
		// the application loads them.
		QSettings places(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Scrivlet"), QStringLiteral("SCRIV"));
		places.setValue(QStringLiteral("Dialog_Search/x"), 50);
		places.setValue(QStringLiteral("Dialog_Search/y"), 60);
		places.sync();
	}
	ASSERT_TRUE(IDoMethod(app_p, MUIM_Application_Load, MUIV_Application_Load_ENV));
	QWidget *window_p = OpenToolWindow(BID_SEARCH, "Search");
	ASSERT_NE(window_p, nullptr);
	EXPECT_EQ(window_p->pos(), QPoint(50, 60));

	// After the move and close, the save must write the new place, replacing 50,60 with 80,90.
	window_p->move(80, 90);
	window_p->close();
	ASSERT_TRUE(IDoMethod(app_p, MUIM_Application_Save, MUIV_Application_Save_ENV));
	QSettings places(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Scrivlet"), QStringLiteral("SCRIV"));
	EXPECT_EQ(places.value(QStringLiteral("Dialog_Search/x")).toInt(), 80);
	EXPECT_EQ(places.value(QStringLiteral("Dialog_Search/y")).toInt(), 90);
	// A dialog never opened has no place to keep.
	EXPECT_FALSE(places.contains(QStringLiteral("Dialog_Insert_Image/x")));
	// Removes the stored place so later tests do not open the Search window at 80,90.
	places.remove(QStringLiteral("Dialog_Search"));
	places.remove(QStringLiteral("SCRV"));
}

// ---- Enter, Ctrl+F and the Alt keys of the menus --------------------------------------

TEST_F(DesktopTest, EnterInADialogFieldPressesOk)
{
	QWidget *window_p = OpenToolWindow(BID_TABLE, "Insert Table");
	ASSERT_NE(window_p, nullptr);
	QLineEdit *rows_p = window_p->findChild<QLineEdit *>();
	ASSERT_NE(rows_p, nullptr);
	ASSERT_EQ(QApplication::focusWidget(), rows_p);
	// Return in the rows field acts as OK: the table is inserted, the dialog closes and the
	// keyboard goes back to the editor.
	QTest::keyClicks(rows_p, QStringLiteral("0"));
	QTest::keyClick(rows_p, Qt::Key_Return);
	EXPECT_EQ(EditorText(), "\n|       |       |\n| :---  | :---  |\n");
	EXPECT_EQ(VisibleWindowTitled(QStringLiteral("Insert Table")), nullptr);
	EXPECT_TRUE(EditorHasTheKeyboard());
}

TEST_F(DesktopTest, EnterInTheSearchFieldSearchesAndKeepsTheWindowOpen)
{
	SetEditorText("one two one");
	QWidget *window_p = OpenToolWindow(BID_SEARCH, "Search");
	ASSERT_NE(window_p, nullptr);
	QLineEdit *text_p = window_p->findChild<QLineEdit *>();
	ASSERT_EQ(QApplication::focusWidget(), text_p);
	QTest::keyClicks(text_p, QStringLiteral("two"));
	// Keypad Enter is sent as a key separate from Return; the search selects the match and the
	// window stays open for the next search.
	QTest::keyClick(text_p, Qt::Key_Enter, Qt::KeypadModifier);
	EXPECT_EQ(EditorTextWidget()->textCursor().selectedText(), QStringLiteral("two"));
	EXPECT_EQ(VisibleWindowTitled(QStringLiteral("Search")), window_p);
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(DesktopTest, CtrlFOpensOrRaisesTheSearchWindowWithItsTextSelected)
{
	ASSERT_TRUE(EditorHasTheKeyboard());
	QTest::keyClick(EditorTextWidget(), Qt::Key_F, Qt::ControlModifier);
	QWidget *window_p = nullptr;
	// The lambda stores the found window in window_p as a side effect of polling.
	ASSERT_TRUE(QTest::qWaitFor([&window_p]() { return (window_p = VisibleWindowTitled(QStringLiteral("Search"))) != nullptr; }, 5000));
	QLineEdit *text_p = window_p->findChild<QLineEdit *>();
	ASSERT_NE(text_p, nullptr);
	EXPECT_TRUE(QTest::qWaitFor([text_p]() { return QApplication::focusWidget() == text_p; }, 5000));
	QTest::keyClicks(text_p, QStringLiteral("word"));
	// The typed word must go into the search field and not into the editor.
	EXPECT_EQ(EditorText(), "");

	// Back in the editor, Ctrl+F brings the window up again with the text
	// selected, ready to be typed over.
	MainWindowWidget()->activateWindow();
	EditorTextWidget()->setFocus();
	ASSERT_TRUE(EditorHasTheKeyboard());
	QTest::keyClick(EditorTextWidget(), Qt::Key_F, Qt::ControlModifier);
	EXPECT_TRUE(QTest::qWaitFor([text_p]() { return QApplication::focusWidget() == text_p && text_p->selectedText() == QStringLiteral("word"); }, 5000));
	EXPECT_EQ(VisibleWindowTitled(QStringLiteral("Search")), window_p);
}

TEST_F(DesktopTest, AltPOpensTheProjectMenuAndTypesNothing)
{
	ASSERT_TRUE(EditorHasTheKeyboard());
	QAction *project_p = MenuAction({"Project"});
	ASSERT_NE(project_p, nullptr);
	ASSERT_NE(project_p->menu(), nullptr);
	// The ampersand marks P as the menu's Alt key.
	EXPECT_EQ(project_p->text(), QStringLiteral("&Project"));
	QTest::keyClick(EditorTextWidget(), Qt::Key_P, Qt::AltModifier);
	EXPECT_TRUE(QTest::qWaitFor([project_p]() { return project_p->menu()->isVisible(); }, 5000));
	EXPECT_EQ(EditorText(), "");
	// Closing the menu keeps the popup from staying open into the next test.
	project_p->menu()->close();
}

// ---- Saving under a name without an extension ------------------------------------------

TEST_F(DesktopTest, AMarkdownSaveAddsMdToANameWithoutAnExtension)
{
	struct SuffixCase
	{
		const char *sc_typed_s;
		const char *sc_saved_s;
	};
	// The suffix is added only when the name has no extension; a name with a leading dot and
	// nothing else, such as ".hidden", still gets ".md".
	const SuffixCase cases[] = {
		{"notes", "notes.md"},
		{"notes.md", "notes.md"},
		{"notes.txt", "notes.txt"},
		{"notes.markdown", "notes.markdown"},
		{"archive.tar.gz", "archive.tar.gz"},
		{".hidden", ".hidden.md"},
	};
	for (const SuffixCase &c : cases)
	{
		SCOPED_TRACE(c.sc_typed_s);
		// The typed name is also the document text, so each file's content shows which save wrote
		// it.
		SetEditorText(c.sc_typed_s);
		// Queues the path that the next file request returns, in place of the user picking one.
		recorder->AnswerNextFileRequest(scratch / c.sc_typed_s);
		ChooseMenu({"Project", "Save As"});
		EXPECT_EQ(ActiveFilename(), scratch / c.sc_saved_s);
		EXPECT_EQ(ReadWholeFile(scratch / c.sc_saved_s), c.sc_typed_s);
	}
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(DesktopTest, TheSettingsSaveKeepsTheNameAsTyped)
{
	recorder->AnswerNextFileRequest(scratch / "mine");
	// The settings save goes through the same file request but must write exactly the name given,
	// with no ".md" added.
	IDoMethod(s_settings_p, MSM_SaveSettings);
	EXPECT_TRUE(std::filesystem::exists(scratch / "mine"));
	EXPECT_FALSE(std::filesystem::exists(scratch / "mine.md"));
}

// ---- The changed mark after a drop -------------------------------------------------

TEST_F(DesktopTest, AfterADropTheInformationStripShowsTheTextUnchanged)
{
	QTest::keyClicks(EditorTextWidget(), QStringLiteral("edited"));
	// The typing must first mark the text changed, so the later check shows that the drop cleared
	// the mark.
	ASSERT_TRUE(InfoShowsChanged());
	const std::string path = scratch / "dropped.md";
	WriteWholeFile(path, "Dropped");
	const char *names[] = {path.c_str()};
	// A message holding the single dropped name.
	struct AppMessage *message_p = CreateAppMessage(names, 1);
	ASSERT_NE(message_p, nullptr);
	IPTR trigger = reinterpret_cast<IPTR>(message_p);
	// The hook receives the address of an IPTR that holds the message pointer, and the message is
	// freed only after the hook returns.
	DroppedFile(&DroppedFileHook, s_window_p, &trigger);
	FreeAppMessage(message_p);
	EXPECT_EQ(EditorText(), "Dropped");
	EXPECT_FALSE(InfoShowsChanged());
	// Typing marks it changed again.
	QTest::keyClicks(EditorTextWidget(), QStringLiteral("x"));
	EXPECT_TRUE(InfoShowsChanged());
}

} // namespace
} // namespace app_test
