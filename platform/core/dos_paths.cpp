// Path helpers: joining a drawer and a name, and taking paths apart.
//
// Two kinds of path meet here. Volume paths ("Work:docs/a.md") name a
// volume before the first ':'; Linux paths are rooted at '/' or relative.
// In a Linux path a ':' is an ordinary character of a file name
// ("/home/u/10:30 notes.md"), so it only marks a volume when it comes
// before any '/' in a path that does not begin with '/'.
#include "dos_internal.h"

#include <cstring>

namespace {

bool IsVolumePath(CONST_STRPTR path_s)
{
	if (path_s[0] == '/')
	{
		return false;
	}
	for (CONST_STRPTR c_p = path_s; *c_p; ++c_p)
	{
		if (*c_p == '/')
		{
			return false;
		}
		if (*c_p == ':')
		{
			return true;
		}
	}
	return false;
}

} // namespace

extern "C" {

BOOL AddPart(STRPTR dir_buffer, CONST_STRPTR file_s, uint32 size)
{
	if (!dir_buffer || size == 0)
	{
		SetIoErr(ERROR_LINE_TOO_LONG);
		return FALSE;
	}
	if (!file_s || !file_s[0])
	{
		return TRUE;
	}
	size_t dir_length = strnlen(dir_buffer, size);
	if (dir_length == size)
	{
		// The drawer is not even terminated inside its buffer.
		SetIoErr(ERROR_LINE_TOO_LONG);
		return FALSE;
	}
	size_t file_length = std::strlen(file_s);
	bool replace_flag = file_s[0] == '/' || dir_length == 0 ||
		(IsVolumePath(dir_buffer) && IsVolumePath(file_s));
	if (replace_flag)
	{
		if (file_length >= size)
		{
			SetIoErr(ERROR_LINE_TOO_LONG);
			return FALSE;
		}
		std::memmove(dir_buffer, file_s, file_length + 1);
		return TRUE;
	}
	char last = dir_buffer[dir_length - 1];
	bool separator_flag = !(last == '/' || (last == ':' && IsVolumePath(dir_buffer)));
	size_t total = dir_length + (separator_flag ? 1 : 0) + file_length;
	if (total >= size)
	{
		SetIoErr(ERROR_LINE_TOO_LONG);
		return FALSE;
	}
	if (separator_flag)
	{
		dir_buffer[dir_length++] = '/';
	}
	std::memcpy(dir_buffer + dir_length, file_s, file_length + 1);
	return TRUE;
}

STRPTR FilePart(CONST_STRPTR path)
{
	if (!path)
	{
		return nullptr;
	}
	CONST_STRPTR slash_p = std::strrchr(path, '/');
	if (slash_p)
	{
		return const_cast<STRPTR>(slash_p + 1);
	}
	if (IsVolumePath(path))
	{
		return const_cast<STRPTR>(std::strchr(path, ':') + 1);
	}
	return const_cast<STRPTR>(path);
}

STRPTR PathPart(CONST_STRPTR path)
{
	if (!path)
	{
		return nullptr;
	}
	CONST_STRPTR slash_p = std::strrchr(path, '/');
	if (slash_p)
	{
		// Keep a root's '/' and a volume's ':' with the drawer.
		if (slash_p == path || slash_p[-1] == ':')
		{
			if (slash_p == path || IsVolumePath(path))
			{
				return const_cast<STRPTR>(slash_p + 1);
			}
		}
		return const_cast<STRPTR>(slash_p);
	}
	if (IsVolumePath(path))
	{
		return const_cast<STRPTR>(std::strchr(path, ':') + 1);
	}
	return const_cast<STRPTR>(path);
}

} // extern "C"
