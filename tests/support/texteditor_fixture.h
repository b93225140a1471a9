// Shared helpers of the text widget tests: a real "TextEditor.mcc" object
// with its QPlainTextEdit shown on Qt's offscreen platform, and a recorder
// object that notifications are sent to. The program registers the shared
// ToolkitEnvironment, which starts the toolkit.
#ifndef TESTS_SUPPORT_TEXTEDITOR_FIXTURE_H
#define TESTS_SUPPORT_TEXTEDITOR_FIXTURE_H

#include "platform/exec.h"
#include "platform/mui.h"

#include "area.h"
#include "toolkit_environment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace texteditor_test {

// Every OM_SET the recorder receives, in order.
inline std::vector<std::pair<Tag, IPTR>> &Recorded()
{
	static std::vector<std::pair<Tag, IPTR>> recorded;
	return recorded;
}

inline IPTR RecorderDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	if (msg_p->MethodID == OM_SET || msg_p->MethodID == OM_UPDATE)
	{
		struct TagItem *walk_p = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		struct TagItem *tag_p;
		while ((tag_p = NextTagItem(&walk_p)) != nullptr)
		{
			Recorded().emplace_back(tag_p->ti_Tag, tag_p->ti_Data);
		}
	}
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

// The values recorded for one attribute.
inline std::vector<IPTR> RecordedValues(Tag tag)
{
	std::vector<IPTR> values;
	for (const auto &entry : Recorded())
	{
		if (entry.first == tag)
		{
			values.push_back(entry.second);
		}
	}
	return values;
}

class TextEditorFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		recorder_class_p = MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, 0, RecorderDispatcher);
		ASSERT_NE(recorder_class_p, nullptr);
		recorder_p = NewObject(recorder_class_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(recorder_p, nullptr);
		editor_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
		ASSERT_NE(editor_p, nullptr);
		widget_p = qobject_cast<QPlainTextEdit *>(AreaGetWidget(editor_p));
		ASSERT_NE(widget_p, nullptr);
		widget_p->resize(400, 300);
		widget_p->show();
		Recorded().clear();
	}

	void TearDown() override
	{
		MUI_DisposeObject(editor_p);
		MUI_DisposeObject(recorder_p);
		EXPECT_TRUE(MUI_DeleteCustomClass(recorder_class_p));
		Recorded().clear();
	}

	// Every change of `attribute` on the editor is recorded.
	void Watch(Tag attribute)
	{
		IDoMethod(editor_p, MUIM_Notify, attribute, MUIV_EveryTime, recorder_p, 3, MUIM_Set, attribute, MUIV_TriggerValue);
	}

	// Types text as key presses; unlike QTest::keyClicks it takes any character.
	void Type(const QString &text)
	{
		QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
		QApplication::sendEvent(widget_p, &press);
		QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
		QApplication::sendEvent(widget_p, &release);
	}

	void Load(const std::string &bytes)
	{
		SetAttrs(editor_p, MUIA_TextEditor_Contents, bytes.c_str(), TAG_DONE);
	}

	// The exported whole text; "<null>" when the export failed.
	std::string Export()
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportText));
		if (!text_s)
		{
			return "<null>";
		}
		std::string text(text_s);
		FreeVec(text_s);
		return text;
	}

	std::string ExportBlock()
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportBlock, 0));
		if (!text_s)
		{
			return "<null>";
		}
		std::string text(text_s);
		FreeVec(text_s);
		return text;
	}

	IPTR Get(Tag attribute)
	{
		IPTR value = 0xDEADBEEF;
		EXPECT_TRUE(GetAttr(attribute, editor_p, &value));
		return value;
	}

	// Marks the text from `anchor` to `position` (positions in the widget),
	// as a user dragging over it would.
	void Mark(int anchor, int position)
	{
		QTextCursor cursor = widget_p->textCursor();
		cursor.setPosition(anchor);
		cursor.setPosition(position, QTextCursor::KeepAnchor);
		widget_p->setTextCursor(cursor);
	}

	void PlaceCursor(int position)
	{
		QTextCursor cursor = widget_p->textCursor();
		cursor.setPosition(position);
		widget_p->setTextCursor(cursor);
	}

	struct MUI_CustomClass *recorder_class_p = nullptr;
	Object *recorder_p = nullptr;
	Object *editor_p = nullptr;
	QPlainTextEdit *widget_p = nullptr;
};

} // namespace texteditor_test

#endif
