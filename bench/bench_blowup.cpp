// The worst 1 MiB inputs we could construct for the conversion: texts whose
// HTML would be far larger than the text. The conversion stops collecting at
// its bound (64 MiB plus 256 bytes per input byte) and fails; this measures
// how long that takes and how much memory the process reaches.
//
// Inputs (each 1 MiB, CommonMark and GitHub flags with tables):
// - "wide_table": a header row of N columns and N body rows of "|", which
//   md4c pads to N cells each: output grows with the square of the text.
// - "link_refs": one link definition of 16 KB used as often as fits.
// - "nested_quotes_lists": deep block nesting, every line opening blocks.
// - "brackets", "emphasis": long runs of unmatched openers.
// - "entities": named entities that expand.
// - "link_refs_within_bound": the most HTML the bound still lets through.
// Run: bench_blowup --benchmark_repetitions=3; the peak resident size is
// reported as the counter "peak_rss_mib".
#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>

#include "md_to_html.h"
#include "string_utils.h"

namespace {

constexpr size_t S_SIZE = 1u << 20;

std::string WideTable(size_t columns)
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
	while (text.size() + 2 <= S_SIZE)
	{
		text += "|\n";
	}
	return text;
}

std::string Repeat(const std::string &head, const std::string &unit)
{
	std::string text = head;
	while (text.size() + unit.size() <= S_SIZE)
	{
		text += unit;
	}
	return text;
}

std::string Input(int kind)
{
	switch (kind)
	{
	case 0:
		// Half the text for the header and rule rows (six bytes a column),
		// half for body rows (two bytes each): the most cells.
		return WideTable(S_SIZE / 12);
	case 1:
		return Repeat("[l]: http://example.com/" + std::string(8000, 'u') + " \"" + std::string(8000, 't') + "\"\n\n", "[l]");
	case 2:
		return Repeat("", "> - > 1. > * ");
	case 3:
		return Repeat("", "[![");
	case 4:
		return Repeat("", "*_**__");
	case 5:
		return Repeat("", "&CounterClockwiseContourIntegral;");
	default:
	{
		// The most HTML the bound lets through: a 16 KB definition used
		// 19,000 times (about 305 MiB) in 1 MiB of text (bound 320 MiB).
		std::string text = "[l]: http://example.com/" + std::string(8000, 'u') + " \"" + std::string(8000, 't') + "\"\n\n";
		for (int i = 0; i < 19000; ++i)
		{
			text += "[l]";
		}
		text += "\n\n";
		return Repeat(text, "filler text ");
	}
	}
}

const char *const S_NAMES[] = {"wide_table", "link_refs", "nested_quotes_lists", "brackets", "emphasis", "entities",
	"link_refs_within_bound"};

void BM_BlowUp(benchmark::State &state)
{
	const std::string text = Input(static_cast<int>(state.range(0)));
	state.SetLabel(S_NAMES[state.range(0)]);
	// md4c's table and strike-through extensions, the GitHub dialect's.
	const uint16 parser_flags = 0x0100 | 0x0200 | 0x0004 | 0x0008 | 0x0400;
	BOOL converted = FALSE;
	for (auto _ : state)
	{
		char *html_s = nullptr;
		converted = ConvertText(text.c_str(), &html_s, parser_flags, 5, TRUE);
		FreeCopiedString(html_s);
	}
	struct rusage usage = {};
	getrusage(RUSAGE_SELF, &usage);
	state.counters["converted"] = converted ? 1 : 0;
	state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
	state.counters["input_bytes"] = static_cast<double>(text.size());
}

} // namespace

BENCHMARK(BM_BlowUp)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
