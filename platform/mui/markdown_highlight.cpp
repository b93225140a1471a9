// Markdown highlighting for the text widget (see markdown_highlight.h).
//
// The scanner reads a line at a time, like a reader skimming the text: it is
// not a conforming Markdown parser and need not be, because nothing but the
// colours depends on it. What crosses lines is kept in a small state number:
// inside a fenced code block (with the fence's character and length), inside
// indented code, in a paragraph (where indentation continues the paragraph),
// in a list (where indentation continues the item), inside an HTML comment.
#include "markdown_highlight.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Line states. Fenced code is S_FENCE_FLAG | (tilde ? S_FENCE_TILDE : 0) | length.
const int S_STATE_BLANK = 0;
const int S_STATE_PARAGRAPH = 1;
const int S_STATE_LIST = 2;
const int S_STATE_LIST_BLANK = 3;
const int S_STATE_INDENTED_CODE = 4;
const int S_STATE_HTML_COMMENT = 5;
const int S_FENCE_FLAG = 0x100;
const int S_FENCE_TILDE = 0x80;
const int S_FENCE_LENGTH_MASK = 0x7F;

const int S_EMPHASIS_DEPTH = 4;

void AddSpan(QList<MarkdownSpan> *spans_p, int start, int length, int kind)
{
	if (spans_p && length > 0)
	{
		spans_p->append(MarkdownSpan{start, length, kind});
	}
}

bool IsSpace(QChar c)
{
	return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsBlank(const QString &line)
{
	for (QChar c : line)
	{
		if (!IsSpace(c) && c != QLatin1Char('\r'))
		{
			return false;
		}
	}
	return true;
}

// Leading white space in columns (tabs to the next multiple of four) and in
// characters.
void MeasureIndent(const QString &line, int *columns_p, int *chars_p)
{
	int columns = 0;
	int i = 0;
	for (; i < line.size(); ++i)
	{
		if (line[i] == QLatin1Char(' '))
		{
			++columns;
		}
		else if (line[i] == QLatin1Char('\t'))
		{
			columns += 4 - columns % 4;
		}
		else
		{
			break;
		}
	}
	*columns_p = columns;
	*chars_p = i;
}

int RunLength(const QString &text, int at, QChar c, int end)
{
	int n = 0;
	while (at + n < end && text[at + n] == c)
	{
		++n;
	}
	return n;
}

// ---- Inline --------------------------------------------------------------------

// Finds the end (exclusive) of an HTML tag, comment or autolink starting at
// '<', or -1. *kind_p says which; *open_comment_p is set when a comment runs
// past the end of the line.
int MatchAngle(const QString &text, int at, int end, int *kind_p, bool *open_comment_p)
{
	if (at + 1 >= end)
	{
		return -1;
	}
	if (text.mid(at, 4) == QLatin1String("<!--"))
	{
		int close = text.indexOf(QLatin1String("-->"), at + 4);
		*kind_p = MSK_HTML;
		if (close < 0 || close + 3 > end)
		{
			*open_comment_p = true;
			return end;
		}
		return close + 3;
	}
	QChar first = text[at + 1];
	int i = at + 1;
	if (first.isLetter())
	{
		// An autolink: a scheme of letters, digits, '+', '.', '-' and a ':',
		// then anything but spaces and angle brackets.
		int j = i;
		while (j < end && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('+') || text[j] == QLatin1Char('.') ||
			text[j] == QLatin1Char('-')))
		{
			++j;
		}
		if (j < end && text[j] == QLatin1Char(':') && j - i >= 2)
		{
			int k = j + 1;
			while (k < end && text[k] != QLatin1Char('>') && text[k] != QLatin1Char('<') && !IsSpace(text[k]))
			{
				++k;
			}
			if (k < end && text[k] == QLatin1Char('>'))
			{
				*kind_p = MSK_LINK;
				return k + 1;
			}
		}
		// An e-mail autolink.
		int at_sign = -1;
		int k = i;
		while (k < end && text[k] != QLatin1Char('>') && !IsSpace(text[k]) && text[k] != QLatin1Char('<'))
		{
			if (text[k] == QLatin1Char('@'))
			{
				at_sign = k;
			}
			++k;
		}
		if (at_sign > i && k < end && text[k] == QLatin1Char('>') && k > at_sign + 1)
		{
			*kind_p = MSK_LINK;
			return k + 1;
		}
	}
	else if (first == QLatin1Char('/') && at + 2 < end && text[at + 2].isLetter())
	{
		i = at + 2;
	}
	else
	{
		return -1;
	}
	// A tag: a name of letters, digits and '-', then attributes up to '>'
	// (quoted values may hold '>').
	if (!text[i].isLetter())
	{
		return -1;
	}
	while (i < end && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('-')))
	{
		++i;
	}
	if (i < end && !IsSpace(text[i]) && text[i] != QLatin1Char('>') && text[i] != QLatin1Char('/'))
	{
		return -1;
	}
	QChar quote;
	for (; i < end; ++i)
	{
		QChar c = text[i];
		if (!quote.isNull())
		{
			if (c == quote)
			{
				quote = QChar();
			}
		}
		else if (c == QLatin1Char('"') || c == QLatin1Char('\''))
		{
			quote = c;
		}
		else if (c == QLatin1Char('>'))
		{
			*kind_p = MSK_HTML;
			return i + 1;
		}
		else if (c == QLatin1Char('<'))
		{
			return -1;
		}
	}
	return -1;
}

// The end (exclusive) of the bracketed text starting at '[', or -1.
int MatchBracket(const QString &text, int at, int end, const QList<bool> &mask)
{
	int depth = 0;
	for (int i = at; i < end; ++i)
	{
		if (mask[i])
		{
			continue;
		}
		QChar c = text[i];
		if (c == QLatin1Char('\\'))
		{
			++i;
		}
		else if (c == QLatin1Char('['))
		{
			++depth;
		}
		else if (c == QLatin1Char(']'))
		{
			if (--depth == 0)
			{
				return i + 1;
			}
		}
	}
	return -1;
}

// The end (exclusive) of a link's target "(...)" or reference "[...]"
// starting at at, or -1.
int MatchTarget(const QString &text, int at, int end)
{
	if (at >= end)
	{
		return -1;
	}
	QChar open = text[at];
	QChar close;
	if (open == QLatin1Char('('))
	{
		close = QLatin1Char(')');
	}
	else if (open == QLatin1Char('['))
	{
		close = QLatin1Char(']');
	}
	else
	{
		return -1;
	}
	int depth = 0;
	for (int i = at; i < end; ++i)
	{
		QChar c = text[i];
		if (c == QLatin1Char('\\'))
		{
			++i;
		}
		else if (c == open)
		{
			++depth;
		}
		else if (c == close && --depth == 0)
		{
			return i + 1;
		}
	}
	return -1;
}

bool CanOpen(const QString &text, int at, int run, int end, QChar c)
{
	if (at + run >= end || text[at + run].isSpace())
	{
		return false;
	}
	// Underscores inside a word are part of the word.
	return c != QLatin1Char('_') || at == 0 || !text[at - 1].isLetterOrNumber();
}

bool CanClose(const QString &text, int at, int run, int end, QChar c)
{
	if (at == 0 || text[at - 1].isSpace())
	{
		return false;
	}
	return c != QLatin1Char('_') || at + run >= end || !text[at + run].isLetterOrNumber();
}

void ScanEmphasis(const QString &text, int from, int to, const QList<bool> &mask, QList<MarkdownSpan> *spans_p, int depth)
{
	if (depth > S_EMPHASIS_DEPTH)
	{
		return;
	}
	int i = from;
	while (i < to)
	{
		QChar c = text[i];
		if (mask[i])
		{
			++i;
			continue;
		}
		if (c == QLatin1Char('\\'))
		{
			i += 2;
			continue;
		}
		if (c != QLatin1Char('*') && c != QLatin1Char('_'))
		{
			++i;
			continue;
		}
		int run = RunLength(text, i, c, to);
		if (!CanOpen(text, i, run, to, c))
		{
			i += run;
			continue;
		}
		// The closer: a run of the same length (any run of three or more
		// closes one of three or more).
		int j = i + run;
		int closer = -1;
		int closer_run = 0;
		while (j < to)
		{
			if (mask[j] || text[j] != c)
			{
				j += (!mask[j] && text[j] == QLatin1Char('\\')) ? 2 : 1;
				continue;
			}
			int m = RunLength(text, j, c, to);
			if (CanClose(text, j, m, to, c) && (m == run || (run >= 3 && m >= 3)))
			{
				closer = j;
				closer_run = m;
				break;
			}
			j += m;
		}
		if (closer < 0)
		{
			i += run;
			continue;
		}
		int end = closer + closer_run;
		if (run >= 2)
		{
			AddSpan(spans_p, i, end - i, MSK_STRONG);
		}
		if (run == 1 || run >= 3)
		{
			AddSpan(spans_p, i, end - i, MSK_EMPHASIS);
		}
		ScanEmphasis(text, i + run, closer, mask, spans_p, depth + 1);
		i = end;
	}
}

// Code spans, HTML, autolinks, links and images, then emphasis outside the
// code, tags and link targets. Returns true when an HTML comment is left open.
bool ScanInline(const QString &text, int from, QList<MarkdownSpan> *spans_p)
{
	const int end = int(text.size());
	if (end - from > S_MARKDOWN_INLINE_LIMIT)
	{
		return false;
	}
	if (!spans_p)
	{
		// Only an open comment matters to the next line.
		int comment = text.indexOf(QLatin1String("<!--"), from);
		if (comment < 0)
		{
			return false;
		}
	}
	QList<bool> mask(end, false); // characters that are not Markdown
	bool open_comment_flag = false;
	for (int i = from; i < end; ++i)
	{
		QChar c = text[i];
		if (c == QLatin1Char('\\'))
		{
			++i;
			continue;
		}
		if (c == QLatin1Char('`'))
		{
			int run = RunLength(text, i, c, end);
			int j = i + run;
			int close = -1;
			while (j < end)
			{
				if (text[j] == QLatin1Char('`'))
				{
					int m = RunLength(text, j, c, end);
					if (m == run)
					{
						close = j;
						break;
					}
					j += m;
				}
				else
				{
					++j;
				}
			}
			if (close < 0)
			{
				i += run - 1;
				continue;
			}
			AddSpan(spans_p, i, close + run - i, MSK_INLINE_CODE);
			std::fill(mask.begin() + i, mask.begin() + close + run, true);
			i = close + run - 1;
			continue;
		}
		if (c == QLatin1Char('<'))
		{
			int kind = MSK_HTML;
			int close = MatchAngle(text, i, end, &kind, &open_comment_flag);
			if (close > i)
			{
				AddSpan(spans_p, i, close - i, kind);
				std::fill(mask.begin() + i, mask.begin() + close, true);
				i = close - 1;
			}
		}
	}
	if (!spans_p)
	{
		return open_comment_flag;
	}
	for (int i = from; i < end; ++i)
	{
		if (mask[i])
		{
			continue;
		}
		QChar c = text[i];
		if (c == QLatin1Char('\\'))
		{
			++i;
			continue;
		}
		bool image_flag = c == QLatin1Char('!') && i + 1 < end && text[i + 1] == QLatin1Char('[') && !mask[i + 1];
		if (c != QLatin1Char('[') && !image_flag)
		{
			continue;
		}
		int open = image_flag ? i + 1 : i;
		int label_end = MatchBracket(text, open, end, mask);
		if (label_end < 0)
		{
			continue;
		}
		int target_end = MatchTarget(text, label_end, end);
		// A task marker or a bare "[text]" is not a link.
		if (target_end < 0)
		{
			continue;
		}
		AddSpan(spans_p, i, target_end - i, image_flag ? MSK_IMAGE : MSK_LINK);
		// The target is no Markdown; the link's text may carry emphasis.
		std::fill(mask.begin() + label_end, mask.begin() + target_end, true);
		i = target_end - 1;
	}
	ScanEmphasis(text, from, end, mask, spans_p, 0);
	return open_comment_flag;
}

// ---- Blocks ----------------------------------------------------------------------

// A fence of three or more backticks or tildes at at; its length, or 0.
int FenceLength(const QString &line, int at, QChar *char_p)
{
	if (at >= line.size() || (line[at] != QLatin1Char('`') && line[at] != QLatin1Char('~')))
	{
		return 0;
	}
	QChar c = line[at];
	int run = RunLength(line, at, c, int(line.size()));
	if (run < 3)
	{
		return 0;
	}
	// A backtick fence's info string holds no backtick.
	if (c == QLatin1Char('`') && line.indexOf(QLatin1Char('`'), at + run) >= 0)
	{
		return 0;
	}
	*char_p = c;
	return run;
}

bool IsRule(const QString &line, int at)
{
	QChar c = line[at];
	if (c != QLatin1Char('*') && c != QLatin1Char('-') && c != QLatin1Char('_'))
	{
		return false;
	}
	int count = 0;
	for (int i = at; i < line.size(); ++i)
	{
		if (line[i] == c)
		{
			++count;
		}
		else if (!IsSpace(line[i]) && line[i] != QLatin1Char('\r'))
		{
			return false;
		}
	}
	return count >= 3;
}

// A setext underline: only '=' or only '-' (trailing spaces allowed).
bool IsSetextUnderline(const QString &line, int at)
{
	QChar c = line[at];
	if (c != QLatin1Char('=') && c != QLatin1Char('-'))
	{
		return false;
	}
	int i = at + RunLength(line, at, c, int(line.size()));
	for (; i < line.size(); ++i)
	{
		if (!IsSpace(line[i]) && line[i] != QLatin1Char('\r'))
		{
			return false;
		}
	}
	return true;
}

// The end of a list marker at at (marker and its following space), or -1.
int ListMarkerEnd(const QString &line, int at, int *marker_length_p)
{
	const int size = int(line.size());
	QChar c = line[at];
	int i = at;
	if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('*'))
	{
		i = at + 1;
	}
	else if (c.isDigit())
	{
		while (i < size && i - at < 9 && line[i].isDigit())
		{
			++i;
		}
		if (i >= size || (line[i] != QLatin1Char('.') && line[i] != QLatin1Char(')')))
		{
			return -1;
		}
		++i;
	}
	else
	{
		return -1;
	}
	if (i < size && !IsSpace(line[i]))
	{
		return -1;
	}
	*marker_length_p = i - at;
	return i;
}

// A line's content after its indentation and quote markers.
int ScanContent(const QString &line, int at, int previous_state, QList<MarkdownSpan> *spans_p, bool in_quote_flag)
{
	const int size = int(line.size());
	QChar fence_char;
	int fence = in_quote_flag ? 0 : FenceLength(line, at, &fence_char);
	if (fence > 0)
	{
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		return S_FENCE_FLAG | (fence_char == QLatin1Char('~') ? S_FENCE_TILDE : 0) | std::min(fence, S_FENCE_LENGTH_MASK);
	}
	if (line[at] == QLatin1Char('#'))
	{
		int level = RunLength(line, at, QLatin1Char('#'), size);
		if (level <= 6 && (at + level >= size || IsSpace(line[at + level]) || line[at + level] == QLatin1Char('\r')))
		{
			AddSpan(spans_p, at, size - at, MSK_HEADING);
			ScanInline(line, at + level, spans_p);
			return S_STATE_BLANK;
		}
	}
	// After a paragraph line, "---" and "===" underline it as a heading.
	if (previous_state == S_STATE_PARAGRAPH && !in_quote_flag && IsSetextUnderline(line, at))
	{
		AddSpan(spans_p, at, size - at, MSK_HEADING);
		return S_STATE_BLANK;
	}
	if (IsRule(line, at))
	{
		AddSpan(spans_p, at, size - at, MSK_RULE);
		return S_STATE_BLANK;
	}
	if (line[at] == QLatin1Char('>'))
	{
		int i = at;
		while (i < size && line[i] == QLatin1Char('>'))
		{
			int start = i;
			++i;
			if (i < size && IsSpace(line[i]))
			{
				++i;
			}
			AddSpan(spans_p, start, 1, MSK_QUOTE);
			while (i < size && line[i] == QLatin1Char(' '))
			{
				++i;
			}
		}
		if (i >= size || IsBlank(line.mid(i)))
		{
			return S_STATE_PARAGRAPH;
		}
		ScanContent(line, i, S_STATE_BLANK, spans_p, true);
		return S_STATE_PARAGRAPH;
	}
	int marker_length = 0;
	int content = ListMarkerEnd(line, at, &marker_length);
	if (content >= 0)
	{
		AddSpan(spans_p, at, marker_length, MSK_LIST_MARKER);
		int i = content;
		while (i < size && IsSpace(line[i]))
		{
			++i;
		}
		if (i + 2 < size && line[i] == QLatin1Char('[') && line[i + 2] == QLatin1Char(']') &&
			(line[i + 1] == QLatin1Char(' ') || line[i + 1] == QLatin1Char('x') || line[i + 1] == QLatin1Char('X')) &&
			(i + 3 >= size || IsSpace(line[i + 3])))
		{
			AddSpan(spans_p, i, 3, MSK_TASK_MARKER);
			i += 3;
		}
		bool open_comment_flag = ScanInline(line, i, spans_p);
		return open_comment_flag ? S_STATE_HTML_COMMENT : S_STATE_LIST;
	}
	bool open_comment_flag = ScanInline(line, at, spans_p);
	if (open_comment_flag)
	{
		return S_STATE_HTML_COMMENT;
	}
	return previous_state == S_STATE_LIST ? S_STATE_LIST : S_STATE_PARAGRAPH;
}

// ---- Colours -------------------------------------------------------------------------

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

int ScanMarkdownLine(const QString &line, int previous_state, QList<MarkdownSpan> *spans_p)
{
	const int size = int(line.size());
	if (previous_state & S_FENCE_FLAG)
	{
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		int columns = 0;
		int chars = 0;
		MeasureIndent(line, &columns, &chars);
		QChar fence_char;
		int fence = columns < 4 ? FenceLength(line, chars, &fence_char) : 0;
		QChar open_char = (previous_state & S_FENCE_TILDE) ? QLatin1Char('~') : QLatin1Char('`');
		if (fence >= (previous_state & S_FENCE_LENGTH_MASK) && fence_char == open_char &&
			IsBlank(line.mid(chars + fence)))
		{
			return S_STATE_BLANK;
		}
		return previous_state;
	}
	if (previous_state == S_STATE_HTML_COMMENT)
	{
		int close = line.indexOf(QLatin1String("-->"));
		if (close < 0)
		{
			AddSpan(spans_p, 0, size, MSK_HTML);
			return S_STATE_HTML_COMMENT;
		}
		AddSpan(spans_p, 0, close + 3, MSK_HTML);
		return ScanInline(line, close + 3, spans_p) ? S_STATE_HTML_COMMENT : S_STATE_PARAGRAPH;
	}
	if (IsBlank(line))
	{
		return (previous_state == S_STATE_LIST || previous_state == S_STATE_LIST_BLANK) ? S_STATE_LIST_BLANK : S_STATE_BLANK;
	}
	int columns = 0;
	int chars = 0;
	MeasureIndent(line, &columns, &chars);
	bool in_list_flag = previous_state == S_STATE_LIST || previous_state == S_STATE_LIST_BLANK;
	if (columns >= 4 && !in_list_flag)
	{
		if (previous_state == S_STATE_PARAGRAPH)
		{
			// Indentation continues a paragraph.
			return ScanInline(line, chars, spans_p) ? S_STATE_HTML_COMMENT : S_STATE_PARAGRAPH;
		}
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		return S_STATE_INDENTED_CODE;
	}
	if (in_list_flag && columns == 0 && previous_state == S_STATE_LIST_BLANK)
	{
		// Back at the margin after a blank line: the list has ended.
		previous_state = S_STATE_BLANK;
	}
	int state = ScanContent(line, chars, in_list_flag && columns > 0 ? S_STATE_LIST : previous_state, spans_p, false);
	if (in_list_flag && columns > 0 && (state == S_STATE_PARAGRAPH || state == S_STATE_BLANK))
	{
		// Indented content belongs to the list item.
		return S_STATE_LIST;
	}
	return state;
}

bool IsMarkdownSetextTitle(int state_after_line, const QString &next_line)
{
	if (state_after_line != S_STATE_PARAGRAPH || IsBlank(next_line))
	{
		return false;
	}
	int columns = 0;
	int chars = 0;
	MeasureIndent(next_line, &columns, &chars);
	return columns < 4 && IsSetextUnderline(next_line, chars);
}

void MakeMarkdownFormats(const QPalette &palette, QTextCharFormat formats[MSK_COUNT])
{
	const QColor text = palette.color(QPalette::Text);
	const QColor base = palette.color(QPalette::Base);
	const bool dark_flag = base.lightness() < text.lightness();
	const QColor code_background = Mix(base, text, dark_flag ? 0.10 : 0.06);
	const QColor muted = Mix(text, base, 0.45);
	for (int i = 0; i < MSK_COUNT; ++i)
	{
		formats[i] = QTextCharFormat();
	}
	formats[MSK_HEADING].setForeground(Hue(palette, 215, dark_flag));
	formats[MSK_HEADING].setFontWeight(QFont::Bold);
	formats[MSK_EMPHASIS].setFontItalic(true);
	formats[MSK_STRONG].setFontWeight(QFont::Bold);
	formats[MSK_INLINE_CODE].setForeground(Hue(palette, 135, dark_flag));
	formats[MSK_INLINE_CODE].setBackground(code_background);
	formats[MSK_CODE_BLOCK].setForeground(Hue(palette, 135, dark_flag));
	formats[MSK_CODE_BLOCK].setBackground(code_background);
	formats[MSK_LINK].setForeground(Hue(palette, 195, dark_flag));
	formats[MSK_LINK].setFontUnderline(true);
	formats[MSK_IMAGE].setForeground(Hue(palette, 285, dark_flag));
	formats[MSK_IMAGE].setFontUnderline(true);
	formats[MSK_QUOTE].setForeground(Hue(palette, 30, dark_flag));
	formats[MSK_QUOTE].setFontWeight(QFont::Bold);
	formats[MSK_LIST_MARKER].setForeground(Hue(palette, 5, dark_flag));
	formats[MSK_LIST_MARKER].setFontWeight(QFont::Bold);
	formats[MSK_TASK_MARKER].setForeground(Hue(palette, 5, dark_flag));
	formats[MSK_TASK_MARKER].setFontWeight(QFont::Bold);
	formats[MSK_RULE].setForeground(muted);
	formats[MSK_HTML].setForeground(Hue(palette, 330, dark_flag));
}

// ---- The highlighter --------------------------------------------------------------------

namespace {

// What a block was last formatted for.
class HighlightStamp : public QTextBlockUserData
{
public:
	int hs_revision = -1;
	int hs_previous_state = -1;
	int hs_generation = -1;
	bool hs_title_flag = false; // the line below underlines this one
};

} // namespace

struct MarkdownHighlighter
{
	QPointer<QPlainTextEdit> mh_editor_p;
	QPointer<QTextDocument> mh_document_p;
	QMetaObject::Connection mh_change_link;
	int mh_valid_blocks;        // blocks 0..mh_valid_blocks-1 hold their end state
	int mh_generation;          // bumped when the colours change
	bool mh_applying_flag;
	QTextCharFormat mh_formats[MSK_COUNT];
};

MarkdownHighlighter *CreateMarkdownHighlighter(QPlainTextEdit *editor_p)
{
	MarkdownHighlighter *highlighter_p = new MarkdownHighlighter();
	highlighter_p->mh_editor_p = editor_p;
	highlighter_p->mh_document_p = editor_p->document();
	highlighter_p->mh_valid_blocks = 0;
	highlighter_p->mh_generation = 0;
	highlighter_p->mh_applying_flag = false;
	MakeMarkdownFormats(editor_p->palette(), highlighter_p->mh_formats);
	highlighter_p->mh_change_link = QObject::connect(editor_p->document(), &QTextDocument::contentsChange, editor_p,
		[highlighter_p](int position, int, int)
		{
			if (highlighter_p->mh_applying_flag || !highlighter_p->mh_document_p)
			{
				return;
			}
			// Line states from the changed block on must be worked out again.
			int block = highlighter_p->mh_document_p->findBlock(position).blockNumber();
			highlighter_p->mh_valid_blocks = std::min(highlighter_p->mh_valid_blocks, std::max(0, block));
		});
	return highlighter_p;
}

void FreeMarkdownHighlighter(MarkdownHighlighter *highlighter_p)
{
	if (!highlighter_p)
	{
		return;
	}
	QObject::disconnect(highlighter_p->mh_change_link);
	delete highlighter_p;
}

bool IsMarkdownHighlighting(const MarkdownHighlighter *highlighter_p)
{
	return highlighter_p && highlighter_p->mh_applying_flag;
}

void RefreshMarkdownFormats(MarkdownHighlighter *highlighter_p)
{
	if (!highlighter_p || !highlighter_p->mh_editor_p)
	{
		return;
	}
	MakeMarkdownFormats(highlighter_p->mh_editor_p->palette(), highlighter_p->mh_formats);
	++highlighter_p->mh_generation;
	highlighter_p->mh_editor_p->viewport()->update();
}

void HighlightMarkdownBlocks(MarkdownHighlighter *highlighter_p, int first, int last)
{
	if (!highlighter_p || !highlighter_p->mh_document_p)
	{
		return;
	}
	QTextDocument *document_p = highlighter_p->mh_document_p;
	last = std::min(last, document_p->blockCount() - 1);
	first = std::max(first, 0);
	if (first > last)
	{
		return;
	}
	// Line states up to the last block to format. The blocks are counted
	// rather than asked for their numbers: a block works its number out
	// from the document's tree, which over 17,000 lines took 1.7 ms.
	QTextBlock block = document_p->findBlockByNumber(highlighter_p->mh_valid_blocks);
	int state = highlighter_p->mh_valid_blocks > 0 ? block.previous().userState() : S_MARKDOWN_START_STATE;
	while (block.isValid() && highlighter_p->mh_valid_blocks <= last)
	{
		state = ScanMarkdownLine(block.text(), state, nullptr);
		block.setUserState(state);
		block = block.next();
		++highlighter_p->mh_valid_blocks;
	}

	highlighter_p->mh_applying_flag = true;
	QList<MarkdownSpan> spans;
	QList<QTextLayout::FormatRange> ranges;
	for (block = document_p->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last; block = block.next())
	{
		int previous_state = block.blockNumber() > 0 ? block.previous().userState() : S_MARKDOWN_START_STATE;
		// A title underlined by the next line ("===" or "---") depends on
		// that line too. Only a paragraph line can be one, and only then is
		// the next line's text (a copy) fetched.
		const QTextBlock next = block.next();
		const bool title_flag = next.isValid() && block.userState() == S_STATE_PARAGRAPH &&
			IsMarkdownSetextTitle(block.userState(), next.text());
		HighlightStamp *stamp_p = static_cast<HighlightStamp *>(block.userData());
		if (stamp_p && stamp_p->hs_revision == block.revision() && stamp_p->hs_previous_state == previous_state &&
			stamp_p->hs_generation == highlighter_p->mh_generation && stamp_p->hs_title_flag == title_flag)
		{
			continue;
		}
		if (!stamp_p)
		{
			stamp_p = new HighlightStamp();
			block.setUserData(stamp_p); // the block owns it
		}
		stamp_p->hs_revision = block.revision();
		stamp_p->hs_previous_state = previous_state;
		stamp_p->hs_generation = highlighter_p->mh_generation;
		stamp_p->hs_title_flag = title_flag;

		// Each call of text() copies the line out of the document.
		const QString text = block.text();
		spans.clear();
		if (title_flag)
		{
			AddSpan(&spans, 0, int(text.size()), MSK_HEADING);
		}
		ScanMarkdownLine(text, previous_state, &spans);
		ranges.clear();
		for (const MarkdownSpan &span : spans)
		{
			QTextLayout::FormatRange range;
			range.start = span.ms_start;
			range.length = span.ms_length;
			range.format = highlighter_p->mh_formats[span.ms_kind];
			ranges.append(range);
		}
		QTextLayout *layout_p = block.layout();
		if (layout_p && (ranges != layout_p->formats()))
		{
			layout_p->setFormats(ranges);
			document_p->markContentsDirty(block.position(), block.length());
		}
	}
	highlighter_p->mh_applying_flag = false;
}
