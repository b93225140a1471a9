// Reading a Markdown file whole into the editor, and writing a text whole to
// a file. Files are raw bytes both ways: no character set or line-end
// conversion. Nothing here shows a message; the callers decide. The state on
// disk of the file the editor last read or wrote is kept, so that a save
// can tell when another program changed that file in between.
#include "gui.h"
#include "markdown_editor.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"
#include "platform/mui.h"

#include <cstring>

namespace {

/* The editor's file as it was on disk when the editor last read or wrote
 * it. Another program's change to that file shows as a different stamp
 * before the next save writes over it. */
char *s_document_file_s = nullptr;
struct FileStamp s_document_stamp = {};

BOOL RememberDocumentFile(const char *filename_s, const struct FileStamp *stamp_p)
{
	if (!s_document_file_s || std::strcmp(s_document_file_s, filename_s) != 0)
	{
		char *copy_s = EasyCopyToNewString(filename_s);

		if (!copy_s)
		{
			return FALSE;
		}

		FreeCopiedString(s_document_file_s);
		s_document_file_s = copy_s;
	}

	s_document_stamp = *stamp_p;
	return TRUE;
}

void ForgetDocumentFile(void)
{
	FreeCopiedString(s_document_file_s);
	s_document_file_s = nullptr;
}

/* Writes the text whole, or leaves the old file as it was; with `stamp_p`,
 * stores the stamp that the written file has on disk. */
BOOL WriteWholeFile(const char *filename_s, const char *text_s, struct FileStamp *stamp_p)
{
	/* The new text goes to a file beside the old one, which is replaced
	 * only once every byte was written and flushed: a save that fails
	 * part-way leaves the old file as it was. */
	struct FileReplacement *replacement_p = OpenFileReplacement(filename_s);

	if (!replacement_p)
	{
		DB_LOG("Failed to open \"%s\" for writing, error %ld\n", filename_s ? filename_s : "", (long) IoErr());
		return FALSE;
	}

	const size_t length = text_s ? std::strlen(text_s) : 0;
	BPTR file = GetFileReplacementHandle(replacement_p);

	if (FWrite(file, text_s, length, 1) != 1)
	{
		DB_LOG("Failed to write %lu bytes to \"%s\", error %ld\n", (unsigned long) length, filename_s, (long) IoErr());
		AbortFileReplacement(replacement_p);
		return FALSE;
	}

	/* The new file keeps its identity, size and modification time when it
	 * is renamed into place, so its stamp can be taken now. */
	if (stamp_p && !GetFileStamp(file, stamp_p))
	{
		DB_LOG("Failed to examine the new \"%s\", error %ld\n", filename_s, (long) IoErr());
		AbortFileReplacement(replacement_p);
		return FALSE;
	}

	if (!CommitFileReplacement(replacement_p))
	{
		DB_LOG("Failed to put \"%s\" in place, error %ld\n", filename_s, (long) IoErr());
		return FALSE;
	}

	return TRUE;
}

} // namespace

extern "C" {

BOOL LoadFile(const char *filename_s)
{
	/* A name from the user is a path and nothing else: "URL:file=x" names
	 * a file in the folder "URL:file=", never the browser. The text comes
	 * in whole, up to the end of the file whatever size the system
	 * reports, and is refused with a zero byte in it (the text travels as a
	 * zero-terminated string: everything after the zero would be lost, and
	 * a later save would write the shortened text over the file) or at
	 * 4 GiB. */
	size_t length = 0;
	struct FileStamp stamp;
	char *buffer_s = ReadTextFile(filename_s, &length, &stamp);

	if (!buffer_s)
	{
		DB_LOG("Failed to load \"%s\", error %ld\n", filename_s ? filename_s : "", (long) IoErr());
		return FALSE;
	}

	if (!RememberDocumentFile(filename_s, &stamp))
	{
		DB_LOG("Failed to remember the state of \"%s\"\n", filename_s);
		FreeVec(buffer_s);
		return FALSE;
	}

	IDoMethod(s_editor_p, MUIM_TextEditor_ClearText);
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, buffer_s, TAG_DONE);
	SetAttrs(s_editor_p, MEA_Filename, filename_s, TAG_DONE);

	/* The text widget keeps its own copy of the text. */
	FreeVec(buffer_s);
	return TRUE;
}

BOOL SaveFile(const char *filename_s, const char *text_s)
{
	return WriteWholeFile(filename_s, text_s, nullptr);
}

BOOL SaveMadeFile(const char *filename_s, const char *text_s)
{
	/* A batch run again over unchanged documents then costs a read of each
	 * HTML file instead of a new file and a rename, and the file keeps its
	 * identity, links and attributes as they are. */
	if (TouchFileIfSame(filename_s, text_s, text_s ? std::strlen(text_s) : 0))
	{
		return TRUE;
	}
	return WriteWholeFile(filename_s, text_s, nullptr);
}

BOOL SaveDocumentFile(const char *filename_s, const char *text_s)
{
	struct FileStamp stamp;

	if (!WriteWholeFile(filename_s, text_s, &stamp))
	{
		return FALSE;
	}

	if (!RememberDocumentFile(filename_s, &stamp))
	{
		/* The text is on disk; only the check before the next save is
		 * lost, and that must not take this file's old state for its
		 * current one. */
		DB_LOG("Failed to remember the state of \"%s\"\n", filename_s);
		ForgetDocumentFile();
	}

	return TRUE;
}

void ShowSaveError(const char *filename_s)
{
	/* The copy is the only place the old contents are whole when writing
	 * them back failed too: a message that did not name it would leave the
	 * user to find it, or to remove it as clutter. */
	const char *copy_s = GetFileReplacementCopyName();
	char *text_s = copy_s
		? ConcatenateVarargsStrings("Failed to save file: ", filename_s, "\nIts old contents are kept in: ", copy_s,
			  static_cast<const char *>(nullptr))
		: ConcatenateStrings("Failed to save file: ", filename_s);
	ShowError("Save Error", text_s ? text_s : filename_s, "_Ok");
	FreeCopiedString(text_s);
}

BOOL HasDocumentFileChanged(const char *filename_s)
{
	if (!filename_s || !s_document_file_s || std::strcmp(filename_s, s_document_file_s) != 0)
	{
		return FALSE;
	}

	struct FileStamp now;

	if (!ExamineFileStamp(filename_s, &now))
	{
		/* A file that is gone has nothing to lose; one that cannot be
		 * examined will most likely not be written either, and the save
		 * says so. */
		DB_LOG("Cannot examine \"%s\", error %ld\n", filename_s, (long) IoErr());
		return FALSE;
	}

	return SameFileStamp(&now, &s_document_stamp) ? FALSE : TRUE;
}

} // extern "C"
