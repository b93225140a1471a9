// Writes one of the benchmarks' generated Markdown documents to a file:
//	make_document mixed|short_lines BYTES FILE
// The text is the same on every run and every machine.
#include "bench_documents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
	if (argc != 4)
	{
		std::fprintf(stderr, "Usage: make_document mixed|short_lines BYTES FILE\n");
		return 2;
	}
	const size_t size = std::strtoull(argv[2], nullptr, 10);
	std::string text;
	if (std::strcmp(argv[1], "mixed") == 0)
	{
		text = bench_documents::MakeMixedDocument(size);
	}
	else if (std::strcmp(argv[1], "short_lines") == 0)
	{
		text = bench_documents::MakeShortLinesDocument(size);
	}
	else
	{
		std::fprintf(stderr, "Unknown document kind \"%s\"\n", argv[1]);
		return 2;
	}
	FILE *file_p = std::fopen(argv[3], "wb");
	if (!file_p)
	{
		std::perror(argv[3]);
		return 1;
	}
	const bool written = std::fwrite(text.data(), 1, text.size(), file_p) == text.size();
	if (std::fclose(file_p) != 0 || !written)
	{
		std::perror(argv[3]);
		return 1;
	}
	return 0;
}
