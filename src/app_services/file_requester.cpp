// Asking the user for a file name, the Markdown file pattern, and the main
// window's title that names the active file.
#include "app_services_internal.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/asl.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/mui.h"

#include <cstring>

namespace {

// The longest path built here, terminator included: the system's own limit.
constexpr uint32 S_PATH_BUFFER_SIZE = MAX_PATH_SIZE;

// What a Markdown file name typed without an extension is saved as.
const char S_MARKDOWN_SUFFIX_S[] = ".md";

// TRUE when the file name has an extension: a dot after its first character
// (".notes" is a hidden file without one).
BOOL HasExtension(const char *file_s)
{
	const char *dot_s = std::strrchr(file_s, '.');
	return dot_s && dot_s != file_s ? TRUE : FALSE;
}

// The tokenised form of the default Markdown pattern, prepared and owned by
// the interface set-up; null before set-up and after tear-down.
const char *s_file_pattern_s = nullptr;

// The title the main window was last given. The window keeps using the
// string it was handed, so it is released only once the window holds a
// newer one.
char *s_window_title_s = nullptr;

} // namespace

extern "C" {

void ShowPathTooLong(const char *title_s, const char *file_s)
{
	char *text_s = ConcatenateStrings("The path of this file is longer than the system allows:\n", file_s);
	ShowError(title_s, text_s ? text_s : "The path of the file is longer than the system allows", "_Ok");
	FreeCopiedString(text_s);
}

char *RequestFilename(BOOL save_flag, const char *title_s, const char *file_pattern_s, const char *initial_file_s)
{
	char *path_s = nullptr;
	struct FileRequester *requester_p = AllocAslRequest(ASL_FileRequest, nullptr);

	if (!requester_p)
	{
		DB_LOG("Failed to allocate the file requester\n");
		return nullptr;
	}

	struct Window *window_p = GetAppWindow();

	if (!window_p)
	{
		ShowError("Application Error", "Failed to open File Requester\n", "_Ok");
		FreeAslRequest(requester_p);
		return nullptr;
	}

	if (AslRequestTags(requester_p,
			ASLFR_RejectIcons, TRUE,
			ASLFR_Window, window_p,
			ASLFR_TitleText, title_s,
			ASLFR_DoSaveMode, save_flag,
			ASLFR_DoPatterns, TRUE,
			ASLFR_InitialPattern, file_pattern_s,
			ASLFR_InitialFile, initial_file_s,
			TAG_DONE))
	{
		char buffer[S_PATH_BUFFER_SIZE];
		const char *drawer_s = requester_p->fr_Drawer ? requester_p->fr_Drawer : "";
		const char *file_s = requester_p->fr_File ? requester_p->fr_File : "";

		if (Strlcpy(buffer, drawer_s, S_PATH_BUFFER_SIZE) >= S_PATH_BUFFER_SIZE || !AddPart(buffer, file_s, S_PATH_BUFFER_SIZE))
		{
			/* No file can be opened under such a path; the user must
			 * know why the choice did nothing. */
			DB_LOG("The path of \"%s\" in the chosen drawer is too long\n", file_s);
			ShowPathTooLong("Application Error", file_s);
		}
		else if (save_flag && file_pattern_s && *file_s && !HasExtension(file_s) &&
			std::strlen(buffer) + sizeof S_MARKDOWN_SUFFIX_S > S_PATH_BUFFER_SIZE)
		{
			DB_LOG("No room to add \"%s\" to \"%s\"\n", S_MARKDOWN_SUFFIX_S, file_s);
		}
		else
		{
			if (save_flag && file_pattern_s && *file_s && !HasExtension(file_s))
			{
				// Saving under the Markdown pattern: "notes" is saved as
				// "notes.md", as desktop save dialogs do.
				std::strcat(buffer, S_MARKDOWN_SUFFIX_S);
			}

			const size_t length = std::strlen(buffer);

			path_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(length + 1), TAG_DONE));

			if (path_s)
			{
				std::memcpy(path_s, buffer, length + 1);
			}
			else
			{
				DB_LOG("Failed to copy the path \"%s\"\n", buffer);
			}
		}
	}

	FreeAslRequest(requester_p);
	return path_s;
}

void UpdateWindowActiveFilename(const char *filename_s)
{
	char *title_s = ConcatenateVarargsStrings("Scrivlet", " - ", filename_s, nullptr);

	if (!title_s)
	{
		DB_LOG("Failed to update the window title for \"%s\"\n", filename_s ? filename_s : "");
		return;
	}

	if (!s_window_p)
	{
		DB_LOG("No main window to show the title \"%s\"\n", title_s);
		FreeCopiedString(title_s);
		return;
	}

	SetAttrs(s_window_p, MUIA_Window_Title, title_s, TAG_DONE);
	DB_LOG("Window title is now \"%s\"\n", title_s);

	FreeCopiedString(s_window_title_s);
	s_window_title_s = title_s;
}

const char *GetMarkdownFilePattern(void)
{
	return s_file_pattern_s;
}

void SetMarkdownFilePattern(const char *file_pattern_s)
{
	s_file_pattern_s = file_pattern_s;
}

} // extern "C"
