// The text widget's operations, driven through the object model on the real
// Qt widget: export, marking, replace and insert, undo, the clipboard,
// search, the cursor and changed announcements, the scroll bar and
// subclassing.
#include "texteditor_fixture.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QTest>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

using texteditor_test::Recorded;
using texteditor_test::RecordedValues;
using texteditor_test::TextEditorFixture;

namespace {

// The toolkit for the whole program; the lossless tests share it.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// An empty subclass that gives the operation tests their own suite name; each test drives editor_p
// and widget_p through the fixture's helpers unchanged.
class TextEditorOps : public TextEditorFixture
{
};

// ---- Export, marking, replace, insert, clear, contents ------------------------

TEST_F(TextEditorOps, ExportTextGivesTheWholeTextAsANewString)
{
	// A UTF-8 text with LF line ends loads and exports unchanged, the simplest round trip the
	// later checks build on.
	Load("# Title\n\nSome *text*.\n");
	EXPECT_EQ(Export(), "# Title\n\nSome *text*.\n");
	// Two exports are two separate strings.
	char *first_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportText));
	// Each ExportText call hands back a newly allocated string that the caller owns and releases
	// with FreeVec, so two calls in a row must give two distinct pointers.
	char *second_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportText));
	ASSERT_NE(first_s, nullptr);
	ASSERT_NE(second_s, nullptr);
	EXPECT_NE(first_s, second_s);
	FreeVec(first_s);
	FreeVec(second_s);
}

// A snapshot is exported on another thread exactly as ExportText would
// have exported the text when the snapshot was taken, whatever the text
// became since: same bytes, same encoding and line ends, same refusals.
TEST_F(TextEditorOps, ASnapshotExportsOnAnotherThreadAsTheTextWasWhenTaken)
{
	// c_exportable_flag is false only for the text with an embedded NUL, where ExportText and the
	// snapshot must both refuse with ExportError_Nul rather than cut the text short.
	struct Case
	{
		std::string c_bytes;
		bool c_exportable_flag;
	} cases[] = {
		{"# Title\n\nSome *text*.\n", true},
		{"Windows\r\nlines\r\n", true},
		{std::string("caf\xE9 latin-1\n"), true},
		{"\xEF\xBB\xBFwith a mark\n", true},
		{std::string("a\0b", 3), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.c_bytes);
		// ImportBytes takes an explicit length, so the NUL in "a\0b" reaches the editor; passed as
		// a C string, the text would stop at that byte.
		ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ImportBytes, c.c_bytes.data(), c.c_bytes.size()));
		// The reference export is taken before the snapshot and before the change, so it is what
		// the snapshot has to reproduce.
		char *expected_s = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportText));
		APTR snapshot_p = reinterpret_cast<APTR>(IDoMethod(editor_p, MUIM_TextEditor_ExportSnapshot));
		ASSERT_NE(snapshot_p, nullptr);
		// The text changes after the snapshot was taken.
		IDoMethod(editor_p, MUIM_TextEditor_InsertText, "changed ", MUIV_TextEditor_InsertText_Top);
		char *text_s = nullptr;
		uint32 error = 99;
		// The lambda captures text_s and error by reference; join() must come before either is
		// read so that the worker's writes are finished and visible.
		std::thread worker([&]() { text_s = TextEditorExportSnapshot(snapshot_p, &error); });
		worker.join();
		// The snapshot is freed only after the join, once the worker has stopped using it, and it
		// is freed in both the exportable and the refused case.
		TextEditorFreeSnapshot(snapshot_p);
		if (c.c_exportable_flag)
		{
			ASSERT_NE(expected_s, nullptr);
			ASSERT_NE(text_s, nullptr);
			EXPECT_STREQ(text_s, expected_s);
			EXPECT_EQ(error, static_cast<uint32>(MUIV_TextEditor_ExportError_None));
		}
		else
		{
			EXPECT_EQ(expected_s, nullptr);
			EXPECT_EQ(text_s, nullptr);
			EXPECT_EQ(error, static_cast<uint32>(MUIV_TextEditor_ExportError_Nul));
		}
		FreeVec(expected_s);
		FreeVec(text_s);
	}
}

// Placing the cursor marks nothing, so the block export is empty and AreaMarked reports FALSE.
TEST_F(TextEditorOps, ExportBlockWithNothingMarkedIsEmpty)
{
	Load("alpha beta");
	PlaceCursor(3);
	EXPECT_EQ(ExportBlock(), "");
	EXPECT_EQ(Get(MUIA_TextEditor_AreaMarked), IPTR(FALSE));
}

TEST_F(TextEditorOps, ExportBlockGivesTheMarkedTextWithLineFeedsBetweenLines)
{
	Load("first line\nsecond line\nthird");
	// Mark from "line" of the first line to "sec" of the second, backwards.
	Mark(14, 6);
	// Mark(14, 6) sets the anchor at 14 and the cursor at 6. "first line\n" takes offsets 0 to 10,
	// so the range 6..14 covers "line", the line break and "sec", and marking backwards still
	// counts as marked.
	EXPECT_EQ(Get(MUIA_TextEditor_AreaMarked), IPTR(TRUE));
	EXPECT_EQ(ExportBlock(), "line\nsec");
}

TEST_F(TextEditorOps, ExportBlockFollowsMarkingWithTheKeyboard)
{
	Load("one\ntwo\nthree");
	PlaceCursor(0);
	// Shift+Down from offset 0 extends the marking to 4, the start of "two", and Shift+End extends
	// it to 7, so the block is "one\ntwo".
	QTest::keyClick(widget_p, Qt::Key_Down, Qt::ShiftModifier);
	QTest::keyClick(widget_p, Qt::Key_End, Qt::ShiftModifier);
	EXPECT_EQ(ExportBlock(), "one\ntwo");
}

TEST_F(TextEditorOps, ReplaceSwapsTheMarkedTextAndLeavesTheCursorAfterIt)
{
	Load("make this bold please");
	// "this" sits at 5..9. The 8-character "**this**" replaces it starting at 5, so the cursor
	// ends at 5 + 8 = 13 with no marking left.
	Mark(5, 9);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Replace, "**this**", 0));
	EXPECT_EQ(Export(), "make **this** bold please");
	EXPECT_FALSE(widget_p->textCursor().hasSelection());
	EXPECT_EQ(widget_p->textCursor().position(), 13);
}

TEST_F(TextEditorOps, ReplaceWithNothingMarkedInsertsAtTheCursor)
{
	Load("ab");
	PlaceCursor(1);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Replace, "\n> ", 0));
	EXPECT_EQ(Export(), "a\n> b");
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(1));
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(2));
}

// What the change hook heard: kind, position, units removed, units added.
struct HeardChange
{
	uint32 hc_kind;
	size_t hc_position;
	size_t hc_removed;
	size_t hc_count;
};

// A hook entry that copies each change message into the std::vector<HeardChange> the test stored
// in h_Data, and returns 0.
IPTR HearChange(struct Hook *hook_p, APTR, APTR message_p)
{
	const TextEditorChange *change_p = static_cast<const TextEditorChange *>(message_p);
	// Only the four fields are copied out, so the test never holds on to the message itself.
	static_cast<std::vector<HeardChange> *>(hook_p->h_Data)->push_back({change_p->tec_kind, change_p->tec_position, change_p->tec_removed, change_p->tec_count});
	return 0;
}

TEST_F(TextEditorOps, WrapBlockPutsTextAroundTheMarkedTextLessTheDroppedEnds)
{
	// wc_drop_first and wc_drop_last are numbers of characters removed from the start and the end
	// of the marked text before wc_before_s and wc_after_s are put around what remains.
	struct WrapCase
	{
		const char *wc_text;
		int wc_anchor;
		int wc_position;
		const char *wc_before_s;
		const char *wc_after_s;
		IPTR wc_drop_first;
		IPTR wc_drop_last;
		const char *wc_expected_s;
		int wc_cursor; // where the cursor ends
	};
	// Third case traced: in "a  word \nb", 1..9 marks "  word \n". Dropping 2 from each end leaves
	// "word", which becomes "*word*", and the cursor stops after it at 1 + 6 = 7. In the fourth
	// case, offsets count characters, so ü, n and ï take one each.
	const WrapCase cases[] = {
		{"make this bold", 5, 9, "**", "**", 0, 0, "make **this** bold", 13},
		{"make this bold", 9, 5, "**", "**", 0, 0, "make **this** bold", 13}, // marked backwards
		{"a  word \nb", 1, 9, "*", "*", 2, 2, "a*word*b", 7},
		{"x \xC3\xBCn\xC3\xAF y", 1, 6, "`", "`", 1, 1, "x`\xC3\xBCn\xC3\xAF`y", 6},
		{"ab", 1, 1, "\n```\n", "\n```\n", 0, 0, "a\n```\n\n```\nb", 11}, // nothing marked
		{"abc", 0, 3, "[", "]", 3, 0, "[]", 2},                           // everything dropped
	};
	for (const WrapCase &c : cases)
	{
		SCOPED_TRACE(c.wc_text);
		Load(c.wc_text);
		Mark(c.wc_anchor, c.wc_position);
		EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_WrapBlock, c.wc_before_s, c.wc_after_s, c.wc_drop_first, c.wc_drop_last));
		EXPECT_EQ(Export(), c.wc_expected_s);
		EXPECT_FALSE(widget_p->textCursor().hasSelection());
		EXPECT_EQ(widget_p->textCursor().position(), c.wc_cursor);
		// One undo step takes it all back.
		EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo"));
		// The wrap, with its dropped ends and inserted text, has to form a single undo step that
		// brings the text back exactly.
		EXPECT_EQ(Export(), c.wc_text);
	}
}

TEST_F(TextEditorOps, WrapBlockRefusesDropsBeyondTheMarkedText)
{
	Load("one two");
	Mark(0, 3);
	// Three characters are marked, so dropping 4 at the start is more than the marked text holds.
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_WrapBlock, "*", "*", 4, 0));
	// 2 + 2 = 4 also exceeds the 3 marked characters, even though each drop alone fits.
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_WrapBlock, "*", "*", 2, 2));
	// A drop_last of the largest IPTR must be refused too; added to the first drop, the sum wraps
	// around, and that must not pass the check.
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_WrapBlock, "*", "*", 0, ~IPTR(0)));
	EXPECT_EQ(Export(), "one two");
	// A refused wrap leaves both the text and the marking as they were.
	EXPECT_EQ(ExportBlock(), "one");
}

// However much is marked, only its two ends are edited: the lines between
// are neither replaced nor handed to the change log again.
TEST_F(TextEditorOps, WrapBlockOverManyLinesEditsOnlyTheEnds)
{
	// Two thousand short lines, so that a rewrite of the whole marked range would show up as one
	// very large change.
	std::string text;
	for (int i = 0; i < 2000; i++)
	{
		text += "line " + std::to_string(i) + "\n";
	}
	Load(text);
	QTextBlock second = widget_p->document()->findBlockByNumber(1);
	std::vector<HeardChange> heard;
	struct Hook hook = {};
	hook.h_Entry = HearChange;
	hook.h_Data = &heard;
	// The hook is a local variable, so it has to be detached again before the test returns.
	SetAttrs(editor_p, MUIA_TextEditor_ChangeHook, &hook, TAG_DONE);
	heard.clear(); // a new hook is handed the whole text first
	// The marking stops one short of the end, leaving out the final "\n"; that is why the expected
	// export ends in "**\n".
	Mark(0, int(text.size()) - 1);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_WrapBlock, "**", "**", 0, 0));
	// Detaching here, before Export, keeps anything after the wrap out of the recorded changes.
	SetAttrs(editor_p, MUIA_TextEditor_ChangeHook, static_cast<struct Hook *>(nullptr), TAG_DONE);
	EXPECT_EQ(Export(), "**" + text.substr(0, text.size() - 1) + "**\n");
	ASSERT_FALSE(heard.empty());
	for (const HeardChange &change : heard)
	{
		EXPECT_EQ(change.hc_kind, uint32(MUIV_TextEditor_Change_Edit));
		// The text is many thousands of characters long, so a limit of 100 on what a single change
		// removes and adds shows that only the ends were touched.
		EXPECT_LT(change.hc_removed + change.hc_count, 100u) << "at " << change.hc_position;
	}
	// A line in the middle is still the same block of the document.
	EXPECT_TRUE(second.isValid());
	EXPECT_EQ(second.text().toStdString(), "line 1");
}

TEST_F(TextEditorOps, InsertTextGoesToTheCursorAndKeepsTheMarkedText)
{
	Load("start end");
	// Mark(0, 5) leaves the cursor at 5, just after "start", and InsertText puts its text there.
	Mark(0, 5); // cursor at 5, "start" marked
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\n---\n", MUIV_TextEditor_InsertText_Cursor));
	// The inserted text follows the marked text instead of replacing it, and the marking is then
	// dropped.
	EXPECT_EQ(Export(), "start\n---\n end");
	EXPECT_FALSE(widget_p->textCursor().hasSelection());
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(2));
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(0));
}

TEST_F(TextEditorOps, InsertTextAtTopAndBottomLeavesTheCursorWhereItWas)
{
	Load("middle");
	PlaceCursor(3);
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "top\n", MUIV_TextEditor_InsertText_Top);
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\nbottom", MUIV_TextEditor_InsertText_Bottom);
	EXPECT_EQ(Export(), "top\nmiddle\nbottom");
	// The four characters of "top\n" go in before the cursor and move it from 3 to 7. The bottom
	// insertion comes after the cursor and does not move it.
	EXPECT_EQ(widget_p->textCursor().position(), 7); // still between "mid" and "dle"
}

TEST_F(TextEditorOps, ClearTextEmptiesTheWidget)
{
	// The document is CRLF, and clearing must forget that, as the LF export after typing shows.
	Load("something\r\nelse\r\n");
	IDoMethod(editor_p, MUIM_TextEditor_ClearText);
	EXPECT_EQ(Export(), "");
	EXPECT_TRUE(widget_p->document()->isEmpty());
	// A cleared widget is a new document: lines typed now end in LF.
	QTest::keyClicks(widget_p, "a");
	QTest::keyClick(widget_p, Qt::Key_Return);
	EXPECT_EQ(Export(), "a\n");
}

TEST_F(TextEditorOps, ContentsSetReplacesTheWholeTextAndCanBeRead)
{
	Load("old text");
	SetAttrs(editor_p, MUIA_TextEditor_Contents, "new\ntext", TAG_DONE);
	// Setting Contents loads "new\ntext" as two blocks, the same way Load does.
	EXPECT_EQ(widget_p->document()->blockCount(), 2);
	// The string read back is not released with FreeVec here, unlike the results of ExportText.
	const char *contents_s = reinterpret_cast<const char *>(Get(MUIA_TextEditor_Contents));
	ASSERT_NE(contents_s, nullptr);
	EXPECT_STREQ(contents_s, "new\ntext");
	// A null text empties the widget.
	SetAttrs(editor_p, MUIA_TextEditor_Contents, static_cast<const char *>(nullptr), TAG_DONE);
	EXPECT_EQ(Export(), "");
}

TEST_F(TextEditorOps, ContentsGivenAtCreationAreLoaded)
{
	// Contents given in the creation tags are loaded as bytes, so the CRLF line ends come back
	// unchanged.
	Object *other_p = MUI_NewObject("TextEditor.mcc", MUIA_TextEditor_Contents, "given\r\nat start\r\n", TAG_DONE);
	ASSERT_NE(other_p, nullptr);
	char *text_s = reinterpret_cast<char *>(IDoMethod(other_p, MUIM_TextEditor_ExportText));
	ASSERT_NE(text_s, nullptr);
	EXPECT_STREQ(text_s, "given\r\nat start\r\n");
	FreeVec(text_s);
	MUI_DisposeObject(other_p);
}

// ---- Undo and the clipboard ------------------------------------------------------

TEST_F(TextEditorOps, UndoAfterReplaceRestoresThePreviousText)
{
	Load("line one\nline two");
	// "line one\nline two" is 17 characters long, so 0..17 marks the whole text.
	Mark(0, 17);
	IDoMethod(editor_p, MUIM_TextEditor_Replace, "> line one\n> line two", 0);
	EXPECT_EQ(Export(), "> line one\n> line two");
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo"));
	EXPECT_EQ(Export(), "line one\nline two");
	// The command names "Undo", "UNDO" and "redo" are all accepted, which shows that case does not
	// matter.
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "redo"));
	EXPECT_EQ(Export(), "> line one\n> line two");
}

TEST_F(TextEditorOps, EachProgramCommandIsOneUndoStepApartFromTyping)
{
	Load("text");
	PlaceCursor(4);
	// Program insert, then typing, then another program insert: each of the three undos below
	// removes exactly one of them, and "Head" typed in one go goes away as a unit.
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\n## ", MUIV_TextEditor_InsertText_Cursor);
	QTest::keyClicks(widget_p, "Head");
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\n---\n", MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(Export(), "text\n## Head\n---\n");
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "UNDO");
	EXPECT_EQ(Export(), "text\n## Head");
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
	EXPECT_EQ(Export(), "text\n## ");
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
	EXPECT_EQ(Export(), "text");
}

TEST_F(TextEditorOps, LoadingStartsAFreshUndoHistory)
{
	Load("first");
	QTest::keyClicks(widget_p, "x");
	// Loading discards the typed "x" along with its undo history, so the undo afterwards finds
	// nothing to take back.
	Load("second");
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
	EXPECT_EQ(Export(), "second");
}

TEST_F(TextEditorOps, UnknownCommandIsRefused)
{
	Load("abc");
	// An unknown name and a null command are both answered with FALSE and leave the text alone.
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Explode"));
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, static_cast<const char *>(nullptr)));
	EXPECT_EQ(Export(), "abc");
}

TEST_F(TextEditorOps, CopyPutsTheMarkedTextOnTheSystemClipboard)
{
	Load("copy\u00a0me\u2028now\nnext");
	// The clipboard is emptied first, so a value left over from an earlier test cannot satisfy the
	// check.
	QApplication::clipboard()->clear();
	// copy(4) + no-break space(1) + me(2) + line separator(1) + now(3) + "\n"(1) + next(4) = 16
	// characters, which is the whole text.
	Mark(0, 16);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Copy"));
	// The no-break space and the line separator reach the clipboard as they are.
	EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("copy\u00a0me\u2028now\nnext"));
	EXPECT_EQ(Export(), "copy\u00a0me\u2028now\nnext");
}

TEST_F(TextEditorOps, CutAndPasteMoveTextThroughTheClipboard)
{
	Load("one two three");
	// 3..7 marks " two". After the cut, "one three" is 9 characters long, so offset 9 is its end,
	// where the paste goes.
	Mark(3, 7);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Cut"));
	EXPECT_EQ(Export(), "one three");
	EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" two"));
	PlaceCursor(9);
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Paste"));
	EXPECT_EQ(Export(), "one three two");
}

TEST_F(TextEditorOps, PasteFromAnotherProgramTakesItsLineEndsAsLineBreaks)
{
	Load("doc:\r\n");
	QApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\nd"));
	// Offset 4 is just before the document's CRLF. Each of the pasted CRLF, CR and LF becomes a
	// line break written as CRLF, and the original CRLF follows "d".
	PlaceCursor(4);
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Paste");
	// The document ends its lines in CRLF, so do the pasted ones.
	EXPECT_EQ(Export(), "doc:a\r\nb\r\nc\r\nd\r\n");
}

// ---- Search --------------------------------------------------------------------------

struct SearchCase
{
	const char *sc_name;
	const char *sc_text;
	int sc_anchor; // marked from anchor to cursor (equal: nothing marked)
	int sc_cursor;
	const char *sc_needle;
	IPTR sc_flags;
	int sc_match; // start of the expected match, -1 for none
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const SearchCase &c, std::ostream *os_p)
{
	*os_p << c.sc_name;
}

// Example, "backward starts before the marked text": anchor 6 and cursor 3 mark "ab " at 3..6, so
// the backward search begins before offset 3 and finds the "ab" at 0. In "backward skips a match
// the cursor stands in", the cursor at 5 is inside the "cat" at 4..7, so the hit is at 0.
const SearchCase kSearchCases[] = {
	{"forward from the cursor", "cat dog cat dog", 2, 2, "cat", 0, 8},
	{"forward from the cursor on a later line", "cat\ndog\ncat", 5, 5, "cat", 0, 8},
	{"forward starts after the marked text", "aaa aaa aaa", 4, 7, "aaa", 0, 8},
	{"forward finds nothing after the last match", "cat dog", 4, 4, "cat", 0, -1},
	{"from top ignores the cursor", "cat dog cat", 9, 9, "cat", MUIF_TextEditor_Search_FromTop, 0},
	{"backward finds the nearest match before the cursor", "cat cat cat", 9, 9, "cat", MUIF_TextEditor_Search_Backwards, 4},
	{"backward skips a match the cursor stands in", "cat cat", 5, 5, "cat", MUIF_TextEditor_Search_Backwards, 0},
	{"backward starts before the marked text", "ab ab ab", 6, 3, "ab", MUIF_TextEditor_Search_Backwards, 0},
	{"backward over lines", "cat\ndog\nemu", 11, 11, "cat", MUIF_TextEditor_Search_Backwards, 0},
	{"backward at the start finds nothing", "cat", 0, 0, "cat", MUIF_TextEditor_Search_Backwards, -1},
	{"backward from top starts at the end", "cat cat dog", 0, 0, "cat", MUIF_TextEditor_Search_Backwards | MUIF_TextEditor_Search_FromTop, 4},
	{"case off matches other case", "Some TEXT", 0, 0, "text", 0, 5},
	{"case on refuses other case", "Some TEXT", 0, 0, "text", MUIF_TextEditor_Search_CaseSensitive, -1},
	{"case on finds the same case", "TEXT text", 0, 0, "text", MUIF_TextEditor_Search_CaseSensitive, 5},
	{"case off with accents", "Caf\xc3\x89 caf\xc3\xa9", 0, 0, "caf\xc3\xa9", 0, 0},
	{"empty search text finds nothing", "abc", 0, 0, "", 0, -1},
};

// One test per SearchCase, named after sc_name by the generator below.
class TextEditorSearch : public TextEditorFixture, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(TextEditorSearch, FindsTheExpectedMatch)
{
	const SearchCase &c = GetParam();
	Load(c.sc_text);
	Mark(c.sc_anchor, c.sc_cursor);
	IPTR found = IDoMethod(editor_p, MUIM_TextEditor_Search, c.sc_needle, c.sc_flags);
	if (c.sc_match < 0)
	{
		// A search that finds nothing must return 0 and leave the anchor and the cursor exactly
		// where Mark put them.
		EXPECT_EQ(found, IPTR(0));
		// The cursor and marking are left alone.
		EXPECT_EQ(widget_p->textCursor().anchor(), c.sc_anchor);
		EXPECT_EQ(widget_p->textCursor().position(), c.sc_cursor);
		return;
	}
	EXPECT_NE(found, IPTR(0));
	QTextCursor cursor = widget_p->textCursor();
	EXPECT_EQ(cursor.selectionStart(), c.sc_match);
	// The match length is counted in QString units; for "café" that is 4, even though the UTF-8
	// needle is 5 bytes.
	EXPECT_EQ(cursor.selectionEnd() - cursor.selectionStart(), int(QString::fromUtf8(c.sc_needle).size()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TextEditorSearch, ::testing::ValuesIn(kSearchCases),
	[](const ::testing::TestParamInfo<SearchCase> &info)
	{
		// gtest parameter names may contain only letters, digits and underscores, so every other
		// character of sc_name becomes '_'.
		std::string name;
		for (const char *p = info.param.sc_name; *p; ++p)
		{
			name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
		}
		return name;
	});
// clang-format on

TEST_F(TextEditorOps, RepeatedSearchesContinuePastEachMatch)
{
	Load("x1 x2\nx3 x4");
	// "x" occurs at offsets 0, 3, 6 and 9. The cursor at 8 does not matter for the first search,
	// which starts from the top.
	PlaceCursor(8); // after "x3"
	// From the top three times: the first three matches in order.
	std::vector<int> starts;
	IPTR flags = MUIF_TextEditor_Search_FromTop;
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "x", flags));
		// Only the first search starts from the top; each later one continues after the match the
		// previous one marked.
		flags = 0;
		starts.push_back(widget_p->textCursor().selectionStart());
	}
	EXPECT_EQ(starts, (std::vector<int>{0, 3, 6}));
	// The match is marked: the program can read it.
	EXPECT_EQ(ExportBlock(), "x");
	// Then backwards twice: back over the previous matches.
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "x", MUIF_TextEditor_Search_Backwards));
	// A backward search starts before the marked match at 6 and so finds the one at 3.
	EXPECT_EQ(widget_p->textCursor().selectionStart(), 3);
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "x", MUIF_TextEditor_Search_Backwards));
	EXPECT_EQ(widget_p->textCursor().selectionStart(), 0);
	// Nothing lies before 0, so this search fails and leaves the match at 0..1 marked; that is why
	// the forward search next finds 3.
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_Search, "x", MUIF_TextEditor_Search_Backwards));
	// Forwards again continues after the current match.
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "x", 0));
	EXPECT_EQ(widget_p->textCursor().selectionStart(), 3);
}

TEST_F(TextEditorOps, SearchMovesTheCursorAndAnnouncesIt)
{
	Load("aaa\nbbb\nccc target");
	Watch(MUIA_TextEditor_CursorY);
	Watch(MUIA_TextEditor_CursorX);
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "target", MUIF_TextEditor_Search_FromTop));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorY), (std::vector<IPTR>{2}));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorX), (std::vector<IPTR>{10}));
}

TEST_F(TextEditorOps, SearchInALatin1DocumentTakesTheSearchFieldsUtf8)
{
	Load("caf\xe9 au lait"); // Latin-1
	ASSERT_EQ(Get(MUIA_TextEditor_Encoding), IPTR(MUIV_TextEditor_Encoding_Latin1));
	// The UTF-8 needle "café" is converted to the document's encoding and matches the Latin-1
	// bytes.
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "caf\xc3\xa9", MUIF_TextEditor_Search_FromTop));
	EXPECT_EQ(ExportBlock(), "caf\xe9");
	// "caf\xe9" is not valid UTF-8, so the byte is read as Latin-1, and the same word is found.
	EXPECT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "caf\xe9", MUIF_TextEditor_Search_FromTop));
}

// ---- Cursor and changed announcements -------------------------------------------------

TEST_F(TextEditorOps, CursorMovesAreAnnouncedZeroBased)
{
	Load("first\nsecond line\nthird\nfourth\nfifth line");
	Watch(MUIA_TextEditor_CursorX);
	Watch(MUIA_TextEditor_CursorY);
	PlaceCursor(0);
	// The recordings are emptied after placing the cursor, so only the key presses below are
	// counted.
	Recorded().clear();
	for (int i = 0; i < 4; ++i)
	{
		QTest::keyClick(widget_p, Qt::Key_Down);
	}
	QTest::keyClick(widget_p, Qt::Key_Right);
	QTest::keyClick(widget_p, Qt::Key_Right);
	// The third character of the fifth line.
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(4));
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(2));
	// Four Down presses each announce a new line. Every line has at least a column 0, so X does
	// not change until the Right presses announce 1 and 2.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorY), (std::vector<IPTR>{1, 2, 3, 4}));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorX), (std::vector<IPTR>{1, 2}));
	QTest::keyClick(widget_p, Qt::Key_Home);
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorX).back(), IPTR(0));
}

TEST_F(TextEditorOps, TypingAnnouncesTheCursorOnEveryChange)
{
	Load("");
	Watch(MUIA_TextEditor_CursorX);
	Watch(MUIA_TextEditor_CursorY);
	QTest::keyClicks(widget_p, "ab");
	QTest::keyClick(widget_p, Qt::Key_Return);
	QTest::keyClicks(widget_p, "c");
	// a gives X 1, b gives 2, Return gives 0 and c gives 1. Only Return moves the cursor to a new
	// line, so Y is announced just once.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorX), (std::vector<IPTR>{1, 2, 0, 1}));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorY), (std::vector<IPTR>{1}));
}

TEST_F(TextEditorOps, ALineBreakBeforeTheCursorIsAnnouncedAsANewLine)
{
	// The cursor keeps its position while the line above it is split by a
	// replace of equal length: its line number still changes.
	Load("ab cd");
	Watch(MUIA_TextEditor_CursorY);
	// Mark(2, 3) marks the space of "ab cd" and leaves the cursor at offset 3.
	Mark(2, 3);
	IDoMethod(editor_p, MUIM_TextEditor_Replace, "\n", 0);
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(1));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorY), (std::vector<IPTR>{1}));
}

TEST_F(TextEditorOps, ColumnsCountCharactersNotUtf16Units)
{
	// One emoji followed by "x": the emoji counts as one column, although Qt stores it as two
	// units.
	Load("\xf0\x9f\x98\x80x"); // an emoji (two UTF-16 units), then "x"
	PlaceCursor(0);
	QTest::keyClick(widget_p, Qt::Key_Right);
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(1));
	QTest::keyClick(widget_p, Qt::Key_Right);
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(2));
}

TEST_F(TextEditorOps, EveryEditAnnouncesChanged)
{
	Load("text");
	Watch(MUIA_TextEditor_HasChanged);
	PlaceCursor(4);
	QTest::keyClicks(widget_p, "abc");
	// Each of the three typed characters announces HasChanged as 1, even though the value was
	// already 1.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{1, 1, 1}));
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), IPTR(1));
	// The program resets it after a save: that set reaches observers as 0 and
	// changes nothing else.
	Recorded().clear();
	SetAttrs(editor_p, MUIA_TextEditor_HasChanged, 0, TAG_DONE);
	// Setting 0 is passed on to observers as exactly one 0, and the text stays as it was.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{0}));
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), IPTR(0));
	EXPECT_EQ(Export(), "textabc");
	// The next edit marks the text changed again.
	QTest::keyClick(widget_p, Qt::Key_Backspace);
	// The first edit after the reset announces 1 again.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{0, 1}));
}

TEST_F(TextEditorOps, ProgramCommandsAnnounceChangedOncePerCommand)
{
	Load("word");
	Watch(MUIA_TextEditor_HasChanged);
	Mark(0, 4);
	IDoMethod(editor_p, MUIM_TextEditor_Replace, "**word**", 0);
	// Replace is one command and announces HasChanged once, however many characters it changes.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{1}));
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\n---\n", MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{1, 1}));
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
	// The test only requires that the undo announce at least once; the exact number it announces
	// is not checked.
	EXPECT_GE(RecordedValues(MUIA_TextEditor_HasChanged).size(), 3u);
}

TEST_F(TextEditorOps, LoadingAndClearingAreNotEdits)
{
	Watch(MUIA_TextEditor_HasChanged);
	// Typing first makes HasChanged 1, so the check below shows that Load resets it to 0 without
	// announcing anything.
	QTest::keyClicks(widget_p, "x");
	ASSERT_EQ(Get(MUIA_TextEditor_HasChanged), IPTR(1));
	Recorded().clear();
	Load("loaded\ntext");
	EXPECT_TRUE(RecordedValues(MUIA_TextEditor_HasChanged).empty());
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), IPTR(0));
	IDoMethod(editor_p, MUIM_TextEditor_ClearText);
	EXPECT_TRUE(RecordedValues(MUIA_TextEditor_HasChanged).empty());
}

TEST_F(TextEditorOps, LoadingAnnouncesTheCursorBackAtTheStart)
{
	Load("a\nbc\ndef");
	PlaceCursor(7);
	Watch(MUIA_TextEditor_CursorX);
	Watch(MUIA_TextEditor_CursorY);
	Load("other");
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorY), (std::vector<IPTR>{0}));
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_CursorX), (std::vector<IPTR>{0}));
}

// ---- The scroll bar --------------------------------------------------------------------

// A stand-in for the toolkit's scroll bar class: an Area whose widget is a
// plain QScrollBar.
IPTR PlainScrollbarDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	// The superclass builds the object first. Only when OM_NEW succeeds is result the new object,
	// and only then does it get a vertical QScrollBar as its widget.
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (msg_p->MethodID == OM_NEW && result)
	{
		AreaSetWidget(reinterpret_cast<Object *>(result), new QScrollBar(Qt::Vertical));
	}
	return result;
}

class TextEditorSlider : public TextEditorFixture
{
protected:
	void SetUp() override
	{
		TextEditorFixture::SetUp();
		// An Area subclass with no instance data, whose objects carry a plain QScrollBar that the
		// tests below can read directly.
		scrollbar_class_p = MUI_CreateCustomClass(nullptr, "Area.mui", nullptr, 0, PlainScrollbarDispatcher);
		ASSERT_NE(scrollbar_class_p, nullptr);
		slider_object_p = NewObject(scrollbar_class_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(slider_object_p, nullptr);
		// qobject_cast yields nullptr if the widget is not a QScrollBar, so the assertion checks
		// what the dispatcher attached.
		slider_p = qobject_cast<QScrollBar *>(AreaGetWidget(slider_object_p));
		ASSERT_NE(slider_p, nullptr);
		std::string text;
		for (int i = 0; i < 500; ++i)
		{
			text += "line " + std::to_string(i) + "\n";
		}
		// Five hundred lines make the text taller than the view, so the scroll range is above 0.
		Load(text);
	}

	void TearDown() override
	{
		// The scroll bar object is disposed before its class is deleted, because
		// MUI_DeleteCustomClass refuses while an object of the class still exists.
		MUI_DisposeObject(slider_object_p);
		TextEditorFixture::TearDown();
		EXPECT_TRUE(MUI_DeleteCustomClass(scrollbar_class_p));
	}

	struct MUI_CustomClass *scrollbar_class_p = nullptr;
	Object *slider_object_p = nullptr;
	QScrollBar *slider_p = nullptr;
};

TEST_F(TextEditorSlider, TheGivenScrollBarReplacesTheEditorsOwn)
{
	SetAttrs(editor_p, MUIA_TextEditor_Slider, slider_object_p, TAG_DONE);
	// The editor's own scroll bar is hidden but keeps tracking the text; the given scroll bar
	// copies its maximum and page step.
	EXPECT_EQ(widget_p->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
	EXPECT_EQ(Get(MUIA_TextEditor_Slider), reinterpret_cast<IPTR>(slider_object_p));
	QScrollBar *own_p = widget_p->verticalScrollBar();
	EXPECT_GT(own_p->maximum(), 0);
	EXPECT_EQ(slider_p->maximum(), own_p->maximum());
	EXPECT_EQ(slider_p->pageStep(), own_p->pageStep());
}

TEST_F(TextEditorSlider, TheScrollBarFollowsTheTextAndTheTextTheScrollBar)
{
	SetAttrs(editor_p, MUIA_TextEditor_Slider, slider_object_p, TAG_DONE);
	QScrollBar *own_p = widget_p->verticalScrollBar();
	// The user moves through the text: the scroll bar follows.
	QTest::keyClick(widget_p, Qt::Key_End, Qt::ControlModifier);
	// Pending events are processed so that scrolling has settled before the two values are
	// compared.
	QApplication::processEvents();
	EXPECT_GT(own_p->value(), 0);
	EXPECT_EQ(slider_p->value(), own_p->value());
	// The user drags the scroll bar: the text follows.
	slider_p->setValue(40);
	EXPECT_EQ(own_p->value(), 40);
	EXPECT_EQ(widget_p->cursorForPosition(QPoint(1, 1)).blockNumber(), 40);
	// Loading a short text shrinks both ranges alike.
	Load("short");
	QApplication::processEvents();
	EXPECT_EQ(slider_p->maximum(), own_p->maximum());
	EXPECT_EQ(slider_p->value(), own_p->value());
}

TEST_F(TextEditorSlider, ResizingTheEditorUpdatesThePageStep)
{
	SetAttrs(editor_p, MUIA_TextEditor_Slider, slider_object_p, TAG_DONE);
	widget_p->resize(400, 600);
	QApplication::processEvents();
	EXPECT_EQ(slider_p->pageStep(), widget_p->verticalScrollBar()->pageStep());
	EXPECT_EQ(slider_p->maximum(), widget_p->verticalScrollBar()->maximum());
}

TEST_F(TextEditorSlider, AnObjectWithoutAScrollBarIsIgnored)
{
	// recorder_p has no scroll bar widget, so the setting is dropped: the attribute reads 0 and
	// the editor keeps its own bar.
	SetAttrs(editor_p, MUIA_TextEditor_Slider, recorder_p, TAG_DONE);
	EXPECT_EQ(Get(MUIA_TextEditor_Slider), IPTR(0));
	EXPECT_NE(widget_p->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(TextEditorSlider, TheScrollBarMayGoFirst)
{
	SetAttrs(editor_p, MUIA_TextEditor_Slider, slider_object_p, TAG_DONE);
	// The scroll bar is disposed while still attached. The editor then reports no slider and keeps
	// working when it scrolls.
	MUI_DisposeObject(slider_object_p);
	// Cleared so that TearDown does not dispose the object a second time.
	slider_object_p = nullptr;
	QTest::keyClick(widget_p, Qt::Key_End, Qt::ControlModifier);
	EXPECT_EQ(Get(MUIA_TextEditor_Slider), IPTR(0));
	EXPECT_EQ(Export().substr(0, 7), "line 0\n");
}

// ---- Subclassing ---------------------------------------------------------------------------

constexpr Tag kSubclassAttr = 0xF9990401u;
constexpr uint32 kSubclassMethod = 0xF9990402u;

struct SubclassData
{
	// The last value given for kSubclassAttr.
	IPTR sd_value;
	IPTR sd_length_seen; // the length of the text when the subclass saw its own attribute
};

// Answers kSubclassMethod itself, looks at OM_SET and OM_UPDATE after passing them on, and sends
// every other method to the superclass.
IPTR SubclassDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_SET:
	case OM_UPDATE:
	{
		// The superclass first, so that widget attributes in the same list
		// take effect before this class's own.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		// The instance data is looked up after the superclass call, and only the tag lookup and
		// the export below touch it.
		SubclassData *data_p = InstData<SubclassData>(class_p, object_p);
		// OM_SET and OM_UPDATE both pass their attribute list in the place opSet names
		// ops_AttrList.
		struct TagItem *tag_p = FindTagItem(kSubclassAttr, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		if (tag_p)
		{
			data_p->sd_value = tag_p->ti_Data;
			char *text_s = reinterpret_cast<char *>(IDoMethod(object_p, MUIM_TextEditor_ExportText));
			// The superclass has already applied the new Contents, so for "twelve chars" this
			// records 12.
			data_p->sd_length_seen = text_s ? std::strlen(text_s) : 0;
			FreeVec(text_s);
		}
		return result;
	}
	case kSubclassMethod:
		// A method of the subclass that uses the widget's own.
		return IDoMethod(object_p, MUIM_TextEditor_InsertText, "[sub]", MUIV_TextEditor_InsertText_Cursor);
	default:
		// Everything else, creation and disposal included, is left to the TextEditor class.
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

TEST_F(TextEditorOps, TheClassCanBeSubclassedByTheProgram)
{
	// sizeof(SubclassData) is reserved as instance data in each object, which InstData reads back.
	struct MUI_CustomClass *mcc_p = MUI_CreateCustomClass(nullptr, "TextEditor.mcc", nullptr, sizeof(SubclassData), SubclassDispatcher);
	ASSERT_NE(mcc_p, nullptr);
	Object *sub_p = NewObject(mcc_p->mcc_Class, nullptr, MUIA_TextEditor_Contents, "abc", TAG_DONE);
	ASSERT_NE(sub_p, nullptr);
	// The subclass object still carries the editor's QPlainTextEdit.
	QPlainTextEdit *sub_widget_p = qobject_cast<QPlainTextEdit *>(AreaGetWidget(sub_p));
	ASSERT_NE(sub_widget_p, nullptr);
	// Contents and the subclass's attribute in one list: the widget's first.
	SetAttrs(sub_p, MUIA_TextEditor_Contents, "twelve chars", kSubclassAttr, 7, TAG_DONE);
	SubclassData *data_p = InstData<SubclassData>(mcc_p->mcc_Class, sub_p);
	EXPECT_EQ(data_p->sd_value, IPTR(7));
	EXPECT_EQ(data_p->sd_length_seen, IPTR(12));
	// The subclass's method and the widget's notifications.
	IDoMethod(sub_p, MUIM_Notify, MUIA_TextEditor_HasChanged, MUIV_EveryTime, recorder_p, 3, MUIM_Set, MUIA_TextEditor_HasChanged, MUIV_TriggerValue);
	// Setting Contents put the cursor at the start, so "[sub]" is inserted before "twelve chars".
	EXPECT_TRUE(IDoMethod(sub_p, kSubclassMethod));
	char *text_s = reinterpret_cast<char *>(IDoMethod(sub_p, MUIM_TextEditor_ExportText));
	ASSERT_NE(text_s, nullptr);
	EXPECT_STREQ(text_s, "[sub]twelve chars");
	FreeVec(text_s);
	// Only the subclass's insert counts as an edit; the Contents set before the notification was
	// made announced nothing.
	EXPECT_EQ(RecordedValues(MUIA_TextEditor_HasChanged), (std::vector<IPTR>{1}));
	// The class cannot be deleted while sub_p exists; once the object is disposed, the deletion
	// succeeds.
	EXPECT_FALSE(MUI_DeleteCustomClass(mcc_p)); // refused while the object lives
	MUI_DisposeObject(sub_p);
	EXPECT_TRUE(MUI_DeleteCustomClass(mcc_p));
}

} // namespace
