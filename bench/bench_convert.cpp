// ConvertText against md_html alone writing into a buffer that is already
// large enough, with the same text and flags, on generated documents of
// 100 KB, 1 MB and 10 MB. ConvertText should cost at most 15% more than the
// renderer alone, and ten times the text at most twelve times the time.
//
// Documents: "mixed" has headings, paragraphs, lists, code, tables and links;
// "short_lines" is short paragraphs whose HTML is over three times the text.
//
// The machine is shared and the figures move with its load: run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true and
// compare the best times. With --benchmark_filter='bytes:1000000$' (and so
// on) each size runs on its own, so that what the C library's heap was left
// with by the other sizes does not colour the figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <md4c-html.h>

#include "bench_documents.h"
#include "md_to_html.h"
#include "prefs.h"
#include "string_utils.h"

namespace {

using namespace bench_documents;

const std::string &GetDocument(int kind, size_t size)
{
	static std::string s_documents[2][3];
	const int index = size <= 100 * 1000 ? 0 : size <= 1000 * 1000 ? 1
																   : 2;
	std::string &document = s_documents[kind][index];
	if (document.empty())
	{
		document = kind == DK_MIXED ? MakeMixedDocument(size) : MakeShortLinesDocument(size);
	}
	return document;
}

void GetFlags(uint16 *parser_flags_p, uint16 *renderer_flags_p)
{
	// The GitHub dialect, so that the tables of the mixed text are rendered.
	MDPrefs prefs;
	std::memset(&prefs, 0, sizeof prefs);
	prefs.mdp_dialect = DI_GITHUB;
	prefs.mdp_task_lists = 1;
	GetMD4CFlagsFromPrefs(&prefs, parser_flags_p, renderer_flags_p);
}

struct PresizedOutput
{
	std::vector<char> data;
	size_t length = 0;
};

void AppendToPresized(const MD_CHAR *text, MD_SIZE size, void *user_data)
{
	PresizedOutput *output = static_cast<PresizedOutput *>(user_data);
	std::memcpy(output->data.data() + output->length, text, size);
	output->length += size;
}

void BM_MdHtmlAlone(benchmark::State &state)
{
	const std::string &text = GetDocument(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
	uint16 parser_flags;
	uint16 renderer_flags;
	GetFlags(&parser_flags, &renderer_flags);

	// Size the buffer from a first run and touch every page before timing.
	PresizedOutput output;
	output.data.assign(text.size() * 8 + 4096, 0);
	md_html(text.c_str(), static_cast<MD_SIZE>(text.size()), AppendToPresized, &output, parser_flags, renderer_flags);
	const size_t html_length = output.length;
	if (html_length > output.data.size())
	{
		state.SkipWithError("buffer too small");
		return;
	}

	for (auto _ : state)
	{
		output.length = 0;
		const int result = md_html(text.c_str(), static_cast<MD_SIZE>(text.size()), AppendToPresized, &output, parser_flags, renderer_flags);
		benchmark::DoNotOptimize(result);
		benchmark::DoNotOptimize(output.data.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	state.counters["html_ratio"] = static_cast<double>(html_length) / static_cast<double>(text.size());
}

void BM_ConvertText(benchmark::State &state)
{
	const std::string &text = GetDocument(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
	uint16 parser_flags;
	uint16 renderer_flags;
	GetFlags(&parser_flags, &renderer_flags);

	size_t html_length = 0;
	for (auto _ : state)
	{
		char *html_s = nullptr;
		if (!ConvertText(text.c_str(), &html_s, parser_flags, renderer_flags, TRUE))
		{
			state.SkipWithError("ConvertText failed");
			return;
		}
		benchmark::DoNotOptimize(html_s);
		html_length = std::strlen(html_s);
		FreeCopiedString(html_s);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	state.counters["html_ratio"] = static_cast<double>(html_length) / static_cast<double>(text.size());
}

void DocumentArguments(benchmark::internal::Benchmark *benchmark)
{
	benchmark->ArgNames({"kind", "bytes"});
	for (int kind : {DK_MIXED, DK_SHORT_LINES})
	{
		for (int64_t size : {100 * 1000, 1000 * 1000, 10 * 1000 * 1000})
		{
			benchmark->Args({kind, size});
		}
	}
	benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_MdHtmlAlone)->Apply(DocumentArguments);
BENCHMARK(BM_ConvertText)->Apply(DocumentArguments);

BENCHMARK_MAIN();
