// Start-up: arguments, settings file, start-up file, libraries that fail,
// the window's place kept between runs, and the real program ending on a
// termination signal.
#include "app_support.h"
#include "interface.h"
#include "markdown_editor.h"
#include "prefs.h"
#include "recovery_journal.h"

#include "scriv.h"
#include "settings_gadget.h"

#include "platform/libraries.h"
#include "libraries_internal.h"

#include "requester_recorder.h"
#include "scratch_files.h"
#include "toolkit_environment.h"
#include "url_recorder.h"

#include <QSettings>
#include <QTest>

#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace app_test {
namespace {

// The toolkit, kept open for the whole program so that it and its
// requesters (which the recorder replaces) stay up between runs; window
// places and recovery journals in the environment's scratch folder.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// What a run looked like from inside its event loop.
struct RunView
{
	bool rv_loop_ran = false;
	std::string rv_text;
	std::string rv_title;
	std::string rv_filename;
	uint32 rv_dialect = 99;
	uint32 rv_tables = 99;
	size_t rv_messages_before_loop = 0;
};

class StartupTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		recorder = std::make_unique<RequesterRecorder>();
	}
	void TearDown() override
	{
		recorder.reset();
	}

	// Runs the program's entry with `words` (the program name first added);
	// once the loop runs, `inside` looks around, then a break ends the run.
	int Run(std::vector<std::string> words, const std::function<void()> &inside = nullptr)
	{
		words.insert(words.begin(), "scrivlet");
		std::vector<char *> argv;
		for (std::string &word : words)
		{
			argv.push_back(word.data());
		}
		argv.push_back(nullptr);
		view = RunView();
		RequesterRecorder *recorder_p = recorder.get();
		RunView *view_p = &view;
		LoopScript script([recorder_p, view_p, inside]() {
			view_p->rv_loop_ran = true;
			view_p->rv_messages_before_loop = recorder_p->messages.size();
			view_p->rv_text = EditorText();
			view_p->rv_title = MainWindowTitle();
			view_p->rv_filename = ActiveFilename();
			IPTR prefs = 0;
			GetAttr(MSA_Prefs, s_settings_p, &prefs);
			if (prefs)
			{
				view_p->rv_dialect = reinterpret_cast<MDPrefs *>(prefs)->mdp_dialect;
				view_p->rv_tables = reinterpret_cast<MDPrefs *>(prefs)->mdp_tables;
			}
			if (inside)
			{
				inside();
			}
			Signal(SIGBREAKF_CTRL_C);
		});
		int code = ScrivMain(static_cast<int>(words.size()), argv.data());
		EXPECT_FALSE(script.ls_watchdog_fired);
		// Everything of the run is gone again.
		EXPECT_EQ(s_window_p, nullptr);
		EXPECT_EQ(s_editor_p, nullptr);
		EXPECT_EQ(s_settings_p, nullptr);
		return code;
	}

	std::unique_ptr<RequesterRecorder> recorder;
	RunView view;
	ScratchDirectory scratch;
};

TEST_F(StartupTest, NoArgumentsStartsEmptyWithDefaults)
{
	EXPECT_EQ(Run({}), 0);
	EXPECT_TRUE(view.rv_loop_ran);
	EXPECT_EQ(view.rv_text, "");
	EXPECT_EQ(view.rv_title, "Scrivlet");
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_COMMON_MARK));
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(StartupTest, FileGivenByPositionOrByKeywordIsLoaded)
{
	std::string md = scratch / "start.md";
	WriteWholeFile(md, "# Start\n");
	const std::vector<std::vector<std::string>> command_lines = {{md}, {"FILE=" + md}, {"FILE", md}, {"file=" + md}};
	for (const auto &words : command_lines)
	{
		SCOPED_TRACE(words[0]);
		EXPECT_EQ(Run(words), 0);
		EXPECT_TRUE(view.rv_loop_ran);
		EXPECT_EQ(view.rv_text, "# Start\n");
		EXPECT_EQ(view.rv_filename, md);
		EXPECT_NE(view.rv_title.find("start.md"), std::string::npos) << view.rv_title;
		EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_COMMON_MARK));
	}
	EXPECT_TRUE(recorder->messages.empty());
}

// Text left unsaved by an earlier run is offered once the window is up,
// after the file named at start was loaded, whether the program was started
// from a shell or from the desktop.
TEST_F(StartupTest, BothStartsOfferUnsavedTextAfterLoadingTheFile)
{
	const std::string md = scratch / "start.md";
	const std::string kept = scratch / "kept.md";
	const std::vector<std::vector<std::string>> command_lines = {{md}, {"--desktop-start", md}};
	for (const auto &words : command_lines)
	{
		SCOPED_TRACE(words[0]);
		WriteWholeFile(md, "# Start\n");
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		const JournalCodec codec = {MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE};
		const std::u16string typed = u"kept, never saved";
		SetJournalFilename(journal_p, kept.c_str());
		RecordJournalEdit(journal_p, 0, 0, reinterpret_cast<const uint16 *>(typed.data()), typed.size(), &codec);
		CloseRecoveryJournal(journal_p, TRUE);
		recorder->messages.clear();
		recorder->AnswerNextMessage(1);
		EXPECT_EQ(Run(words), 0);
		ASSERT_TRUE(view.rv_loop_ran);
		ASSERT_EQ(recorder->messages.size(), 1u);
		EXPECT_EQ(recorder->messages[0].title, "Recover Unsaved Text");
		EXPECT_EQ(recorder->messages[0].buttons, "_Recover|_Discard|_Later");
		EXPECT_NE(recorder->messages[0].body.find(kept), std::string::npos) << recorder->messages[0].body;
		EXPECT_EQ(view.rv_text, "kept, never saved");
		EXPECT_EQ(view.rv_filename, kept);
		EXPECT_EQ(ReadWholeFile(md), "# Start\n");
		EXPECT_FALSE(std::filesystem::exists(kept));
		// The recovered text was unsaved at the end of that run: kept again,
		// offered to the next; discarded here.
		JournalEntry *entries_p = nullptr;
		const size_t count = ListKeptJournals(&entries_p);
		ASSERT_EQ(count, 1u);
		int claim = -1;
		ASSERT_TRUE(ClaimKeptJournal(entries_p[0].je_path_s, &claim));
		EXPECT_TRUE(DeleteKeptJournal(entries_p[0].je_path_s, claim));
		FreeJournalEntries(entries_p, count);
	}
}

// Names on the command line are paths, whatever they look like: names that
// the file layer's own devices use are files in folders of those names, and
// nothing reaches the web browser.
TEST_F(StartupTest, NamesLikeDevicesOnTheCommandLineAreFiles)
{
	std::filesystem::create_directories(scratch / "URL:file=sub");
	WriteWholeFile(scratch / "URL:file=sub/evil.md", "# Evil\n");
	WriteWholeFile(scratch / "URL:NIL:", "{\"prefs\": {\"dialect\": \"github\"}}");
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(scratch.Path());
	URLRecorder browser;

	EXPECT_EQ(Run({"URL:file=sub/evil.md", "SETTINGS", "URL:NIL:"}), 0);

	std::filesystem::current_path(previous);
	EXPECT_TRUE(view.rv_loop_ran);
	EXPECT_EQ(view.rv_text, "# Evil\n");
	EXPECT_EQ(view.rv_filename, "URL:file=sub/evil.md");
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_GITHUB));
	EXPECT_TRUE(recorder->messages.empty());
	EXPECT_TRUE(browser.ur_calls.empty());
}

TEST_F(StartupTest, SettingsFileIsAdoptedBySettingsPanel)
{
	std::string settings = scratch / "github.settings";
	WriteWholeFile(settings, "{\"prefs\": {\"dialect\": \"github\", \"tables\": true}}");
	std::string md = scratch / "doc.md";
	WriteWholeFile(md, "text");
	EXPECT_EQ(Run({"SETTINGS", settings, md}), 0);
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_GITHUB));
	EXPECT_EQ(view.rv_tables, 1u);
	EXPECT_EQ(view.rv_text, "text");
	EXPECT_TRUE(recorder->messages.empty());
	// The keyword joined to its value works alike.
	EXPECT_EQ(Run({"SETTINGS=" + settings}), 0);
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_GITHUB));
}

TEST_F(StartupTest, MissingSettingsFileShowsTwoRequestersThenRunsWithDefaults)
{
	std::string settings = scratch / "missing.settings";
	EXPECT_EQ(Run({"SETTINGS", settings}), 0);
	EXPECT_TRUE(view.rv_loop_ran);
	ASSERT_EQ(recorder->messages.size(), 2u);
	EXPECT_EQ(view.rv_messages_before_loop, 2u);
	EXPECT_EQ(recorder->messages[0].title, "Error loading settings");
	EXPECT_EQ(recorder->messages[1].title, "Load Error");
	EXPECT_EQ(recorder->messages[1].body, "Failed to load settings file: " + settings);
	EXPECT_EQ(recorder->messages[1].buttons, "_Ok");
	// No window is open yet to be their parent.
	EXPECT_FALSE(recorder->messages[0].had_parent);
	EXPECT_FALSE(recorder->messages[1].had_parent);
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_COMMON_MARK));
	EXPECT_EQ(view.rv_tables, 0u);
}

TEST_F(StartupTest, SettingsFileWithoutPrefsShowsParseErrorThenLoadError)
{
	std::string settings = scratch / "other.settings";
	WriteWholeFile(settings, "{\"something\": {\"dialect\": \"github\"}}");
	EXPECT_EQ(Run({"SETTINGS", settings}), 0);
	EXPECT_TRUE(view.rv_loop_ran);
	ASSERT_EQ(recorder->messages.size(), 2u);
	EXPECT_EQ(recorder->messages[0].title, "Error parsing settings");
	EXPECT_EQ(recorder->messages[1].title, "Load Error");
	EXPECT_EQ(recorder->messages[1].body, "Failed to load settings file: " + settings);
	EXPECT_EQ(view.rv_dialect, static_cast<uint32>(DI_COMMON_MARK));
}

TEST_F(StartupTest, MissingStartupFileShowsLoadErrorAndAnEmptyEditor)
{
	std::string md = scratch / "absent.md";
	EXPECT_EQ(Run({md}), 0);
	EXPECT_TRUE(view.rv_loop_ran);
	ASSERT_EQ(recorder->messages.size(), 1u);
	EXPECT_EQ(recorder->messages[0].title, "Load Error");
	EXPECT_EQ(recorder->messages[0].body, "Failed to load input file: " + md);
	EXPECT_EQ(recorder->messages[0].buttons, "_Ok");
	EXPECT_FALSE(recorder->messages[0].had_parent);
	EXPECT_EQ(view.rv_text, "");
	EXPECT_EQ(view.rv_title, "Scrivlet");
	EXPECT_EQ(view.rv_filename, "");
}

TEST_F(StartupTest, CommandLineNotFittingTheTemplateIsIgnored)
{
	// SETTINGS without its value, and more than one file.
	for (const std::vector<std::string> &words : {std::vector<std::string>{"SETTINGS"}, {"a.md", "b.md"}})
	{
		SCOPED_TRACE(words[0]);
		EXPECT_EQ(Run(words), 0);
		EXPECT_TRUE(view.rv_loop_ran);
		EXPECT_EQ(view.rv_text, "");
		EXPECT_EQ(view.rv_title, "Scrivlet");
	}
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(StartupTest, TerminationSignalEndsTheInterfaceWhichReportsItRan)
{
	InstallBreakSignalHandlers();
	std::string md = scratch / "kept.md";
	WriteWholeFile(md, "unsaved soon");
	bool loop_ran = false;
	LoopScript script([&loop_ran]() {
		loop_ran = true;
		SetEditorText("changed and not saved");
		kill(getpid(), SIGTERM);
	});
	EXPECT_EQ(CreateMUIInterface(nullptr, md.c_str()), TRUE);
	EXPECT_TRUE(loop_ran);
	EXPECT_FALSE(script.ls_watchdog_fired);
	// No question about the unsaved change, and everything is disposed of.
	EXPECT_TRUE(recorder->messages.empty());
	EXPECT_EQ(s_window_p, nullptr);
	EXPECT_EQ(s_editor_p, nullptr);
	EXPECT_EQ(s_settings_p, nullptr);
	EXPECT_EQ(GetMarkdownFilePattern(), nullptr);
	EXPECT_EQ(ReadWholeFile(md), "unsaved soon");
}

// ---- Libraries --------------------------------------------------------------------

uint32 OpenCount(const char *name_s)
{
	struct Library *library_p = OpenLibrary(name_s, 0);
	uint32 count = library_p ? library_p->lib_OpenCnt - 1 : 0;
	CloseLibrary(library_p);
	return count;
}

struct RefusalCase
{
	const char *rc_name_s;
	const char *rc_output_s;
};

TEST_F(StartupTest, ServiceThatCannotStartEndsStartupQuietly)
{
	const RefusalCase cases[] = {
		{"intuition.library", "Failed to open library \"intuition.library\" version 53\nFailed to open libs\n"},
		{"asl.library", "Failed to open library \"asl.library\" version 53\nFailed to open libs\n"},
		{"muimaster.library", "Failed to open library \"muimaster.library\" version 19\nFailed to open libs\n"},
		// The bitmap image class has no failure line of its own.
		{"images/bitmap.image", "Failed to open libs\n"},
		{"icon.library", "Failed to open library \"icon.library\" version 53\nFailed to open libs\n"},
	};
	const char *const names[] = {"intuition.library", "graphics.library", "utility.library", "dos.library", "asl.library",
		"muimaster.library", "jansson.library", "requester.class", "icon.library"};
	std::vector<uint32> counts_before;
	for (const char *name_s : names)
	{
		counts_before.push_back(OpenCount(name_s));
	}
	for (const RefusalCase &c : cases)
	{
		SCOPED_TRACE(c.rc_name_s);
		SetOpenRefused(c.rc_name_s, TRUE);
		testing::internal::CaptureStdout();
		int code = Run({});
		std::string output = testing::internal::GetCapturedStdout();
		SetOpenRefused(c.rc_name_s, FALSE);
		EXPECT_EQ(code, 0);
		EXPECT_EQ(output, c.rc_output_s);
		EXPECT_FALSE(view.rv_loop_ran);
		// What was opened before the failure is closed again.
		for (size_t i = 0; i < std::size(names); ++i)
		{
			EXPECT_EQ(OpenCount(names[i]), counts_before[i]) << names[i];
		}
	}
	// No requester: the requester service may be the one missing.
	EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(StartupTest, VersionAndUsage)
{
	const std::pair<const char *, const char *> cases[] = {
		{"--version", "Scrivlet 1.1\n"},
		{"--help", "SETTINGS/K,FILE\n"},
		{"?", "SETTINGS/K,FILE\n"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.first);
		testing::internal::CaptureStdout();
		int code = Run({c.first});
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(code, 0);
		// The usage text follows the template line.
		EXPECT_EQ(output.substr(0, std::strlen(c.second)), c.second);
		if (std::string(c.first) != "--version")
		{
			EXPECT_EQ(output.size() > std::strlen(c.second), true);
			for (const char *part_s : {"SETTINGS <file>", "FILE <file>", "Examples:", "scrivlet notes.md", "SCRIV.conf", "SCRIVLET_DEBUG=1"})
			{
				EXPECT_NE(output.find(part_s), std::string::npos) << part_s;
			}
		}
		else
		{
			EXPECT_EQ(output, c.second);
		}
		EXPECT_FALSE(view.rv_loop_ran);
	}
}

// ---- The window's place between runs ------------------------------------------------

TEST_F(StartupTest, MainWindowPlaceAndSizeAreKeptUnderTheBaseName)
{
	// Wider than the toolbar needs, so that the size is the one chosen.
	const QRect wanted(140, 90, 1400, 780);
	EXPECT_EQ(Run({}, [&]() {
		QWidget *window_p = MainWindowWidget();
		window_p->setGeometry(wanted);
		QApplication::processEvents();
	}),
		0);
	QSettings stored(QString::fromStdString(ToolkitEnvironment::ScratchHome() + "/Scrivlet/SCRIV.conf"), QSettings::IniFormat);
	EXPECT_EQ(stored.value("SCRV/width").toInt(), wanted.width());
	EXPECT_EQ(stored.value("SCRV/height").toInt(), wanted.height());

	QRect seen;
	EXPECT_EQ(Run({}, [&]() { seen = MainWindowWidget()->geometry(); }), 0);
	EXPECT_EQ(seen.size(), wanted.size());
	EXPECT_EQ(seen.topLeft(), wanted.topLeft());
}

// ---- The real program ----------------------------------------------------------------

struct Child
{
	pid_t c_pid = -1;
	int c_stdout = -1;
	int c_stderr = -1;
};

// `environment` entries are set in the child; an entry with an empty value
// is removed from its environment instead.
Child Start(const std::vector<std::string> &words, const std::string &config_home,
	const std::vector<std::pair<std::string, std::string>> &environment = {})
{
	int out[2], err[2];
	Child child;
	if (pipe(out) != 0 || pipe(err) != 0)
	{
		return child;
	}
	child.c_pid = fork();
	if (child.c_pid == 0)
	{
		dup2(out[1], 1);
		dup2(err[1], 2);
		close(out[0]);
		close(err[0]);
		setenv("QT_QPA_PLATFORM", "offscreen", 1);
		setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
		unsetenv("SCRIVLET_DEBUG");
		for (const auto &entry : environment)
		{
			if (entry.second.empty())
			{
				unsetenv(entry.first.c_str());
			}
			else
			{
				setenv(entry.first.c_str(), entry.second.c_str(), 1);
			}
		}
		std::vector<char *> argv;
		std::string program = SCRIVLET_BINARY;
		argv.push_back(program.data());
		std::vector<std::string> copies = words;
		for (std::string &word : copies)
		{
			argv.push_back(word.data());
		}
		argv.push_back(nullptr);
		execv(program.c_str(), argv.data());
		_exit(127);
	}
	close(out[1]);
	close(err[1]);
	child.c_stdout = out[0];
	child.c_stderr = err[0];
	return child;
}

// Reads from `fd` until `needle` has come or `seconds` have passed.
bool ReadUntil(int fd, const std::string &needle, int seconds, std::string *seen_p)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end)
	{
		if (seen_p->find(needle) != std::string::npos)
		{
			return true;
		}
		struct pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, 100) > 0)
		{
			char buffer[4096];
			ssize_t n = read(fd, buffer, sizeof buffer);
			if (n <= 0)
			{
				return seen_p->find(needle) != std::string::npos;
			}
			seen_p->append(buffer, static_cast<size_t>(n));
		}
	}
	return seen_p->find(needle) != std::string::npos;
}

int WaitForExit(pid_t pid, int seconds)
{
	for (int i = 0; i < seconds * 20; ++i)
	{
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) == pid)
		{
			return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	kill(pid, SIGKILL);
	waitpid(pid, nullptr, 0);
	return -1;
}

TEST(RealProgram, TerminationSignalEndsItWithExitCodeZero)
{
	ScratchDirectory config;
	for (int signal_number : {SIGTERM, SIGINT})
	{
		SCOPED_TRACE(signal_number);
		Child child = Start({}, config.Path(), {{"SCRIVLET_DEBUG", "1"}});
		ASSERT_GT(child.c_pid, 0);
		std::string diagnostics;
		// The start-up's diagnostic line says the libraries are open.
		EXPECT_TRUE(ReadUntil(child.c_stderr, "Opened libraries", 30, &diagnostics)) << diagnostics;
		// Give the window a moment to appear, then ask the program to end.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		kill(child.c_pid, signal_number);
		EXPECT_EQ(WaitForExit(child.c_pid, 30), 0);
		close(child.c_stdout);
		close(child.c_stderr);
	}
	// The window's place was saved on the way out.
	EXPECT_TRUE(QFile::exists(QString::fromStdString(config.Path() + "/Scrivlet/SCRIV.conf")));
}

// Reads everything until the end of the output (the child has ended).
std::string ReadAll(int fd)
{
	std::string text;
	char buffer[4096];
	ssize_t n;
	while ((n = read(fd, buffer, sizeof buffer)) > 0)
	{
		text.append(buffer, static_cast<size_t>(n));
	}
	return text;
}

TEST(RealProgram, DiagnosticLinesAreOffUnlessAskedFor)
{
	ScratchDirectory config;
	Child child = Start({}, config.Path(), {{"SCRIVLET_DEBUG", ""}});
	ASSERT_GT(child.c_pid, 0);
	std::this_thread::sleep_for(std::chrono::milliseconds(2500));
	kill(child.c_pid, SIGTERM);
	EXPECT_EQ(WaitForExit(child.c_pid, 30), 0);
	const std::string errors = ReadAll(child.c_stderr);
	EXPECT_EQ(errors.find(" - "), std::string::npos) << errors;
	EXPECT_EQ(errors.find("main.cpp"), std::string::npos) << errors;
	close(child.c_stdout);
	close(child.c_stderr);
}

TEST(RealProgram, ADisplayThatDoesNotAnswerEndsStartUpWithItsMessage)
{
	ScratchDirectory config;
	Child child = Start({}, config.Path(), {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", ""}, {"XAUTHORITY", ""}, {"DISPLAY", ":99999"}});
	ASSERT_GT(child.c_pid, 0);
	EXPECT_EQ(WaitForExit(child.c_pid, 60), 0);
	const std::string output = ReadAll(child.c_stdout) + ReadAll(child.c_stderr);
	EXPECT_NE(output.find("Failed to open library \"muimaster.library\""), std::string::npos) << output;
	EXPECT_NE(output.find("Failed to open libs"), std::string::npos) << output;
	close(child.c_stdout);
	close(child.c_stderr);
}

TEST(RealProgram, VersionFromTheShell)
{
	ScratchDirectory config;
	Child child = Start({"--version"}, config.Path());
	ASSERT_GT(child.c_pid, 0);
	std::string output;
	ReadUntil(child.c_stdout, "\n", 30, &output);
	EXPECT_EQ(WaitForExit(child.c_pid, 30), 0);
	EXPECT_EQ(output, "Scrivlet 1.1\n");
	close(child.c_stdout);
	close(child.c_stderr);
}

} // namespace
} // namespace app_test
