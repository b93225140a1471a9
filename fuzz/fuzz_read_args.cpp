// The editor's command line template over any line. Whatever ReadArgs
// accepts must give strings that can be read to their end; whatever it
// refuses must leave the slots alone.
#include "platform/dos.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	std::string line(reinterpret_cast<const char *>(data_p), size);
	line.resize(std::strlen(line.c_str()));

	static const char S_SENTINEL_S[] = "untouched";
	IPTR args[2] = {reinterpret_cast<IPTR>(S_SENTINEL_S), reinterpret_cast<IPTR>(S_SENTINEL_S)};
	struct RDArgs rdargs = {};
	rdargs.rda_Line = line.c_str();
	struct RDArgs *result_p = ReadArgs("SETTINGS/K,FILE", args, &rdargs);
	if (result_p)
	{
		for (IPTR value : args)
		{
			const char *value_s = reinterpret_cast<const char *>(value);
			if (value_s && std::strlen(value_s) > line.size() + 1 && value_s != S_SENTINEL_S)
			{
				// A value is made of the line's own characters.
				std::abort();
			}
		}
		FreeArgs(result_p);
	}
	else if (args[0] != reinterpret_cast<IPTR>(S_SENTINEL_S) || args[1] != reinterpret_cast<IPTR>(S_SENTINEL_S))
	{
		std::abort();
	}
	return 0;
}
