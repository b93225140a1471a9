/* The editor's document commands: load a Markdown file, save the text, and
 * convert it to an HTML file that is handed to the web browser. The active
 * file name is the document's identity: it decides where Save writes,
 * whether Convert may run and where the HTML goes. */
#include "editor_commands.h"

#include "debugging_utils.h"
#include "gui.h"
#include "convert_file.h"
#include "string_utils.h"

#include "info_gadget.h"

#include "platform/dos.h"
#include "platform/exec.h"

#include <cstring>

namespace {

const char S_URL_FILE_PREFIX_S[] = "URL:file=";
const char S_URL_CHECK_S[] = "URL:NIL:";

void ClearChangedMark(MarkdownEditorData *med_p)
{
	if (med_p->med_info_p)
	{
		SetAttrs(med_p->med_info_p, IGA_Changed, FALSE, TAG_DONE);
	}
}

/* The whole text as a new string (FreeVec), or null. */
char *ExportWholeText(Object *object_p)
{
	return reinterpret_cast<char *>(IDoMethod(object_p, MUIM_TextEditor_ExportText));
}

/* The conversion failure message for the reason the widget gives for its
 * last failed export. */
const char *GetExportFailureText(Object *object_p)
{
	IPTR error = MUIV_TextEditor_ExportError_None;
	GetAttr(MUIA_TextEditor_ExportError, object_p, &error);
	switch (error)
	{
	case MUIV_TextEditor_ExportError_Unencodable:
		return "Failed to convert Markdown to HTML: the text holds characters that ISO-8859-1 cannot hold";
	case MUIV_TextEditor_ExportError_Nul:
		return "Failed to convert Markdown to HTML: the text holds a NUL character";
	case MUIV_TextEditor_ExportError_NoMemory:
		return "Failed to convert Markdown to HTML: not enough memory";
	default:
		return "Failed to convert Markdown to HTML";
	}
}

void ShowLoadError(const char *filename_s)
{
	char *text_s = ConcatenateStrings("Failed to load input file: ", filename_s);
	ShowError("Load Error", text_s ? text_s : filename_s, "_Ok");
	FreeCopiedString(text_s);
}

/* Asks whether a file that another program changed since the editor read
 * or wrote it may be written over. Only the Overwrite button says yes; a
 * requester that could not be shown writes nothing. */
BOOL ConfirmOverwriteChangedFile(const char *filename_s)
{
	char *text_s = ConcatenateVarargsStrings("The file \"", filename_s, "\" was changed on disk since it was loaded or saved.\nOverwrite it?", static_cast<const char *>(nullptr));
	if (!text_s)
	{
		DB_LOG("Failed to make the question about \"%s\"\n", filename_s);
		return FALSE;
	}
	const int32 answer = ShowWarning("File Changed", text_s, "_Overwrite|_Cancel");
	FreeCopiedString(text_s);
	return answer == 1 ? TRUE : FALSE;
}

/* TRUE when the system can hand a file to the web browser. System
 * requesters are switched off around the check so that a missing handler
 * gives a plain no instead of a question to the user. */
BOOL IsURLHandlerPresent(void)
{
	APTR old_window_p = SetProcWindow(PROC_WINDOW_NO_REQUESTERS);
	BPTR check_p = FOpen(S_URL_CHECK_S, MODE_OLDFILE, 0);
	SetProcWindow(old_window_p);
	if (!check_p)
	{
		return FALSE;
	}
	FClose(check_p);
	return TRUE;
}

/* Opening the target through the URL handler passes the file to the
 * default web browser; the handle is closed at once, nobody waits for the
 * browser. */
BOOL ShowInBrowser(const char *target_s)
{
	if (!IsURLHandlerPresent())
	{
		return FALSE;
	}
	BPTR file_p = FOpen(target_s, MODE_OLDFILE, 0);
	if (!file_p)
	{
		return FALSE;
	}
	FClose(file_p);
	return TRUE;
}

} // namespace

extern "C" char *MakeHTMLTarget(const char *markdown_filename_s)
{
	char *html_filename_s = MakeHTMLFilename(markdown_filename_s);
	char *target_s = html_filename_s ? ConcatenateStrings(S_URL_FILE_PREFIX_S, html_filename_s) : nullptr;
	FreeCopiedString(html_filename_s);
	return target_s;
}

IPTR MarkdownEditor_Load(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	(void) class_p;
	(void) object_p;
	char *filename_s = RequestFilename(FALSE, "Load Markdown file", GetMarkdownFilePattern(), nullptr);
	if (!filename_s)
	{
		return 0;
	}
	if (LoadFile(filename_s))
	{
		ClearChangedMark(med_p);
	}
	else
	{
		/* A file that cannot be opened, is too big or holds a zero byte
		 * leaves the editor as it was; the user must know the Open did
		 * nothing. */
		DB_LOG("Failed to load \"%s\"\n", filename_s);
		ShowLoadError(filename_s);
	}
	FreeCopiedString(filename_s);
	return 0;
}

BOOL MarkdownEditor_Save(Class *class_p, Object *object_p, MarkdownEditorData *med_p, const char *filename_s)
{
	(void) class_p;
	char *requested_s = nullptr;
	if (!filename_s)
	{
		requested_s = RequestFilename(TRUE, "Save Markdown file", GetMarkdownFilePattern(), med_p->med_filename_s);
		if (!requested_s)
		{
			/* Cancelled: the user knows nothing was written. */
			return FALSE;
		}
		filename_s = requested_s;
	}
	BOOL saved_flag = FALSE;
	char *text_s = ExportWholeText(object_p);
	if (text_s && HasDocumentFileChanged(filename_s) && !ConfirmOverwriteChangedFile(filename_s))
	{
		/* The user chose to keep the other program's version: nothing
		 * was written, and that is no error. */
		DB_LOG("Not saving over the changed \"%s\"\n", filename_s);
		FreeVec(text_s);
		FreeCopiedString(requested_s);
		return FALSE;
	}
	if (text_s)
	{
		saved_flag = SaveDocumentFile(filename_s, text_s);
	}
	if (!saved_flag)
	{
		/* A save that silently does nothing lets the user quit believing the
		 * text is on disk. The active name and the changed mark stay. */
		DB_LOG("Failed to save \"%s\"\n", filename_s);
		ShowSaveError(filename_s);
	}
	else
	{
		if (requested_s && (!med_p->med_filename_s || std::strcmp(med_p->med_filename_s, requested_s) != 0))
		{
			FreeCopiedString(med_p->med_filename_s);
			med_p->med_filename_s = requested_s;
			requested_s = nullptr;
			UpdateWindowActiveFilename(med_p->med_filename_s);
		}
		ClearChangedMark(med_p);
		/* The text is on disk now; the next change begins a new journal. */
		DiscardEditorJournal(med_p);
	}
	FreeVec(text_s);
	FreeCopiedString(requested_s);
	return saved_flag;
}

IPTR MarkdownEditor_ConvertDocument(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	if (!med_p->med_filename_s)
	{
		MarkdownEditor_Save(class_p, object_p, med_p, nullptr);
	}
	if (!med_p->med_filename_s)
	{
		ShowWarning("Conversion problem", "You need to save the Markdown file before you can convert it", "_Ok");
		return 0;
	}
	return MarkdownEditor_Convert(class_p, object_p, med_p);
}

IPTR MarkdownEditor_Convert(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	(void) class_p;
	/* The text as it stands in the editor, unsaved edits included; the
	 * Markdown file itself is not written again. */
	char *text_s = ExportWholeText(object_p);
	if (!text_s)
	{
		/* The text as it stands cannot be given out (in a Latin-1
		 * document, a character Latin-1 cannot hold): the user must know
		 * why no HTML appeared. */
		DB_LOG("Failed to export the text for conversion\n");
		ShowError("Conversion Error", GetExportFailureText(object_p), "_Ok");
		return 0;
	}
	const ConvertFileResult result = ConvertMarkdownToFile(text_s, med_p->med_prefs_p, med_p->med_filename_s, nullptr);
	FreeVec(text_s);
	switch (result)
	{
	case CFR_CONVERSION_FAILED:
		ShowError("Conversion Error", "Failed to convert Markdown to HTML", "_Ok");
		return FALSE;
	case CFR_SAVE_FAILED:
		ShowError("Conversion Error", "Failed to save converted HTML file", "_Ok");
		return TRUE;
	case CFR_NO_NAME:
		return TRUE;
	case CFR_OK:
		break;
	}
	char *target_s = MakeHTMLTarget(med_p->med_filename_s);
	if (!target_s)
	{
		DB_LOG("Failed to make the HTML file name for \"%s\"\n", med_p->med_filename_s);
	}
	else if (!ShowInBrowser(target_s))
	{
		ShowWarning("View Error", "Failed to open browser to view converted file", "_Ok");
	}
	FreeCopiedString(target_s);
	return TRUE;
}
