// Reading a Markdown file whole into the editor, and writing a text whole to
// a file. Files are raw bytes both ways: no character set or line-end
// conversion. Neither function shows a message; the callers decide.
#include "gui.h"
#include "markdown_editor.h"

#include "debugging_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "platform/exec.h"

#include <cstring>

extern "C" {

BOOL LoadFile(const char *filename_s)
{
	BOOL success_flag = FALSE;
	BPTR file = FOpen(filename_s, MODE_OLDFILE, 0);

	if (!file)
	{
		DB_LOG("Failed to open \"%s\", error %ld\n", filename_s ? filename_s : "", (long) IoErr());
		return FALSE;
	}

	const int64 size = GetFileSize(file);

	if (size < 0)
	{
		DB_LOG("Failed to get the size of \"%s\"\n", filename_s);
	}
	else if (static_cast<uint64>(size) >= UINT32_MAX)
	{
		// The buffer is sized in 32 bits; a bigger file would not fit it.
		DB_LOG("\"%s\" is too big to load: %lld bytes\n", filename_s, (long long) size);
	}
	else
	{
		const size_t length = static_cast<size_t>(size);
		char *buffer_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(length + 1), TAG_DONE));

		if (!buffer_s)
		{
			DB_LOG("Failed to allocate %lu bytes for \"%s\"\n", (unsigned long) (length + 1), filename_s);
		}
		else if (FRead(file, buffer_s, length, 1) != 1)
		{
			DB_LOG("Failed to read %lu bytes from \"%s\"\n", (unsigned long) length, filename_s);
		}
		else if (std::memchr(buffer_s, '\0', length))
		{
			// The text travels as a zero-terminated string: everything after
			// the first zero byte would be lost, and a later save would write
			// the shortened text over the file.
			DB_LOG("\"%s\" holds a zero byte and cannot be edited as text\n", filename_s);
		}
		else
		{
			buffer_s[length] = '\0';

			IDoMethod(s_editor_p, MUIM_TextEditor_ClearText);
			SetAttrs(s_editor_p, MUIA_TextEditor_Contents, buffer_s, TAG_DONE);
			SetAttrs(s_editor_p, MEA_Filename, filename_s, TAG_DONE);

			success_flag = TRUE;
		}

		/* The text widget keeps its own copy of the text. */
		FreeVec(buffer_s);
	}

	FClose(file);
	return success_flag;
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
