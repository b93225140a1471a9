// The link and image dialogs, driven by keystrokes and clicks in a real
// window, inserting into a real text widget.
#include "dialog_support.h"
#include "requester_recorder.h"

#include "hyperlink_editor.h"
#include "image_editor.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Field finds each text field by its help text, so these strings must match the dialog's help
// texts exactly; a mismatch leaves Apply with a null field and stops the test at its assertion.
const char *const S_LINK_TEXT_HELP = "The text to show for the link";
const char *const S_LINK_URL_HELP = "The address to link to";
const char *const S_IMAGE_PATH_HELP = "Path to the image.";
const char *const S_IMAGE_ALT_HELP = "The alternative text for the image";
const char *const S_IMAGE_TITLE_HELP = "An optional title for the image";

// One of the two dialogs, as the application sets it up.
struct DialogKind
{
	const char *name;
	// Start calls init to create the dialog's class for each test, and TearDown passes the result
	// to free only after checking that no object of the class is left.
	struct MUI_CustomClass *(*init)(void);
	void (*free)(struct MUI_CustomClass *);
	const char *title_s;
	const char *window_help_s;
	const char *object_help_s;
	// The tag through which the dialog is handed the text editor; NoEditorTest sets it to null
	// through this same tag.
	Tag editor_attribute;
};

// Every test body runs against both dialogs, and this table row is the only thing that differs
// between them.
const DialogKind S_LINK = {"Link", InitHyperlinkEditorClass, FreeHyperlinkEditorClass, "Insert Link", "Edit Link Details", "Link Editor", HEA_TextEditor};
const DialogKind S_IMAGE = {"Image", InitImageEditorClass, FreeImageEditorClass, "Insert Image", "Edit Image Details", "Image Editor", IEA_TextEditor};

// What the user does to one field: type `keys`, then, if `erase`, delete
// everything again by keystrokes.
struct FieldEdit
{
	const char *help_s;
	std::string keys;
	// With erase set, the field ends empty but has still been touched. The cases rely on this:
	// LinkEmptiedTextGivesEmptyPart inserts "[](a.md)", while a field never typed into makes Ok
	// insert nothing.
	bool erase;
};

// One row per instantiated test; name becomes the test's name.
struct InsertCase
{
	const char *name;
	const DialogKind *kind;
	std::vector<FieldEdit> edits;
	std::optional<std::string> inserted; // nullopt: nothing is inserted
};

// Start is called from each test body rather than from SetUp, because the dialog kind comes from
// the test parameter. TearDown copes with a Start that stopped early, since class_p_ stays null
// until init succeeds.
class InsertDialogTest : public ::testing::Test
{
protected:
	void Start(const DialogKind &kind)
	{
		// A fresh recorder for each test, so the emptiness checks on messages only see this test's
		// requesters.
		recorder_ = std::make_unique<RequesterRecorder>();
		kind_ = &kind;
		class_p_ = kind.init();
		ASSERT_NE(class_p_, nullptr);
		// The window and its help texts come from the dialog kind; the editor attribute is how the
		// fixture connects the dialog to its text widget.
		fixture_.Build(class_p_->mcc_Class, kind.title_s, kind.window_help_s, kind.object_help_s, kind.editor_attribute);
		ASSERT_NE(fixture_.ToolWidget(), nullptr);
		ok_p_ = FindButton(fixture_.ToolWidget(), "Ok");
		cancel_p_ = FindButton(fixture_.ToolWidget(), "Cancel");
		ASSERT_NE(ok_p_, nullptr);
		ASSERT_NE(cancel_p_, nullptr);
		// The cursor between two letters shows where the text goes.
		fixture_.SetEditorText("AB");
		// With "AB" and the cursor at 1, the cursor sits between the letters, so inserting X gives
		// "AXB". Every expectation is written as "A" + inserted + "B".
		fixture_.MoveEditorCursor(1);
	}

	void TearDown() override
	{
		// The fixture is disposed first so that every object of the class is gone before the count
		// check below. A dialog object still alive would fail that check, and freeing the class
		// under it is avoided.
		fixture_.Dispose();
		if (class_p_)
		{
			EXPECT_EQ(class_p_->mcc_Class->cl_ObjectCount, 0u);
			kind_->free(class_p_);
		}
		recorder_.reset();
	}

	// Returns null when no field in the dialog has that help text.
	QLineEdit *Field(const char *help_s) const
	{
		return FindByHelp<QLineEdit>(fixture_.ToolWidget(), help_s);
	}

	void Apply(const FieldEdit &edit)
	{
		QLineEdit *field_p = Field(edit.help_s);
		ASSERT_NE(field_p, nullptr) << edit.help_s;
		TypeInto(field_p, edit.keys);
		// Erasing comes after typing, so the field has been edited even though it ends empty.
		if (edit.erase)
		{
			EraseField(field_p);
		}
	}

	// Collects every requester the dialog raises; tests compare its messages with what they
	// expect.
	std::unique_ptr<RequesterRecorder> recorder_;
	// Remembered so TearDown can call the matching free for the class.
	const DialogKind *kind_ = nullptr;
	struct MUI_CustomClass *class_p_ = nullptr;
	ToolWindowFixture fixture_;
	// Found by their labels in Start; tests click them directly.
	QAbstractButton *ok_p_ = nullptr;
	QAbstractButton *cancel_p_ = nullptr;
};

class InsertCaseTest : public InsertDialogTest, public ::testing::WithParamInterface<InsertCase>
{
};

// Fills the fields as listed, presses Ok, and checks the inserted text, that the window closed
// with exactly one close request, and that no requester appeared.
TEST_P(InsertCaseTest, OkInsertsExactlyTheMarkdownAtTheCursorAndClosesTheWindow)
{
	const InsertCase &insert_case = GetParam();
	Start(*insert_case.kind);
	for (const FieldEdit &edit : insert_case.edits)
	{
		Apply(edit);
	}
	Click(ok_p_);
	// value_or("") turns the nullopt cases into an expectation of the unchanged "AB". For
	// LinkPlain the document must read "A[intro](docs/intro.md)B".
	EXPECT_EQ(fixture_.EditorText(), "A" + insert_case.inserted.value_or("") + "B");
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 1);
	EXPECT_TRUE(recorder_->messages.empty());
	// Undo is only tried when text went in; for the nullopt cases the document is already "AB".
	if (insert_case.inserted)
	{
		// One insertion is one undo step.
		IDoMethod(fixture_.editor_p, MUIM_TextEditor_ARexxCmd, "Undo");
		EXPECT_EQ(fixture_.EditorText(), "AB");
	}
}

// The link URL, the image path and the image alt text are required: leaving one untouched inserts
// nothing, yet the window still closes. The image title is optional: untyped it adds no quotes,
// typed then erased it adds "". The NothingEscaped rows show brackets, spaces, parentheses and
// quotes going in exactly as typed.
const InsertCase S_INSERT_CASES[] = {
	{"LinkPlain", &S_LINK, {{S_LINK_TEXT_HELP, "intro", false}, {S_LINK_URL_HELP, "docs/intro.md", false}},
		"[intro](docs/intro.md)"},
	{"LinkNothingEscaped", &S_LINK, {{S_LINK_TEXT_HELP, "a]b", false}, {S_LINK_URL_HELP, "x y.md", false}},
		"[a]b](x y.md)"},
	{"LinkUntouchedUrlInsertsNothing", &S_LINK, {{S_LINK_TEXT_HELP, "intro", false}},
		std::nullopt},
	{"LinkUntouchedDialogInsertsNothing", &S_LINK, {},
		std::nullopt},
	{"LinkEmptiedTextGivesEmptyPart", &S_LINK, {{S_LINK_TEXT_HELP, "intro", true}, {S_LINK_URL_HELP, "a.md", false}},
		"[](a.md)"},
	{"ImagePlain", &S_IMAGE, {{S_IMAGE_PATH_HELP, "images/logo.png", false}, {S_IMAGE_ALT_HELP, "logo", false}},
		"![logo](images/logo.png)"},
	{"ImageWithTitle", &S_IMAGE,
		{{S_IMAGE_PATH_HELP, "images/logo.png", false}, {S_IMAGE_ALT_HELP, "logo", false}, {S_IMAGE_TITLE_HELP, "Our logo", false}},
		"![logo](images/logo.png \"Our logo\")"},
	{"ImageTitleTypedAndDeletedGivesEmptyQuotes", &S_IMAGE,
		{{S_IMAGE_PATH_HELP, "images/logo.png", false}, {S_IMAGE_ALT_HELP, "logo", false}, {S_IMAGE_TITLE_HELP, "Our logo", true}},
		"![logo](images/logo.png \"\")"},
	{"ImageUntouchedAltInsertsNothing", &S_IMAGE, {{S_IMAGE_PATH_HELP, "images/logo.png", false}},
		std::nullopt},
	{"ImageUntouchedPathInsertsNothing", &S_IMAGE, {{S_IMAGE_ALT_HELP, "logo", false}, {S_IMAGE_TITLE_HELP, "t", false}},
		std::nullopt},
	{"ImageEmptiedAltGivesEmptyPart", &S_IMAGE, {{S_IMAGE_PATH_HELP, "images/logo.png", false}, {S_IMAGE_ALT_HELP, "logo", true}},
		"![](images/logo.png)"},
	{"ImageNothingEscaped", &S_IMAGE,
		{{S_IMAGE_PATH_HELP, "my pics/a(1).png", false}, {S_IMAGE_ALT_HELP, "a]b", false}, {S_IMAGE_TITLE_HELP, "say \"hi\"", false}},
		"![a]b](my pics/a(1).png \"say \"hi\"\")"},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, InsertCaseTest, ::testing::ValuesIn(S_INSERT_CASES),
	[](const ::testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Closing without Ok and reopening ---------------------------------------

struct CloseCase
{
	const char *name;
	const DialogKind *kind;
	std::vector<FieldEdit> edits;
	// What Ok inserts after reopening, built from the values kept since the window was closed.
	std::string inserted_after_reopening;
	// Close through the window's close gadget instead of Cancel; the same expectations hold for
	// both.
	bool use_close_gadget;
};

class CloseCaseTest : public InsertDialogTest, public ::testing::WithParamInterface<CloseCase>
{
};

// Closing without Ok leaves "AB" and makes one close request. On reopening, every field shows what
// was typed. Ok then inserts those values, and a further open and Ok inserts them again, so the
// values also survive an Ok.
TEST_P(CloseCaseTest, ClosingInsertsNothingAndReopeningShowsTheLastValues)
{
	const CloseCase &close_case = GetParam();
	Start(*close_case.kind);
	for (const FieldEdit &edit : close_case.edits)
	{
		Apply(edit);
	}
	if (close_case.use_close_gadget)
	{
		fixture_.ClickCloseGadget();
	}
	else
	{
		Click(cancel_p_);
	}
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 1);
	EXPECT_EQ(fixture_.EditorText(), "AB");

	fixture_.OpenToolWindow();
	ASSERT_TRUE(fixture_.IsToolWindowOpen());
	for (const FieldEdit &edit : close_case.edits)
	{
		// No case here erases, so each field's full text must equal the keys typed into it.
		EXPECT_EQ(Field(edit.help_s)->text().toStdString(), edit.keys) << edit.help_s;
	}
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), "A" + close_case.inserted_after_reopening + "B");

	// Ok again, with the window opened once more, inserts the same text.
	fixture_.OpenToolWindow();
	Click(ok_p_);
	// Both copies are the same text, so the expectation holds whichever side of the first copy the
	// second lands on.
	EXPECT_EQ(fixture_.EditorText(), "A" + close_case.inserted_after_reopening + close_case.inserted_after_reopening + "B");
}

// The same edits serve the Cancel row and the close-gadget row of each dialog.
const std::vector<FieldEdit> S_LINK_EDITS = {{S_LINK_TEXT_HELP, "intro", false}, {S_LINK_URL_HELP, "docs/intro.md", false}};
const std::vector<FieldEdit> S_IMAGE_EDITS = {
	{S_IMAGE_PATH_HELP, "images/logo.png", false}, {S_IMAGE_ALT_HELP, "logo", false}, {S_IMAGE_TITLE_HELP, "Our logo", false}};

const CloseCase S_CLOSE_CASES[] = {
	{"LinkCancel", &S_LINK, S_LINK_EDITS, "[intro](docs/intro.md)", false},
	{"LinkCloseGadget", &S_LINK, S_LINK_EDITS, "[intro](docs/intro.md)", true},
	{"ImageCancel", &S_IMAGE, S_IMAGE_EDITS, "![logo](images/logo.png \"Our logo\")", false},
	{"ImageCloseGadget", &S_IMAGE, S_IMAGE_EDITS, "![logo](images/logo.png \"Our logo\")", true},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CloseCaseTest, ::testing::ValuesIn(S_CLOSE_CASES),
	[](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Documents in Latin-1 ------------------------------------------------------

// The fields hold UTF-8; what goes into the document is their characters,
// written in the document's own encoding.
struct EncodingCase
{
	const char *name;
	const DialogKind *kind;
	const char *document; // "A?B": the cursor goes after the A
	std::vector<FieldEdit> edits;
	std::string expected; // the whole document afterwards
};

// EncodingCase rows only; the fixture is the same as for the other suites.
class EncodingCaseTest : public InsertDialogTest, public ::testing::WithParamInterface<EncodingCase>
{
};

TEST_P(EncodingCaseTest, OkInsertsTheTypedCharacters)
{
	const EncodingCase &encoding_case = GetParam();
	Start(*encoding_case.kind);
	// The "AB" that Start set is replaced by the case's document. The cursor is moved to 1 again
	// so the text goes in after the first byte.
	fixture_.SetEditorText(encoding_case.document);
	fixture_.MoveEditorCursor(1);
	for (const FieldEdit &edit : encoding_case.edits)
	{
		Apply(edit);
	}
	Click(ok_p_);
	EXPECT_EQ(fixture_.EditorText(), encoding_case.expected);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_TRUE(recorder_->messages.empty());
}

// In the two Latin-1 rows, each multi-byte UTF-8 sequence typed into a field appears as a single
// byte in the expected document. In LinkUtf8 the document already holds a multi-byte sequence, and
// the field's bytes go in unchanged.
const EncodingCase S_ENCODING_CASES[] = {
	{"LinkLatin1", &S_LINK, "A\xE9"
							"B",
		{{S_LINK_TEXT_HELP, "caf\xC3\xA9", false}, {S_LINK_URL_HELP, "\xC3\xBC.md", false}},
		"A[caf\xE9](\xFC.md)\xE9"
		"B"},
	{"ImageLatin1", &S_IMAGE, "A\xE9"
							  "B",
		{{S_IMAGE_PATH_HELP, "p.png", false}, {S_IMAGE_ALT_HELP, "\xC3\xA9", false}, {S_IMAGE_TITLE_HELP, "\xC3\x84", false}},
		"A![\xE9](p.png \"\xC4\")\xE9"
		"B"},
	{"LinkUtf8", &S_LINK, "A\xC3\xA9"
						  "B",
		{{S_LINK_TEXT_HELP, "\xE2\x82\xAC", false}, {S_LINK_URL_HELP, "a.md", false}},
		"A[\xE2\x82\xAC](a.md)\xC3\xA9"
		"B"},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, EncodingCaseTest, ::testing::ValuesIn(S_ENCODING_CASES),
	[](const ::testing::TestParamInfo<EncodingCase> &info) { return std::string(info.param.name); });
// clang-format on

// A character Latin-1 cannot hold is refused at the dialog: the user is told,
// nothing is inserted, and the window stays open to mend the field.
struct RefusalCase
{
	const char *name;
	const DialogKind *kind;
	std::vector<FieldEdit> edits; // the last one holds the euro sign
	// The exact requester body expected on the first Ok.
	std::string message;
	std::string mended; // inserted once the last field reads "EUR"
};

// RefusalCase rows only; the fixture is the same as for the other suites.
class RefusalCaseTest : public InsertDialogTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The first Ok must raise exactly one error requester and change nothing: the document is the
// same, the window is open and no close request was made. Once the last field is mended, Ok
// inserts the text and closes the window without another requester.
TEST_P(RefusalCaseTest, UnencodableCharacterIsRefusedWithAMessage)
{
	const RefusalCase &refusal_case = GetParam();
	Start(*refusal_case.kind);
	fixture_.SetEditorText("A\xE9"
						   "B");
	fixture_.MoveEditorCursor(1);
	for (const FieldEdit &edit : refusal_case.edits)
	{
		Apply(edit);
	}
	Click(ok_p_);
	// ASSERT rather than EXPECT, so that messages[0] is never read from an empty list.
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Insert Error");
	EXPECT_EQ(recorder_->messages[0].body, refusal_case.message);
	EXPECT_EQ(recorder_->messages[0].buttons, "_Ok");
	EXPECT_EQ(recorder_->messages[0].image, uint32(REQIMAGE_ERROR));
	EXPECT_EQ(fixture_.EditorText(), "A\xE9"
									 "B");
	EXPECT_TRUE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.close_requests.count, 0);

	// The offending field is always the last edit, which is why the Link row fills the URL before
	// the text.
	QLineEdit *field_p = Field(refusal_case.edits.back().help_s);
	EraseField(field_p);
	TypeInto(field_p, "EUR");
	Click(ok_p_);
	// Still one message: the mended Ok raised no further requester.
	EXPECT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(fixture_.EditorText(), "A" + refusal_case.mended + "\xE9"
																 "B");
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
}

// In the Image row the alt field holds a multi-byte character that Latin-1 can hold; the mended
// result keeps it as one byte, so only the title causes the refusal.
const RefusalCase S_REFUSAL_CASES[] = {
	{"Link", &S_LINK, {{S_LINK_URL_HELP, "a.md", false}, {S_LINK_TEXT_HELP, "5 \xE2\x82\xAC", false}},
		"Failed to insert link: the link holds characters that ISO-8859-1 cannot hold", "[EUR](a.md)"},
	{"Image", &S_IMAGE,
		{{S_IMAGE_PATH_HELP, "p.png", false}, {S_IMAGE_ALT_HELP, "\xC3\xA9", false}, {S_IMAGE_TITLE_HELP, "\xE2\x82\xAC", false}},
		"Failed to insert image: the image reference holds characters that ISO-8859-1 cannot hold", "![\xE9](p.png \"EUR\")"},
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusalCaseTest, ::testing::ValuesIn(S_REFUSAL_CASES),
	[](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Without an editor --------------------------------------------------------

class NoEditorTest : public InsertDialogTest, public ::testing::WithParamInterface<InsertCase>
{
};

// With the editor attribute cleared after Start, Ok only closes the window and the document stays
// "AB". It runs with LinkPlain and ImageWithTitle, one fully filled case for each dialog.
TEST_P(NoEditorTest, OkOnlyClosesTheWindow)
{
	const InsertCase &insert_case = GetParam();
	Start(*insert_case.kind);
	// Cleared through the same tag the fixture used to connect the editor, so the dialog is left
	// with no editor to insert into.
	SetAttrs(fixture_.tool_p, insert_case.kind->editor_attribute, (Object *) nullptr, TAG_DONE);
	for (const FieldEdit &edit : insert_case.edits)
	{
		Apply(edit);
	}
	Click(ok_p_);
	EXPECT_FALSE(fixture_.IsToolWindowOpen());
	EXPECT_EQ(fixture_.EditorText(), "AB");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NoEditorTest, ::testing::Values(S_INSERT_CASES[0], S_INSERT_CASES[6]),
	[](const ::testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
