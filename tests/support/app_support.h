// Helpers shared by the application's tests: a small icon theme that tells
// the toolbar and menu pictures apart, reaching the widgets of the main
// window, and running the event loop with a script.
#ifndef TESTS_SUPPORT_APP_SUPPORT_H
#define TESTS_SUPPORT_APP_SUPPORT_H

#include "gui.h"
#include "editor_gadget.h"

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/mui.h"

#include "toolkit_environment.h"
#include "url_recorder.h"

#include "area.h"
#include "images.h"
#include "menus.h"
#include "window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace app_test {

// The picture bases of the toolbar and the menus.
inline const std::vector<std::string> &PictureBases()
{
	static const std::vector<std::string> bases = {"open", "save", "saveas", "convert", "undo", "redo", "cut", "copy",
		"paste", "font_bold", "font_italic", "font_color", "font_cancel", "search", "quote", "braces", "forcenewpage",
		"hyperlink", "image", "insertfootnote", "tableadd", "info", "quit", "header", "gadget_bar"};
	return bases;
}

// The icon-theme name that stands for "tbimages:<base>" in the test theme.
inline QString ThemeNameOf(const std::string &base)
{
	QStringList names = MuiToolbarIconThemeNames(("tbimages:" + base).c_str());
	return names.isEmpty() ? QString() : names.first();
}

// Installs an icon theme holding one picture for every base, under the
// first theme name that base is looked up by, so that a widget's icon
// names the picture slot it came from. Call before the tree is built.
inline void InstallTestIconTheme(const QString &directory)
{
	QDir root(directory);
	root.mkpath(QStringLiteral("scrivlet-test/24x24/actions"));
	QFile index(root.filePath(QStringLiteral("scrivlet-test/index.theme")));
	if (index.open(QIODevice::WriteOnly))
	{
		index.write("[Icon Theme]\nName=scrivlet-test\nComment=test\nDirectories=24x24/actions\n\n"
					"[24x24/actions]\nSize=24\nContext=Actions\nType=Fixed\n");
		index.close();
	}
	int shade = 0;
	for (const std::string &base : PictureBases())
	{
		QString name = ThemeNameOf(base);
		if (name.isEmpty())
		{
			continue;
		}
		QImage picture(24, 24, QImage::Format_ARGB32);
		picture.fill(QColor::fromHsv((shade++ * 13) % 360, 200, 200));
		picture.save(root.filePath(QStringLiteral("scrivlet-test/24x24/actions/") + name + QStringLiteral(".png")));
	}
	QIcon::setThemeSearchPaths({directory});
	QIcon::setThemeName(QStringLiteral("scrivlet-test"));
}

inline QWidget *MainWindowWidget()
{
	return s_window_p ? MuiWindowWidget(s_window_p) : nullptr;
}

inline QMenuBar *MainMenuBar()
{
	QWidget *window_p = MainWindowWidget();
	return window_p ? window_p->findChild<QMenuBar *>() : nullptr;
}

// The action at a path of titles ("Edit", "Heading", "H1"), or null.
inline QAction *MenuAction(const std::vector<std::string> &path)
{
	QMenuBar *bar_p = MainMenuBar();
	if (!bar_p)
	{
		return nullptr;
	}
	QList<QAction *> actions = bar_p->actions();
	QAction *found_p = nullptr;
	for (const std::string &title : path)
	{
		found_p = nullptr;
		for (QAction *action_p : actions)
		{
			if (!action_p->isSeparator() && QString(action_p->text()).remove(QLatin1Char('&')) == QString::fromStdString(title))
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

inline QPlainTextEdit *EditorTextWidget()
{
	return TextWidgetOf(s_editor_p);
}

inline std::string EditorText()
{
	char *text_s = s_editor_p ? reinterpret_cast<char *>(IDoMethod(s_editor_p, MUIM_TextEditor_ExportText)) : nullptr;
	std::string text = text_s ? text_s : "";
	FreeVec(text_s);
	return text;
}

inline void SetEditorText(const std::string &text)
{
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
}

// Marks `length` characters from `start` in the text widget.
inline void MarkText(int start, int length)
{
	QPlainTextEdit *edit_p = EditorTextWidget();
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(start);
	cursor.setPosition(start + length, QTextCursor::KeepAnchor);
	edit_p->setTextCursor(cursor);
}

inline std::string MainWindowTitle()
{
	IPTR title = 0;
	GetAttr(MUIA_Window_Title, s_window_p, &title);
	return title ? reinterpret_cast<const char *>(title) : "";
}

inline std::string ActiveFilename()
{
	IPTR name = 0;
	GetAttr(MEA_Filename, s_editor_p, &name);
	return name ? reinterpret_cast<const char *>(name) : "";
}

// The visible top-level window titled `title`, or null.
inline QWidget *VisibleWindowTitled(const QString &title)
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

// Runs `script` once the event loop is running, and a watchdog that ends
// the loop with a break after `limit_ms` (and says so) should the script
// not end it.
class LoopScript
{
public:
	LoopScript(std::function<void()> script, int limit_ms = 15000)
	{
		QTimer::singleShot(0, ls_context_p, [script]() { script(); });
		QTimer::singleShot(limit_ms, ls_context_p, [this]() {
			ls_watchdog_fired = true;
			Signal(SIGBREAKF_CTRL_C);
		});
	}
	~LoopScript()
	{
		delete ls_context_p;
	}
	LoopScript(const LoopScript &) = delete;
	LoopScript &operator=(const LoopScript &) = delete;

	bool ls_watchdog_fired = false;

private:
	QObject *ls_context_p = new QObject();
};

} // namespace app_test

#endif
