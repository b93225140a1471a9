/*
 * Sets up the shared toolkit fixture. SetUp opens the toolkit library and builds a recorder class
 * on top of Notify.mui. Each recorder appends the arguments of every kRecordMethod call to a
 * vector kept in its instance data. MakeRecorder creates recorders and keeps them in tt_recorders.
 * TearDown disposes those recorders before it deletes the class and closes the library, so no
 * recorder outlives its class. CallsOf reads a recorder's log through the same class, and Get and
 * WidgetOf read attributes for the tests.
 */
#include "toolkit_fixture.h"

#include "area.h"

#include <QApplication>

namespace {

struct RecorderData
{
	// Owned by the instance: allocated when OM_NEW succeeds and freed on OM_DISPOSE.
	std::vector<RecordedCall> *rd_calls_p;
};

IPTR RecorderDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The superclass builds the object first, and the log is allocated only on success, so a
		// failed creation leaves nothing to free.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			InstData<RecorderData>(class_p, reinterpret_cast<Object *>(result))->rd_calls_p = new std::vector<RecordedCall>();
		}
		return result;
	}
	case OM_DISPOSE:
		// The log is freed before the dispose is passed on, while the instance data still exists.
		delete InstData<RecorderData>(class_p, object_p)->rd_calls_p;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case kRecordMethod:
	{
		// Up to three arguments are kept; the wiring under test uses fewer.
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		RecordedCall call;
		// Each call becomes its own RecordedCall, so rc_args[0] is the first argument after the
		// method ID.
		call.rc_args.assign(args, args + 3);
		InstData<RecorderData>(class_p, object_p)->rd_calls_p->push_back(call);
		return TRUE;
	}
	default:
		// Every other method, MUIM_Notify and attribute sets included, is left to Notify.mui.
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void ToolkitTest::SetUp()
{
	tt_toolkit_p = OpenLibrary("muimaster.library", 19);
	ASSERT_NE(tt_toolkit_p, nullptr);
	// A QApplication must already exist, because the toolkit objects under test are Qt widgets.
	ASSERT_NE(QApplication::instance(), nullptr);
	// The size passed reserves one RecorderData, the log pointer, in every recorder instance.
	tt_recorder_class_p = MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, sizeof(RecorderData), RecorderDispatcher);
	ASSERT_NE(tt_recorder_class_p, nullptr);
}

void ToolkitTest::TearDown()
{
	for (Object *recorder_p : tt_recorders)
	{
		DisposeObject(recorder_p);
	}
	tt_recorders.clear();
	// Guards against a SetUp that stopped before the class was made.
	if (tt_recorder_class_p)
	{
		EXPECT_TRUE(MUI_DeleteCustomClass(tt_recorder_class_p));
	}
	CloseLibrary(tt_toolkit_p);
}

Object *ToolkitTest::MakeRecorder()
{
	// TearDown disposes every recorder kept here, so tests must not dispose recorders themselves.
	Object *recorder_p = NewObject(tt_recorder_class_p->mcc_Class, nullptr, TAG_DONE);
	tt_recorders.push_back(recorder_p);
	return recorder_p;
}

const std::vector<RecordedCall> &ToolkitTest::CallsOf(Object *recorder_p)
{
	// Valid only for objects from MakeRecorder; the reference lasts until TearDown disposes the
	// recorder.
	return *InstData<RecorderData>(tt_recorder_class_p->mcc_Class, recorder_p)->rd_calls_p;
}

IPTR ToolkitTest::Get(Object *object_p, uint32 attribute)
{
	IPTR value = 0xDEADBEEF;
	// A failed read is reported with the attribute in hex, but the test goes on.
	EXPECT_TRUE(GetAttr(attribute, object_p, &value)) << "attribute 0x" << std::hex << attribute;
	return value;
}

QWidget *ToolkitTest::WidgetOf(Object *area_p)
{
	IPTR widget = 0;
	// The result is not checked: widget starts at 0, so a read that leaves it untouched gives
	// nullptr.
	GetAttr(MUIA_Widget, area_p, &widget);
	return reinterpret_cast<QWidget *>(widget);
}
