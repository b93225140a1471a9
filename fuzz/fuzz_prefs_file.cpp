// LoadMDPrefs on a settings file holding the fuzz bytes. A failed load must
// leave the record as it was; a successful one must leave usable values.
#include "prefs.h"
#include "settings_file.h"

#include "platform/requester.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int32 SilentPresenter(const struct RequesterMessage *, void *)
{
	return 0;
}

std::string SettingsPath()
{
	static std::string path;
	if (path.empty())
	{
		const char *dir_s = std::getenv("TMPDIR");
		path = std::string(dir_s && *dir_s ? dir_s : "/tmp") + "/scrivlet-fuzz-prefs-" + std::to_string(getpid()) + ".json";
		SetRequesterPresenter(SilentPresenter, nullptr, nullptr);
		std::atexit([] { unlink(path.c_str()); });
	}
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	const std::string path = SettingsPath();
	FILE *file_p = std::fopen(path.c_str(), "wb");
	if (!file_p)
	{
		return 0;
	}
	std::fwrite(data_p, 1, size, file_p);
	std::fclose(file_p);

	MDPrefs *prefs_p = AllocateMDPrefs();
	MDPrefs *before_p = AllocateMDPrefs();
	if (!prefs_p || !before_p)
	{
		std::abort();
	}
	// Start from a record that is not the default one, so that a failed load
	// that resets it would show.
	prefs_p->mdp_dialect = DI_GITHUB;
	prefs_p->mdp_tables = 1;
	prefs_p->mdp_task_lists = 0;
	std::memcpy(before_p, prefs_p, sizeof(MDPrefs));
	if (!LoadMDPrefs(prefs_p, path.c_str()))
	{
		if (std::memcmp(before_p, prefs_p, sizeof(MDPrefs)) != 0)
		{
			std::abort();
		}
	}
	if (prefs_p->mdp_dialect >= DI_NUM_DILAECTS)
	{
		std::abort();
	}
	const uint32 *options_p = &prefs_p->mdp_tables;
	for (int i = 0; i < 10; ++i)
	{
		if (options_p[i] > 1)
		{
			std::abort();
		}
	}
	FreeMDPrefs(before_p);
	FreeMDPrefs(prefs_p);
	return 0;
}
