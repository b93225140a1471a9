// Name patterns: tokenising ("#?.md") and matching names against them.
//
// The tokenised form is a header byte followed by one token per pattern
// element and a terminating zero. Every source character becomes at most
// two bytes, so (length + 1) * 2 bytes always hold it. Matching runs the
// pattern as a small automaton over the name, position by position, so that
// patterns like "#?#?#?x" cost time linear in the name. A negation ("~")
// is run once from every position where it is reached and its result kept,
// which makes each nesting level quadratic in the name's length: still
// polynomial, and nothing backtracks.
#include "dos_internal.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

const unsigned char S_HEADER = 0xF0;        // marks a tokenised pattern
const unsigned char S_HEADER_WILD = 0x01;   // the pattern has wildcards
const unsigned char S_HEADER_NOCASE = 0x02; // letters were folded to upper case

enum PatternToken : unsigned char
{
	T_ANY = 0x01,        // '?'
	T_REPEAT = 0x02,     // '#': the next element any number of times
	T_OPEN = 0x03,       // '('
	T_ALT = 0x04,        // '|'
	T_CLOSE = 0x05,      // ')'
	T_NOT = 0x06,        // '~': not the rest of the sequence
	T_CLASS = 0x07,      // '['
	T_CLASS_NOT = 0x08,  // '~' right after '['
	T_RANGE = 0x09,      // '-' between two members of a class
	T_CLASS_END = 0x0A,  // ']'
	T_EMPTY = 0x0B,      // '%'
	T_LITERAL = 0x0C,    // the next byte is a literal (used for bytes below 0x10)
	T_FIRST_PLAIN = 0x10 // bytes from here on stand for themselves
};

const int S_MAX_NESTING = 64;

unsigned char FoldUpper(unsigned char c)
{
	return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

class PatternWriter
{
public:
	PatternWriter(unsigned char *dest_p, size_t dest_size, bool nocase_flag)
		: pw_dest_p(dest_p),
		  pw_size(dest_size),
		  pw_nocase_flag(nocase_flag)
	{
	}

	bool Put(unsigned char byte)
	{
		// One byte stays free for the terminator.
		if (pw_length + 1 >= pw_size)
		{
			pw_overflow_flag = true;
			return false;
		}
		pw_dest_p[pw_length++] = byte;
		return true;
	}

	bool PutLiteral(unsigned char byte)
	{
		if (pw_nocase_flag)
		{
			byte = FoldUpper(byte);
		}
		if (byte < T_FIRST_PLAIN)
		{
			return Put(T_LITERAL) && Put(byte);
		}
		return Put(byte);
	}

	void Finish()
	{
		pw_dest_p[pw_length] = 0;
	}

	bool Overflowed() const
	{
		return pw_overflow_flag;
	}

private:
	unsigned char *pw_dest_p;
	size_t pw_size;
	size_t pw_length = 0;
	bool pw_nocase_flag;
	bool pw_overflow_flag = false;
};

// Tokenises the whole source; false on a syntax error or overflow.
bool WriteTokens(const unsigned char *source_p, PatternWriter &writer, bool *wild_flag_p)
{
	int depth = 0;
	bool element_pending_flag = false; // after '#': an element must follow
	// Groups, negations and repeats nest inside one another; matching
	// follows each level, so their depth is bounded like the groups'.
	std::vector<int> group_negations(1, 0); // the '~' of each open group's current sequence
	int negations = 0;                      // their sum
	int repeat_run = 0;                     // '#' in a row
	for (const unsigned char *c_p = source_p; *c_p; ++c_p)
	{
		unsigned char c = *c_p;
		repeat_run = c == '#' ? repeat_run + 1 : 0;
		if (repeat_run > S_MAX_NESTING)
		{
			return false;
		}
		switch (c)
		{
		case '?':
			*wild_flag_p = true;
			if (!writer.Put(T_ANY))
			{
				return false;
			}
			element_pending_flag = false;
			break;
		case '%':
			*wild_flag_p = true;
			if (!writer.Put(T_EMPTY))
			{
				return false;
			}
			element_pending_flag = false;
			break;
		case '#':
			*wild_flag_p = true;
			if (!writer.Put(T_REPEAT))
			{
				return false;
			}
			element_pending_flag = true;
			break;
		case '~':
			if (element_pending_flag)
			{
				return false; // "#~" repeats nothing sensible
			}
			*wild_flag_p = true;
			++group_negations.back();
			if (depth + ++negations > S_MAX_NESTING || !writer.Put(T_NOT))
			{
				return false;
			}
			break;
		case '(':
			*wild_flag_p = true;
			if (++depth + negations > S_MAX_NESTING || !writer.Put(T_OPEN))
			{
				return false;
			}
			group_negations.push_back(0);
			element_pending_flag = false;
			break;
		case '|':
			if (element_pending_flag)
			{
				return false;
			}
			*wild_flag_p = true;
			if (!writer.Put(T_ALT))
			{
				return false;
			}
			// A '~' reaches to the end of its sequence, not past a '|'.
			negations -= group_negations.back();
			group_negations.back() = 0;
			break;
		case ')':
			if (element_pending_flag || depth == 0)
			{
				return false;
			}
			--depth;
			negations -= group_negations.back();
			group_negations.pop_back();
			if (!writer.Put(T_CLOSE))
			{
				return false;
			}
			break;
		case '[':
		{
			*wild_flag_p = true;
			if (!writer.Put(T_CLASS))
			{
				return false;
			}
			++c_p;
			if (*c_p == '~')
			{
				if (!writer.Put(T_CLASS_NOT))
				{
					return false;
				}
				++c_p;
			}
			bool first_flag = true;
			bool member_flag = false; // a member that a '-' may follow
			while (*c_p && (*c_p != ']' || first_flag))
			{
				if (*c_p == '-' && member_flag && c_p[1] && c_p[1] != ']')
				{
					if (!writer.Put(T_RANGE))
					{
						return false;
					}
					member_flag = false;
					++c_p;
					continue;
				}
				if (*c_p == '\'' && c_p[1])
				{
					++c_p;
				}
				if (!writer.PutLiteral(*c_p))
				{
					return false;
				}
				member_flag = true;
				first_flag = false;
				++c_p;
			}
			if (*c_p != ']' || !writer.Put(T_CLASS_END))
			{
				return false;
			}
			element_pending_flag = false;
			break;
		}
		case '\'':
			if (!c_p[1])
			{
				return false;
			}
			++c_p;
			if (!writer.PutLiteral(*c_p))
			{
				return false;
			}
			element_pending_flag = false;
			break;
		default:
			if (!writer.PutLiteral(c))
			{
				return false;
			}
			element_pending_flag = false;
			break;
		}
	}
	return depth == 0 && !element_pending_flag;
}

int32 Tokenise(CONST_STRPTR source, STRPTR dest_buffer, int32 dest_size, bool nocase_flag)
{
	if (!source || !dest_buffer || dest_size < 2)
	{
		SetIoErr(ERROR_BUFFER_OVERFLOW);
		return -1;
	}
	unsigned char *dest_p = reinterpret_cast<unsigned char *>(dest_buffer);
	PatternWriter writer(dest_p + 1, static_cast<size_t>(dest_size) - 1, nocase_flag);
	bool wild_flag = false;
	bool ok_flag = WriteTokens(reinterpret_cast<const unsigned char *>(source), writer, &wild_flag);
	if (!ok_flag)
	{
		SetIoErr(writer.Overflowed() ? ERROR_BUFFER_OVERFLOW : ERROR_BAD_PATTERN);
		dest_buffer[0] = '\0';
		return -1;
	}
	writer.Finish();
	dest_p[0] = static_cast<unsigned char>(S_HEADER | (wild_flag ? S_HEADER_WILD : 0) | (nocase_flag ? S_HEADER_NOCASE : 0));
	return wild_flag ? 1 : 0;
}

// ---- The automaton ------------------------------------------------------

enum StateKind
{
	SK_EMPTY, // moves on to out1 without reading
	SK_SPLIT, // moves on to out1 and out2
	SK_BYTE,  // reads one byte equal to sk_byte
	SK_ANY,   // reads one character (a whole UTF-8 sequence when valid)
	SK_CLASS, // reads one byte of the set sk_class
	SK_NOT,   // reads any stretch that the sub-automaton at sk_sub does not match whole
	SK_MATCH  // the end of an automaton
};

struct State
{
	StateKind s_kind;
	unsigned char s_byte = 0;
	int s_out1 = -1;
	int s_out2 = -1;
	int s_class = -1;
	int s_sub = -1;       // SK_NOT: start of the negated part
	int s_sub_match = -1; // SK_NOT: its SK_MATCH state
};

struct Fragment
{
	int f_start;
	int f_end; // an SK_EMPTY state whose out1 is still open
};

class PatternAutomaton
{
public:
	PatternAutomaton(const unsigned char *tokens_p, bool nocase_flag) : pa_p(tokens_p),
																		pa_nocase_flag(nocase_flag)
	{
	}

	bool Build()
	{
		Fragment whole;
		if (!CompileAlternatives(&whole) || *pa_p != 0)
		{
			return false;
		}
		pa_match = AddState(SK_MATCH);
		pa_states[static_cast<size_t>(whole.f_end)].s_out1 = pa_match;
		pa_start = whole.f_start;
		return true;
	}

	bool Matches(const unsigned char *name_p)
	{
		pa_name.assign(name_p, name_p + std::strlen(reinterpret_cast<const char *>(name_p)));
		if (pa_nocase_flag)
		{
			for (unsigned char &c : pa_name)
			{
				c = FoldUpper(c);
			}
		}
		pa_not_cache.clear();
		pa_stamps.assign(pa_states.size(), 0);
		pa_generation = 0;
		std::vector<bool> ends = Reach(pa_start, 0, pa_match);
		return ends[pa_name.size()];
	}

private:
	int AddState(StateKind kind)
	{
		State state;
		state.s_kind = kind;
		pa_states.push_back(state);
		return static_cast<int>(pa_states.size()) - 1;
	}

	Fragment Single(StateKind kind)
	{
		int start = AddState(kind);
		int end = AddState(SK_EMPTY);
		pa_states[static_cast<size_t>(start)].s_out1 = end;
		return Fragment{start, end};
	}

	void Join(Fragment *first_p, const Fragment &second)
	{
		pa_states[static_cast<size_t>(first_p->f_end)].s_out1 = second.f_start;
		first_p->f_end = second.f_end;
	}

	// alternatives := sequence ('|' sequence)*
	bool CompileAlternatives(Fragment *fragment_p)
	{
		std::vector<Fragment> choices;
		for (;;)
		{
			Fragment sequence;
			if (!CompileSequence(&sequence))
			{
				return false;
			}
			choices.push_back(sequence);
			if (*pa_p != T_ALT)
			{
				break;
			}
			++pa_p;
		}
		if (choices.size() == 1)
		{
			*fragment_p = choices[0];
			return true;
		}
		int end = AddState(SK_EMPTY);
		int start = choices.back().f_start;
		pa_states[static_cast<size_t>(choices.back().f_end)].s_out1 = end;
		for (size_t i = choices.size() - 1; i-- > 0;)
		{
			int split = AddState(SK_SPLIT);
			pa_states[static_cast<size_t>(split)].s_out1 = choices[i].f_start;
			pa_states[static_cast<size_t>(split)].s_out2 = start;
			pa_states[static_cast<size_t>(choices[i].f_end)].s_out1 = end;
			start = split;
		}
		*fragment_p = Fragment{start, end};
		return true;
	}

	bool CompileSequence(Fragment *fragment_p)
	{
		int empty = AddState(SK_EMPTY);
		Fragment sequence{empty, empty};
		while (*pa_p && *pa_p != T_ALT && *pa_p != T_CLOSE)
		{
			if (*pa_p == T_NOT)
			{
				++pa_p;
				Fragment negated;
				if (!CompileSequence(&negated))
				{
					return false;
				}
				int sub_match = AddState(SK_MATCH);
				pa_states[static_cast<size_t>(negated.f_end)].s_out1 = sub_match;
				Fragment not_fragment = Single(SK_NOT);
				pa_states[static_cast<size_t>(not_fragment.f_start)].s_sub = negated.f_start;
				pa_states[static_cast<size_t>(not_fragment.f_start)].s_sub_match = sub_match;
				Join(&sequence, not_fragment);
				break; // the negation took the rest of the sequence
			}
			Fragment element;
			if (!CompileElement(&element))
			{
				return false;
			}
			Join(&sequence, element);
		}
		*fragment_p = sequence;
		return true;
	}

	bool CompileElement(Fragment *fragment_p)
	{
		unsigned char token = *pa_p++;
		switch (token)
		{
		case T_ANY:
			*fragment_p = Single(SK_ANY);
			return true;
		case T_EMPTY:
		{
			int empty = AddState(SK_EMPTY);
			*fragment_p = Fragment{empty, empty};
			return true;
		}
		case T_REPEAT:
		{
			Fragment body;
			if (!*pa_p || *pa_p == T_ALT || *pa_p == T_CLOSE || *pa_p == T_NOT || !CompileElement(&body))
			{
				return false;
			}
			int split = AddState(SK_SPLIT);
			int end = AddState(SK_EMPTY);
			pa_states[static_cast<size_t>(split)].s_out1 = body.f_start;
			pa_states[static_cast<size_t>(split)].s_out2 = end;
			pa_states[static_cast<size_t>(body.f_end)].s_out1 = split;
			*fragment_p = Fragment{split, end};
			return true;
		}
		case T_OPEN:
			if (!CompileAlternatives(fragment_p) || *pa_p != T_CLOSE)
			{
				return false;
			}
			++pa_p;
			return true;
		case T_CLASS:
			return CompileClass(fragment_p);
		case T_LITERAL:
			if (!*pa_p)
			{
				return false;
			}
			token = *pa_p++;
			break;
		default:
			if (token < T_FIRST_PLAIN)
			{
				return false;
			}
			break;
		}
		*fragment_p = Single(SK_BYTE);
		pa_states[static_cast<size_t>(fragment_p->f_start)].s_byte = pa_nocase_flag ? FoldUpper(token) : token;
		return true;
	}

	bool ReadClassMember(unsigned char *byte_p)
	{
		unsigned char token = *pa_p;
		if (token == T_LITERAL)
		{
			++pa_p;
			token = *pa_p;
			if (!token)
			{
				return false;
			}
		}
		else if (token < T_FIRST_PLAIN)
		{
			return false;
		}
		++pa_p;
		*byte_p = token;
		return true;
	}

	bool CompileClass(Fragment *fragment_p)
	{
		std::vector<bool> set(256, false);
		bool negated_flag = false;
		if (*pa_p == T_CLASS_NOT)
		{
			negated_flag = true;
			++pa_p;
		}
		while (*pa_p != T_CLASS_END)
		{
			unsigned char low;
			if (!ReadClassMember(&low))
			{
				return false;
			}
			unsigned char high = low;
			if (*pa_p == T_RANGE)
			{
				++pa_p;
				if (!ReadClassMember(&high))
				{
					return false;
				}
			}
			for (unsigned int b = low; b <= high; ++b)
			{
				set[b] = true;
			}
		}
		++pa_p;
		if (pa_nocase_flag)
		{
			// Names are folded to upper case before matching.
			for (unsigned int b = 'a'; b <= 'z'; ++b)
			{
				if (set[b])
				{
					set[b - 'a' + 'A'] = true;
				}
			}
		}
		if (negated_flag)
		{
			set.flip();
			set[0] = false;
		}
		pa_classes.push_back(set);
		*fragment_p = Single(SK_CLASS);
		pa_states[static_cast<size_t>(fragment_p->f_start)].s_class = static_cast<int>(pa_classes.size()) - 1;
		return true;
	}

	size_t CharacterLength(size_t position) const
	{
		unsigned char lead = pa_name[position];
		size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3
			: lead >= 0xC2 && lead < 0xE0                              ? 2
																	   : 1;
		if (lead >= 0xF5)
		{
			length = 1;
		}
		if (position + length > pa_name.size())
		{
			return 1;
		}
		for (size_t i = 1; i < length; ++i)
		{
			if ((pa_name[position + i] & 0xC0) != 0x80)
			{
				return 1;
			}
		}
		return length;
	}

	// The positions j at which `match` is reached when the automaton from
	// `start` begins reading at `from`: that part matches name[from, j).
	// Each position keeps the list of states still to run there; a state
	// runs once per position (its stamp tells), so a run costs the states it
	// visits, never the size of the whole automaton.
	std::vector<bool> Reach(int start, size_t from, int match)
	{
		const size_t n = pa_name.size();
		std::vector<std::vector<int>> pending(n + 1 - from);
		std::vector<bool> ends(n + 1, false);
		std::vector<int> work;
		pending[0].push_back(start);
		for (size_t position = from; position <= n; ++position)
		{
			work.swap(pending[position - from]);
			const uint64 generation = ++pa_generation;
			auto add = [&](int state, size_t at) {
				if (state < 0 || at > n)
				{
					return;
				}
				if (at == position)
				{
					if (pa_stamps[static_cast<size_t>(state)] != generation)
					{
						work.push_back(state);
					}
				}
				else
				{
					pending[at - from].push_back(state);
				}
			};
			while (!work.empty())
			{
				int index = work.back();
				work.pop_back();
				if (pa_stamps[static_cast<size_t>(index)] == generation)
				{
					continue;
				}
				pa_stamps[static_cast<size_t>(index)] = generation;
				const State &state = pa_states[static_cast<size_t>(index)];
				switch (state.s_kind)
				{
				case SK_EMPTY:
					add(state.s_out1, position);
					break;
				case SK_SPLIT:
					add(state.s_out1, position);
					add(state.s_out2, position);
					break;
				case SK_BYTE:
					if (position < n && pa_name[position] == state.s_byte)
					{
						add(state.s_out1, position + 1);
					}
					break;
				case SK_ANY:
					if (position < n)
					{
						add(state.s_out1, position + CharacterLength(position));
					}
					break;
				case SK_CLASS:
					if (position < n && pa_classes[static_cast<size_t>(state.s_class)][pa_name[position]])
					{
						add(state.s_out1, position + 1);
					}
					break;
				case SK_NOT:
				{
					// The negated part runs on states of its own, so the
					// stamps of this run stay as they are.
					const std::vector<bool> &negated = NegatedEnds(index, position);
					for (size_t j = position; j <= n; ++j)
					{
						if (!negated[j])
						{
							add(state.s_out1, j);
						}
					}
					break;
				}
				case SK_MATCH:
					if (index == match)
					{
						ends[position] = true;
					}
					break;
				}
			}
			std::vector<int>().swap(pending[position - from]);
		}
		return ends;
	}

	const std::vector<bool> &NegatedEnds(int not_state, size_t position)
	{
		std::pair<int, size_t> key(not_state, position);
		auto found = pa_not_cache.find(key);
		if (found != pa_not_cache.end())
		{
			return found->second;
		}
		const State &state = pa_states[static_cast<size_t>(not_state)];
		std::vector<bool> ends = Reach(state.s_sub, position, state.s_sub_match);
		return pa_not_cache.emplace(key, std::move(ends)).first->second;
	}

	const unsigned char *pa_p;
	bool pa_nocase_flag;
	std::vector<State> pa_states;
	std::vector<std::vector<bool>> pa_classes;
	int pa_start = -1;
	int pa_match = -1;
	std::vector<unsigned char> pa_name;
	std::map<std::pair<int, size_t>, std::vector<bool>> pa_not_cache;
	std::vector<uint64> pa_stamps; // per state: the last (run, position) generation it ran in
	uint64 pa_generation = 0;
};

BOOL Match(CONST_STRPTR tokenised, CONST_STRPTR name, bool nocase_flag)
{
	if (!tokenised || !name)
	{
		return FALSE;
	}
	const unsigned char *tokens_p = reinterpret_cast<const unsigned char *>(tokenised);
	if ((tokens_p[0] & 0xF0) != S_HEADER)
	{
		SetIoErr(ERROR_BAD_PATTERN);
		return FALSE;
	}
	if (tokens_p[0] & S_HEADER_NOCASE)
	{
		nocase_flag = true;
	}
	PatternAutomaton automaton(tokens_p + 1, nocase_flag);
	if (!automaton.Build())
	{
		SetIoErr(ERROR_BAD_PATTERN);
		return FALSE;
	}
	return automaton.Matches(reinterpret_cast<const unsigned char *>(name)) ? TRUE : FALSE;
}

} // namespace

extern "C" {

int32 ParsePattern(CONST_STRPTR source, STRPTR dest_buffer, int32 dest_size)
{
	return Tokenise(source, dest_buffer, dest_size, false);
}

int32 ParsePatternNoCase(CONST_STRPTR source, STRPTR dest_buffer, int32 dest_size)
{
	return Tokenise(source, dest_buffer, dest_size, true);
}

BOOL MatchPattern(CONST_STRPTR tokenised, CONST_STRPTR name)
{
	return Match(tokenised, name, false);
}

BOOL MatchPatternNoCase(CONST_STRPTR tokenised, CONST_STRPTR name)
{
	return Match(tokenised, name, true);
}

} // extern "C"
