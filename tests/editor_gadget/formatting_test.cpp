// The formatting commands, driven through the real text widget: text is
// marked with the keyboard, the command is given by setting the editor's
// attribute as the menus and the toolbar do, and the whole text is compared.
#include "editor_fixture.h"

#include <ostream>
#include <vector>

namespace {

using editor_test::EditorTest;

struct FormatCase
{
	const char *fc_name;
	std::string fc_text; // the text before the command
	int fc_start;        // cursor position (characters)
	int fc_length;       // marked characters after it; 0 marks nothing
	Tag fc_attribute;
	uint32 fc_value;
	std::string fc_expected; // the whole text after the command
};

std::ostream &operator<<(std::ostream &out, const FormatCase &c)
{
	return out << c.fc_name;
}

const std::vector<FormatCase> &FormatCases()
{
	static const std::vector<FormatCase> cases =
		{
			// Surrounding: the trimmed selection is wrapped once.
			{"BoldWordWithTrailingSpace", "hello world", 0, 6, MEA_SurroundSelection, MEV_MDEditor_Bold, "**hello**world"},
			{"BoldLeadingAndTrailingWhitespace", "a \t word \n b", 1, 9, MEA_SurroundSelection, MEV_MDEditor_Bold, "a**word** b"},
			{"BoldOverTwoLines", "one\ntwo\nthree", 0, 7, MEA_SurroundSelection, MEV_MDEditor_Bold, "**one\ntwo**\nthree"},
			{"Italic", "say it", 4, 2, MEA_SurroundSelection, MEV_MDEditor_Italic, "say *it*"},
			{"Strikethrough", "old new", 0, 3, MEA_SurroundSelection, MEV_MDEditor_Strikethrough, "~~old~~ new"},
			{"Code", "call f()", 5, 3, MEA_SurroundSelection, MEV_MDEditor_Code, "call `f()`"},
			// Whitespace counted in characters, whatever their bytes: UTF-8
			// letters inside, line ends and a lone CR at the ends.
			{"BoldMultibyteLettersBetweenSpaces", "x  \xC3\xBCn\xC3\xAF w\xC3\xB6rd  y", 1, 12, MEA_SurroundSelection, MEV_MDEditor_Bold, "x**\xC3\xBCn\xC3\xAF w\xC3\xB6rd**y"},
			{"BoldAcrossCRLFLines", "a\r\n one\r\ntwo \r\nb", 1, 11, MEA_SurroundSelection, MEV_MDEditor_Bold, "a**one\r\ntwo**b"},
			{"ItalicBetweenLoneCRs", "x\r word\r\ny", 1, 8, MEA_SurroundSelection, MEV_MDEditor_Italic, "x*word*y"},
			{"FencedCodeKeepsSelectionUntrimmed", "x\n  code  \ny", 2, 8, MEA_SurroundSelection, MEV_MDEditor_FencedCode, "x\n\n```\n  code  \n```\n\ny"},
			{"FencedCodeWithNothingMarked", "ab", 1, 0, MEA_SurroundSelection, MEV_MDEditor_FencedCode, "a\n```\n\n```\nb"},
			// Nothing marked, or only whitespace marked: no change.
			{"BoldNothingMarked", "hello", 2, 0, MEA_SurroundSelection, MEV_MDEditor_Bold, "hello"},
			{"ItalicNothingMarked", "hello", 2, 0, MEA_SurroundSelection, MEV_MDEditor_Italic, "hello"},
			{"StrikethroughNothingMarked", "hello", 2, 0, MEA_SurroundSelection, MEV_MDEditor_Strikethrough, "hello"},
			{"CodeNothingMarked", "hello", 2, 0, MEA_SurroundSelection, MEV_MDEditor_Code, "hello"},
			{"BoldOnlySpacesMarked", "a   b", 1, 3, MEA_SurroundSelection, MEV_MDEditor_Bold, "a   b"},
			{"CodeOnlyLineFeedsMarked", "a\n\nb", 1, 2, MEA_SurroundSelection, MEV_MDEditor_Code, "a\n\nb"},
			{"UnknownSurroundValue", "hello", 0, 5, MEA_SurroundSelection, MEV_MDEditor_HorizontalRule, "hello"},
			// Items.
			{"HorizontalRule", "ab", 1, 0, MEA_InsertItem, MEV_MDEditor_HorizontalRule, "a\n---\nb"},
			{"ImageItemInsertsNothing", "ab", 1, 0, MEA_InsertItem, MEV_MDEditor_Image, "ab"},
			{"UnknownItemInsertsNothing", "ab", 1, 0, MEA_InsertItem, MEV_MDEditor_Bold, "ab"},
			// Prefixes: the first line and every line after a line feed.
			{"H1OnTwoWholeLines", "one\ntwo\nthree", 0, 7, MEA_PrefixMarkedLines, MEV_MDEditor_H1, "# one\n# two\nthree"},
			{"BlockquoteEndingInLineFeed", "one\ntwo\nthree", 0, 8, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote, "> one\n> two\n> three"},
			{"H2StartingMidLine", "abc def\nghi", 4, 7, MEA_PrefixMarkedLines, MEV_MDEditor_H2, "abc ## def\n## ghi"},
			{"H3OneLine", "title", 0, 5, MEA_PrefixMarkedLines, MEV_MDEditor_H3, "### title"},
			{"H4OneLine", "title", 0, 5, MEA_PrefixMarkedLines, MEV_MDEditor_H4, "#### title"},
			{"H5OneLine", "title", 0, 5, MEA_PrefixMarkedLines, MEV_MDEditor_H5, "##### title"},
			{"H6OneLine", "title", 0, 5, MEA_PrefixMarkedLines, MEV_MDEditor_H6, "###### title"},
			{"PrefixOnlyWhitespaceMarked", "a  b", 1, 2, MEA_PrefixMarkedLines, MEV_MDEditor_H1, "a  b"},
			{"UnknownPrefixValue", "title", 0, 5, MEA_PrefixMarkedLines, MEV_MDEditor_Bold, "title"},
			// Nothing marked: the newline form alone at the cursor.
			{"H2NothingMarkedBreaksLine", "abc", 1, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H2, "a\n## bc"},
			{"H2NothingMarkedAtLineStart", "abc", 0, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H2, "\n## abc"},
			{"BlockquoteNothingMarked", "ab", 1, 0, MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote, "a\n> b"},
			{"H1NothingMarked", "ab", 2, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H1, "ab\n# "},
			{"H3NothingMarked", "ab", 2, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H3, "ab\n### "},
			{"H4NothingMarked", "ab", 2, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H4, "ab\n#### "},
			{"H5NothingMarked", "ab", 2, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H5, "ab\n##### "},
			{"H6NothingMarked", "ab", 2, 0, MEA_PrefixMarkedLines, MEV_MDEditor_H6, "ab\n###### "},
		};
	return cases;
}

class FormattingTest : public EditorTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormattingTest, GivesTheMarkedUpText)
{
	const FormatCase &c = GetParam();
	SetText(c.fc_text);
	MarkByKeys(c.fc_start, c.fc_length);
	SetAttrs(editor_p_, c.fc_attribute, c.fc_value, TAG_DONE);
	EXPECT_EQ(GetText(), c.fc_expected);
	// No formatting command has anything to tell the user.
	EXPECT_TRUE(recorder_->messages.empty());
}

// A command is one undo step, and a command that changes nothing adds no
// step: the Undo after it takes back the typing done before it.
TEST_P(FormattingTest, OneUndoTakesBackTheCommandAlone)
{
	const FormatCase &c = GetParam();
	SetText(c.fc_text);
	QTest::keyClick(TextWidget(), Qt::Key_End, Qt::ControlModifier);
	QTest::keyClicks(TextWidget(), "Z");
	MarkByKeys(c.fc_start, c.fc_length);
	SetAttrs(editor_p_, c.fc_attribute, c.fc_value, TAG_DONE);
	IDoMethod(editor_p_, MUIM_TextEditor_ARexxCmd, "Undo");
	EXPECT_EQ(GetText(), c.fc_expected == c.fc_text ? c.fc_text : c.fc_text + "Z");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, FormattingTest, ::testing::ValuesIn(FormatCases()),
	[](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.fc_name); });
// clang-format on

using FormattingCursorTest = EditorTest;

// The commands neither move the cursor nor mark text themselves: typing
// right after one continues behind the new text.
TEST_F(FormattingCursorTest, TypingContinuesAfterTheNewText)
{
	SetText("word rest");
	MarkByKeys(0, 4);
	SetAttrs(editor_p_, MEA_SurroundSelection, MEV_MDEditor_Bold, TAG_DONE);
	QTest::keyClicks(TextWidget(), "!");
	EXPECT_EQ(GetText(), "**word**! rest");
}

// Two commands in one attribute list run in list order, each on the state
// the one before left.
TEST_F(FormattingCursorTest, AttributesInOneListRunInOrder)
{
	SetText("ab");
	MarkByKeys(1, 0);
	SetAttrs(editor_p_, MEA_InsertItem, MEV_MDEditor_HorizontalRule, MEA_PrefixMarkedLines, MEV_MDEditor_H1, TAG_DONE);
	EXPECT_EQ(GetText(), "a\n---\n\n# b");
}

// Only the marked text travels between the editor and the widget: a
// command on a few words of a large document leaves the rest alone.
TEST_F(FormattingCursorTest, LargeDocumentKeepsEverythingOutsideTheMark)
{
	std::string tail(200000, 'x');
	SetText("head " + tail);
	MarkByKeys(0, 4);
	SetAttrs(editor_p_, MEA_SurroundSelection, MEV_MDEditor_Italic, TAG_DONE);
	EXPECT_EQ(GetText(), "*head* " + tail);
}

// ---- Documents in Latin-1 ------------------------------------------------------

struct Latin1Case
{
	const char *lc_name;
	Tag lc_attribute;
	uint32 lc_value;
	std::string lc_expected; // the whole document afterwards, in its own bytes
};

std::ostream &operator<<(std::ostream &out, const Latin1Case &c)
{
	return out << c.lc_name;
}

class Latin1FormattingTest : public EditorTest, public ::testing::WithParamInterface<Latin1Case>
{
protected:
	// The widget's own text: the export of a text that cannot be exported
	// would tell nothing.
	QString ShownText()
	{
		return TextWidget()->toPlainText();
	}
};

// The marked text travels in the document's own bytes and comes back as the
// same characters.
TEST_P(Latin1FormattingTest, MarkedLatin1TextKeepsItsCharacters)
{
	const Latin1Case &c = GetParam();
	SetText("caf\xE9\nna\xEFve\nend");
	MarkByKeys(0, 10);
	SetAttrs(editor_p_, c.lc_attribute, c.lc_value, TAG_DONE);
	EXPECT_EQ(GetText(), c.lc_expected);
	EXPECT_TRUE(recorder_->messages.empty());
}

// A marked text holding a character Latin-1 cannot hold cannot be exported:
// the command leaves the text exactly as it was, instead of putting mark-up
// in place of the selection.
TEST_P(Latin1FormattingTest, UnexportableSelectionChangesNothing)
{
	const Latin1Case &c = GetParam();
	SetText("caf\xE9\nna\xEFve\nend");
	MarkByKeys(5, 0);
	TypeText("\xE2\x82\xAC");
	const QString before = ShownText();
	ASSERT_EQ(before, QString::fromUtf8("caf\xC3\xA9\n\xE2\x82\xACna\xC3\xAFve\nend"));
	MarkByKeys(0, 11);
	SetAttrs(editor_p_, c.lc_attribute, c.lc_value, TAG_DONE);
	EXPECT_EQ(ShownText(), before);
	EXPECT_TRUE(TextWidget()->textCursor().hasSelection());
	EXPECT_TRUE(recorder_->messages.empty());
}

const Latin1Case S_LATIN1_CASES[] = {
	{"H1", MEA_PrefixMarkedLines, MEV_MDEditor_H1, "# caf\xE9\n# na\xEFve\nend"},
	{"Blockquote", MEA_PrefixMarkedLines, MEV_MDEditor_Blockquote, "> caf\xE9\n> na\xEFve\nend"},
	{"Bold", MEA_SurroundSelection, MEV_MDEditor_Bold, "**caf\xE9\nna\xEFve**\nend"},
	{"FencedCode", MEA_SurroundSelection, MEV_MDEditor_FencedCode, "\n```\ncaf\xE9\nna\xEFve\n```\n\nend"},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, Latin1FormattingTest, ::testing::ValuesIn(S_LATIN1_CASES),
	[](const ::testing::TestParamInfo<Latin1Case> &info) { return std::string(info.param.lc_name); });
// clang-format on

} // namespace
