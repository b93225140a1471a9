// Message requesters, the file request and the window title, checked
// through the recording requester seam with their exact titles and texts.
#include "gui.h"
#include "app_services_internal.h"

#include "fake_window_support.h"
#include "requester_recorder.h"

#include "platform/requester.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A main window for the shell's module reference; gone again after the test.
class ShellTest : public testing::Test
{
protected:
	// The fake window exists but is not yet put in s_window_p, so every test starts with no main
	// window until it calls OpenWindow or CloseWindow.
	void SetUp() override
	{
		mcc_p = MakeFakeWindowClass();
		ASSERT_NE(nullptr, mcc_p);
		window_p = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
		ASSERT_NE(nullptr, window_p);
	}
	// s_window_p is cleared before the object goes so the shell never holds a disposed window, and
	// the class is deleted only after its last object.
	void TearDown() override
	{
		s_window_p = nullptr;
		DisposeObject(window_p);
		MUI_DeleteCustomClass(mcc_p);
	}
	// A nonzero system window makes the main window read as open; the address of system_window
	// gives the tests a known value to compare against.
	void OpenWindow()
	{
		FakeWindowOf(mcc_p, window_p)->fwd_system_window = reinterpret_cast<IPTR>(&system_window);
		s_window_p = window_p;
	}
	// The window object stays the main window but reports 0, as a closed window does.
	void CloseWindow()
	{
		FakeWindowOf(mcc_p, window_p)->fwd_system_window = 0;
		s_window_p = window_p;
	}

	struct MUI_CustomClass *mcc_p = nullptr;
	Object *window_p = nullptr;
	int system_window = 0; // stands for the system's window record
};

// No test step has set s_window_p, so none of the three messages may have a parent; each Show
// function is checked for its own picture: information, warning and error.
TEST_F(ShellTest, EachMessageHasItsPictureTitleTextAndButton)
{
	RequesterRecorder recorder;
	EXPECT_EQ(1, ShowInformation("Search", "Search text not found", "_Ok"));
	EXPECT_EQ(1, ShowWarning("View Error", "Failed to open file in web browser", "_Ok"));
	EXPECT_EQ(1, ShowError("Load Error", "Failed to create the user interface:\n Could not start the application", "_Ok"));

	ASSERT_EQ(3u, recorder.messages.size());
	EXPECT_EQ("Search", recorder.messages[0].title);
	EXPECT_EQ("Search text not found", recorder.messages[0].body);
	EXPECT_EQ(static_cast<uint32>(REQIMAGE_INFO), recorder.messages[0].image);
	EXPECT_EQ(static_cast<uint32>(REQIMAGE_WARNING), recorder.messages[1].image);
	EXPECT_EQ("View Error", recorder.messages[1].title);
	EXPECT_EQ(static_cast<uint32>(REQIMAGE_ERROR), recorder.messages[2].image);
	EXPECT_EQ("Failed to create the user interface:\n Could not start the application", recorder.messages[2].body);
	for (const RecordedMessage &m : recorder.messages)
	{
		EXPECT_EQ("_Ok", m.buttons);
		EXPECT_FALSE(m.had_parent) << "no main window exists yet";
	}
}

// The parent is taken from the system window at the moment of each call, not from whether a main
// window object exists.
TEST_F(ShellTest, AMessageOpensOverTheMainWindowOnlyWhileItIsOpen)
{
	RequesterRecorder recorder;
	OpenWindow();
	ShowError("Insert Error", "x", "_Ok");
	CloseWindow();
	ShowError("Insert Error", "y", "_Ok");

	ASSERT_EQ(2u, recorder.messages.size());
	EXPECT_TRUE(recorder.messages[0].had_parent);
	EXPECT_FALSE(recorder.messages[1].had_parent);
}

TEST_F(ShellTest, ShowRequesterPassesAnyPicture)
{
	RequesterRecorder recorder;
	ShowRequester("Title", "Text", "_Ok", REQIMAGE_QUESTION);
	ASSERT_EQ(1u, recorder.messages.size());
	EXPECT_EQ(static_cast<uint32>(REQIMAGE_QUESTION), recorder.messages[0].image);
}

// Covers all three states: no window object gives null, an open one gives the address of
// system_window, and a closed one gives null again.
TEST_F(ShellTest, GetAppWindowGivesTheSystemWindowOrNull)
{
	s_window_p = nullptr;
	EXPECT_EQ(nullptr, GetAppWindow());
	OpenWindow();
	EXPECT_EQ(reinterpret_cast<struct Window *>(&system_window), GetAppWindow());
	CloseWindow();
	EXPECT_EQ(nullptr, GetAppWindow());
}

TEST_F(ShellTest, AFailedWindowReadIsPrintedOnTheConsole)
{
	OpenWindow();
	// This makes OM_GET for MUIA_Window_Window return FALSE, and GetAppWindow must then print its
	// line and give null.
	FakeWindowOf(mcc_p, window_p)->fwd_answers_window = FALSE;

	testing::internal::CaptureStdout();
	struct Window *found_p = GetAppWindow();
	EXPECT_EQ("Failed to get Window\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(nullptr, found_p);
}

TEST_F(ShellTest, RequestFilenameWithoutAnOpenWindowShowsTheApplicationError)
{
	// With no window object and with a closed window alike, the queued answer must go unused: no
	// file requester opens, and exactly one Application Error message is shown.
	for (bool window_exists : {false, true})
	{
		RequesterRecorder recorder;
		recorder.AnswerNextFileRequest("/home/u/a.md");
		if (window_exists)
		{
			CloseWindow();
		}
		else
		{
			s_window_p = nullptr;
		}

		EXPECT_EQ(nullptr, RequestFilename(FALSE, "Load Markdown file", nullptr, nullptr));
		EXPECT_TRUE(recorder.file_requests.empty()) << "no file requester may open";
		ASSERT_EQ(1u, recorder.messages.size());
		EXPECT_EQ("Application Error", recorder.messages[0].title);
		EXPECT_EQ("Failed to open File Requester\n", recorder.messages[0].body);
		EXPECT_EQ("_Ok", recorder.messages[0].buttons);
		EXPECT_EQ(static_cast<uint32>(REQIMAGE_ERROR), recorder.messages[0].image);
	}
}

TEST_F(ShellTest, RequestFilenameHandsOverItsOptionsAndJoinsDrawerAndFile)
{
	OpenWindow();
	RequesterRecorder recorder;
	recorder.AnswerNextFileRequest("/home/u/docs/a.md");
	const char pattern[] = "tokenised";

	// The result is a copy owned by the caller and released with FreeVec; the pattern and the
	// initial file are checked as handed to the requester.
	char *path_s = RequestFilename(TRUE, "Save Markdown file", pattern, "old.md");
	ASSERT_NE(nullptr, path_s);
	EXPECT_STREQ("/home/u/docs/a.md", path_s);
	FreeVec(path_s);

	ASSERT_EQ(1u, recorder.file_requests.size());
	const RecordedFileRequest &request = recorder.file_requests[0];
	EXPECT_EQ("Save Markdown file", request.title);
	EXPECT_EQ("old.md", request.initial_file);
	EXPECT_TRUE(request.save_mode);
	EXPECT_TRUE(request.had_pattern);
	EXPECT_TRUE(request.had_window);
	EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(ShellTest, RequestFilenamePathTable)
{
	OpenWindow();
	// Paths up to the system's limit (4095 bytes and the terminator) come
	// back whole; a longer one gives no path and tells the user why.
	const std::string long_drawer = "/" + std::string(4200, 'd');
	// One slash, 2994 drawer bytes and "/a.md" (5 bytes) make 3000; with 4089 drawer bytes the
	// path is 4095 and fits, with 4090 it is 4096 and is refused.
	const std::string three_thousand = "/" + std::string(2994, 'd') + "/a.md"; // 3000 bytes
	const std::string fits = "/" + std::string(4089, 'd') + "/a.md";           // 4095 bytes
	const std::string one_too_many = "/" + std::string(4090, 'd') + "/a.md";   // 4096 bytes
	const struct
	{
		std::string answer;
		const char *expected; // null: no path, and a message naming the file
	} cases[] = {
		{"/home/u/a.md", "/home/u/a.md"},
		{"/a.md", "/a.md"},
		{"Work:docs/a.md", "Work:docs/a.md"},
		{"Work:a.md", "Work:a.md"},
		{"/home/u/", "/home/u"},
		{three_thousand, three_thousand.c_str()},
		{fits, fits.c_str()},
		{one_too_many, nullptr},
		{long_drawer + "/a.md", nullptr},
	};
	for (const auto &c : cases)
	{
		// Only the first 40 bytes are traced so the long answers keep the failure output readable.
		SCOPED_TRACE(c.answer.substr(0, 40));
		RequesterRecorder recorder;
		recorder.AnswerNextFileRequest(c.answer);
		char *path_s = RequestFilename(FALSE, "Load Markdown file", nullptr, nullptr);
		if (c.expected)
		{
			ASSERT_NE(nullptr, path_s);
			EXPECT_STREQ(c.expected, path_s);
			EXPECT_TRUE(recorder.messages.empty());
		}
		else
		{
			EXPECT_EQ(nullptr, path_s);
			ASSERT_EQ(1u, recorder.messages.size());
			EXPECT_EQ("Application Error", recorder.messages[0].title);
			// The message names only the file part, not the whole overlong path.
			EXPECT_EQ("The path of this file is longer than the system allows:\na.md", recorder.messages[0].body);
			EXPECT_EQ("_Ok", recorder.messages[0].buttons);
			EXPECT_EQ(static_cast<uint32>(REQIMAGE_ERROR), recorder.messages[0].image);
		}
		FreeVec(path_s);
	}
}

TEST_F(ShellTest, RequestFilenameGivesNullWhenCancelled)
{
	OpenWindow();
	RequesterRecorder recorder;
	// A cancelled request still opens exactly one requester, shows no message and gives null;
	// passing no pattern shows as had_pattern being false.
	recorder.AnswerNextFileRequest(std::nullopt);
	EXPECT_EQ(nullptr, RequestFilename(FALSE, "Load conversion settings", nullptr, "scrivlet.settings"));
	ASSERT_EQ(1u, recorder.file_requests.size());
	EXPECT_FALSE(recorder.file_requests[0].save_mode);
	EXPECT_FALSE(recorder.file_requests[0].had_pattern);
	EXPECT_EQ("scrivlet.settings", recorder.file_requests[0].initial_file);
	EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(ShellTest, TheWindowTitleNamesTheActiveFile)
{
	OpenWindow();
	FakeWindowData *data_p = FakeWindowOf(mcc_p, window_p);

	UpdateWindowActiveFilename("/home/u/notes.md");
	UpdateWindowActiveFilename("relative name.md");

	// The fake records every title as text, so both calls are checked, each with the prefix joined
	// to the name exactly as given.
	ASSERT_EQ(2u, data_p->fwd_titles_p->size());
	EXPECT_EQ("Scrivlet - /home/u/notes.md", (*data_p->fwd_titles_p)[0]);
	EXPECT_EQ("Scrivlet - relative name.md", (*data_p->fwd_titles_p)[1]);
	// The window still holds a valid string: the one it was given last.
	EXPECT_STREQ("Scrivlet - relative name.md", data_p->fwd_title_s);
}

TEST_F(ShellTest, TheMarkdownPatternIsTheOneSetUpHandedOver)
{
	EXPECT_EQ(nullptr, GetMarkdownFilePattern());
	const char pattern[] = "parsed pattern";
	SetMarkdownFilePattern(pattern);
	// The getter must give back the very pointer that was set, not a copy, and null both before
	// any set and after clearing.
	EXPECT_EQ(pattern, GetMarkdownFilePattern());
	SetMarkdownFilePattern(nullptr);
	EXPECT_EQ(nullptr, GetMarkdownFilePattern());
}

} // namespace
