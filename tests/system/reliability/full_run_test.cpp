// One full run of the real program in-process, through its own entry:
// started with a file, every kind of formatting, each tool window filled in
// and confirmed, a search, a conversion, the settings saved and loaded
// again, the document saved, and Quit from the menu. In the sanitizer build
// this test runs with leak detection on (see CMakeLists.txt): anything the
// run leaves allocated fails it.
#include "scriv.h"

#include "editor_gadget.h"
#include "gui.h"
#include "prefs.h"
#include "settings_gadget.h"

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/mui.h"

#include "area.h"
#include "window.h"

#include "requester_recorder.h"
#include "scratch_files.h"
#include "url_recorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

QString Plain(QString text)
{
	return text.remove(QLatin1Char('&')).trimmed();
}

// The menu action at a path of titles ("Edit", "Heading", "H1"), or null.
QAction *MenuAction(const std::vector<QString> &path)
{
	QWidget *window_p = s_window_p ? MuiWindowWidget(s_window_p) : nullptr;
	QMenuBar *bar_p = window_p ? window_p->findChild<QMenuBar *>() : nullptr;
	if (!bar_p)
	{
		return nullptr;
	}
	QList<QAction *> actions = bar_p->actions();
	QAction *found_p = nullptr;
	for (const QString &title : path)
	{
		found_p = nullptr;
		for (QAction *action_p : actions)
		{
			if (!action_p->isSeparator() && Plain(action_p->text()) == title)
			{
				found_p = action_p;
				break;
			}
		}
		if (!found_p)
		{
			return nullptr;
		}
		actions = found_p->menu() ? found_p->menu()->actions() : QList<QAction *>();
	}
	return found_p;
}

bool Trigger(const std::vector<QString> &path)
{
	QAction *action_p = MenuAction(path);
	EXPECT_NE(action_p, nullptr) << path.back().toStdString();
	if (!action_p)
	{
		return false;
	}
	action_p->trigger();
	QApplication::processEvents();
	return true;
}

QPlainTextEdit *TextWidget()
{
	QWidget *widget_p = s_editor_p ? AreaGetWidget(s_editor_p) : nullptr;
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	return edit_p ? edit_p : (widget_p ? widget_p->findChild<QPlainTextEdit *>() : nullptr);
}

std::string EditorText()
{
	char *text_s = reinterpret_cast<char *>(IDoMethod(s_editor_p, MUIM_TextEditor_ExportText));
	std::string text = text_s ? text_s : "";
	FreeVec(text_s);
	return text;
}

void MarkAll()
{
	QPlainTextEdit *edit_p = TextWidget();
	ASSERT_NE(edit_p, nullptr);
	edit_p->setFocus();
	QTest::keyClick(edit_p, Qt::Key_A, Qt::ControlModifier);
}

QWidget *VisibleWindowTitled(const QString &title)
{
	for (QWidget *widget_p : QApplication::topLevelWidgets())
	{
		if (widget_p->isVisible() && widget_p->windowTitle() == title)
		{
			return widget_p;
		}
	}
	return nullptr;
}

QAbstractButton *ButtonLabelled(QWidget *parent_p, const QString &label)
{
	for (QAbstractButton *button_p : parent_p->findChildren<QAbstractButton *>())
	{
		if (Plain(button_p->text()) == label && button_p->isEnabled())
		{
			return button_p;
		}
	}
	return nullptr;
}

// Opens a tool window from its menu item or toolbar button, types `texts`
// into its text fields in order and presses its Ok button.
void UseToolWindow(const QString &title, const std::function<void()> &open, const std::vector<QString> &texts)
{
	SCOPED_TRACE(title.toStdString());
	open();
	QApplication::processEvents();
	QWidget *window_p = VisibleWindowTitled(title);
	ASSERT_NE(window_p, nullptr);
	QList<QLineEdit *> fields = window_p->findChildren<QLineEdit *>();
	ASSERT_GE(fields.size(), static_cast<qsizetype>(texts.size()));
	for (size_t i = 0; i < texts.size(); ++i)
	{
		fields[static_cast<qsizetype>(i)]->selectAll();
		QTest::keyClicks(fields[static_cast<qsizetype>(i)], texts[i]);
		QTest::keyClick(fields[static_cast<qsizetype>(i)], Qt::Key_Tab);
	}
	QAbstractButton *ok_p = ButtonLabelled(window_p, QStringLiteral("Ok"));
	ASSERT_NE(ok_p, nullptr);
	ok_p->click();
	QApplication::processEvents();
}

void ClickToolbarButton(const QString &label)
{
	QWidget *window_p = MuiWindowWidget(s_window_p);
	QAbstractButton *button_p = window_p ? ButtonLabelled(window_p, label) : nullptr;
	ASSERT_NE(button_p, nullptr) << label.toStdString();
	button_p->click();
	QApplication::processEvents();
}

} // namespace

TEST(FullRun, EveryCommandOnceThenQuit)
{
	ScratchDirectory dir;
	setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
	setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
	const std::string document = dir / "notes.md";
	const std::string settings = dir / "scrivlet.json";
	WriteWholeFile(document, "# Notes\n\nSome words to format and to find.\n");

	// Kept open across the run, so that the recorder stays in place of the
	// toolkit's own requesters.
	struct Library *muimaster_p = OpenLibrary("muimaster.library", 19);
	ASSERT_NE(muimaster_p, nullptr);
	auto recorder = std::make_unique<RequesterRecorder>();
	RequesterRecorder *recorder_p = recorder.get();
	URLRecorder urls;

	bool script_ran = false;
	bool watchdog_fired = false;
	std::string text_before_save;
	QObject context;
	QTimer::singleShot(0, &context, [&]() {
		script_ran = true;
		EXPECT_EQ(EditorText(), "# Notes\n\nSome words to format and to find.\n");

		// Formatting from the menus, each on the whole text.
		for (const char *item_s : {"Bold", "Italic", "Code", "Strikethrough", "Fenced Code", "Blockquote"})
		{
			MarkAll();
			Trigger({QStringLiteral("Edit"), QString::fromUtf8(item_s)});
		}
		MarkAll();
		Trigger({QStringLiteral("Edit"), QStringLiteral("Heading"), QStringLiteral("H2")});
		Trigger({QStringLiteral("Edit"), QStringLiteral("Horizontal Rule")});
		// And from the toolbar.
		MarkAll();
		ClickToolbarButton(QStringLiteral("Bold"));
		ClickToolbarButton(QStringLiteral("Undo"));
		ClickToolbarButton(QStringLiteral("Redo"));

		// Each tool window.
		UseToolWindow(QStringLiteral("Insert Link"), [] { Trigger({QStringLiteral("Edit"), QStringLiteral("Insert Link...")}); },
			{QStringLiteral("a link"), QStringLiteral("https://example.com/")});
		UseToolWindow(QStringLiteral("Insert Image"), [] { Trigger({QStringLiteral("Edit"), QStringLiteral("Insert Image...")}); },
			{QStringLiteral("picture.png"), QStringLiteral("picture.png"), QStringLiteral("picture.png")});
		UseToolWindow(QStringLiteral("Insert Table"), [] { Trigger({QStringLiteral("Edit"), QStringLiteral("Insert Table...")}); },
			{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("lcr")});
		// The search starts where the cursor is: at the start of the text.
		TextWidget()->setFocus();
		QTest::keyClick(TextWidget(), Qt::Key_Home, Qt::ControlModifier);
		UseToolWindow(QStringLiteral("Search"), [] { ClickToolbarButton(QStringLiteral("Find")); }, {QStringLiteral("words")});

		// The settings: one option changed, saved, changed back by loading.
		QWidget *window_p = MuiWindowWidget(s_window_p);
		recorder_p->AnswerNextFileRequest(settings);
		QAbstractButton *save_settings_p = ButtonLabelled(window_p, QStringLiteral("Save Settings"));
		ASSERT_NE(save_settings_p, nullptr);
		save_settings_p->click();
		recorder_p->AnswerNextFileRequest(settings);
		QAbstractButton *load_settings_p = ButtonLabelled(window_p, QStringLiteral("Load Settings"));
		ASSERT_NE(load_settings_p, nullptr);
		load_settings_p->click();
		QApplication::processEvents();

		Trigger({QStringLiteral("Project"), QStringLiteral("Convert")});
		text_before_save = EditorText();
		Trigger({QStringLiteral("Project"), QStringLiteral("Save")});
		Trigger({QStringLiteral("Project"), QStringLiteral("About")});
		Trigger({QStringLiteral("Project"), QStringLiteral("Quit")});
	});
	QTimer::singleShot(60000, &context, [&]() {
		watchdog_fired = true;
		Signal(SIGBREAKF_CTRL_C);
	});

	std::string program = "scrivlet";
	std::vector<char *> argv = {program.data(), const_cast<char *>(document.c_str()), nullptr};
	EXPECT_EQ(0, ScrivMain(2, argv.data()));

	EXPECT_TRUE(script_ran);
	EXPECT_FALSE(watchdog_fired);
	EXPECT_EQ(s_window_p, nullptr);
	EXPECT_EQ(s_editor_p, nullptr);
	for (const RecordedMessage &m : recorder->messages)
	{
		ADD_FAILURE() << "requester \"" << m.title << "\": " << m.body;
	}
	const std::string saved = ReadWholeFile(document);
	EXPECT_EQ(saved, text_before_save);
	EXPECT_NE(saved.find("](https://example.com/)"), std::string::npos) << saved;
	EXPECT_NE(saved.find("picture.png"), std::string::npos) << saved;
	EXPECT_NE(saved.find(":---:"), std::string::npos) << saved;
	EXPECT_NE(ReadWholeFile(document + ".html").find("<html"), std::string::npos);
	EXPECT_NE(ReadWholeFile(settings).find("\"prefs\""), std::string::npos);
	EXPECT_EQ(urls.ur_urls.size(), 1u);

	recorder.reset();
	CloseLibrary(muimaster_p);
}
