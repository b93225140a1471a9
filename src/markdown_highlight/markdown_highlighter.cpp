// The text widget's highlighter for Markdown: the line scanner's spans turned
// into the widget's style ranges, after the preferences record current at
// the time of painting.
#include "markdown_highlight_internal.h"

#include "platform/mui.h"
#include "prefs.h"

#include <vector>

namespace {

struct SpanStyle
{
	uint32 ss_colour;
	uint32 ss_flags;
};

// Indexed by MarkdownSpanKind.
const SpanStyle S_SPAN_STYLES[MSK_COUNT] = {
	{MUIV_TextEditor_Colour_Blue, MUIF_TextEditor_Style_Bold},        // MSK_HEADING
	{MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Italic},      // MSK_EMPHASIS
	{MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Bold},        // MSK_STRONG
	{MUIV_TextEditor_Colour_Green, MUIF_TextEditor_Style_Shaded},     // MSK_INLINE_CODE
	{MUIV_TextEditor_Colour_Green, MUIF_TextEditor_Style_Shaded},     // MSK_CODE_BLOCK
	{MUIV_TextEditor_Colour_Cyan, MUIF_TextEditor_Style_Underline},   // MSK_LINK
	{MUIV_TextEditor_Colour_Purple, MUIF_TextEditor_Style_Underline}, // MSK_IMAGE
	{MUIV_TextEditor_Colour_Orange, MUIF_TextEditor_Style_Bold},      // MSK_QUOTE
	{MUIV_TextEditor_Colour_Red, MUIF_TextEditor_Style_Bold},         // MSK_LIST_MARKER
	{MUIV_TextEditor_Colour_Red, MUIF_TextEditor_Style_Bold},         // MSK_TASK_MARKER
	{MUIV_TextEditor_Colour_Muted, 0},                                // MSK_RULE
	{MUIV_TextEditor_Colour_Magenta, 0},                              // MSK_HTML
	{MUIV_TextEditor_Colour_Muted, MUIF_TextEditor_Style_StrikeOut},  // MSK_STRIKETHROUGH
	{MUIV_TextEditor_Colour_Text, MUIF_TextEditor_Style_Underline},   // MSK_UNDERLINE
	{MUIV_TextEditor_Colour_Teal, MUIF_TextEditor_Style_Shaded},      // MSK_MATHS
	{MUIV_TextEditor_Colour_Yellow, MUIF_TextEditor_Style_Bold},      // MSK_TABLE
};

uint32 GetOptions(APTR data_p)
{
	MDPrefs *const *prefs_pp = static_cast<MDPrefs *const *>(data_p);
	return GetMarkdownHighlightOptions(prefs_pp ? *prefs_pp : nullptr);
}

int32 ScanLineForWidget(APTR data_p, const uint16 *line_p, uint32 length, int32 previous_state, uint32 look_ahead,
	struct TextEditorStyleList *styles_p)
{
	const uint32 options = GetOptions(data_p);
	if (!styles_p)
	{
		return ScanMarkdownLine(line_p, length, previous_state, options, look_ahead, nullptr);
	}
	// As many spans as the widget takes ranges.
	static thread_local std::vector<MarkdownSpan> s_spans;
	s_spans.resize(styles_p->tsl_capacity);
	MarkdownSpanList list{s_spans.data(), 0, uint32(s_spans.size())};
	const int32 state = ScanMarkdownLine(line_p, length, previous_state, options, look_ahead, &list);
	for (uint32 i = 0; i < list.msl_count && styles_p->tsl_count < styles_p->tsl_capacity; ++i)
	{
		struct TextEditorStyleRange &range = styles_p->tsl_ranges_p[styles_p->tsl_count++];
		range.tsr_start = s_spans[i].ms_start;
		range.tsr_length = s_spans[i].ms_length;
		GetMarkdownSpanStyle(s_spans[i].ms_kind, &range.tsr_colour, &range.tsr_flags);
	}
	return state;
}

uint32 LookAheadForWidget(APTR data_p, int32 state_after_line, const uint16 *next_p, uint32 next_length)
{
	return LookAheadMarkdownLine(state_after_line, next_p, next_length, GetOptions(data_p));
}

// The options are the rules: when the preferences change what is coloured,
// every line is read again.
uint32 GetRulesForWidget(APTR data_p)
{
	return GetOptions(data_p);
}

} // namespace

extern "C" {

void GetMarkdownSpanStyle(uint32 kind, uint32 *colour_p, uint32 *flags_p)
{
	if (kind >= MSK_COUNT)
	{
		*colour_p = MUIV_TextEditor_Colour_Text;
		*flags_p = 0;
		return;
	}
	*colour_p = S_SPAN_STYLES[kind].ss_colour;
	*flags_p = S_SPAN_STYLES[kind].ss_flags;
}

void MakeMarkdownHighlighter(struct TextEditorHighlighter *highlighter_p, MDPrefs *const *prefs_pp)
{
	highlighter_p->teh_ScanLine = ScanLineForWidget;
	highlighter_p->teh_LookAhead = LookAheadForWidget;
	highlighter_p->teh_GetRules = GetRulesForWidget;
	highlighter_p->teh_data_p = const_cast<MDPrefs **>(prefs_pp);
}

} // extern "C"
