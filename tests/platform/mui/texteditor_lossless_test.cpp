// Documents are raw bytes: each one loaded into the real widget and exported
// unchanged must come back byte for byte, and what cannot go through a C
// string (NUL) or cannot be written in the document's encoding is reported,
// never changed silently.
#include "texteditor_fixture.h"

#include <QClipboard>
#include <QtTest/QTest>

#include <ostream>
#include <random>

using texteditor_test::TextEditorFixture;

namespace {

struct LosslessCase
{
	const char *lc_name;
	std::string lc_bytes;
	uint32 lc_encoding;
	uint32 lc_line_ends;
	BOOL lc_bom_flag;
};

std::string AllLatin1HighBytes()
{
	std::string bytes = "high: ";
	for (int b = 0x80; b <= 0xFF; ++b)
	{
		bytes += char(b);
	}
	return bytes + "\n";
}

std::string AllControlCharacters()
{
	std::string bytes;
	for (int b = 1; b < 0x20; ++b)
	{
		if (b != '\r' && b != '\n')
		{
			bytes += char(b);
		}
	}
	return bytes + "\x7f\n";
}

// Failures name the case instead of dumping its bytes.
void PrintTo(const LosslessCase &c, std::ostream *os_p)
{
	*os_p << c.lc_name;
}

const LosslessCase kLosslessCases[] = {
	{"empty", "", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"lf", "# Title\n\nText.\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"lf_without_final_line_end", "one\ntwo", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"no_line_end", "just one line", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"crlf", "# Title\r\n\r\nText.\r\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CRLF, FALSE},
	{"crlf_without_final_line_end", "one\r\ntwo", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CRLF, FALSE},
	{"crlf_only", "\r\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CRLF, FALSE},
	{"cr_only", "old\rmac\rtext\r", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CR, FALSE},
	{"single_cr", "\r", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CR, FALSE},
	{"mixed_crlf_and_lf", "a\r\nb\nc\r\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_Mixed, FALSE},
	{"mixed_lone_cr_in_lf", "a\nb\rc\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_Mixed, FALSE},
	{"mixed_crlf_then_trailing_cr", "a\r\nb\r", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_Mixed, FALSE},
	{"mixed_lf_cr", "\n\r", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_Mixed, FALSE},
	{"mixed_cr_cr_lf", "a\r\r\nb\r\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_Mixed, FALSE},
	{"bom", "\xef\xbb\xbf# Title\nText\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, TRUE},
	{"bom_only", "\xef\xbb\xbf", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, TRUE},
	{"bom_twice", "\xef\xbb\xbf\xef\xbb\xbfx", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, TRUE},
	{"bom_with_crlf", "\xef\xbb\xbf"
					  "a\r\nb\r\n",
		MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_CRLF, TRUE},
	{"line_and_paragraph_separators", "a\xe2\x80\xa8"
									  "b\xe2\x80\xa9"
									  "c\n",
		MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"frame_noncharacters", "x\xef\xb7\x90y\xef\xb7\x91z", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"no_break_space_and_zero_width_no_break_space", "a\xc2\xa0"
													 "b\xef\xbb\xbf"
													 "c",
		MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"object_replacement_and_private_use", "\xef\xbf\xbc\xee\x80\x80\xef\xa3\xbf\xef\xbf\xbd\xef\xbf\xbf", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"four_byte_characters", "\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf \xf0\x90\x80\x80\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"tabs_and_form_feeds", "\tcode\tblock\n\fpage two\n", MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"control_characters", AllControlCharacters(), MUIV_TextEditor_Encoding_UTF8, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"latin1", "caf\xe9 na\xefve \xa9 1999\n", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"latin1_crlf", "Gr\xfc\xdf"
					"e\r\nAdi\xf3s\r\n",
		MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_CRLF, FALSE},
	{"latin1_cr", "\xe9t\xe9\rhiver\r", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_CR, FALSE},
	{"latin1_every_high_byte", AllLatin1HighBytes(), MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"latin1_that_starts_like_a_bom", "\xef\xbb\xbf\xff", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"utf8_cut_short", "euro \xe2\x82", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"utf8_overlong", "slash \xc0\xaf", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"utf8_encoded_surrogate", "\xed\xa0\x80\xed\xb0\x8d", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"utf8_above_unicode", "\xf4\x90\x80\x80", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"utf8_text_with_one_stray_byte", "\xc3\xa9t\xc3\xa9 \xe9t\xe9\n", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_LF, FALSE},
	{"latin1_paragraph_separator_lookalike", "\xe2\x80\xa9\xe2\n\r", MUIV_TextEditor_Encoding_Latin1, MUIV_TextEditor_LineEnds_Mixed, FALSE},
};

class TextEditorLossless : public TextEditorFixture, public ::testing::WithParamInterface<LosslessCase>
{
};

TEST_P(TextEditorLossless, LoadedAndExportedByteForByte)
{
	const LosslessCase &c = GetParam();
	Load(c.lc_bytes);
	EXPECT_EQ(Export(), c.lc_bytes);
	EXPECT_EQ(Get(MUIA_TextEditor_Encoding), IPTR(c.lc_encoding));
	EXPECT_EQ(Get(MUIA_TextEditor_LineEnds), IPTR(c.lc_line_ends));
	EXPECT_EQ(Get(MUIA_TextEditor_ByteOrderMark), IPTR(c.lc_bom_flag));
	EXPECT_EQ(Get(MUIA_TextEditor_ImportLossy), IPTR(FALSE));
	EXPECT_EQ(Get(MUIA_TextEditor_ExportError), IPTR(MUIV_TextEditor_ExportError_None));
}

TEST_P(TextEditorLossless, ByteMethodsGiveTheSameBytes)
{
	const LosslessCase &c = GetParam();
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ImportBytes, c.lc_bytes.data(), c.lc_bytes.size()));
	IPTR length = 12345;
	char *bytes_p = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportBytes, &length));
	ASSERT_NE(bytes_p, nullptr);
	EXPECT_EQ(std::string(bytes_p, length), c.lc_bytes);
	EXPECT_EQ(bytes_p[length], '\0');
	FreeVec(bytes_p);
}

TEST_P(TextEditorLossless, SelectingAllAndReplacingWithTheExportedBlockChangesNothing)
{
	// The formatting commands read the marked text and write it back: the
	// program's "\n" form of the text, in the document's own bytes, must
	// come back as the same document.
	const LosslessCase &c = GetParam();
	Load(c.lc_bytes);
	widget_p->selectAll();
	std::string block = ExportBlock();
	ASSERT_NE(block, "<null>");
	IDoMethod(editor_p, MUIM_TextEditor_Replace, block.c_str(), 0);
	EXPECT_EQ(Export(), c.lc_bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Documents, TextEditorLossless, ::testing::ValuesIn(kLosslessCases),
	[](const ::testing::TestParamInfo<LosslessCase> &info) { return std::string(info.param.lc_name); });
// clang-format on

class TextEditorBytes : public TextEditorFixture
{
};

// ---- What a C string cannot carry --------------------------------------------------------

TEST_F(TextEditorBytes, ANulByteIsKeptAndReportedNotDropped)
{
	const std::string bytes("before\0after\r\nline two\r\n", 24);
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_ImportBytes, bytes.data(), bytes.size()));
	// The program learns at once that ExportText cannot give this back ...
	EXPECT_EQ(Get(MUIA_TextEditor_ImportLossy), IPTR(TRUE));
	// ... ExportText fails instead of cutting the text at the NUL ...
	EXPECT_EQ(Export(), "<null>");
	EXPECT_EQ(Get(MUIA_TextEditor_ExportError), IPTR(MUIV_TextEditor_ExportError_Nul));
	// ... and the bytes are all there for ExportBytes.
	IPTR length = 0;
	char *bytes_p = reinterpret_cast<char *>(IDoMethod(editor_p, MUIM_TextEditor_ExportBytes, &length));
	ASSERT_NE(bytes_p, nullptr);
	EXPECT_EQ(std::string(bytes_p, length), bytes);
	FreeVec(bytes_p);
	// Loading a clean text clears the report.
	Load("clean");
	EXPECT_EQ(Get(MUIA_TextEditor_ImportLossy), IPTR(FALSE));
	EXPECT_EQ(Export(), "clean");
}

TEST_F(TextEditorBytes, ImportBytesRefusesANullBufferWithALength)
{
	Load("kept");
	EXPECT_FALSE(IDoMethod(editor_p, MUIM_TextEditor_ImportBytes, static_cast<const char *>(nullptr), 5));
	EXPECT_EQ(Export(), "kept");
}

// ---- Typing keeps the document's form -------------------------------------------------------

struct TypingCase
{
	const char *tc_name;
	const char *tc_loaded;
	const char *tc_expected; // after typing "new" and Return at the end
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const TypingCase &c, std::ostream *os_p)
{
	*os_p << c.tc_name;
}

const TypingCase kTypingCases[] = {
	{"crlf", "one\r\ntwo\r\n", "one\r\ntwo\r\nnew\r\n"},
	{"cr", "one\rtwo\r", "one\rtwo\rnew\r"},
	{"lf", "one\ntwo\n", "one\ntwo\nnew\n"},
	{"mixed_gets_lf", "one\r\ntwo\n", "one\r\ntwo\nnew\n"},
	{"latin1", "\xe9t\xe9\n", "\xe9t\xe9\nnew\n"},
	{"bom", "\xef\xbb\xbfone\n", "\xef\xbb\xbfone\nnew\n"},
};

class TextEditorTyping : public TextEditorFixture, public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(TextEditorTyping, TypedLinesTakeTheDocumentsLineEnds)
{
	const TypingCase &c = GetParam();
	Load(c.tc_loaded);
	QTest::keyClick(widget_p, Qt::Key_End, Qt::ControlModifier);
	QTest::keyClicks(widget_p, "new");
	QTest::keyClick(widget_p, Qt::Key_Return);
	EXPECT_EQ(Export(), c.tc_expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Documents, TextEditorTyping, ::testing::ValuesIn(kTypingCases),
	[](const ::testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.tc_name); });
// clang-format on

TEST_F(TextEditorBytes, LinesInsertedByTheProgramTakeTheDocumentsLineEnds)
{
	Load("a\r\nb\r\n");
	PlaceCursor(1);
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, "\n---\n", MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(Export(), "a\r\n---\r\n\r\nb\r\n");
}

TEST_F(TextEditorBytes, ALatin1DocumentTakesTypedAccentsAsLatin1)
{
	Load("caf\xe9\n");
	PlaceCursor(4);
	Type(QString::fromUtf8("\xc3\xbc")); // u with diaeresis
	EXPECT_EQ(Export(), "caf\xe9\xfc\n");
}

TEST_F(TextEditorBytes, ACharacterLatin1CannotHoldIsReportedNotLost)
{
	Load("caf\xe9\n");
	PlaceCursor(4);
	Type(QString::fromUtf8("\xe2\x82\xac")); // the euro sign
	// Nothing is written in place of the euro sign: the export fails and says why.
	EXPECT_EQ(Export(), "<null>");
	EXPECT_EQ(Get(MUIA_TextEditor_ExportError), IPTR(MUIV_TextEditor_ExportError_Unencodable));
	// The program may then turn the document into UTF-8 (on the user's word).
	SetAttrs(editor_p, MUIA_TextEditor_Encoding, MUIV_TextEditor_Encoding_UTF8, TAG_DONE);
	EXPECT_EQ(Export(), "caf\xc3\xa9\xe2\x82\xac\n");
	EXPECT_EQ(Get(MUIA_TextEditor_ExportError), IPTR(MUIV_TextEditor_ExportError_None));
}

TEST_F(TextEditorBytes, TextExchangedWithTheProgramIsInTheDocumentsOwnBytes)
{
	Load("x caf\xe9 y\r\nz\r\n"); // Latin-1, CRLF
	Mark(2, 6);
	EXPECT_EQ(ExportBlock(), "caf\xe9");
	IDoMethod(editor_p, MUIM_TextEditor_Replace, "**caf\xe9**", 0);
	EXPECT_EQ(Export(), "x **caf\xe9** y\r\nz\r\n");
	Mark(0, 14);
	EXPECT_EQ(ExportBlock(), "x **caf\xe9** y\nz");
}

// Text from the string fields is UTF-8 in every document: its characters go
// in, written in the document's own encoding, and a character the document
// cannot hold is refused whole.
struct Utf8InsertCase
{
	const char *uc_name;
	std::string uc_document;
	std::string uc_text; // UTF-8
	bool uc_inserted;
	std::string uc_expected; // the whole document afterwards
};

void PrintTo(const Utf8InsertCase &c, std::ostream *os_p)
{
	*os_p << c.uc_name;
}

const Utf8InsertCase kUtf8InsertCases[] = {
	{"latin1_takes_characters", "caf\xe9\n", "[\xc3\xa9](\xc3\xbc.md)", true, "caf[\xe9](\xfc.md)\xe9\n"},
	{"latin1_crlf_line_ends", "caf\xe9\r\n", "a\nb", true, "cafa\r\nb\xe9\r\n"},
	{"latin1_refuses_the_euro_sign", "caf\xe9\n", "[\xc3\xa9\xe2\x82\xac](a.md)", false, "caf\xe9\n"},
	{"latin1_refuses_beyond_the_bmp", "caf\xe9\n", "\xf0\x9f\x98\x80", false, "caf\xe9\n"},
	{"utf8_takes_everything", "caf\xc3\xa9\n", "\xe2\x82\xac\xf0\x9f\x98\x80", true, "caf\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9\n"},
};

class TextEditorUtf8Insert : public TextEditorFixture, public ::testing::WithParamInterface<Utf8InsertCase>
{
};

TEST_P(TextEditorUtf8Insert, InsertsCharactersOrNothing)
{
	const Utf8InsertCase &c = GetParam();
	Load(c.uc_document);
	PlaceCursor(3);
	IPTR result = IDoMethod(editor_p, MUIM_TextEditor_InsertUTF8, c.uc_text.c_str(), MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(result != 0, c.uc_inserted);
	EXPECT_EQ(Get(MUIA_TextEditor_InsertError),
		IPTR(c.uc_inserted ? MUIV_TextEditor_InsertError_None : MUIV_TextEditor_InsertError_Unencodable));
	EXPECT_EQ(Export(), c.uc_expected);
	// A refused insertion is no edit.
	EXPECT_EQ(Get(MUIA_TextEditor_HasChanged), IPTR(c.uc_inserted ? 1 : 0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TextEditorUtf8Insert, ::testing::ValuesIn(kUtf8InsertCases),
	[](const ::testing::TestParamInfo<Utf8InsertCase> &info) { return std::string(info.param.uc_name); });
// clang-format on

TEST_F(TextEditorBytes, ProgramTextThatIsNotUtf8InAUtf8DocumentIsTakenAsLatin1)
{
	Load("\xc3\xa9\n");
	PlaceCursor(1);
	IDoMethod(editor_p, MUIM_TextEditor_InsertText, " \xe9", MUIV_TextEditor_InsertText_Cursor);
	EXPECT_EQ(Export(), "\xc3\xa9 \xc3\xa9\n");
}

// ---- Clipboard inside the editor keeps every character -----------------------------------

TEST_F(TextEditorBytes, CutAndPasteInsideTheEditorKeepStrayCarriageReturns)
{
	const std::string bytes = "keep\rthis\xe2\x80\xa9here\xef\xb7\x90\nend\r\n";
	Load(bytes);
	ASSERT_EQ(Get(MUIA_TextEditor_LineEnds), IPTR(MUIV_TextEditor_LineEnds_Mixed));
	widget_p->selectAll();
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Cut");
	EXPECT_EQ(Export(), "");
	// Other programs see the characters themselves.
	EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("keep\rthis\xe2\x80\xa9here\xef\xb7\x90\nend\r\n"));
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Paste");
	EXPECT_EQ(Export(), bytes);
}

TEST_F(TextEditorBytes, PastedSpecialCharactersFromOutsideAreKept)
{
	Load("");
	QApplication::clipboard()->setText(QString::fromUtf8("a\xef\xb7\x91"
														 "b\xe2\x80\xa8"
														 "c"));
	IDoMethod(editor_p, MUIM_TextEditor_ARexxCmd, "Paste");
	EXPECT_EQ(Export(), "a\xef\xb7\x91"
						"b\xe2\x80\xa8"
						"c");
	EXPECT_EQ(widget_p->document()->blockCount(), 1);
}

// ---- Size ------------------------------------------------------------------------------------

// A deterministic Markdown-like document of at least `size` bytes.
std::string MakeDocument(size_t size, const char *line_end)
{
	static const char *const kLines[] = {
		"# Heading number %d",
		"Some *emphasis*, some **strong** text and `code` on line %d.",
		"- a list item with a [link](https://example.org/%d)",
		"> quoted caf\xc3\xa9 line %d with \xe2\x82\xac and \xf0\x9f\x98\x80",
		"",
		"| a | b |\t%d",
	};
	std::string text;
	text.reserve(size + 128);
	char line[160];
	for (int i = 0; text.size() < size; ++i)
	{
		std::snprintf(line, sizeof line, kLines[i % 6], i);
		text += line;
		text += line_end;
	}
	return text;
}

TEST_F(TextEditorBytes, TenMegabytesLoadAndExportExactly)
{
	const std::string bytes = MakeDocument(10u << 20, "\r\n");
	ASSERT_GE(bytes.size(), size_t(10u << 20));
	Load(bytes);
	EXPECT_EQ(Get(MUIA_TextEditor_LineEnds), IPTR(MUIV_TextEditor_LineEnds_CRLF));
	EXPECT_TRUE(Export() == bytes);
	// A keystroke at the end is announced with the last line's number.
	Watch(MUIA_TextEditor_CursorY);
	QTest::keyClick(widget_p, Qt::Key_End, Qt::ControlModifier);
	const int last_line = widget_p->document()->blockCount() - 1;
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(last_line));
	QTest::keyClicks(widget_p, "z");
	EXPECT_TRUE(Export() == bytes + "z");
}

TEST_F(TextEditorBytes, AHundredThousandCharacterLineLoadsAndExportsExactly)
{
	std::string line;
	for (int i = 0; i < 100000; ++i)
	{
		line += char('a' + i % 26);
	}
	const std::string bytes = "before\n" + line + "\nafter\n";
	Load(bytes);
	EXPECT_TRUE(Export() == bytes);
	PlaceCursor(7);
	QTest::keyClick(widget_p, Qt::Key_End);
	// End may stop at the end of a wrapped visual line; the column is what
	// the cursor's place in the line says.
	EXPECT_EQ(Get(MUIA_TextEditor_CursorY), IPTR(1));
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(widget_p->textCursor().positionInBlock()));
	PlaceCursor(7 + 100000);
	EXPECT_EQ(Get(MUIA_TextEditor_CursorX), IPTR(100000));
	ASSERT_TRUE(IDoMethod(editor_p, MUIM_TextEditor_Search, "xyzab", MUIF_TextEditor_Search_Backwards));
	EXPECT_EQ(widget_p->textCursor().selectionStart(), int(7 + line.rfind("xyzab")));
}

// ---- Random documents -------------------------------------------------------------------------

// Pieces that stress the codec: line ends, encodings, the characters Qt
// would change, and bytes that break UTF-8.
const char *const kPieces[] = {
	"a",
	"Z",
	" ",
	"\t",
	"\f",
	"\n",
	"\r",
	"\r\n",
	"\xc3\xa9",
	"\xe2\x80\xa8",
	"\xe2\x80\xa9",
	"\xef\xb7\x90",
	"\xef\xb7\x91",
	"\xef\xbb\xbf",
	"\xc2\xa0",
	"\xf0\x9f\x98\x80",
	"\xef\xbf\xbc",
	"\xe9",
	"\xff",
	"\x80",
	"\xe2\x82",
	"\xed\xb0\x8d",
	"\x01",
	"#",
	"*",
};

TEST_F(TextEditorBytes, RandomDocumentsRoundTrip)
{
	std::mt19937 random(20240611u);
	for (int round = 0; round < 400; ++round)
	{
		std::string bytes;
		int pieces = int(random() % 40);
		for (int i = 0; i < pieces; ++i)
		{
			if (round % 4 == 3)
			{
				bytes += char(1 + random() % 255); // any byte but NUL
			}
			else
			{
				bytes += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
			}
		}
		Load(bytes);
		ASSERT_EQ(Export(), bytes) << "round " << round;
		// Typing a character and taking it back leaves the bytes as they were.
		QTest::keyClick(widget_p, Qt::Key_End, Qt::ControlModifier);
		QTest::keyClicks(widget_p, "q");
		QTest::keyClick(widget_p, Qt::Key_Backspace);
		ASSERT_EQ(Export(), bytes) << "round " << round << " after typing";
	}
}

} // namespace
