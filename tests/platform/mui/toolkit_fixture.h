// Shared set-up of the toolkit tests: the toolkit is opened like the
// program opens it, and a small class records the notifications it gets.
#ifndef TESTS_PLATFORM_MUI_TOOLKIT_FIXTURE_H
#define TESTS_PLATFORM_MUI_TOOLKIT_FIXTURE_H

#include "platform/libraries.h"
#include "platform/mui.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

// A method of the recorder class: it stores its arguments.
constexpr uint32 kRecordMethod = 0xF9990301u;

struct RecordedCall
{
	std::vector<IPTR> rc_args;
};

class ToolkitTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// An object that records every kRecordMethod call it receives.
	Object *MakeRecorder();
	const std::vector<RecordedCall> &CallsOf(Object *recorder_p);

	static IPTR Get(Object *object_p, uint32 attribute);
	static QWidget *WidgetOf(Object *area_p);
	// Lets Qt handle what is waiting (shows, layouts, posted events).
	static void ProcessEvents();

	struct Library *tt_toolkit_p = nullptr;
	struct MUI_CustomClass *tt_recorder_class_p = nullptr;
	std::vector<Object *> tt_recorders;
};

#endif
