// From the preferences record to md4c's parser and renderer flags. The
// dialect gives a base set and every other option can only add to it.
#include "prefs.h"

#include <md4c-html.h>
#include <md4c.h>

extern "C" {

void GetMD4CFlagsFromPrefs(const MDPrefs *prefs_p, uint16 *parser_flags_p, uint16 *renderer_flags_p)
{
	unsigned parser_flags = MD_DIALECT_COMMONMARK;
	/* md4c's debug messages go to the debug output; a byte order mark at the
	 * start of a file is never part of the text. */
	unsigned renderer_flags = MD_HTML_FLAG_DEBUG | MD_HTML_FLAG_SKIP_UTF8_BOM;

	if (prefs_p)
	{
		/* An unknown dialect converts as CommonMark. */
		if (prefs_p->mdp_dialect == DI_GITHUB)
		{
			parser_flags = MD_DIALECT_GITHUB;
		}

		if (prefs_p->mdp_tables)
		{
			parser_flags |= MD_FLAG_TABLES;
		}
		if (prefs_p->mdp_task_lists)
		{
			parser_flags |= MD_FLAG_TASKLISTS;
		}
		if (prefs_p->mdp_collapse_whitespace)
		{
			parser_flags |= MD_FLAG_COLLAPSEWHITESPACE;
		}
		if (prefs_p->mdp_strike_though_spans)
		{
			parser_flags |= MD_FLAG_STRIKETHROUGH;
		}
		if (prefs_p->mdp_underline_spans)
		{
			parser_flags |= MD_FLAG_UNDERLINE;
		}
		if (prefs_p->mdp_latex_maths)
		{
			parser_flags |= MD_FLAG_LATEXMATHSPANS;
		}

		/* These three are allowances in the preferences but prohibitions in
		 * md4c: an option that is off switches the construct off. */
		if (!prefs_p->mdp_html_blocks)
		{
			parser_flags |= MD_FLAG_NOHTMLBLOCKS;
		}
		if (!prefs_p->mdp_html_spans)
		{
			parser_flags |= MD_FLAG_NOHTMLSPANS;
		}
		if (!prefs_p->mdp_indented_code_blocks)
		{
			parser_flags |= MD_FLAG_NOINDENTEDCODEBLOCKS;
		}

		if (prefs_p->mdp_translate_html_entities)
		{
			renderer_flags |= MD_HTML_FLAG_VERBATIM_ENTITIES;
		}
	}

	*parser_flags_p = static_cast<uint16>(parser_flags);
	*renderer_flags_p = static_cast<uint16>(renderer_flags);
}

} // extern "C"
