// The HTML conversion: the document frame, md4c's output kept complete,
// linear growth, failures reported, the output bound, and the flags derived
// from the preferences seen in real HTML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "byte_buffer_internal.h"
#include "exec_hooks_support.h"
#include "md_to_html.h"
#include "md_to_html_internal.h"
#include "prefs.h"
#include "string_utils.h"

namespace {

// Frame written before the body when full_html_flag is TRUE; the cases compare it byte for byte,
// so any change to the generated header must be made here too.
const std::string S_HEADER =
	"<html>\n<head>\n<title></title>\n<meta name=\"generator\" content=\"md4c from Folionote\">\n</head>\n<body>\n";
// Closes the frame; with the frame on, an empty document converts to exactly S_HEADER followed by
// this.
const std::string S_FOOTER = "</body>\n</html>\n";

// Flag words passed straight to ConvertText by most cases; the Prefs cases derive theirs through
// GetMD4CFlagsFromPrefs instead.
const uint16 S_DEFAULT_PARSER_FLAGS = 0x0870;
const uint16 S_DEFAULT_RENDERER_FLAGS = 0x0005;

// Converts and hands back the result; a failure fails the test.
std::string Convert(const std::string &markdown, uint16 parser_flags, uint16 renderer_flags, BOOL full_html_flag)
{
	// Starts null so that a reported success with no string falls into the failure branch instead
	// of being read.
	char *out_s = nullptr;
	// EXPECT rather than ASSERT lets the helper still return; the failure text then matches no
	// expected HTML, so the calling test fails as well.
	const BOOL success_flag = ConvertText(markdown.c_str(), &out_s, parser_flags, renderer_flags, full_html_flag);
	EXPECT_EQ(success_flag, TRUE);
	if (!success_flag || !out_s)
	{
		return "<conversion failed>";
	}
	// The copy is taken before FreeCopiedString releases the converter's string.
	std::string html = out_s;
	FreeCopiedString(out_s);
	return html;
}

// Many one-letter paragraphs: the HTML is three times the Markdown.
std::string MakeShortLines(size_t count)
{
	// Each paragraph is one letter and two line feeds, 3 bytes, hence the reserve of count * 3.
	std::string markdown;
	markdown.reserve(count * 3);
	for (size_t i = 0; i < count; ++i)
	{
		// The letters cycle through the alphabet: i = 27 gives 'b'.
		markdown += static_cast<char>('a' + i % 26);
		markdown += "\n\n";
	}
	return markdown;
}

// Body that MakeShortLines(count) must give: "<p>x</p>\n" is 9 bytes per paragraph, three times
// the 3 bytes of Markdown, which the growth and limit tests rely on.
std::string ExpectedShortLinesHtml(size_t count)
{
	std::string html;
	html.reserve(count * 9);
	for (size_t i = 0; i < count; ++i)
	{
		html += "<p>";
		html += static_cast<char>('a' + i % 26);
		html += "</p>\n";
	}
	return html;
}

// ---- The document ------------------------------------------------------------

struct DocumentCase
{
	// Becomes the gtest parameter name through the lambda at the end of the instantiation, so it
	// must be unique and a valid identifier.
	const char *name;
	std::string markdown;
	uint16 parser_flags;
	uint16 renderer_flags;
	// TRUE wraps the body in S_HEADER and S_FOOTER; FALSE gives the body alone.
	BOOL full_html_flag;
	std::string expected;
};

class ConvertTextTest : public ::testing::TestWithParam<DocumentCase>
{
};

TEST_P(ConvertTextTest, GivesExactlyTheExpectedDocument)
{
	const DocumentCase &c = GetParam();
	// Exact string equality: one extra or missing byte fails the case.
	EXPECT_EQ(Convert(c.markdown, c.parser_flags, c.renderer_flags, c.full_html_flag), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ConvertTextTest, ::testing::Values(
	DocumentCase{ "HeadingInTheFrame", "# Title\n", 0x0000, 0x0005, TRUE, S_HEADER + "<h1>Title</h1>\n" + S_FOOTER },
	DocumentCase{ "HeadingWithoutLineFeed", "# Title", 0x0000, 0x0005, TRUE, S_HEADER + "<h1>Title</h1>\n" + S_FOOTER },
	DocumentCase{ "FragmentOnly", "# Title\n", 0x0000, 0x0005, FALSE, "<h1>Title</h1>\n" },
	DocumentCase{ "EmptyDocumentIsHeaderThenFooter", "", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE, S_HEADER + S_FOOTER },
	DocumentCase{ "EmptyFragment", "", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, "" },
	DocumentCase{ "ByteOrderMarkSkipped", "\xEF\xBB\xBF# Title\n", 0x0000, 0x0005, TRUE, S_HEADER + "<h1>Title</h1>\n" + S_FOOTER },
	DocumentCase{ "ByteOrderMarkKeptWithoutTheFlag", "\xEF\xBB\xBF# Title\n", 0x0000, 0x0001, FALSE, "<p>\xEF\xBB\xBF# Title</p>\n" },
	DocumentCase{ "ThematicBreakInHtmlForm", "a\n\n***\n", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, "<p>a</p>\n<hr>\n" },
	DocumentCase{ "LineBreakInHtmlForm", "a  \nb\n", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, "<p>a<br>\nb</p>\n" },
	DocumentCase{ "HeadingNeedsTheSpace", "#Title\n", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, "<p>#Title</p>\n" },
	DocumentCase{ "NoWikiLinks", "[[Page]]\n", S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, "<p>[[Page]]</p>\n" }),
	[](const ::testing::TestParamInfo<DocumentCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(ConvertTextTest, HtmlManyTimesTheMarkdownIsComplete)
{
	// At 400000 lines the Markdown is 1.2 MB and the body 3.6 MB, far past the first buffer, so
	// many growths are exercised.
	for (size_t count : {1u, 1000u, 400000u})
	{
		const std::string markdown = MakeShortLines(count);
		const std::string html = Convert(markdown, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE);
		const std::string expected = S_HEADER + ExpectedShortLinesHtml(count) + S_FOOTER;
		// Sizes are asserted first so that a truncated output stops the loop with a short message.
		ASSERT_EQ(html.size(), expected.size()) << count << " lines";
		// EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing both multi-megabyte
		// strings.
		EXPECT_TRUE(html == expected) << count << " lines";
	}
}

TEST(ConvertTextTest, NullTextIsRefused)
{
	// The address of this local array tells whether ConvertText wrote to out_s at all.
	char sentinel[] = "untouched";
	char *out_s = sentinel;
	EXPECT_EQ(ConvertText(nullptr, &out_s, 0, 0, TRUE), FALSE);
	// A refused null text must leave the result pointer exactly as it was.
	EXPECT_EQ(out_s, sentinel);
}

// ---- Growth --------------------------------------------------------------------

TEST(AppendChunkTest, GrowsGeometricallyAndKeepsEveryByte)
{
	// AppendChunk reads the buffer, the limit and the failed flag, so all three are set by hand
	// here.
	ConversionOutput output;
	// A 4-byte start makes growth begin almost at once.
	output.co_buffer_p = AllocateByteBuffer(4);
	ASSERT_NE(output.co_buffer_p, nullptr);
	// GetConversionOutputLimit(2) is 64 MiB plus 512 bytes, far above the roughly 500 KB appended,
	// so the limit never interferes.
	output.co_limit = GetConversionOutputLimit(2);
	output.co_failed_flag = FALSE;

	std::string expected;
	size_t growths = 0;
	size_t small_growths = 0;
	{
		// FAIL_NONE fails nothing and only counts the allocations made while it is in scope;
		// Count() is read before the scope closes.
		ScopedAllocFault counter(ScopedAllocFault::FAIL_NONE, 0);
		for (unsigned i = 0; i < 100000; ++i)
		{
			const char chunk[] = "<p>x</p>\n";
			// Prefixes of the chunk, 1 to 9 bytes in turn; over 100000 calls that is 11111 cycles
			// of 45 bytes plus 1, 499996 bytes.
			const unsigned size = 1 + i % 9;
			// bb_size is the capacity, not the bytes used; GetByteBufferSize gives the length.
			const size_t old_capacity = output.co_buffer_p->bb_size;
			AppendChunk(chunk, size, &output);
			expected.append(chunk, size);
			if (output.co_buffer_p->bb_size != old_capacity)
			{
				++growths;
				// Every growth below double is counted, but only the first is reported so that a
				// bad policy does not flood the log.
				if (output.co_buffer_p->bb_size < 2 * old_capacity && small_growths++ == 0)
				{
					ADD_FAILURE() << "grew from " << old_capacity << " to only " << output.co_buffer_p->bb_size;
				}
			}
		}
		EXPECT_EQ(small_growths, 0u);
		// Every growth is one allocation; exact-fit growth would need one per chunk.
		EXPECT_EQ(ScopedAllocFault::Count(), growths);
	}
	// Doubling from 4 bytes passes 499996 after 17 growths (4 * 2^17 = 524288), so 20 leaves room.
	EXPECT_LE(growths, 20u);
	EXPECT_EQ(output.co_failed_flag, FALSE);
	EXPECT_EQ(GetByteBufferSize(output.co_buffer_p), expected.size());
	// Read as a C string, so the buffer must stay NUL-terminated after the appended bytes.
	EXPECT_TRUE(std::string(GetByteBufferData(output.co_buffer_p)) == expected);
	FreeByteBuffer(output.co_buffer_p);
}

TEST(AppendChunkTest, FallsBackToAnExactFitWhenDoublingFails)
{
	ConversionOutput output;
	output.co_buffer_p = AllocateByteBuffer(100);
	ASSERT_NE(output.co_buffer_p, nullptr);
	// The limit is 64 MiB plus 12800 bytes, irrelevant to these sizes.
	output.co_limit = GetConversionOutputLimit(50);
	output.co_failed_flag = FALSE;

	const std::string first(90, 'a');
	const std::string second(20, 'b');
	AppendChunk(first.c_str(), static_cast<unsigned>(first.size()), &output);
	{
		// Doubling would ask for 200 bytes; 111 are enough.
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_SIZE, 150);
		AppendChunk(second.c_str(), static_cast<unsigned>(second.size()), &output);
	}
	EXPECT_EQ(output.co_failed_flag, FALSE);
	// 90 + 20 bytes plus the terminator is exactly 111: the fallback asks for just what is needed
	// and counts the terminator in the capacity.
	EXPECT_EQ(output.co_buffer_p->bb_size, 111u);
	EXPECT_EQ(std::string(GetByteBufferData(output.co_buffer_p)), first + second);
	FreeByteBuffer(output.co_buffer_p);
}

TEST(AppendChunkTest, AfterADroppedChunkEveryLaterChunkIsDropped)
{
	ConversionOutput output;
	output.co_buffer_p = AllocateByteBuffer(4);
	ASSERT_NE(output.co_buffer_p, nullptr);
	output.co_limit = GetConversionOutputLimit(2);
	output.co_failed_flag = FALSE;

	AppendChunk("abc", 3, &output);
	{
		// FAIL_FROM_NTH with 1 refuses the first allocation in scope, the growth needed to add 5
		// bytes to the full 4-byte buffer, so "defgh" is dropped.
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		AppendChunk("defgh", 5, &output);
	}
	EXPECT_EQ(output.co_failed_flag, TRUE);
	// Once the flag is set, neither an empty chunk nor a later chunk, appended with allocation
	// working again, changes the buffer.
	AppendChunk("i", 0, &output);
	AppendChunk("i", 1, &output);
	EXPECT_STREQ(GetByteBufferData(output.co_buffer_p), "abc");
	EXPECT_EQ(output.co_failed_flag, TRUE);
	FreeByteBuffer(output.co_buffer_p);
}

// ---- Failures ------------------------------------------------------------------

// Whatever allocation fails, the conversion either reports failure and leaves
// the result untouched, or gives the complete document: never one with a
// piece missing. Run under the leak checker, nothing is left allocated either.
TEST(ConvertTextFailureTest, NoAllocationFailureGivesAnIncompleteDocument)
{
	const size_t count = 3000; // the HTML outgrows the first buffer
	// 9000 bytes of Markdown give a 27000-byte body plus the frame.
	const std::string markdown = MakeShortLines(count);
	const std::string expected = S_HEADER + ExpectedShortLinesHtml(count) + S_FOOTER;

	// Allocations of one clean run; each one is then made to fail in turn.
	size_t allocations = 0;
	{
		ScopedAllocFault counter(ScopedAllocFault::FAIL_NONE, 0);
		EXPECT_EQ(Convert(markdown, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE), expected);
		allocations = ScopedAllocFault::Count();
	}
	ASSERT_GE(allocations, 3u); // block, record and at least one growth

	// FAIL_FROM_NTH refuses allocation nth and every later one; FAIL_ONLY_NTH refuses nth alone,
	// so the conversion may still get through.
	for (size_t nth = 1; nth <= allocations; ++nth)
	{
		for (ScopedAllocFault::Mode mode : {ScopedAllocFault::FAIL_FROM_NTH, ScopedAllocFault::FAIL_ONLY_NTH})
		{
			char sentinel[] = "untouched";
			char *out_s = sentinel;
			BOOL success_flag;
			{
				ScopedAllocFault fault(mode, nth);
				success_flag = ConvertText(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE);
			}
			// With every allocation from nth on refused only failure is accepted; with a single
			// refusal either outcome passes, as long as it is whole or untouched.
			if (mode == ScopedAllocFault::FAIL_FROM_NTH)
			{
				EXPECT_EQ(success_flag, FALSE) << "allocations from " << nth << " on fail";
			}
			if (success_flag)
			{
				// ASSERT so that a success which left out_s on the sentinel never reaches
				// FreeCopiedString with a stack array.
				ASSERT_NE(out_s, sentinel);
				EXPECT_TRUE(std::string(out_s) == expected) << "allocation " << nth << " failed";
				FreeCopiedString(out_s);
			}
			else
			{
				EXPECT_EQ(out_s, sentinel) << "allocation " << nth << " failed";
			}
		}
	}
}

TEST(ConvertTextFailureTest, ALostChunkMakesTheConversionFail)
{
	// The first buffer (twice the Markdown) can be had, nothing larger can:
	// the HTML, three times the Markdown, cannot be collected whole.
	const std::string markdown = MakeShortLines(2000);
	char sentinel[] = "untouched";
	char *out_s = sentinel;
	{
		// 2000 lines are 6000 bytes of Markdown: a 12000-byte buffer can be had, but the
		// 18000-byte body, with no frame here, cannot.
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_SIZE, 2 * markdown.size() + 1);
		EXPECT_EQ(ConvertText(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE), FALSE);
	}
	EXPECT_EQ(out_s, sentinel);
}

// ---- The output bound ----------------------------------------------------------

TEST(OutputLimitTest, IsSixtyFourMebibytesPlus256PerInputByte)
{
	// 64 << 20 is 67108864; 1000 input bytes add 256 * 1000 = 256000.
	EXPECT_EQ(GetConversionOutputLimit(0), static_cast<size_t>(64) << 20);
	EXPECT_EQ(GetConversionOutputLimit(1000), (static_cast<size_t>(64) << 20) + 256000u);
	// (SIZE_MAX / 256 + 1) * 256 overflows size_t; the limit saturates at SIZE_MAX rather than
	// wrapping to a small number.
	EXPECT_EQ(GetConversionOutputLimit(SIZE_MAX / 256 + 1), SIZE_MAX);
	EXPECT_EQ(GetConversionOutputLimit(SIZE_MAX), SIZE_MAX);
}

TEST(OutputLimitTest, HtmlUpToTheLimitIsKeptAndBeyondItFails)
{
	// 500 lines give a 4500-byte body, used below as the exact limit.
	const std::string markdown = MakeShortLines(500);
	const std::string expected = ExpectedShortLinesHtml(500);

	char *out_s = nullptr;
	// A limit equal to the body's size is accepted: the bound is inclusive.
	ASSERT_EQ(ConvertTextWithinLimit(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, expected.size()), TRUE);
	ASSERT_NE(out_s, nullptr);
	EXPECT_TRUE(std::string(out_s) == expected);
	FreeCopiedString(out_s);

	// The frame around the document does not count against the limit.
	out_s = nullptr;
	ASSERT_EQ(ConvertTextWithinLimit(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE, expected.size()), TRUE);
	ASSERT_NE(out_s, nullptr);
	EXPECT_TRUE(std::string(out_s) == S_HEADER + expected + S_FOOTER);
	FreeCopiedString(out_s);

	char sentinel[] = "untouched";
	out_s = sentinel;
	// One byte under the body fails with and without the frame, and a zero limit fails too; out_s
	// stays on the sentinel in each case.
	EXPECT_EQ(ConvertTextWithinLimit(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE, expected.size() - 1), FALSE);
	EXPECT_EQ(out_s, sentinel);
	EXPECT_EQ(ConvertTextWithinLimit(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE, expected.size() - 1), FALSE);
	EXPECT_EQ(out_s, sentinel);
	EXPECT_EQ(ConvertTextWithinLimit(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE, 0), FALSE);
	EXPECT_EQ(out_s, sentinel);
}

TEST(OutputLimitTest, ASmallTextOfRepeatedReferencesCannotFillMemory)
{
	// One long link destination used by many short references: about 130 KB
	// of Markdown would render to about 120 MB of HTML.
	const std::string destination = "http://example.com/" + std::string(4096, 'x');
	// The destination is 19 + 4096 = 4115 bytes; the whole text is 124123 bytes, giving a limit of
	// 67108864 + 256 * 124123 = 98884352.
	std::string markdown = "[r]: " + destination + "\n\n";
	for (int i = 0; i < 30000; ++i)
	{
		markdown += "[r] ";
	}
	markdown += "\n";

	char sentinel[] = "untouched";
	char *out_s = sentinel;
	// Each link renders to 9 + 4115 + 7 = 4131 bytes, so 30000 of them make about 124 MB, over the
	// limit.
	EXPECT_EQ(ConvertText(markdown.c_str(), &out_s, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, TRUE), FALSE);
	EXPECT_EQ(out_s, sentinel);

	// A tenth of the references stays under the bound and converts whole.
	std::string smaller = "[r]: " + destination + "\n\n";
	for (int i = 0; i < 3000; ++i)
	{
		smaller += "[r] ";
	}
	smaller += "\n";
	const std::string html = Convert(smaller, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, FALSE);
	const std::string link = "<a href=\"" + destination + "\">r</a>";
	size_t links = 0;
	// Searches resume after each match, so links are counted without overlap.
	for (size_t at = html.find(link); at != std::string::npos; at = html.find(link, at + link.size()))
	{
		++links;
	}
	EXPECT_EQ(links, 3000u);
}

TEST(GrowthCountTest, MatchesACountByteByByteWhereverTheBytesFall)
{
	// The count reads sixteen bytes a step: texts of every length up to a
	// few steps, of the bytes that matter, against a plain count.
	uint32_t seed = 12345;
	// A fixed seed makes every run test the same texts.
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) & 0x7FFF;
	};
	// '|' and ']' appear twice, so they turn up more often than the letters.
	const char alphabet[] = "ab|]:\n\r|]";
	for (int round = 0; round < 3000; ++round)
	{
		// Lengths 0 to 69 cross the 16-byte steps at 16, 32, 48 and 64 and leave every remainder.
		const size_t length = static_cast<size_t>(next() % 70);
		std::string text;
		for (size_t i = 0; i < length; ++i)
		{
			text += alphabet[next() % (sizeof alphabet - 1)];
		}
		// Lines start at 1, so a text without line breaks, the empty one included, is one line.
		MarkdownGrowthCounts expected = {1, 0, 0, 0};
		size_t bars = 0;
		for (size_t i = 0; i < text.size(); ++i)
		{
			const char c = text[i];
			// '\n' and '\r' each start a line, so "\r\n" counts two.
			if (c == '\n' || c == '\r')
			{
				++expected.mgc_lines;
				expected.mgc_most_bars = std::max(expected.mgc_most_bars, bars);
				bars = 0;
			}
			bars += c == '|';
			expected.mgc_brackets += c == ']';
			// A ']' whose ':' begins the next 16-byte step must still count as a definition.
			expected.mgc_definitions += c == ']' && i + 1 < text.size() && text[i + 1] == ':';
		}
		expected.mgc_most_bars = std::max(expected.mgc_most_bars, bars);

		// Left uninitialised: CountMarkdownGrowth has to set every field itself.
		MarkdownGrowthCounts counts;
		CountMarkdownGrowth(text.c_str(), text.size(), &counts);
		ASSERT_EQ(counts.mgc_lines, expected.mgc_lines) << text;
		ASSERT_EQ(counts.mgc_most_bars, expected.mgc_most_bars) << text;
		ASSERT_EQ(counts.mgc_brackets, expected.mgc_brackets) << text;
		ASSERT_EQ(counts.mgc_definitions, expected.mgc_definitions) << text;
	}
}

// ---- Flags from the preferences, seen in the HTML ------------------------------

struct PrefsCase
{
	const char *name;
	// Changes the record straight from AllocateMDPrefs before the flags are derived.
	std::function<void(MDPrefs *)> change; // applied to a default record
	const char *markdown;
	const char *expected_fragment;
};

class PrefsConversionTest : public ::testing::TestWithParam<PrefsCase>
{
};

TEST_P(PrefsConversionTest, TheOptionsShowInTheHtml)
{
	const PrefsCase &c = GetParam();
	MDPrefs *prefs_p = AllocateMDPrefs();
	ASSERT_NE(prefs_p, nullptr);
	c.change(prefs_p);
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	// The flags are plain values, so the record can be freed before converting.
	FreeMDPrefs(prefs_p);

	EXPECT_EQ(Convert(c.markdown, parser_flags, renderer_flags, FALSE), c.expected_fragment);
}

const char S_TABLE_MD[] = "| a | b |\n|---|---|\n| 1 | 2 |\n";
const char S_TABLE_HTML[] =
	"<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PrefsConversionTest, ::testing::Values(
	PrefsCase{ "GitHubRendersTablesWithTheTableOptionOff", [](MDPrefs *p) { p->mdp_dialect = DI_GITHUB; p->mdp_tables = 0; }, S_TABLE_MD, S_TABLE_HTML },
	PrefsCase{ "CommonMarkHasNoTables", [](MDPrefs *) {}, S_TABLE_MD, "<p>| a | b |\n|---|---|\n| 1 | 2 |</p>\n" },
	PrefsCase{ "CommonMarkWithTables", [](MDPrefs *p) { p->mdp_tables = 1; }, S_TABLE_MD, S_TABLE_HTML },
	PrefsCase{ "StrikeThroughOn", [](MDPrefs *p) { p->mdp_strike_though_spans = 1; }, "~~gone~~\n", "<p><del>gone</del></p>\n" },
	PrefsCase{ "StrikeThroughOff", [](MDPrefs *) {}, "~~gone~~\n", "<p>~~gone~~</p>\n" },
	PrefsCase{ "RawHtmlOffIsEscaped", [](MDPrefs *) {}, "<div>x</div>\n\na <b>c</b>\n", "<p>&lt;div&gt;x&lt;/div&gt;</p>\n<p>a &lt;b&gt;c&lt;/b&gt;</p>\n" },
	PrefsCase{ "RawHtmlOnPassesThrough", [](MDPrefs *p) { p->mdp_html_blocks = 1; p->mdp_html_spans = 1; }, "<div>x</div>\n\na <b>c</b>\n", "<div>x</div>\n<p>a <b>c</b></p>\n" },
	PrefsCase{ "EntitiesKeptAsWritten", [](MDPrefs *p) { p->mdp_translate_html_entities = 1; }, "&copy;\n", "<p>&copy;</p>\n" },
	PrefsCase{ "EntitiesTranslated", [](MDPrefs *) {}, "&copy;\n", "<p>\xC2\xA9</p>\n" },
	PrefsCase{ "TaskListsByDefault", [](MDPrefs *) {}, "- [x] done\n", "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled checked>done</li>\n</ul>\n" },
	PrefsCase{ "NoIndentedCodeByDefault", [](MDPrefs *) {}, "    code\n", "<p>code</p>\n" },
	PrefsCase{ "IndentedCodeAllowed", [](MDPrefs *p) { p->mdp_indented_code_blocks = 1; }, "    code\n", "<pre><code>code\n</code></pre>\n" },
	PrefsCase{ "Underline", [](MDPrefs *p) { p->mdp_underline_spans = 1; }, "_u_\n", "<p><u>u</u></p>\n" },
	PrefsCase{ "LatexMaths", [](MDPrefs *p) { p->mdp_latex_maths = 1; }, "$x$\n", "<p><x-equation>x</x-equation></p>\n" },
	PrefsCase{ "CollapseWhitespace", [](MDPrefs *p) { p->mdp_collapse_whitespace = 1; }, "a \t  b\n", "<p>a b</p>\n" }),
	[](const ::testing::TestParamInfo<PrefsCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(PrefsConversionTest, DialectTwoConvertsLikeCommonMark)
{
	const std::string markdown = std::string(S_TABLE_MD) + "\n~~x~~ www.example.com\n";
	std::string html[3];
	// The html array has three entries, indexed below by the DI_ constants, so each of them must
	// be below 3.
	for (uint32 dialect = 0; dialect < 3; ++dialect)
	{
		MDPrefs *prefs_p = AllocateMDPrefs();
		ASSERT_NE(prefs_p, nullptr);
		prefs_p->mdp_dialect = dialect;
		uint16 parser_flags = 0;
		uint16 renderer_flags = 0;
		GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
		FreeMDPrefs(prefs_p);
		html[dialect] = Convert(markdown, parser_flags, renderer_flags, TRUE);
	}
	// The value DI_NUM_DILAECTS, one past the named dialects, must convert exactly as CommonMark.
	EXPECT_EQ(html[DI_NUM_DILAECTS], html[DI_COMMON_MARK]);
	EXPECT_NE(html[DI_GITHUB], html[DI_COMMON_MARK]);
	EXPECT_NE(html[DI_GITHUB].find("<table>"), std::string::npos);
	EXPECT_NE(html[DI_GITHUB].find("<del>x</del>"), std::string::npos);
	EXPECT_NE(html[DI_GITHUB].find("<a href=\"http://www.example.com\">"), std::string::npos);
}

// The body cut into top-level blocks: together exactly the body ConvertText
// writes, cut only between top-level blocks, raw HTML never taken for a tag
// of md4c's, each block with the first byte of the text it shows.
TEST(ConvertTextToBlocksTest, CutsTheBodyBetweenTopLevelBlocks)
{
	// hb_source value for a block that shows no text, such as the thematic break.
	const size_t none = HTML_BLOCK_NO_SOURCE;
	struct Case
	{
		const char *c_markdown_s;
		uint16 c_parser_flags;
		std::vector<std::string> c_blocks;
		// Offsets into the Markdown: in "# H\n\npara *x*\n", 'H' is at 2 and 'p' at 5.
		std::vector<size_t> c_sources;
	} cases[] = {
		{"", S_DEFAULT_PARSER_FLAGS, {}, {}},
		{"# H\n\npara *x*\n", S_DEFAULT_PARSER_FLAGS, {"<h1>H</h1>\n", "<p>para <em>x</em></p>\n"}, {2, 5}},
		{"> q\n> > deeper\n\nafter\n", S_DEFAULT_PARSER_FLAGS,
			{"<blockquote>\n<p>q</p>\n<blockquote>\n<p>deeper</p>\n</blockquote>\n</blockquote>\n", "<p>after</p>\n"}, {2, 16}},
		{"- a\n  - b\n\n3. c\n", S_DEFAULT_PARSER_FLAGS,
			{"<ul>\n<li>a<ul>\n<li>b</li>\n</ul>\n</li>\n</ul>\n", "<ol start=\"3\">\n<li>c</li>\n</ol>\n"}, {2, 14}},
		{"---\n\n```c\nx\n```\n", S_DEFAULT_PARSER_FLAGS, {"<hr>\n", "<pre><code class=\"language-c\">x\n</code></pre>\n"}, {none, 8}},
		// Raw HTML that looks like md4c's own tags stays inside its block.
		{"<div>\n<p>\n</ul>\n</div>\n\ntext <p> </p>\n", 0,
			{"<div>\n<p>\n</ul>\n</div>\n", "<p>text <p> </p></p>\n"}, {0, 24}},
		{"<!-- a -->\n<br>\n\n<div>x</div>\n", 0, {"<!-- a -->\n<br>\n<div>x</div>\n"}, {0}},
		{"| a |\n|---|\n| 1 |\n\nz\n", 0x0F0C,
			{"<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n", "<p>z</p>\n"},
			{2, 19}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.c_markdown_s);
		HTMLBlockList list;
		// On success the list owns a body string and the block array until FreeHTMLBlockList.
		ASSERT_EQ(ConvertTextToBlocks(c.c_markdown_s, c.c_parser_flags, S_DEFAULT_RENDERER_FLAGS, &list), TRUE);
		const std::string body = Convert(c.c_markdown_s, c.c_parser_flags, S_DEFAULT_RENDERER_FLAGS, FALSE);
		// The joined blocks must equal ConvertText's fragment for the same flags.
		EXPECT_EQ(std::string(list.hbl_body_s, list.hbl_length), body);
		std::vector<std::string> blocks;
		std::vector<size_t> sources;
		size_t start = 0;
		// Blocks are given only by end offsets, each starting where the previous one ended and the
		// first at 0, so ends must never decrease and the last must reach hbl_length.
		for (size_t i = 0; i < list.hbl_count; ++i)
		{
			ASSERT_GE(list.hbl_blocks_p[i].hb_end, start);
			blocks.push_back(std::string(list.hbl_body_s + start, list.hbl_blocks_p[i].hb_end - start));
			sources.push_back(list.hbl_blocks_p[i].hb_source);
			start = list.hbl_blocks_p[i].hb_end;
		}
		EXPECT_EQ(start, list.hbl_length);
		EXPECT_EQ(blocks, c.c_blocks);
		EXPECT_EQ(sources, c.c_sources);
		FreeHTMLBlockList(&list);
		// FreeHTMLBlockList leaves hbl_body_s null as well as releasing it.
		EXPECT_EQ(list.hbl_body_s, nullptr);
	}
}

TEST(ConvertTextToBlocksTest, ATextOverTheBoundIsRefusedAsByConvertText)
{
	const std::string destination = "http://example.com/" + std::string(4096, 'x');
	// The same 30000-reference text as in OutputLimitTest, without the final line feed, still over
	// the bound.
	std::string markdown = "[r]: " + destination + "\n\n";
	for (int i = 0; i < 30000; ++i)
	{
		markdown += "[r] ";
	}
	HTMLBlockList list;
	EXPECT_EQ(ConvertTextToBlocks(markdown.c_str(), S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, &list), FALSE);
	// A refused text leaves the list empty: no body and no blocks.
	EXPECT_EQ(list.hbl_body_s, nullptr);
	EXPECT_EQ(list.hbl_count, 0u);
	EXPECT_EQ(ConvertTextToBlocks(nullptr, S_DEFAULT_PARSER_FLAGS, S_DEFAULT_RENDERER_FLAGS, &list), FALSE);
}

} // namespace
