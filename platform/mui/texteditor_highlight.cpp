// Per-line styles in the text widget (see texteditor_highlight.h).
// The platform headers come before Qt's: Qt's "signals" keyword would
// otherwise rewrite a parameter name in exec.h.
#include "platform/mui.h"

#include "texteditor_highlight.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

// The most blocks an edit styles at once; the rest are styled when painted.
const int S_EAGER_BLOCKS = 64;

// The hue of each colour (MUIV_TextEditor_Colour_...); -1 for the two that
// are no hue.
const int S_HUES[MUIV_TextEditor_Colour_Count] = {-1, 5, 30, 55, 135, 165, 195, 215, 285, 330, -1};

const int S_FLAG_COMBINATIONS = MUIF_TextEditor_Style_All + 1;

// What a block was last styled for.
class HighlightStamp : public QTextBlockUserData
{
public:
	int hs_revision = -1;
	int hs_previous_state = -1;
	int hs_generation = -1;
	uint32 hs_look_ahead = 0;
};

QColor Mix(const QColor &a, const QColor &b, double amount_of_b)
{
	auto channel = [amount_of_b](int x, int y) { return int(x + (y - x) * amount_of_b + 0.5); };
	return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// A hue that reads on the palette's background: light on dark, dark on
// light, pulled a little towards the text colour.
QColor Hue(const QPalette &palette, int hue, bool dark_flag)
{
	QColor pure = QColor::fromHsl(hue, 170, dark_flag ? 175 : 85);
	return Mix(pure, palette.color(QPalette::Text), 0.2);
}

} // namespace

struct LineHighlighter
{
	QPointer<QPlainTextEdit> lh_editor_p;
	QPointer<QTextDocument> lh_document_p;
	struct TextEditorHighlighter lh_hook;
	QMetaObject::Connection lh_change_link;
	int lh_valid_blocks; // blocks 0..lh_valid_blocks-1 hold their end state
	int lh_generation;   // bumped when colours or rules change
	uint32 lh_rules;
	bool lh_applying_flag;
	QTextCharFormat lh_formats[MUIV_TextEditor_Colour_Count][S_FLAG_COMBINATIONS];
	bool lh_made_flags[MUIV_TextEditor_Colour_Count][S_FLAG_COMBINATIONS];
	std::vector<struct TextEditorStyleRange> lh_styles;
	QList<QTextLayout::FormatRange> lh_ranges;
};

QTextCharFormat MakeStyleFormat(const QPalette &palette, uint32 colour, uint32 flags)
{
	const QColor text = palette.color(QPalette::Text);
	const QColor base = palette.color(QPalette::Base);
	const bool dark_flag = base.lightness() < text.lightness();
	QTextCharFormat format;
	if (colour == MUIV_TextEditor_Colour_Muted)
	{
		format.setForeground(Mix(text, base, 0.45));
	}
	else if (colour < MUIV_TextEditor_Colour_Count && S_HUES[colour] >= 0)
	{
		format.setForeground(Hue(palette, S_HUES[colour], dark_flag));
	}
	if (flags & MUIF_TextEditor_Style_Bold)
	{
		format.setFontWeight(QFont::Bold);
	}
	if (flags & MUIF_TextEditor_Style_Italic)
	{
		format.setFontItalic(true);
	}
	if (flags & MUIF_TextEditor_Style_Underline)
	{
		format.setFontUnderline(true);
	}
	if (flags & MUIF_TextEditor_Style_StrikeOut)
	{
		format.setFontStrikeOut(true);
	}
	if (flags & MUIF_TextEditor_Style_Shaded)
	{
		format.setBackground(Mix(base, text, dark_flag ? 0.10 : 0.06));
	}
	return format;
}

namespace {

const QTextCharFormat &GetFormat(LineHighlighter *highlighter_p, uint32 colour, uint32 flags)
{
	colour = colour < MUIV_TextEditor_Colour_Count ? colour : MUIV_TextEditor_Colour_Text;
	flags &= MUIF_TextEditor_Style_All;
	if (!highlighter_p->lh_made_flags[colour][flags])
	{
		highlighter_p->lh_formats[colour][flags] = MakeStyleFormat(highlighter_p->lh_editor_p->palette(), colour, flags);
		highlighter_p->lh_made_flags[colour][flags] = true;
	}
	return highlighter_p->lh_formats[colour][flags];
}

void ForgetFormats(LineHighlighter *highlighter_p)
{
	for (auto &row : highlighter_p->lh_made_flags)
	{
		std::fill(std::begin(row), std::end(row), false);
	}
}

// When the highlighter's rules have changed, every state and style is stale.
void CheckRules(LineHighlighter *highlighter_p)
{
	if (!highlighter_p->lh_hook.teh_GetRules)
	{
		return;
	}
	uint32 rules = highlighter_p->lh_hook.teh_GetRules(highlighter_p->lh_hook.teh_data_p);
	if (rules != highlighter_p->lh_rules)
	{
		highlighter_p->lh_rules = rules;
		highlighter_p->lh_valid_blocks = 0;
		++highlighter_p->lh_generation;
	}
}

const uint16 *Units(const QString &text)
{
	return reinterpret_cast<const uint16 *>(text.utf16());
}

// Line states up to the block numbered last. The blocks are counted rather
// than asked for their numbers: a block works its number out from the
// document's tree, which over 17,000 lines took 1.7 ms.
void AdvanceStates(LineHighlighter *highlighter_p, int last)
{
	if (highlighter_p->lh_valid_blocks > last)
	{
		return;
	}
	QTextBlock block = highlighter_p->lh_document_p->findBlockByNumber(highlighter_p->lh_valid_blocks);
	int32 state = highlighter_p->lh_valid_blocks > 0 ? block.previous().userState() : 0;
	while (block.isValid() && highlighter_p->lh_valid_blocks <= last)
	{
		// Each call of text() copies the line out of the document.
		const QString text = block.text();
		state = highlighter_p->lh_hook.teh_ScanLine(highlighter_p->lh_hook.teh_data_p, Units(text), uint32(text.size()),
			state, 0, nullptr);
		block.setUserState(state);
		block = block.next();
		++highlighter_p->lh_valid_blocks;
	}
}

// Styles one block whose state and the state before it are known. Inside an
// edit (in_edit_flag) the document lays the block out after the edit anyway;
// otherwise it is told that the block's formats changed.
void StyleBlock(LineHighlighter *highlighter_p, QTextBlock block, int number, bool in_edit_flag)
{
	const struct TextEditorHighlighter &hook = highlighter_p->lh_hook;
	const int32 previous_state = number > 0 ? block.previous().userState() : 0;
	const int32 state = block.userState();
	// What the line below means to this one; only asked (and the next line's
	// text, a copy, only fetched) when the state says it matters.
	uint32 look_ahead = 0;
	const QTextBlock next = block.next();
	if (hook.teh_LookAhead && (state & MUIF_TextEditor_State_LookAhead) && next.isValid())
	{
		const QString next_text = next.text();
		look_ahead = hook.teh_LookAhead(hook.teh_data_p, state, Units(next_text), uint32(next_text.size()));
	}
	HighlightStamp *stamp_p = static_cast<HighlightStamp *>(block.userData());
	if (stamp_p && stamp_p->hs_revision == block.revision() && stamp_p->hs_previous_state == previous_state &&
		stamp_p->hs_generation == highlighter_p->lh_generation && stamp_p->hs_look_ahead == look_ahead)
	{
		return;
	}
	if (!stamp_p)
	{
		stamp_p = new HighlightStamp();
		block.setUserData(stamp_p); // the block owns it
	}
	stamp_p->hs_revision = block.revision();
	stamp_p->hs_previous_state = previous_state;
	stamp_p->hs_generation = highlighter_p->lh_generation;
	stamp_p->hs_look_ahead = look_ahead;

	const QString text = block.text();
	std::vector<struct TextEditorStyleRange> &styles = highlighter_p->lh_styles;
	struct TextEditorStyleList list
	{
		styles.data(), 0, uint32(styles.size())
	};
	hook.teh_ScanLine(hook.teh_data_p, Units(text), uint32(text.size()), previous_state, look_ahead, &list);
	QList<QTextLayout::FormatRange> &ranges = highlighter_p->lh_ranges;
	ranges.clear();
	const uint32 size = uint32(text.size());
	for (uint32 i = 0; i < list.tsl_count && i < list.tsl_capacity; ++i)
	{
		const struct TextEditorStyleRange &style = styles[i];
		// Ranges are trusted no further than the line.
		if (style.tsr_start >= size || style.tsr_length == 0)
		{
			continue;
		}
		QTextLayout::FormatRange range;
		range.start = int(style.tsr_start);
		range.length = int(std::min(style.tsr_length, size - style.tsr_start));
		range.format = GetFormat(highlighter_p, style.tsr_colour, style.tsr_flags);
		ranges.append(range);
	}
	QTextLayout *layout_p = block.layout();
	if (layout_p && ranges != layout_p->formats())
	{
		layout_p->setFormats(ranges);
		if (!in_edit_flag)
		{
			highlighter_p->lh_document_p->markContentsDirty(block.position(), block.length());
		}
	}
}

// A block whose text changed is styled anew. Its revision alone does not
// tell: the document counts revisions only while it keeps an undo history,
// which it does not while a whole text is being set.
void ForgetStyle(const QTextBlock &block)
{
	HighlightStamp *stamp_p = static_cast<HighlightStamp *>(block.userData());
	if (stamp_p)
	{
		stamp_p->hs_revision = -1;
	}
}

// An edit changed the text from `position` on: the states from its block on
// are stale, and the blocks it changed are styled now, before Qt lays them
// out. (Blocks inside a larger change are new blocks, without styles.)
void HandleEdit(LineHighlighter *highlighter_p, int position, int removed, int added)
{
	if (highlighter_p->lh_applying_flag || !highlighter_p->lh_document_p)
	{
		return;
	}
	QTextDocument *document_p = highlighter_p->lh_document_p;
	QTextBlock block = document_p->findBlock(position);
	if (!block.isValid())
	{
		block = document_p->lastBlock();
	}
	QTextBlock end_block = document_p->findBlock(position + added);
	if (!end_block.isValid())
	{
		end_block = document_p->lastBlock();
	}
	const int first = std::max(0, block.blockNumber());
	highlighter_p->lh_valid_blocks = std::min(highlighter_p->lh_valid_blocks, first);
	ForgetStyle(block);
	ForgetStyle(end_block);
	if (removed == 0 && added == 0)
	{
		return;
	}
	CheckRules(highlighter_p);
	// Only when the states up to the edit are at hand: an edit far below
	// what was ever shown is styled when it is painted.
	if (first - highlighter_p->lh_valid_blocks > S_EAGER_BLOCKS)
	{
		return;
	}
	const int last = std::min(end_block.blockNumber(), first + S_EAGER_BLOCKS - 1);
	highlighter_p->lh_applying_flag = true;
	AdvanceStates(highlighter_p, last);
	for (int number = first; block.isValid() && number <= last; ++number, block = block.next())
	{
		StyleBlock(highlighter_p, block, number, true);
	}
	highlighter_p->lh_applying_flag = false;
}

// Takes every style off the text (the highlighter is going).
void ClearStyles(QTextDocument *document_p)
{
	for (QTextBlock block = document_p->firstBlock(); block.isValid(); block = block.next())
	{
		if (!block.userData())
		{
			continue;
		}
		block.setUserData(nullptr);
		block.setUserState(-1);
		QTextLayout *layout_p = block.layout();
		if (layout_p && !layout_p->formats().isEmpty())
		{
			layout_p->clearFormats();
			document_p->markContentsDirty(block.position(), block.length());
		}
	}
}

} // namespace

LineHighlighter *CreateLineHighlighter(QPlainTextEdit *editor_p, const struct TextEditorHighlighter *hook_p)
{
	if (!hook_p || !hook_p->teh_ScanLine)
	{
		return nullptr;
	}
	LineHighlighter *highlighter_p = new LineHighlighter();
	highlighter_p->lh_editor_p = editor_p;
	highlighter_p->lh_document_p = editor_p->document();
	highlighter_p->lh_hook = *hook_p;
	highlighter_p->lh_valid_blocks = 0;
	highlighter_p->lh_generation = 0;
	highlighter_p->lh_rules = hook_p->teh_GetRules ? hook_p->teh_GetRules(hook_p->teh_data_p) : 0;
	highlighter_p->lh_applying_flag = false;
	ForgetFormats(highlighter_p);
	highlighter_p->lh_styles.resize(MUIV_TextEditor_MaxLineStyles);
	highlighter_p->lh_change_link = QObject::connect(editor_p->document(), &QTextDocument::contentsChange, editor_p,
		[highlighter_p](int position, int removed, int added) { HandleEdit(highlighter_p, position, removed, added); });
	// A text that is already there is styled from the top again.
	ClearStyles(editor_p->document());
	editor_p->viewport()->update();
	return highlighter_p;
}

void FreeLineHighlighter(LineHighlighter *highlighter_p, bool keep_styles_flag)
{
	if (!highlighter_p)
	{
		return;
	}
	QObject::disconnect(highlighter_p->lh_change_link);
	if (highlighter_p->lh_document_p && !keep_styles_flag)
	{
		highlighter_p->lh_applying_flag = true;
		ClearStyles(highlighter_p->lh_document_p);
	}
	if (highlighter_p->lh_editor_p)
	{
		highlighter_p->lh_editor_p->viewport()->update();
	}
	delete highlighter_p;
}

const struct TextEditorHighlighter *GetLineHighlighterHook(const LineHighlighter *highlighter_p)
{
	return highlighter_p ? &highlighter_p->lh_hook : nullptr;
}

bool IsLineHighlighting(const LineHighlighter *highlighter_p)
{
	return highlighter_p && highlighter_p->lh_applying_flag;
}

void RefreshLineStyles(LineHighlighter *highlighter_p)
{
	if (!highlighter_p || !highlighter_p->lh_editor_p)
	{
		return;
	}
	ForgetFormats(highlighter_p);
	++highlighter_p->lh_generation;
	highlighter_p->lh_editor_p->viewport()->update();
}

void RehighlightLines(LineHighlighter *highlighter_p)
{
	if (!highlighter_p || !highlighter_p->lh_editor_p)
	{
		return;
	}
	highlighter_p->lh_valid_blocks = 0;
	++highlighter_p->lh_generation;
	highlighter_p->lh_editor_p->viewport()->update();
}

void HighlightBlock(LineHighlighter *highlighter_p, const QTextBlock &block, int number)
{
	if (!highlighter_p || !highlighter_p->lh_document_p || !block.isValid())
	{
		return;
	}
	CheckRules(highlighter_p);
	highlighter_p->lh_applying_flag = true;
	AdvanceStates(highlighter_p, number);
	StyleBlock(highlighter_p, block, number, false);
	highlighter_p->lh_applying_flag = false;
}

void HighlightBlocks(LineHighlighter *highlighter_p, int first, int last)
{
	if (!highlighter_p || !highlighter_p->lh_document_p)
	{
		return;
	}
	QTextDocument *document_p = highlighter_p->lh_document_p;
	last = std::min(last, document_p->blockCount() - 1);
	first = std::max(first, 0);
	if (first > last)
	{
		return;
	}
	CheckRules(highlighter_p);
	highlighter_p->lh_applying_flag = true;
	AdvanceStates(highlighter_p, last);
	int number = first;
	for (QTextBlock block = document_p->findBlockByNumber(first); block.isValid() && number <= last; block = block.next())
	{
		StyleBlock(highlighter_p, block, number, false);
		++number;
	}
	highlighter_p->lh_applying_flag = false;
}
