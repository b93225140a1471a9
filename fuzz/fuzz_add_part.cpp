// AddPart over any drawer, name and buffer size: the result stays within
// the buffer and zero-terminated, and a refusal leaves the buffer untouched.
#include "platform/dos.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	if (size < 1)
	{
		return 0;
	}
	const uint32 slack = data_p[0];
	std::string input(reinterpret_cast<const char *>(data_p + 1), size - 1);
	size_t split = input.find('\0');
	std::string drawer = input.substr(0, split);
	std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
	name.resize(std::strlen(name.c_str()));

	// From a buffer barely holding the drawer up to one with room to spare.
	const uint32 buffer_size = static_cast<uint32>(drawer.size() + 1 + slack % (name.size() + 4));
	std::vector<char> buffer(buffer_size);
	std::memcpy(buffer.data(), drawer.c_str(), drawer.size() + 1);
	std::vector<char> before(buffer);
	if (AddPart(buffer.data(), name.c_str(), buffer_size))
	{
		if (!std::memchr(buffer.data(), '\0', buffer.size()))
		{
			std::abort();
		}
		// The name (past any separator) ends the result.
		std::string result(buffer.data());
		if (!name.empty() && name.find(':') == std::string::npos && name[0] != '/' &&
			(result.size() < name.size() || result.compare(result.size() - name.size(), name.size(), name) != 0))
		{
			std::abort();
		}
	}
	else if (buffer != before)
	{
		std::abort();
	}
	(void) FilePart(buffer.data());
	(void) PathPart(buffer.data());
	return 0;
}
