// Hostile file names and hostile bytes through the editor's real commands:
// Open, edit, Save, Convert and the hand-over to the browser. The browser
// is a stand-in "xdg-open" early on PATH that records the arguments it was
// given. Nothing may crash, nothing may be executed, and nothing may change
// without the user being told.
#include "editor_fixture.h"

#include "md_to_html.h"
#include "md_to_html_internal.h"
#include "string_utils.h"
#include "prefs.h"

#include "platform/dos.h"
#include "platform/requester.h"

#include <chrono>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using editor_test::EditorTest;
using editor_test::ReadWholeFile;
using editor_test::WriteWholeFile;

// The file URL a browser must get for an absolute path: every byte outside
// the unreserved characters and '/' percent-encoded.
std::string ExpectedFileURL(const std::string &path)
{
	static const char S_HEX[] = "0123456789ABCDEF";
	std::string url = "file://";
	for (unsigned char c : path)
	{
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
		{
			url += static_cast<char>(c);
		}
		else
		{
			url += '%';
			url += S_HEX[c >> 4];
			url += S_HEX[c & 15];
		}
	}
	return url;
}

class HostileTest : public EditorTest
{
protected:
	void SetUp() override
	{
		EditorTest::SetUp();
		prefs_p_ = AllocateMDPrefs();
		ASSERT_NE(prefs_p_, nullptr);
		SetAttrs(editor_p_, MEA_Prefs, prefs_p_, TAG_DONE);

		// The stand-in browser: writes each argument followed by a zero
		// byte, then a line with the argument count, to its record.
		bin_dir_ = PathIn("bin");
		std::filesystem::create_directory(bin_dir_);
		record_ = PathIn("bin/record");
		const std::filesystem::path opener = bin_dir_ / "xdg-open";
		WriteWholeFile(opener, "#!/bin/sh\n"
							   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
				record_.string() + ".part'\n"
								   "printf 'count=%d\\n' \"$#\" >> '" +
				record_.string() + ".part'\n"
								   "mv '" +
				record_.string() + ".part' '" + record_.string() + "'\n");
		ASSERT_EQ(0, chmod(opener.c_str(), 0755));
		const char *path_s = std::getenv("PATH");
		old_path_ = path_s ? path_s : "";
		setenv("PATH", (bin_dir_.string() + ":" + old_path_).c_str(), 1);
		// Documents go in a drawer of their own, away from the stand-in.
		docs_ = PathIn("docs");
		std::filesystem::create_directory(docs_);
	}

	void TearDown() override
	{
		setenv("PATH", old_path_.c_str(), 1);
		EditorTest::TearDown();
		FreeMDPrefs(prefs_p_);
	}

	// What the stand-in browser recorded, waiting for it to finish (it
	// runs on its own); empty when it never ran.
	std::vector<std::string> BrowserArguments()
	{
		for (int i = 0; i < 500 && !std::filesystem::exists(record_); ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		std::vector<std::string> arguments;
		if (!std::filesystem::exists(record_))
		{
			return arguments;
		}
		const std::string bytes = ReadWholeFile(record_);
		size_t start = 0;
		for (size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', start))
		{
			arguments.push_back(bytes.substr(start, nul - start));
			start = nul + 1;
		}
		EXPECT_EQ("count=" + std::to_string(arguments.size()) + "\n", bytes.substr(start));
		std::filesystem::remove(record_);
		return arguments;
	}

	std::set<std::string> Names(const std::filesystem::path &dir)
	{
		std::set<std::string> names;
		for (const auto &entry : std::filesystem::directory_iterator(dir))
		{
			names.insert(entry.path().filename().string());
		}
		return names;
	}

	void Load(const std::filesystem::path &path)
	{
		recorder_->AnswerNextFileRequest(path.string());
		IDoMethod(editor_p_, MEM_Load);
	}

	MDPrefs *prefs_p_ = nullptr;
	std::filesystem::path bin_dir_;
	std::filesystem::path record_;
	std::filesystem::path docs_;
	std::string old_path_;
};

// ---- Names -----------------------------------------------------------------

const char *const S_HOSTILE_NAMES[] = {
	"with space.md",
	"quote\"double.md",
	"quote'single.md",
	"semi;colon.md",
	"$(touch PWNED).md",
	"`touch PWNED2`.md",
	"hash#fragment.md",
	"what?query=1.md",
	"-leading-dash.md",
	"--help",
	"percent%41.md",
	"latin1-\xE9\xFF.md",
	"broken-\xC3.md",
	"new\nline.md",
	"back\\slash & amp | pipe > gt.md",
};

TEST_F(HostileTest, HostileNamesGoThroughOpenSaveConvertAndTheBrowser)
{
	for (const char *name_s : S_HOSTILE_NAMES)
	{
		SCOPED_TRACE(testing::Message() << "name \"" << name_s << "\"");
		const std::filesystem::path path = docs_ / name_s;
		WriteWholeFile(path, "# Title\n\nText\n");
		recorder_->messages.clear();

		Load(path);
		EXPECT_EQ(GetText(), "# Title\n\nText\n");
		EXPECT_EQ(ActiveFilename(), path.string());

		QTest::keyClick(TextWidget(), Qt::Key_End, Qt::ControlModifier);
		TypeText("more");
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		EXPECT_EQ(ReadWholeFile(path), "# Title\n\nText\nmore");

		EXPECT_EQ(IDoMethod(editor_p_, MEM_Convert), static_cast<IPTR>(TRUE));
		const std::string html_path = path.string() + ".html";
		const std::string html = ReadWholeFile(html_path);
		EXPECT_NE(html.find("<h1>Title</h1>"), std::string::npos);

		const std::vector<std::string> arguments = BrowserArguments();
		ASSERT_EQ(arguments.size(), 1u);
		EXPECT_EQ(arguments[0], ExpectedFileURL(html_path));
		EXPECT_TRUE(recorder_->messages.empty()) << recorder_->messages[0].title << ": " << recorder_->messages[0].body;

		// Exactly the two files, and nothing made by a command in a name.
		EXPECT_EQ(Names(docs_), (std::set<std::string>{name_s, std::string(name_s) + ".html"}));
		EXPECT_FALSE(std::filesystem::exists("PWNED"));
		EXPECT_FALSE(std::filesystem::exists("PWNED2"));
		EXPECT_FALSE(std::filesystem::exists(docs_ / "PWNED"));
		std::filesystem::remove(path);
		std::filesystem::remove(html_path);
	}
}

// ---- Bytes -----------------------------------------------------------------

struct DocumentCase
{
	const char *dc_name_s;
	std::string dc_bytes;
};

std::vector<DocumentCase> DocumentCases()
{
	std::string binary;
	for (int i = 0; i < 4096; ++i)
	{
		binary += static_cast<char>(1 + (i * 131) % 255); // every byte but zero
	}
	std::string long_line(1024 * 1024, 'x');
	for (size_t i = 0; i < long_line.size(); i += 7)
	{
		long_line[i] = ' ';
	}
	return {
		{"invalid UTF-8", "# Caf\xC3\n\xFF\xFE broken \xED\xA0\x80 surrogate \xC0\xAF overlong\n"},
		{"Latin-1", "# Caf\xE9\n\nna\xEFve\n"},
		{"CR only", "# Title\r\rline one\rline two\r"},
		{"CRLF", "# Title\r\n\r\nline one\r\n"},
		{"mixed line ends", "# Title\r\nline one\nline two\rline three\r\n"},
		{"byte order mark", "\xEF\xBB\xBF# Title\n\ntext\n"},
		{"unusual characters", "a\xE2\x80\xA8"
							   "b\xE2\x80\xA9"
							   "c\xEF\xB7\x90"
							   "d\xEF\xBF\xBF"
							   "e\x7F\x01\x1B[31m\n"},
		{"binary without zero bytes", binary},
		{"1 MB single line", long_line},
	};
}

// Opened, edited at the end and saved, a document keeps every byte it had
// and gains exactly what was typed; opened and saved unchanged it is
// byte-identical; converted it gives HTML and never a crash.
TEST_F(HostileTest, DocumentsKeepTheirBytesThroughLoadEditSaveAndConvert)
{
	for (const DocumentCase &c : DocumentCases())
	{
		SCOPED_TRACE(c.dc_name_s);
		const std::filesystem::path path = docs_ / "doc.md";
		WriteWholeFile(path, c.dc_bytes);
		recorder_->messages.clear();

		Load(path);
		ASSERT_EQ(ActiveFilename(), path.string());
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		EXPECT_TRUE(ReadWholeFile(path) == c.dc_bytes) << "an unchanged save changed the bytes";

		QTest::keyClick(TextWidget(), Qt::Key_End, Qt::ControlModifier);
		TypeText("z");
		IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
		EXPECT_TRUE(ReadWholeFile(path) == c.dc_bytes + "z") << "an edit at the end changed other bytes";

		EXPECT_EQ(IDoMethod(editor_p_, MEM_Convert), static_cast<IPTR>(TRUE));
		EXPECT_TRUE(std::filesystem::exists(path.string() + ".html"));
		EXPECT_EQ(BrowserArguments().size(), 1u);
		EXPECT_TRUE(recorder_->messages.empty()) << recorder_->messages[0].title << ": " << recorder_->messages[0].body;
		std::filesystem::remove(path.string() + ".html");
	}
}

// A zero byte cannot be carried by the text: the Open refuses the file and
// says so, and the editor keeps what it had.
TEST_F(HostileTest, AFileWithZeroBytesIsRefusedWithAMessage)
{
	for (const std::string &bytes : {std::string("abc\0def", 7), std::string("\0", 1), std::string("text\n\0", 6),
			 std::string("\x7F"
						 "ELF\x02\x01\x01\0\0\0",
				 10)})
	{
		SetText("keep me");
		recorder_->messages.clear();
		const std::filesystem::path path = docs_ / "binary.md";
		WriteWholeFile(path, bytes);
		Load(path);
		EXPECT_EQ(GetText(), "keep me");
		EXPECT_FALSE(HasActiveFilename());
		EXPECT_EQ(ReadWholeFile(path), bytes);
		ASSERT_EQ(recorder_->messages.size(), 1u);
		EXPECT_EQ(recorder_->messages[0].title, "Load Error");
		EXPECT_EQ(recorder_->messages[0].body, "Failed to load input file: " + path.string());
		EXPECT_EQ(recorder_->messages[0].image, static_cast<uint32>(REQIMAGE_ERROR));
	}
}

TEST_F(HostileTest, AFileThatCannotBeOpenedIsReportedByName)
{
	SetText("keep me");
	const std::filesystem::path missing = docs_ / "missing; $(x).md";
	Load(missing);
	std::filesystem::create_directory(docs_ / "a directory.md");
	Load(docs_ / "a directory.md");
	EXPECT_EQ(GetText(), "keep me");
	ASSERT_EQ(recorder_->messages.size(), 2u);
	EXPECT_EQ(recorder_->messages[0].title, "Load Error");
	EXPECT_EQ(recorder_->messages[0].body, "Failed to load input file: " + missing.string());
	EXPECT_EQ(recorder_->messages[1].body, "Failed to load input file: " + (docs_ / "a directory.md").string());
}

// A hundred megabytes: opened, saved unchanged byte for byte, converted.
// Paragraphs of a few kilobytes keep the text widget's line count moderate.
TEST_F(HostileTest, AHundredMegabyteFileLoadsSavesAndConverts)
{
	std::string line;
	while (line.size() < 4000)
	{
		line += "A sentence of a *very* long document, with `code` and a [link](x.md). ";
	}
	line += "\n\n";
	std::string bytes;
	bytes.reserve(100u * 1024u * 1024u + line.size());
	while (bytes.size() < 100u * 1024u * 1024u)
	{
		bytes += line;
	}
	const std::filesystem::path path = docs_ / "big.md";
	WriteWholeFile(path, bytes);

	Load(path);
	ASSERT_EQ(ActiveFilename(), path.string());
	IDoMethod(editor_p_, MEM_Save, MEV_MDEditor_Save);
	EXPECT_TRUE(ReadWholeFile(path) == bytes);
	EXPECT_EQ(IDoMethod(editor_p_, MEM_Convert), static_cast<IPTR>(TRUE));
	EXPECT_GT(std::filesystem::file_size(path.string() + ".html"), bytes.size());
	EXPECT_EQ(BrowserArguments().size(), 1u);
	EXPECT_TRUE(recorder_->messages.empty());
}

// ---- The conversion bound -----------------------------------------------

// Texts of a few kilobytes that md4c would turn into more than a hundred
// megabytes of HTML: the conversion stops at its bound, the editor says so
// and no HTML file is written or handed to the browser.
TEST_F(HostileTest, ABlowUpInputShowsConversionErrorAndWritesNoHTML)
{
	std::string wide_table = "|";
	std::string wide_rule = "|";
	for (int i = 0; i < 8000; ++i)
	{
		wide_table += "a|";
		wide_rule += "---|";
	}
	std::string table = wide_table + "\n" + wide_rule + "\n";
	for (int i = 0; i < 2000; ++i)
	{
		table += "|\n";
	}
	std::string links = "[l]: http://example.com/" + std::string(8000, 'u') + " \"" + std::string(8000, 't') + "\"\n\n";
	for (int i = 0; i < 8000; ++i)
	{
		links += "[l] ";
	}
	links += "\n";
	struct BlowUp
	{
		const char *bu_name_s;
		std::string bu_text;
		uint32 bu_tables;
	};
	for (const BlowUp &b : {BlowUp{"8,000-column table", table, 1}, BlowUp{"link used 8,000 times", links, 0}})
	{
		SCOPED_TRACE(b.bu_name_s);
		prefs_p_->mdp_tables = b.bu_tables;
		const std::filesystem::path path = docs_ / "blow-up.md";
		WriteWholeFile(path, b.bu_text);
		recorder_->messages.clear();
		Load(path);
		ASSERT_EQ(ActiveFilename(), path.string());

		// Unbounded, this text would make far more HTML than the bound.
		uint16 parser_flags = 0;
		uint16 renderer_flags = 0;
		GetMD4CFlagsFromPrefs(prefs_p_, &parser_flags, &renderer_flags);
		char *html_s = nullptr;
		ASSERT_TRUE(ConvertTextWithinLimit(b.bu_text.c_str(), &html_s, parser_flags, renderer_flags, TRUE, SIZE_MAX));
		EXPECT_GT(std::strlen(html_s), GetConversionOutputLimit(b.bu_text.size()));
		FreeCopiedString(html_s);

		EXPECT_EQ(IDoMethod(editor_p_, MEM_Convert), 0u);
		ASSERT_EQ(recorder_->messages.size(), 1u);
		EXPECT_EQ(recorder_->messages[0].title, "Conversion Error");
		EXPECT_EQ(recorder_->messages[0].body, "Failed to convert Markdown to HTML");
		EXPECT_EQ(Names(docs_), (std::set<std::string>{"blow-up.md"}));
		EXPECT_TRUE(BrowserArguments().empty());
	}
}

} // namespace
