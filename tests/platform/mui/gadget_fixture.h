// Shared by the gadget tests: a shown host window for the widgets, and an
// observer object that records every notification it is sent. The toolkit
// is the shared environment's (gadget_fixture.cpp registers it).
#ifndef TESTS_PLATFORM_MUI_GADGET_FIXTURE_H
#define TESTS_PLATFORM_MUI_GADGET_FIXTURE_H

#include "platform/mui.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

// One notification as the observer received it. For string contents the
// text is copied at the moment of the notification.
struct Heard
{
	Tag h_attribute;
	IPTR h_value;
	std::string h_text;
};

class GadgetTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Makes the observer hear every change of `attribute` on `object_p`.
	void Observe(Object *object_p, Tag attribute);
	// Makes the observer hear `attribute` only when it takes `value`.
	void ObserveValue(Object *object_p, Tag attribute, IPTR value);
	// Puts an object's widget into the shown host window.
	QWidget *Show(Object *object_p);
	// Disposes of an object at the end of the test.
	Object *Keep(Object *object_p);

	IPTR Get(Object *object_p, Tag attribute);

	std::vector<Heard> heard_;
	QWidget *host_p_ = nullptr;

private:
	std::vector<Object *> objects_;
	Object *observer_p_ = nullptr;
};

#endif
