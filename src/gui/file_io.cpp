// Reading a Markdown file whole into the editor, and writing a text whole to
// a file. Files are raw bytes both ways: no character set or line-end
// conversion. Neither function shows a message; the callers decide.
#include "gui.h"

#include "debugging_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"

#include <cstring>

#ifndef MEA_Filename
#define MEA_Filename 0xF9440103u
#endif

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
	char *buffer_s = ReadTextFile(filename_s, &length, nullptr);

	if (!buffer_s)
	{
		DB_LOG("Failed to load \"%s\", error %ld\n", filename_s ? filename_s : "", (long) IoErr());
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

	if (FWrite(GetFileReplacementHandle(replacement_p), text_s, length, 1) != 1)
	{
		DB_LOG("Failed to write %lu bytes to \"%s\", error %ld\n", (unsigned long) length, filename_s, (long) IoErr());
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

} // extern "C"
