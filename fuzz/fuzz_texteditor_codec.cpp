// The text widget's import and export: any bytes decoded as a document,
// put through a real text document as the widget holds them, and encoded
// again must give back the very same bytes, or the export must say why not.
#include "texteditor_codec.h"

#include "platform/exec.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The text document wants the application's fonts: a headless application
// for the whole run.
extern "C" int LLVMFuzzerInitialize(int *argc_p, char ***argv_pp)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 1);
	static QGuiApplication *application_p = new QGuiApplication(*argc_p, *argv_pp);
	(void) application_p;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	const char *bytes_p = reinterpret_cast<const char *>(data_p);
	TextCodec codec;
	ResetTextCodec(&codec);
	BOOL nul_flag = FALSE;
	QString decoded = DecodeDocumentBytes(bytes_p, size, &codec, &nul_flag);
	if (static_cast<bool>(nul_flag) != (std::memchr(bytes_p, '\0', size) != nullptr))
	{
		std::abort();
	}

	QTextDocument document;
	document.setPlainText(decoded);
	const QString raw = document.toRawText();

	for (BOOL allow_nul_flag : {TRUE, FALSE})
	{
		size_t length = 0;
		uint32 error = MUIV_TextEditor_ExportError_None;
		char *out_p = EncodeWidgetText(&codec, raw.constData(), static_cast<size_t>(raw.size()), FALSE, allow_nul_flag, &length, &error);
		if (out_p)
		{
			if (error != MUIV_TextEditor_ExportError_None || length != size || std::memcmp(out_p, bytes_p, size) != 0)
			{
				std::abort();
			}
			FreeVec(out_p);
		}
		else if (error == MUIV_TextEditor_ExportError_None ||
			(allow_nul_flag && error == MUIV_TextEditor_ExportError_Nul) ||
			(!allow_nul_flag && !nul_flag && error == MUIV_TextEditor_ExportError_Nul))
		{
			// A refusal names its reason, and the reason is true.
			std::abort();
		}

		// The program's form ("\n" between lines) is also exported without
		// a silent loss.
		out_p = EncodeWidgetText(&codec, raw.constData(), static_cast<size_t>(raw.size()), TRUE, allow_nul_flag, &length, &error);
		if (out_p)
		{
			FreeVec(out_p);
		}
		else if (error == MUIV_TextEditor_ExportError_None)
		{
			std::abort();
		}
	}
	return 0;
}
