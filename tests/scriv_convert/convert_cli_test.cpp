// The command-line converter run as its own process: arguments, files,
// standard input and output, messages on standard error and the exit code.
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct RunResult
{
	int rr_exit_code = -1;
	std::string rr_stdout;
	std::string rr_stderr;
	size_t rr_input_taken = 0; // IK_ENDLESS_ZEROS: bytes the child took in
};

const uid_t S_UNPRIVILEGED_ID = 65534;

enum InputKind
{
	IK_FILE = 0,
	IK_PIPE = 1,
	IK_DEV_ZERO = 2,     // standard input is /dev/zero
	IK_ENDLESS_ZEROS = 3 // a pipe filled with zeros until the child closes it
};

// Endless zeros stop being written after this much: a converter that takes
// all of them has failed.
const size_t S_MOST_ZEROS = 256u << 20;

// The sanitizers reserve far more address space than any limit for a test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool S_ADDRESS_LIMIT_POSSIBLE = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
const bool S_ADDRESS_LIMIT_POSSIBLE = false;
#else
const bool S_ADDRESS_LIMIT_POSSIBLE = true;
#endif
#else
const bool S_ADDRESS_LIMIT_POSSIBLE = true;
#endif

// Runs the converter with `arguments` in `scratch`, standard input taken
// from `input` (redirected from a file, or written into a pipe), its output
// collected from files in `scratch`. With
// `unprivileged_flag` the child first gives up root for the nobody user, so
// that file permissions hold for it. A non-zero `address_limit` bounds the
// child's address space (where the sanitizers allow it).
RunResult RunConverter(const ScratchDirectory &scratch, const std::vector<std::string> &arguments,
	const std::string &input = std::string(), bool unprivileged_flag = false, InputKind input_kind = IK_FILE,
	rlim_t address_limit = 0)
{
	const bool pipe_flag = input_kind == IK_PIPE || input_kind == IK_ENDLESS_ZEROS;
	int pipe_fds[2] = {-1, -1};
	if (pipe_flag && pipe(pipe_fds) != 0)
	{
		return RunResult();
	}
	const std::string in_path = scratch / ".stdin";
	const std::string out_path = scratch / ".stdout";
	const std::string err_path = scratch / ".stderr";
	WriteWholeFile(in_path, input);
	chmod(in_path.c_str(), 0644);

	pid_t pid = fork();
	if (pid == 0)
	{
		int in_fd = pipe_flag ? pipe_fds[0] : open(input_kind == IK_DEV_ZERO ? "/dev/zero" : in_path.c_str(), O_RDONLY);
		if (pipe_flag)
		{
			close(pipe_fds[1]);
		}
		if (address_limit != 0 && S_ADDRESS_LIMIT_POSSIBLE)
		{
			struct rlimit limit = {address_limit, address_limit};
			if (setrlimit(RLIMIT_AS, &limit) != 0)
			{
				_exit(126);
			}
		}
		int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
		int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
		if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
		{
			_exit(126);
		}
		if (chdir(scratch.Path().c_str()) != 0)
		{
			_exit(126);
		}
		if (unprivileged_flag && getuid() == 0)
		{
			if (setgroups(0, nullptr) != 0 || setgid(S_UNPRIVILEGED_ID) != 0 || setuid(S_UNPRIVILEGED_ID) != 0)
			{
				_exit(126);
			}
		}
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(SCRIVLET_CONVERT_PATH));
		for (const std::string &argument : arguments)
		{
			argv.push_back(const_cast<char *>(argument.c_str()));
		}
		argv.push_back(nullptr);
		execv(SCRIVLET_CONVERT_PATH, argv.data());
		_exit(127);
	}
	size_t taken = 0;
	if (pipe_flag)
	{
		close(pipe_fds[0]);
		// A child that ends before reading everything must fail the test,
		// not end it.
		std::signal(SIGPIPE, SIG_IGN);
		// The child reads as the bytes arrive; its output goes to files,
		// so writing all of it before waiting cannot block for ever.
		size_t written = 0;
		while (pid > 0 && written < input.size())
		{
			ssize_t got = write(pipe_fds[1], input.data() + written, input.size() - written);
			if (got <= 0)
			{
				break;
			}
			written += static_cast<size_t>(got);
		}
		if (input_kind == IK_ENDLESS_ZEROS)
		{
			// Until the child stops reading and closes its end.
			const std::string zeros(1 << 16, '\0');
			while (pid > 0 && written < S_MOST_ZEROS)
			{
				ssize_t got = write(pipe_fds[1], zeros.data(), zeros.size());
				if (got <= 0)
				{
					break;
				}
				written += static_cast<size_t>(got);
			}
		}
		close(pipe_fds[1]);
		taken = written;
	}
	RunResult result;
	result.rr_input_taken = taken;
	int status = 0;
	if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
	{
		result.rr_exit_code = WEXITSTATUS(status);
	}
	result.rr_stdout = ReadWholeFile(out_path);
	result.rr_stderr = ReadWholeFile(err_path);
	return result;
}

const char S_MARKDOWN_S[] = "# Title\n\nSome *emphasis* here.\n";
const char S_TABLE_S[] = "| a | b |\n|---|---|\n| 1 | 2 |\n";

bool Contains(const std::string &haystack, const std::string &needle)
{
	return haystack.find(needle) != std::string::npos;
}

TEST(ConvertCli, OneFileBecomesAFullDocumentBesideIt)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "note.md", S_MARKDOWN_S);

	RunResult result = RunConverter(scratch, {"note.md"});

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	EXPECT_EQ(result.rr_stderr, "");
	const std::string html = ReadWholeFile(scratch / "note.md.html");
	EXPECT_EQ(html.rfind("<html>", 0), 0u) << html;
	EXPECT_TRUE(Contains(html, "<h1>Title</h1>\n<p>Some <em>emphasis</em> here.</p>\n</body>\n</html>\n")) << html;
	EXPECT_EQ(ReadWholeFile(scratch / "note.md"), S_MARKDOWN_S);
}

// A page made again from an unchanged document is the same file with a new
// time (tools that compare times see it as fresh); a changed document's page
// gets the new text.
TEST(ConvertCli, ConvertingAgainTouchesAnUnchangedPageAndRewritesAChangedOne)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "note.md", S_MARKDOWN_S);
	ASSERT_EQ(RunConverter(scratch, {"note.md"}).rr_exit_code, 0);
	const std::string page = scratch / "note.md.html";
	const std::string first_html = ReadWholeFile(page);
	struct stat before = {};
	ASSERT_TRUE(SetTimesLongAgo(page));
	ASSERT_EQ(0, stat(page.c_str(), &before));

	RunResult again = RunConverter(scratch, {"note.md"});

	EXPECT_EQ(again.rr_exit_code, 0) << again.rr_stderr;
	EXPECT_EQ(again.rr_stderr, "");
	struct stat after = {};
	ASSERT_EQ(0, stat(page.c_str(), &after));
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_GT(after.st_mtim.tv_sec, S_LONG_AGO_SECONDS);
	EXPECT_EQ(ReadWholeFile(page), first_html);

	WriteWholeFile(scratch / "note.md", "# Title\n\nSome *other* words.\n");
	ASSERT_TRUE(SetTimesLongAgo(page));
	RunResult changed = RunConverter(scratch, {"note.md"});

	EXPECT_EQ(changed.rr_exit_code, 0) << changed.rr_stderr;
	EXPECT_TRUE(Contains(ReadWholeFile(page), "<p>Some <em>other</em> words.</p>")) << ReadWholeFile(page);
	ASSERT_EQ(0, stat(page.c_str(), &after));
	EXPECT_GT(after.st_mtim.tv_sec, S_LONG_AGO_SECONDS);
	EXPECT_FALSE(std::filesystem::exists(scratch / ".note.md.html.scrivlet-save"));
}

TEST(ConvertCli, SeveralFilesAreEachConverted)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "a.md", "alpha\n");
	WriteWholeFile(scratch / "b.txt", "*beta*\n");
	std::filesystem::create_directory(scratch / "sub");
	WriteWholeFile(scratch / "sub/c", "gamma\n");

	RunResult result = RunConverter(scratch, {"a.md", "b.txt", scratch / "sub/c"});

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "a.md.html"), "<p>alpha</p>"));
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "b.txt.html"), "<p><em>beta</em></p>"));
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "sub/c.html"), "<p>gamma</p>"));
}

TEST(ConvertCli, AMissingFileDoesNotStopTheOthers)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "first.md", "first\n");
	WriteWholeFile(scratch / "last.md", "last\n");

	RunResult result = RunConverter(scratch, {"first.md", "missing.md", "last.md"});

	EXPECT_NE(result.rr_exit_code, 0);
	EXPECT_TRUE(Contains(result.rr_stderr, "Failed to load input file: missing.md")) << result.rr_stderr;
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "first.md.html"), "<p>first</p>"));
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "last.md.html"), "<p>last</p>"));
	EXPECT_FALSE(std::filesystem::exists(scratch / "missing.md.html"));
}

TEST(ConvertCli, SettingsThatFailToLoadStopWithAMessage)
{
	struct Case
	{
		const char *c_name_s;
		const char *c_contents_s; // null: the file does not exist
	};
	const Case cases[] = {
		{"absent.json", nullptr},
		{"broken.json", "{\"prefs\": {"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.c_name_s);
		ScratchDirectory scratch;
		WriteWholeFile(scratch / "doc.md", "text\n");
		if (c.c_contents_s)
		{
			WriteWholeFile(scratch / c.c_name_s, c.c_contents_s);
		}

		RunResult result = RunConverter(scratch, {"SETTINGS", c.c_name_s, "doc.md"});

		EXPECT_NE(result.rr_exit_code, 0);
		EXPECT_TRUE(Contains(result.rr_stderr, "Error loading settings")) << result.rr_stderr;
		EXPECT_TRUE(Contains(result.rr_stderr, "Load Error")) << result.rr_stderr;
		EXPECT_TRUE(Contains(result.rr_stderr, c.c_name_s)) << result.rr_stderr;
		EXPECT_FALSE(std::filesystem::exists(scratch / "doc.md.html"));
	}
}

TEST(ConvertCli, SettingsChoosingGitHubRenderTables)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "table.md", S_TABLE_S);
	WriteWholeFile(scratch / "github.json", "{\"prefs\": {\"dialect\": \"github\", \"tables\": true}}\n");

	RunResult plain = RunConverter(scratch, {"table.md"});
	ASSERT_EQ(plain.rr_exit_code, 0) << plain.rr_stderr;
	EXPECT_FALSE(Contains(ReadWholeFile(scratch / "table.md.html"), "<table>"));

	RunResult result = RunConverter(scratch, {"SETTINGS", "github.json", "table.md"});

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	const std::string html = ReadWholeFile(scratch / "table.md.html");
	EXPECT_TRUE(Contains(html, "<table>")) << html;
	EXPECT_TRUE(Contains(html, "<td>1</td>")) << html;
}

TEST(ConvertCli, DashConvertsStandardInputToStandardOutput)
{
	ScratchDirectory scratch;
	// Larger than any single read, so that the input is gathered in pieces.
	std::string input;
	for (int i = 0; i < 20000; ++i)
	{
		input += "line " + std::to_string(i) + "\n\n";
	}
	input += "*end*\n";

	for (InputKind kind : {IK_FILE, IK_PIPE})
	{
		SCOPED_TRACE(kind == IK_PIPE ? "from a pipe" : "from a file");
		RunResult result = RunConverter(scratch, {"-"}, input, false, kind);

		EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
		EXPECT_EQ(result.rr_stdout.rfind("<html>", 0), 0u);
		EXPECT_TRUE(Contains(result.rr_stdout, "<p>line 0</p>\n<p>line 1</p>\n"));
		EXPECT_TRUE(Contains(result.rr_stdout, "<p>line 19999</p>\n<p><em>end</em></p>\n</body>\n</html>\n"));
		EXPECT_FALSE(std::filesystem::exists(scratch / "-.html"));
	}
}

TEST(ConvertCli, AnHtmlNamedFileGetsASecondSuffixAndIsNeverReplaced)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "x.html", "*kept*\n");

	RunResult result = RunConverter(scratch, {"x.html"});

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	EXPECT_EQ(ReadWholeFile(scratch / "x.html"), "*kept*\n");
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "x.html.html"), "<p><em>kept</em></p>"));
}

TEST(ConvertCli, HelpPrintsTheTemplate)
{
	ScratchDirectory scratch;

	RunResult result = RunConverter(scratch, {"--help"});

	EXPECT_EQ(result.rr_exit_code, 0);
	EXPECT_EQ(result.rr_stdout.rfind("SETTINGS/K,FILES/M,JOBS/K/N\n", 0), 0u) << result.rr_stdout;
	for (const char *part_s : {"SETTINGS <file>", "FILES <file>...", "JOBS <n>", "standard input", "Examples:", "notes.md.html"})
	{
		EXPECT_TRUE(Contains(result.rr_stdout, part_s)) << part_s;
	}
}

TEST(ConvertCli, NoFilesIsAUsageError)
{
	ScratchDirectory scratch;

	RunResult result = RunConverter(scratch, {});

	EXPECT_NE(result.rr_exit_code, 0);
	EXPECT_TRUE(Contains(result.rr_stderr, "SETTINGS/K,FILES/M")) << result.rr_stderr;
}

TEST(ConvertCli, AFileWithANulByteIsRefused)
{
	ScratchDirectory scratch;
	WriteWholeFile(scratch / "nul.md", std::string("before\0after\n", 13));
	WriteWholeFile(scratch / "good.md", "good\n");

	RunResult result = RunConverter(scratch, {"nul.md", "good.md"});

	EXPECT_NE(result.rr_exit_code, 0);
	EXPECT_TRUE(Contains(result.rr_stderr, "nul.md")) << result.rr_stderr;
	EXPECT_FALSE(std::filesystem::exists(scratch / "nul.md.html"));
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "good.md.html"), "<p>good</p>"));
}

TEST(ConvertCli, StandardInputWithANulByteIsRefused)
{
	ScratchDirectory scratch;

	RunResult result = RunConverter(scratch, {"-"}, std::string("a\0b\n", 4));

	EXPECT_NE(result.rr_exit_code, 0);
	EXPECT_EQ(result.rr_stdout, "");
	EXPECT_TRUE(Contains(result.rr_stderr, "Load Error: Failed to load input file: -\n")) << result.rr_stderr;
}

// Zeros without end are refused at their first block: the converter neither
// gathers them until memory runs out nor reads on.
TEST(ConvertCli, EndlessZerosOnStandardInputAreRefusedAtOnce)
{
	ScratchDirectory scratch;

	RunResult device = RunConverter(scratch, {"-"}, std::string(), false, IK_DEV_ZERO, 256u << 20);

	EXPECT_EQ(device.rr_exit_code, 1) << device.rr_stderr;
	EXPECT_EQ(device.rr_stdout, "");
	EXPECT_TRUE(Contains(device.rr_stderr, "Load Error: Failed to load input file: -\n")) << device.rr_stderr;

	RunResult pipe = RunConverter(scratch, {"-"}, std::string(), false, IK_ENDLESS_ZEROS);

	EXPECT_EQ(pipe.rr_exit_code, 1) << pipe.rr_stderr;
	EXPECT_TRUE(Contains(pipe.rr_stderr, "Load Error: Failed to load input file: -\n")) << pipe.rr_stderr;
	// What the pipe holds and a block or two that the child read.
	EXPECT_LT(pipe.rr_input_taken, 1u << 20);
}

// That no memory is asked for it is shown in test_convert_in_process.
TEST(ConvertCli, AFileOfFourGibibytesIsRefusedAndTheOthersConvert)
{
	ScratchDirectory scratch;
	const std::string big = scratch / "big.md";
	int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(fd, 0);
	const int truncated = ftruncate(fd, static_cast<off_t>(1) << 32); // sparse: takes no space
	close(fd);
	ASSERT_EQ(truncated, 0);
	WriteWholeFile(scratch / "small.md", "*small*\n");

	// Far less memory than the file: the refusal is no crash.
	RunResult result = RunConverter(scratch, {"big.md", "small.md"}, std::string(), false, IK_FILE, 256u << 20);

	EXPECT_EQ(result.rr_exit_code, 1);
	EXPECT_TRUE(Contains(result.rr_stderr, "Load Error: Failed to load input file: big.md\n")) << result.rr_stderr;
	EXPECT_FALSE(std::filesystem::exists(scratch / "big.md.html"));
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "small.md.html"), "<p><em>small</em></p>"));
}

// The files of /proc report a size of 0 and still hold text: reading goes
// on to the end of the file.
TEST(ConvertCli, AFileWhoseSizeReadsZeroIsReadToItsEnd)
{
	ScratchDirectory scratch;
	ASSERT_EQ(symlink("/proc/self/status", (scratch / "status.md").c_str()), 0);

	RunResult result = RunConverter(scratch, {"status.md"});

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	const std::string html = ReadWholeFile(scratch / "status.md.html");
	// The converter's own status: its name and its process number.
	EXPECT_TRUE(Contains(html, "<p>Name:")) << html;
	EXPECT_TRUE(Contains(html, "Pid:")) << html;
	EXPECT_TRUE(Contains(html, "VmPeak:")) << html;
}

// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
	ScopedEnvironment(const char *name_s, const std::string &value) : name_(name_s)
	{
		const char *old_s = std::getenv(name_s);
		had_ = old_s != nullptr;
		old_ = old_s ? old_s : "";
		setenv(name_s, value.c_str(), 1);
	}
	~ScopedEnvironment()
	{
		if (had_)
		{
			setenv(name_.c_str(), old_.c_str(), 1);
		}
		else
		{
			unsetenv(name_.c_str());
		}
	}

private:
	std::string name_;
	std::string old_;
	bool had_ = false;
};

// A name on the command line is a path, whatever it looks like: names that
// the file layer's own devices use are files in folders of those names, and
// nothing reaches the web browser.
TEST(ConvertCli, NamesLikeDevicesAreFiles)
{
	ScratchDirectory scratch;
	// A browser opener that only leaves a note, first on the path.
	std::filesystem::create_directory(scratch / "bin");
	const std::string opener = scratch / "bin/xdg-open";
	WriteWholeFile(opener, "#!/bin/sh\necho \"$@\" >> '" + (scratch / "opened") + "'\n");
	chmod(opener.c_str(), 0755);
	const char *path_s = std::getenv("PATH");
	ScopedEnvironment path("PATH", (scratch / "bin") + ":" + (path_s ? path_s : "/usr/bin:/bin"));

	const char *const names[] = {"URL:file=sub/evil.md", "URL:NIL:", "url:file=low.md", "NIL:", "URL:file=/etc/passwd"};
	std::vector<std::string> arguments;
	for (const char *name_s : names)
	{
		const std::filesystem::path file = scratch / name_s;
		std::filesystem::create_directories(file.parent_path());
		WriteWholeFile(file.string(), std::string("*from* ") + name_s + "\n");
		arguments.push_back(name_s);
	}

	RunResult result = RunConverter(scratch, arguments);

	EXPECT_EQ(result.rr_exit_code, 0) << result.rr_stderr;
	EXPECT_EQ(result.rr_stderr, "");
	for (const char *name_s : names)
	{
		SCOPED_TRACE(name_s);
		EXPECT_EQ(ReadWholeFile(scratch / name_s), std::string("*from* ") + name_s + "\n");
		EXPECT_TRUE(Contains(ReadWholeFile(scratch / (std::string(name_s) + ".html")), "<p><em>from</em> ")) << name_s;
	}
	EXPECT_FALSE(std::filesystem::exists(scratch / "opened")) << ReadWholeFile(scratch / "opened");
}

TEST(ConvertCli, AnUnwritableTargetDirectoryFailsWithAMessage)
{
	ScratchDirectory scratch;
	const bool root_flag = getuid() == 0;
	// The child gives up root for the nobody user, who may read the
	// Markdown file but not write beside it.
	chmod(scratch.Path().c_str(), 0755);
	const std::string locked = scratch / "locked";
	std::filesystem::create_directory(locked);
	WriteWholeFile(locked + "/doc.md", "text\n");
	chmod((locked + "/doc.md").c_str(), 0644);
	chmod(locked.c_str(), 0555);
	WriteWholeFile(scratch / "open.md", "open\n");
	chmod((scratch / "open.md").c_str(), 0644);
	if (root_flag)
	{
		// The scratch directory itself stays writable for the child.
		chown(scratch.Path().c_str(), S_UNPRIVILEGED_ID, S_UNPRIVILEGED_ID);
	}

	RunResult result = RunConverter(scratch, {"locked/doc.md", "open.md"}, std::string(), true);
	if (result.rr_exit_code == 126)
	{
		GTEST_SKIP() << "could not run the converter as an unprivileged user";
	}

	EXPECT_NE(result.rr_exit_code, 0);
	EXPECT_TRUE(Contains(result.rr_stderr, "locked/doc.md.html")) << result.rr_stderr;
	EXPECT_FALSE(std::filesystem::exists(locked + "/doc.md.html"));
	EXPECT_EQ(ReadWholeFile(locked + "/doc.md"), "text\n");
	EXPECT_TRUE(Contains(ReadWholeFile(scratch / "open.md.html"), "<p>open</p>"));
}

// A batch for the worker tests: a large first file whose HTML name is taken
// by a directory (its save fails, late, after the small files behind it have
// long been converted), a file with a NUL byte and a missing one among many
// good ones. Returns the arguments in order.
std::vector<std::string> MakeBatch(const ScratchDirectory &scratch, size_t good_count)
{
	std::string big;
	while (big.size() < (2u << 20))
	{
		big += "A paragraph with *emphasis*, `code` and a [link](http://example.com/).\n\n";
	}
	WriteWholeFile(scratch / "big.md", big);
	std::filesystem::create_directory(scratch / "big.md.html");
	std::vector<std::string> files = {"big.md"};
	for (size_t i = 0; i < good_count; ++i)
	{
		const std::string name = "f" + std::to_string(i) + ".md";
		if (i == 7)
		{
			WriteWholeFile(scratch / name, std::string("nul\0byte\n", 9));
		}
		else if (i != 23)
		{
			WriteWholeFile(scratch / name, "# File " + std::to_string(i) + "\n\nbody " + std::to_string(i) + "\n");
		}
		files.push_back(name);
	}
	return files;
}

// Every file of the batch that converts, with its HTML.
std::vector<std::string> ReadBatchOutputs(const ScratchDirectory &scratch, size_t good_count)
{
	std::vector<std::string> outputs;
	for (size_t i = 0; i < good_count; ++i)
	{
		outputs.push_back(ReadWholeFile(scratch / ("f" + std::to_string(i) + ".md.html")));
	}
	return outputs;
}

TEST(ConvertCli, WorkersShowTheMessagesInTheOrderOfTheFiles)
{
	const size_t good_count = 40;
	ScratchDirectory scratch;
	std::vector<std::string> arguments = {"-j", "4"};
	for (const std::string &file : MakeBatch(scratch, good_count))
	{
		arguments.push_back(file);
	}

	// Diagnostic lines asked for: they too must come with their own file.
	setenv("SCRIVLET_DEBUG", "1", 1);
	RunResult result = RunConverter(scratch, arguments);
	unsetenv("SCRIVLET_DEBUG");

	EXPECT_EQ(result.rr_exit_code, 1) << result.rr_stderr;
	const std::string &err = result.rr_stderr;
	const size_t big_at = err.find("Conversion Error: Failed to save converted HTML file: big.md.html\n");
	const size_t nul_at = err.find("Load Error: Failed to load input file: f7.md\n");
	const size_t missing_at = err.find("Load Error: Failed to load input file: f23.md\n");
	ASSERT_NE(big_at, std::string::npos) << err;
	ASSERT_NE(nul_at, std::string::npos) << err;
	ASSERT_NE(missing_at, std::string::npos) << err;
	EXPECT_LT(big_at, nul_at) << err;
	EXPECT_LT(nul_at, missing_at) << err;
	// The big file's debug line comes with its own message, before the others.
	const size_t big_log_at = err.find("\"big.md.html\" for writing");
	EXPECT_LT(big_log_at, big_at) << err;
	// The last message ends standard error: nothing came after it.
	EXPECT_EQ(err.size(), missing_at + std::strlen("Load Error: Failed to load input file: f23.md\n")) << err;
	for (size_t i = 0; i < good_count; ++i)
	{
		const std::string html = ReadWholeFile(scratch / ("f" + std::to_string(i) + ".md.html"));
		if (i == 7 || i == 23)
		{
			EXPECT_FALSE(std::filesystem::exists(scratch / ("f" + std::to_string(i) + ".md.html"))) << i;
		}
		else
		{
			EXPECT_TRUE(Contains(html, "<h1>File " + std::to_string(i) + "</h1>\n<p>body " + std::to_string(i) + "</p>")) << i;
		}
	}
	EXPECT_TRUE(std::filesystem::is_directory(scratch / "big.md.html"));
}

TEST(ConvertCli, AnyNumberOfWorkersGivesTheSameFilesAndMessages)
{
	const size_t good_count = 30;
	ScratchDirectory reference_scratch;
	std::vector<std::string> reference_arguments = {"-j", "1"};
	for (const std::string &file : MakeBatch(reference_scratch, good_count))
	{
		reference_arguments.push_back(file);
	}
	RunResult reference = RunConverter(reference_scratch, reference_arguments);
	ASSERT_EQ(reference.rr_exit_code, 1) << reference.rr_stderr;
	const std::vector<std::string> reference_outputs = ReadBatchOutputs(reference_scratch, good_count);

	const std::vector<std::vector<std::string>> forms = {{"-j", "4"}, {"-j2"}, {"JOBS", "3"}, {"JOBS=8"}, {}};
	for (const std::vector<std::string> &form : forms)
	{
		ScratchDirectory scratch;
		std::vector<std::string> arguments;
		const std::vector<std::string> files = MakeBatch(scratch, good_count);
		if (!form.empty() && form[0].rfind("-j", 0) == 0)
		{
			arguments = form;
			arguments.insert(arguments.end(), files.begin(), files.end());
		}
		else
		{
			// The keyword may come after the files.
			arguments = files;
			arguments.insert(arguments.end(), form.begin(), form.end());
		}

		RunResult result = RunConverter(scratch, arguments);

		const std::string label = form.empty() ? "default" : form[0];
		EXPECT_EQ(result.rr_exit_code, reference.rr_exit_code) << label;
		EXPECT_EQ(result.rr_stderr, reference.rr_stderr) << label;
		EXPECT_EQ(ReadBatchOutputs(scratch, good_count), reference_outputs) << label;
	}
}

TEST(ConvertCli, ABadNumberOfJobsIsAUsageError)
{
	const std::vector<std::vector<std::string>> cases = {
		{"-j"},
		{"-j", "many", "a.md"},
		{"-j4x", "a.md"},
		{"-j", "-2", "a.md"},
		{"JOBS", "-1", "a.md"},
		{"JOBS", "two", "a.md"},
		{"a.md", "JOBS"},
	};
	for (const std::vector<std::string> &arguments : cases)
	{
		ScratchDirectory scratch;
		WriteWholeFile(scratch / "a.md", "alpha\n");

		RunResult result = RunConverter(scratch, arguments);

		EXPECT_EQ(result.rr_exit_code, 2) << arguments[0] << " " << result.rr_stderr;
		EXPECT_TRUE(Contains(result.rr_stderr, "Usage: scrivlet-convert")) << result.rr_stderr;
		EXPECT_FALSE(std::filesystem::exists(scratch / "a.md.html")) << arguments[0];
	}
}

} // namespace
