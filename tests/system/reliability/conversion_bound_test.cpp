// The conversion's output bound: texts whose HTML would pass it are refused
// (before md4c spends its time rendering what would be dropped), texts whose
// HTML stays within it convert exactly as without the bound.
#include "md_to_html.h"
#include "md_to_html_internal.h"
#include "string_utils.h"

#include <md4c.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Table(size_t columns, size_t rows, const char *cell_s = "")
{
	std::string text = "|";
	for (size_t i = 0; i < columns; ++i)
	{
		text += "a|";
	}
	text += "\n|";
	for (size_t i = 0; i < columns; ++i)
	{
		text += "---|";
	}
	text += "\n";
	for (size_t i = 0; i < rows; ++i)
	{
		text += std::string("|") + cell_s + "\n";
	}
	return text;
}

std::string References(size_t definition_length, size_t uses)
{
	std::string text = "[l]: http://example.com/" + std::string(definition_length, 'u') + "\n\n";
	for (size_t i = 0; i < uses; ++i)
	{
		text += "[l] ";
	}
	return text + "\n";
}

// The HTML without any bound, or "(failed)".
std::string Unbounded(const std::string &text, uint16 parser_flags)
{
	char *html_s = nullptr;
	if (!ConvertTextWithinLimit(text.c_str(), &html_s, parser_flags, 0, FALSE, SIZE_MAX))
	{
		return "(failed)";
	}
	std::string html = html_s;
	FreeCopiedString(html_s);
	return html;
}

struct BoundCase
{
	const char *bc_name_s;
	std::string bc_text;
	uint16 bc_flags;
};

} // namespace

TEST(ConversionBound, TextsThatFitConvertAsWithoutTheBound)
{
	const BoundCase cases[] = {
		{"table", Table(40, 40, "x|y"), MD_FLAG_TABLES},
		{"table with the flag off", Table(300, 300), 0},
		{"references", References(200, 100), 0},
		{"many brackets and one definition", "[l]: /u\n\n" + std::string(5000, ']') + " [l]\n", 0},
		{"pipes without tables", std::string(20000, '|') + "\n" + std::string(2000, '\n'), 0},
	};
	for (const BoundCase &c : cases)
	{
		SCOPED_TRACE(c.bc_name_s);
		const std::string html = Unbounded(c.bc_text, c.bc_flags);
		ASSERT_NE(html, "(failed)");
		// A bound just above the HTML's size lets it through unchanged.
		char *html_s = nullptr;
		ASSERT_TRUE(ConvertTextWithinLimit(c.bc_text.c_str(), &html_s, c.bc_flags, 0, FALSE, html.size()));
		EXPECT_EQ(html, html_s);
		FreeCopiedString(html_s);
	}
}

TEST(ConversionBound, TextsThatWouldPassTheBoundAreRefused)
{
	const BoundCase cases[] = {
		{"table", Table(400, 400), MD_FLAG_TABLES},
		{"references", References(4000, 400), 0},
		{"image references", "[l]: /" + std::string(4000, 'u') + " (" + std::string(1000, '"') + ")\n\n" + [] {
			 std::string uses;
			 for (int i = 0; i < 400; ++i)
			 {
				 uses += "![i][l] ";
			 }
			 return uses;
		 }(),
			0},
	};
	for (const BoundCase &c : cases)
	{
		SCOPED_TRACE(c.bc_name_s);
		const std::string html = Unbounded(c.bc_text, c.bc_flags);
		ASSERT_NE(html, "(failed)");
		char *html_s = nullptr;
		EXPECT_FALSE(ConvertTextWithinLimit(c.bc_text.c_str(), &html_s, c.bc_flags, 0, TRUE, html.size() - 1));
		EXPECT_EQ(html_s, nullptr);
		EXPECT_FALSE(ConvertTextWithinLimit(c.bc_text.c_str(), &html_s, c.bc_flags, 0, FALSE, html.size() / 2));
		EXPECT_EQ(html_s, nullptr);
	}
}

// 8,000 columns and two thousand rows are 52 KB of text and would be 160 MB
// of HTML; the default bound for that text is 77 MiB.
TEST(ConversionBound, TheDefaultBoundStopsAWideTable)
{
	const std::string text = Table(8000, 2000);
	EXPECT_LT(GetConversionOutputLimit(text.size()), static_cast<size_t>(80) << 20);
	char *html_s = nullptr;
	EXPECT_FALSE(ConvertText(text.c_str(), &html_s, MD_FLAG_TABLES, 0, TRUE));
	EXPECT_EQ(html_s, nullptr);
	// Without tables the same text is a paragraph, and converts.
	ASSERT_TRUE(ConvertText(text.c_str(), &html_s, 0, 0, TRUE));
	FreeCopiedString(html_s);
}
