// The search gadget, driven by keystrokes and clicks in a real window,
// searching a real text widget.
#include "dialog_support.h"
#include "requester_recorder.h"

#include "search_gadget.h"
#include "search_gadget_internal.h"

#include <memory>
#include <vector>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

const char *const S_TEXT_HELP = "The text to search for.";
const char *const S_FROM_HELP = "Search from the current cursor position or from the top.";
const char *const S_CASE_HELP = "Do a case-senstive search.";
const char *const S_BACKWARDS_HELP = "Search backwards";

// Each test gets a fresh gadget class and a tool window built on it, and finds its six gadgets by
// help text or button label; the four help texts above must therefore match the gadget's own texts
// character for character, as they stand.
class SearchGadgetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The recorder is made before the window is built, so that any requester raised while
		// building is caught; TearDown drops it only after the window and class are gone.
		recorder_ = std::make_unique<RequesterRecorder>();
		class_p_ = InitSearchGadgetClass();
		ASSERT_NE(class_p_, nullptr);
		fixture_.Build(class_p_->mcc_Class, "Search", "Search the text", "Search gadget", SGA_TextEditor);
		QWidget *root_p = fixture_.ToolWidget();
		ASSERT_NE(root_p, nullptr);
		text_p_ = FindByHelp<QLineEdit>(root_p, S_TEXT_HELP);
		from_p_ = FindByHelp<QComboBox>(root_p, S_FROM_HELP);
		case_p_ = FindByHelp<QCheckBox>(root_p, S_CASE_HELP);
		backwards_p_ = FindByHelp<QCheckBox>(root_p, S_BACKWARDS_HELP);
		ok_p_ = FindButton(root_p, "Ok");
		cancel_p_ = FindButton(root_p, "Cancel");
		// An ASSERT failing in SetUp ends the test before its body runs, so no body touches a null
		// gadget pointer.
		ASSERT_NE(text_p_, nullptr);
		ASSERT_NE(from_p_, nullptr);
		ASSERT_NE(case_p_, nullptr);
		ASSERT_NE(backwards_p_, nullptr);
		ASSERT_NE(ok_p_, nullptr);
		ASSERT_NE(cancel_p_, nullptr);
	}

	void TearDown() override
	{
		// The window is disposed of before the object count is read, because objects of the class
		// still exist until then; a count of zero shows that every object made from the class was
		// freed.
		fixture_.Dispose();
		// class_p_ stays null when SetUp stopped at its first assert, leaving nothing to check or
		// free.
		if (class_p_)
		{
			EXPECT_EQ(class_p_->mcc_Class->cl_ObjectCount, 0u);
			FreeSearchGadgetClass(class_p_);
		}
		recorder_.reset();
	}

	// Chooses an entry of the "From:" gadget by keystrokes.
	void ChooseFrom(int index)
	{
		// The combo box needs the keyboard focus, or the arrow key goes elsewhere.
		from_p_->setFocus();
		// One key press moves one entry, so only a neighbouring index can be reached; from index
		// 0, Key_Down gives 1, and the assert catches any other case.
		QTest::keyClick(from_p_, index > from_p_->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
		ASSERT_EQ(from_p_->currentIndex(), index);
	}

	// Where the marked match starts, or -1 when nothing is marked.
	int MatchStart() const
	{
		QTextCursor cursor = fixture_.EditorWidget()->textCursor();
		// selectionStart counts characters from the start of the text, so it matches the line
		// offsets given in the tests.
		return cursor.hasSelection() ? cursor.selectionStart() : -1;
	}

	QString MatchText() const
	{
		return fixture_.EditorWidget()->textCursor().selectedText();
	}

	std::unique_ptr<RequesterRecorder> recorder_;
	struct MUI_CustomClass *class_p_ = nullptr;
	ToolWindowFixture fixture_;
	QLineEdit *text_p_ = nullptr;
	QComboBox *from_p_ = nullptr;
	QCheckBox *case_p_ = nullptr;
	QCheckBox *backwards_p_ = nullptr;
	QAbstractButton *ok_p_ = nullptr;
	QAbstractButton *cancel_p_ = nullptr;
};

TEST_F(SearchGadgetTest, TopAppliesToOneSearchOnlyAndTheWindowStaysOpen)
{
	// Lines start at 0, 8, 16 and 26.
	fixture_.SetEditorText("foo one\nfoo two\nfoo three\nfoo four\n");
	fixture_.MoveEditorCursor(20);
	TypeInto(text_p_, "foo");
	ChooseFrom(1);

	// With the cursor at 20, inside "foo three", a "Top" that stuck would give 0 three times, and
	// a "Top" ignored would give 26 first; 0, 8, 16 shows it was used once and later searches went
	// on from each match.
	std::vector<int> starts;
	for (int i = 0; i < 3; ++i)
	{
		Click(ok_p_);
		starts.push_back(MatchStart());
		EXPECT_TRUE(fixture_.IsToolWindowOpen());
	}
	EXPECT_EQ(starts, (std::vector<int>{0, 8, 16}));
	EXPECT_EQ(from_p_->currentIndex(), 1); // still shows "Top"
	EXPECT_TRUE(recorder_->messages.empty());
	EXPECT_EQ(fixture_.close_requests.count, 0);

	// Choosing "Cursor" and "Top" again starts at the top once more.
	ChooseFrom(0);
	// Choosing another entry and then "Top" arms the one-off start again, though the combo box
	// showed "Top" all along.
	ChooseFrom(1);
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 0);
}

TEST_F(SearchGadgetTest, CursorSearchesGoOnFromTheCursor)
{
	fixture_.SetEditorText("foo one\nfoo two\nfoo three\n");
	// The cursor at 3 stands past the "foo" at 0, so the first match is the one at 8, and the next
	// search goes on from there to 16.
	fixture_.MoveEditorCursor(3);
	TypeInto(text_p_, "foo");
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 8);
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 16);
}

TEST_F(SearchGadgetTest, ASearchTextOf120CharactersIsSearchedAnd121AreRefused)
{
	// The text holds 121 letters after "xx ", so a 120-letter search must find a match at offset
	// 3.
	const std::string letters(121, 'a');
	fixture_.SetEditorText(("xx " + letters + "\n").c_str());
	fixture_.MoveEditorCursor(0);
	TypeInto(text_p_, std::string(120, 'a'));
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 3);
	EXPECT_EQ(MatchText().size(), 120);
	EXPECT_TRUE(recorder_->messages.empty());

	// Moving the cursor drops the selection; asserting -1 here lets the -1 at the end prove that
	// no search took place.
	fixture_.MoveEditorCursor(0);
	ASSERT_EQ(MatchStart(), -1);
	// The field already holds 120 letters, so typing one more makes 121.
	TypeInto(text_p_, "a");
	Click(ok_p_);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Search Error");
	EXPECT_EQ(recorder_->messages[0].body, "The search string must be a maximum of 120 characters.");
	EXPECT_EQ(recorder_->messages[0].buttons, "_Ok");
	EXPECT_EQ(recorder_->messages[0].image, static_cast<uint32>(REQIMAGE_WARNING));
	EXPECT_EQ(MatchStart(), -1); // nothing was searched
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
}

TEST_F(SearchGadgetTest, TheLimitCountsCharactersNotBytes)
{
	// 120 letters of two bytes each are 240 bytes, and still 120 characters.
	std::string letters;
	for (int i = 0; i < 120; ++i)
	{
		letters += "\xc3\xa4"; // a with diaeresis
	}
	fixture_.SetEditorText(("x" + letters + "\n").c_str());
	fixture_.MoveEditorCursor(0);
	TypeInto(text_p_, letters);
	Click(ok_p_);
	EXPECT_TRUE(recorder_->messages.empty());
	// The "x" before the letters is one character, so the match starts at 1, whichever way the
	// letters are stored.
	EXPECT_EQ(MatchStart(), 1);
}

TEST_F(SearchGadgetTest, BackwardsFindsTheNearestMatchBeforeTheCursor)
{
	// Lines start at 0, 4, 8 and 12; the cursor stands at the third.
	fixture_.SetEditorText("foo\nfoo\nfoo\nfoo\n");
	fixture_.MoveEditorCursor(8);
	TypeInto(text_p_, "foo");
	// The box is checked by a click, as a user would do it, not by setting its state.
	QTest::mouseClick(backwards_p_, Qt::LeftButton);
	ASSERT_TRUE(backwards_p_->isChecked());
	Click(ok_p_);
	// The nearest match before the cursor at 8 is the one at 4, and the next search goes back from
	// there to 0.
	EXPECT_EQ(MatchStart(), 4);
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 0);
}

// One row of the case table: its test name, whether the case box is checked, the text typed, and
// where the match should start.
struct CaseCase
{
	const char *name;
	bool case_sensitive;
	const char *search_s;
	int expected_start; // -1: not found
};

class SearchCaseTest : public SearchGadgetTest, public ::testing::WithParamInterface<CaseCase>
{
};

TEST_P(SearchCaseTest, CaseSensitivityDecidesWhichMatchIsFound)
{
	const CaseCase &case_case = GetParam();
	// "Foo" stands at 2 and "foo" at 8, so the start alone tells which of the two was found.
	fixture_.SetEditorText("x Foo\ny foo\n");
	fixture_.MoveEditorCursor(0);
	if (case_case.case_sensitive)
	{
		QTest::mouseClick(case_p_, Qt::LeftButton);
		ASSERT_TRUE(case_p_->isChecked());
	}
	TypeInto(text_p_, case_case.search_s);
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), case_case.expected_start);
	// A failed search shows an information requester; a found match shows none.
	if (case_case.expected_start < 0)
	{
		ASSERT_EQ(recorder_->messages.size(), 1u);
		EXPECT_EQ(recorder_->messages[0].title, "Search");
		EXPECT_EQ(recorder_->messages[0].body, "String not found");
		EXPECT_EQ(recorder_->messages[0].buttons, "_Ok");
		EXPECT_EQ(recorder_->messages[0].image, static_cast<uint32>(REQIMAGE_INFO));
	}
	else
	{
		EXPECT_TRUE(recorder_->messages.empty());
	}
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SearchCaseTest, ::testing::Values(
	CaseCase{"InsensitiveFindsOtherCase", false, "foo", 2},
	CaseCase{"SensitiveSkipsOtherCase", true, "foo", 8},
	CaseCase{"SensitiveUpperCase", true, "Foo", 2},
	CaseCase{"SensitiveNotFound", true, "FOO", -1},
	CaseCase{"InsensitiveNotFound", false, "bar", -1}),
	[](const ::testing::TestParamInfo<CaseCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(SearchGadgetTest, AnUntouchedTextFieldSearchesNothing)
{
	// The text field is never typed into here.
	fixture_.SetEditorText("foo\n");
	Click(ok_p_);
	EXPECT_TRUE(recorder_->messages.empty());
	EXPECT_EQ(MatchStart(), -1);
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
}

TEST_F(SearchGadgetTest, AnEmptiedTextFieldIsSearchedAndNotFound)
{
	// Unlike a field never typed in, an emptied field hands the widget an
	// empty search text; the widget finds nothing.
	fixture_.SetEditorText("foo\n");
	TypeInto(text_p_, "f");
	EraseField(text_p_);
	Click(ok_p_);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Search");
	EXPECT_EQ(recorder_->messages[0].body, "String not found");
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
}

TEST_F(SearchGadgetTest, CancelAndTheCloseGadgetHideTheWindowKeepingTheChoices)
{
	// "foo" stands at 0 and "Foo" at 4.
	fixture_.SetEditorText("foo\nFoo\n");
	fixture_.MoveEditorCursor(0);
	TypeInto(text_p_, "Foo");
	QTest::mouseClick(case_p_, Qt::LeftButton);
	QTest::mouseClick(backwards_p_, Qt::LeftButton);
	ChooseFrom(1);

	// Cancel hides the window without searching, so nothing becomes selected.
	Click(cancel_p_);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 1);
	EXPECT_EQ(MatchStart(), -1);

	fixture_.OpenToolWindow();
	fixture_.ClickCloseGadget();
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 2);
	EXPECT_EQ(MatchStart(), -1);
	EXPECT_TRUE(recorder_->messages.empty());

	fixture_.OpenToolWindow();
	EXPECT_EQ(text_p_->text(), QStringLiteral("Foo"));
	EXPECT_EQ(from_p_->currentIndex(), 1);
	EXPECT_TRUE(case_p_->isChecked());
	EXPECT_TRUE(backwards_p_->isChecked());

	// With backwards off again, the armed "Top" and the case-sensitive
	// choice still apply: the search starts at the top and skips "foo".
	QTest::mouseClick(backwards_p_, Qt::LeftButton);
	Click(ok_p_);
	// Starting at the top with case sensitivity on passes over "foo" at 0 and finds "Foo" at 4.
	EXPECT_EQ(MatchStart(), 4);
}

TEST_F(SearchGadgetTest, BooleanAttributesTakeOnlyOneAndZero)
{
	fixture_.SetEditorText("x Foo\ny foo\n");
	fixture_.MoveEditorCursor(0);
	TypeInto(text_p_, "foo");
	// Only 1 sets the case choice here; the values 2 and 5 that follow must leave the gadget as it
	// was, and the match at 8 proves both a case-sensitive search and one from the cursor at 0.
	SetAttrs(fixture_.tool_p, SGA_CaseSensitive, 1, TAG_DONE);
	SetAttrs(fixture_.tool_p, SGA_CaseSensitive, 2, TAG_DONE); // ignored: stays case-sensitive
	SetAttrs(fixture_.tool_p, SGA_SearchFrom, 5, TAG_DONE);    // ignored: stays at the cursor
	Click(ok_p_);
	EXPECT_EQ(MatchStart(), 8);
}

} // namespace
