// Helpers for driving the tool windows headless: a main window holding a
// real text widget, a tool window wired as the application wires it, and
// the Qt widgets behind the fields and buttons. The toolkit is the shared
// ToolkitEnvironment's, which each of these test programs registers.
#ifndef TESTS_SUPPORT_DIALOG_SUPPORT_H
#define TESTS_SUPPORT_DIALOG_SUPPORT_H

#include "platform/exec.h"
#include "platform/mui.h"

#include "area.h"
#include "toolkit_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// Counts how often a window's close request was set to TRUE.
struct CloseRequestCounter
{
	struct Hook hook;
	int count;
};

inline IPTR CountCloseRequest(struct Hook *hook_p, APTR object_p, APTR message_p)
{
	(void) object_p;
	(void) message_p;
	static_cast<CloseRequestCounter *>(hook_p->h_Data)->count++;
	return 0;
}

// A tool object alone in a vertical group in a window of its own, whose
// close request hides the window as the application arranges it; the
// application object also holds a main window with a real text widget.
struct ToolWindowFixture
{
	Object *application_p = nullptr;
	Object *main_window_p = nullptr;
	Object *editor_p = nullptr;
	Object *tool_window_p = nullptr;
	Object *tool_p = nullptr;
	CloseRequestCounter close_requests = {};

	// Builds everything; the tool object comes from `tool_class_p` with the
	// given short help, and is linked to the editor through `editor_attribute`.
	void Build(Class *tool_class_p, const char *title_s, const char *window_help_s, const char *object_help_s, Tag editor_attribute)
	{
		editor_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
		ASSERT_NE(editor_p, nullptr);
		main_window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, MUI_NewObject("Group.mui", MUIA_Group_Child, editor_p, TAG_DONE),
			TAG_DONE);
		ASSERT_NE(main_window_p, nullptr);

		tool_p = NewObject(tool_class_p, nullptr, MUIA_ShortHelp, object_help_s, TAG_DONE);
		ASSERT_NE(tool_p, nullptr);
		Object *group_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, MUIA_Group_Child, tool_p, TAG_DONE);
		ASSERT_NE(group_p, nullptr);
		tool_window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, title_s,
			MUIA_ShortHelp, window_help_s,
			MUIA_Window_RootObject, group_p,
			TAG_DONE);
		ASSERT_NE(tool_window_p, nullptr);

		application_p = MUI_NewObject("Application.mui",
			MUIA_Application_Title, "Scrivlet",
			MUIA_Application_Base, "SCRIVTEST",
			MUIA_Application_Window, tool_window_p,
			MUIA_Application_Window, main_window_p,
			TAG_DONE);
		ASSERT_NE(application_p, nullptr);

		IDoMethod(tool_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 3, MUIM_Set, MUIA_Window_Open, FALSE);
		close_requests.hook.h_Entry = CountCloseRequest;
		close_requests.hook.h_Data = &close_requests;
		IDoMethod(tool_window_p, MUIM_Notify, MUIA_Window_CloseRequest, TRUE, MUIV_Notify_Self, 2, MUIM_CallHook, &close_requests.hook);
		SetAttrs(tool_p, editor_attribute, editor_p, TAG_DONE);

		SetAttrs(main_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		OpenToolWindow();
	}

	void Dispose()
	{
		MUI_DisposeObject(application_p);
		application_p = nullptr;
	}

	void OpenToolWindow()
	{
		SetAttrs(tool_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		QApplication::processEvents();
	}

	bool IsToolWindowOpen() const
	{
		IPTR open = 0;
		GetAttr(MUIA_Window_Open, tool_window_p, &open);
		return open != 0;
	}

	// The window's close gadget, as the user clicks it.
	void ClickCloseGadget()
	{
		IPTR window = 0;
		GetAttr(MUIA_Window_Window, tool_window_p, &window);
		ASSERT_NE(window, 0u);
		reinterpret_cast<QWidget *>(window)->close();
		QApplication::processEvents();
	}

	QWidget *ToolWidget() const
	{
		return AreaGetWidget(tool_p);
	}

	QPlainTextEdit *EditorWidget() const
	{
		return TextWidgetOf(editor_p);
	}

	// The whole text of the editor, as the program exports it.
	std::string EditorText() const
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportText));
		std::string text = text_s ? text_s : "<export failed>";
		FreeVec(text_s);
		return text;
	}

	void SetEditorText(const char *text_s)
	{
		SetAttrs(editor_p, MUIA_TextEditor_Contents, text_s, TAG_DONE);
	}

	// Puts the cursor `offset` characters into the text, by keystrokes.
	void MoveEditorCursor(int offset)
	{
		QPlainTextEdit *edit_p = EditorWidget();
		ASSERT_NE(edit_p, nullptr);
		QTest::keyClick(edit_p, Qt::Key_Home, Qt::ControlModifier);
		for (int i = 0; i < offset; ++i)
		{
			QTest::keyClick(edit_p, Qt::Key_Right);
		}
	}
};

// The widget of the tool whose bubble help is `help`.
template <typename W>
W *FindByHelp(QWidget *root_p, const char *help_s)
{
	const QString help = QString::fromUtf8(help_s);
	for (W *widget_p : root_p->findChildren<W *>())
	{
		if (widget_p->toolTip() == help)
		{
			return widget_p;
		}
	}
	return nullptr;
}

// The button whose visible word is `word` ("Ok", "Cancel").
inline QAbstractButton *FindButton(QWidget *root_p, const char *word_s)
{
	const QString word = QString::fromUtf8(word_s);
	for (QAbstractButton *button_p : root_p->findChildren<QAbstractButton *>())
	{
		QString text = button_p->text();
		text.remove(QLatin1Char('&'));
		if (text.trimmed() == word)
		{
			return button_p;
		}
	}
	return nullptr;
}

inline void Click(QAbstractButton *button_p)
{
	ASSERT_NE(button_p, nullptr);
	QTest::mouseClick(button_p, Qt::LeftButton);
	QApplication::processEvents();
}

// Empties a field by keystrokes (End, then Backspace until empty).
inline void EraseField(QLineEdit *field_p)
{
	ASSERT_NE(field_p, nullptr);
	QTest::keyClick(field_p, Qt::Key_End);
	while (!field_p->text().isEmpty())
	{
		QTest::keyClick(field_p, Qt::Key_Backspace);
	}
}

// Types the text key by key; letters beyond ASCII come as key events that
// carry their text, as a keyboard layout sends them.
inline void TypeInto(QLineEdit *field_p, const std::string &keys)
{
	ASSERT_NE(field_p, nullptr);
	for (QChar c : QString::fromUtf8(keys.c_str()))
	{
		if (c.unicode() < 128)
		{
			QTest::keyClick(field_p, c.toLatin1());
		}
		else
		{
			QTest::sendKeyEvent(QTest::Click, field_p, Qt::Key_unknown, QString(c), Qt::NoModifier);
		}
	}
}

#endif
