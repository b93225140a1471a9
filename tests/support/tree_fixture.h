// The whole object tree of the program, built by CreateGUIObjects with the
// program's eight classes, its main window open: for tests of the menus,
// the toolbar and the wiring.
#ifndef TESTS_SUPPORT_TREE_FIXTURE_H
#define TESTS_SUPPORT_TREE_FIXTURE_H

#include "app_support.h"

#include "hyperlink_editor.h"
#include "image_editor.h"
#include "info_gadget.h"
#include "preview_gadget.h"
#include "event_loop.h"
#include "main_window.h"
#include "search_gadget.h"
#include "settings_gadget.h"
#include "table_editor.h"

#include "platform/libraries.h"

#include "requester_recorder.h"
#include "scratch_files.h"
#include "toolkit_environment.h"

#include <QTest>

#include <memory>

namespace app_test {

struct TreeClasses
{
	struct MUI_CustomClass *tc_classes[8] = {};
};

inline TreeClasses &GetTreeClasses()
{
	static TreeClasses classes;
	return classes;
}

// The shared toolkit environment (window places and recovery journals in a
// scratch folder), the break signals caught as the program catches them,
// the test icon theme and the program's eight classes.
class TreeEnvironment : public ToolkitEnvironment
{
public:
	void SetUp() override
	{
		InstallBreakSignalHandlers();
		ToolkitEnvironment::SetUp();
		if (::testing::Test::HasFatalFailure())
		{
			return;
		}
		InstallTestIconTheme(QString::fromStdString(te_icons_p->Path()));
		struct MUI_CustomClass **c = GetTreeClasses().tc_classes;
		c[0] = InitMarkdownEditorClass();
		c[1] = InitMarkdownSettingsClass();
		c[2] = InitImageEditorClass();
		c[3] = InitTableEditorClass();
		c[4] = InitHyperlinkEditorClass();
		c[5] = InitSearchGadgetClass();
		c[6] = InitInfoGadgetClass();
		c[7] = InitMarkdownPreviewClass();
		for (int i = 0; i < 8; ++i)
		{
			ASSERT_NE(c[i], nullptr) << "class " << i;
		}
	}
	void TearDown() override
	{
		struct MUI_CustomClass **c = GetTreeClasses().tc_classes;
		FreeMarkdownPreviewClass(c[7]);
		FreeInfoGadgetClass(c[6]);
		FreeSearchGadgetClass(c[5]);
		FreeHyperlinkEditorClass(c[4]);
		FreeTableEditorClass(c[3]);
		FreeImageEditorClass(c[2]);
		FreeMarkdownSettingsClass(c[1]);
		FreeMarkdownEditorClass(c[0]);
		ToolkitEnvironment::TearDown();
	}

private:
	std::unique_ptr<ScratchDirectory> te_icons_p = std::make_unique<ScratchDirectory>();
};

class TreeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		struct MUI_CustomClass **c = GetTreeClasses().tc_classes;
		app_p = CreateGUIObjects(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], nullptr);
		ASSERT_NE(app_p, nullptr);
		ASSERT_NE(s_window_p, nullptr);
		ASSERT_NE(s_editor_p, nullptr);
		ASSERT_NE(s_settings_p, nullptr);
		ASSERT_NE(GetToolbarObject(), nullptr);
		// The default pattern, as the interface set-up prepares it.
		ASSERT_GE(ParsePattern("#?.md", pattern_s, sizeof pattern_s), 0);
		SetMarkdownFilePattern(pattern_s);
		SetAttrs(s_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		ASSERT_NE(MainWindowWidget(), nullptr);
		ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWindowWidget()));
		recorder = std::make_unique<RequesterRecorder>();
		urls = std::make_unique<URLRecorder>();
	}

	void TearDown() override
	{
		urls.reset();
		recorder.reset();
		if (app_p)
		{
			SetAttrs(s_window_p, MUIA_Window_Open, FALSE, TAG_DONE);
			FreeGUIObjects(app_p);
		}
		SetMarkdownFilePattern(nullptr);
		EXPECT_EQ(s_window_p, nullptr);
		EXPECT_EQ(s_editor_p, nullptr);
	}

	Object *Button(uint32 id)
	{
		return reinterpret_cast<Object *>(IDoMethod(GetToolbarObject(), MUIM_TheBar_GetObject, id));
	}

	QToolButton *ButtonWidget(uint32 id)
	{
		Object *button_p = Button(id);
		return button_p ? qobject_cast<QToolButton *>(AreaGetWidget(button_p)) : nullptr;
	}

	// A click with the mouse on the toolbar button.
	void ClickButton(uint32 id)
	{
		QToolButton *button_p = ButtonWidget(id);
		ASSERT_NE(button_p, nullptr) << "button " << id;
		ASSERT_TRUE(button_p->isVisible()) << "button " << id;
		QTest::mouseClick(button_p, Qt::LeftButton);
	}

	void ChooseMenu(const std::vector<std::string> &path)
	{
		QAction *action_p = MenuAction(path);
		ASSERT_NE(action_p, nullptr) << path.back();
		action_p->trigger();
	}

	Object *app_p = nullptr;
	char pattern_s[12] = {};
	std::unique_ptr<RequesterRecorder> recorder;
	std::unique_ptr<URLRecorder> urls;
	ScratchDirectory scratch;
};

} // namespace app_test

#endif
