// The text widget's codec: bytes to the text Qt holds and back, exactly.
// Import and export are linear, write straight into buffers sized up front
// and never append character by character.
#include "platform/exec.h" // before Qt: its "signals" keyword clashes with exec.h

#include "texteditor_codec.h"

#include <cstring>

namespace {

// Qt's text document puts U+2029 between blocks, so a U+2029 read from a document must be held as
// an escape rather than as itself.
constexpr char16_t S_PARAGRAPH_SEPARATOR = 0x2029;
// U+FDD0 and U+FDD1 are also turned into line breaks by the Qt text document, so they too are held
// as escapes in decoded form.
constexpr char16_t S_FRAME_START = 0xFDD0;
constexpr char16_t S_FRAME_END = 0xFDD1;
constexpr char16_t S_REPLACEMENT = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
	return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
	return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsEscape(char16_t unit)
{
	// Only these four low-surrogate values are escapes; any other lone surrogate is a stray unit.
	return unit == S_ESCAPE_CR || unit == S_ESCAPE_PARAGRAPH_SEPARATOR ||
		unit == S_ESCAPE_FRAME_START || unit == S_ESCAPE_FRAME_END;
}

// The character an escape stands for.
char16_t UnescapeUnit(char16_t unit)
{
	switch (unit)
	{
	case S_ESCAPE_CR:
		return u'\r';
	case S_ESCAPE_PARAGRAPH_SEPARATOR:
		return S_PARAGRAPH_SEPARATOR;
	case S_ESCAPE_FRAME_START:
		return S_FRAME_START;
	case S_ESCAPE_FRAME_END:
		return S_FRAME_END;
	default:
		return unit;
	}
}

// Length of the valid UTF-8 sequence at `p` (`left` bytes available) that
// starts with a byte of 0x80 or above, with its code point; 0 when invalid
// (overlong forms, surrogates and values above U+10FFFF are invalid).
size_t MultiByteSequence(const uint8 *p, size_t left, char32_t *code_p)
{
	// Lead bytes C0 and C1 fall through to 0 because they could only start overlong forms.
	// Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, length 2.
	uint8 b0 = p[0];
	if (b0 >= 0xC2 && b0 <= 0xDF)
	{
		if (left < 2 || (p[1] & 0xC0) != 0x80)
		{
			return 0;
		}
		*code_p = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
		return 2;
	}
	if (b0 >= 0xE0 && b0 <= 0xEF)
	{
		if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
		{
			return 0;
		}
		// After E0 a second byte below A0 would encode less than U+0800 (overlong); after ED a
		// second byte above 9F would encode a surrogate D800..DFFF.
		if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] > 0x9F))
		{
			return 0;
		}
		*code_p = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
		return 3;
	}
	if (b0 >= 0xF0 && b0 <= 0xF4)
	{
		if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
		{
			return 0;
		}
		// After F0 a second byte below 90 would be overlong (below U+10000); after F4 one above 8F
		// would exceed U+10FFFF.
		if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] > 0x8F))
		{
			return 0;
		}
		*code_p = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
			(char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
		return 4;
	}
	return 0;
}

bool IsValidUtf8(const uint8 *p, size_t length)
{
	size_t i = 0;
	while (i < length)
	{
		if (p[i] < 0x80)
		{
			++i;
			continue;
		}
		char32_t code;
		size_t n = MultiByteSequence(p + i, length - i, &code);
		if (n == 0)
		{
			return false;
		}
		i += n;
	}
	return true;
}

// Writes a code point (not CR, not an ASCII character) in decoded form.
char16_t *PutCodePoint(char16_t *out_p, char32_t code)
{
	// Example: U+1F600 minus 0x10000 is 0xF600, giving the pair D83D (0xD800 + 0x3D) and DE00
	// (0xDC00 + 0x200).
	if (code >= 0x10000)
	{
		code -= 0x10000;
		*out_p++ = char16_t(0xD800 + (code >> 10));
		*out_p++ = char16_t(0xDC00 + (code & 0x3FF));
		return out_p;
	}
	// These three would be broken into lines by Qt, so they go in as their escapes; every other
	// BMP code point goes in unchanged.
	switch (code)
	{
	case S_PARAGRAPH_SEPARATOR:
		*out_p++ = S_ESCAPE_PARAGRAPH_SEPARATOR;
		break;
	case S_FRAME_START:
		*out_p++ = S_ESCAPE_FRAME_START;
		break;
	case S_FRAME_END:
		*out_p++ = S_ESCAPE_FRAME_END;
		break;
	default:
		*out_p++ = char16_t(code);
		break;
	}
	return out_p;
}

// Decodes program text or a document body. `cr_mode`: what a CR byte
// becomes. `lenient_flag`: invalid UTF-8 bytes become Latin-1 characters
// (the document path has checked validity before).
enum CrMode
{
	// CR_ESCAPE keeps each CR as S_ESCAPE_CR; it is used for mixed documents and for all program
	// text.
	CR_ESCAPE,
	CR_DROP,  // CRLF documents: every CR comes before an LF
	CR_BREAK, // CR documents
};

QString DecodeBytes(const uint8 *p, size_t length, BOOL latin1_flag, CrMode cr_mode)
{
	if (length == 0)
	{
		return QString();
	}
	// UTF-16 never needs more units than UTF-8 or Latin-1 has bytes.
	QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
	// The buffer is written through a raw pointer rather than appended to, so the loop stays
	// linear.
	char16_t *start_p = reinterpret_cast<char16_t *>(text.data());
	char16_t *out_p = start_p;
	size_t i = 0;
	while (i < length)
	{
		uint8 b = p[i];
		if (b < 0x80)
		{
			if (b == '\r')
			{
				// CR_DROP writes nothing for a CR, relying on the caller having seen that every CR
				// is followed by an LF.
				if (cr_mode == CR_ESCAPE)
				{
					*out_p++ = S_ESCAPE_CR;
				}
				else if (cr_mode == CR_BREAK)
				{
					*out_p++ = u'\n';
				}
			}
			else
			{
				*out_p++ = b;
			}
			++i;
			continue;
		}
		// In Latin-1 mode every byte from 0x80 up becomes the code point of the same value, so
		// bytes map one to one.
		if (latin1_flag)
		{
			*out_p++ = b;
			++i;
			continue;
		}
		char32_t code;
		size_t n = MultiByteSequence(p + i, length - i, &code);
		// An invalid sequence costs only its lead byte; decoding resumes at the next byte.
		if (n == 0)
		{
			*out_p++ = b; // not UTF-8: the byte as a Latin-1 character
			++i;
			continue;
		}
		out_p = PutCodePoint(out_p, code);
		i += n;
	}
	// The text is cut to what was written: a dropped CR or a multi-byte sequence yields fewer
	// units than bytes (C3 A9 is one unit, a 4-byte sequence two).
	text.truncate(out_p - start_p);
	return text;
}

// Bytes that one unit of widget form takes; 0 with *error_p set when it
// cannot be written. `pair_flag_p` tells that the unit starts a surrogate pair.
size_t EncodedUnitSize(const TextCodec *codec_p, const char16_t *p, size_t left,
	BOOL program_form_flag, BOOL allow_nul_flag, uint32 *error_p, BOOL *pair_flag_p)
{
	char16_t unit = p[0];
	*pair_flag_p = FALSE;
	// A line end costs two bytes only when a document is written in CRLF; in program form it is
	// always one "\n".
	if (unit == S_PARAGRAPH_SEPARATOR || unit == u'\n')
	{
		if (!program_form_flag && codec_p->tc_line_ends == MUIV_TextEditor_LineEnds_CRLF)
		{
			return 2;
		}
		return 1;
	}
	if (unit == 0 && !allow_nul_flag)
	{
		*error_p = MUIV_TextEditor_ExportError_Nul;
		return 0;
	}
	// S_ESCAPE_CR stands for a single CR byte in either encoding.
	if (unit < 0x80 || unit == S_ESCAPE_CR)
	{
		return 1;
	}
	// Other escapes are sized as the characters they stand for, so an escaped U+2029 is three
	// bytes in UTF-8 and unencodable in Latin-1.
	unit = UnescapeUnit(unit);
	if (codec_p->tc_encoding == MUIV_TextEditor_Encoding_Latin1)
	{
		if (unit <= 0xFF)
		{
			return 1;
		}
		*error_p = MUIV_TextEditor_ExportError_Unencodable;
		return 0;
	}
	if (unit < 0x800)
	{
		return 2;
	}
	// A valid pair is four bytes, and pair_flag_p tells the caller to step over both units.
	if (IsHighSurrogate(unit) && left > 1 && IsLowSurrogate(p[1]))
	{
		*pair_flag_p = TRUE;
		return 4;
	}
	return 3; // a character of the BMP, or a stray surrogate written as U+FFFD
}

uint8 *PutUtf8(uint8 *out_p, char32_t code)
{
	if (code < 0x80)
	{
		*out_p++ = uint8(code);
	}
	else if (code < 0x800)
	{
		*out_p++ = uint8(0xC0 | (code >> 6));
		*out_p++ = uint8(0x80 | (code & 0x3F));
	}
	else if (code < 0x10000)
	{
		*out_p++ = uint8(0xE0 | (code >> 12));
		*out_p++ = uint8(0x80 | ((code >> 6) & 0x3F));
		*out_p++ = uint8(0x80 | (code & 0x3F));
	}
	else
	{
		*out_p++ = uint8(0xF0 | (code >> 18));
		*out_p++ = uint8(0x80 | ((code >> 12) & 0x3F));
		*out_p++ = uint8(0x80 | ((code >> 6) & 0x3F));
		*out_p++ = uint8(0x80 | (code & 0x3F));
	}
	return out_p;
}

} // namespace

void ResetTextCodec(TextCodec *codec_p)
{
	// These are the settings for a new document: UTF-8, LF line ends, no byte order mark.
	codec_p->tc_encoding = MUIV_TextEditor_Encoding_UTF8;
	codec_p->tc_line_ends = MUIV_TextEditor_LineEnds_LF;
	codec_p->tc_bom_flag = FALSE;
}

QString DecodeDocumentBytes(const char *bytes_p, size_t length, TextCodec *codec_p, BOOL *nul_flag_p)
{
	const uint8 *p = reinterpret_cast<const uint8 *>(bytes_p);
	size_t cr_count = 0;
	size_t lf_count = 0;
	size_t crlf_count = 0;
	bool nul_flag = false;
	bool utf8_flag = true;
	size_t i = 0;
	while (i < length)
	{
		uint8 b = p[i];
		if (b < 0x80)
		{
			if (b == '\n')
			{
				++lf_count;
			}
			else if (b == '\r')
			{
				++cr_count;
				// A CR directly before an LF counts both as a CR and as a CRLF, so "a\r\nb\r\n"
				// gives cr 2, lf 2, crlf 2.
				if (i + 1 < length && p[i + 1] == '\n')
				{
					++crlf_count;
				}
			}
			else if (b == 0)
			{
				nul_flag = true;
			}
			++i;
			continue;
		}
		// Once one invalid sequence is seen, the rest is not checked further, but the ASCII branch
		// above still counts line ends and NULs.
		if (utf8_flag)
		{
			char32_t code;
			size_t n = MultiByteSequence(p + i, length - i, &code);
			if (n == 0)
			{
				utf8_flag = false;
				++i;
			}
			else
			{
				i += n;
			}
			continue;
		}
		++i;
	}

	ResetTextCodec(codec_p);
	CrMode cr_mode = CR_ESCAPE;
	// Examples: "a\r\nb\r\n" is CRLF; "a\rb\r" (no LF) is CR; "a\r\nb\n" has crlf 1 but lf 2 and
	// so is mixed, keeping its CR as an escape.
	if (cr_count == 0)
	{
		codec_p->tc_line_ends = MUIV_TextEditor_LineEnds_LF;
	}
	else if (crlf_count == cr_count && crlf_count == lf_count)
	{
		codec_p->tc_line_ends = MUIV_TextEditor_LineEnds_CRLF;
		cr_mode = CR_DROP;
	}
	else if (lf_count == 0)
	{
		codec_p->tc_line_ends = MUIV_TextEditor_LineEnds_CR;
		cr_mode = CR_BREAK;
	}
	else
	{
		codec_p->tc_line_ends = MUIV_TextEditor_LineEnds_Mixed;
	}
	size_t skip = 0;
	if (utf8_flag)
	{
		// The byte order mark is looked for only in valid UTF-8 and is skipped so it is not shown;
		// tc_bom_flag brings it back on export.
		if (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
		{
			codec_p->tc_bom_flag = TRUE;
			skip = 3;
		}
	}
	else
	{
		codec_p->tc_encoding = MUIV_TextEditor_Encoding_Latin1;
	}
	if (nul_flag_p)
	{
		*nul_flag_p = nul_flag ? TRUE : FALSE;
	}
	// The document path has already checked validity, so the Latin-1 flag is simply the opposite
	// of the UTF-8 result.
	return DecodeBytes(p + skip, length - skip, utf8_flag ? FALSE : TRUE, cr_mode);
}

QString DecodeProgramText(const TextCodec *codec_p, const char *text_s, size_t length)
{
	// Program text is read in the document's own encoding, and a CR in it stays a character rather
	// than a line end.
	return DecodeBytes(reinterpret_cast<const uint8 *>(text_s), length,
		codec_p->tc_encoding == MUIV_TextEditor_Encoding_Latin1 ? TRUE : FALSE, CR_ESCAPE);
}

BOOL DecodeUtf8ProgramText(const TextCodec *codec_p, const char *text_s, size_t length, QString *text_p)
{
	// The text is always decoded as UTF-8; the loop below then checks each character against the
	// document's encoding.
	QString decoded = DecodeBytes(reinterpret_cast<const uint8 *>(text_s), length, FALSE, CR_ESCAPE);
	const char16_t *p = reinterpret_cast<const char16_t *>(decoded.constData());
	const size_t count = size_t(decoded.size());
	for (size_t i = 0; i < count;)
	{
		uint32 error = MUIV_TextEditor_ExportError_None;
		BOOL pair_flag = FALSE;
		// With program form and NUL allowed, the only failure left is a character above 0xFF in a
		// Latin-1 document, so a UTF-8 document never fails here.
		if (EncodedUnitSize(codec_p, p + i, count - i, TRUE, TRUE, &error, &pair_flag) == 0)
		{
			return FALSE;
		}
		i += pair_flag ? 2 : 1;
	}
	*text_p = decoded;
	return TRUE;
}

QString DecodeSearchText(const TextCodec *codec_p, const char *text_s)
{
	// A null search text is searched as an empty one.
	size_t length = text_s ? std::strlen(text_s) : 0;
	const uint8 *p = reinterpret_cast<const uint8 *>(text_s);
	// Plain ASCII is valid UTF-8 and decodes the same either way; only Latin-1 bytes that also
	// form valid UTF-8 are read differently.
	if (codec_p->tc_encoding == MUIV_TextEditor_Encoding_Latin1 && IsValidUtf8(p, length))
	{
		return DecodeBytes(p, length, FALSE, CR_ESCAPE);
	}
	return DecodeProgramText(codec_p, text_s, length);
}

char *EncodeWidgetText(const TextCodec *codec_p, const QChar *text_p, size_t length,
	BOOL program_form_flag, BOOL allow_nul_flag, size_t *length_p, uint32 *error_p)
{
	const char16_t *p = reinterpret_cast<const char16_t *>(text_p);
	uint32 error = MUIV_TextEditor_ExportError_None;
	const bool utf8_flag = codec_p->tc_encoding != MUIV_TextEditor_Encoding_Latin1;
	// A byte order mark is written only for a UTF-8 document being saved, never into text handed
	// to the program.
	const bool bom_flag = utf8_flag && codec_p->tc_bom_flag && !program_form_flag;

	// First pass: the exact size, and whether the text can be written at all.
	size_t size = bom_flag ? 3 : 0;
	for (size_t i = 0; i < length;)
	{
		// Printable ASCII, the common case, is counted without the per-unit call; the second pass
		// keeps the same shortcut.
		if (p[i] >= 0x20 && p[i] < 0x80)
		{
			++size;
			++i;
			continue;
		}
		BOOL pair_flag;
		size_t n = EncodedUnitSize(codec_p, p + i, length - i, program_form_flag, allow_nul_flag, &error, &pair_flag);
		if (n == 0)
		{
			if (error_p)
			{
				*error_p = error;
			}
			return nullptr;
		}
		size += n;
		i += pair_flag ? 2 : 1;
	}

	// One byte more than the counted size holds the NUL terminator.
	uint8 *block_p = static_cast<uint8 *>(AllocVecTagList64(size + 1, nullptr));
	if (!block_p)
	{
		if (error_p)
		{
			*error_p = MUIV_TextEditor_ExportError_NoMemory;
		}
		return nullptr;
	}

	// Second pass: write.
	uint8 *out_p = block_p;
	if (bom_flag)
	{
		*out_p++ = 0xEF;
		*out_p++ = 0xBB;
		*out_p++ = 0xBF;
	}
	const uint32 line_ends = program_form_flag ? MUIV_TextEditor_LineEnds_LF : codec_p->tc_line_ends;
	// Each branch below must write exactly the bytes EncodedUnitSize counted for the same unit, or
	// the block would be overrun or left short.
	for (size_t i = 0; i < length; ++i)
	{
		char16_t unit = p[i];
		if (unit >= 0x20 && unit < 0x80)
		{
			*out_p++ = uint8(unit);
			continue;
		}
		if (unit == S_PARAGRAPH_SEPARATOR || unit == u'\n')
		{
			if (line_ends == MUIV_TextEditor_LineEnds_CRLF)
			{
				*out_p++ = '\r';
				*out_p++ = '\n';
			}
			else if (line_ends == MUIV_TextEditor_LineEnds_CR)
			{
				*out_p++ = '\r';
			}
			else
			{
				*out_p++ = '\n';
			}
			continue;
		}
		unit = UnescapeUnit(unit);
		if (!utf8_flag)
		{
			*out_p++ = uint8(unit); // checked above: at most 0xFF
			continue;
		}
		// Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes; the low
		// unit is skipped by the extra ++i.
		if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(p[i + 1]))
		{
			char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
			out_p = PutUtf8(out_p, code);
			++i;
			continue;
		}
		// A stray surrogate is written as U+FFFD, the three bytes the first pass counted for it.
		if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
		{
			unit = S_REPLACEMENT;
		}
		out_p = PutUtf8(out_p, unit);
	}
	*out_p = 0;
	if (length_p)
	{
		*length_p = size;
	}
	if (error_p)
	{
		*error_p = MUIV_TextEditor_ExportError_None;
	}
	return reinterpret_cast<char *>(block_p);
}

QString WidgetTextToClipboardText(const QString &raw)
{
	// The mapping is one unit to one unit, so the result needs no truncation.
	QString text(raw.size(), Qt::Uninitialized);
	const char16_t *in_p = reinterpret_cast<const char16_t *>(raw.constData());
	char16_t *out_p = reinterpret_cast<char16_t *>(text.data());
	for (qsizetype i = 0; i < raw.size(); ++i)
	{
		char16_t unit = in_p[i];
		out_p[i] = unit == S_PARAGRAPH_SEPARATOR ? u'\n' : UnescapeUnit(unit);
	}
	return text;
}

namespace {

// Shared by both clipboard directions into decoded form.
QString ToDecodedText(const QString &text, bool outside_flag)
{
	// Output is never longer than input (a CRLF shrinks to one unit), so it is truncated to the
	// written length at the end.
	QString result(text.size(), Qt::Uninitialized);
	const char16_t *in_p = reinterpret_cast<const char16_t *>(text.constData());
	const qsizetype length = text.size();
	char16_t *start_p = reinterpret_cast<char16_t *>(result.data());
	char16_t *out_p = start_p;
	for (qsizetype i = 0; i < length; ++i)
	{
		char16_t unit = in_p[i];
		switch (unit)
		{
		// Outside text turns CR and CRLF into a single line break; within the widget's own format
		// a CR stays a character and is escaped.
		case u'\r':
			if (outside_flag)
			{
				// Line ends from other programs become line breaks.
				*out_p++ = u'\n';
				if (i + 1 < length && in_p[i + 1] == u'\n')
				{
					++i;
				}
			}
			else
			{
				*out_p++ = S_ESCAPE_CR;
			}
			continue;
		// U+2029 becomes a line break in both directions.
		case S_PARAGRAPH_SEPARATOR:
			*out_p++ = u'\n';
			continue;
		case S_FRAME_START:
			*out_p++ = S_ESCAPE_FRAME_START;
			continue;
		case S_FRAME_END:
			*out_p++ = S_ESCAPE_FRAME_END;
			continue;
		default:
			break;
		}
		if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(in_p[i + 1]))
		{
			*out_p++ = unit;
			*out_p++ = in_p[++i];
			continue;
		}
		// An outside lone surrogate becomes U+FFFD, so a stray DC0D from another program cannot be
		// taken as an escaped CR; in the widget's own format escapes are kept.
		if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
		{
			*out_p++ = (!outside_flag && IsEscape(unit)) ? unit : S_REPLACEMENT;
			continue;
		}
		*out_p++ = unit;
	}
	result.truncate(out_p - start_p);
	return result;
}

} // namespace

// Text from other programs: line ends become breaks and stray surrogates, escapes included, become
// U+FFFD.
QString ClipboardTextToDecodedText(const QString &text)
{
	return ToDecodedText(text, true);
}

// The widget's own format keeps its escapes as they are.
QString WidgetTextToDecodedText(const QString &raw)
{
	return ToDecodedText(raw, false);
}
