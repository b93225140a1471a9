// The editor keeps its unsaved text in a recovery journal: every edit reaches
// the journal, which replays to what Save would write; a save discards it,
// Open over unsaved text and the editor's end keep it, and kept journals are
// offered with Recover, Later and Discard.
#include "editor_fixture.h"
#include "editor_gadget_internal.h"

#include "info_gadget.h"
#include "info_gadget_internal.h"
#include "recovery_journal.h"
#include "recovery_journal_internal.h"
#include "string_utils.h"

#include "scratch_files.h"

#include <chrono>
#include <ctime>
#include <functional>

#include <QTextCursor>

namespace {

using editor_test::EditorTest;

// Gives each test its own state folder and reads back the journal files the editor writes there;
// it also makes a few EditorTest helpers public so the edit lambdas in the table test, which get
// only a pointer to the fixture, can call them.
class EditorJournalTest : public EditorTest
{
public:
	using EditorTest::MarkByKeys;
	using EditorTest::TextWidget;
	using EditorTest::TypeText;

	Object *Editor()
	{
		return editor_p_;
	}

	// Waits until the editor's journal wrote everything handed to it.
	void FlushEditorJournal()
	{
		// Gets the journal pointer from the editor's instance data through its class; after
		// FlushRecoveryJournal returns, the folder can be checked at once without polling.
		MarkdownEditorData *med_p = static_cast<MarkdownEditorData *>(
			INST_DATA(editor_test::GetEditorClasses().ec_editor_p->mcc_Class, editor_p_));
		FlushRecoveryJournal(med_p->med_journal_p);
	}

	void TypeAtEnd(const std::string &text)
	{
		// Ctrl+End moves the cursor to the end of the whole document, so the text is appended
		// wherever the cursor was before.
		QTest::keyClick(TextWidget(), Qt::Key_End, Qt::ControlModifier);
		TypeText(text);
	}

protected:
	void SetUp() override
	{
		// A folder of its own for each test, set before the editor exists.
		state_ = std::make_unique<ScratchDirectory>();
		// Set before EditorTest::SetUp builds the editor, since folder_ below is derived from this
		// path; the last argument overwrites any value left by an earlier test.
		setenv("XDG_STATE_HOME", state_->Path().c_str(), 1);
		folder_ = state_->Path() + "/scrivlet/recovery";
		EditorTest::SetUp();
	}

	void TearDown() override
	{
		// The editor ends before its state folder is deleted; ending the editor can still keep a
		// journal there.
		EditorTest::TearDown();
		state_.reset();
	}

	std::vector<std::string> JournalFiles()
	{
		std::vector<std::string> found;
		// Before the first journal write the folder may not exist yet, which counts as no journals
		// rather than as an error.
		if (!std::filesystem::exists(folder_))
		{
			return found;
		}
		for (const std::string &name : ListDirectory(folder_))
		{
			// Keeps only names with at least one character before a ".journal" suffix; any other
			// file in the folder is skipped.
			if (name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0)
			{
				found.push_back(folder_ + "/" + name);
			}
		}
		return found;
	}

	// Waits (running the event loop, so the journal's timer fires) until the
	// one journal holds `expected`; false when it never does.
	bool WaitForJournal(const std::string &expected, RecoveredText *text_p,
		std::chrono::milliseconds limit = std::chrono::seconds(10))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end)
		{
			// qWait runs the event loop for 50 ms per pass, so the polling loop checks about every
			// 50 ms until the limit.
			QTest::qWait(50);
			std::vector<std::string> files = JournalFiles();
			// No file means nothing was written yet, and more than one would leave it unclear
			// which to read, so only a single journal is checked.
			if (files.size() != 1)
			{
				continue;
			}
			char reason[256];
			// A failed read just retries on the next pass; the reason is not reported.
			if (ReadRecoveryJournal(files[0].c_str(), text_p, reason, sizeof reason))
			{
				// The journal must be complete and replay to exactly the expected bytes; an older
				// or partial text is freed and the wait goes on, so on success the caller owns
				// *text_p and must free it.
				if (text_p->rt_complete_flag && BytesOf(*text_p) == expected)
				{
					return true;
				}
				FreeRecoveredText(text_p);
			}
		}
		return false;
	}

	// What Save would write for a journal's text: the text widget's own
	// export of its units with their codec.
	static std::string BytesOf(const RecoveredText &text)
	{
		// A throwaway text widget turns the recovered units back into file bytes with the
		// journal's encoding, line ends and BOM flag, the same export the editor uses below.
		Object *scratch_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
		TextEditorUnits units = {text.rt_units_p, text.rt_count, text.rt_codec.jc_encoding,
			text.rt_codec.jc_line_ends, text.rt_codec.jc_bom_flag};
		IDoMethod(scratch_p, MUIM_TextEditor_ImportUnits, &units);
		IPTR length = 0;
		char *bytes_p = reinterpret_cast<char *>(IDoMethod(scratch_p, MUIM_TextEditor_ExportBytes, &length));
		// A failed export gives a marker string that no expected text in these tests equals, so it
		// cannot pass as an empty file.
		std::string bytes = bytes_p ? std::string(bytes_p, length) : std::string("(not exportable)");
		FreeVec(bytes_p);
		MUI_DisposeObject(scratch_p);
		return bytes;
	}

	std::string ExportedBytes()
	{
		IPTR length = 0;
		// The live editor's bytes; unlike BytesOf, a failed export gives an empty string.
		char *bytes_p = reinterpret_cast<char *>(IDoMethod(editor_p_, MUIM_TextEditor_ExportBytes, &length));
		std::string bytes = bytes_p ? std::string(bytes_p, length) : std::string();
		FreeVec(bytes_p);
		return bytes;
	}

	bool ChangedMark()
	{
		// Reads the changed flag straight from the info gadget's instance data.
		InfoGadgetData *igd_p = InstData<InfoGadgetData>(editor_test::GetEditorClasses().ec_info_p->mcc_Class, info_p_);
		return igd_p->igd_changed != FALSE;
	}

	// A journal left by an earlier run of a document named `filename_s`:
	// ASCII `text` ("\n" between lines) typed into an empty document with
	// the line ends `line_ends`.
	std::string KeepJournal(const std::string &text, const char *filename_s,
		uint32 line_ends = MUIV_TextEditor_LineEnds_LF)
	{
		std::u16string units;
		for (char c : text)
		{
			// Each char is widened on its own, so only ASCII converts; "one\nrecovered\n" becomes
			// 14 units with U+2029 in place of both newlines.
			units.push_back(c == '\n' ? u'\u2029' : static_cast<char16_t>(c));
		}
		// A journal of its own, separate from the editor's: one edit at position 0 that replaces
		// nothing, flushed and then closed with TRUE, after which the file stays on disk for an
		// offer to find.
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		const JournalCodec codec = {MUIV_TextEditor_Encoding_UTF8, line_ends, FALSE};
		SetJournalFilename(journal_p, filename_s);
		RecordJournalEdit(journal_p, 0, 0, reinterpret_cast<const uint16 *>(units.data()), units.size(), &codec);
		FlushRecoveryJournal(journal_p);
		char *path_s = GetRecoveryJournalPath(journal_p);
		// A null path from the journal becomes an empty string.
		std::string path = path_s ? path_s : "";
		FreeCopiedString(path_s);
		CloseRecoveryJournal(journal_p, TRUE);
		return path;
	}

	std::unique_ptr<ScratchDirectory> state_;
	std::string folder_;
};

// One row of the table test; when ec_load_flag is false, ec_file is ignored and the edit runs on
// the empty new document.
struct EditCase
{
	const char *ec_label;
	std::string ec_file; // bytes of the file loaded first; none: a new document
	bool ec_load_flag;
	std::function<void(EditorJournalTest *)> ec_edit;
	std::string ec_expected; // what Save would write afterwards
};

TEST_F(EditorJournalTest, EditsReachTheJournalAndReplayToWhatSaveWouldWrite)
{
	// The megabyte of 'm' fills one line between "head\n" and "\ntail\n", so offsets 5 to 5 +
	// 1048576 select exactly that run.
	const std::string megabyte(1024 * 1024, 'm');
	// Sends a command string as a script would, so undo and redo take the command path.
	const auto command = [](EditorJournalTest *t, const char *command_s) {
		IDoMethod(t->Editor(), MUIM_TextEditor_ARexxCmd, command_s);
	};
	// The CRLF case shows a typed newline written as "\r\n" after the document's own line ends,
	// and the Latin-1 case shows typed UTF-8 written back in the file's single-byte encoding.
	const EditCase cases[] = {
		{"a new unnamed document", "", false, [](EditorJournalTest *t) { t->TypeText("fresh\ntext"); }, "fresh\ntext"},
		{"typing", "# Notes\n", true, [](EditorJournalTest *t) { t->TypeAtEnd("more words"); }, "# Notes\nmore words"},
		{"deleting", "abcdef", true,
			[](EditorJournalTest *t) {
				// Two Backspaces at the end remove "f" and "e", then Home and Delete remove "a",
				// which leaves "bcd".
				QTest::keyClick(t->TextWidget(), Qt::Key_End, Qt::ControlModifier);
				QTest::keyClick(t->TextWidget(), Qt::Key_Backspace);
				QTest::keyClick(t->TextWidget(), Qt::Key_Backspace);
				QTest::keyClick(t->TextWidget(), Qt::Key_Home);
				QTest::keyClick(t->TextWidget(), Qt::Key_Delete);
			},
			"bcd"},
		{"a 1 MB selection replaced", "head\n" + megabyte + "\ntail\n", true,
			[](EditorJournalTest *t) {
				QTextCursor cursor = t->TextWidget()->textCursor();
				cursor.setPosition(5);
				// The anchor sits after "head\n" and the selection spans the run of m's but
				// neither newline; typing "X" then replaces all of it.
				cursor.setPosition(5 + 1024 * 1024, QTextCursor::KeepAnchor);
				t->TextWidget()->setTextCursor(cursor);
				t->TypeText("X");
			},
			"head\nX\ntail\n"},
		{"formatting commands", "word\nline\n", true,
			[](EditorJournalTest *t) {
				t->MarkByKeys(0, 4);
				SetAttrs(t->Editor(), MEA_SurroundSelection, MEV_MDEditor_Bold, TAG_DONE);
				// After bolding, the text is "**word**\nline\n": the newline is at 8, so offset 9
				// is where "line" starts.
				t->MarkByKeys(9, 4);
				SetAttrs(t->Editor(), MEA_PrefixMarkedLines, MEV_MDEditor_H2, TAG_DONE);
			},
			"**word**\n## line\n"},
		{"undo and redo", "start\n", true,
			[command](EditorJournalTest *t) {
				t->TypeAtEnd("one");
				t->MarkByKeys(0, 5);
				SetAttrs(t->Editor(), MEA_SurroundSelection, MEV_MDEditor_Italic, TAG_DONE);
				// The first Undo takes back the italics on "start", the second takes back the
				// typed "one", and Redo brings "one" back.
				command(t, "Undo");
				command(t, "Undo");
				command(t, "Redo");
			},
			"start\none"},
		{"a CRLF document", "one\r\ntwo\r\n", true, [](EditorJournalTest *t) { t->TypeAtEnd("three\n"); }, "one\r\ntwo\r\nthree\r\n"},
		{"a Latin-1 document", "caf\xE9\n", true, [](EditorJournalTest *t) { t->TypeAtEnd("\xC3\xA9t\xC3\xA9"); }, "caf\xE9\n\xE9t\xE9"},
	};
	// Every case runs in the same editor; the Save As at the end of each pass removes the journal,
	// so the next case starts without one.
	for (const EditCase &c : cases)
	{
		SCOPED_TRACE(c.ec_label);
		std::string filename;
		if (c.ec_load_flag)
		{
			filename = PathIn("doc.md").string();
			WriteWholeFile(filename, c.ec_file);
			ASSERT_TRUE(LoadFile(filename.c_str()));
		}
		c.ec_edit(this);
		// The editor's export is checked first, so a failed journal check is not caused by the
		// edit itself.
		ASSERT_EQ(ExportedBytes(), c.ec_expected);
		RecoveredText text;
		ASSERT_TRUE(WaitForJournal(c.ec_expected, &text));
		if (c.ec_load_flag)
		{
			// A loaded document's journal names its file; a new document's has no name.
			ASSERT_NE(text.rt_filename_s, nullptr);
			EXPECT_EQ(text.rt_filename_s, filename);
			// The file itself is untouched until the user saves.
			EXPECT_EQ(ReadWholeFile(filename), c.ec_file);
		}
		else
		{
			EXPECT_EQ(text.rt_filename_s, nullptr);
		}
		FreeRecoveredText(&text);
		// The next case starts from its own document: this text is saved.
		const std::string saved = PathIn("saved.md").string();
		// Answers the file requester that Save As opens, so the save goes ahead without a dialog.
		recorder_->AnswerNextFileRequest(saved);
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
		// The flush makes sure the journal's removal has reached the disk before the folder is
		// checked.
		FlushEditorJournal();
		ASSERT_TRUE(JournalFiles().empty());
	}
}

TEST_F(EditorJournalTest, ASaveDiscardsTheJournalAndTheNextChangeBeginsANewOne)
{
	const std::string filename = PathIn("doc.md").string();
	WriteWholeFile(filename, "text\n");
	ASSERT_TRUE(LoadFile(filename.c_str()));
	TypeAtEnd("typed");
	RecoveredText text;
	ASSERT_TRUE(WaitForJournal("text\ntyped", &text));
	FreeRecoveredText(&text);

	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_EQ(ReadWholeFile(filename), "text\ntyped");
	// The empty folder is checked only after 700 ms of event loop have run following the save.
	QTest::qWait(700);
	EXPECT_TRUE(JournalFiles().empty());

	// After the save, one keystroke starts a new journal that still holds the whole text, not just
	// the "!".
	TypeAtEnd("!");
	ASSERT_TRUE(WaitForJournal("text\ntyped!", &text));
	FreeRecoveredText(&text);
}

TEST_F(EditorJournalTest, OpenOverUnsavedTextKeepsItWithTheLastKeystrokes)
{
	const std::string first = PathIn("first.md").string();
	const std::string second = PathIn("second.md").string();
	WriteWholeFile(first, "first\n");
	WriteWholeFile(second, "second\n");
	ASSERT_TRUE(LoadFile(first.c_str()));
	// No wait: Open right after typing must not lose the keystrokes.
	TypeAtEnd("unsaved");
	recorder_->AnswerNextFileRequest(second);
	// With the requester answered, MEM_Load replaces the document with the second file.
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_EQ(GetText(), "second\n");
	EXPECT_TRUE(recorder_->messages.empty()) << "nothing is asked";
	FlushEditorJournal();

	JournalEntry *entries_p = nullptr;
	// The replaced document's journal is listed as kept, under the first file's name.
	const size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	EXPECT_EQ(std::string(entries_p[0].je_filename_s), first);
	RecoveredText text;
	char reason[256];
	ASSERT_TRUE(ReadRecoveryJournal(entries_p[0].je_path_s, &text, reason, sizeof reason)) << reason;
	// The keystrokes typed just before Open are in it, although the test never waited.
	EXPECT_EQ(BytesOf(text), "first\nunsaved");
	FreeRecoveredText(&text);
	FreeJournalEntries(entries_p, count);
	EXPECT_EQ(ReadWholeFile(first), "first\n");
}

TEST_F(EditorJournalTest, TheEditorsEndKeepsUnsavedTextAndDropsSavedText)
{
	TypeText("never saved");
	// Closing and disposing the window ends the editor; the stored pointers are cleared too, so
	// nothing later uses the disposed objects.
	SetAttrs(window_p_, MUIA_Window_Open, FALSE, TAG_DONE);
	MUI_DisposeObject(window_p_);
	window_p_ = nullptr;
	s_window_p = nullptr;
	s_editor_p = nullptr;

	JournalEntry *entries_p = nullptr;
	const size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	// An unnamed document's kept journal has a null name.
	EXPECT_EQ(entries_p[0].je_filename_s, nullptr);
	RecoveredText text;
	char reason[256];
	ASSERT_TRUE(ReadRecoveryJournal(entries_p[0].je_path_s, &text, reason, sizeof reason));
	EXPECT_EQ(BytesOf(text), "never saved");
	FreeRecoveredText(&text);
	FreeJournalEntries(entries_p, count);
}

TEST_F(EditorJournalTest, RecoverPutsTheTextBackUnsavedWithItsName)
{
	// The document's file was deleted since; recovering must not make it.
	const std::string filename = PathIn("gone.md").string();
	// The CRLF codec is stored in the journal, so replay gives "\r\n" line ends.
	const std::string journal = KeepJournal("one\nrecovered\n", filename.c_str(), MUIV_TextEditor_LineEnds_CRLF);
	// Answer 1 picks Recover, the first of the three buttons checked below.
	recorder_->AnswerNextMessage(1);
	IDoMethod(editor_p_, MEM_OfferRecovery);

	ASSERT_EQ(recorder_->messages.size(), 1u);
	const RecordedMessage &message = recorder_->messages[0];
	EXPECT_EQ(message.title, "Recover Unsaved Text");
	EXPECT_EQ(message.buttons, "_Recover|_Discard|_Later");
	EXPECT_NE(message.body.find(filename), std::string::npos) << message.body;
	EXPECT_NE(message.body.find("Last change:"), std::string::npos) << message.body;

	EXPECT_EQ(ExportedBytes(), "one\r\nrecovered\r\n");
	EXPECT_EQ(ActiveFilename(), filename);
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + filename);
	EXPECT_TRUE(ChangedMark());
	EXPECT_FALSE(std::filesystem::exists(filename));
	// The text lives in this editor's journal now; the old one is gone.
	EXPECT_FALSE(std::filesystem::exists(journal));
	RecoveredText text;
	// The recovered text is now in this editor's own live journal.
	ASSERT_TRUE(WaitForJournal("one\r\nrecovered\r\n", &text));
	FreeRecoveredText(&text);

	// A plain Save writes to the recovered name and creates the deleted file again.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_EQ(ReadWholeFile(filename), "one\r\nrecovered\r\n");
}

TEST_F(EditorJournalTest, LaterKeepsDiscardDeletesAndAnUnnamedDocumentIsSaidSo)
{
	// With no filename, the offer must call the document unnamed.
	const std::string kept = KeepJournal("kept", nullptr);
	// Later: the last button, which Escape and the close button answer too.
	recorder_->AnswerNextMessage(0);
	IDoMethod(editor_p_, MEM_OfferRecovery);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_NE(recorder_->messages[0].body.find("an unnamed document"), std::string::npos);
	EXPECT_TRUE(std::filesystem::exists(kept));
	EXPECT_EQ(GetText(), "");

	// Answer 2 picks Discard: the kept file is deleted and nothing is loaded.
	recorder_->AnswerNextMessage(2);
	IDoMethod(editor_p_, MEM_OfferRecovery);
	EXPECT_EQ(recorder_->messages.size(), 2u);
	EXPECT_FALSE(std::filesystem::exists(kept));
	EXPECT_EQ(GetText(), "");

	// No answer is queued; with nothing kept, no message is shown at all.
	IDoMethod(editor_p_, MEM_OfferRecovery);
	EXPECT_EQ(recorder_->messages.size(), 2u) << "nothing left to offer";
}

TEST_F(EditorJournalTest, ADamagedJournalIsReportedNotRecovered)
{
	// "/x.md" is only a name stored in the journal; no such file is involved.
	const std::string path = KeepJournal("text", "/x.md");
	std::string bytes = ReadWholeFile(path);
	// One byte inside the file is flipped; the offer then shows an error instead of loading
	// anything.
	bytes[10] ^= 0x7F;
	WriteWholeFile(path, bytes);
	IDoMethod(editor_p_, MEM_OfferRecovery);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_EQ(recorder_->messages[0].title, "Recovery Error");
	EXPECT_EQ(GetText(), "");
}

TEST_F(EditorJournalTest, AJournalThatCannotBeWrittenIsToldOnceAndEditingGoesOn)
{
	// A plain file where the "scrivlet" folder belongs stops the recovery folder from being made,
	// so every journal write fails.
	WriteWholeFile(state_->Path() + "/scrivlet", "a file in the way");
	TypeText("abc");
	// The 1500 ms waits give the journal's timer time to try a write after each burst of typing;
	// two failed bursts still give one error.
	QTest::qWait(1500);
	TypeText("def");
	QTest::qWait(1500);
	size_t errors = 0;
	for (const RecordedMessage &message : recorder_->messages)
	{
		errors += message.title == "Recovery Error" ? 1 : 0;
	}
	EXPECT_EQ(errors, 1u);
	// Failed journal writes do not block or undo the typing.
	EXPECT_EQ(GetText(), "abcdef");

	// Writing works again: the journal follows.
	std::filesystem::remove(state_->Path() + "/scrivlet");
	TypeText("g");
	RecoveredText text;
	ASSERT_TRUE(WaitForJournal("abcdefg", &text));
	FreeRecoveredText(&text);
}

TEST_F(EditorJournalTest, AChangedFileDoesNotChangeTheRecoveredText)
{
	const std::string filename = PathIn("changed.md").string();
	KeepJournal("kept text\n", filename.c_str());
	WriteWholeFile(filename, "changed by another program\n");
	recorder_->AnswerNextMessage(1);
	IDoMethod(editor_p_, MEM_OfferRecovery);
	EXPECT_EQ(ExportedBytes(), "kept text\n");
	EXPECT_EQ(ActiveFilename(), filename);
	EXPECT_TRUE(ChangedMark());
	EXPECT_EQ(ReadWholeFile(filename), "changed by another program\n");
}

TEST_F(EditorJournalTest, ATornJournalIsRecoveredUpToTheTearAndSaysSo)
{
	// A journal with a log: its last entry torn off half-way.
	TypeText("kept");
	// Flushing after each burst gives two separate writes, so cutting the file's end damages only
	// the later one.
	FlushEditorJournal();
	TypeText(" and more");
	FlushEditorJournal();
	const std::vector<std::string> files = JournalFiles();
	ASSERT_EQ(files.size(), 1u);
	const std::string whole = ReadWholeFile(files[0]);
	SetAttrs(window_p_, MUIA_Window_Open, FALSE, TAG_DONE);
	MUI_DisposeObject(window_p_);
	window_p_ = nullptr;
	s_window_p = nullptr;
	s_editor_p = nullptr;
	// The file is cut only after the editor has ended, leaving the journal kept.
	WriteWholeFile(files[0], whole.substr(0, whole.size() - 7));
	// A new editor, as the next start makes.
	recorder_.reset();
	// Calling EditorTest::SetUp instead of this fixture's SetUp keeps state_ and the environment,
	// so the new editor sees the old folder.
	EditorTest::SetUp();

	recorder_->AnswerNextMessage(1);
	IDoMethod(editor_p_, MEM_OfferRecovery);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	EXPECT_NE(recorder_->messages[0].body.find("damaged and is missing"), std::string::npos) << recorder_->messages[0].body;
	// Only "kept" comes back, since " and more" was in the torn entry.
	EXPECT_EQ(ExportedBytes(), "kept");
	EXPECT_TRUE(ChangedMark());
}

TEST_F(EditorJournalTest, TheJournalOfARunningEditorIsNeverOffered)
{
	TypeText("still being edited");
	FlushEditorJournal();
	ASSERT_EQ(JournalFiles().size(), 1u);
	// This editor holds its journal's lock: an offer here (as another
	// instance would make) finds nothing.
	IDoMethod(editor_p_, MEM_OfferRecovery);
	EXPECT_TRUE(recorder_->messages.empty());
	JournalEntry *entries_p = nullptr;
	// Listing, as well as offering, skips a journal whose editor is still running.
	EXPECT_EQ(ListKeptJournals(&entries_p), 0u);
	EXPECT_EQ(JournalFiles().size(), 1u);
}

} // namespace
