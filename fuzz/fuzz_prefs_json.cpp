// The settings record from any JSON: the fuzz bytes are parsed by jansson
// and whatever parses is applied to a record, whole and as its "prefs"
// member. The record must keep values the rest of the program can use.
#include "prefs.h"
#include "settings_file.h"
#include "settings_file_internal.h"

#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckRecord(const MDPrefs *prefs_p)
{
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
	uint16 parser_flags = 0;
	uint16 renderer_flags = 0;
	GetMD4CFlagsFromPrefs(prefs_p, &parser_flags, &renderer_flags);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	json_error_t error;
	json_t *root_p = json_loadb(reinterpret_cast<const char *>(data_p), size, JSON_DECODE_ANY | JSON_ALLOW_NUL, &error);
	if (!root_p)
	{
		return 0;
	}
	MDPrefs *prefs_p = AllocateMDPrefs();
	if (!prefs_p)
	{
		std::abort();
	}
	SetPrefsFromJSON(prefs_p, root_p);
	CheckRecord(prefs_p);
	const json_t *member_p = json_is_object(root_p) ? json_object_get(root_p, S_PREFS_S) : nullptr;
	if (member_p)
	{
		SetPrefsFromJSON(prefs_p, member_p);
		CheckRecord(prefs_p);
	}
	// What was read can be written and read back to the same record.
	json_t *written_p = ConvertPrefsToJSON(prefs_p);
	if (!written_p)
	{
		std::abort();
	}
	MDPrefs *again_p = AllocateMDPrefs();
	if (!again_p)
	{
		std::abort();
	}
	SetPrefsFromJSON(again_p, written_p);
	if (std::memcmp(again_p, prefs_p, sizeof(MDPrefs)) != 0)
	{
		std::abort();
	}
	FreeMDPrefs(again_p);
	json_decref(written_p);
	FreeMDPrefs(prefs_p);
	json_decref(root_p);
	return 0;
}
