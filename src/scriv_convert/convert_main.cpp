// scrivlet-convert: converts Markdown files to HTML documents from the
// command line, with the editor's conversion, settings file and naming rule.
#include "scriv_convert.h"

#include "convert_file.h"
#include "gui.h"
#include "settings_file.h"
#include "version.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char S_CONVERT_TEMPLATE_S[] = "SETTINGS/K,FILES/M";

const char S_CONVERT_USAGE_S[] =
	"\n"
	"scrivlet-convert converts Markdown files to HTML with the editor's conversion.\n"
	"\n"
	"  SETTINGS <file>  conversion settings (a JSON file saved from the editor's\n"
	"                   Settings page); the default settings without it\n"
	"  FILES <file>...  each file is written to <file>.html beside it\n"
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
	CAE_NUM_ARGS = 2
};

// Reads a whole file into a new NUL-terminated block; null on failure.
// A file holding a NUL byte is refused: the conversion reads a C string
// and would silently drop everything after it.
char *ReadWholeFile(const char *filename_s, BOOL *has_nul_p)
{
	*has_nul_p = FALSE;
	BPTR handle_p = FOpen(filename_s, MODE_OLDFILE, 0);
	if (!handle_p)
	{
		return nullptr;
	}
	char *text_s = nullptr;
	int64 size = GetFileSize(handle_p);
	if (size >= 0 && static_cast<uint64>(size) < SIZE_MAX)
	{
		text_s = static_cast<char *>(AllocVecTagList64(static_cast<size_t>(size) + 1, nullptr));
		if (text_s)
		{
			if (size > 0 && FRead(handle_p, text_s, static_cast<size_t>(size), 1) != 1)
			{
				FreeVec(text_s);
				text_s = nullptr;
			}
			else
			{
				text_s[size] = '\0';
				if (std::memchr(text_s, '\0', static_cast<size_t>(size)))
				{
					*has_nul_p = TRUE;
					FreeVec(text_s);
					text_s = nullptr;
				}
			}
		}
	}
	FClose(handle_p);
	return text_s;
}

// Reads standard input to its end into a new NUL-terminated block.
char *ReadStandardInput(BOOL *has_nul_p)
{
	*has_nul_p = FALSE;
	size_t capacity = 1 << 16;
	size_t length = 0;
	// Input redirected from a file tells its size: one block of that size
	// (and a byte to spare, so that the end is seen without growing) is read
	// into directly instead of being gathered by doubling and copying.
	struct stat input_stat;
	if (fstat(STDIN_FILENO, &input_stat) == 0 && S_ISREG(input_stat.st_mode) && input_stat.st_size > 0
		&& static_cast<uint64>(input_stat.st_size) < SIZE_MAX / 2 - capacity)
	{
		capacity += static_cast<size_t>(input_stat.st_size);
	}
	char *text_s = static_cast<char *>(AllocVecTagList64(capacity, nullptr));
	while (text_s)
	{
		ssize_t got = read(STDIN_FILENO, text_s + length, capacity - length - 1);
		if (got < 0)
		{
			FreeVec(text_s);
			return nullptr;
		}
		if (got == 0)
		{
			break;
		}
		length += static_cast<size_t>(got);
		if (capacity - length - 1 == 0)
		{
			char *bigger_s = static_cast<char *>(AllocVecTagList64(capacity * 2, nullptr));
			if (bigger_s)
			{
				std::memcpy(bigger_s, text_s, length);
			}
			FreeVec(text_s);
			text_s = bigger_s;
			capacity *= 2;
		}
	}
	if (!text_s)
	{
		return nullptr;
	}
	text_s[length] = '\0';
	if (std::memchr(text_s, '\0', length))
	{
		*has_nul_p = TRUE;
		FreeVec(text_s);
		return nullptr;
	}
	return text_s;
}

void ShowErrorWithName(const char *title_s, const char *text_s, const char *name_s)
{
	char *message_s = ConcatenateStrings(text_s, name_s);
	ShowError(title_s, message_s ? message_s : name_s, "_Ok");
	FreeCopiedString(message_s);
}

BOOL ConvertOne(const char *filename_s, const MDPrefs *prefs_p)
{
	BOOL has_nul = FALSE;
	char *markdown_s = ReadWholeFile(filename_s, &has_nul);
	if (!markdown_s)
	{
		ShowErrorWithName("Load Error", has_nul ? "The file contains NUL bytes and was not converted: " : "Failed to load input file: ", filename_s);
		return FALSE;
	}
	char *target_s = nullptr;
	const ConvertFileResult result = ConvertMarkdownToFile(markdown_s, prefs_p, filename_s, &target_s);
	FreeVec(markdown_s);
	if (result == CFR_CONVERSION_FAILED)
	{
		ShowError("Conversion Error", "Failed to convert Markdown to HTML", "_Ok");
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
	BOOL has_nul = FALSE;
	char *markdown_s = ReadStandardInput(&has_nul);
	if (!markdown_s)
	{
		ShowError("Load Error", has_nul ? "The input contains NUL bytes and was not converted" : "Failed to read standard input", "_Ok");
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

	IPTR args_array[CAE_NUM_ARGS] = {0, 0};
	SetProgramArguments(argc, argv);
	struct RDArgs *rdargs_p = ReadArgs(S_CONVERT_TEMPLATE_S, args_array, nullptr);
	if (!rdargs_p)
	{
		std::fprintf(stderr, "Usage: scrivlet-convert %s\n", S_CONVERT_TEMPLATE_S);
		return 2;
	}
	const char *settings_s = reinterpret_cast<const char *>(args_array[CAE_SETTINGS]);
	const char *const *files_ss = reinterpret_cast<const char *const *>(args_array[CAE_FILES]);
	if (!files_ss || !files_ss[0])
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
		const BOOL flush = SetFileReplacementFlush(FALSE);
		for (size_t i = 0; files_ss[i]; ++i)
		{
			if (!ConvertOne(files_ss[i], prefs_p))
			{
				status = 1;
			}
		}
		SetFileReplacementFlush(flush);
	}
	FreeMDPrefs(prefs_p);
	FreeArgs(rdargs_p);
	return status;
}
