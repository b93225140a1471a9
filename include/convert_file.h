/* A Markdown text made into its HTML document with the current settings, and
 * the rule that names the HTML file. The editor's Convert and both paths of
 * the command-line converter go through here, so that they always agree. */
#ifndef CONVERT_FILE_H
#define CONVERT_FILE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MDPrefs MDPrefs;
typedef struct HTMLBlockList HTMLBlockList;

/* How a conversion ended. */
typedef enum ConvertFileResult
{
	CFR_OK = 0,
	CFR_CONVERSION_FAILED, /* the conversion refused the text or memory was short */
	CFR_NO_NAME,           /* the HTML file's name could not be built (memory) */
	CFR_SAVE_FAILED        /* the HTML file could not be written */
} ConvertFileResult;

/* The HTML file for a Markdown file: its full name followed by ".html",
 * always, so that the HTML can never replace the Markdown file it was made
 * from ("notes.md" -> "notes.md.html", "page.html" -> "page.html.html").
 * A new string (FreeCopiedString), or null when memory is short. */
char *MakeHTMLFilename(const char *markdown_filename_s);

/* The complete HTML document of markdown_s with the parser and renderer
 * flags of prefs_p (null: the defaults). TRUE with *html_ss set to a new
 * string (FreeCopiedString); FALSE with *html_ss null. */
BOOL ConvertMarkdown(const char *markdown_s, const MDPrefs *prefs_p, char **html_ss);

/* The body of ConvertMarkdown's document for the same text and settings
 * (same flags, same bound), cut into its top-level blocks, for showing it
 * a part at a time. TRUE with *list_p filled (FreeHTMLBlockList); FALSE
 * exactly when ConvertMarkdown fails. */
BOOL ConvertMarkdownToBlocks(const char *markdown_s, const MDPrefs *prefs_p, HTMLBlockList *list_p);

/* Converts markdown_s and writes the document to MakeHTMLFilename's name
 * for markdown_filename_s, replacing that file whole or not at all. Shows
 * no message: the caller knows how to tell its user. With html_filename_ss
 * not null, the HTML file's name is handed back there (FreeCopiedString)
 * whenever it could be built, also after a failed save. */
ConvertFileResult ConvertMarkdownToFile(const char *markdown_s, const MDPrefs *prefs_p, const char *markdown_filename_s,
	char **html_filename_ss);

#ifdef __cplusplus
}
#endif

#endif
