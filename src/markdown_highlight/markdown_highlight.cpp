// The Markdown line scanner (see markdown_highlight_internal.h).
//
// What crosses lines is kept in a small state number: inside a fenced code
// block (with the fence's character and length), inside indented code, in a
// paragraph (where indentation continues the paragraph, and the line below
// can make the line a title or a table's header), in a list (where
// indentation continues the item), inside an HTML comment, in a table.
//
// Every pass over a line is linear in its length: code spans, maths spans and
// links are matched through tables worked out in one sweep (the next run of
// backticks of a length, the bracket that closes a bracket), emphasis through
// the list of delimiter runs, each run looked at once; the one search that a
// sweep cannot settle, the end of an HTML tag, shares a budget proportional to
// the line and gives up when it is spent.
#include "markdown_highlight_internal.h"

#include "platform/mui.h"
#include "prefs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

typedef char16_t Unit;

// Line states. Fenced code is S_FENCE_FLAG | (tilde ? S_FENCE_TILDE : 0) | length.
const int32 S_STATE_BLANK = 0;
const int32 S_STATE_PARAGRAPH = 1 | MUIF_TextEditor_State_LookAhead;
const int32 S_STATE_LIST = 2;
const int32 S_STATE_LIST_BLANK = 3;
const int32 S_STATE_INDENTED_CODE = 4;
const int32 S_STATE_HTML_COMMENT = 5;
const int32 S_STATE_TABLE = 6;
const int32 S_FENCE_FLAG = 0x100;
const int32 S_FENCE_TILDE = 0x80;
const int32 S_FENCE_LENGTH_MASK = 0x7F;

const int S_EMPHASIS_DEPTH = 4;

struct LineText
{
	const Unit *lt_text_p;
	int32 lt_size;  // the whole line
	int32 lt_limit; // inline constructs are looked for before this
};

void AddSpan(MarkdownSpanList *spans_p, int32 start, int32 length, uint32 kind)
{
	if (!spans_p || length <= 0)
	{
		return;
	}
	if (spans_p->msl_count > 0)
	{
		MarkdownSpan &last = spans_p->msl_spans_p[spans_p->msl_count - 1];
		if (last.ms_kind == kind && last.ms_start + last.ms_length == uint32(start))
		{
			last.ms_length += uint32(length);
			return;
		}
	}
	if (spans_p->msl_count < spans_p->msl_capacity)
	{
		spans_p->msl_spans_p[spans_p->msl_count++] = MarkdownSpan{uint32(start), uint32(length), kind};
	}
}

// ---- Characters ------------------------------------------------------------

bool IsSpaceOrTab(Unit c)
{
	return c == u' ' || c == u'\t';
}

// Unicode white space: the separators and the ASCII controls that space.
bool IsWhitespace(Unit c)
{
	if (c < 0x80)
	{
		return c == u' ' || (c >= 0x09 && c <= 0x0D);
	}
	return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
		c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsAsciiLetter(Unit c)
{
	return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(Unit c)
{
	return c >= u'0' && c <= u'9';
}

bool IsAsciiLetterOrDigit(Unit c)
{
	return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// Punctuation and symbols outside ASCII that commonly stand next to words.
bool IsWidePunctuation(Unit c)
{
	return (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 && c != 0xBA &&
			   (c < 0xBC || c > 0xBE)) ||
		c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
		(c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || (c >= 0xFF01 && c <= 0xFF0F);
}

// A letter or digit of a word: ASCII ones, and every character beyond ASCII
// that is neither white space, punctuation nor half of a surrogate pair.
bool IsWordCharacter(Unit c)
{
	if (c < 0x80)
	{
		return IsAsciiLetterOrDigit(c);
	}
	return !IsWhitespace(c) && !IsWidePunctuation(c) && (c < 0xD800 || c > 0xDFFF);
}

bool IsBlankFrom(const LineText &line, int32 from)
{
	for (int32 i = from; i < line.lt_size; ++i)
	{
		Unit c = line.lt_text_p[i];
		if (!IsSpaceOrTab(c) && c != u'\r')
		{
			return false;
		}
	}
	return true;
}

// Leading white space in columns (tabs to the next multiple of four) and in
// code units.
void MeasureIndent(const LineText &line, int32 *columns_p, int32 *chars_p)
{
	int32 columns = 0;
	int32 i = 0;
	for (; i < line.lt_size; ++i)
	{
		if (line.lt_text_p[i] == u' ')
		{
			++columns;
		}
		else if (line.lt_text_p[i] == u'\t')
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

int32 RunLength(const Unit *text_p, int32 at, Unit c, int32 end)
{
	int32 n = 0;
	while (at + n < end && text_p[at + n] == c)
	{
		++n;
	}
	return n;
}

// The first occurrence of "-->" at or after from, or -1.
int32 FindCommentEnd(const LineText &line, int32 from)
{
	const Unit *t = line.lt_text_p;
	for (int32 i = from; i + 2 < line.lt_size; ++i)
	{
		if (t[i] == u'-' && t[i + 1] == u'-' && t[i + 2] == u'>')
		{
			return i;
		}
	}
	return -1;
}

bool StartsComment(const LineText &line, int32 at)
{
	const Unit *t = line.lt_text_p;
	return at + 3 < line.lt_size && t[at] == u'<' && t[at + 1] == u'!' && t[at + 2] == u'-' && t[at + 3] == u'-';
}

// ---- Work space ----------------------------------------------------------------

// A run of backticks or dollars, with the next run of the same length and
// of one less (for an opener whose first character was escaped).
struct MarkRun
{
	int32 mr_start;
	int32 mr_length;
	int32 mr_next_same;
	int32 mr_next_shorter;
};

// A run of emphasis (or strike-through) characters.
struct DelimiterRun
{
	int32 dr_start;
	int32 dr_length;
	Unit dr_char;
	bool dr_open_flag;
	bool dr_close_flag;
	int32 dr_closer; // the first run after it that can close it, or -1
};

// Reused from line to line, so that reading a line allocates nothing once
// the buffers have grown to the longest line read.
struct ScanSpace
{
	std::vector<uint8_t> ss_mask;       // characters that are not Markdown
	std::vector<int32> ss_label_match;  // '[' -> its ']' (masked characters left out), or -1
	std::vector<int32> ss_target_match; // '(' -> ')' and '[' -> ']' (all characters), or -1
	std::vector<int32> ss_stack;
	std::vector<int32> ss_second_stack;
	std::vector<int32> ss_last_of_length;
	std::vector<MarkRun> ss_code_runs;
	std::vector<MarkRun> ss_maths_runs;
	std::vector<DelimiterRun> ss_delimiters;
};

ScanSpace &GetScanSpace()
{
	static thread_local ScanSpace s_space;
	return s_space;
}

// Fills in mr_next_same and mr_next_shorter, right to left.
void LinkMarkRuns(std::vector<MarkRun> &runs, std::vector<int32> &last_of_length)
{
	int32 longest = 0;
	for (const MarkRun &run : runs)
	{
		longest = std::max(longest, run.mr_length);
	}
	last_of_length.assign(size_t(longest) + 1, -1);
	for (int32 r = int32(runs.size()) - 1; r >= 0; --r)
	{
		MarkRun &run = runs[size_t(r)];
		run.mr_next_same = last_of_length[size_t(run.mr_length)];
		run.mr_next_shorter = run.mr_length >= 2 ? last_of_length[size_t(run.mr_length - 1)] : -1;
		last_of_length[size_t(run.mr_length)] = r;
	}
}

// ---- Inline ----------------------------------------------------------------------

struct InlineScan
{
	LineText is_line;
	int32 is_from;
	int32 is_end;
	uint32 is_options;
	bool is_html_flag; // raw HTML counts on this line
	int64_t is_budget; // steps left for searching the ends of tags
	MarkdownSpanList *is_spans_p;
};

// Spans never reach past the end of what is read.
void AddInlineSpan(InlineScan *scan_p, int32 start, int32 end, uint32 kind)
{
	AddSpan(scan_p->is_spans_p, start, std::min(end, scan_p->is_end) - start, kind);
}

// The end (exclusive) of an autolink, an HTML tag or an HTML comment that
// starts with the '<' at at, or -1. *kind_p says which; *open_comment_p is
// set when a comment runs past the end of the line.
int32 MatchAngle(InlineScan *scan_p, int32 at, uint32 *kind_p, bool *open_comment_p)
{
	const Unit *t = scan_p->is_line.lt_text_p;
	const int32 end = scan_p->is_end;
	if (at + 1 >= end)
	{
		return -1;
	}
	if (StartsComment(scan_p->is_line, at))
	{
		if (!scan_p->is_html_flag)
		{
			return -1;
		}
		*kind_p = MSK_HTML;
		// The comment may close beyond what is read; only an unclosed one
		// carries over to the next line.
		int32 close = FindCommentEnd(scan_p->is_line, at + 4);
		if (close < 0)
		{
			*open_comment_p = true;
			return end;
		}
		return close + 3;
	}
	Unit first = t[at + 1];
	int32 i = at + 1;
	if (IsAsciiLetter(first))
	{
		// An autolink: a scheme of letters, digits, '+', '.', '-' and a ':',
		// then anything but spaces and angle brackets.
		int32 j = i;
		while (j < end && (IsAsciiLetterOrDigit(t[j]) || t[j] == u'+' || t[j] == u'.' || t[j] == u'-'))
		{
			++j;
		}
		scan_p->is_budget -= j - i;
		if (j < end && t[j] == u':' && j - i >= 2)
		{
			int32 k = j + 1;
			while (k < end && t[k] != u'>' && t[k] != u'<' && !IsWhitespace(t[k]))
			{
				++k;
			}
			scan_p->is_budget -= k - j;
			if (k < end && t[k] == u'>')
			{
				*kind_p = MSK_LINK;
				return k + 1;
			}
		}
		// An e-mail autolink.
		int32 at_sign = -1;
		int32 k = i;
		while (k < end && t[k] != u'>' && !IsWhitespace(t[k]) && t[k] != u'<')
		{
			if (t[k] == u'@')
			{
				at_sign = k;
			}
			++k;
		}
		scan_p->is_budget -= k - i;
		if (at_sign > i && k < end && t[k] == u'>' && k > at_sign + 1)
		{
			*kind_p = MSK_LINK;
			return k + 1;
		}
	}
	else if (first == u'/' && at + 2 < end && IsAsciiLetter(t[at + 2]))
	{
		i = at + 2;
	}
	else
	{
		return -1;
	}
	if (!scan_p->is_html_flag || scan_p->is_budget <= 0)
	{
		return -1;
	}
	// A tag: a name of letters, digits and '-', then attributes up to '>'
	// (quoted values may hold '>').
	const int32 start = i;
	while (i < end && (IsAsciiLetterOrDigit(t[i]) || t[i] == u'-'))
	{
		++i;
	}
	if (i < end && !IsSpaceOrTab(t[i]) && t[i] != u'>' && t[i] != u'/')
	{
		scan_p->is_budget -= i - start;
		return -1;
	}
	Unit quote = 0;
	int32 result = -1;
	for (; i < end; ++i)
	{
		Unit c = t[i];
		if (quote)
		{
			if (c == quote)
			{
				quote = 0;
			}
		}
		else if (c == u'"' || c == u'\'')
		{
			quote = c;
		}
		else if (c == u'>')
		{
			*kind_p = MSK_HTML;
			result = i + 1;
			break;
		}
		else if (c == u'<')
		{
			break;
		}
	}
	scan_p->is_budget -= i - start;
	return result;
}

// Code spans, maths spans, autolinks and raw HTML, left to right: whichever
// starts first wins, and what it covers is no Markdown. Returns true when an
// HTML comment is left open.
bool ScanLiterals(InlineScan *scan_p, std::vector<uint8_t> &mask)
{
	ScanSpace &space = GetScanSpace();
	const Unit *t = scan_p->is_line.lt_text_p;
	const int32 from = scan_p->is_from;
	const int32 end = scan_p->is_end;
	const bool maths_flag = (scan_p->is_options & MHO_LATEX_MATHS) != 0;

	// The runs of backticks (closers are whole runs, escapes or not) and of
	// one or two unescaped dollars.
	std::vector<MarkRun> &code_runs = space.ss_code_runs;
	std::vector<MarkRun> &maths_runs = space.ss_maths_runs;
	code_runs.clear();
	maths_runs.clear();
	for (int32 i = from; i < end;)
	{
		if (t[i] == u'`')
		{
			int32 run = RunLength(t, i, u'`', end);
			code_runs.push_back(MarkRun{i, run, -1, -1});
			i += run;
		}
		else
		{
			++i;
		}
	}
	for (int32 i = from; maths_flag && i < end;)
	{
		if (t[i] == u'\\')
		{
			i += 2;
		}
		else if (t[i] == u'$')
		{
			int32 run = RunLength(t, i, u'$', end);
			if (run <= 2)
			{
				maths_runs.push_back(MarkRun{i, run, -1, -1});
			}
			i += run;
		}
		else
		{
			++i;
		}
	}
	LinkMarkRuns(code_runs, space.ss_last_of_length);
	LinkMarkRuns(maths_runs, space.ss_last_of_length);

	bool open_comment_flag = false;
	size_t code_run = 0;
	size_t maths_run = 0;
	for (int32 i = from; i < end; ++i)
	{
		Unit c = t[i];
		if (c == u'\\')
		{
			++i;
			continue;
		}
		if (c == u'`' || (c == u'$' && maths_flag))
		{
			std::vector<MarkRun> &runs = c == u'`' ? code_runs : maths_runs;
			size_t &index = c == u'`' ? code_run : maths_run;
			while (index < runs.size() && runs[index].mr_start + runs[index].mr_length <= i)
			{
				++index;
			}
			if (index >= runs.size() || runs[index].mr_start > i)
			{
				continue; // three or more dollars: no maths
			}
			const MarkRun &run = runs[index];
			const int32 run_end = run.mr_start + run.mr_length;
			const int32 length = run_end - i;
			int32 closer = -1;
			if (length == run.mr_length)
			{
				closer = run.mr_next_same;
			}
			else if (length == run.mr_length - 1)
			{
				closer = run.mr_next_shorter;
			}
			if (closer < 0)
			{
				i = run_end - 1;
				continue;
			}
			const int32 close_end = runs[size_t(closer)].mr_start + length;
			AddInlineSpan(scan_p, i, close_end, c == u'`' ? MSK_INLINE_CODE : MSK_MATHS);
			std::fill(mask.begin() + i, mask.begin() + close_end, 1);
			i = close_end - 1;
			continue;
		}
		if (c == u'<')
		{
			uint32 kind = MSK_HTML;
			int32 close = MatchAngle(scan_p, i, &kind, &open_comment_flag);
			if (close > i)
			{
				AddInlineSpan(scan_p, i, close, kind);
				int32 masked_end = std::min(close, end);
				std::fill(mask.begin() + i, mask.begin() + masked_end, 1);
				i = masked_end - 1;
			}
		}
	}
	return open_comment_flag;
}

// Links and images: "[text](target)", "[text][ref]" and their "!" forms. The
// brackets and parentheses are matched in one sweep each: a label's brackets
// leave out code and HTML, a target's do not.
void ScanLinks(InlineScan *scan_p, std::vector<uint8_t> &mask)
{
	ScanSpace &space = GetScanSpace();
	const Unit *t = scan_p->is_line.lt_text_p;
	const int32 from = scan_p->is_from;
	const int32 end = scan_p->is_end;
	std::vector<int32> &label_match = space.ss_label_match;
	std::vector<int32> &target_match = space.ss_target_match;
	label_match.assign(size_t(end), -1);
	target_match.assign(size_t(end), -1);

	std::vector<int32> &stack = space.ss_stack;
	stack.clear();
	for (int32 i = from; i < end; ++i)
	{
		if (mask[size_t(i)])
		{
			continue;
		}
		if (t[i] == u'\\')
		{
			++i;
		}
		else if (t[i] == u'[')
		{
			stack.push_back(i);
		}
		else if (t[i] == u']' && !stack.empty())
		{
			label_match[size_t(stack.back())] = i;
			stack.pop_back();
		}
	}
	std::vector<int32> &parentheses = space.ss_second_stack;
	stack.clear();
	parentheses.clear();
	for (int32 i = from; i < end; ++i)
	{
		Unit c = t[i];
		if (c == u'\\')
		{
			++i;
		}
		else if (c == u'[')
		{
			stack.push_back(i);
		}
		else if (c == u'(')
		{
			parentheses.push_back(i);
		}
		else if (c == u']' && !stack.empty())
		{
			target_match[size_t(stack.back())] = i;
			stack.pop_back();
		}
		else if (c == u')' && !parentheses.empty())
		{
			target_match[size_t(parentheses.back())] = i;
			parentheses.pop_back();
		}
	}

	for (int32 i = from; i < end; ++i)
	{
		if (mask[size_t(i)])
		{
			continue;
		}
		Unit c = t[i];
		if (c == u'\\')
		{
			++i;
			continue;
		}
		bool image_flag = c == u'!' && i + 1 < end && t[i + 1] == u'[' && !mask[size_t(i + 1)];
		if (c != u'[' && !image_flag)
		{
			continue;
		}
		int32 open = image_flag ? i + 1 : i;
		int32 label_close = label_match[size_t(open)];
		if (label_close < 0 || label_close + 1 >= end)
		{
			continue;
		}
		int32 label_end = label_close + 1;
		// A task marker or a bare "[text]" is not a link.
		if (t[label_end] != u'(' && t[label_end] != u'[')
		{
			continue;
		}
		int32 target_close = target_match[size_t(label_end)];
		if (target_close < 0)
		{
			continue;
		}
		int32 target_end = target_close + 1;
		AddInlineSpan(scan_p, i, target_end, image_flag ? MSK_IMAGE : MSK_LINK);
		// The target is no Markdown; the link's text may carry emphasis.
		std::fill(mask.begin() + label_end, mask.begin() + target_end, 1);
		i = target_end - 1;
	}
}

bool CanOpen(const Unit *t, int32 at, int32 run, int32 end, Unit c)
{
	if (at + run >= end || IsWhitespace(t[at + run]))
	{
		return false;
	}
	// Underscores inside a word are part of the word.
	return c != u'_' || at == 0 || !IsWordCharacter(t[at - 1]);
}

bool CanClose(const Unit *t, int32 at, int32 run, int32 end, Unit c)
{
	if (at == 0 || IsWhitespace(t[at - 1]))
	{
		return false;
	}
	return c != u'_' || at + run >= end || !IsWordCharacter(t[at + run]);
}

// Which closers a run of `length` takes: the same length, except that any
// run of three or more closes one of three or more.
int LengthClass(int32 length)
{
	return length >= 3 ? 2 : length - 1;
}

int CharClass(Unit c)
{
	return c == u'*' ? 0 : (c == u'_' ? 1 : 2);
}

// Pairs the delimiter runs from `first` on that start before `region_end`:
// the first run that can open takes the first later run that can close it,
// the text between them is read the same way (to a depth), and reading goes
// on after the closer. Every run is looked at once.
void PairDelimiters(InlineScan *scan_p, const std::vector<DelimiterRun> &runs, size_t first, int32 region_end, int depth)
{
	size_t r = first;
	while (r < runs.size() && runs[r].dr_start < region_end)
	{
		const DelimiterRun &run = runs[r];
		// A run that touches the end of the region has nothing to open.
		if (!run.dr_open_flag || run.dr_start + run.dr_length >= region_end)
		{
			++r;
			continue;
		}
		int32 closer = run.dr_closer;
		if (closer < 0 || runs[size_t(closer)].dr_start >= region_end)
		{
			++r;
			continue;
		}
		const DelimiterRun &close = runs[size_t(closer)];
		const int32 end = close.dr_start + close.dr_length;
		if (run.dr_char == u'~')
		{
			AddInlineSpan(scan_p, run.dr_start, end, MSK_STRIKETHROUGH);
		}
		else if (run.dr_char == u'_' && (scan_p->is_options & MHO_UNDERLINE))
		{
			AddInlineSpan(scan_p, run.dr_start, end, MSK_UNDERLINE);
		}
		else
		{
			if (run.dr_length >= 2)
			{
				AddInlineSpan(scan_p, run.dr_start, end, MSK_STRONG);
			}
			if (run.dr_length == 1 || run.dr_length >= 3)
			{
				AddInlineSpan(scan_p, run.dr_start, end, MSK_EMPHASIS);
			}
		}
		if (depth < S_EMPHASIS_DEPTH)
		{
			PairDelimiters(scan_p, runs, r + 1, close.dr_start, depth + 1);
		}
		r = size_t(closer) + 1;
	}
}

void ScanEmphasis(InlineScan *scan_p, const std::vector<uint8_t> &mask)
{
	std::vector<DelimiterRun> &runs = GetScanSpace().ss_delimiters;
	runs.clear();
	const Unit *t = scan_p->is_line.lt_text_p;
	const int32 end = scan_p->is_end;
	const bool strike_flag = (scan_p->is_options & MHO_STRIKETHROUGH) != 0;
	for (int32 i = scan_p->is_from; i < end;)
	{
		Unit c = t[i];
		if (mask[size_t(i)])
		{
			++i;
			continue;
		}
		if (c == u'\\')
		{
			i += 2;
			continue;
		}
		if (c != u'*' && c != u'_' && !(c == u'~' && strike_flag))
		{
			++i;
			continue;
		}
		int32 run = RunLength(t, i, c, end);
		DelimiterRun delimiter{i, run, c, false, false, -1};
		// Strike-through takes one or two tildes; three or more are text.
		if (c != u'~' || run <= 2)
		{
			delimiter.dr_open_flag = CanOpen(t, i, run, end, c);
			delimiter.dr_close_flag = CanClose(t, i, run, end, c);
		}
		runs.push_back(delimiter);
		i += run;
	}
	// The first closer after each run, for each character and length class.
	int32 next_closer[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
	for (int32 r = int32(runs.size()) - 1; r >= 0; --r)
	{
		DelimiterRun &run = runs[size_t(r)];
		int char_class = CharClass(run.dr_char);
		int length_class = LengthClass(run.dr_length);
		run.dr_closer = next_closer[char_class][length_class];
		if (run.dr_close_flag)
		{
			next_closer[char_class][length_class] = r;
		}
	}
	PairDelimiters(scan_p, runs, 0, end, 0);
}

// The inline constructs of line[from, limit). Returns true when an HTML
// comment is left open.
bool ScanInline(const LineText &line, int32 from, uint32 options, bool html_flag, MarkdownSpanList *spans_p)
{
	const int32 end = line.lt_limit;
	if (from >= end)
	{
		return false;
	}
	if (!spans_p)
	{
		// Only an open comment matters to the next line.
		if (!html_flag)
		{
			return false;
		}
		bool comment_flag = false;
		for (int32 i = from; i < end && !comment_flag; ++i)
		{
			comment_flag = StartsComment(line, i);
		}
		if (!comment_flag)
		{
			return false;
		}
	}
	InlineScan scan{line, from, end, options, html_flag, 8 * int64_t(end - from) + 256, spans_p};
	std::vector<uint8_t> &mask = GetScanSpace().ss_mask;
	mask.assign(size_t(end), 0);
	bool open_comment_flag = ScanLiterals(&scan, mask);
	if (spans_p)
	{
		ScanLinks(&scan, mask);
		ScanEmphasis(&scan, mask);
	}
	return open_comment_flag;
}

// ---- Blocks ------------------------------------------------------------------------

// A fence of three or more backticks or tildes at at; its length, or 0.
int32 FenceLength(const LineText &line, int32 at, Unit *char_p)
{
	const Unit *t = line.lt_text_p;
	if (at >= line.lt_size || (t[at] != u'`' && t[at] != u'~'))
	{
		return 0;
	}
	Unit c = t[at];
	int32 run = RunLength(t, at, c, line.lt_size);
	if (run < 3)
	{
		return 0;
	}
	// A backtick fence's info string holds no backtick.
	if (c == u'`' && std::find(t + at + run, t + line.lt_size, u'`') != t + line.lt_size)
	{
		return 0;
	}
	*char_p = c;
	return run;
}

bool IsRule(const LineText &line, int32 at)
{
	const Unit *t = line.lt_text_p;
	Unit c = t[at];
	if (c != u'*' && c != u'-' && c != u'_')
	{
		return false;
	}
	int32 count = 0;
	for (int32 i = at; i < line.lt_size; ++i)
	{
		if (t[i] == c)
		{
			++count;
		}
		else if (!IsSpaceOrTab(t[i]) && t[i] != u'\r')
		{
			return false;
		}
	}
	return count >= 3;
}

// A setext underline: only '=' or only '-' (trailing spaces allowed).
bool IsSetextUnderline(const LineText &line, int32 at)
{
	const Unit *t = line.lt_text_p;
	Unit c = t[at];
	if (c != u'=' && c != u'-')
	{
		return false;
	}
	return IsBlankFrom(line, at + RunLength(t, at, c, line.lt_size));
}

// A table's delimiter row: cells of dashes with optional colons, separated
// by pipes ("|---|:--:|", "--- | ---").
bool IsTableDelimiterRow(const LineText &line, int32 at)
{
	const Unit *t = line.lt_text_p;
	bool pipe_flag = false;
	bool dash_flag = false;
	for (int32 i = at; i < line.lt_size; ++i)
	{
		Unit c = t[i];
		if (c == u'|')
		{
			pipe_flag = true;
		}
		else if (c == u'-')
		{
			dash_flag = true;
		}
		else if (c != u':' && !IsSpaceOrTab(c) && c != u'\r')
		{
			return false;
		}
	}
	return pipe_flag && dash_flag;
}

// The end of a list marker at at (marker and its following space), or -1.
int32 ListMarkerEnd(const LineText &line, int32 at, int32 *marker_length_p)
{
	const Unit *t = line.lt_text_p;
	const int32 size = line.lt_size;
	Unit c = t[at];
	int32 i = at;
	if (c == u'-' || c == u'+' || c == u'*')
	{
		i = at + 1;
	}
	else if (IsAsciiDigit(c))
	{
		while (i < size && i - at < 9 && IsAsciiDigit(t[i]))
		{
			++i;
		}
		if (i >= size || (t[i] != u'.' && t[i] != u')'))
		{
			return -1;
		}
		++i;
	}
	else
	{
		return -1;
	}
	if (i < size && !IsSpaceOrTab(t[i]))
	{
		return -1;
	}
	*marker_length_p = i - at;
	return i;
}

// The pipes of a table row, before its inline colours.
void AddTablePipes(const LineText &line, int32 from, MarkdownSpanList *spans_p)
{
	if (!spans_p)
	{
		return;
	}
	const Unit *t = line.lt_text_p;
	for (int32 i = from; i < line.lt_limit; ++i)
	{
		if (t[i] == u'\\')
		{
			++i;
		}
		else if (t[i] == u'|')
		{
			AddSpan(spans_p, i, 1, MSK_TABLE);
		}
	}
}

// Raw HTML counts everywhere with HTML spans, and on a line that begins with
// a tag or comment with HTML blocks.
bool AllowsHtml(const LineText &line, int32 at, uint32 options)
{
	return (options & MHO_HTML_SPANS) || ((options & MHO_HTML_BLOCKS) && at < line.lt_size && line.lt_text_p[at] == u'<');
}

// A line's content after its indentation and quote markers.
int32 ScanContent(const LineText &line, int32 at, int32 previous_state, uint32 options, uint32 look_ahead,
	MarkdownSpanList *spans_p, bool in_quote_flag)
{
	const Unit *t = line.lt_text_p;
	const int32 size = line.lt_size;
	Unit fence_char = 0;
	int32 fence = in_quote_flag ? 0 : FenceLength(line, at, &fence_char);
	if (fence > 0)
	{
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		return S_FENCE_FLAG | (fence_char == u'~' ? S_FENCE_TILDE : 0) | std::min(fence, S_FENCE_LENGTH_MASK);
	}
	if (t[at] == u'#')
	{
		int32 level = RunLength(t, at, u'#', size);
		if (level <= 6 && (at + level >= size || IsSpaceOrTab(t[at + level]) || t[at + level] == u'\r'))
		{
			AddSpan(spans_p, at, size - at, MSK_HEADING);
			ScanInline(line, at + level, options, AllowsHtml(line, at + level, options & ~MHO_HTML_BLOCKS), spans_p);
			return S_STATE_BLANK;
		}
	}
	// After a paragraph line, "---" and "===" underline it as a heading, and
	// a delimiter row makes it a table's header.
	if (previous_state == S_STATE_PARAGRAPH && !in_quote_flag)
	{
		if (IsSetextUnderline(line, at))
		{
			AddSpan(spans_p, at, size - at, MSK_HEADING);
			return S_STATE_BLANK;
		}
		if ((options & MHO_TABLES) && IsTableDelimiterRow(line, at))
		{
			AddSpan(spans_p, at, size - at, MSK_TABLE);
			return S_STATE_TABLE;
		}
	}
	if (IsRule(line, at))
	{
		AddSpan(spans_p, at, size - at, MSK_RULE);
		return S_STATE_BLANK;
	}
	if (t[at] == u'>')
	{
		// Each marker is coloured, as far as inline colours go: a line of a
		// million '>' costs no more than its first stretch.
		int32 i = at;
		while (i < size && t[i] == u'>')
		{
			if (i < line.lt_limit)
			{
				AddSpan(spans_p, i, 1, MSK_QUOTE);
			}
			++i;
			if (i < size && IsSpaceOrTab(t[i]))
			{
				++i;
			}
			while (i < size && t[i] == u' ')
			{
				++i;
			}
		}
		if (i >= size || IsBlankFrom(line, i))
		{
			return S_STATE_PARAGRAPH;
		}
		ScanContent(line, i, S_STATE_BLANK, options, MLA_NONE, spans_p, true);
		return S_STATE_PARAGRAPH;
	}
	int32 marker_length = 0;
	int32 content = ListMarkerEnd(line, at, &marker_length);
	if (content >= 0)
	{
		AddSpan(spans_p, at, marker_length, MSK_LIST_MARKER);
		int32 i = content;
		while (i < size && IsSpaceOrTab(t[i]))
		{
			++i;
		}
		if ((options & MHO_TASK_LISTS) && i + 2 < size && t[i] == u'[' && t[i + 2] == u']' &&
			(t[i + 1] == u' ' || t[i + 1] == u'x' || t[i + 1] == u'X') && (i + 3 >= size || IsSpaceOrTab(t[i + 3])))
		{
			AddSpan(spans_p, i, 3, MSK_TASK_MARKER);
			i += 3;
		}
		bool open_comment_flag = ScanInline(line, i, options, AllowsHtml(line, i, options), spans_p);
		return open_comment_flag ? S_STATE_HTML_COMMENT : S_STATE_LIST;
	}
	const bool row_flag = previous_state == S_STATE_TABLE || look_ahead == MLA_TABLE_HEADER;
	if (row_flag)
	{
		AddTablePipes(line, at, spans_p);
	}
	bool open_comment_flag = ScanInline(line, at, options, AllowsHtml(line, at, options), spans_p);
	if (open_comment_flag)
	{
		return S_STATE_HTML_COMMENT;
	}
	if (previous_state == S_STATE_TABLE)
	{
		return S_STATE_TABLE;
	}
	return previous_state == S_STATE_LIST ? S_STATE_LIST : S_STATE_PARAGRAPH;
}

} // namespace

extern "C" {

uint32 GetMarkdownHighlightOptions(const MDPrefs *prefs_p)
{
	if (!prefs_p)
	{
		return MHO_HTML_BLOCKS | MHO_HTML_SPANS | MHO_INDENTED_CODE;
	}
	uint32 options = 0;
	if (prefs_p->mdp_dialect == DI_GITHUB)
	{
		options |= MHO_TABLES | MHO_STRIKETHROUGH | MHO_TASK_LISTS;
	}
	if (prefs_p->mdp_tables)
	{
		options |= MHO_TABLES;
	}
	if (prefs_p->mdp_task_lists)
	{
		options |= MHO_TASK_LISTS;
	}
	if (prefs_p->mdp_strike_though_spans)
	{
		options |= MHO_STRIKETHROUGH;
	}
	if (prefs_p->mdp_underline_spans)
	{
		options |= MHO_UNDERLINE;
	}
	if (prefs_p->mdp_latex_maths)
	{
		options |= MHO_LATEX_MATHS;
	}
	if (prefs_p->mdp_html_blocks)
	{
		options |= MHO_HTML_BLOCKS;
	}
	if (prefs_p->mdp_html_spans)
	{
		options |= MHO_HTML_SPANS;
	}
	if (prefs_p->mdp_indented_code_blocks)
	{
		options |= MHO_INDENTED_CODE;
	}
	return options;
}

int32 ScanMarkdownLine(const uint16 *line_p, uint32 length, int32 previous_state, uint32 options, uint32 look_ahead,
	MarkdownSpanList *spans_p)
{
	const LineText line{reinterpret_cast<const Unit *>(line_p), int32(length),
		int32(std::min<uint32>(length, S_MARKDOWN_SCAN_LIMIT))};
	const int32 size = line.lt_size;
	const bool indented_code_flag = (options & MHO_INDENTED_CODE) != 0;
	if (previous_state & S_FENCE_FLAG)
	{
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		int32 columns = 0;
		int32 chars = 0;
		MeasureIndent(line, &columns, &chars);
		Unit fence_char = 0;
		int32 fence = (columns < 4 || !indented_code_flag) ? FenceLength(line, chars, &fence_char) : 0;
		Unit open_char = (previous_state & S_FENCE_TILDE) ? u'~' : u'`';
		if (fence >= (previous_state & S_FENCE_LENGTH_MASK) && fence_char == open_char && IsBlankFrom(line, chars + fence))
		{
			return S_STATE_BLANK;
		}
		return previous_state;
	}
	if (previous_state == S_STATE_HTML_COMMENT)
	{
		int32 close = FindCommentEnd(line, 0);
		if (close < 0)
		{
			AddSpan(spans_p, 0, size, MSK_HTML);
			return S_STATE_HTML_COMMENT;
		}
		AddSpan(spans_p, 0, close + 3, MSK_HTML);
		return ScanInline(line, close + 3, options, AllowsHtml(line, close + 3, options & ~MHO_HTML_BLOCKS), spans_p)
			? S_STATE_HTML_COMMENT
			: S_STATE_PARAGRAPH;
	}
	if (IsBlankFrom(line, 0))
	{
		return (previous_state == S_STATE_LIST || previous_state == S_STATE_LIST_BLANK) ? S_STATE_LIST_BLANK : S_STATE_BLANK;
	}
	if (look_ahead == MLA_SETEXT_TITLE)
	{
		AddSpan(spans_p, 0, size, MSK_HEADING);
	}
	int32 columns = 0;
	int32 chars = 0;
	MeasureIndent(line, &columns, &chars);
	bool in_list_flag = previous_state == S_STATE_LIST || previous_state == S_STATE_LIST_BLANK;
	if (columns >= 4 && !in_list_flag && indented_code_flag && previous_state != S_STATE_TABLE)
	{
		if (previous_state == S_STATE_PARAGRAPH)
		{
			// Indentation continues a paragraph.
			return ScanInline(line, chars, options, AllowsHtml(line, chars, options & ~MHO_HTML_BLOCKS), spans_p)
				? S_STATE_HTML_COMMENT
				: S_STATE_PARAGRAPH;
		}
		AddSpan(spans_p, 0, size, MSK_CODE_BLOCK);
		return S_STATE_INDENTED_CODE;
	}
	if (in_list_flag && columns == 0 && previous_state == S_STATE_LIST_BLANK)
	{
		// Back at the margin after a blank line: the list has ended.
		previous_state = S_STATE_BLANK;
	}
	int32 state = ScanContent(line, chars, in_list_flag && columns > 0 ? S_STATE_LIST : previous_state, options, look_ahead,
		spans_p, false);
	if (in_list_flag && columns > 0 && (state == S_STATE_PARAGRAPH || state == S_STATE_BLANK))
	{
		// Indented content belongs to the list item.
		return S_STATE_LIST;
	}
	return state;
}

uint32 LookAheadMarkdownLine(int32 state_after_line, const uint16 *next_p, uint32 next_length, uint32 options)
{
	const LineText next{reinterpret_cast<const Unit *>(next_p), int32(next_length),
		int32(std::min<uint32>(next_length, S_MARKDOWN_SCAN_LIMIT))};
	if (state_after_line != S_STATE_PARAGRAPH || IsBlankFrom(next, 0))
	{
		return MLA_NONE;
	}
	int32 columns = 0;
	int32 chars = 0;
	MeasureIndent(next, &columns, &chars);
	if (columns >= 4 && (options & MHO_INDENTED_CODE))
	{
		return MLA_NONE;
	}
	if (IsSetextUnderline(next, chars))
	{
		return MLA_SETEXT_TITLE;
	}
	if ((options & MHO_TABLES) && IsTableDelimiterRow(next, chars))
	{
		return MLA_TABLE_HEADER;
	}
	return MLA_NONE;
}

} // extern "C"
