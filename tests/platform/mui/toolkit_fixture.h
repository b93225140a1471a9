// Shared set-up of the toolkit tests: the toolkit is opened like the
// program opens it, and a small class records the notifications it gets.
// Unlike the other GUI test programs, this one registers no shared
// environment: each test opens the toolkit and closes it again, since
// opening and closing it (the requesters it installs and takes away) is
// part of what these tests check.
#ifndef TESTS_PLATFORM_MUI_TOOLKIT_FIXTURE_H
#define TESTS_PLATFORM_MUI_TOOLKIT_FIXTURE_H

#include "platform/libraries.h"
#include "platform/mui.h"

#include "toolkit_environment.h"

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

	struct Library *tt_toolkit_p = nullptr;
	struct MUI_CustomClass *tt_recorder_class_p = nullptr;
	std::vector<Object *> tt_recorders;
};

#endif
