// String fields: the contents buffer owned by the field, a notification on
// every keystroke, the input rules (accepted and refused characters, maximum
// length, read-only) and the program's sets that do not echo back.
#include "gadget_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <string>

namespace {

// Types characters that have no key of their own on a US keyboard.
void TypeText(QWidget *widget_p, const QString &text)
{
	// Each character goes out as a press and a release carrying Qt::Key_unknown with the character
	// as the event text, so the line edit inserts it from the text alone; a three-character string
	// sends three such pairs.
	for (QChar c : text)
	{
		QTest::sendKeyEvent(QTest::Press, widget_p, Qt::Key_unknown, QString(c), Qt::NoModifier);
		QTest::sendKeyEvent(QTest::Release, widget_p, Qt::Key_unknown, QString(c), Qt::NoModifier);
	}
}

// Helpers shared by the string tests: Field makes a BetterString.mcc object with a string frame
// and no input rules, so tests that need a rule build their own object with the extra tags.
class StringFieldTest : public GadgetTest
{
protected:
	Object *Field()
	{
		return Keep(MUI_NewObject("BetterString.mcc", MUIA_Frame, MUIV_Frame_String, TAG_DONE));
	}
	QLineEdit *Edit(Object *field_p)
	{
		// qobject_cast gives nullptr when the widget from Show is not a QLineEdit, which is why
		// every test asserts the result before using it.
		return qobject_cast<QLineEdit *>(Show(field_p));
	}
	std::string Contents(Object *field_p)
	{
		// MUIA_String_Contents comes back as an IPTR and is read here as a pointer to a C string.
		const char *text_s = reinterpret_cast<const char *>(Get(field_p, MUIA_String_Contents));
		// A null pointer becomes the text "(null)", so a field that reports no string fails a
		// comparison with "" instead of building a std::string from null; this is how the tests
		// tell the empty string from no string.
		return text_s ? std::string(text_s) : std::string("(null)");
	}
};

// Four clicked characters give four notifications, each carrying the whole text so far, so the
// third is "ab " with its trailing space; Backspace and a select-all Delete each add exactly one
// more.
TEST_F(StringFieldTest, EveryKeystrokeNotifiesWithTheFieldsOwnBuffer)
{
	Object *field_p = Field();
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	Observe(field_p, MUIA_String_Contents);

	QTest::keyClicks(edit_p, "ab c");
	ASSERT_EQ(heard_.size(), 4u);
	EXPECT_EQ(heard_[0].h_text, "a");
	EXPECT_EQ(heard_[1].h_text, "ab");
	EXPECT_EQ(heard_[2].h_text, "ab ");
	EXPECT_EQ(heard_[3].h_text, "ab c");
	// This compares pointer values: the IPTR kept with the last notification must equal the
	// pointer Get returns now, which holds only if the notification carried the field's own buffer
	// and that buffer has not moved since.
	EXPECT_EQ(heard_.back().h_value, Get(field_p, MUIA_String_Contents)) << "the value passed on is the field's buffer";

	QTest::keyClick(edit_p, Qt::Key_Backspace);
	ASSERT_EQ(heard_.size(), 5u);
	EXPECT_EQ(heard_.back().h_text, "ab ");

	// Emptied by the user: the empty string, not null.
	edit_p->selectAll();
	QTest::keyClick(edit_p, Qt::Key_Delete);
	ASSERT_EQ(heard_.size(), 6u);
	// h_value is the raw pointer, so nonzero means the notification carried a pointer to an empty
	// text rather than null.
	EXPECT_NE(heard_.back().h_value, 0u);
	EXPECT_EQ(heard_.back().h_text, "");
	EXPECT_EQ(Contents(field_p), "");
}

TEST_F(StringFieldTest, ANewFieldHoldsTheEmptyString)
{
	Object *field_p = Field();
	EXPECT_EQ(Contents(field_p), "");
	// An empty field reads as the integer 0.
	EXPECT_EQ(Get(field_p, MUIA_String_Integer), 0u);
}

// One parameterised case: the tag and value are the rule given to MUI_NewObject, ic_typed_s is
// clicked into the field, ic_expected_s is what must remain, and ic_name_s becomes the generated
// test's name.
struct InputCase
{
	const char *ic_name_s;
	Tag ic_rule;
	IPTR ic_rule_value;
	const char *ic_typed_s;
	const char *ic_expected_s;
};

// The rule strings have static storage, so the pointers passed as IPTR through the tag lists stay
// valid for the whole run.
const char S_DIGITS_S[] = "0123456789";
const char S_ALIGNMENTS_S[] = "lcrLCR";
const char S_REFUSED_S[] = "xy";

class StringInputTest : public StringFieldTest, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(StringInputTest, OnlyAllowedKeystrokesChangeTheFieldAndNotify)
{
	const InputCase &c = GetParam();
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc", c.ic_rule, c.ic_rule_value, TAG_DONE));
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	Observe(field_p, MUIA_String_Contents);

	QTest::keyClicks(edit_p, c.ic_typed_s);
	EXPECT_EQ(Contents(field_p), c.ic_expected_s);
	EXPECT_EQ(edit_p->text().toStdString(), c.ic_expected_s);
	// The expected count is the byte length of the expected text; DigitsRefuseLetters clicks seven
	// keys, "1a2-b3 ", keeps "123" and so must hear exactly three notifications, and MaxLen 4
	// leaves room for three characters plus the terminator, so "abcdef" stops at "abc".
	EXPECT_EQ(heard_.size(), std::strlen(c.ic_expected_s)) << "one notification per accepted keystroke, none for a refused one";
	// A case that ends empty, such as NoInputRefusesEverything, has no last notification to check.
	if (!heard_.empty())
	{
		EXPECT_EQ(heard_.back().h_text, c.ic_expected_s);
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, StringInputTest,
	::testing::Values(
		InputCase{"DigitsRefuseLetters", MUIA_String_Accept, reinterpret_cast<IPTR>(S_DIGITS_S), "1a2-b3 ", "123"},
		InputCase{"AlignmentLetters", MUIA_String_Accept, reinterpret_cast<IPTR>(S_ALIGNMENTS_S), "lxCr9R", "lCrR"},
		InputCase{"RejectedCharacters", MUIA_String_Reject, reinterpret_cast<IPTR>(S_REFUSED_S), "axbyc", "abc"},
		InputCase{"NoInputRefusesEverything", MUIA_BetterString_NoInput, TRUE, "12ab", ""},
		InputCase{"MaxLenCountsTheTerminator", MUIA_String_MaxLen, 4, "abcdef", "abc"},
		InputCase{"AcceptNullTakesAll", MUIA_String_Accept, 0, "a1 ;", "a1 ;"}),
	[](const ::testing::TestParamInfo<InputCase> &info) { return std::string(info.param.ic_name_s); });
// clang-format on

TEST_F(StringFieldTest, APasteKeepsOnlyAcceptedCharacters)
{
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc", MUIA_String_Accept, S_DIGITS_S, TAG_DONE));
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	Observe(field_p, MUIA_String_Contents);

	// The clipboard is set directly and pasted with Ctrl+V, so the whole text arrives as one edit:
	// it is filtered down to "1234" and gives a single notification, not one per character.
	QApplication::clipboard()->setText(QStringLiteral("12ab34"));
	QTest::keyClick(edit_p, Qt::Key_V, Qt::ControlModifier);
	EXPECT_EQ(Contents(field_p), "1234");
	ASSERT_EQ(heard_.size(), 1u);
	EXPECT_EQ(heard_[0].h_text, "1234");

	// Nothing allowed in it: the paste changes nothing at all.
	QApplication::clipboard()->setText(QStringLiteral("abc"));
	// This paste holds no digit, so the count stays at one and the earlier "1234" is left as it
	// was.
	QTest::keyClick(edit_p, Qt::Key_V, Qt::ControlModifier);
	EXPECT_EQ(Contents(field_p), "1234");
	EXPECT_EQ(heard_.size(), 1u);
}

TEST_F(StringFieldTest, ARefusedKeystrokeKeepsTheSelectedText)
{
	// The field starts as "42" from MUIA_String_Integer, which the digits-only rule lets through.
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc", MUIA_String_Accept, S_DIGITS_S, MUIA_String_Integer, 42, TAG_DONE));
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	Observe(field_p, MUIA_String_Contents);
	// With everything selected, a refused letter must not clear the selection as an ordinary
	// replacing keystroke would; the text stays "42" and nothing is heard.
	edit_p->selectAll();
	QTest::keyClick(edit_p, Qt::Key_A);
	EXPECT_EQ(Contents(field_p), "42");
	EXPECT_TRUE(heard_.empty());
	// An accepted one replaces the selection.
	QTest::keyClick(edit_p, Qt::Key_7);
	// An accepted digit replaces the whole selection, so "42" becomes "7" with one notification.
	EXPECT_EQ(Contents(field_p), "7");
	EXPECT_EQ(heard_.size(), 1u);
}

TEST_F(StringFieldTest, ProgramSetsShowTheTextAndNotifyOnlyWithoutNoNotify)
{
	Object *field_p = Field();
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	Observe(field_p, MUIA_String_Contents);

	// MUIA_NoNotify in the same tag list stops the notification, while the widget text and the
	// stored contents still change.
	SetAttrs(field_p, MUIA_String_Contents, "quiet", MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(edit_p->text(), QStringLiteral("quiet"));
	EXPECT_EQ(Contents(field_p), "quiet");
	EXPECT_TRUE(heard_.empty()) << "a MUIA_NoNotify set must not fire";

	SetAttrs(field_p, MUIA_String_Contents, "loud", TAG_DONE);
	EXPECT_EQ(edit_p->text(), QStringLiteral("loud"));
	ASSERT_EQ(heard_.size(), 1u) << "a program set notifies once and does not echo back";
	EXPECT_EQ(heard_[0].h_text, "loud");
	EXPECT_EQ(heard_[0].h_value, Get(field_p, MUIA_String_Contents)) << "observers get the field's buffer, not the caller's string";

	// Setting the field's own buffer again changes nothing and still notifies once.
	SetAttrs(field_p, MUIA_String_Contents, Get(field_p, MUIA_String_Contents), TAG_DONE);
	// Passing back the pointer Get returned makes source and destination the same buffer; the text
	// must survive that, and the set still counts as a notification, raising the count to two.
	EXPECT_EQ(Contents(field_p), "loud");
	EXPECT_EQ(heard_.size(), 2u);

	// A null set is stored as the empty string, the same value a new field holds.
	SetAttrs(field_p, MUIA_String_Contents, static_cast<const char *>(nullptr), TAG_DONE);
	EXPECT_EQ(Contents(field_p), "");
	EXPECT_TRUE(edit_p->text().isEmpty());
}

TEST_F(StringFieldTest, TheBufferBelongsToTheFieldNotToTheCaller)
{
	Object *field_p = Field();
	char caller_s[] = "original";
	SetAttrs(field_p, MUIA_String_Contents, caller_s, TAG_DONE);
	// "changed!" is eight characters like "original", so strcpy stays within the nine-byte array;
	// the field must still read "original" afterwards.
	std::strcpy(caller_s, "changed!");
	EXPECT_EQ(Contents(field_p), "original");
	// Pointer inequality shows the field reads from its own copy and not from the caller's array.
	EXPECT_NE(reinterpret_cast<const char *>(Get(field_p, MUIA_String_Contents)), caller_s);

	// A long text after a short one: the buffer grows and keeps every byte.
	std::string long_text(5000, 'x');
	// 5000 'x' plus "end" is 5003 bytes; the trailing "end" shows the copy reached the last bytes
	// and did not stop at the size the shorter text needed.
	long_text += "end";
	SetAttrs(field_p, MUIA_String_Contents, long_text.c_str(), TAG_DONE);
	EXPECT_EQ(Contents(field_p), long_text);
}

TEST_F(StringFieldTest, ProgramSetsPassTheInputRules)
{
	// The initial contents "abc" contain no digit yet are kept, because the accept rule is applied
	// to what the user types and not to a value set at creation.
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc",
		MUIA_String_Accept, S_DIGITS_S,
		MUIA_String_Contents, "abc",
		TAG_DONE));
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	EXPECT_EQ(Contents(field_p), "abc");
	EXPECT_EQ(edit_p->text(), QStringLiteral("abc"));

	// The user's keystroke is still checked, and what the program put there stays.
	edit_p->setCursorPosition(3);
	// With the cursor after "abc", the "x" is refused and the "5" is appended, giving "abc5".
	QTest::keyClicks(edit_p, "x5");
	EXPECT_EQ(Contents(field_p), "abc5");

	// A NoInput field still takes a number at creation and a text by set, and the NoInput flag
	// reads back TRUE afterwards.
	Object *display_p = Keep(MUI_NewObject("BetterString.mcc", MUIA_BetterString_NoInput, TRUE, MUIA_String_Integer, 1, TAG_DONE));
	EXPECT_EQ(Contents(display_p), "1");
	SetAttrs(display_p, MUIA_String_Contents, "12", TAG_DONE);
	EXPECT_EQ(Contents(display_p), "12");
	EXPECT_EQ(Get(display_p, MUIA_BetterString_NoInput), static_cast<IPTR>(TRUE));
}

TEST_F(StringFieldTest, MaxLenAlsoLimitsProgramSetsWithoutSplittingACharacter)
{
	// MaxLen 5 leaves four bytes plus the terminator, so "abcdefgh" is cut to "abcd".
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc", MUIA_String_MaxLen, 5, MUIA_String_Contents, "abcdefgh", TAG_DONE));
	EXPECT_EQ(Contents(field_p), "abcd");
	// "abc" and a two-byte "é" are five bytes: only "abc" fits in four.
	SetAttrs(field_p, MUIA_String_Contents, "abc\xc3\xa9", TAG_DONE);
	// The cut falls before the multi-byte character rather than inside it, so the result is one
	// byte shorter than the four allowed.
	EXPECT_EQ(Contents(field_p), "abc");
}

TEST_F(StringFieldTest, IntegerContentsReadAndWriteTheText)
{
	// The number 2 given at creation is shown as the text "2" and reads back as the integer 2.
	Object *field_p = Keep(MUI_NewObject("BetterString.mcc", MUIA_String_Accept, S_DIGITS_S, MUIA_String_Integer, 2, TAG_DONE));
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);
	EXPECT_EQ(Contents(field_p), "2");
	EXPECT_EQ(edit_p->text(), QStringLiteral("2"));
	EXPECT_EQ(Get(field_p, MUIA_String_Integer), 2u);

	Observe(field_p, MUIA_String_Contents);
	// Setting MUIA_String_Integer rewrites the text and notifies on MUIA_String_Contents, not only
	// on the integer attribute.
	SetAttrs(field_p, MUIA_String_Integer, 1234, TAG_DONE);
	EXPECT_EQ(Contents(field_p), "1234");
	ASSERT_EQ(heard_.size(), 1u) << "a number set is a change of the contents";
	EXPECT_EQ(heard_[0].h_text, "1234");

	SetAttrs(field_p, MUIA_String_Integer, -7, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(Contents(field_p), "-7");
	// Get returns an unsigned IPTR, so it is cast to SIPTR to compare with a negative number.
	EXPECT_EQ(static_cast<SIPTR>(Get(field_p, MUIA_String_Integer)), -7);
	EXPECT_EQ(heard_.size(), 1u);

	// Position 2 is after "-7", which the program set past the digits rule; typing "5" makes
	// "-75", and the integer read follows the edited text.
	edit_p->setCursorPosition(2);
	QTest::keyClicks(edit_p, "5");
	EXPECT_EQ(static_cast<SIPTR>(Get(field_p, MUIA_String_Integer)), -75);
}

TEST_F(StringFieldTest, ContentsAreTheBytesSetOrTheUtf8Typed)
{
	Object *field_p = Field();
	QLineEdit *edit_p = Edit(field_p);
	ASSERT_NE(edit_p, nullptr);

	// Latin-1 bytes from the program come back as they were given.
	SetAttrs(field_p, MUIA_String_Contents, "caf\xe9", TAG_DONE);
	// The single high byte from the program is shown as the character it stands for in Latin-1,
	// while Contents still returns that one byte, so the widget text and the stored bytes differ
	// in encoding.
	EXPECT_EQ(edit_p->text(), QString::fromUtf8("caf\xc3\xa9"));
	EXPECT_EQ(Contents(field_p), "caf\xe9");

	// What the user types is UTF-8.
	edit_p->clear();
	// The stored contents are the UTF-8 bytes, two per accented character, so user input is not
	// turned into Latin-1 the way program bytes are read.
	TypeText(edit_p, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
	EXPECT_EQ(Contents(field_p), "\xc3\xa9t\xc3\xa9");

	// 121 typed ASCII characters are 121 bytes.
	edit_p->clear();
	QTest::keyClicks(edit_p, QString(121, QLatin1Char('q')));
	// strlen on the raw buffer counts bytes, so a run of ASCII must be stored one byte per
	// character with nothing cut off.
	EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(Get(field_p, MUIA_String_Contents))), 121u);
}

TEST_F(StringFieldTest, ObserversMaySetTheFieldFromInsideANotification)
{
	// A notification that copies every keystroke into a second field, and a
	// second one that writes back into the first: no loop, both agree.
	Object *source_p = Field();
	Object *mirror_p = Field();
	QLineEdit *edit_p = Edit(source_p);
	ASSERT_NE(edit_p, nullptr);
	// The source passes each change to the mirror with a plain MUIM_Set, which notifies on the
	// mirror in turn.
	IDoMethod(source_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, mirror_p, 3, MUIM_Set, MUIA_String_Contents, MUIV_TriggerValue);
	// The mirror writes back with MUIM_NoNotifySet, so the write-back raises no further
	// notification on the source and each keystroke ends after one round.
	IDoMethod(mirror_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, source_p, 3, MUIM_NoNotifySet, MUIA_String_Contents, MUIV_TriggerValue);
	Observe(source_p, MUIA_String_Contents);

	QTest::keyClicks(edit_p, "hey");
	EXPECT_EQ(Contents(mirror_p), "hey");
	EXPECT_EQ(Contents(source_p), "hey");
	// Three keystrokes give three notifications on the source; the write-backs from the mirror add
	// none.
	EXPECT_EQ(heard_.size(), 3u);
}

} // namespace
