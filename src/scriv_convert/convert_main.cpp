// scrivlet-convert: converts Markdown files to HTML documents from the
// command line, with the editor's conversion, settings file and naming rule.
#include "scriv_convert.h"

#include "gui.h"
#include "md_to_html.h"
#include "prefs.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"

#include <cstdio>
#include <cstring>

namespace {

const char S_CONVERT_TEMPLATE_S[] = "SETTINGS/K,FILES/M";

enum ConvertArgEntry
{
	CAE_SETTINGS = 0,
	CAE_FILES = 1,
	CAE_NUM_ARGS = 2
};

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
	ShowError(title_s, message_s ? message_s : name_s, "_Ok");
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
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	char *html_s = nullptr;
	BOOL success = ConvertText(markdown_s, &html_s, parser_flags, renderer_flags, TRUE);
	FreeVec(markdown_s);
	if (!success)
	{
		ShowError("Conversion Error", "Failed to convert Markdown to HTML", "_Ok");
		return FALSE;
	}
	// The HTML goes next to the Markdown file under its full name plus
	// ".html", always, so that it can never replace the Markdown file.
	char *target_s = ConcatenateStrings(filename_s, ".html");
	if (!target_s || !SaveFile(target_s, html_s))
	{
		ShowErrorWithName("Conversion Error", "Failed to save converted HTML file: ", target_s ? target_s : filename_s);
		success = FALSE;
	}
	FreeCopiedString(target_s);
	FreeCopiedString(html_s);
	return success;
}

BOOL ConvertStandardInput(const MDPrefs *prefs_p)
{
	char *markdown_s = ReadInput("-", true);
	if (!markdown_s)
	{
		ShowErrorWithName("Load Error", "Failed to load input file: ", "-");
		return FALSE;
	}
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	char *html_s = nullptr;
	BOOL success = ConvertText(markdown_s, &html_s, parser_flags, renderer_flags, TRUE);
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
		return 0;
	}
	if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
	{
		Printf("scrivlet-convert 1.1\n");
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
