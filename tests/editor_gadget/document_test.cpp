// Load, Save and Convert through the real widget, with file requests answered
// from a script and every message requester recorded. The browser hand-over
// is recorded through the file layer's URL handler hook, so nothing starts.
#include "editor_fixture.h"
#include "info_gadget_internal.h"
#include "prefs.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "dos_internal.h"
#include "exec_internal.h"
#include "platform/requester.h"
#include "url_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <vector>

namespace {

using editor_test::EditorTest;
using editor_test::ReadWholeFile;
using editor_test::WriteWholeFile;

class DocumentTest : public EditorTest
{
protected:
	// Each test gets its own preferences record, handed to the editor before the test body runs;
	// conversions read it from there.
	void SetUp() override
	{
		EditorTest::SetUp();
		prefs_p_ = AllocateMDPrefs();
		ASSERT_NE(prefs_p_, nullptr);
		SetAttrs(editor_p_, MEA_Prefs, prefs_p_, TAG_DONE);
	}
	// The base teardown runs first, while prefs_p_ is still valid, and only then is the record
	// freed.
	void TearDown() override
	{
		EditorTest::TearDown();
		FreeMDPrefs(prefs_p_);
	}

	// Loads `bytes` from a new file `name` through the Open command.
	std::filesystem::path LoadNewFile(const std::string &name, const std::string &bytes)
	{
		// The next file request is answered with this path, so MEM_Load reads the file without a
		// real requester.
		std::filesystem::path path = PathIn(name);
		WriteWholeFile(path, bytes);
		recorder_->AnswerNextFileRequest(path.string());
		IDoMethod(editor_p_, MEM_Load);
		return path;
	}

	// Types at the end of the text as a user does.
	void TypeAtEnd(const std::string &text)
	{
		// Ctrl+End moves the cursor to the end of the whole text, not just of the current line,
		// before typing.
		QTest::keyClick(TextWidget(), Qt::Key_End, Qt::ControlModifier);
		TypeText(text);
	}

	bool ChangedMark()
	{
		// Reads the info gadget's instance data directly. igd_changed is nonzero while the text
		// has edits that are not yet saved: the tests see it set after typing and cleared after a
		// save.
		InfoGadgetData *igd_p = InstData<InfoGadgetData>(editor_test::GetEditorClasses().ec_info_p->mcc_Class, info_p_);
		return igd_p->igd_changed != FALSE;
	}

	std::set<std::string> FilesInDir()
	{
		std::set<std::string> names;
		// Collects names only, not paths; subdirectories count as entries too.
		for (const auto &entry : std::filesystem::directory_iterator(dir_))
		{
			names.insert(entry.path().filename().string());
		}
		return names;
	}

	IPTR Convert()
	{
		// MEM_Convert gives 0 when no HTML text could be made (save refused, conversion or export
		// failed) and TRUE once it exists, even when writing the HTML file or opening the browser
		// then fails.
		return IDoMethod(editor_p_, MEM_Convert);
	}

	MDPrefs *prefs_p_ = nullptr;
	// ur_calls records each URL handler call in order, and ur_check_result and ur_open_result set
	// what the check and the open answer.
	URLRecorder url_;
};

// Compares all four recorded parts of a requester; every message checked this way has a single Ok
// button.
void ExpectMessage(const RecordedMessage &m, const char *title_s, const std::string &body, uint32 image)
{
	EXPECT_EQ(m.title, title_s);
	EXPECT_EQ(m.body, body);
	EXPECT_EQ(m.buttons, "_Ok");
	EXPECT_EQ(m.image, image);
}

// ---- Load ------------------------------------------------------------------

TEST_F(DocumentTest, LoadShowsTheFileAndNamesTheWindow)
{
	std::filesystem::path path = LoadNewFile("doc.md", "# Title\n\nSome text.\n");
	ASSERT_EQ(recorder_->file_requests.size(), 1u);
	EXPECT_EQ(recorder_->file_requests[0].title, "Load Markdown file");
	EXPECT_FALSE(recorder_->file_requests[0].save_mode);
	// With no active file, the requester starts with no name.
	EXPECT_EQ(recorder_->file_requests[0].initial_file, "");
	EXPECT_EQ(GetText(), "# Title\n\nSome text.\n");
	EXPECT_EQ(ActiveFilename(), path.string());
	// The title is the program name, " - " and the path as it was loaded.
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + path.string());
	EXPECT_TRUE(recorder_->messages.empty());
}

TEST_F(DocumentTest, CancelledLoadChangesNothing)
{
	SetText("keep me");
	// An empty answer acts as a cancelled requester.
	recorder_->AnswerNextFileRequest(std::nullopt);
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_EQ(GetText(), "keep me");
	// No name and the bare title: a cancelled load leaves the fresh editor as it was.
	EXPECT_FALSE(HasActiveFilename());
	EXPECT_EQ(WindowTitle(), "Scrivlet");
	EXPECT_TRUE(recorder_->messages.empty());
}

TEST_F(DocumentTest, LoadOfAMissingFileKeepsTextAndName)
{
	std::filesystem::path path = LoadNewFile("doc.md", "first");
	recorder_->AnswerNextFileRequest(PathIn("missing.md").string());
	// A failed load keeps the text, name and title of doc.md.
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_EQ(GetText(), "first");
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + path.string());
}

// ---- Save ------------------------------------------------------------------

TEST_F(DocumentTest, SaveWithANameWritesWithoutAsking)
{
	std::filesystem::path path = LoadNewFile("doc.md", "line");
	TypeAtEnd(" more");
	// With an active name, Save writes straight to that file.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_EQ(recorder_->file_requests.size(), 1u); // only the load asked
	EXPECT_EQ(ReadWholeFile(path), "line more");
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + path.string());
	EXPECT_TRUE(recorder_->messages.empty());
}

TEST_F(DocumentTest, SaveWithoutANameAsksAndMakesItActive)
{
	SetText("new text");
	std::filesystem::path path = PathIn("new.md");
	recorder_->AnswerNextFileRequest(path.string());
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	ASSERT_EQ(recorder_->file_requests.size(), 1u);
	EXPECT_EQ(recorder_->file_requests[0].title, "Save Markdown file");
	EXPECT_TRUE(recorder_->file_requests[0].save_mode);
	EXPECT_EQ(recorder_->file_requests[0].initial_file, "");
	// The text was set without any file, so it reaches the disk only through this save.
	EXPECT_EQ(ReadWholeFile(path), "new text");
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + path.string());
}

TEST_F(DocumentTest, SaveAsWritesTheNewFileAndRetitles)
{
	std::filesystem::path old_path = LoadNewFile("old.md", "old");
	TypeAtEnd(" and new");
	std::filesystem::path new_path = PathIn("new.md");
	recorder_->AnswerNextFileRequest(new_path.string());
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	ASSERT_EQ(recorder_->file_requests.size(), 2u);
	EXPECT_EQ(recorder_->file_requests[1].title, "Save Markdown file");
	EXPECT_TRUE(recorder_->file_requests[1].save_mode);
	// Save As opens the requester at the active file's full path.
	EXPECT_EQ(recorder_->file_requests[1].initial_file, old_path.string());
	EXPECT_EQ(ReadWholeFile(new_path), "old and new");
	// The old file keeps its text: Save As writes only under the new name.
	EXPECT_EQ(ReadWholeFile(old_path), "old");
	EXPECT_EQ(ActiveFilename(), new_path.string());
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + new_path.string());
}

TEST_F(DocumentTest, CancelledSaveAsWritesNothingAndSaysNothing)
{
	std::filesystem::path path = LoadNewFile("doc.md", "text");
	TypeAtEnd("!");
	recorder_->AnswerNextFileRequest(std::nullopt);
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	EXPECT_EQ(ReadWholeFile(path), "text");
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_TRUE(recorder_->messages.empty());
	// Still changed, since nothing was written.
	EXPECT_TRUE(ChangedMark());
}

TEST_F(DocumentTest, FailedSaveAsShowsSaveErrorAndKeepsTheName)
{
	std::filesystem::path path = LoadNewFile("doc.md", "text");
	TypeAtEnd("!");
	ASSERT_TRUE(ChangedMark());
	// A file inside a directory that does not exist cannot be written.
	std::string unwritable = PathIn("no-such-dir/copy.md").string();
	recorder_->AnswerNextFileRequest(unwritable);
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Save Error", "Failed to save file: " + unwritable, REQIMAGE_ERROR);
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + path.string());
	// The name, the title and the changed mark stay those of doc.md, because the save failed.
	EXPECT_TRUE(ChangedMark());
	EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(DocumentTest, FailedSaveToTheActiveFileShowsSaveError)
{
	std::filesystem::create_directory(PathIn("sub"));
	std::filesystem::path path = LoadNewFile("sub/doc.md", "text");
	// The file's directory is removed after the load, so the save to the active name has to fail.
	std::filesystem::remove_all(PathIn("sub"));
	TypeAtEnd("!");
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Save Error", "Failed to save file: " + path.string(), REQIMAGE_ERROR);
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_TRUE(ChangedMark());
}

// A file with a second hard link is written over in place. When that fails
// part-way and the old text cannot be written back either, the old text is
// whole only in the copy kept beside the file: the message names it, and a
// later save that fails for another reason does not name it again.
int FailWritingNewAndRestoring(uint32 step, uint64)
{
	// Fault hook for the file replacement steps: it returns EIO for writing the new text and for
	// writing the old text back, and 0 (no fault) for every other step. The second argument is not
	// used.
	return step == FRS_WRITE_NEW || step == FRS_RESTORE_OLD ? EIO : 0;
}

TEST_F(DocumentTest, FailedInPlaceSaveNamesTheKeptCopy)
{
	std::filesystem::path path = LoadNewFile("doc.md", "old text\n");
	std::filesystem::create_hard_link(path, PathIn("link.md"));
	TypeAtEnd("new ");
	// The hook is cleared right after the save, so the Save As that follows runs without faults.
	SetFileReplacementFaultHook(FailWritingNewAndRestoring);
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	SetFileReplacementFaultHook(nullptr);
	// The kept copy is the file's name with "~" appended.
	const std::string copy = path.string() + "~";
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Save Error",
		"Failed to save file: " + path.string() + "\nIts old contents are kept in: " + copy, REQIMAGE_ERROR);
	EXPECT_EQ(ReadWholeFile(copy), "old text\n");
	EXPECT_TRUE(ChangedMark());

	std::filesystem::path unwritable = PathIn("no-such-dir/copy.md");
	recorder_->AnswerNextFileRequest(unwritable.string());
	// This second save fails only because its directory is missing, so its message has no line
	// about a kept copy.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	ASSERT_EQ(recorder_->messages.size(), 2u);
	ExpectMessage(recorder_->messages[1], "Save Error", "Failed to save file: " + unwritable.string(), REQIMAGE_ERROR);
}

// ---- Documents as bytes ----------------------------------------------------------

// A document loaded and saved without an edit goes back to disk exactly as
// it came, whatever its line ends and character set.
class ExactSaveTest : public DocumentTest, public ::testing::WithParamInterface<std::pair<const char *, std::string>>
{
};

TEST_P(ExactSaveTest, UneditedDocumentIsSavedByteForByte)
{
	// second holds the bytes; first only names the case.
	const std::string &bytes = GetParam().second;
	std::filesystem::path path = LoadNewFile("doc.md", bytes);
	// Gone, so that only the save can bring the bytes back.
	std::filesystem::remove(path);
	// A save with no edit: the bytes written must be exactly those loaded, CR LF, lone CR,
	// byte-order mark and Latin-1 bytes included.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_EQ(ReadWholeFile(path), bytes);
	EXPECT_TRUE(recorder_->messages.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, ExactSaveTest, ::testing::Values(
	std::make_pair("LineFeeds", std::string("# a\n\nb\n")),
	std::make_pair("CarriageReturnLineFeeds", std::string("# a\r\n\r\nb\r\n")),
	std::make_pair("MixedLineEnds", std::string("a\r\nb\nc\rd")),
	std::make_pair("ByteOrderMark", std::string("\xEF\xBB\xBF# caf\xC3\xA9\n")),
	std::make_pair("Latin1", std::string("caf\xE9 cr\xE8me\n")),
	std::make_pair("Empty", std::string())),
	[](const auto &info) { return std::string(info.param.first); });
// clang-format on

// A file with a zero byte cannot travel as text: it is not loaded, so no
// later save can write a shortened text over it.
TEST_F(DocumentTest, FileWithAZeroByteIsNotLoaded)
{
	SetText("keep me");
	std::filesystem::path path = PathIn("binary.md");
	// A std::string with an explicit length of 7 keeps the zero byte at index 3; a plain literal
	// would stop at it.
	WriteWholeFile(path, std::string("abc\0def", 7));
	recorder_->AnswerNextFileRequest(path.string());
	IDoMethod(editor_p_, MEM_Load);
	// The earlier text stays and no name is taken, and the file on disk is not touched.
	EXPECT_EQ(GetText(), "keep me");
	EXPECT_FALSE(HasActiveFilename());
	EXPECT_EQ(ReadWholeFile(path), std::string("abc\0def", 7));
}

// Makes a directory the current one while it lives.
class InDirectory
{
public:
	// The current directory is saved before it is changed, so the destructor can go back to it.
	explicit InDirectory(const std::filesystem::path &path) : previous_(std::filesystem::current_path())
	{
		std::filesystem::current_path(path);
	}
	~InDirectory()
	{
		// The error_code overload does not throw, so the destructor cannot throw even when the old
		// directory is gone.
		std::error_code ignored;
		std::filesystem::current_path(previous_, ignored);
	}
	// A copy would change back a second time when it is destroyed.
	InDirectory(const InDirectory &) = delete;
	InDirectory &operator=(const InDirectory &) = delete;

private:
	std::filesystem::path previous_;
};

// A name the user picks is a path, whatever it looks like: a name that the
// file layer's own devices use is a file in a folder of that name. Opening
// it reads the file and nothing reaches the browser; Save and Convert write
// beside it, and only the converted HTML file is handed to the browser.
TEST_F(DocumentTest, NamesLikeDevicesAreOpenedAsFiles)
{
	// Every name below is resolved against dir_ while here lives.
	InDirectory here(dir_);
	// A relative path after the prefix, a bare device-like name, a lower-case prefix, and an
	// absolute-looking path after the prefix; none begins with '/', so each is a relative path
	// under dir_.
	const char *const names[] = {"URL:file=sub/evil.md", "URL:NIL:", "url:file=low.md", "URL:file=/etc/passwd"};
	for (const char *name_s : names)
	{
		SCOPED_TRACE(name_s);
		// dir_ / name keeps the whole name relative: "URL:file=/etc/passwd" becomes the folders
		// "URL:file=" and "etc" under dir_, and create_directories makes them.
		const std::filesystem::path file = dir_ / name_s;
		std::filesystem::create_directories(file.parent_path());
		WriteWholeFile(file, std::string("# From ") + name_s + "\n");
		recorder_->AnswerNextFileRequest(std::string(name_s));
		IDoMethod(editor_p_, MEM_Load);
		EXPECT_EQ(GetText(), std::string("# From ") + name_s + "\n");
		// The active name is the name as given, not an absolute path.
		EXPECT_EQ(ActiveFilename(), name_s);
	}
	EXPECT_TRUE(recorder_->messages.empty());
	// Loading never calls the URL handler.
	EXPECT_TRUE(url_.ur_calls.empty());

	TypeAtEnd("more\n");
	// The last name loaded is the active one, so the save writes into dir_/URL:file=/etc.
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_EQ(ReadWholeFile(dir_ / "URL:file=/etc/passwd"), "# From URL:file=/etc/passwd\nmore\n");
	EXPECT_EQ(Convert(), static_cast<IPTR>(TRUE));
	EXPECT_TRUE(recorder_->messages.empty());
	EXPECT_NE(ReadWholeFile(dir_ / "URL:file=/etc/passwd.html").find("<h1>From URL:file=/etc/passwd</h1>"), std::string::npos);
	ASSERT_EQ(url_.ur_paths.size(), 1u);
	// The only path handed to the browser is the HTML file beside the Markdown file, made absolute
	// from the current directory, which is dir_.
	EXPECT_EQ(url_.ur_paths[0], (std::filesystem::current_path() / "URL:file=/etc/passwd.html").string());
}

// Paths as long as the system takes them load; a longer one from the file
// requester is not silently dropped.
TEST_F(DocumentTest, LongPathsLoadAndTooLongOnesAreExplained)
{
	std::string drawer = dir_.string();
	while (drawer.size() < 2990)
	{
		// Adds "/" and up to 200 'd's at a time until the directory path is exactly 2990 bytes.
		// Each step takes the smaller of 200 and what is left less one byte for the slash; "/long
		// name.md" then adds 13, which makes 3003.
		drawer += "/" + std::string(std::min<size_t>(200, 2990 - drawer.size() - 1), 'd');
	}
	std::filesystem::create_directories(drawer);
	const std::filesystem::path path = drawer + "/long name.md";
	ASSERT_EQ(path.string().size(), 3003u);
	WriteWholeFile(path, "# Far away\n");
	recorder_->AnswerNextFileRequest(path.string());
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_EQ(GetText(), "# Far away\n");
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_TRUE(recorder_->messages.empty());

	// 2990 + 1 + 1200 + 9 = 4200 bytes, which is more than the load takes.
	const std::string too_long = drawer + "/" + std::string(1200, 'f') + "/other.md";
	recorder_->AnswerNextFileRequest(too_long);
	IDoMethod(editor_p_, MEM_Load);
	EXPECT_EQ(GetText(), "# Far away\n");
	EXPECT_EQ(ActiveFilename(), path.string());
	ASSERT_EQ(recorder_->messages.size(), 1u);
	// The message names only the last part of the path.
	ExpectMessage(recorder_->messages[0], "Application Error", "The path of this file is longer than the system allows:\nother.md", REQIMAGE_ERROR);
}

// A character typed into a Latin-1 document that Latin-1 cannot hold makes
// the text unsaveable as it stands: the save says so and the file stays.
TEST_F(DocumentTest, UnencodableCharacterInALatin1DocumentFailsTheSaveVisibly)
{
	// The file holds é as the single byte E9, which is not valid UTF-8. The typed text is given as
	// UTF-8 (è as C3 A8), and the save writes è as the single byte E8.
	std::filesystem::path path = LoadNewFile("latin1.md", "caf\xE9\n");
	TypeAtEnd("cr\xC3\xA8me");
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	ASSERT_TRUE(recorder_->messages.empty());
	EXPECT_EQ(ReadWholeFile(path), "caf\xE9\ncr\xE8me");
	// After typing these three bytes the save must fail, and the file must keep the bytes of the
	// last successful save.
	TypeText("\xE2\x82\xAC");
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Save Error", "Failed to save file: " + path.string(), REQIMAGE_ERROR);
	EXPECT_EQ(ReadWholeFile(path), "caf\xE9\ncr\xE8me");
	EXPECT_EQ(ActiveFilename(), path.string());
	EXPECT_TRUE(ChangedMark());
}

// ---- Another program's change ---------------------------------------------------

void ExpectFileChangedQuestion(const RecordedMessage &m, const std::string &name)
{
	// Besides the title and text, the question has two buttons, Overwrite and Cancel, and shows a
	// warning image.
	EXPECT_EQ(m.title, "File Changed");
	EXPECT_EQ(m.body, "The file \"" + name + "\" was changed on disk since it was loaded or saved.\nOverwrite it?");
	EXPECT_EQ(m.buttons, "_Overwrite|_Cancel");
	EXPECT_EQ(m.image, static_cast<uint32>(REQIMAGE_WARNING));
}

// A save that would write over another program's change asks first, for
// each kind of change: Cancel writes nothing and says nothing more,
// Overwrite saves, and the file as saved is the editor's again.
TEST_F(DocumentTest, SaveOverAFileChangedOnDiskAsksFirst)
{
	// One outside change: its name, a function that makes it to the file, and the text it leaves
	// there.
	struct Change
	{
		const char *c_name_s;
		void (*c_apply)(const std::filesystem::path &path);
		std::string c_other; // what the other program left
	};
	// The first change only writes other text. The second writes other text and then sets the
	// modification time back to the one seen before, but with other nanoseconds. The third gives a
	// new file the times seen before and renames it over the path, so the path names another file.
	const Change changes[] = {
		{"longer", [](const std::filesystem::path &path) { WriteWholeFile(path, "theirs, longer"); }, "theirs, longer"},
		{"same size, later", [](const std::filesystem::path &path) {
			 struct stat status = {};
			 ASSERT_EQ(stat(path.c_str(), &status), 0);
			 WriteWholeFile(path, "theirs");
			 // times[0] keeps the access time, and times[1] is the earlier modification time with
			 // its nanoseconds raised by one, wrapping at a full second: 999999999 becomes 0.
			 decltype(stat::st_atim) times[2] = {status.st_atim, status.st_mtim};
			 times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
			 ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
		 },
			"theirs"},
		{"same size and time, another file", [](const std::filesystem::path &path) {
			 struct stat status = {};
			 ASSERT_EQ(stat(path.c_str(), &status), 0);
			 const std::filesystem::path other = path.string() + ".new";
			 WriteWholeFile(other, "theirs");
			 // The other file gets the original access and modification times before it takes the
			 // path's place.
			 const decltype(stat::st_atim) times[2] = {status.st_atim, status.st_mtim};
			 ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
			 std::filesystem::rename(other, path);
		 },
			"theirs"},
	};
	for (const Change &change : changes)
	{
		SCOPED_TRACE(change.c_name_s);
		// Cleared each round, so every change's count starts at zero.
		recorder_->messages.clear();
		// Writes doc.md again with "mine!", so each change starts from a freshly loaded file.
		std::filesystem::path path = LoadNewFile("doc.md", "mine!");
		TypeAtEnd("?");
		change.c_apply(path);

		// 0 answers the last button, Cancel: nothing is written and the mark stays.
		recorder_->AnswerNextMessage(0);
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		ASSERT_EQ(recorder_->messages.size(), 1u);
		ExpectFileChangedQuestion(recorder_->messages[0], path.string());
		EXPECT_EQ(ReadWholeFile(path), change.c_other);
		EXPECT_TRUE(ChangedMark());
		EXPECT_EQ(ActiveFilename(), path.string());

		// 1 answers the first button, Overwrite.
		recorder_->AnswerNextMessage(1);
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		ASSERT_EQ(recorder_->messages.size(), 2u);
		ExpectFileChangedQuestion(recorder_->messages[1], path.string());
		EXPECT_EQ(ReadWholeFile(path), "mine!?");
		EXPECT_FALSE(ChangedMark());

		// What the editor wrote itself is no change.
		TypeAtEnd("!");
		// No new question here: the file as saved counts as the editor's own, so a save over it
		// asks nothing.
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		EXPECT_EQ(recorder_->messages.size(), 2u);
		EXPECT_EQ(ReadWholeFile(path), "mine!?!");
	}
}

// Only the file the editor last read or wrote is watched: saving as
// another file asks nothing, until that file is the one the editor wrote.
TEST_F(DocumentTest, SaveAsOverAChangedFileAsksOnlyForTheFileTheEditorKnows)
{
	std::filesystem::path path = LoadNewFile("doc.md", "mine");
	WriteWholeFile(PathIn("other.md"), "someone else's");
	// A file the editor never read or wrote: saving as it asks nothing.
	recorder_->AnswerNextFileRequest(PathIn("other.md").string());
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	EXPECT_TRUE(recorder_->messages.empty());
	EXPECT_EQ(ReadWholeFile(PathIn("other.md")), "mine");
	EXPECT_EQ(ActiveFilename(), PathIn("other.md").string());

	// Now it is the file the editor wrote; Save As to it after a change asks.
	WriteWholeFile(PathIn("other.md"), "changed again");
	recorder_->AnswerNextFileRequest(PathIn("other.md").string());
	// Cancel is answered: other.md keeps the outside text and doc.md keeps its own.
	recorder_->AnswerNextMessage(0);
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_SaveAs);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectFileChangedQuestion(recorder_->messages[0], PathIn("other.md").string());
	EXPECT_EQ(ReadWholeFile(PathIn("other.md")), "changed again");
	EXPECT_EQ(ReadWholeFile(path), "mine");
}

// ---- The active name ---------------------------------------------------------

TEST_F(DocumentTest, SameFilenameTwiceRetitlesOnce)
{
	int retitles = 0;
	struct Hook counter = {};
	// Counts how many times the window title is set; h_Data points at retitles.
	counter.h_Entry = [](struct Hook *hook_p, APTR, APTR) -> IPTR {
		++*static_cast<int *>(hook_p->h_Data);
		return 0;
	};
	counter.h_Data = &retitles;
	IDoMethod(window_p_, MUIM_Notify, MUIA_Window_Title, MUIV_EveryTime, MUIV_Notify_Self, 2, MUIM_CallHook, &counter);
	std::string name = PathIn("a.md").string();
	SetAttrs(editor_p_, MEA_Filename, name.c_str(), TAG_DONE);
	// Setting the same name again must not set the title again.
	SetAttrs(editor_p_, MEA_Filename, name.c_str(), TAG_DONE);
	EXPECT_EQ(retitles, 1);
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + name);
	// Case matters: a name that differs only in case is another file.
	std::string upper = PathIn("A.md").string();
	// A name that differs only in case counts as new, so retitles becomes 2.
	SetAttrs(editor_p_, MEA_Filename, upper.c_str(), TAG_DONE);
	EXPECT_EQ(retitles, 2);
	// The notify is removed before counter and retitles go out of scope.
	IDoMethod(window_p_, MUIM_KillNotify, MUIA_Window_Title);
}

TEST_F(DocumentTest, EditorKeepsItsOwnCopyOfTheName)
{
	std::string name = PathIn("a.md").string();
	std::vector<char> buffer(name.begin(), name.end());
	buffer.push_back('\0');
	SetAttrs(editor_p_, MEA_Filename, buffer.data(), TAG_DONE);
	// The buffer the name came from is changed after the set; ActiveFilename must still give the
	// old name, so the editor holds its own copy.
	buffer[buffer.size() - 2] = 'x';
	EXPECT_EQ(ActiveFilename(), name);
}

TEST_F(DocumentTest, NullFilenameForgetsTheNameButKeepsTheTitle)
{
	std::string name = PathIn("a.md").string();
	SetAttrs(editor_p_, MEA_Filename, name.c_str(), TAG_DONE);
	// A null name clears the active name but does not reset the title.
	SetAttrs(editor_p_, MEA_Filename, static_cast<const char *>(nullptr), TAG_DONE);
	EXPECT_FALSE(HasActiveFilename());
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + name);
}

TEST_F(DocumentTest, FilenameCopyFailureShowsApplicationError)
{
	std::string first = PathIn("first.md").string();
	SetAttrs(editor_p_, MEA_Filename, first.c_str(), TAG_DONE);
	// Every allocation is refused while the hook is set, so copying the second name fails.
	SetAllocFaultHook([](size_t) -> BOOL { return FALSE; });
	std::string second = PathIn("second.md").string();
	SetAttrs(editor_p_, MEA_Filename, second.c_str(), TAG_DONE);
	SetAllocFaultHook(nullptr);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Application Error", "Failed to set active filename for editor", REQIMAGE_ERROR);
	// The first name and its title stay when the copy fails.
	EXPECT_EQ(ActiveFilename(), first);
	EXPECT_EQ(WindowTitle(), "Scrivlet - " + first);
}

// ---- Convert -----------------------------------------------------------------

TEST_F(DocumentTest, ConvertOfANewDocumentSavesFirstThenConverts)
{
	SetText("# Heading\n");
	std::filesystem::path path = PathIn("doc.md");
	recorder_->AnswerNextFileRequest(path.string());
	// Without an active file, Convert first asks for a save name; the HTML file takes the full
	// Markdown name plus ".html".
	EXPECT_EQ(Convert(), static_cast<IPTR>(TRUE));
	ASSERT_EQ(recorder_->file_requests.size(), 1u);
	EXPECT_EQ(recorder_->file_requests[0].title, "Save Markdown file");
	EXPECT_EQ(ReadWholeFile(path), "# Heading\n");
	std::string html = ReadWholeFile(PathIn("doc.md.html"));
	EXPECT_EQ(html.rfind("<html>\n", 0), 0u);
	EXPECT_NE(html.find("<h1>Heading</h1>"), std::string::npos);
	EXPECT_TRUE(recorder_->messages.empty());
	ASSERT_EQ(url_.ur_calls.size(), 2u);
	EXPECT_EQ(url_.ur_calls[0].ho_action, static_cast<uint32>(URLA_CHECK));
	EXPECT_EQ(url_.ur_calls[1].ho_action, static_cast<uint32>(URLA_OPEN));
	EXPECT_EQ(url_.ur_calls[1].ho_path, PathIn("doc.md.html").string());
	EXPECT_EQ(url_.ur_calls[1].ho_url, "file://" + PathIn("doc.md.html").string());
}

TEST_F(DocumentTest, CancelledSaveBeforeConvertWarnsAndWritesNothing)
{
	SetText("# Heading\n");
	recorder_->AnswerNextFileRequest(std::nullopt);
	EXPECT_EQ(Convert(), 0u);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Conversion problem", "You need to save the Markdown file before you can convert it", REQIMAGE_WARNING);
	// The directory stays empty: neither Markdown nor HTML was written.
	EXPECT_TRUE(FilesInDir().empty());
	EXPECT_TRUE(url_.ur_calls.empty());
}

TEST_F(DocumentTest, FailedSaveBeforeConvertTellsBothAndWritesNothing)
{
	SetText("# Heading\n");
	std::string unwritable = PathIn("no-such-dir/doc.md").string();
	recorder_->AnswerNextFileRequest(unwritable);
	EXPECT_EQ(Convert(), 0u);
	// Two messages, in order: the save's error, then the conversion's warning.
	ASSERT_EQ(recorder_->messages.size(), 2u);
	ExpectMessage(recorder_->messages[0], "Save Error", "Failed to save file: " + unwritable, REQIMAGE_ERROR);
	ExpectMessage(recorder_->messages[1], "Conversion problem", "You need to save the Markdown file before you can convert it", REQIMAGE_WARNING);
	EXPECT_TRUE(FilesInDir().empty());
	EXPECT_TRUE(url_.ur_calls.empty());
}

TEST_F(DocumentTest, ConvertingTwiceOverwritesTheSameHTMLFile)
{
	LoadNewFile("doc.md", "first version\n");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	TypeAtEnd("second version\n");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	EXPECT_EQ(FilesInDir(), (std::set<std::string>{"doc.md", "doc.md.html"}));
	std::string html = ReadWholeFile(PathIn("doc.md.html"));
	// The whole text is one paragraph now; "first version</p>" must be gone, which shows the HTML
	// file was written whole and not appended to.
	EXPECT_NE(html.find("<p>first version\nsecond version</p>"), std::string::npos);
	EXPECT_EQ(html.find("first version</p>"), std::string::npos);
	EXPECT_TRUE(recorder_->messages.empty());
}

TEST_F(DocumentTest, ConvertTakesUnsavedEditsAndLeavesTheMarkdownFileAlone)
{
	std::filesystem::path path = LoadNewFile("doc.md", "# Old\n");
	TypeAtEnd("*edited*");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	// Convert works from the text in the editor, not from the file, so the file still holds the
	// loaded text.
	EXPECT_EQ(ReadWholeFile(path), "# Old\n");
	std::string html = ReadWholeFile(PathIn("doc.md.html"));
	EXPECT_NE(html.find("<em>edited</em>"), std::string::npos);
	// The document is still as changed as before: nothing was saved.
	EXPECT_TRUE(ChangedMark());
}

struct HTMLNameCase
{
	// The Markdown file's name, and the HTML name expected beside it.
	const char *hn_markdown_name;
	const char *hn_html_name;
};

class HTMLNameTest : public DocumentTest, public ::testing::WithParamInterface<HTMLNameCase>
{
};

TEST_P(HTMLNameTest, HTMLFileIsTheFullNameWithHtmlAppended)
{
	const HTMLNameCase &c = GetParam();
	std::filesystem::path path = LoadNewFile(c.hn_markdown_name, "*text*\n");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	// Exactly two files: ".html" is appended even when the name already ends in .html in any case,
	// so page.html gives page.html.html.
	EXPECT_EQ(FilesInDir(), (std::set<std::string>{c.hn_markdown_name, c.hn_html_name}));
	// The Markdown file itself is never written over, whatever its name.
	EXPECT_EQ(ReadWholeFile(path), "*text*\n");
	EXPECT_NE(ReadWholeFile(PathIn(c.hn_html_name)).find("<em>text</em>"), std::string::npos);
	ASSERT_EQ(url_.ur_calls.size(), 2u);
	EXPECT_EQ(url_.ur_calls[1].ho_path, PathIn(c.hn_html_name).string());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, HTMLNameTest, ::testing::Values(
	HTMLNameCase{"doc.md", "doc.md.html"},
	HTMLNameCase{"doc.MD", "doc.MD.html"},
	HTMLNameCase{"notes", "notes.html"},
	HTMLNameCase{"page.html", "page.html.html"},
	HTMLNameCase{"page.HTML", "page.HTML.html"}));
// clang-format on

TEST_F(DocumentTest, FailedConversionShowsConversionErrorAndWritesNoHTML)
{
	// The conversion's working buffer is twice the text; refusing blocks of
	// that size makes the conversion run out of memory while the export of
	// the text itself still succeeds.
	std::string text(100000, 'a');
	LoadNewFile("doc.md", text);
	// Blocks under 150000 bytes are allowed: the 100000-byte export fits, but a working buffer
	// twice the text's size does not.
	SetAllocFaultHook([](size_t size) -> BOOL { return size < 150000 ? TRUE : FALSE; });
	IPTR result = Convert();
	// The hook is cleared before any check, so a failed ASSERT cannot leave it on for the tests
	// that follow.
	SetAllocFaultHook(nullptr);
	EXPECT_EQ(result, 0u);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Conversion Error", "Failed to convert Markdown to HTML", REQIMAGE_ERROR);
	EXPECT_EQ(FilesInDir(), (std::set<std::string>{"doc.md"}));
	EXPECT_TRUE(url_.ur_calls.empty());
}

// A text that cannot be given out as it stands converts to nothing, and the
// user learns why: no HTML, no browser, the Markdown file untouched.
TEST_F(DocumentTest, UnexportableLatin1TextShowsWhyItCannotBeConverted)
{
	std::filesystem::path path = LoadNewFile("latin1.md", "caf\xE9\n");
	TypeAtEnd("\xE2\x82\xAC");
	// The text cannot be exported in the document's character set, so Convert gives 0 and writes
	// no HTML.
	EXPECT_EQ(Convert(), 0u);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Conversion Error",
		"Failed to convert Markdown to HTML: the text holds characters that ISO-8859-1 cannot hold", REQIMAGE_ERROR);
	EXPECT_EQ(FilesInDir(), (std::set<std::string>{"latin1.md"}));
	EXPECT_EQ(ReadWholeFile(path), "caf\xE9\n");
	EXPECT_TRUE(url_.ur_calls.empty());
}

TEST_F(DocumentTest, TextWithoutMemoryToExportShowsWhyItCannotBeConverted)
{
	std::string text(100000, 'a');
	LoadNewFile("doc.md", text);
	// Only the export's block is as large as the whole text.
	SetAllocFaultHook([](size_t size) -> BOOL { return size > 100000 ? FALSE : TRUE; });
	// Blocks larger than the text are refused, so the export itself fails and the message says it
	// ran out of memory.
	IPTR result = Convert();
	SetAllocFaultHook(nullptr);
	EXPECT_EQ(result, 0u);
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Conversion Error", "Failed to convert Markdown to HTML: not enough memory", REQIMAGE_ERROR);
	EXPECT_EQ(FilesInDir(), (std::set<std::string>{"doc.md"}));
	EXPECT_TRUE(url_.ur_calls.empty());
}

TEST_F(DocumentTest, UnwritableHTMLFileShowsConversionErrorAndNoBrowser)
{
	LoadNewFile("doc.md", "text\n");
	// A directory where the HTML file should go cannot be written as a file.
	std::filesystem::create_directory(PathIn("doc.md.html"));
	// Convert still returns TRUE; the failure shows only in the message and in the absence of any
	// handler call.
	EXPECT_EQ(Convert(), static_cast<IPTR>(TRUE));
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "Conversion Error", "Failed to save converted HTML file", REQIMAGE_ERROR);
	EXPECT_TRUE(std::filesystem::is_directory(PathIn("doc.md.html")));
	EXPECT_TRUE(url_.ur_calls.empty());
}

TEST_F(DocumentTest, NoURLHandlerShowsViewErrorAndKeepsTheHTML)
{
	LoadNewFile("doc.md", "text\n");
	// The check answers FALSE, so no open follows, and the HTML file stays on disk.
	url_.ur_check_result = FALSE;
	EXPECT_EQ(Convert(), static_cast<IPTR>(TRUE));
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "View Error", "Failed to open browser to view converted file", REQIMAGE_WARNING);
	EXPECT_TRUE(std::filesystem::exists(PathIn("doc.md.html")));
	ASSERT_EQ(url_.ur_calls.size(), 1u);
	EXPECT_EQ(url_.ur_calls[0].ho_action, static_cast<uint32>(URLA_CHECK));
}

TEST_F(DocumentTest, BrowserThatDoesNotStartShowsViewError)
{
	LoadNewFile("doc.md", "text\n");
	// The check succeeds but the open fails; the HTML file stays on disk.
	url_.ur_open_result = FALSE;
	EXPECT_EQ(Convert(), static_cast<IPTR>(TRUE));
	ASSERT_EQ(recorder_->messages.size(), 1u);
	ExpectMessage(recorder_->messages[0], "View Error", "Failed to open browser to view converted file", REQIMAGE_WARNING);
	EXPECT_TRUE(std::filesystem::exists(PathIn("doc.md.html")));
}

TEST_F(DocumentTest, SystemRequestersAreOffOnlyDuringTheHandlerCheck)
{
	LoadNewFile("doc.md", "text\n");
	// A pointer value that is only compared, never used as a window.
	APTR sentinel_p = reinterpret_cast<APTR>(static_cast<uintptr_t>(0x5C0));
	// SetProcWindow returns the value it replaces, which is put back once the checks are done.
	APTR before_p = SetProcWindow(sentinel_p);
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	EXPECT_EQ(GetProcWindow(), sentinel_p);
	SetProcWindow(before_p);
	ASSERT_EQ(url_.ur_calls.size(), 2u);
	// During the check the process window is PROC_WINDOW_NO_REQUESTERS; during the open, and after
	// Convert returns, it is the caller's value again.
	EXPECT_EQ(url_.ur_calls[0].ho_proc_window_p, PROC_WINDOW_NO_REQUESTERS);
	EXPECT_EQ(url_.ur_calls[1].ho_proc_window_p, sentinel_p);
}

// ---- The preferences, seen through the HTML they produce -----------------------

struct FlagCase
{
	// Each string in fg_present must appear in the HTML, and none in fg_absent may.
	const char *fg_name;
	MDPrefs fg_prefs;
	const char *fg_markdown;
	std::vector<std::string> fg_present;
	std::vector<std::string> fg_absent;
};

// dialect, tables, task lists, collapse whitespace, strike-through,
// underline, LaTeX maths, HTML blocks, HTML spans, indented code, entities
constexpr MDPrefs S_DEFAULTS = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// Returns a copy of prefs with one field set through a pointer to member; nesting two calls sets
// two fields.
MDPrefs With(MDPrefs prefs, uint32 MDPrefs::*field, uint32 value)
{
	prefs.*field = value;
	return prefs;
}

// A two-column table with a header, a separator and one row; the cases expect a table only with
// tables on or in the GitHub dialect.
const char S_TABLE_S[] = "| a | b |\n|---|---|\n| 1 | 2 |\n";
// A raw HTML block followed by a paragraph with an inline HTML span, so one text covers both
// blocks and spans.
const char S_RAW_HTML_S[] = "<div>block</div>\n\ntext <b>bold</b>\n";

const std::vector<FlagCase> &FlagCases()
{
	// Built once, on the first call, and used to instantiate FlagTest below.
	static const std::vector<FlagCase> cases =
		{
			{"GitHubRendersTablesWithTablesOff", With(S_DEFAULTS, &MDPrefs::mdp_dialect, DI_GITHUB), S_TABLE_S, {"<table>", "<td>1</td>"}, {}},
			{"GitHubStrikesThroughWithTheOptionOff", With(S_DEFAULTS, &MDPrefs::mdp_dialect, DI_GITHUB), "~~gone~~\n", {"<del>gone</del>"}, {}},
			{"CommonMarkHasNoTables", S_DEFAULTS, S_TABLE_S, {"| a | b |"}, {"<table>"}},
			{"CommonMarkWithTables", With(S_DEFAULTS, &MDPrefs::mdp_tables, 1), S_TABLE_S, {"<table>"}, {}},
			{"CommonMarkStrikeThroughOff", S_DEFAULTS, "~~gone~~\n", {"~~gone~~"}, {"<del>"}},
			{"CommonMarkStrikeThroughOn", With(S_DEFAULTS, &MDPrefs::mdp_strike_though_spans, 1), "~~gone~~\n", {"<del>gone</del>"}, {}},
			{"RawHTMLEscapedWhenBothOff", S_DEFAULTS, S_RAW_HTML_S, {"&lt;div&gt;block&lt;/div&gt;", "&lt;b&gt;bold&lt;/b&gt;"}, {"<div>", "<b>"}},
			{"RawHTMLPassedWhenBothOn", With(With(S_DEFAULTS, &MDPrefs::mdp_html_blocks, 1), &MDPrefs::mdp_html_spans, 1), S_RAW_HTML_S, {"<div>block</div>", "<b>bold</b>"}, {"&lt;"}},
			{"EntityKeptAsWritten", With(S_DEFAULTS, &MDPrefs::mdp_translate_html_entities, 1), "&copy; 2024\n", {"&copy; 2024"}, {"\xC2\xA9"}},
			{"EntityTranslated", S_DEFAULTS, "&copy; 2024\n", {"\xC2\xA9 2024"}, {"&copy;"}},
			{"DialectTwoIsCommonMark", With(S_DEFAULTS, &MDPrefs::mdp_dialect, 2), "| a | b |\n|---|---|\n\n~~gone~~\n", {"~~gone~~", "| a | b |"}, {"<table>", "<del>"}},
			{"DefaultTaskLists", S_DEFAULTS, "- [x] done\n", {"checkbox", "checked"}, {"[x]"}},
			{"TaskListsOff", With(S_DEFAULTS, &MDPrefs::mdp_task_lists, 0), "- [x] done\n", {"[x] done"}, {"checkbox"}},
			{"IndentedCodeOff", S_DEFAULTS, "para\n\n    code\n", {"code"}, {"<pre>"}},
			{"IndentedCodeOn", With(S_DEFAULTS, &MDPrefs::mdp_indented_code_blocks, 1), "para\n\n    code\n", {"<pre><code>code"}, {}},
			{"UnderlineOn", With(S_DEFAULTS, &MDPrefs::mdp_underline_spans, 1), "_under_\n", {"<u>under</u>"}, {"<em>"}},
			{"UnderlineOff", S_DEFAULTS, "_under_\n", {"<em>under</em>"}, {"<u>"}},
			{"LatexMathsOn", With(S_DEFAULTS, &MDPrefs::mdp_latex_maths, 1), "$x^2$\n", {"<x-equation>x^2</x-equation>"}, {}},
			{"LatexMathsOff", S_DEFAULTS, "$x^2$\n", {"$x^2$"}, {"x-equation"}},
			{"CollapseWhitespaceOn", With(S_DEFAULTS, &MDPrefs::mdp_collapse_whitespace, 1), "a \t  b\n", {"a b"}, {"a \t  b"}},
			{"CollapseWhitespaceOff", S_DEFAULTS, "a \t  b\n", {"a \t  b"}, {}},
		};
	return cases;
}

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const FlagCase &c)
{
	return out << c.fg_name;
}

class FlagTest : public DocumentTest, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(FlagTest, HTMLShowsTheOptions)
{
	const FlagCase &c = GetParam();
	*prefs_p_ = c.fg_prefs;
	// The record the editor holds was overwritten in place just before this load; it is read at
	// conversion time.
	LoadNewFile("doc.md", c.fg_markdown);
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	std::string html = ReadWholeFile(PathIn("doc.md.html"));
	for (const std::string &present : c.fg_present)
	{
		EXPECT_NE(html.find(present), std::string::npos) << "missing " << present << " in\n"
														 << html;
	}
	for (const std::string &absent : c.fg_absent)
	{
		EXPECT_EQ(html.find(absent), std::string::npos) << "unexpected " << absent << " in\n"
														<< html;
	}
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Preferences, FlagTest, ::testing::ValuesIn(FlagCases()),
	[](const ::testing::TestParamInfo<FlagCase> &info) { return std::string(info.param.fg_name); });
// clang-format on

// The record is read at every conversion: a change made between two
// conversions applies to the second without telling the editor.
TEST_F(DocumentTest, EveryConversionReadsThePreferencesAgain)
{
	LoadNewFile("doc.md", "~~gone~~\n");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	EXPECT_EQ(ReadWholeFile(PathIn("doc.md.html")).find("<del>"), std::string::npos);
	// Changed directly in the record, without SetAttrs; the second conversion still sees the
	// change.
	prefs_p_->mdp_strike_though_spans = 1;
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	EXPECT_NE(ReadWholeFile(PathIn("doc.md.html")).find("<del>gone</del>"), std::string::npos);
}

// Without a preferences record the conversion allows raw HTML and indented
// code and adds no extension.
TEST_F(DocumentTest, NoPreferencesRecordUsesTheBareFlags)
{
	// With a null record, the conversion falls back to its bare flags.
	SetAttrs(editor_p_, MEA_Prefs, static_cast<MDPrefs *>(nullptr), TAG_DONE);
	LoadNewFile("doc.md", "text <b>bold</b>\n\n    code\n\n~~gone~~\n");
	ASSERT_EQ(Convert(), static_cast<IPTR>(TRUE));
	std::string html = ReadWholeFile(PathIn("doc.md.html"));
	EXPECT_NE(html.find("<b>bold</b>"), std::string::npos);
	EXPECT_NE(html.find("<pre><code>code"), std::string::npos);
	EXPECT_NE(html.find("~~gone~~"), std::string::npos);
}

} // namespace
