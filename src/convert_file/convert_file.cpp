// One road from a Markdown text to its HTML file: the settings' flags, the
// conversion, the name of the HTML file and the all-or-nothing save.
#include "convert_file.h"

#include "gui.h"
#include "md_to_html.h"
#include "prefs.h"

#include "debugging_utils.h"
#include "string_utils.h"

namespace {

const char S_HTML_SUFFIX_S[] = ".html";

} // namespace

extern "C" {

char *MakeHTMLFilename(const char *markdown_filename_s)
{
	return ConcatenateStrings(markdown_filename_s ? markdown_filename_s : "", S_HTML_SUFFIX_S);
}

BOOL ConvertMarkdown(const char *markdown_s, const MDPrefs *prefs_p, char **html_ss)
{
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	/* The preferences are read now, so the latest settings always apply. */
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	*html_ss = nullptr;
	return ConvertText(markdown_s, html_ss, parser_flags, renderer_flags, TRUE);
}

BOOL ConvertMarkdownToBlocks(const char *markdown_s, const MDPrefs *prefs_p, HTMLBlockList *list_p)
{
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
	return ConvertTextToBlocks(markdown_s, parser_flags, renderer_flags, list_p);
}

ConvertFileResult ConvertMarkdownToFile(const char *markdown_s, const MDPrefs *prefs_p, const char *markdown_filename_s,
	char **html_filename_ss)
{
	if (html_filename_ss)
	{
		*html_filename_ss = nullptr;
	}
	char *html_s = nullptr;
	if (!ConvertMarkdown(markdown_s, prefs_p, &html_s))
	{
		return CFR_CONVERSION_FAILED;
	}
	ConvertFileResult result = CFR_OK;
	char *html_filename_s = MakeHTMLFilename(markdown_filename_s);
	if (!html_filename_s)
	{
		DB_LOG("Failed to make the HTML file name for \"%s\"\n", markdown_filename_s ? markdown_filename_s : "");
		result = CFR_NO_NAME;
	}
	else if (!SaveMadeFile(html_filename_s, html_s))
	{
		result = CFR_SAVE_FAILED;
	}
	FreeCopiedString(html_s);
	if (html_filename_ss)
	{
		*html_filename_ss = html_filename_s;
	}
	else
	{
		FreeCopiedString(html_filename_s);
	}
	return result;
}

} // extern "C"
