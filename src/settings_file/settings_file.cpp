// The settings file: the preferences record stored as a JSON object with a
// single member "prefs". Loading merges the well-typed known members into a
// record; saving writes all of them in a fixed order.
#include "settings_file_internal.h"

#include "debugging_utils.h"
#include "gui.h"
#include "json_util.h"
#include "prefs.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/exec.h"

#include <cstdlib>
#include <cstring>

#include <jansson.h>

extern "C" {

const char *const S_PREFS_S = "prefs";
const char *const S_TABLES_S = "tables";
const char *const S_TASK_LISTS_S = "task_lists";
const char *const S_COLLAPSE_WHITESPACE_S = "collapse_whitespace";
const char *const S_STRIKETHROUGH_SPANS_S = "strikethrough_spans";
const char *const S_UNDERLINE_SPANS_S = "underline_spans";
const char *const S_LATEX_MATHS_S = "latex_maths";
const char *const S_HTML_BLOCKS_S = "html_blocks";
const char *const S_HTML_SPANS_S = "html_spans";
const char *const S_INDENTED_CODE_BLOCK_S = "indented_code_blocks";
const char *const S_TRANSLATE_HTML_ENTITIES_S = "translate_html_entities";
const char *const S_DIALECT_S = "dialect";
const char *const S_DIALECT_GITHUB_S = "github";
const char *const S_DIALECT_COMMON_MARK_S = "common_mark";

} // extern "C"

namespace {

// The ten option members in the order they are written, with their fields.
struct PrefsOption
{
	const char *po_key_s;
	uint32 MDPrefs::*po_field_p;
};

const PrefsOption S_OPTIONS[] =
	{
		{S_TABLES_S, &MDPrefs::mdp_tables},
		{S_TASK_LISTS_S, &MDPrefs::mdp_task_lists},
		{S_COLLAPSE_WHITESPACE_S, &MDPrefs::mdp_collapse_whitespace},
		{S_STRIKETHROUGH_SPANS_S, &MDPrefs::mdp_strike_though_spans},
		{S_UNDERLINE_SPANS_S, &MDPrefs::mdp_underline_spans},
		{S_LATEX_MATHS_S, &MDPrefs::mdp_latex_maths},
		{S_HTML_BLOCKS_S, &MDPrefs::mdp_html_blocks},
		{S_HTML_SPANS_S, &MDPrefs::mdp_html_spans},
		{S_INDENTED_CODE_BLOCK_S, &MDPrefs::mdp_indented_code_blocks},
		{S_TRANSLATE_HTML_ENTITIES_S, &MDPrefs::mdp_translate_html_entities},
};

// Shows a settings error naming the file; with too little memory to join
// the message, the bare path has to do.
void ShowSettingsError(const char *title_s, const char *message_s, const char *path_s)
{
	char *text_s = ConcatenateStrings(message_s, path_s);

	if (text_s)
	{
		ShowError(title_s, text_s, "_Ok");
		FreeCopiedString(text_s);
	}
	else
	{
		ShowError(title_s, path_s ? path_s : "", "_Ok");
	}
}

// A settings file is a few hundred bytes; a file beyond this is not one,
// and is not read into memory whole.
constexpr int64 S_MAX_SETTINGS_SIZE = 64 * 1024 * 1024;

// Reads the settings file through the file layer, which refuses
// directories, pipes and devices instead of waiting on them, and parses the
// bytes. Null on any failure.
json_t *LoadSettingsJSON(const char *path_s)
{
	/* Read as any file the user names: a path and nothing else (no device
	 * names), a regular file only (a pipe or device could block or never
	 * end), within the bounds of every text the program reads. */
	size_t length = 0;
	char *text_s = path_s ? ReadTextFile(path_s, &length, nullptr) : nullptr;

	if (!text_s)
	{
		DB_LOG("Failed to read settings file \"%s\", error %ld\n", path_s ? path_s : "", (long) IoErr());
		return nullptr;
	}

	json_t *json_p = nullptr;

	if (length > static_cast<size_t>(S_MAX_SETTINGS_SIZE))
	{
		DB_LOG("\"%s\" is not a settings file (size %lu)\n", path_s, (unsigned long) length);
	}
	else
	{
		json_error_t error;

		json_p = json_loadb(text_s, length, 0, &error);

		if (!json_p)
		{
			DB_LOG("\"%s\" line %d: %s\n", path_s, error.line, error.text);
		}
	}

	FreeVec(text_s);
	return json_p;
}

} // namespace

extern "C" {

MDPrefs *CreateMDPrefsFromFile(const char *path_s)
{
	MDPrefs *prefs_p = AllocateMDPrefs();

	if (prefs_p)
	{
		if (!LoadMDPrefs(prefs_p, path_s))
		{
			FreeMDPrefs(prefs_p);
			prefs_p = nullptr;
		}
	}
	else
	{
		DB_LOG("Failed to allocate the preferences for \"%s\"\n", path_s ? path_s : "");
	}

	return prefs_p;
}

BOOL LoadMDPrefs(MDPrefs *prefs_p, const char *path_s)
{
	BOOL success_flag = FALSE;
	json_t *settings_json_p = LoadSettingsJSON(path_s);

	if (!settings_json_p)
	{
		DB_LOG("Failed to load settings file \"%s\"\n", path_s ? path_s : "");
		ShowSettingsError("Error loading settings", "Failed to load settings file: ", path_s);
		return FALSE;
	}

	json_t *prefs_json_p = json_object_get(settings_json_p, S_PREFS_S);

	if (prefs_json_p)
	{
		success_flag = SetPrefsFromJSON(prefs_p, prefs_json_p);
	}

	if (!success_flag)
	{
		DB_LOG("No \"%s\" in settings file \"%s\"\n", S_PREFS_S, path_s);
		ShowSettingsError("Error parsing settings", "Failed to parse settings file: ", path_s);
	}

	json_decref(settings_json_p);
	return success_flag;
}

BOOL SaveMDPrefs(const MDPrefs *prefs_p, const char *path_s)
{
	BOOL success_flag = FALSE;
	json_t *settings_json_p = json_object();

	if (!settings_json_p)
	{
		DB_LOG("Failed to create the settings object\n");
		return FALSE;
	}

	json_t *prefs_json_p = ConvertPrefsToJSON(prefs_p);

	if (prefs_json_p)
	{
		/* The inner object belongs to the outer one from here on. */
		if (json_object_set_new(settings_json_p, S_PREFS_S, prefs_json_p) == 0)
		{
			char *text_s = json_dumps(settings_json_p, JSON_INDENT(2));

			if (text_s)
			{
				success_flag = SaveFile(path_s, text_s);
				free(text_s);
			}
			else
			{
				DB_LOG("Failed to write the settings as text\n");
			}
		}
		else
		{
			DB_LOG("Failed to add \"%s\" to the settings object\n", S_PREFS_S);
		}
	}

	json_decref(settings_json_p);
	return success_flag;
}

json_t *ConvertPrefsToJSON(const MDPrefs *prefs_p)
{
	if (!prefs_p)
	{
		return nullptr;
	}

	json_t *prefs_json_p = json_object();

	if (!prefs_json_p)
	{
		DB_LOG("Failed to create the preferences object\n");
		return nullptr;
	}

	for (const PrefsOption &option : S_OPTIONS)
	{
		if (!SetJSONBoolean(prefs_json_p, option.po_key_s, (prefs_p->*option.po_field_p) ? TRUE : FALSE))
		{
			DB_LOG("Failed to add \"%s\"\n", option.po_key_s);
			json_decref(prefs_json_p);
			return nullptr;
		}
	}

	const char *dialect_s = (prefs_p->mdp_dialect == DI_GITHUB) ? S_DIALECT_GITHUB_S : S_DIALECT_COMMON_MARK_S;

	if (!SetJSONString(prefs_json_p, S_DIALECT_S, dialect_s))
	{
		DB_LOG("Failed to add \"%s\"\n", S_DIALECT_S);
		json_decref(prefs_json_p);
		return nullptr;
	}

	return prefs_json_p;
}

BOOL SetPrefsFromJSON(MDPrefs *prefs_p, const json_t *prefs_json_p)
{
	if (!prefs_p)
	{
		return TRUE;
	}

	const char *dialect_s = GetJSONString(prefs_json_p, S_DIALECT_S);

	if (dialect_s)
	{
		if (std::strcmp(dialect_s, S_DIALECT_COMMON_MARK_S) == 0)
		{
			prefs_p->mdp_dialect = DI_COMMON_MARK;
		}
		else if (std::strcmp(dialect_s, S_DIALECT_GITHUB_S) == 0)
		{
			prefs_p->mdp_dialect = DI_GITHUB;
		}
	}

	for (const PrefsOption &option : S_OPTIONS)
	{
		BOOL b = FALSE;

		if (GetJSONBoolean(prefs_json_p, option.po_key_s, &b))
		{
			prefs_p->*option.po_field_p = b ? 1 : 0;
		}
	}

	return TRUE;
}

void PrintPrefs(const MDPrefs *prefs_p)
{
	if (!prefs_p)
	{
		return;
	}

	Printf("%s: %lu\n", S_DIALECT_S, (unsigned long) prefs_p->mdp_dialect);

	for (const PrefsOption &option : S_OPTIONS)
	{
		Printf("%s: %lu\n", option.po_key_s, (unsigned long) (prefs_p->*option.po_field_p));
	}
}

} // extern "C"
