// The text widget's codec: documents are raw bytes, the Qt text document
// holds UTF-16. Importing and exporting an unchanged document gives back the
// very same bytes. Internal to the platform layer.
//
// How a document is held:
// - Encoding: valid UTF-8 is decoded as UTF-8 (a leading byte order mark is
//   remembered and written back, not shown); anything else is taken as
//   Latin-1, byte for byte, and exported as Latin-1 again.
// - Line ends: a text whose every line ends in CRLF is held as plain lines
//   and every line, typed ones included, is exported with CRLF; a text with
//   CR line ends only likewise with CR; otherwise lines end in LF and every
//   CR is kept as a character of its own ("mixed").
// - Characters that the Qt text document would turn into line breaks (CR
//   where it is not a line end, U+2029, U+FDD0, U+FDD1) are held as
//   escapes: lone low surrogates, which valid UTF-8 and Latin-1 can never
//   produce, so they cannot clash with the document's own characters.
// - The "widget form" of a text is QTextDocument's raw text: blocks separated
//   by U+2029. The "decoded form" handed to setPlainText/insertText has "\n"
//   between lines.
#ifndef PLATFORM_MUI_TEXTEDITOR_CODEC_H
#define PLATFORM_MUI_TEXTEDITOR_CODEC_H

#include "platform/mui.h"

#include <QString>

#include <cstddef>

struct TextCodec
{
	uint32 tc_encoding;  // MUIV_TextEditor_Encoding_...
	uint32 tc_line_ends; // MUIV_TextEditor_LineEnds_...
	BOOL tc_bom_flag;    // UTF-8 with a byte order mark
};

// Escapes for the characters Qt's text document would not keep.
constexpr char16_t S_ESCAPE_CR = 0xDC0D;
constexpr char16_t S_ESCAPE_PARAGRAPH_SEPARATOR = 0xDE29;
constexpr char16_t S_ESCAPE_FRAME_START = 0xDFD0;
constexpr char16_t S_ESCAPE_FRAME_END = 0xDFD1;

// A new, empty document: UTF-8, LF, no byte order mark.
void ResetTextCodec(TextCodec *codec_p);

// Detects the encoding and the line ends of `length` bytes, stores them in
// the codec and returns the decoded form. *nul_flag_p (may be null) tells
// whether the bytes hold a NUL.
QString DecodeDocumentBytes(const char *bytes_p, size_t length, TextCodec *codec_p, BOOL *nul_flag_p);

// Text handed over by the program ("\n" between lines, in the document's own
// bytes) to the decoded form. Every other byte is a character: a CR is kept
// as one. Bytes that are not valid UTF-8 in a UTF-8 document are taken as
// Latin-1 characters.
QString DecodeProgramText(const TextCodec *codec_p, const char *text_s, size_t length);

// Text that the program holds in UTF-8 whatever the document's encoding
// (what the user typed into the toolkit's string fields, "\n" between
// lines) to decoded form: its characters, not its bytes, go into the
// document. Returns FALSE, leaving *text_p alone, when the document's
// encoding cannot hold one of them.
BOOL DecodeUtf8ProgramText(const TextCodec *codec_p, const char *text_s, size_t length, QString *text_p);

// A search text from the program: like DecodeProgramText, except that in a
// Latin-1 document a text that is valid UTF-8 is read as UTF-8, since the
// toolkit's own string fields hand over what the user typed in UTF-8.
QString DecodeSearchText(const TextCodec *codec_p, const char *text_s);

// Encodes `length` UTF-16 units of widget form (U+2029 or "\n" between
// lines) into a new block of the vector allocator, NUL-terminated, released
// with FreeVec. `program_form_flag` TRUE writes "\n" between lines (text for
// the program), FALSE the document's own line ends. `allow_nul_flag` FALSE
// refuses a text holding U+0000 (a C string cannot carry it). Returns null
// on failure with *error_p set to a MUIV_TextEditor_ExportError_... value;
// *length_p (may be null) gets the byte count without the terminator.
char *EncodeWidgetText(const TextCodec *codec_p, const QChar *text_p, size_t length,
	BOOL program_form_flag, BOOL allow_nul_flag, size_t *length_p, uint32 *error_p);

// Clipboard: widget form to the plain text other programs see ("\n" between
// lines, escapes back to their characters) ...
QString WidgetTextToClipboardText(const QString &raw);
// ... and any text from outside to decoded form: CRLF, CR, LF and U+2029
// become line breaks, U+FDD0 and U+FDD1 escapes, stray surrogates U+FFFD.
QString ClipboardTextToDecodedText(const QString &text);
// Widget form from the widget's own private clipboard format (which another
// instance may have written) to decoded form, keeping the escapes.
QString WidgetTextToDecodedText(const QString &raw);

#endif
