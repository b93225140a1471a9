// Pattern tokenising and matching. The input is split at its first zero
// byte into a pattern (up to 1024 bytes) and a name (up to 255); both are
// tokenised with and without letter case, into a buffer of the documented
// size and into one too small.
#include "platform/dos.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	std::string input(reinterpret_cast<const char *>(data_p), size);
	size_t split = input.find('\0');
	std::string pattern = input.substr(0, split);
	std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
	name.resize(std::strlen(name.c_str()));
	// Patterns are matched against file names: a negation costs the square
	// of the name's length, so names stay within a file name's 255 bytes
	// and patterns within what a program writes, or the fuzzer spends its
	// time on documented slowness instead of finding faults.
	if (name.size() > 255 || pattern.size() > 1024)
	{
		return -1;
	}

	const size_t needed = (pattern.size() + 1) * 2;
	std::vector<char> tokens(needed);
	int32 kind = ParsePattern(pattern.c_str(), tokens.data(), static_cast<int32>(needed));
	if (kind >= 0)
	{
		(void) MatchPattern(tokens.data(), name.c_str());
		// Without wildcards and without the quote and the empty-string
		// mark, a pattern is plain text: it matches itself.
		if (kind == 0 && pattern.find_first_of("'%") == std::string::npos && !MatchPattern(tokens.data(), pattern.c_str()))
		{
			std::abort();
		}
	}
	int32 kind_no_case = ParsePatternNoCase(pattern.c_str(), tokens.data(), static_cast<int32>(needed));
	if (kind_no_case >= 0)
	{
		(void) MatchPatternNoCase(tokens.data(), name.c_str());
		(void) MatchPattern(tokens.data(), name.c_str());
	}
	if (kind != kind_no_case)
	{
		std::abort();
	}
	// A buffer too small must be refused, never overrun (ASan watches the
	// heap block's end).
	if (pattern.size() > 1)
	{
		std::vector<char> small(pattern.size() / 2);
		(void) ParsePattern(pattern.c_str(), small.data(), static_cast<int32>(small.size()));
	}
	return 0;
}
