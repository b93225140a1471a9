// The table dialog, driven by keystrokes and clicks in a real window.
#include "dialog_support.h"
#include "requester_recorder.h"

#include "byte_buffer.h"
#include "string_utils.h"
#include "table_editor.h"
#include "table_editor_internal.h"

#include "exec_internal.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// SetUp passes each of these texts to FindByHelp to reach one of the three fields. It then asserts
// that the field was found, so each text has to match its field's help exactly, including the
// missing full stop after the columns text.
const char *const S_ROWS_HELP = "Number of rows in the table.";
const char *const S_COLUMNS_HELP = "Number of columns in the table";
const char *const S_ALIGNMENTS_HELP = "The alignment of each column:\n\n\tl for left-aligned\n\tr for right-aligned\n\tc for central-aligned";

// The table text written out by hand: a line feed, the header row, the
// alignment row (one cell per entry of `cells`, left cells for the rest)
// and `rows` empty body rows.
std::string Table(uint32 rows, uint32 columns, const std::vector<std::string> &cells = {})
{
	// Every cell is seven characters plus a closing bar, so a row holds 1 + 8 × columns characters
	// and a line feed. For example, Table(1, 2) gives three rows of 18 characters after the
	// opening line feed, 55 in all: "\n|       |       |\n| :---  | :---  |\n|       |       |\n".
	std::string empty_row = "|";
	std::string alignment_row = "|";
	for (uint32 i = 0; i < columns; ++i)
	{
		empty_row += "       |";
		// An entry in `cells` must be a whole cell including its closing bar, such as " :---: |".
		// Columns past the end of `cells` get " :---  |".
		alignment_row += i < cells.size() ? cells[i] : " :---  |";
	}
	empty_row += "\n";
	alignment_row += "\n";
	// The header row is written the same as an empty body row, so `rows` counts only the rows
	// below the alignment row.
	std::string text = "\n" + empty_row + alignment_row;
	for (uint32 i = 0; i < rows; ++i)
	{
		text += empty_row;
	}
	return text;
}

// Builds a fresh tool window for each test and finds its three fields and two buttons. Any
// requester shown during the test is recorded in recorder_ instead of being opened.
class TableEditorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		recorder_ = std::make_unique<RequesterRecorder>();
		// If an assertion in SetUp fails, gtest skips the test body but still runs TearDown. That
		// is why TearDown checks class_p_ before using it.
		class_p_ = InitTableEditorClass();
		ASSERT_NE(class_p_, nullptr);
		fixture_.Build(class_p_->mcc_Class, "Insert Table", "Edit Table Details", "Table Editor", TEA_TextEditor);
		ASSERT_NE(fixture_.ToolWidget(), nullptr);
		rows_p_ = FindByHelp<QLineEdit>(fixture_.ToolWidget(), S_ROWS_HELP);
		columns_p_ = FindByHelp<QLineEdit>(fixture_.ToolWidget(), S_COLUMNS_HELP);
		alignments_p_ = FindByHelp<QLineEdit>(fixture_.ToolWidget(), S_ALIGNMENTS_HELP);
		ok_p_ = FindButton(fixture_.ToolWidget(), "Ok");
		cancel_p_ = FindButton(fixture_.ToolWidget(), "Cancel");
		ASSERT_NE(rows_p_, nullptr);
		ASSERT_NE(columns_p_, nullptr);
		ASSERT_NE(alignments_p_, nullptr);
		ASSERT_NE(ok_p_, nullptr);
		ASSERT_NE(cancel_p_, nullptr);
	}

	void TearDown() override
	{
		// The window is disposed before the object count is read, so the expectation of zero
		// catches any object of the class that outlives the window.
		fixture_.Dispose();
		if (class_p_)
		{
			EXPECT_EQ(class_p_->mcc_Class->cl_ObjectCount, 0u);
			FreeTableEditorClass(class_p_);
		}
		recorder_.reset();
	}

	// Maps ROWS (0) and COLUMNS (1) to their fields; ALIGNMENTS (2), and any other value, gives
	// the alignment field.
	QLineEdit *Field(int which) const
	{
		return which == 0 ? rows_p_ : which == 1 ? columns_p_
												 : alignments_p_;
	}

	// Keeps the bodies of recorded requesters whose title matches, in the order they were
	// recorded. A parameterised case compares this list whole against its number_errors.
	std::vector<std::string> MessageBodies(const char *title_s) const
	{
		std::vector<std::string> bodies;
		for (const RecordedMessage &message : recorder_->messages)
		{
			if (message.title == title_s)
			{
				bodies.push_back(message.body);
			}
		}
		return bodies;
	}

	std::unique_ptr<RequesterRecorder> recorder_;
	struct MUI_CustomClass *class_p_ = nullptr;
	ToolWindowFixture fixture_;
	QLineEdit *rows_p_ = nullptr;
	QLineEdit *columns_p_ = nullptr;
	QLineEdit *alignments_p_ = nullptr;
	QAbstractButton *ok_p_ = nullptr;
	QAbstractButton *cancel_p_ = nullptr;
};

// These defaults (1 row, 2 columns, no letters) are the starting point of every case below, which
// is why "Untouched" expects Table(1, 2).
TEST_F(TableEditorTest, FieldsStartWithTheDefaultCounts)
{
	EXPECT_EQ(rows_p_->text(), QStringLiteral("1"));
	EXPECT_EQ(columns_p_->text(), QStringLiteral("2"));
	EXPECT_EQ(alignments_p_->text(), QString());
}

// ---- The table of dialog cases ---------------------------------------------

enum
{
	// Values index Field(), so their order must stay rows, columns, alignments.
	ROWS = 0,
	COLUMNS = 1,
	ALIGNMENTS = 2
};

struct FieldEdit
{
	int field;
	// An empty string leaves the field empty. The rows field read empty counts as 0 rows, as
	// ConvertStringToUInt32("") gives 0.
	std::string keys; // typed after the field was emptied by keystrokes
};

struct TableCase
{
	const char *name;
	std::vector<FieldEdit> edits;
	std::string expected;
	// The requesters come while typing, before Ok is clicked; an empty list means no keystroke
	// raised one.
	std::vector<std::string> number_errors; // texts of the "Number Error" requesters, in order
};

// Gives the column requester text expected for each count in `typed`, in the same order.
std::vector<std::string> ColumnErrors(const std::vector<std::string> &typed)
{
	std::vector<std::string> texts;
	for (const std::string &digits : typed)
	{
		texts.push_back("Failed to convert column count from " + digits);
	}
	return texts;
}

// Edits run in order on top of the defaults. For "Cr" over three columns, C gives a centred cell "
// :---: |", r gives a right cell "  ---: |", and the third column falls back to left. Zero columns
// leaves three rows of a bare bar. In the last case, typing 4294967295 key by key is refused only
// at its final digit, so one requester appears, and 7 then replaces it.
const TableCase S_TABLE_CASES[] = {
	{"Untouched", {},
		"\n|       |       |\n| :---  | :---  |\n|       |       |\n", {}},
	{"TwoRowsThreeColumnsCr", {{ROWS, "2"}, {COLUMNS, "3"}, {ALIGNMENTS, "Cr"}},
		"\n|       |       |       |\n| :---: |  ---: | :---  |\n|       |       |       |\n|       |       |       |\n", {}},
	// The alignment field takes only l, c and r: an 'x' never reaches the dialog.
	{"LetterXIsRefusedByTheField", {{ALIGNMENTS, "x"}},
		"\n|       |       |\n| :---  | :---  |\n|       |       |\n", {}},
	{"LettersBeyondTheColumnsAreIgnored", {{ALIGNMENTS, "lcrl"}},
		"\n|       |       |\n| :---  | :---: |\n|       |       |\n", {}},
	{"ZeroRows", {{ROWS, "0"}},
		"\n|       |       |\n| :---  | :---  |\n", {}},
	{"ZeroColumns", {{COLUMNS, "0"}},
		"\n|\n|\n|\n", {}},
	{"EmptiedRowFieldMeansNoRows", {{ROWS, ""}},
		"\n|       |       |\n| :---  | :---  |\n", {}},
	{"EmptiedAlignmentFieldGivesLeftCells", {{ALIGNMENTS, "rc"}, {ALIGNMENTS, ""}},
		"\n|       |       |\n| :---  | :---  |\n|       |       |\n", {}},
	{"ColumnsAtTheLimitAreTaken", {{COLUMNS, "1000"}},
		Table(1, 1000), {}},
	{"RowsAtTheLimitAreTaken", {{ROWS, "10000"}},
		Table(10000, 2), {}},
	// A number over the bound is kept as typed; the last readable count
	// stands after the unreadable 4294967295, and Ok then refuses it.
	{"AnUnreadableCountKeepsTheLastReadableOne", {{COLUMNS, "4294967295"}, {COLUMNS, "7"}},
		Table(1, 7), ColumnErrors({"4294967295"})},
};

// Reuses TableEditorTest's SetUp and TearDown for each TableCase.
class TableEditorCaseTest : public TableEditorTest, public ::testing::WithParamInterface<TableCase>
{
};

TEST_P(TableEditorCaseTest, OkInsertsTheTableAndClosesTheWindow)
{
	const TableCase &table_case = GetParam();
	for (const FieldEdit &edit : table_case.edits)
	{
		// Each edit starts from an emptied field, so keys replace the value rather than append to
		// it.
		EraseField(Field(edit.field));
		TypeInto(Field(edit.field), edit.keys);
	}
	// The check runs before Ok, so the requesters counted are only those raised by keystrokes.
	EXPECT_EQ(MessageBodies("Number Error"), table_case.number_errors);
	for (const RecordedMessage &message : recorder_->messages)
	{
		EXPECT_EQ(message.title, "Number Error");
		EXPECT_EQ(message.buttons, "_Ok");
		EXPECT_EQ(message.image, static_cast<uint32>(REQIMAGE_ERROR));
	}

	ASSERT_TRUE(fixture_.IsToolWindowOpen());
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), table_case.expected);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 1);
	// The count is unchanged from before the click, so Ok itself shows no requester in any of
	// these cases.
	EXPECT_EQ(recorder_->messages.size(), table_case.number_errors.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TableEditorCaseTest, ::testing::ValuesIn(S_TABLE_CASES),
	[](const ::testing::TestParamInfo<TableCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Beyond the cases -------------------------------------------------------

TEST_F(TableEditorTest, TheTableGoesInAtTheCursorAsOneUndoStep)
{
	// With the cursor between A and B, the table's leading line feed puts the header on a new
	// line. Its trailing line feed puts B after the alignment row.
	fixture_.SetEditorText("AB");
	fixture_.MoveEditorCursor(1);
	EraseField(rows_p_);
	TypeInto(rows_p_, "0");
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), "A\n|       |       |\n| :---  | :---  |\nB");

	// One Undo restores "AB" exactly, so the whole insertion counts as a single step.
	IDoMethod(fixture_.editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
	EXPECT_EQ(fixture_.EditorText(), "AB");
}

TEST_F(TableEditorTest, ReopenedWindowKeepsTheValuesAndOkInsertsTheSameTableAgain)
{
	EraseField(rows_p_);
	TypeInto(rows_p_, "0");
	// The alignment field starts empty, so "r" is typed without erasing. It makes the first of two
	// columns right-aligned.
	TypeInto(alignments_p_, "r");
	Click(ok_p_);
	const std::string once = "\n|       |       |\n|  ---: | :---  |\n";
	ASSERT_EQ(fixture_.EditorText(), once);

	// The field values outlive closing the window, so a second Ok inserts the same 0-row table
	// again.
	fixture_.OpenToolWindow();
	EXPECT_EQ(rows_p_->text(), QStringLiteral("0"));
	EXPECT_EQ(alignments_p_->text(), QStringLiteral("r"));
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), once + once);
}

TEST_F(TableEditorTest, ARefusedCountIsReportedAtEveryKeystrokeAndKeepsTheLastValue)
{
	// Typing on behind a number already there: 10 and 100 rows are taken.
	TypeInto(rows_p_, "00");
	// Typing "00" after the default 1 gives 10 and then 100, and both are accepted without a
	// requester.
	EXPECT_TRUE(recorder_->messages.empty());
	// Numbers over the bound are shown as typed; only the ones that do not
	// fit 32 bits (from 39999999999 on) are refused, at every keystroke.
	EraseField(columns_p_);
	// The prefixes up to 3999999999 fit in 32 bits. Only the 11th and 12th digits, giving
	// 39999999999 and 399999999999, raise requesters, hence two.
	TypeInto(columns_p_, "399999999999");
	ASSERT_EQ(recorder_->messages.size(), 2u);
	EXPECT_EQ(recorder_->messages.front().body, "Failed to convert column count from 39999999999");
	EXPECT_EQ(recorder_->messages.back().body, "Failed to convert column count from 399999999999");
	EXPECT_EQ(columns_p_->text(), QStringLiteral("399999999999"));

	EraseField(columns_p_);
	recorder_->messages.clear();
	TypeInto(columns_p_, "399");
	EraseField(rows_p_);
	TypeInto(rows_p_, "1");
	Click(ok_p_);
	EXPECT_TRUE(recorder_->messages.empty());
	// After the refused counts, a readable 399 is taken as usual. It is within the 1000-column
	// bound, so Ok inserts without complaint.
	EXPECT_EQ(fixture_.EditorText(), Table(1, 399));
}

// Counts over the table's bounds are refused once, at Ok, with the bound;
// nothing is inserted and the window stays open to put the count right.
struct BoundCase
{
	// Each case types a count that the field accepts key by key, but that Ok refuses with the
	// message given.
	const char *name;
	int field;
	std::string keys;
	std::string message;
};

// 4294967294 is the largest count ConvertStringToUInt32 reads, so it passes while typing and is
// only stopped by the column bound at Ok.
const BoundCase S_BOUND_CASES[] = {
	{"ColumnsOverTheBound", COLUMNS, "1001", "At most 1000 columns"},
	{"RowsOverTheBound", ROWS, "10001", "At most 10000 rows"},
	{"ColumnsOf4294967294", COLUMNS, "4294967294", "At most 1000 columns"},
};

class TableBoundTest : public TableEditorTest, public ::testing::WithParamInterface<BoundCase>
{
};

// Starting the editor with "text" shows that the refused Ok leaves the text unchanged. The window
// stays open and no close is requested.
TEST_P(TableBoundTest, OkRefusesTheCountWithTheBound)
{
	const BoundCase &bound = GetParam();
	fixture_.SetEditorText("text");
	EraseField(Field(bound.field));
	TypeInto(Field(bound.field), bound.keys);
	EXPECT_TRUE(recorder_->messages.empty());
	EXPECT_EQ(Field(bound.field)->text(), QString::fromStdString(bound.keys));

	Click(ok_p_);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Number Error");
	EXPECT_EQ(recorder_->messages[0].body, bound.message);
	EXPECT_EQ(recorder_->messages[0].buttons, "_Ok");
	EXPECT_EQ(fixture_.EditorText(), "text");
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bounds, TableBoundTest, ::testing::ValuesIn(S_BOUND_CASES),
	[](const ::testing::TestParamInfo<BoundCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TableEditorTest, CancelAndTheCloseGadgetInsertNothingAndKeepTheValues)
{
	// Columns become 3 and the first column is centred. Neither Cancel nor the close gadget
	// discards these values.
	fixture_.SetEditorText("text");
	EraseField(columns_p_);
	TypeInto(columns_p_, "3");
	TypeInto(alignments_p_, "c");

	Click(cancel_p_);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 1);
	EXPECT_EQ(fixture_.EditorText(), "text");

	fixture_.OpenToolWindow();
	ASSERT_TRUE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(columns_p_->text(), QStringLiteral("3"));
	EXPECT_EQ(alignments_p_->text(), QStringLiteral("c"));
	fixture_.ClickCloseGadget();
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.EditorText(), "text");

	fixture_.OpenToolWindow();
	EXPECT_EQ(columns_p_->text(), QStringLiteral("3"));
	// The editor is emptied so the final text equals the table alone: Table(1, 3) with its first
	// cell centred.
	fixture_.SetEditorText("");
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), Table(1, 3, {" :---: |"}));
	EXPECT_TRUE(recorder_->messages.empty());
}

// The table is built in one block sized to the table: no growing and
// copying while a big table is built.
std::vector<size_t> s_allocations;

// Appends each size passed to the hook, in the order the hook is called.
BOOL RecordAllocation(size_t size)
{
	s_allocations.push_back(size);
	return TRUE;
}

// Each row of 20 columns is 162 characters, and 1002 rows plus the opening line feed make 162325.
// The single block over 1024 bytes is therefore expected to be 162326, one byte more than the
// text.
TEST_F(TableEditorTest, ABigTableIsBuiltInOneBlockOfExactlyItsSize)
{
	EraseField(rows_p_);
	TypeInto(rows_p_, "1000");
	EraseField(columns_p_);
	TypeInto(columns_p_, "20");
	const std::string expected = Table(1000, 20);

	s_allocations.clear();
	SetAllocFaultHook(RecordAllocation);
	Click(ok_p_);
	// The hook is removed straight after the click, so allocations made by later checks are not
	// recorded.
	SetAllocFaultHook(nullptr);

	std::vector<size_t> big;
	for (size_t size : s_allocations)
	{
		if (size > 1024)
		{
			big.push_back(size);
		}
	}
	EXPECT_EQ(big, std::vector<size_t>{expected.size() + 1});
	EXPECT_EQ(GetTableTextLength(1000, 20), expected.size());
	EXPECT_EQ(fixture_.EditorText(), expected);
}

TEST_F(TableEditorTest, ATableBeyondTheSizeLimitIsRefusedWithInsertError)
{
	// Both counts are within their own limits; together they would make a
	// table of 80 MB.
	EraseField(rows_p_);
	// Each row of 1000 columns takes 8002 characters. 10002 such rows come to about 80 million,
	// which Ok refuses with an Insert Error rather than a Number Error; the window still closes.
	TypeInto(rows_p_, "10000");
	EraseField(columns_p_);
	TypeInto(columns_p_, "1000");
	ASSERT_TRUE(recorder_->messages.empty());
	Click(ok_p_);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Insert Error");
	EXPECT_EQ(recorder_->messages[0].body, "Failed to insert table");
	EXPECT_EQ(recorder_->messages[0].buttons, "_Ok");
	EXPECT_EQ(fixture_.EditorText(), "");
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
}

TEST_F(TableEditorTest, WithoutAnEditorOkOnlyClosesTheWindow)
{
	// With no editor set, Ok has nothing to insert into. It still closes the window and shows no
	// requester.
	SetAttrs(fixture_.tool_p, TEA_TextEditor, (Object *) nullptr, TAG_DONE);
	Click(ok_p_);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.EditorText(), "");
	EXPECT_TRUE(recorder_->messages.empty());
}

TEST_F(TableEditorTest, AlignmentLettersSetByTheProgramAreReadLikeTyped)
{
	// The field refuses other letters, but the attribute takes any text.
	SetAttrs(fixture_.tool_p, TEA_ColumnAlignments, "xR", TAG_DONE);
	Click(ok_p_);
	// The x, which the field would refuse, falls back to a left cell, and the capital R gives a
	// right cell, as a lower-case r would.
	EXPECT_EQ(fixture_.EditorText(), Table(1, 2, {" :---  |", "  ---: |"}));
}

// ---- Parsing and rows without the window ------------------------------------

struct ParseCase
{
	// A null pointer is a valid input here and is expected to be refused.
	const char *text_s;
	std::optional<uint32> value; // nullopt: refused
};

class ConvertStringToUInt32Test : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ConvertStringToUInt32Test, ReadsOrRefuses)
{
	const ParseCase &parse_case = GetParam();
	// The value starts at 77 so a refused parse can be told apart from one that wrote 0.
	uint32 value = 77;
	BOOL ok = ConvertStringToUInt32(parse_case.text_s, &value);
	if (parse_case.value)
	{
		EXPECT_TRUE(ok);
		EXPECT_EQ(value, *parse_case.value);
	}
	else
	{
		EXPECT_FALSE(ok);
		EXPECT_EQ(value, 77u); // untouched
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ConvertStringToUInt32Test, ::testing::Values(
	ParseCase{nullptr, std::nullopt},
	ParseCase{"", 0u},
	ParseCase{"0", 0u},
	ParseCase{" \t\n12", 12u},
	ParseCase{"12ab3", 12u},
	ParseCase{"-5", 0u},
	ParseCase{"4294967294", 4294967294u},
	ParseCase{"4294967295", std::nullopt},
	ParseCase{"4294967296", std::nullopt},
	ParseCase{"99999999999999999999999", std::nullopt}));
// clang-format on

TEST(TableRowsTest, AlignmentRowTakesLettersInOrderAndLeftCellsForTheRest)
{
	struct RowCase
	{
		uint32 columns;
		const char *letters_s;
		const char *row_s;
	} cases[] = {
		{2, nullptr, "| :---  | :---  |\n"},
		{2, "", "| :---  | :---  |\n"},
		{2, "x", "| :---  | :---  |\n"},
		{3, "Cr", "| :---: |  ---: | :---  |\n"},
		{2, "lcrl", "| :---  | :---: |\n"},
		{3, "RLC", "|  ---: | :---  | :---: |\n"},
		{0, "lcr", "|\n"},
	};
	for (const RowCase &row_case : cases)
	{
		// The buffer starts at 16 bytes, while the rows checked reach 26, so rows longer than the
		// buffer's starting size are covered.
		ByteBuffer *buffer_p = AllocateByteBuffer(16);
		ASSERT_NE(buffer_p, nullptr);
		EXPECT_TRUE(GenerateAlignmentRow(buffer_p, row_case.columns, row_case.letters_s));
		// A null `letters_s` is printed as "(null)" so the failure message names the case.
		EXPECT_STREQ(GetByteBufferData(buffer_p), row_case.row_s) << (row_case.letters_s ? row_case.letters_s : "(null)");
		FreeByteBuffer(buffer_p);
	}
}

TEST(TableRowsTest, TableTextLengthSaturatesInsteadOfWrapping)
{
	// (1, 2) gives 55 characters and (0, 0) gives 5: a line feed plus two rows of a bar and a line
	// feed each, matching Table(). The largest counts give SIZE_MAX rather than a wrapped small
	// size.
	EXPECT_EQ(GetTableTextLength(1, 2), 55u);
	EXPECT_EQ(GetTableTextLength(0, 0), 5u);
	EXPECT_EQ(GetTableTextLength(UINT32_MAX, UINT32_MAX), SIZE_MAX);
}

} // namespace
