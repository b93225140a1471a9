// The real program on a virtual X display, driven by real X input: open a
// file from the command line, type a line, mark it, make it bold, save it,
// convert it, and find the Markdown file, the HTML file and the browser
// hand-over. (The file dialogs are driven through their seam elsewhere:
// typing into a real one races its completer and directory loading.)
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool HaveProgram(const char *name_s)
{
	std::string command = std::string("command -v ") + name_s + " >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

// Starts a program with extra environment entries; its output goes to `log`.
pid_t Spawn(const std::vector<std::string> &words, const std::vector<std::pair<std::string, std::string>> &env,
	const std::string &log)
{
	pid_t pid = fork();
	if (pid == 0)
	{
		for (const auto &entry : env)
		{
			setenv(entry.first.c_str(), entry.second.c_str(), 1);
		}
		int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
		if (fd >= 0)
		{
			dup2(fd, 1);
			dup2(fd, 2);
		}
		std::vector<std::string> copies = words;
		std::vector<char *> argv;
		for (std::string &word : copies)
		{
			argv.push_back(word.data());
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	return pid;
}

// Runs a shell command on the display and returns its output (trimmed).
std::string Shell(const std::string &display, const std::string &command)
{
	std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
	FILE *pipe_p = popen(full.c_str(), "r");
	if (!pipe_p)
	{
		return "";
	}
	std::string out;
	char buffer[256];
	while (fgets(buffer, sizeof buffer, pipe_p))
	{
		out += buffer;
	}
	pclose(pipe_p);
	while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
	{
		out.pop_back();
	}
	return out;
}

template <typename F>
bool WaitFor(F condition, int seconds)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end)
	{
		if (condition())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return condition();
}

int WaitForExit(pid_t pid, int seconds)
{
	int result = -1;
	WaitFor([&]() {
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) == pid)
		{
			result = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
			return true;
		}
		return false;
	},
		seconds);
	if (result == -1)
	{
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	return result;
}

// The first window whose name matches `pattern`, or "".
std::string FindWindow(const std::string &display, const std::string &pattern)
{
	std::string ids = Shell(display, "xdotool search --onlyvisible --name '" + pattern + "'");
	return ids.substr(0, ids.find('\n'));
}

// A virtual display of its own (Xvfb picks a free number and tells it);
// "" when it did not start. It never resets: by default an X server resets
// when its last client leaves, and a client connecting meanwhile (the
// program or the window manager, just after a polling xdotool) is refused.
std::string StartVirtualDisplay(pid_t *pid_p)
{
	int display_pipe[2];
	if (pipe(display_pipe) != 0)
	{
		return "";
	}
	*pid_p = fork();
	if (*pid_p == 0)
	{
		close(display_pipe[0]);
		int null_fd = open("/dev/null", O_WRONLY);
		dup2(null_fd, 1);
		dup2(null_fd, 2);
		std::string fd = std::to_string(display_pipe[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1280x900x24", "-nolisten", "tcp", nullptr);
		_exit(127);
	}
	close(display_pipe[1]);
	std::string number;
	char c;
	while (read(display_pipe[0], &c, 1) == 1 && c != '\n')
	{
		number += c;
	}
	close(display_pipe[0]);
	return number.empty() ? "" : ":" + number;
}

// A test on a virtual display of its own, in a scratch folder. Whatever it
// started and did not stop (the display, a window manager, the program after
// a failed assertion) is stopped at its end, last started first.
class EndToEnd : public ::testing::Test
{
protected:
	void TearDown() override
	{
		for (auto it = children_.rbegin(); it != children_.rend(); ++it)
		{
			// Not yet waited for: still ours to stop.
			if (waitpid(*it, nullptr, WNOHANG) == 0)
			{
				kill(*it, SIGTERM);
				WaitForExit(*it, 10);
			}
		}
	}

	// False when Xvfb did not start.
	bool StartDisplay()
	{
		pid_t xvfb = -1;
		display_ = StartVirtualDisplay(&xvfb);
		if (xvfb > 0)
		{
			children_.push_back(xvfb);
		}
		return !display_.empty();
	}

	pid_t StartChild(const std::vector<std::string> &words, const std::vector<std::pair<std::string, std::string>> &env,
		const std::string &log)
	{
		pid_t pid = Spawn(words, env, log);
		if (pid > 0)
		{
			children_.push_back(pid);
		}
		return pid;
	}

	// Starts the program on the display with `md` (an empty document, so
	// that Save writes to it without asking for a name) and waits for its
	// window. The program's configuration and recovery journals stay in the
	// scratch folder.
	void StartEditor(const std::string &md, std::vector<std::pair<std::string, std::string>> env, pid_t *app_p,
		std::string *window_p)
	{
		WriteWholeFile(md, "");
		env.insert(env.end(), {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", scratch_ / "config"}, {"XDG_STATE_HOME", scratch_ / "state"}});
		*app_p = StartChild({SCRIVLET_BINARY, md}, env, log_);
		ASSERT_GT(*app_p, 0);
		ASSERT_TRUE(WaitFor([&]() { return !(*window_p = FindWindow(display_, "^Scrivlet - .*note[.]md$")).empty(); }, 60))
			<< "the main window never showed the file's name\n"
			<< ReadWholeFile(log_);
	}

	ScratchDirectory scratch_;
	const std::string log_ = scratch_ / "log.txt";
	std::string display_;
	std::vector<pid_t> children_;
};

TEST_F(EndToEnd, TypeBoldSaveAndConvertWithRealInput)
{
	if (!HaveProgram("Xvfb") || !HaveProgram("xdotool"))
	{
		GTEST_SKIP() << "Xvfb and xdotool are needed for the end-to-end test";
	}
	ASSERT_TRUE(StartDisplay()) << "Xvfb did not start";

	// The browser hand-over goes to a stand-in that records its argument.
	const std::string bin = scratch_ / "bin";
	mkdir(bin.c_str(), 0755);
	const std::string recorded = scratch_ / "opened.txt";
	WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded + "'\n");
	chmod((bin + "/xdg-open").c_str(), 0755);
	const char *path_s = std::getenv("PATH");

	const std::string md = scratch_ / "note.md";
	pid_t app = -1;
	std::string window;
	ASSERT_NO_FATAL_FAILURE(StartEditor(md, {{"PATH", bin + ":" + (path_s ? path_s : "/usr/bin:/bin")}}, &app, &window));
	Shell(display_, "xdotool windowfocus --sync " + window);
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	// A click into the middle of the window, where the editor is, puts the
	// keyboard there.
	std::string geometry = Shell(display_, "xdotool getwindowgeometry --shell " + window);
	int width = 800, height = 600;
	std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
	std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
	Shell(display_, "xdotool mousemove --window " + window + " " + std::to_string(width / 2) + " " + std::to_string(height / 2) + " click 1");
	std::this_thread::sleep_for(std::chrono::milliseconds(300));

	Shell(display_, "xdotool type --delay 30 'hello world'");
	Shell(display_, "xdotool key --delay 100 ctrl+a ctrl+b ctrl+s");
	EXPECT_TRUE(WaitFor([&]() { return ReadWholeFile(md) == "**hello world**"; }, 30))
		<< "the saved file holds \"" << ReadWholeFile(md) << "\"\n"
		<< ReadWholeFile(log_);

	Shell(display_, "xdotool key ctrl+r");
	EXPECT_TRUE(WaitFor([&]() { return !ReadWholeFile(recorded).empty(); }, 30))
		<< "the browser was never asked to open the page\n"
		<< ReadWholeFile(log_);
	EXPECT_EQ(ReadWholeFile(recorded), "file://" + md + ".html");
	std::string html = ReadWholeFile(md + ".html");
	EXPECT_NE(html.find("<strong>hello world</strong>"), std::string::npos) << html;

	kill(app, SIGTERM);
	EXPECT_EQ(WaitForExit(app, 30), 0) << ReadWholeFile(log_);
}

// Under a real window manager: the keyboard is in the editor when the window
// opens, Ctrl+F brings up the search window as a dialog transient for the
// main window, and Escape gives the keyboard back to the editor.
TEST_F(EndToEnd, KeyboardAndDialogsUnderAWindowManager)
{
	if (!HaveProgram("Xvfb") || !HaveProgram("xdotool") || !HaveProgram("xprop") || !HaveProgram("openbox"))
	{
		GTEST_SKIP() << "Xvfb, xdotool, xprop and openbox are needed for this test";
	}
	ASSERT_TRUE(StartDisplay()) << "Xvfb did not start";
	ASSERT_GT(StartChild({"openbox"}, {{"DISPLAY", display_}}, scratch_ / "wm.txt"), 0);
	ASSERT_TRUE(WaitFor([&]() { return Shell(display_, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }, 30))
		<< "openbox did not start\n"
		<< ReadWholeFile(scratch_ / "wm.txt");

	const std::string md = scratch_ / "note.md";
	pid_t app = -1;
	std::string window;
	ASSERT_NO_FATAL_FAILURE(StartEditor(md, {}, &app, &window));
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));

	// No click: the keys go to the editing area as the window opens.
	Shell(display_, "xdotool type --delay 30 'abc'");
	Shell(display_, "xdotool key ctrl+s");
	EXPECT_TRUE(WaitFor([&]() { return ReadWholeFile(md) == "abc"; }, 30)) << "saved: \"" << ReadWholeFile(md) << "\"";

	Shell(display_, "xdotool key ctrl+f");
	std::string search;
	ASSERT_TRUE(WaitFor([&]() { return !(search = FindWindow(display_, "^Search$")).empty(); }, 30)) << ReadWholeFile(log_);
	const std::string transient = Shell(display_, "xprop -id " + search + " WM_TRANSIENT_FOR");
	EXPECT_NE(transient.find("window id"), std::string::npos) << transient;
	char main_hex[32];
	std::snprintf(main_hex, sizeof main_hex, "0x%lx", std::stoul(window));
	EXPECT_NE(transient.find(main_hex), std::string::npos) << transient << " main " << main_hex;
	// Its field has the keyboard: what is typed is not in the document.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	Shell(display_, "xdotool type --delay 30 'zz'");
	Shell(display_, "xdotool key Escape");
	EXPECT_TRUE(WaitFor([&]() { return FindWindow(display_, "^Search$").empty(); }, 30));
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	Shell(display_, "xdotool type --delay 30 'd'");
	Shell(display_, "xdotool key ctrl+s");
	EXPECT_TRUE(WaitFor([&]() { return ReadWholeFile(md) == "abcd"; }, 30)) << "saved: \"" << ReadWholeFile(md) << "\"";

	kill(app, SIGTERM);
	EXPECT_EQ(WaitForExit(app, 30), 0) << ReadWholeFile(log_);
}

} // namespace
