// Argument parsing against a template ("SETTINGS/K,FILE").
#include "dos_internal.h"

#include "exec_internal.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A bit in rda_Flags. ReadArgs sets it only on records it makes itself, so for a caller's record
// FreeArgs frees just the values block.
const uint32 S_RDAF_ALLOCATED = 1; // ReadArgs made the record: FreeArgs frees it

// Set by SetProgramArguments. ReadArgs uses them when it is given no line, skipping argv[0].
int s_program_argc = 0;
char **s_program_argv = nullptr;

// One comma-separated template entry: its names (aliases separated by '='), plus one flag for each
// modifier letter A, K, S, N and M.
struct TemplateItem
{
	std::vector<std::string> ti_names;
	bool ti_required_flag = false;
	bool ti_keyword_flag = false;
	bool ti_switch_flag = false;
	bool ti_number_flag = false;
	bool ti_multiple_flag = false;
};

struct ArgWord
{
	std::string aw_text;
	bool aw_quoted_flag = false;          // began with a quote: never a keyword
	// An index into aw_text, which has the quote characters removed. For argv words it is simply
	// the first '=' anywhere.
	size_t aw_equals = std::string::npos; // first '=' outside quotes
};

// Whether an item was given is kept apart from its values, because a switch is given without any
// value.
struct ItemValues
{
	std::vector<std::string> iv_values;
	bool iv_given_flag = false;
};

// Converts ASCII letters only, independent of the locale.
char ToUpperAscii(char c)
{
	return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(const std::string &a, const std::string &b)
{
	if (a.size() != b.size())
	{
		return false;
	}
	for (size_t i = 0; i < a.size(); ++i)
	{
		if (ToUpperAscii(a[i]) != ToUpperAscii(b[i]))
		{
			return false;
		}
	}
	return true;
}

// Example: "SETTINGS/K,FILE" gives two items, SETTINGS with the keyword flag and FILE with none.
// "FROM=F/A/M" gives one item named FROM and F, required and multiple. An empty template gives no
// items and succeeds. It fails on an empty name, blanks or quotes in a name, an unknown modifier,
// a second /M, or /S with /N or /M.
bool ParseTemplate(CONST_STRPTR template_s, std::vector<TemplateItem> &items)
{
	std::string text(template_s);
	if (text.empty())
	{
		return true;
	}
	bool multiple_seen_flag = false;
	size_t start = 0;
	for (;;)
	{
		size_t comma = text.find(',', start);
		std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
		TemplateItem item;
		size_t slash = entry.find('/');
		std::string names = entry.substr(0, slash);
		size_t name_start = 0;
		for (;;)
		{
			size_t equals = names.find('=', name_start);
			std::string name = names.substr(name_start, equals == std::string::npos ? std::string::npos : equals - name_start);
			if (name.empty() || name.find_first_of(" \t\"") != std::string::npos)
			{
				return false;
			}
			item.ti_names.push_back(name);
			if (equals == std::string::npos)
			{
				break;
			}
			name_start = equals + 1;
		}
		while (slash != std::string::npos)
		{
			// A modifier letter must end the entry or be followed by another '/'. "FILE/A" and
			// "FILE/A/K" pass; "FILE/AK" and "FILE/" fail.
			if (slash + 2 != entry.size() && (slash + 2 > entry.size() || entry[slash + 2] != '/'))
			{
				return false; // a modifier is exactly one letter
			}
			switch (ToUpperAscii(entry[slash + 1]))
			{
			case 'A':
				item.ti_required_flag = true;
				break;
			case 'K':
				item.ti_keyword_flag = true;
				break;
			case 'S':
				item.ti_switch_flag = true;
				break;
			case 'N':
				item.ti_number_flag = true;
				break;
			case 'M':
				if (multiple_seen_flag)
				{
					return false;
				}
				multiple_seen_flag = true;
				item.ti_multiple_flag = true;
				break;
			default:
				return false;
			}
			slash = entry.find('/', slash + 1);
		}
		if (item.ti_switch_flag && (item.ti_number_flag || item.ti_multiple_flag))
		{
			return false;
		}
		items.push_back(item);
		if (comma == std::string::npos)
		{
			break;
		}
		start = comma + 1;
	}
	return true;
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Words break at blanks outside quotes, and the quotes themselves are dropped. Inside quotes, *"
// gives ", ** gives *, and *n or *N gives a newline. Example: NAME="a b" is one word, NAME=a b,
// with aw_equals 4. An unclosed quote fails with ERROR_UNMATCHED_QUOTES.
bool SplitLine(CONST_STRPTR line_s, std::vector<ArgWord> &words)
{
	size_t length = std::strlen(line_s);
	size_t i = 0;
	for (;;)
	{
		while (i < length && IsBlank(line_s[i]))
		{
			++i;
		}
		if (i >= length)
		{
			return true;
		}
		ArgWord word;
		// Only a word whose first character is a quote is flagged; a quote later in the word just
		// switches quoting on or off.
		word.aw_quoted_flag = line_s[i] == '"';
		bool in_quotes_flag = false;
		while (i < length && (in_quotes_flag || !IsBlank(line_s[i])))
		{
			char c = line_s[i];
			if (c == '"')
			{
				in_quotes_flag = !in_quotes_flag;
				++i;
				continue;
			}
			// '*' escapes only inside quotes, and only before '"', '*', 'n' or 'N'; any other '*'
			// is kept as it is.
			if (in_quotes_flag && c == '*' && i + 1 < length)
			{
				char next = line_s[i + 1];
				if (next == '"' || next == '*')
				{
					word.aw_text += next;
					i += 2;
					continue;
				}
				if (next == 'n' || next == 'N')
				{
					word.aw_text += '\n';
					i += 2;
					continue;
				}
			}
			// Recorded as a position in the unquoted text, so FindKeyword can split the word
			// there.
			if (!in_quotes_flag && c == '=' && word.aw_equals == std::string::npos)
			{
				word.aw_equals = word.aw_text.size();
			}
			word.aw_text += c;
			++i;
		}
		if (in_quotes_flag)
		{
			SetIoErr(ERROR_UNMATCHED_QUOTES);
			return false;
		}
		words.push_back(word);
	}
}

// The item whose keyword `word` is, and whether the value came joined by
// '='; -1 when the word is no keyword.
int FindKeyword(const std::vector<TemplateItem> &items, const ArgWord &word, std::string *inline_value_p, bool *joined_flag_p)
{
	// A quoted word is always a value, so "FILE" in quotes can name a file called FILE.
	if (word.aw_quoted_flag)
	{
		return -1;
	}
	for (size_t i = 0; i < items.size(); ++i)
	{
		for (const std::string &name : items[i].ti_names)
		{
			if (EqualNoCase(word.aw_text, name))
			{
				*joined_flag_p = false;
				return static_cast<int>(i);
			}
			// For each name, an exact match is tried before a match on the part before '='.
			// Example: "to=ram:x" finds TO with inline value ram:x. "TO=" finds TO with an empty
			// value, which MatchWords replaces with the next word.
			if (word.aw_equals != std::string::npos && EqualNoCase(word.aw_text.substr(0, word.aw_equals), name))
			{
				*joined_flag_p = true;
				*inline_value_p = word.aw_text.substr(word.aw_equals + 1);
				return static_cast<int>(i);
			}
		}
	}
	return -1;
}

// Accepts an optional sign and then decimal digits only. Example: "-2147483648" passes,
// "2147483648" fails the final range check, and "" or "+" fail.
bool ParseNumber(const std::string &text, int32 *value_p)
{
	if (text.empty())
	{
		return false;
	}
	size_t i = 0;
	bool negative_flag = false;
	if (text[0] == '-' || text[0] == '+')
	{
		negative_flag = text[0] == '-';
		i = 1;
	}
	if (i >= text.size())
	{
		return false;
	}
	int64 value = 0;
	for (; i < text.size(); ++i)
	{
		if (text[i] < '0' || text[i] > '9')
		{
			return false;
		}
		value = value * 10 + (text[i] - '0');
		// The bound INT32_MAX+1 still lets the lowest negative value through, and it stops long
		// digit strings before they overflow int64.
		if (value > static_cast<int64>(INT32_MAX) + 1)
		{
			return false;
		}
	}
	if (negative_flag)
	{
		value = -value;
	}
	if (value > INT32_MAX || value < INT32_MIN)
	{
		return false;
	}
	*value_p = static_cast<int32>(value);
	return true;
}

bool MatchWords(const std::vector<TemplateItem> &items, const std::vector<ArgWord> &words, std::vector<ItemValues> &values)
{
	// A lone unquoted "?" asks for help; ReadArgs then returns null with ERROR_HELP_REQUESTED.
	if (words.size() == 1 && !words[0].aw_quoted_flag && words[0].aw_text == "?")
	{
		SetIoErr(ERROR_HELP_REQUESTED);
		return false;
	}
	values.assign(items.size(), ItemValues());
	std::vector<std::string> positionals;
	for (size_t w = 0; w < words.size(); ++w)
	{
		std::string value;
		bool joined_flag = false;
		int index = FindKeyword(items, words[w], &value, &joined_flag);
		if (index < 0)
		{
			positionals.push_back(words[w].aw_text);
			continue;
		}
		const TemplateItem &item = items[static_cast<size_t>(index)];
		ItemValues &slot = values[static_cast<size_t>(index)];
		if (item.ti_switch_flag)
		{
			// A switch takes no value, so both "QUIET=yes" and a repeated QUIET count as too many
			// arguments.
			if (joined_flag || slot.iv_given_flag)
			{
				SetIoErr(ERROR_TOO_MANY_ARGS);
				return false;
			}
			slot.iv_given_flag = true;
			continue;
		}
		// A keyword standing alone, or joined to an empty value ("KEY="), takes the next word as
		// its value and consumes it.
		if (!joined_flag || value.empty())
		{
			size_t next = w + 1;
			// "KEY = value" written with spaces around the '='.
			if (!joined_flag && next < words.size() && !words[next].aw_quoted_flag && words[next].aw_text == "=")
			{
				++next;
			}
			if (next >= words.size())
			{
				SetIoErr(ERROR_KEY_NEEDS_ARG);
				return false;
			}
			value = words[next].aw_text;
			w = next;
		}
		// Repeating a keyword without /M is an error; a /M keyword collects one value for each
		// time it appears.
		if (slot.iv_given_flag && !item.ti_multiple_flag)
		{
			SetIoErr(ERROR_TOO_MANY_ARGS);
			return false;
		}
		slot.iv_given_flag = true;
		slot.iv_values.push_back(value);
	}

	// Positional words fill the free non-keyword items in template order; a
	// /M item takes as many as it can while leaving one for each required
	// positional item after it.
	size_t next_positional = 0;
	for (size_t i = 0; i < items.size() && next_positional < positionals.size(); ++i)
	{
		const TemplateItem &item = items[i];
		if (item.ti_keyword_flag || item.ti_switch_flag)
		{
			continue;
		}
		if (item.ti_multiple_flag)
		{
			// Example: template "FROM/M,TO/A" with words a b c. TO is required, positional and
			// still free, so one word is reserved for it: FROM takes a and b, and TO gets c.
			size_t reserved = 0;
			for (size_t j = i + 1; j < items.size(); ++j)
			{
				if (items[j].ti_required_flag && !items[j].ti_keyword_flag && !items[j].ti_switch_flag && !values[j].iv_given_flag)
				{
					++reserved;
				}
			}
			size_t remaining = positionals.size() - next_positional;
			size_t take = remaining > reserved ? remaining - reserved : 0;
			for (size_t t = 0; t < take; ++t)
			{
				values[i].iv_values.push_back(positionals[next_positional++]);
			}
			if (take > 0)
			{
				values[i].iv_given_flag = true;
			}
			continue;
		}
		// An item already filled through its keyword takes no positional word.
		if (values[i].iv_given_flag)
		{
			continue;
		}
		values[i].iv_values.push_back(positionals[next_positional++]);
		values[i].iv_given_flag = true;
	}
	// Positional words left over after every free item is filled count as too many arguments.
	if (next_positional < positionals.size())
	{
		SetIoErr(ERROR_TOO_MANY_ARGS);
		return false;
	}
	for (size_t i = 0; i < items.size(); ++i)
	{
		if (items[i].ti_required_flag && !values[i].iv_given_flag)
		{
			SetIoErr(ERROR_REQUIRED_ARG_MISSING);
			return false;
		}
		// Numbers are only checked here; BuildValues parses them again into the block.
		if (items[i].ti_number_flag)
		{
			for (const std::string &text : values[i].iv_values)
			{
				int32 ignored;
				if (!ParseNumber(text, &ignored))
				{
					SetIoErr(ERROR_BAD_NUMBER);
					return false;
				}
			}
		}
	}
	return true;
}

// Rounds up to a multiple of 8: 4 becomes 8, 8 stays 8, 12 becomes 16.
size_t AlignUp(size_t size)
{
	return (size + 7) & ~static_cast<size_t>(7);
}

// Lays all values out in one block: string arrays of /M items, then the
// numbers, then the text. Fills `results` with the slot contents.
APTR BuildValues(const std::vector<TemplateItem> &items, const std::vector<ItemValues> &values, std::vector<IPTR> &results)
{
	size_t pointer_bytes = 0;
	size_t number_bytes = 0;
	size_t text_bytes = 0;
	for (size_t i = 0; i < items.size(); ++i)
	{
		if (items[i].ti_multiple_flag && values[i].iv_given_flag)
		{
			pointer_bytes += (values[i].iv_values.size() + 1) * sizeof(IPTR);
		}
		for (const std::string &text : values[i].iv_values)
		{
			if (items[i].ti_number_flag)
			{
				number_bytes += sizeof(int32);
			}
			else
			{
				text_bytes += text.size() + 1;
			}
		}
	}
	// Example with 8-byte IPTR: a /M text item with values "a" and "bc" needs 3*8=24 pointer
	// bytes, no number bytes and 2+3=5 text bytes, 29 in all. Number bytes are padded to 8 so the
	// text always starts after them.
	size_t total = pointer_bytes + AlignUp(number_bytes) + text_bytes;
	char *block_p = static_cast<char *>(AllocVecTagList64(total, nullptr));
	if (!block_p)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	IPTR *pointer_p = reinterpret_cast<IPTR *>(block_p);
	int32 *number_p = reinterpret_cast<int32 *>(block_p + pointer_bytes);
	char *text_p = block_p + pointer_bytes + AlignUp(number_bytes);
	results.assign(items.size(), 0);
	for (size_t i = 0; i < items.size(); ++i)
	{
		const TemplateItem &item = items[i];
		const ItemValues &slot = values[i];
		// An item not given stays 0 here and is never written to the caller's array, so the
		// caller's defaults survive.
		if (!slot.iv_given_flag)
		{
			continue;
		}
		if (item.ti_switch_flag)
		{
			// A switch's slot holds TRUE itself, not a pointer.
			results[i] = TRUE;
			continue;
		}
		IPTR *array_p = nullptr;
		if (item.ti_multiple_flag)
		{
			array_p = pointer_p;
			pointer_p += slot.iv_values.size() + 1;
			results[i] = reinterpret_cast<IPTR>(array_p);
		}
		for (size_t v = 0; v < slot.iv_values.size(); ++v)
		{
			IPTR value;
			if (item.ti_number_flag)
			{
				// Each number is stored as an int32 inside the block, and the slot gets a pointer
				// to it rather than the value.
				ParseNumber(slot.iv_values[v], number_p);
				value = reinterpret_cast<IPTR>(number_p++);
			}
			else
			{
				std::memcpy(text_p, slot.iv_values[v].c_str(), slot.iv_values[v].size() + 1);
				value = reinterpret_cast<IPTR>(text_p);
				text_p += slot.iv_values[v].size() + 1;
			}
			if (array_p)
			{
				array_p[v] = value;
			}
			else
			{
				results[i] = value;
			}
		}
		if (array_p)
		{
			// Every /M array ends with a 0 entry.
			array_p[slot.iv_values.size()] = 0;
		}
	}
	return block_p;
}

} // namespace

extern "C" {

void SetProgramArguments(int argc, char **argv)
{
	IgnoreFileSizeSignal();
	// A null argv counts as no arguments, whatever argc says.
	s_program_argc = argv ? argc : 0;
	s_program_argv = argv;
}

// Parses the template, splits the words from rda_Line or from the program's argv, matches them and
// builds one values block. On any failure it returns null with IoErr set and leaves the caller's
// array untouched. On success only the slots of given items are written.
struct RDArgs *ReadArgs(CONST_STRPTR template_s, IPTR *array, struct RDArgs *rdargs)
{
	if (!template_s || !array)
	{
		SetIoErr(ERROR_BAD_TEMPLATE);
		return nullptr;
	}
	std::vector<TemplateItem> items;
	if (!ParseTemplate(template_s, items))
	{
		SetIoErr(ERROR_BAD_TEMPLATE);
		return nullptr;
	}
	std::vector<ArgWord> words;
	if (rdargs && rdargs->rda_Line)
	{
		if (!SplitLine(rdargs->rda_Line, words))
		{
			return nullptr;
		}
	}
	else
	{
		// Each argv entry is taken as one whole word. Entries are not split or unquoted and are
		// never flagged as quoted, so an entry equal to a keyword name always counts as that
		// keyword.
		for (int i = 1; i < s_program_argc; ++i)
		{
			if (!s_program_argv[i])
			{
				break;
			}
			ArgWord word;
			word.aw_text = s_program_argv[i];
			word.aw_equals = word.aw_text.find('=');
			words.push_back(word);
		}
	}
	std::vector<ItemValues> values;
	if (!MatchWords(items, words, values))
	{
		return nullptr;
	}
	std::vector<IPTR> results;
	APTR block_p = BuildValues(items, values, results);
	if (!block_p)
	{
		return nullptr;
	}
	struct RDArgs *result_p = rdargs;
	if (!result_p)
	{
		result_p = static_cast<struct RDArgs *>(AllocVecTags(sizeof(struct RDArgs), AVT_ClearWithValue, (IPTR) 0, TAG_DONE));
		if (!result_p)
		{
			FreeVec(block_p);
			SetIoErr(ERROR_NO_FREE_STORE);
			return nullptr;
		}
		result_p->rda_Flags = S_RDAF_ALLOCATED;
	}
	else
	{
		// A reused record's block from the previous ReadArgs is freed here, so every pointer that
		// earlier call returned becomes invalid.
		FreeVec(result_p->rda_Values);
	}
	result_p->rda_Values = block_p;
	for (size_t i = 0; i < items.size(); ++i)
	{
		if (values[i].iv_given_flag)
		{
			array[i] = results[i];
		}
	}
	return result_p;
}

// Freeing the block invalidates every string, number and array pointer written into the caller's
// array. The record itself is freed only if ReadArgs made it.
void FreeArgs(struct RDArgs *rdargs)
{
	if (!rdargs)
	{
		return;
	}
	FreeVec(rdargs->rda_Values);
	rdargs->rda_Values = nullptr;
	if (rdargs->rda_Flags & S_RDAF_ALLOCATED)
	{
		FreeVec(rdargs);
	}
}

} // extern "C"
