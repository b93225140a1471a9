// A scratch home for the benchmarks that build the editor: its recovery
// journals and window places go to a folder of their own, removed when the
// benchmark ends, never to the user's folders (where a journal left behind
// would offer its text for recovery at the editor's next start).
#ifndef BENCH_HOME_H
#define BENCH_HOME_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_home {

inline std::string &ScratchHome()
{
	static std::string path;
	return path;
}

inline void RemoveScratchHome()
{
	std::error_code error;
	std::filesystem::remove_all(ScratchHome(), error);
}

// Points XDG_CONFIG_HOME and XDG_STATE_HOME at a new folder under /tmp;
// false when none could be made.
inline bool UseScratchHome()
{
	char path_s[] = "/tmp/scrivlet-bench-XXXXXX";
	if (!mkdtemp(path_s))
	{
		return false;
	}
	ScratchHome() = path_s;
	std::atexit(RemoveScratchHome);
	return setenv("XDG_CONFIG_HOME", path_s, 1) == 0 && setenv("XDG_STATE_HOME", path_s, 1) == 0;
}

} // namespace bench_home

#endif
