// Check marks, radio buttons, cycle gadgets and scroll bars: a user's choice
// sets the attribute and notifies with the new value; a program's set
// changes the widget and, with MUIA_NoNotify, fires nothing.
#include "gadget_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace {

using ChoiceTest = GadgetTest;

// Both entry lists end in a null pointer, and the tests expect two entries from each, so indices 0
// and 1 are valid while 2 and 7 below lie outside.
const char *const S_DIALECTS_SS[] = {"CommonMark", "Github", nullptr};
const char *const S_ORIGINS_SS[] = {"Cursor", "Top", nullptr};

// ---- Check marks -----------------------------------------------------------

TEST_F(ChoiceTest, ACheckMarkToggledByTheUserNotifies)
{
	// Keep leaves disposal to TearDown; Show puts the object's widget into the host window, and
	// the cast checks that a check mark's widget is a QCheckBox.
	Object *mark_p = Keep(MUI_MakeObject(MUIO_Checkmark, nullptr));
	QCheckBox *box_p = qobject_cast<QCheckBox *>(Show(mark_p));
	ASSERT_NE(box_p, nullptr);
	// Observing only after Show means nothing done while building or showing the object reaches
	// heard_, so the counts below cover the user's input alone.
	Observe(mark_p, MUIA_Selected);

	// A mouse click and a Space key press both toggle the box; each must give exactly one
	// notification with the new state, first TRUE and then FALSE.
	QTest::mouseClick(box_p, Qt::LeftButton);
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, static_cast<IPTR>(TRUE));
	EXPECT_EQ(Get(mark_p, MUIA_Selected), static_cast<IPTR>(TRUE));

	QTest::keyClick(box_p, Qt::Key_Space);
	ASSERT_EQ(heard_.size(), 2u);
	EXPECT_EQ(heard_[1].h_value, static_cast<IPTR>(FALSE));
	EXPECT_FALSE(box_p->isChecked());
}

TEST_F(ChoiceTest, AProgramSetOfACheckMarkChangesTheBoxWithoutEcho)
{
	Object *mark_p = Keep(MUI_MakeObject(MUIO_Checkmark, nullptr));
	QCheckBox *box_p = qobject_cast<QCheckBox *>(Show(mark_p));
	ASSERT_NE(box_p, nullptr);
	Observe(mark_p, MUIA_Selected);

	// The box follows the quiet set, but the observer hears nothing, so heard_ stays empty.
	SetAttrs(mark_p, MUIA_Selected, TRUE, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_TRUE(box_p->isChecked());
	EXPECT_TRUE(heard_.empty());

	// This set notifies once; the widget change that the set itself causes must not be reported a
	// second time.
	SetAttrs(mark_p, MUIA_Selected, FALSE, TAG_DONE);
	EXPECT_FALSE(box_p->isChecked());
	ASSERT_EQ(heard_.size(), 1u) << "exactly one notification: the set itself, no echo from the widget";
	EXPECT_EQ(heard_[0].h_value, static_cast<IPTR>(FALSE));
}

TEST_F(ChoiceTest, ADisabledCheckMarkIgnoresClicks)
{
	Object *mark_p = Keep(MUI_MakeObject(MUIO_Checkmark, nullptr));
	QCheckBox *box_p = qobject_cast<QCheckBox *>(Show(mark_p));
	ASSERT_NE(box_p, nullptr);
	// Disabled before any input: both the click and the Space press below must leave the box
	// unchecked, the attribute FALSE and heard_ empty.
	SetAttrs(mark_p, MUIA_Disabled, TRUE, TAG_DONE);
	Observe(mark_p, MUIA_Selected);

	QTest::mouseClick(box_p, Qt::LeftButton);
	QTest::keyClick(box_p, Qt::Key_Space);
	EXPECT_FALSE(box_p->isChecked());
	EXPECT_EQ(Get(mark_p, MUIA_Selected), static_cast<IPTR>(FALSE));
	EXPECT_TRUE(heard_.empty());

	// The program can still show a state in it.
	SetAttrs(mark_p, MUIA_Selected, TRUE, TAG_DONE);
	EXPECT_TRUE(box_p->isChecked());
}

TEST_F(ChoiceTest, ACheckMarkLabelGivesItsKeyLetter)
{
	// The leading underscore marks the key letter, so "_Tables" gives 'T' as MUIA_ControlChar
	// while the box itself carries no text.
	Object *mark_p = Keep(MUI_MakeObject(MUIO_Checkmark, "_Tables"));
	QCheckBox *box_p = qobject_cast<QCheckBox *>(Show(mark_p));
	ASSERT_NE(box_p, nullptr);
	EXPECT_EQ(Get(mark_p, MUIA_ControlChar), static_cast<IPTR>('T'));
	EXPECT_TRUE(box_p->text().isEmpty()) << "the words stand in a label of their own";
	Observe(mark_p, MUIA_Selected);

	// The host window is made active first so the Alt+T key event reaches the shortcut, which then
	// toggles the mark once, to TRUE.
	host_p_->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(host_p_));
	QTest::keyClick(host_p_, Qt::Key_T, Qt::AltModifier);
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, static_cast<IPTR>(TRUE));
}

// ---- Radio -----------------------------------------------------------------

TEST_F(ChoiceTest, ARadioShowsItsEntriesInATitledFrame)
{
	// A group frame with a title makes the widget a QGroupBox titled with that text and holding
	// one QRadioButton per entry.
	Object *radio_p = Keep(MUI_NewObject("Radio.mui",
		MUIA_Frame, MUIV_Frame_Group,
		MUIA_FrameTitle, "MD Dialect",
		MUIA_Radio_Entries, S_DIALECTS_SS,
		TAG_DONE));
	QGroupBox *box_p = qobject_cast<QGroupBox *>(Show(radio_p));
	ASSERT_NE(box_p, nullptr);
	EXPECT_EQ(box_p->title(), QStringLiteral("MD Dialect"));
	QList<QRadioButton *> buttons = box_p->findChildren<QRadioButton *>();
	ASSERT_EQ(buttons.size(), 2);
	EXPECT_EQ(buttons[0]->text(), QStringLiteral("CommonMark"));
	EXPECT_EQ(buttons[1]->text(), QStringLiteral("Github"));
	EXPECT_TRUE(buttons[0]->isChecked()) << "a radio starts on its first entry";
	EXPECT_EQ(Get(radio_p, MUIA_Radio_Active), 0u);
}

TEST_F(ChoiceTest, ARadioChoiceByTheUserNotifiesWithTheIndex)
{
	// No frame tags here, so the widget's type is not checked; only its QRadioButton children are
	// used.
	Object *radio_p = Keep(MUI_NewObject("Radio.mui", MUIA_Radio_Entries, S_DIALECTS_SS, TAG_DONE));
	QWidget *widget_p = Show(radio_p);
	ASSERT_NE(widget_p, nullptr);
	QList<QRadioButton *> buttons = widget_p->findChildren<QRadioButton *>();
	ASSERT_EQ(buttons.size(), 2);
	Observe(radio_p, MUIA_Radio_Active);

	// Clicking the second button reports index 1, and clicking the first one brings it back to 0,
	// one notification each.
	QTest::mouseClick(buttons[1], Qt::LeftButton);
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, 1u);
	EXPECT_EQ(Get(radio_p, MUIA_Radio_Active), 1u);

	QTest::mouseClick(buttons[0], Qt::LeftButton);
	ASSERT_EQ(heard_.size(), 2u);
	EXPECT_EQ(heard_[1].h_value, 0u);
}

TEST_F(ChoiceTest, ARadioSetByTheProgramMovesTheMarkWithoutEcho)
{
	Object *radio_p = Keep(MUI_NewObject("Radio.mui", MUIA_Radio_Entries, S_DIALECTS_SS, TAG_DONE));
	QWidget *widget_p = Show(radio_p);
	ASSERT_NE(widget_p, nullptr);
	QList<QRadioButton *> buttons = widget_p->findChildren<QRadioButton *>();
	ASSERT_EQ(buttons.size(), 2);
	Observe(radio_p, MUIA_Radio_Active);

	// The quiet set moves the check to button 1 and clears button 0 without any notification.
	SetAttrs(radio_p, MUIA_Radio_Active, 1, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_TRUE(buttons[1]->isChecked());
	EXPECT_FALSE(buttons[0]->isChecked());
	EXPECT_TRUE(heard_.empty());

	// A normal set back to 0 checks the first button and notifies once with 0.
	SetAttrs(radio_p, MUIA_Radio_Active, 0, TAG_DONE);
	EXPECT_TRUE(buttons[0]->isChecked());
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, 0u);

	// An entry that does not exist is refused: nothing moves, nobody hears of it.
	SetAttrs(radio_p, MUIA_Radio_Active, 2, TAG_DONE);
	EXPECT_EQ(Get(radio_p, MUIA_Radio_Active), 0u);
	EXPECT_TRUE(buttons[0]->isChecked());
	EXPECT_EQ(heard_.size(), 1u);
}

// ---- Cycle -----------------------------------------------------------------

TEST_F(ChoiceTest, ACycleChoiceByTheUserNotifiesWithTheIndex)
{
	// A cycle becomes a QComboBox with one item per entry, starting on index 0.
	Object *cycle_p = Keep(MUI_NewObject("Cycle.mui", MUIA_Cycle_Entries, S_ORIGINS_SS, TAG_DONE));
	QComboBox *combo_p = qobject_cast<QComboBox *>(Show(cycle_p));
	ASSERT_NE(combo_p, nullptr);
	ASSERT_EQ(combo_p->count(), 2);
	EXPECT_EQ(combo_p->itemText(1), QStringLiteral("Top"));
	EXPECT_EQ(combo_p->currentIndex(), 0);
	Observe(cycle_p, MUIA_Cycle_Active);

	// Down moves from 0 to 1 and Up moves back to 0; each key press notifies once with the new
	// index.
	QTest::keyClick(combo_p, Qt::Key_Down);
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, 1u);
	EXPECT_EQ(Get(cycle_p, MUIA_Cycle_Active), 1u);

	QTest::keyClick(combo_p, Qt::Key_Up);
	ASSERT_EQ(heard_.size(), 2u);
	EXPECT_EQ(heard_[1].h_value, 0u);
}

TEST_F(ChoiceTest, ACycleSetByTheProgramChangesTheChoiceWithoutEcho)
{
	// MUIA_Cycle_Active given at creation picks the starting entry, here index 1.
	Object *cycle_p = Keep(MUI_NewObject("Cycle.mui", MUIA_Cycle_Entries, S_ORIGINS_SS, MUIA_Cycle_Active, 1, TAG_DONE));
	QComboBox *combo_p = qobject_cast<QComboBox *>(Show(cycle_p));
	ASSERT_NE(combo_p, nullptr);
	EXPECT_EQ(combo_p->currentIndex(), 1);
	Observe(cycle_p, MUIA_Cycle_Active);

	SetAttrs(cycle_p, MUIA_Cycle_Active, 0, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(combo_p->currentIndex(), 0);
	EXPECT_TRUE(heard_.empty());

	SetAttrs(cycle_p, MUIA_Cycle_Active, 1, TAG_DONE);
	EXPECT_EQ(combo_p->currentIndex(), 1);
	EXPECT_EQ(heard_.size(), 1u);

	// Index 7 is beyond the two entries: the combo and the attribute both stay on 1, and heard_
	// keeps only the one notification from the set to 1.
	SetAttrs(cycle_p, MUIA_Cycle_Active, 7, TAG_DONE);
	EXPECT_EQ(combo_p->currentIndex(), 1);
	EXPECT_EQ(Get(cycle_p, MUIA_Cycle_Active), 1u);
	EXPECT_EQ(heard_.size(), 1u);
}

// ---- Scroll bar --------------------------------------------------------------

TEST_F(ChoiceTest, AScrollbarIsAVerticalQScrollBarThatReportsMoves)
{
	// A scroll bar made with no tags; the range, page and position all come from the set below.
	Object *bar_object_p = Keep(MUI_NewObject("Scrollbar.mui", TAG_DONE));
	QScrollBar *bar_p = qobject_cast<QScrollBar *>(Show(bar_object_p));
	ASSERT_NE(bar_p, nullptr) << "the widget of a scroll bar is the QScrollBar itself";
	EXPECT_EQ(bar_p->orientation(), Qt::Vertical);
	Observe(bar_object_p, MUIA_Prop_First);

	// Entries 100 and Visible 10 give a maximum of 100 − 10 = 90 and a page step of 10, and First
	// 5 becomes the value; the quiet set fires nothing.
	SetAttrs(bar_object_p, MUIA_Prop_Visible, 10, MUIA_Prop_Entries, 100, MUIA_Prop_First, 5, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(bar_p->maximum(), 90);
	EXPECT_EQ(bar_p->pageStep(), 10);
	EXPECT_EQ(bar_p->value(), 5);
	EXPECT_TRUE(heard_.empty());

	// One single step from 5 reaches 6, which is reported once as MUIA_Prop_First.
	bar_p->triggerAction(QAbstractSlider::SliderSingleStepAdd);
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_value, 6u);

	// Whoever drives the scroll bar directly is seen through the attributes.
	bar_p->setRange(0, 40);
	bar_p->setValue(12);
	// Entries reads back as maximum plus page step, 40 + 10 = 50, and Visible as the page step 10,
	// which setRange left unchanged.
	EXPECT_EQ(Get(bar_object_p, MUIA_Prop_First), 12u);
	EXPECT_EQ(Get(bar_object_p, MUIA_Prop_Entries), 50u);
	EXPECT_EQ(Get(bar_object_p, MUIA_Prop_Visible), 10u);

	// Cleared so that only the program set below is counted.
	heard_.clear();
	SetAttrs(bar_object_p, MUIA_Prop_First, 20, TAG_DONE);
	EXPECT_EQ(bar_p->value(), 20);
	ASSERT_EQ(heard_.size(), 1u) << "a program set notifies once, without a second set from the widget";
	EXPECT_EQ(heard_[0].h_value, 20u);
}

} // namespace
