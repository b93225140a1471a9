// The text widget's whole text taken as it is now, to be exported on another
// thread. Taking it is a copy of the document's characters (what
// QTextDocument::toRawText gives); the costly part of an export, encoding
// them into the document's bytes, then happens wherever the snapshot goes.
#include "texteditor_snapshot.h"

#include "platform/exec.h"

#include <new>

struct TextEditorSnapshot
{
	QString tes_raw;     // widget form: blocks separated by U+2029
	TextCodec tes_codec; // the document's encoding and line ends when taken
};

APTR MakeTextEditorSnapshot(const QString &raw, const TextCodec *codec_p)
{
	TextEditorSnapshot *snapshot_p = new (std::nothrow) TextEditorSnapshot();
	if (!snapshot_p)
	{
		return nullptr;
	}
	snapshot_p->tes_raw = raw;
	snapshot_p->tes_codec = *codec_p;
	return snapshot_p;
}

extern "C" char *TextEditorExportSnapshot(APTR snapshot_p, uint32 *error_p)
{
	uint32 error = MUIV_TextEditor_ExportError_NoMemory;
	char *text_s = nullptr;
	const TextEditorSnapshot *snapshot = static_cast<const TextEditorSnapshot *>(snapshot_p);
	if (snapshot)
	{
		text_s = EncodeWidgetText(&snapshot->tes_codec, snapshot->tes_raw.constData(), size_t(snapshot->tes_raw.size()),
			FALSE, FALSE, nullptr, &error);
	}
	if (error_p)
	{
		*error_p = error;
	}
	return text_s;
}

extern "C" void TextEditorFreeSnapshot(APTR snapshot_p)
{
	delete static_cast<TextEditorSnapshot *>(snapshot_p);
}
