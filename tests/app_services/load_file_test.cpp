// Whole-file reading into the real text widget: the exact bytes arrive, a
// failed load changes nothing, and a file that could not come back
// unchanged is refused.
#include "gui.h"

#include "scratch_files.h"
#include "toolkit_environment.h"

#include "platform/exec.h"
#include "exec_internal.h"
#include "platform/mui.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// The toolkit for the whole program.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Collects the size of every allocation the fault hook reports while it is installed; each test
// clears it first and removes the hook right after LoadFile, so only that one load's allocations
// are checked.
std::vector<size_t> s_allocations;
// The hundred-byte test expects LoadFile to succeed with this hook in place, so returning TRUE
// lets every allocation go ahead.
BOOL RecordAllocation(size_t size)
{
	s_allocations.push_back(size);
	return TRUE;
}

class LoadFileTest : public testing::Test
{
protected:
	// Each test gets a fresh text widget in s_editor_p, the reference LoadFile fills; TearDown
	// disposes it and clears the reference so no later test can reach a freed object.
	void SetUp() override
	{
		s_editor_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
		ASSERT_NE(nullptr, s_editor_p);
	}
	void TearDown() override
	{
		MUI_DisposeObject(s_editor_p);
		s_editor_p = nullptr;
	}

	// The exported text must be released with FreeVec; a null export fails the test but still
	// yields "" so the caller's comparison can run.
	static std::string EditorText()
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(s_editor_p, MUIM_TextEditor_ExportText));
		EXPECT_NE(nullptr, text_s);
		std::string text = text_s ? text_s : "";
		FreeVec(text_s);
		return text;
	}

	ScratchDirectory dir;
};

TEST_F(LoadFileTest, AHundredByteFileArrivesExactlyInABufferOfOneHundredAndOne)
{
	std::string bytes;
	for (int i = 0; bytes.size() < 100; ++i)
	{
		bytes += "line " + std::to_string(i) + "\n";
	}
	bytes.resize(100);
	const std::string path = dir / "hundred.md";
	WriteWholeFile(path, bytes);

	s_allocations.clear();
	SetAllocFaultHook(RecordAllocation);
	BOOL result = LoadFile(path.c_str());
	SetAllocFaultHook(nullptr);

	ASSERT_TRUE(result);
	EXPECT_EQ(bytes, EditorText());
	// The load must have asked for one buffer of the file size plus one byte, 101 here.
	EXPECT_NE(s_allocations.end(), std::find(s_allocations.begin(), s_allocations.end(), 101u));
}

TEST_F(LoadFileTest, RawBytesSurviveTheRoundTrip)
{
	// An empty file, CRLF line ends, bytes above 127, tabs and form feeds must each come back byte
	// for byte, both from the editor and after saving the exported text to a second file.
	const std::string documents[] = {
		"",
		"windows\r\nline ends\r\n",
		"\xEF\xBB\xBF# With a byte order mark\n",
		"Latin-1 caf\xE9 and \xFC\n",
		"tabs\tand\fform feeds\n",
	};
	for (const std::string &bytes : documents)
	{
		const std::string path = dir / "doc.md";
		WriteWholeFile(path, bytes);
		ASSERT_TRUE(LoadFile(path.c_str()));
		EXPECT_EQ(bytes, EditorText());
		const std::string copy = dir / "copy.md";
		ASSERT_TRUE(SaveFile(copy.c_str(), EditorText().c_str()));
		EXPECT_EQ(bytes, ReadWholeFile(copy));
	}
}

TEST_F(LoadFileTest, AFailedLoadLeavesTheTextAsItWas)
{
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, "keep me\n", TAG_DONE);
	std::filesystem::create_directory(dir / "folder");
	// The explicit length 13 keeps the NUL inside the string, so this file holds a NUL byte
	// partway through.
	WriteWholeFile(dir / "nul.md", std::string("before\0after\n", 13));

	// A missing file, a directory and a file holding a NUL must each fail and leave "keep me\n" in
	// the editor.
	for (const std::string &path : {dir / "missing.md", dir / "folder", dir / "nul.md"})
	{
		SCOPED_TRACE(path);
		EXPECT_FALSE(LoadFile(path.c_str()));
		EXPECT_EQ("keep me\n", EditorText());
	}
}

// The files of /proc report a size of 0 and hold text all the same.
TEST_F(LoadFileTest, AFileWhoseSizeReadsZeroIsReadToItsEnd)
{
	// The link checks that a file reached through a symbolic link is read the same way.
	ASSERT_EQ(0, symlink("/proc/self/status", (dir / "status.md").c_str()));
	for (const std::string &path : {std::string("/proc/self/status"), dir / "status.md"})
	{
		SCOPED_TRACE(path);
		SetAttrs(s_editor_p, MUIA_TextEditor_Contents, "", TAG_DONE);
		ASSERT_TRUE(LoadFile(path.c_str()));
		const std::string text = EditorText();
		// rfind from position 0 returns 0 only when the text begins with "Name:".
		EXPECT_EQ(0u, text.rfind("Name:", 0)) << text;
		EXPECT_NE(std::string::npos, text.find("\nPid:\t" + std::to_string(getpid()) + "\n")) << text;
	}
}

TEST_F(LoadFileTest, AFileOfFourGibibytesIsRefusedWithoutMemoryForIt)
{
	const std::string path = dir / "big.md";
	WriteWholeFile(path, "");
	// The file reports 2 to the power 32 bytes; the load must fail, keep the text, and never ask
	// for 1 MiB or more.
	std::filesystem::resize_file(path, static_cast<uintmax_t>(1) << 32); // sparse: takes no space
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, "keep me\n", TAG_DONE);

	s_allocations.clear();
	SetAllocFaultHook(RecordAllocation);
	const BOOL result = LoadFile(path.c_str());
	SetAllocFaultHook(nullptr);

	EXPECT_FALSE(result);
	EXPECT_EQ("keep me\n", EditorText());
	for (size_t size : s_allocations)
	{
		EXPECT_LT(size, static_cast<size_t>(1) << 20);
	}
}

TEST_F(LoadFileTest, TheMainWindowTitleNamesTheActiveFile)
{
	Object *window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", TAG_DONE);
	ASSERT_NE(nullptr, window_p);
	// LoadFile's title update reads s_window_p, so it is set here and cleared again before the
	// window is disposed.
	s_window_p = window_p;

	UpdateWindowActiveFilename("/home/u/first.md");
	UpdateWindowActiveFilename("second.md");

	IPTR title = 0;
	ASSERT_TRUE(GetAttr(MUIA_Window_Title, window_p, &title));
	// Only the last name shows, after the "Scrivlet - " prefix.
	EXPECT_STREQ("Scrivlet - second.md", reinterpret_cast<const char *>(title));

	s_window_p = nullptr;
	MUI_DisposeObject(window_p);
}

} // namespace
