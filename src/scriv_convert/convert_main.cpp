// scrivlet-convert: converts Markdown files to HTML documents from the
// command line, with the editor's conversion, settings file and naming rule.
#include "scriv_convert.h"

#include "convert_file.h"
#include "gui.h"
#include "prefs.h"
#include "settings_file.h"
#include "version.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char S_CONVERT_TEMPLATE_S[] = "SETTINGS/K,FILES/M,JOBS/K/N";

const char S_CONVERT_USAGE_S[] =
	"\n"
	"scrivlet-convert converts Markdown files to HTML with the editor's conversion.\n"
	"\n"
	"  SETTINGS <file>  conversion settings (a JSON file saved from the editor's\n"
	"                   Settings page); the default settings without it\n"
	"  FILES <file>...  each file is written to <file>.html beside it\n"
	"  JOBS <n>, -j <n> how many files are converted at the same time\n"
	"                   (default, or 0: one per processor); the messages\n"
	"                   still come in the order of the files\n"
	"  -                read Markdown from standard input, write HTML to standard output\n"
	"  --version        print the version\n"
	"  --help, ?        print this text\n"
	"\n"
	"Examples:\n"
	"  scrivlet-convert notes.md            writes notes.md.html\n"
	"  scrivlet-convert SETTINGS github.settings *.md\n"
	"  scrivlet-convert - < notes.md > notes.html\n"
	"\n"
	"Messages go to standard error; the exit code is 0 only when every file\n"
	"was converted. The editor keeps its window places in\n"
	"~/.config/Scrivlet/SCRIV.conf; the converter uses none.\n";

enum ConvertArgEntry
{
	CAE_SETTINGS = 0,
	CAE_FILES = 1,
	CAE_JOBS = 2,
	CAE_NUM_ARGS = 3
};

// More workers than this would only wait for each other and the disk.
const long S_MOST_JOBS = 256;
// Files whose messages may wait, per worker, for an earlier file to finish.
const size_t S_WINDOW_PER_JOB = 4;

// What converting one file has to tell, in the order it happened: lines of
// the debug output and error requesters. A worker keeps them until every
// file given before its own has shown its messages, so that standard error
// reads the same whether the files are converted one after the other or on
// several processors at once.
struct FileMessage
{
	BOOL fm_requester_flag; // an error requester; else a debug output line
	std::string fm_title;
	std::string fm_text;
};

struct FileOutcome
{
	std::vector<FileMessage> fo_messages;
	BOOL fo_success_flag = FALSE;
	BOOL fo_ready_flag = FALSE;
	BOOL fo_lost_flag = FALSE; // memory ran short for a message
};

// Set while a worker converts a file: its messages go there instead of to
// standard error. The requesters are objects of the toolkit, whose object
// registry belongs to the main thread, so workers never open them.
thread_local FileOutcome *s_collecting_outcome_p = nullptr;

void CollectMessage(BOOL requester_flag, const char *title_s, const char *text_s, size_t text_length)
{
	try
	{
		s_collecting_outcome_p->fo_messages.push_back(FileMessage{requester_flag, title_s, std::string(text_s, text_length)});
	}
	catch (const std::bad_alloc &)
	{
		s_collecting_outcome_p->fo_lost_flag = TRUE;
	}
}

// The debug output as the platform writes it without a sink: each message
// on a line of its own, and only when diagnostics were asked for.
void WriteDebugText(const char *text_s, size_t length)
{
	if (!DebugOutputRequested())
	{
		return;
	}
	std::fwrite(text_s, 1, length, stderr);
	if (length == 0 || text_s[length - 1] != '\n')
	{
		std::fputc('\n', stderr);
	}
}

void CollectDebugOutput(const char *text_s, size_t length, void *)
{
	if (s_collecting_outcome_p)
	{
		CollectMessage(FALSE, "", text_s, length);
	}
	else
	{
		WriteDebugText(text_s, length);
	}
}

void ReportError(const char *title_s, const char *text_s)
{
	if (s_collecting_outcome_p)
	{
		CollectMessage(TRUE, title_s, text_s, std::strlen(text_s));
	}
	else
	{
		ShowError(title_s, text_s, "_Ok");
	}
}

// Reads a whole input into a new NUL-terminated block; null on failure,
// with the reason logged. The names are the user's and always paths:
// "URL:file=x.md" is a file, not the browser. A text holding a NUL byte is
// refused (the conversion reads a C string and would silently drop
// everything after it), and so is one of 4 GiB or more; both are found
// while reading, so that endless input (/dev/zero) ends at once with
// bounded memory. With `standard_input_flag` the input is standard input,
// named `filename_s` in messages.
char *ReadInput(const char *filename_s, bool standard_input_flag)
{
	char *text_s = standard_input_flag ? ReadWholeText(Input(), nullptr) : ReadTextFile(filename_s, nullptr, nullptr);
	if (!text_s)
	{
		DB_LOG("Failed to read \"%s\", error %ld\n", filename_s, (long) IoErr());
	}
	return text_s;
}

void ShowErrorWithName(const char *title_s, const char *text_s, const char *name_s)
{
	char *message_s = ConcatenateStrings(text_s, name_s);
	ReportError(title_s, message_s ? message_s : name_s);
	FreeCopiedString(message_s);
}

BOOL ConvertOne(const char *filename_s, const MDPrefs *prefs_p)
{
	char *markdown_s = ReadInput(filename_s, false);
	if (!markdown_s)
	{
		ShowErrorWithName("Load Error", "Failed to load input file: ", filename_s);
		return FALSE;
	}
	char *target_s = nullptr;
	const ConvertFileResult result = ConvertMarkdownToFile(markdown_s, prefs_p, filename_s, &target_s);
	FreeVec(markdown_s);
	if (result == CFR_CONVERSION_FAILED)
	{
		ReportError("Conversion Error", "Failed to convert Markdown to HTML");
	}
	else if (result != CFR_OK)
	{
		ShowErrorWithName("Conversion Error", "Failed to save converted HTML file: ", target_s ? target_s : filename_s);
	}
	FreeCopiedString(target_s);
	return result == CFR_OK;
}

BOOL ConvertStandardInput(const MDPrefs *prefs_p)
{
	char *markdown_s = ReadInput("-", true);
	if (!markdown_s)
	{
		ShowErrorWithName("Load Error", "Failed to load input file: ", "-");
		return FALSE;
	}
	char *html_s = nullptr;
	const BOOL success = ConvertMarkdown(markdown_s, prefs_p, &html_s);
	FreeVec(markdown_s);
	if (!success)
	{
		ShowError("Conversion Error", "Failed to convert Markdown to HTML", "_Ok");
		return FALSE;
	}
	size_t length = std::strlen(html_s);
	size_t written = std::fwrite(html_s, 1, length, stdout);
	FreeCopiedString(html_s);
	if (written != length || std::fflush(stdout) != 0)
	{
		ShowError("Conversion Error", "Failed to write the HTML to standard output", "_Ok");
		return FALSE;
	}
	return TRUE;
}

// The processors this process may run on.
long CountProcessors()
{
	cpu_set_t cpus;
	CPU_ZERO(&cpus);
	if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
	{
		return CPU_COUNT(&cpus);
	}
	const long online = sysconf(_SC_NPROCESSORS_ONLN);
	return online > 0 ? online : 1;
}

// Shows what a worker collected for one file, as it would have been shown
// had the file been converted here.
void ShowOutcome(const FileOutcome &outcome, const char *filename_s)
{
	for (const FileMessage &message : outcome.fo_messages)
	{
		if (message.fm_requester_flag)
		{
			ShowError(message.fm_title.c_str(), message.fm_text.c_str(), "_Ok");
		}
		else
		{
			WriteDebugText(message.fm_text.data(), message.fm_text.size());
		}
	}
	if (outcome.fo_lost_flag)
	{
		ShowErrorWithName("Conversion Error", "Failed to convert Markdown to HTML: ", filename_s);
	}
}

// The files of a batch shared by its workers. Each worker takes the next
// file, reads, converts and writes it and keeps its messages; the main
// thread converts files too, and in between shows the messages file by
// file in the order given (the requesters are its alone). A file is taken
// only within a window of files past the last one shown, so that one slow
// file holds back a bounded number of waiting messages, and each worker
// holds one document at a time.
struct ConvertBatch
{
	const char *const *cb_files_ss = nullptr;
	size_t cb_count = 0;
	const MDPrefs *cb_prefs_p = nullptr;
	size_t cb_window = 1;
	std::mutex cb_mutex;
	std::condition_variable cb_work_cv;   // a worker may take the next file
	std::condition_variable cb_ready_cv;  // a file's outcome was stored
	size_t cb_next = 0;                   // the next file to take
	size_t cb_shown = 0;                  // files whose messages were shown
	std::vector<FileOutcome> cb_outcomes; // cb_window slots, file i in i % cb_window
};

// Converts file `index` of the batch, its messages kept, and stores the
// outcome in its slot.
void ConvertForBatch(ConvertBatch *batch_p, size_t index)
{
	FileOutcome outcome;
	s_collecting_outcome_p = &outcome;
	outcome.fo_success_flag = ConvertOne(batch_p->cb_files_ss[index], batch_p->cb_prefs_p);
	s_collecting_outcome_p = nullptr;
	outcome.fo_ready_flag = TRUE;
	std::lock_guard<std::mutex> lock(batch_p->cb_mutex);
	batch_p->cb_outcomes[index % batch_p->cb_window] = std::move(outcome);
}

void RunConvertWorker(ConvertBatch *batch_p)
{
	for (;;)
	{
		size_t index = 0;
		{
			std::unique_lock<std::mutex> lock(batch_p->cb_mutex);
			batch_p->cb_work_cv.wait(lock, [batch_p]() {
				return batch_p->cb_next >= batch_p->cb_count || batch_p->cb_next < batch_p->cb_shown + batch_p->cb_window;
			});
			if (batch_p->cb_next >= batch_p->cb_count)
			{
				return;
			}
			index = batch_p->cb_next++;
		}
		ConvertForBatch(batch_p, index);
		batch_p->cb_ready_cv.notify_one();
	}
}

// The main thread's share of a batch: it shows every outcome that is ready
// in order, converts the next file while there is one to take, and waits
// only when neither is possible. Kept busy converting, it is not woken for
// every file a worker finishes. TRUE when every file converted.
BOOL RunBatchMain(ConvertBatch *batch_p)
{
	BOOL success = TRUE;
	std::unique_lock<std::mutex> lock(batch_p->cb_mutex);
	while (batch_p->cb_shown < batch_p->cb_count)
	{
		FileOutcome *slot_p = &batch_p->cb_outcomes[batch_p->cb_shown % batch_p->cb_window];
		if (slot_p->fo_ready_flag)
		{
			FileOutcome outcome = std::move(*slot_p);
			*slot_p = FileOutcome();
			const size_t index = batch_p->cb_shown++;
			lock.unlock();
			batch_p->cb_work_cv.notify_all();
			ShowOutcome(outcome, batch_p->cb_files_ss[index]);
			if (!outcome.fo_success_flag)
			{
				success = FALSE;
			}
			lock.lock();
		}
		else if (batch_p->cb_next < batch_p->cb_count && batch_p->cb_next < batch_p->cb_shown + batch_p->cb_window)
		{
			const size_t index = batch_p->cb_next++;
			lock.unlock();
			ConvertForBatch(batch_p, index);
			lock.lock();
		}
		else
		{
			batch_p->cb_ready_cv.wait(lock, [slot_p]() { return slot_p->fo_ready_flag; });
		}
	}
	return success;
}

// Converts the files on up to `jobs` threads, the main thread among them;
// TRUE when every one converted.
BOOL ConvertFiles(const char *const *files_ss, size_t count, const MDPrefs *prefs_p, size_t jobs)
{
	BOOL success = TRUE;
	if (jobs > count)
	{
		jobs = count;
	}
	ConvertBatch batch;
	std::vector<std::thread> workers;
	if (jobs > 1)
	{
		try
		{
			batch.cb_files_ss = files_ss;
			batch.cb_count = count;
			batch.cb_prefs_p = prefs_p;
			batch.cb_window = jobs * S_WINDOW_PER_JOB;
			batch.cb_outcomes.resize(batch.cb_window);
			workers.reserve(jobs - 1);
		}
		catch (const std::bad_alloc &)
		{
			jobs = 1;
		}
	}
	if (jobs > 1)
	{
		// The debug output of the workers' file calls is kept with their
		// file's messages.
		SetDebugSink(CollectDebugOutput, nullptr);
		for (size_t i = 1; i < jobs; ++i)
		{
			try
			{
				workers.emplace_back(RunConvertWorker, &batch);
			}
			catch (const std::system_error &)
			{
				// Fewer workers than asked for still convert every file.
				DB_LOG("Started %lu of %lu workers\n", (unsigned long) i - 1, (unsigned long) jobs - 1);
				break;
			}
		}
	}
	if (workers.empty())
	{
		SetDebugSink(nullptr, nullptr);
		for (size_t i = 0; i < count; ++i)
		{
			if (!ConvertOne(files_ss[i], prefs_p))
			{
				success = FALSE;
			}
		}
		return success;
	}
	success = RunBatchMain(&batch);
	for (std::thread &worker : workers)
	{
		worker.join();
	}
	SetDebugSink(nullptr, nullptr);
	return success;
}

// Takes "-j N" and "-jN" from the front of the arguments, the shell's
// usual form of JOBS. FALSE when its number is not a whole number.
BOOL TakeJobsOption(std::vector<char *> *arguments_p, long *jobs_p)
{
	while (arguments_p->size() > 1 && std::strncmp((*arguments_p)[1], "-j", 2) == 0)
	{
		const char *number_s = (*arguments_p)[1] + 2;
		size_t taken = 1;
		if (!*number_s)
		{
			if (arguments_p->size() < 3)
			{
				return FALSE;
			}
			number_s = (*arguments_p)[2];
			taken = 2;
		}
		char *end_s = nullptr;
		errno = 0;
		const long jobs = std::strtol(number_s, &end_s, 10);
		if (end_s == number_s || *end_s || errno != 0)
		{
			return FALSE;
		}
		*jobs_p = jobs;
		arguments_p->erase(arguments_p->begin() + 1, arguments_p->begin() + 1 + static_cast<long>(taken));
	}
	return TRUE;
}

} // namespace

int ConvertMain(int argc, char **argv)
{
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "?") == 0))
	{
		Printf("%s\n", S_CONVERT_TEMPLATE_S);
		Printf("%s", S_CONVERT_USAGE_S);
		return 0;
	}
	if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
	{
		Printf("scrivlet-convert %s\n", S_SCRIVLET_VERSION_S);
		return 0;
	}

	long jobs = 0;
	std::vector<char *> arguments(argv, argv + argc);
	if (!TakeJobsOption(&arguments, &jobs))
	{
		std::fprintf(stderr, "Usage: scrivlet-convert [-j <n>] %s\n", S_CONVERT_TEMPLATE_S);
		return 2;
	}
	IPTR args_array[CAE_NUM_ARGS] = {0, 0, 0};
	SetProgramArguments(static_cast<int>(arguments.size()), arguments.data());
	struct RDArgs *rdargs_p = ReadArgs(S_CONVERT_TEMPLATE_S, args_array, nullptr);
	if (!rdargs_p)
	{
		std::fprintf(stderr, "Usage: scrivlet-convert %s\n", S_CONVERT_TEMPLATE_S);
		return 2;
	}
	const char *settings_s = reinterpret_cast<const char *>(args_array[CAE_SETTINGS]);
	const char *const *files_ss = reinterpret_cast<const char *const *>(args_array[CAE_FILES]);
	if (args_array[CAE_JOBS])
	{
		jobs = *reinterpret_cast<const int32 *>(args_array[CAE_JOBS]);
	}
	if (!files_ss || !files_ss[0] || jobs < 0)
	{
		std::fprintf(stderr, "Usage: scrivlet-convert %s\n", S_CONVERT_TEMPLATE_S);
		FreeArgs(rdargs_p);
		return 2;
	}

	MDPrefs *prefs_p = settings_s ? CreateMDPrefsFromFile(settings_s) : AllocateMDPrefs();
	if (!prefs_p)
	{
		if (settings_s)
		{
			ShowErrorWithName("Load Error", "Failed to load settings file: ", settings_s);
		}
		FreeArgs(rdargs_p);
		return 2;
	}

	int status = 0;
	if (std::strcmp(files_ss[0], "-") == 0 && !files_ss[1])
	{
		status = ConvertStandardInput(prefs_p) ? 0 : 1;
	}
	else
	{
		// The HTML files are made again from the Markdown files, which stay
		// as they are: each still replaces its old version in one step,
		// whole or not at all, but the converter does not stop to wait for
		// the disk after each. That wait took longer than converting a
		// 10 MB document, and a batch of files would pay it for every one.
		// The setting is the process's: it is changed here, before any
		// worker starts, and set back after all have ended.
		const BOOL flush = SetFileReplacementFlush(FALSE);
		size_t count = 0;
		while (files_ss[count])
		{
			++count;
		}
		if (jobs == 0)
		{
			jobs = CountProcessors();
		}
		if (jobs > S_MOST_JOBS)
		{
			jobs = S_MOST_JOBS;
		}
		if (!ConvertFiles(files_ss, count, prefs_p, static_cast<size_t>(jobs)))
		{
			status = 1;
		}
		SetFileReplacementFlush(flush);
	}
	FreeMDPrefs(prefs_p);
	FreeArgs(rdargs_p);
	return status;
}
