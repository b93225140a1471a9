// The generated Markdown documents that the conversion benchmarks share, so
// that the in-process figures and the whole-process ones see the same text.
#ifndef BENCH_DOCUMENTS_H
#define BENCH_DOCUMENTS_H

#include <cstdint>
#include <string>

namespace bench_documents {

// The kind is the first index into bench_convert's cached document table and its "kind" argument,
// so its values must stay 0 and 1.
enum DocumentKind
{
	DK_MIXED = 0,
	DK_SHORT_LINES = 1
};

// A fixed linear congruential sequence, so every run sees the same text.
class Sequence
{
public:
	// Keeps the top 31 bits of the advanced state and reduces them to 0 to bound - 1, so bound
	// must not be zero. Every Sequence starts from the same seed, so same-sized documents are
	// identical.
	uint32_t Next(uint32_t bound)
	{
		sq_state = sq_state * 6364136223846793005ull + 1442695040888963407ull;
		return static_cast<uint32_t>(sq_state >> 33) % bound;
	}

private:
	uint64_t sq_state = 0x5C21B1E7ull;
};

inline const char *const S_WORDS[] = {
	"markdown",
	"editor",
	"converts",
	"the",
	"text",
	"into",
	"a",
	"complete",
	"document",
	"with",
	"headings",
	"lists",
	"and",
	"tables",
	"of",
	"values",
	"while",
	"every",
	"line",
	"keeps",
	"its",
	"place",
	"in",
	"order",
};

// Joins count words with single spaces, with no space before the first or after the last; each
// word takes one draw.
inline void AppendWords(std::string &text, Sequence &sequence, int count)
{
	for (int i = 0; i < count; ++i)
	{
		if (i > 0)
		{
			text += ' ';
		}
		text += S_WORDS[sequence.Next(sizeof S_WORDS / sizeof S_WORDS[0])];
	}
}

inline std::string MakeMixedDocument(size_t size)
{
	Sequence sequence;
	std::string text;
	text.reserve(size + 4096);
	int section = 0;
	// The size is checked only between sections, so the text overshoots by part of one section, at
	// most about 2.5 KB, which the 4096 reserved spare bytes hold.
	while (text.size() < size)
	{
		text += "## Section ";
		text += std::to_string(++section);
		text += "\n\n";

		for (int p = 0; p < 2; ++p)
		{
			AppendWords(text, sequence, 40 + static_cast<int>(sequence.Next(30)));
			text += " with *emphasis*, **strong words**, `inline code` and a [link](http://example.com/page";
			text += std::to_string(section);
			text += ").\n";
			AppendWords(text, sequence, 20);
			text += ".\n\n";
		}

		for (int i = 0; i < 5; ++i)
		{
			text += i % 2 ? "- " : "1. ";
			AppendWords(text, sequence, 6);
			text += "\n";
		}
		text += "\n```c\nint value = ";
		text += std::to_string(section);
		text += ";\nprintf(\"%d < %d\\n\", value, value + 1);\n```\n\n";

		// The second column is right-aligned, and the block renders as a table only with the
		// GitHub table extension on.
		text += "| name | count | note |\n|------|------:|------|\n";
		for (int r = 0; r < 4; ++r)
		{
			text += "| ";
			AppendWords(text, sequence, 1);
			text += " | ";
			text += std::to_string(sequence.Next(10000));
			text += " | ";
			AppendWords(text, sequence, 3);
			text += " |\n";
		}
		text += "\n> ";
		AppendWords(text, sequence, 12);
		text += "\n\n";
	}
	return text;
}

// Alternating plain and emphasised one-letter paragraphs: 8 bytes of text
// become 27 bytes of HTML.
inline std::string MakeShortLinesDocument(size_t size)
{
	std::string text;
	text.reserve(size + 16);
	// The letter cycles a to z and odd paragraphs are emphasised; the check falls after whole
	// paragraphs, so the text overshoots size by at most four bytes.
	for (size_t i = 0; text.size() < size; ++i)
	{
		const char letter = static_cast<char>('a' + i % 26);
		if (i % 2)
		{
			text += '*';
			text += letter;
			text += "*\n\n";
		}
		else
		{
			text += letter;
			text += "\n\n";
		}
	}
	return text;
}

} // namespace bench_documents

#endif
