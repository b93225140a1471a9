/*
 * Gives each gadget test a fresh observer object and a shown host window, and tears both down
 * again afterwards. Observe asks the watched object to send the observer a private method that
 * carries the attribute and its new value. The observer's dispatcher turns each such message into
 * a Heard record and appends it to the running test's heard_ through a file-level pointer. SetUp
 * has to run before any Observe call, and TearDown disposes of the kept objects before the host
 * window, the observer and its class.
 */
#include "gadget_fixture.h"

#include "toolkit_environment.h"

#include "area.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// The method id that notifications send to the observer; the dispatcher handles only this id and
// passes every other method on to its superclass.
constexpr uint32 kHearMethod = 0xF9990301u;

std::vector<Heard> *g_heard_p = nullptr;
struct MUI_CustomClass *g_observer_class_p = nullptr;

IPTR ObserverDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	if (msg_p->MethodID == kHearMethod)
	{
		// The words after MethodID are the attribute and then the value, in the order ObserveValue
		// lists them.
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		Heard heard = {static_cast<Tag>(args[0]), args[1], std::string()};
		// Only string contents with a non-null value are copied into text, taken from the value as
		// it is at that moment.
		if (heard.h_attribute == MUIA_String_Contents && args[1])
		{
			heard.h_text = reinterpret_cast<const char *>(args[1]);
		}
		if (g_heard_p)
		{
			g_heard_p->push_back(heard);
		}
		return TRUE;
	}
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

} // namespace

void GadgetTest::SetUp()
{
	g_heard_p = &heard_;
	g_observer_class_p = MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, 0, ObserverDispatcher);
	ASSERT_NE(g_observer_class_p, nullptr);
	observer_p_ = NewObject(g_observer_class_p->mcc_Class, nullptr, TAG_DONE);
	ASSERT_NE(observer_p_, nullptr);
	host_p_ = new QWidget();
	new QVBoxLayout(host_p_);
	host_p_->resize(400, 300);
	host_p_->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(host_p_));
}

void GadgetTest::TearDown()
{
	// Kept objects are disposed of newest first, the reverse of the order in which Keep received
	// them.
	for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
	{
		MUI_DisposeObject(*it);
	}
	objects_.clear();
	delete host_p_;
	host_p_ = nullptr;
	DisposeObject(observer_p_);
	EXPECT_TRUE(MUI_DeleteCustomClass(g_observer_class_p));
	g_observer_class_p = nullptr;
	g_heard_p = nullptr;
}

void GadgetTest::Observe(Object *object_p, Tag attribute)
{
	ObserveValue(object_p, attribute, MUIV_EveryTime);
}

void GadgetTest::ObserveValue(Object *object_p, Tag attribute, IPTR value)
{
	// The 3 counts the words that follow it: the method id, the attribute and MUIV_TriggerValue,
	// which stands for the attribute's new value at the moment of the notification.
	ASSERT_TRUE(IDoMethod(object_p, MUIM_Notify, attribute, value, observer_p_, 3, kHearMethod, attribute, MUIV_TriggerValue));
}

QWidget *GadgetTest::Show(Object *object_p)
{
	QWidget *widget_p = AreaGetWidget(object_p);
	EXPECT_NE(widget_p, nullptr);
	if (widget_p)
	{
		host_p_->layout()->addWidget(widget_p);
		widget_p->show();
		// Lay the widget out before it is clicked at its centre.
		QApplication::processEvents();
	}
	return widget_p;
}

Object *GadgetTest::Keep(Object *object_p)
{
	EXPECT_NE(object_p, nullptr);
	if (object_p)
	{
		objects_.push_back(object_p);
	}
	return object_p;
}

IPTR GadgetTest::Get(Object *object_p, Tag attribute)
{
	IPTR value = 0;
	EXPECT_TRUE(GetAttr(attribute, object_p, &value)) << "attribute " << std::hex << attribute;
	return value;
}
