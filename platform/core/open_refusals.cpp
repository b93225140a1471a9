// The list of services that tests make unavailable, consulted when a
// library or a class is opened.
#include "libraries_internal.h"

#include <set>
#include <string>

namespace {

std::set<std::string> &RefusedNames()
{
	static std::set<std::string> names;
	return names;
}

} // namespace

extern "C" {

void SetOpenRefused(const char *name_s, BOOL refuse)
{
	if (!name_s)
	{
		return;
	}
	if (refuse)
	{
		RefusedNames().insert(name_s);
	}
	else
	{
		RefusedNames().erase(name_s);
	}
}

BOOL IsOpenRefused(const char *name_s)
{
	return name_s && RefusedNames().count(name_s) ? TRUE : FALSE;
}

} // extern "C"
