/* The floor for whole-file conversion: reads a Markdown file, has md4c's
 * renderer alone write the HTML into one buffer sized before the call, and
 * writes that buffer out. Nothing else a converter does (settings, a
 * document frame, a safe replacement of the target) is paid for here.
 *	md4c_floor IN OUT
 * The flags are those of the GitHub settings the benchmark script gives the
 * converter (GitHub dialect with tables, strikethrough and task lists; raw
 * HTML and indented code switched off), so both write the same body. */
#include <md4c-html.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

/* Blocks for the text and the HTML, aligned to and advised for huge pages
 * as the program's own large blocks are: otherwise the floor would pay a
 * page fault every 4 KB that the converter does not, and stop being a floor. */
static void *AllocateLargeBlock(size_t size)
{
	const size_t huge_page = (size_t) 2 << 20;
	const size_t rounded = (size + huge_page - 1) / huge_page * huge_page;
	void *block_p = aligned_alloc(huge_page, rounded);
	if (block_p)
	{
		(void) madvise(block_p, rounded, MADV_HUGEPAGE);
	}
	return block_p;
}

struct FloorOutput
{
	char *fo_data_p;
	size_t fo_length;
	size_t fo_size;
	int fo_overflow_flag;
};

static void AppendToFloorOutput(const MD_CHAR *text_p, MD_SIZE size, void *data_p)
{
	struct FloorOutput *output_p = (struct FloorOutput *) data_p;
	if (size > output_p->fo_size - output_p->fo_length)
	{
		output_p->fo_overflow_flag = 1;
		return;
	}
	memcpy(output_p->fo_data_p + output_p->fo_length, text_p, size);
	output_p->fo_length += size;
}

int main(int argc, char **argv)
{
	if (argc != 3)
	{
		fprintf(stderr, "Usage: md4c_floor IN OUT\n");
		return 2;
	}
	FILE *in_p = fopen(argv[1], "rb");
	if (!in_p || fseek(in_p, 0, SEEK_END) != 0)
	{
		perror(argv[1]);
		return 1;
	}
	const long in_size = ftell(in_p);
	rewind(in_p);
	char *text_p = AllocateLargeBlock((size_t) in_size + 1);
	if (!text_p || fread(text_p, 1, (size_t) in_size, in_p) != (size_t) in_size)
	{
		perror(argv[1]);
		return 1;
	}
	text_p[in_size] = '\0';
	fclose(in_p);

	/* Large enough for any of the generated documents; pages that are never
	 * written are never touched. */
	struct FloorOutput output;
	output.fo_size = (size_t) in_size * 8 + 4096;
	output.fo_data_p = AllocateLargeBlock(output.fo_size);
	output.fo_length = 0;
	output.fo_overflow_flag = 0;
	if (!output.fo_data_p)
	{
		perror("malloc");
		return 1;
	}

	const unsigned parser_flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTMLBLOCKS | MD_FLAG_NOHTMLSPANS | MD_FLAG_NOINDENTEDCODEBLOCKS;
	const unsigned renderer_flags = MD_HTML_FLAG_SKIP_UTF8_BOM;
	if (md_html(text_p, (MD_SIZE) in_size, AppendToFloorOutput, &output, parser_flags, renderer_flags) != 0 || output.fo_overflow_flag)
	{
		fprintf(stderr, "md_html failed\n");
		return 1;
	}

	/* A new file, as the converter writes: truncating the one a previous
	 * run left would add the freeing of its blocks to the time. */
	(void) unlink(argv[2]);
	FILE *out_p = fopen(argv[2], "wb");
	if (!out_p || fwrite(output.fo_data_p, 1, output.fo_length, out_p) != output.fo_length || fclose(out_p) != 0)
	{
		perror(argv[2]);
		return 1;
	}
	free(output.fo_data_p);
	free(text_p);
	return 0;
}
