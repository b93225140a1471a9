// A Markdown editor and an information strip inside a real main window, for
// tests that drive them through the real text widget.
#ifndef TESTS_SUPPORT_EDITOR_FIXTURE_H
#define TESTS_SUPPORT_EDITOR_FIXTURE_H

#include "editor_gadget.h"
#include "gui.h"
#include "info_gadget.h"

#include "platform/exec.h"
#include "platform/mui.h"

#include "area.h"

#include "requester_recorder.h"
#include "toolkit_environment.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace editor_test {

// The classes live for the whole test program, as they do in the program.
struct EditorClasses
{
	struct MUI_CustomClass *ec_editor_p = nullptr;
	struct MUI_CustomClass *ec_info_p = nullptr;
};

inline EditorClasses &GetEditorClasses()
{
	static EditorClasses classes;
	return classes;
}

// The shared toolkit environment (which also sends the editors' recovery
// journals to a scratch folder) and the editor's two classes.
class EditorEnvironment : public ToolkitEnvironment
{
public:
	void SetUp() override
	{
		ToolkitEnvironment::SetUp();
		if (::testing::Test::HasFatalFailure())
		{
			return;
		}
		GetEditorClasses().ec_editor_p = InitMarkdownEditorClass();
		GetEditorClasses().ec_info_p = InitInfoGadgetClass();
		ASSERT_NE(GetEditorClasses().ec_editor_p, nullptr);
		ASSERT_NE(GetEditorClasses().ec_info_p, nullptr);
	}
	void TearDown() override
	{
		FreeInfoGadgetClass(GetEditorClasses().ec_info_p);
		FreeMarkdownEditorClass(GetEditorClasses().ec_editor_p);
		ToolkitEnvironment::TearDown();
	}
};

inline std::string ReadWholeFile(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return out.str();
}

inline void WriteWholeFile(const std::filesystem::path &path, const std::string &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
}

class EditorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		editor_p_ = NewObject(GetEditorClasses().ec_editor_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(editor_p_, nullptr);
		info_p_ = NewObject(GetEditorClasses().ec_info_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(info_p_, nullptr);
		Object *root_p = MUI_NewObject("Group.mui",
			MUIA_Group_Child, editor_p_,
			MUIA_Group_Child, info_p_,
			TAG_DONE);
		ASSERT_NE(root_p, nullptr);
		window_p_ = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, root_p,
			TAG_DONE);
		ASSERT_NE(window_p_, nullptr);
		s_window_p = window_p_;
		s_editor_p = editor_p_;
		// The links the interface set-up makes.
		SetAttrs(info_p_, IGA_TextEditor, editor_p_, TAG_DONE);
		SetAttrs(editor_p_, MEA_InfoGadget, info_p_, TAG_DONE);
		SetAttrs(window_p_, MUIA_Window_Open, TRUE, TAG_DONE);
		recorder_ = std::make_unique<RequesterRecorder>();

		char pattern[] = "/tmp/scrivlet-editor-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir_ = pattern;
	}

	void TearDown() override
	{
		recorder_.reset();
		if (window_p_)
		{
			SetAttrs(window_p_, MUIA_Window_Open, FALSE, TAG_DONE);
			MUI_DisposeObject(window_p_);
		}
		s_window_p = nullptr;
		s_editor_p = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(dir_, ignored);
	}

	QPlainTextEdit *TextWidget()
	{
		return TextWidgetOf(editor_p_);
	}

	void SetText(const std::string &text)
	{
		SetAttrs(editor_p_, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
	}

	std::string GetText()
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(editor_p_, MUIM_TextEditor_ExportText));
		EXPECT_NE(text_s, nullptr);
		std::string text = text_s ? text_s : "";
		FreeVec(text_s);
		return text;
	}

	std::string ActiveFilename()
	{
		IPTR name = 0;
		GetAttr(MEA_Filename, editor_p_, &name);
		return name ? reinterpret_cast<const char *>(name) : "";
	}

	bool HasActiveFilename()
	{
		IPTR name = 0;
		GetAttr(MEA_Filename, editor_p_, &name);
		return name != 0;
	}

	std::string WindowTitle()
	{
		IPTR title = 0;
		GetAttr(MUIA_Window_Title, window_p_, &title);
		return title ? reinterpret_cast<const char *>(title) : "";
	}

	// Puts the cursor at `start` (a character offset) and marks `length`
	// characters after it, the way a user does: Ctrl+Home, then arrow keys,
	// with Shift held for the marked part.
	void MarkByKeys(int start, int length)
	{
		QPlainTextEdit *edit_p = TextWidget();
		ASSERT_NE(edit_p, nullptr);
		QTest::keyClick(edit_p, Qt::Key_Home, Qt::ControlModifier);
		for (int i = 0; i < start; ++i)
		{
			QTest::keyClick(edit_p, Qt::Key_Right);
		}
		for (int i = 0; i < length; ++i)
		{
			QTest::keyClick(edit_p, Qt::Key_Right, Qt::ShiftModifier);
		}
	}

	// Types `text` (UTF-8) into the text widget key by key; characters
	// beyond ASCII arrive as key events that carry only their text, as
	// from an input method.
	void TypeText(const std::string &text)
	{
		QPlainTextEdit *edit_p = TextWidget();
		ASSERT_NE(edit_p, nullptr);
		for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
		{
			if (c == QChar('\n'))
			{
				QTest::keyClick(edit_p, Qt::Key_Return);
			}
			else if (c.unicode() < 0x80)
			{
				QTest::keyClick(edit_p, static_cast<char>(c.unicode()));
			}
			else
			{
				QTest::sendKeyEvent(QTest::Click, edit_p, Qt::Key_unknown, QString(c), Qt::NoModifier);
			}
		}
	}

	std::filesystem::path PathIn(const std::string &name)
	{
		return dir_ / name;
	}

	Object *window_p_ = nullptr;
	Object *editor_p_ = nullptr;
	Object *info_p_ = nullptr;
	std::unique_ptr<RequesterRecorder> recorder_;
	std::filesystem::path dir_;
};

} // namespace editor_test

#endif
