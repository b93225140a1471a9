/* Markdown highlighting: the text widget's highlighter that colours the
 * Markdown constructs of each line, reading like a reader skimming the text
 * (no conforming Markdown parser: nothing but colours depends on it). It
 * follows the conversion preferences, so a construct that the conversion
 * would not render is not coloured, and one enormous line costs little to
 * paint. */
#ifndef MARKDOWN_HIGHLIGHT_H
#define MARKDOWN_HIGHLIGHT_H

#ifdef __cplusplus
extern "C" {
#endif

struct TextEditorHighlighter;
typedef struct MDPrefs MDPrefs;

/* Fills in a text widget highlighter that colours Markdown after the
 * preferences record that *prefs_pp points to at the time of each painting
 * (null: no record). prefs_pp must stay valid while the widget holds the
 * highlighter; the widget reads every line again when the record's
 * highlighting options have changed. */
void MakeMarkdownHighlighter(struct TextEditorHighlighter *highlighter_p, MDPrefs *const *prefs_pp);

#ifdef __cplusplus
}
#endif

#endif
