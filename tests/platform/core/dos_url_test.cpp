// The "URL:" hand-over to the web browser: through the recording seam and
// end to end through a stand-in "xdg-open" on PATH.
#include "platform/dos.h"
#include "dos_internal.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Tests how FOpen on a "URL:" name hands a web address or a local file to a URL handler. The
// URLSeamTest fixture installs RecordHandOver as the handler hook through SetURLHandlerHook. Each
// hand-over is then stored as a Recorded entry with its action, URL, path and the process window
// in force, and the hook's answer decides whether FOpen succeeds. The end-to-end tests clear the
// hook with a null SetURLHandlerHook and put a shell script named xdg-open on PATH. They then read
// the arguments it wrote and count unreaped children under /proc, restoring hook, PATH and working
// directory afterwards.
struct Recorded
{
	uint32 r_action;
	std::string r_url;
	std::string r_path;
	APTR r_proc_window;
};

// Shared between the hook and the test through h_Data: rc_calls grows by one per hand-over, and
// rc_answer is what the hook returns, so setting it false makes the next hand-over fail.
struct Recorder
{
	std::vector<Recorded> rc_calls;
	bool rc_answer = true;
};

// Hook entry run once per hand-over; it copies the message's strings into std::string so a record
// never points into the message after the call returns.
IPTR RecordHandOver(struct Hook *hook, APTR, APTR message)
{
	Recorder *recorder_p = static_cast<Recorder *>(hook->h_Data);
	const struct URLHandlerMessage *message_p = static_cast<const struct URLHandlerMessage *>(message);
	Recorded entry;
	entry.r_action = message_p->uhm_Action;
	// A null URL or path is recorded as an empty string, which is why the web cases expect r_path
	// to be "".
	entry.r_url = message_p->uhm_URL ? message_p->uhm_URL : "";
	entry.r_path = message_p->uhm_Path ? message_p->uhm_Path : "";
	// Read during the call, so a test can check that the window set around FOpen is the one in
	// force while the handler runs.
	entry.r_proc_window = GetProcWindow();
	recorder_p->rc_calls.push_back(entry);
	// For the NIL: check a FALSE answer makes FOpen return ZERO with ERROR_NO_URL_HANDLER.
	return recorder_p->rc_answer ? TRUE : FALSE;
}

class URLSeamTest : public ::testing::Test
{
protected:
	// Installs the recording hook and keeps whichever hook was in place before.
	void SetUp() override
	{
		ut_hook.h_Entry = RecordHandOver;
		ut_hook.h_Data = &ut_recorder;
		ut_previous_p = SetURLHandlerHook(&ut_hook);
	}
	void TearDown() override
	{
		// Putting the old hook back must return the one installed in SetUp; anything else means a
		// test replaced the hook and left it.
		EXPECT_EQ(SetURLHandlerHook(ut_previous_p), &ut_hook);
	}

	Recorder ut_recorder;
	struct Hook ut_hook = {};
	struct Hook *ut_previous_p = nullptr;
};

// Decodes %XX escapes.
std::string PercentDecode(const std::string &text)
{
	std::string decoded;
	for (size_t i = 0; i < text.size(); ++i)
	{
		// A '%' needs two characters after it to be decoded; with fewer left it is copied as it
		// stands.
		if (text[i] == '%' && i + 2 < text.size())
		{
			// stoi with base 16 turns the two hex digits into the byte value, e.g. "20" gives 32,
			// a space; i then skips the two digits.
			decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
			i += 2;
		}
		else
		{
			decoded += text[i];
		}
	}
	return decoded;
}

TEST_F(URLSeamTest, NilCheckAsksTheHandlerAndFollowsItsAnswer)
{
	// Requesters are switched off only around the check, and the old window goes back at once;
	// getting PROC_WINDOW_NO_REQUESTERS back shows nothing changed it during FOpen.
	APTR previous = SetProcWindow(PROC_WINDOW_NO_REQUESTERS);
	BPTR check = FOpen("URL:NIL:", MODE_OLDFILE, 0);
	EXPECT_EQ(SetProcWindow(previous), PROC_WINDOW_NO_REQUESTERS);
	ASSERT_NE(check, ZERO);
	EXPECT_TRUE(FClose(check));
	ASSERT_EQ(ut_recorder.rc_calls.size(), 1u);
	EXPECT_EQ(ut_recorder.rc_calls[0].r_action, static_cast<uint32>(URLA_CHECK));
	// The handler saw the no-requesters setting, so the window in force during FOpen reaches it.
	EXPECT_EQ(ut_recorder.rc_calls[0].r_proc_window, PROC_WINDOW_NO_REQUESTERS);
	EXPECT_EQ(GetProcWindow(), previous);

	ut_recorder.rc_answer = false;
	// Lower-case "url:nil:" still reaches the handler, so the prefix and NIL: match without regard
	// to case, and the handler's false answer becomes a failed open.
	EXPECT_EQ(FOpen("url:nil:", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_NO_URL_HANDLER);
	// The failed check still asked the handler, making two calls in all.
	EXPECT_EQ(ut_recorder.rc_calls.size(), 2u);
}

TEST_F(URLSeamTest, HostileFileNamesAreHandedOverIntactAsOneFileURL)
{
	struct HostileCase
	{
		std::string hc_path;
		std::string hc_url;
	};
	// Each path holds characters a shell or URL parser treats specially; the expected URLs keep
	// letters, digits, '/', '.', '-' and '~' and percent-encode the rest, e.g. a space becomes %20
	// and '%' itself %25.
	const std::vector<HostileCase> cases = {
		{"/tmp/my notes.md.html", "file:///tmp/my%20notes.md.html"},
		{"/tmp/it's \"quoted\".html", "file:///tmp/it%27s%20%22quoted%22.html"},
		{"/tmp/a;rm -rf ~;b.html", "file:///tmp/a%3Brm%20-rf%20~%3Bb.html"},
		{"/tmp/$(touch pwned)`id`.html", "file:///tmp/%24%28touch%20pwned%29%60id%60.html"},
		{"/tmp/x#frag?q=1&r|s.html", "file:///tmp/x%23frag%3Fq%3D1%26r%7Cs.html"},
		{"/tmp/100%.html", "file:///tmp/100%25.html"},
		{"/tmp/line\nbreak\t.html", "file:///tmp/line%0Abreak%09.html"},
		{"/tmp/\xFF\xFEnot-utf8.html", "file:///tmp/%FF%FEnot-utf8.html"},
		{"/tmp/caf\xC3\xA9.html", "file:///tmp/caf%C3%A9.html"},
		{"/-leading/-dash.html", "file:///-leading/-dash.html"},
	};
	for (const HostileCase &c : cases)
	{
		// The "file=" form names a local file; FOpen builds the file URL from it.
		std::string target = "URL:file=" + c.hc_path;
		BPTR handle = FOpen(target.c_str(), MODE_OLDFILE, 0);
		ASSERT_NE(handle, ZERO) << c.hc_path;
		EXPECT_TRUE(FClose(handle));
		ASSERT_FALSE(ut_recorder.rc_calls.empty());
		const Recorded &last = ut_recorder.rc_calls.back();
		EXPECT_EQ(last.r_action, static_cast<uint32>(URLA_OPEN));
		// r_path is the file name exactly as given, with no escaping.
		EXPECT_EQ(last.r_path, c.hc_path);
		EXPECT_EQ(last.r_url, c.hc_url);
		EXPECT_EQ(PercentDecode(last.r_url.substr(7)), c.hc_path);
	}
	// One hand-over per case: no name was split into several calls.
	EXPECT_EQ(ut_recorder.rc_calls.size(), cases.size());
}

// Web pages go over as one well-formed URL with no file behind it.
TEST_F(URLSeamTest, WebAddressesAreHandedOverAsOneURL)
{
	// Name given to FOpen and the URL the handler must get: characters already legal in a URL,
	// including an existing %20, the query and the fragment, pass unchanged and the scheme keeps
	// its case, while space, quotes, angle brackets, backtick, '|', newline and non-ASCII bytes
	// are percent-encoded.
	struct WebCase
	{
		const char *wc_name_s;
		const char *wc_url_s;
	} cases[] = {
		{"URL:https://example.com/", "https://example.com/"},
		{"URL:HTTP://example.com/a?b=1&c=%20d#e", "HTTP://example.com/a?b=1&c=%20d#e"},
		{"URL:https://example.com/a b\"<x>`|", "https://example.com/a%20b%22%3Cx%3E%60%7C"},
		{"URL:https://example.com/-n\n\xC3\xA9", "https://example.com/-n%0A%C3%A9"},
	};
	for (const WebCase &c : cases)
	{
		SCOPED_TRACE(c.wc_name_s);
		BPTR handle = FOpen(c.wc_name_s, MODE_OLDFILE, 0);
		ASSERT_NE(handle, ZERO);
		EXPECT_TRUE(FClose(handle));
		ASSERT_FALSE(ut_recorder.rc_calls.empty());
		EXPECT_EQ(ut_recorder.rc_calls.back().r_action, static_cast<uint32>(URLA_OPEN));
		EXPECT_EQ(ut_recorder.rc_calls.back().r_url, c.wc_url_s);
		// No local file goes with a web address, so the recorded path is empty.
		EXPECT_EQ(ut_recorder.rc_calls.back().r_path, "");
	}
	EXPECT_EQ(ut_recorder.rc_calls.size(), std::size(cases));
}

TEST_F(URLSeamTest, RelativeNamesBecomeAbsoluteAndALeadingDashStaysInsideTheURL)
{
	TempDir dir;
	// CwdGuard puts the working directory back when the test ends, so the chdir below does not
	// carry over into other tests.
	CwdGuard cwd;
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	// A relative name that begins with a dash; it is resolved against the temporary working
	// directory.
	BPTR handle = FOpen("URL:file=-n notes.md.html", MODE_OLDFILE, 0);
	ASSERT_NE(handle, ZERO);
	FClose(handle);
	ASSERT_EQ(ut_recorder.rc_calls.size(), 1u);
	EXPECT_EQ(ut_recorder.rc_calls[0].r_path, dir.Join("-n notes.md.html"));
	EXPECT_EQ(ut_recorder.rc_calls[0].r_url.rfind("file:///", 0), 0u);
	EXPECT_EQ(PercentDecode(ut_recorder.rc_calls[0].r_url.substr(7)), dir.Join("-n notes.md.html"));
}

// Each name below is turned down before any hand-over: an empty file name, the ftp and javascript
// schemes, web addresses with no host, text after NIL:, and a mode other than MODE_OLDFILE.
TEST_F(URLSeamTest, OtherNamesAndModesAreRefusedWithoutAskingTheHandler)
{
	EXPECT_EQ(FOpen("URL:file=", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:ftp://example.invalid/", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:javascript:alert(1)", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:http://", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:https:///etc/passwd", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:NIL:x", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:NIL:", MODE_NEWFILE, 0), ZERO);
	// Only the last failure's error is checked: a write mode gives ERROR_ACTION_NOT_KNOWN.
	EXPECT_EQ(IoErr(), ERROR_ACTION_NOT_KNOWN);
	EXPECT_TRUE(ut_recorder.rc_calls.empty());
}

// SetProcWindow returns the value it replaces, so each call hands back the previous argument and
// setting original again ends where it began.
TEST(ProcWindowTest, SetReturnsThePreviousValueSoItCanBeRestored)
{
	// The local int's address is only a distinct pointer value and is never dereferenced.
	int window = 0;
	APTR original = GetProcWindow();
	EXPECT_EQ(SetProcWindow(&window), original);
	EXPECT_EQ(SetProcWindow(PROC_WINDOW_NO_REQUESTERS), &window);
	EXPECT_EQ(SetProcWindow(original), PROC_WINDOW_NO_REQUESTERS);
	EXPECT_EQ(GetProcWindow(), original);
}

// Our children that are zombies (ended but not reaped).
int CountZombieChildren()
{
	int zombies = 0;
	DIR *proc_p = opendir("/proc");
	if (!proc_p)
	{
		// -1 means /proc could not be opened; the reaping loop treats it as "not zero yet" and
		// keeps polling, so the final check fails.
		return -1;
	}
	std::string self = std::to_string(getpid());
	while (struct dirent *entry_p = readdir(proc_p))
	{
		// Only directories whose names start with a digit are processes; entries such as "self"
		// are skipped.
		if (entry_p->d_name[0] < '0' || entry_p->d_name[0] > '9')
		{
			continue;
		}
		auto stat_text = ReadWholeFile(std::string("/proc/") + entry_p->d_name + "/stat");
		// A process can end between readdir and the read, so an unreadable stat file is skipped.
		if (!stat_text)
		{
			continue;
		}
		// The command name in parentheses may itself contain ')' or spaces, so the last ')' is
		// used; after it come a space, the one-letter state, a space and the parent pid.
		size_t close_paren = stat_text->rfind(')');
		// close_paren + 4 must not pass the end, so that the state at +2 and the parent pid from
		// +4 exist.
		if (close_paren == std::string::npos || close_paren + 4 > stat_text->size())
		{
			continue;
		}
		char state = (*stat_text)[close_paren + 2];
		std::string rest = stat_text->substr(close_paren + 4);
		// The parent pid runs to the next space; if there is none, find gives npos and substr
		// takes the rest.
		std::string parent = rest.substr(0, rest.find(' '));
		if (parent == self && state == 'Z')
		{
			++zombies;
		}
	}
	closedir(proc_p);
	return zombies;
}

// Polls every 100 ms for up to tenths rounds and then checks once more, so tenths = 100 waits
// about ten seconds; returns true as soon as the path exists.
bool WaitForPath(const std::string &path, int tenths)
{
	for (int i = 0; i < tenths; ++i)
	{
		if (PathExists(path))
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return PathExists(path);
}

// Splits on NUL bytes: a trailing NUL ends the last part without adding an empty one, so "a\0b\0"
// gives {"a", "b"} and "" gives nothing, while an empty part between two NULs is kept.
std::vector<std::string> SplitNul(const std::string &text)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\0', start);
		if (end == std::string::npos)
		{
			end = text.size();
		}
		parts.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return parts;
}

TEST(URLEndToEndTest, StandInOpenerOnPathGetsExactlyOneFileURLAndRunsNothing)
{
	TempDir dir;
	// bin holds the xdg-open script and work becomes the working directory, so files the name
	// might create would land in one of them.
	std::string bin = dir.Join("bin");
	ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
	std::string work = dir.Join("work");
	ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
	// Records its arguments NUL-separated, then stays until released, like
	// a browser that keeps running.
	std::string script = "#!/bin/sh\n"
						 "printf '%s\\0' \"$@\" > '" +
		dir.Join("args.tmp") + "'\n"
							   "mv '" +
		dir.Join("args.tmp") + "' '" + dir.Join("args") + "'\n"
														  "i=0\n"
														  "while [ ! -e '" +
		dir.Join("release") + "' ]; do\n"
							  "  i=$((i+1)); if [ $i -gt 300 ]; then : > '" +
		dir.Join("timed-out") + "'; exit 1; fi\n"
								"  sleep 0.1\n"
								"done\n";
	// The script writes args.tmp and renames it to args, so args appears complete or not at all;
	// it then waits for release and after 300 rounds of 0.1 s creates timed-out and exits.
	ASSERT_TRUE(WriteWholeFile(bin + "/xdg-open", script));
	ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);

	// With the hook cleared, FOpen has to find xdg-open on PATH; the old hook is put back at the
	// end.
	struct Hook *previous_p = SetURLHandlerHook(nullptr);
	CwdGuard cwd;
	ASSERT_EQ(chdir(work.c_str()), 0);
	std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
	// bin goes first so this xdg-open is found before any other; EnvGuard restores PATH when the
	// test ends.
	EnvGuard path_guard("PATH", (bin + ":" + old_path).c_str());

	APTR previous_window = SetProcWindow(PROC_WINDOW_NO_REQUESTERS);
	BPTR check = FOpen("URL:NIL:", MODE_OLDFILE, 0);
	SetProcWindow(previous_window);
	ASSERT_NE(check, ZERO) << "xdg-open is on PATH";
	FClose(check);
	EXPECT_FALSE(PathExists(dir.Join("args"))) << "the check starts nothing";

	std::string hostile = work + "/-x $(touch pwned);touch pwned2 'q' \"d\" #1?.md.html";
	std::string expected_url = "file://" + work + "/-x%20%24%28touch%20pwned%29%3Btouch%20pwned2%20%27q%27%20%22d%22%20%231%3F.md.html";
	BPTR handle = FOpen(("URL:file=" + hostile).c_str(), MODE_OLDFILE, 0);
	ASSERT_NE(handle, ZERO);
	EXPECT_TRUE(FClose(handle));
	// FOpen has returned while the stand-in still runs: it did not wait.
	ASSERT_TRUE(WaitForPath(dir.Join("args"), 100));
	EXPECT_FALSE(PathExists(dir.Join("timed-out")));
	auto recorded = ReadWholeFile(dir.Join("args"));
	ASSERT_TRUE(recorded.has_value());
	// Exactly one argument, the whole URL: no option was added and the name was not split at
	// spaces.
	EXPECT_EQ(SplitNul(*recorded), (std::vector<std::string>{expected_url}));

	// Releasing lets the script exit; the process that started it must then reap it so it does not
	// stay a zombie.
	ASSERT_TRUE(WriteWholeFile(dir.Join("release"), ""));
	int zombies = -1;
	// Polls up to ten seconds until no zombie child of this process remains.
	for (int i = 0; i < 100 && zombies != 0; ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		zombies = CountZombieChildren();
	}
	EXPECT_EQ(zombies, 0) << "the ended opener must be reaped";
	EXPECT_FALSE(PathExists(dir.Join("timed-out")));
	// None of the commands embedded in the file name ran, neither in the working directory nor in
	// bin.
	EXPECT_FALSE(PathExists(work + "/pwned"));
	EXPECT_FALSE(PathExists(work + "/pwned2"));
	EXPECT_FALSE(PathExists(bin + "/pwned"));
	SetURLHandlerHook(previous_p);
}

TEST(URLEndToEndTest, WithoutAnOpenerOnPathTheCheckFails)
{
	TempDir dir;
	struct Hook *previous_p = SetURLHandlerHook(nullptr);
	// PATH names only an empty temporary directory, so there is no opener and the check fails with
	// ERROR_NO_URL_HANDLER.
	EnvGuard path_guard("PATH", dir.Path().c_str());
	EXPECT_EQ(FOpen("URL:NIL:", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(IoErr(), ERROR_NO_URL_HANDLER);
	// A file named xdg-open that may not be run does not count.
	ASSERT_TRUE(WriteWholeFile(dir.Join("xdg-open"), "#!/bin/sh\n"));
	// Mode 0644 has no execute bit, so both the check and a file hand-over still fail.
	ASSERT_EQ(chmod(dir.Join("xdg-open").c_str(), 0644), 0);
	EXPECT_EQ(FOpen("URL:NIL:", MODE_OLDFILE, 0), ZERO);
	EXPECT_EQ(FOpen("URL:file=/tmp/x.html", MODE_OLDFILE, 0), ZERO);
	SetURLHandlerHook(previous_p);
}

// An empty entry in PATH, at either end or between two colons, stands for
// the current directory, as it does for the shell.
TEST(URLEndToEndTest, AnEmptyPathEntryIsTheCurrentDirectory)
{
	TempDir dir;
	// The executable xdg-open sits in the working directory, so it can be found only through an
	// empty PATH entry.
	ASSERT_TRUE(WriteWholeFile(dir.Join("xdg-open"), "#!/bin/sh\n"));
	ASSERT_EQ(chmod(dir.Join("xdg-open").c_str(), 0755), 0);
	struct Hook *previous_p = SetURLHandlerHook(nullptr);
	CwdGuard cwd;
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	// An empty entry between two colons, at the start and at the end.
	for (const char *path_s : {"/nonexistent::/also-nonexistent", ":/nonexistent", "/nonexistent:"})
	{
		// A new EnvGuard each pass sets PATH and restores it when the pass ends.
		EnvGuard path_guard("PATH", path_s);
		BPTR check = FOpen("URL:NIL:", MODE_OLDFILE, 0);
		EXPECT_NE(check, ZERO) << path_s;
		if (check)
		{
			FClose(check);
		}
	}
	// The same directories with no empty entry: the working directory is not searched.
	EnvGuard path_guard("PATH", "/nonexistent:/also-nonexistent");
	EXPECT_EQ(FOpen("URL:NIL:", MODE_OLDFILE, 0), ZERO) << "no empty entry, no opener";
	SetURLHandlerHook(previous_p);
}

} // namespace
