// The settings file: the exact text written for a record, the load rules
// (merge, only well-typed known members, last duplicate wins), the two
// error requesters with their texts, and bad input of every kind.
#include "prefs.h"
#include "settings_file.h"
#include "settings_file_internal.h"

#include <jansson.h>

#include "requester_recorder.h"
#include "scratch_files.h"

#include "platform/exec.h"
#include "exec_internal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>

namespace {

// The text a record with default values must save as: two-space indentation, the flags in a fixed
// order with the dialect last, and no newline after the closing brace.
const char *const S_DEFAULT_FILE =
	"{\n"
	"  \"prefs\": {\n"
	"    \"tables\": false,\n"
	"    \"task_lists\": true,\n"
	"    \"collapse_whitespace\": false,\n"
	"    \"strikethrough_spans\": false,\n"
	"    \"underline_spans\": false,\n"
	"    \"latex_maths\": false,\n"
	"    \"html_blocks\": false,\n"
	"    \"html_spans\": false,\n"
	"    \"indented_code_blocks\": false,\n"
	"    \"translate_html_entities\": false,\n"
	"    \"dialect\": \"common_mark\"\n"
	"  }\n"
	"}";

// Lets a unique_ptr hand its record back to FreeMDPrefs.
struct PrefsDeleter
{
	void operator()(MDPrefs *prefs_p) const { FreeMDPrefs(prefs_p); }
};
using PrefsPtr = std::unique_ptr<MDPrefs, PrefsDeleter>;

PrefsPtr NewPrefs()
{
	// A new record holds the default values, the same as S_DEFAULTS below.
	PrefsPtr prefs(AllocateMDPrefs());
	// EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that return
	// void.
	EXPECT_NE(nullptr, prefs.get());
	return prefs;
}

bool SamePrefs(const MDPrefs &a, const MDPrefs &b)
{
	// Compares the raw bytes of the two records, so a change to any field makes them differ.
	return std::memcmp(&a, &b, sizeof(MDPrefs)) == 0;
}

std::string Describe(const MDPrefs &p)
{
	std::ostringstream s;
	// Spells out every field by name, for the failure message when two records differ.
	s << "dialect " << p.mdp_dialect << " tables " << p.mdp_tables << " task_lists " << p.mdp_task_lists
	  << " collapse " << p.mdp_collapse_whitespace << " strike " << p.mdp_strike_though_spans
	  << " underline " << p.mdp_underline_spans << " latex " << p.mdp_latex_maths
	  << " html_blocks " << p.mdp_html_blocks << " html_spans " << p.mdp_html_spans
	  << " indented " << p.mdp_indented_code_blocks << " entities " << p.mdp_translate_html_entities;
	return s.str();
}

TEST(SettingsFile, ADefaultRecordSavesAsTheFifteenLineText)
{
	ScratchDirectory dir;
	const std::string path = dir / "scrivlet.settings";
	PrefsPtr prefs = NewPrefs();

	ASSERT_TRUE(SaveMDPrefs(prefs.get(), path.c_str()));
	const std::string written = ReadWholeFile(path);
	EXPECT_EQ(S_DEFAULT_FILE, written);
	// Fourteen newlines with none at the end make the fifteen lines.
	EXPECT_EQ(14, std::count(written.begin(), written.end(), '\n'));
	EXPECT_NE('\n', written.back());
}

TEST(SettingsFile, EveryFieldIsWrittenUnderItsKey)
{
	ScratchDirectory dir;
	const std::string path = dir / "all.settings";
	PrefsPtr prefs = NewPrefs();
	*prefs = {DI_GITHUB, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};

	ASSERT_TRUE(SaveMDPrefs(prefs.get(), path.c_str()));
	EXPECT_EQ(
		"{\n"
		"  \"prefs\": {\n"
		"    \"tables\": true,\n"
		"    \"task_lists\": false,\n"
		"    \"collapse_whitespace\": true,\n"
		"    \"strikethrough_spans\": true,\n"
		"    \"underline_spans\": true,\n"
		"    \"latex_maths\": true,\n"
		"    \"html_blocks\": true,\n"
		"    \"html_spans\": true,\n"
		"    \"indented_code_blocks\": true,\n"
		"    \"translate_html_entities\": true,\n"
		"    \"dialect\": \"github\"\n"
		"  }\n"
		"}",
		ReadWholeFile(path));
}

TEST(SettingsFile, SavingAndLoadingReproducesEveryField)
{
	// Across the rows every flag is written both as 0 and as 1.
	const MDPrefs records[] = {
		{DI_GITHUB, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
		{DI_COMMON_MARK, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
		{DI_GITHUB, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
		{DI_COMMON_MARK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	};
	for (const MDPrefs &record : records)
	{
		ScratchDirectory dir;
		const std::string path = dir / "round.settings";
		PrefsPtr saved = NewPrefs();
		*saved = record;
		ASSERT_TRUE(SaveMDPrefs(saved.get(), path.c_str()));

		// Load into a record that differs in every field, so that a field
		// the file failed to set would show.
		PrefsPtr loaded = NewPrefs();
		*loaded = record;
		// Steps through the fields as consecutive uint32 values from mdp_dialect to
		// mdp_translate_html_entities, turning 0 into 1 and any other value into 0.
		for (uint32 *field = &loaded->mdp_dialect; field <= &loaded->mdp_translate_html_entities; ++field)
		{
			*field = *field ? 0 : 1;
		}
		// The recorder must be in place before the load, so that any requester it raises is
		// counted.
		RequesterRecorder recorder;
		ASSERT_TRUE(LoadMDPrefs(loaded.get(), path.c_str()));
		EXPECT_TRUE(SamePrefs(record, *loaded)) << Describe(*loaded);
		EXPECT_TRUE(recorder.messages.empty());
	}
}

TEST(SettingsFile, AnUnknownDialectComesBackAsCommonMark)
{
	ScratchDirectory dir;
	const std::string path = dir / "dialect.settings";
	PrefsPtr saved = NewPrefs();
	// A dialect value of 2 is saved under the common_mark name, so it loads back as DI_COMMON_MARK
	// and not as 2.
	saved->mdp_dialect = 2;
	ASSERT_TRUE(SaveMDPrefs(saved.get(), path.c_str()));
	EXPECT_NE(std::string::npos, ReadWholeFile(path).find("\"dialect\": \"common_mark\""));

	PrefsPtr loaded = NewPrefs();
	loaded->mdp_dialect = DI_GITHUB;
	ASSERT_TRUE(LoadMDPrefs(loaded.get(), path.c_str()));
	EXPECT_EQ(static_cast<uint32>(DI_COMMON_MARK), loaded->mdp_dialect);
}

// ---- Loading: a table of files and what they do to a record -------------

enum class Outcome
{
	Loaded,     // TRUE, no message
	LoadError,  // FALSE, "Error loading settings"
	ParseError, // FALSE, "Error parsing settings"
};

struct LoadCase
{
	const char *name;
	std::string contents;
	MDPrefs before;
	Outcome outcome;
	MDPrefs after; // only for Loaded; failures must leave `before`
};

// The values of a new record, matching S_DEFAULT_FILE: common_mark with only task_lists on.
const MDPrefs S_DEFAULTS = {DI_COMMON_MARK, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// Returns a copy with one field changed through a pointer to member; With(S_DEFAULTS,
// &MDPrefs::mdp_tables, 1) is the defaults with tables on.
MDPrefs With(MDPrefs prefs, uint32 MDPrefs::*field, uint32 value)
{
	prefs.*field = value;
	return prefs;
}

std::string Nested(size_t depth)
{
	// Nested(2) gives "[[]]": depth opening brackets, then as many closing ones.
	return std::string(depth, '[') + std::string(depth, ']');
}

std::vector<LoadCase> LoadCases()
{
	const MDPrefs tables_on = With(S_DEFAULTS, &MDPrefs::mdp_tables, 1);
	const std::string big_member(4 * 1024 * 1024, 'x');
	// Files that load change only what they name; a file without a "prefs" member at the top gives
	// the parse error, and a file that is not one whole valid JSON value gives the load error.
	// Most failing cases start from tables_on, so that a reset to the defaults would show as a
	// change.
	return {
		{"empty prefs object changes nothing", R"({"prefs": {}})", tables_on, Outcome::Loaded, tables_on},
		{"merge keeps fields the file does not set", R"({"prefs": {"dialect": "github"}})", tables_on,
			Outcome::Loaded, With(tables_on, &MDPrefs::mdp_dialect, DI_GITHUB)},
		{"only tables changes", R"({"prefs": {"tables": true}})", S_DEFAULTS, Outcome::Loaded, tables_on},
		{"member order does not matter", R"({"prefs": {"dialect": "github", "translate_html_entities": true, "tables": true}})",
			S_DEFAULTS, Outcome::Loaded,
			With(With(tables_on, &MDPrefs::mdp_dialect, DI_GITHUB), &MDPrefs::mdp_translate_html_entities, 1)},
		{"last duplicate wins (true then false)", R"({"prefs": {"tables": true, "tables": false}})", tables_on,
			Outcome::Loaded, S_DEFAULTS},
		{"last duplicate wins (false then true)", R"({"prefs": {"tables": false, "tables": true}})", S_DEFAULTS,
			Outcome::Loaded, tables_on},
		{"false turns an option off", R"({"prefs": {"task_lists": false}})", S_DEFAULTS, Outcome::Loaded,
			With(S_DEFAULTS, &MDPrefs::mdp_task_lists, 0)},
		{"wrong types are ignored",
			R"({"prefs": {"tables": 1, "task_lists": "false", "collapse_whitespace": null, "strikethrough_spans": [true],
			"underline_spans": {"on": true}, "latex_maths": 1.0, "html_blocks": "true", "html_spans": 0,
			"indented_code_blocks": -1, "translate_html_entities": "", "dialect": 1}})",
			S_DEFAULTS, Outcome::Loaded, S_DEFAULTS},
		{"dialect differing in case is ignored", R"({"prefs": {"dialect": "GitHub"}})", S_DEFAULTS, Outcome::Loaded, S_DEFAULTS},
		{"dialect in capitals is ignored", R"({"prefs": {"dialect": "COMMON_MARK"}})",
			With(S_DEFAULTS, &MDPrefs::mdp_dialect, DI_GITHUB), Outcome::Loaded, With(S_DEFAULTS, &MDPrefs::mdp_dialect, DI_GITHUB)},
		{"dialect with a trailing space is ignored", R"({"prefs": {"dialect": "github "}})", S_DEFAULTS, Outcome::Loaded, S_DEFAULTS},
		{"dialect of another type is ignored", R"({"prefs": {"dialect": ["github"]}})", S_DEFAULTS, Outcome::Loaded, S_DEFAULTS},
		{"unknown members are ignored", R"({"other": 1, "prefs": {"Tables": true, "colour": "red"}})", S_DEFAULTS,
			Outcome::Loaded, S_DEFAULTS},
		{"prefs that is not an object changes nothing", R"({"prefs": 42})", tables_on, Outcome::Loaded, tables_on},
		{"prefs that is an array changes nothing", R"({"prefs": [{"tables": false}]})", tables_on, Outcome::Loaded, tables_on},
		{"prefs that is null changes nothing", R"({"prefs": null})", tables_on, Outcome::Loaded, tables_on},
		{"deep nesting inside an ignored member", R"({"prefs": {"tables": true, "x": )" + Nested(500) + "}}",
			S_DEFAULTS, Outcome::Loaded, tables_on},
		{"a multi-megabyte file with the settings in it",
			R"({"padding": ")" + big_member + R"(", "prefs": {"tables": true}})", S_DEFAULTS, Outcome::Loaded, tables_on},
		{"missing prefs", R"({"Prefs": {"tables": true}})", S_DEFAULTS, Outcome::ParseError, {}},
		{"empty object", "{}", S_DEFAULTS, Outcome::ParseError, {}},
		{"top level array", R"([{"prefs": {"tables": true}}])", S_DEFAULTS, Outcome::ParseError, {}},
		{"empty file", "", tables_on, Outcome::LoadError, {}},
		{"only whitespace", " \n\t\n", tables_on, Outcome::LoadError, {}},
		{"not JSON", "tables = true\n", tables_on, Outcome::LoadError, {}},
		{"truncated", R"({"prefs": {"tables": fal)", tables_on, Outcome::LoadError, {}},
		{"truncated after a member", R"({"prefs": {"tables": false,)", tables_on, Outcome::LoadError, {}},
		{"text after the top-level value", R"({"prefs": {"tables": false}} x)", tables_on, Outcome::LoadError, {}},
		{"two top-level values", R"({"prefs": {}} {"prefs": {}})", tables_on, Outcome::LoadError, {}},
		{"a bare string at the top", R"("prefs")", tables_on, Outcome::LoadError, {}},
		{"a bare number at the top", "1", tables_on, Outcome::LoadError, {}},
		{"invalid UTF-8", "{\"prefs\": {\"dialect\": \"git\xFFhub\"}}", tables_on, Outcome::LoadError, {}},
		{"a zero byte", std::string("{\"prefs\": {\"tables\": false}}\0", 29), tables_on, Outcome::LoadError, {}},
		{"nesting deeper than the parser allows", "{\"prefs\": " + Nested(100000) + "}", tables_on, Outcome::LoadError, {}},
		{"a multi-megabyte file that is not JSON", std::string(3 * 1024 * 1024, '{'), tables_on, Outcome::LoadError, {}},
	};
}

TEST(SettingsFile, LoadCases)
{
	for (const LoadCase &c : LoadCases())
	{
		// Puts the case's name on every failure inside this loop pass.
		SCOPED_TRACE(c.name);
		// Each case gets its own directory and file, so no file is left over from the case before.
		ScratchDirectory dir;
		const std::string path = dir / "case.settings";
		WriteWholeFile(path, c.contents);
		PrefsPtr prefs = NewPrefs();
		*prefs = c.before;

		RequesterRecorder recorder;
		BOOL result = LoadMDPrefs(prefs.get(), path.c_str());

		switch (c.outcome)
		{
		case Outcome::Loaded:
			EXPECT_EQ(TRUE, result);
			EXPECT_TRUE(SamePrefs(c.after, *prefs)) << Describe(*prefs);
			EXPECT_TRUE(recorder.messages.empty());
			break;
		case Outcome::LoadError:
		case Outcome::ParseError:
		{
			// The two errors share every check but the title and the first part of the body.
			const bool load = c.outcome == Outcome::LoadError;
			EXPECT_EQ(FALSE, result);
			// A failed load must leave every field as it was before.
			EXPECT_TRUE(SamePrefs(c.before, *prefs)) << Describe(*prefs);
			ASSERT_EQ(1u, recorder.messages.size());
			const RecordedMessage &m = recorder.messages[0];
			EXPECT_EQ(load ? "Error loading settings" : "Error parsing settings", m.title);
			EXPECT_EQ((load ? "Failed to load settings file: " : "Failed to parse settings file: ") + path, m.body);
			EXPECT_EQ("_Ok", m.buttons);
			EXPECT_EQ(static_cast<uint32>(REQIMAGE_ERROR), m.image);
			break;
		}
		}
	}
}

TEST(SettingsFile, AMissingFileOrADirectoryGivesTheLoadError)
{
	ScratchDirectory dir;
	// The second path is the scratch directory itself, which exists but is not a file.
	for (const std::string &path : {dir / "missing.settings", dir.Path()})
	{
		PrefsPtr prefs = NewPrefs();
		RequesterRecorder recorder;
		EXPECT_FALSE(LoadMDPrefs(prefs.get(), path.c_str()));
		EXPECT_TRUE(SamePrefs(S_DEFAULTS, *prefs));
		ASSERT_EQ(1u, recorder.messages.size());
		EXPECT_EQ("Error loading settings", recorder.messages[0].title);
		EXPECT_EQ("Failed to load settings file: " + path, recorder.messages[0].body);
	}
}

// A pipe or a device named as the settings file is refused at once with the
// load error: nothing waits for a writer or reads without end.
TEST(SettingsFile, APipeOrADeviceIsRefusedAtOnce)
{
	ScratchDirectory dir;
	const std::string fifo = dir / "pipe.settings";
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	for (const std::string &path : {fifo, std::string("/dev/zero"), std::string("/dev/null")})
	{
		SCOPED_TRACE(path);
		PrefsPtr prefs = NewPrefs();
		RequesterRecorder recorder;
		const auto start = std::chrono::steady_clock::now();
		EXPECT_FALSE(LoadMDPrefs(prefs.get(), path.c_str()));
		// Five seconds bounds both waiting for a writer to open the pipe and reading /dev/zero for
		// ever.
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
		EXPECT_TRUE(SamePrefs(S_DEFAULTS, *prefs));
		ASSERT_EQ(1u, recorder.messages.size());
		EXPECT_EQ("Error loading settings", recorder.messages[0].title);
		EXPECT_EQ("Failed to load settings file: " + path, recorder.messages[0].body);
	}
}

TEST(SettingsFile, CreateFromAFileAppliesItOnTheDefaults)
{
	ScratchDirectory dir;
	const std::string path = dir / "start.settings";
	WriteWholeFile(path, R"({"prefs": {"tables": true, "dialect": "github"}})");

	RequesterRecorder recorder;
	// The record made from a file starts from the defaults, so fields the file leaves out keep
	// their default values.
	PrefsPtr prefs(CreateMDPrefsFromFile(path.c_str()));
	ASSERT_NE(nullptr, prefs.get());
	EXPECT_TRUE(SamePrefs(With(With(S_DEFAULTS, &MDPrefs::mdp_tables, 1), &MDPrefs::mdp_dialect, DI_GITHUB), *prefs));
	EXPECT_TRUE(recorder.messages.empty());
}

TEST(SettingsFile, CreateFromAMissingOrBadFileGivesNullAfterItsRequester)
{
	ScratchDirectory dir;
	// Valid JSON without a "prefs" member, which gives the parse error and not the load error.
	WriteWholeFile(dir / "noprefs.settings", R"({"settings": {}})");
	const struct
	{
		std::string path;
		const char *title;
		const char *text;
	} cases[] = {
		{dir / "missing.settings", "Error loading settings", "Failed to load settings file: "},
		{dir / "noprefs.settings", "Error parsing settings", "Failed to parse settings file: "},
	};
	for (const auto &c : cases)
	{
		RequesterRecorder recorder;
		EXPECT_EQ(nullptr, CreateMDPrefsFromFile(c.path.c_str()));
		ASSERT_EQ(1u, recorder.messages.size());
		EXPECT_EQ(c.title, recorder.messages[0].title);
		EXPECT_EQ(c.text + c.path, recorder.messages[0].body);
	}
}

// Fails only the allocation that would join the message text.
size_t s_refused_size = 0;
// Refuses just one allocation size and lets all others through.
BOOL RefuseMessageAllocation(size_t size)
{
	return size == s_refused_size ? FALSE : TRUE;
}

TEST(SettingsFile, WithoutMemoryForTheMessageTheBarePathIsShown)
{
	ScratchDirectory dir;
	const std::string path = dir / "missing.settings";
	// The joined text needs the 30 characters of the prefix, the path and a terminating zero byte;
	// a 40-character path gives 30 + 40 + 1 = 71.
	s_refused_size = std::strlen("Failed to load settings file: ") + path.size() + 1;
	PrefsPtr prefs = NewPrefs();

	RequesterRecorder recorder;
	SetAllocFaultHook(RefuseMessageAllocation);
	BOOL result = LoadMDPrefs(prefs.get(), path.c_str());
	SetAllocFaultHook(nullptr);

	EXPECT_FALSE(result);
	ASSERT_EQ(1u, recorder.messages.size());
	EXPECT_EQ("Error loading settings", recorder.messages[0].title);
	// With the joined text refused, the body falls back to the path alone, and the requester still
	// appears.
	EXPECT_EQ(path, recorder.messages[0].body);
}

TEST(SettingsFile, ConvertPrefsToJSONHoldsTheElevenMembersInOrder)
{
	PrefsPtr prefs = NewPrefs();
	prefs->mdp_latex_maths = 1;
	json_t *json_p = ConvertPrefsToJSON(prefs.get());
	ASSERT_NE(nullptr, json_p);
	// Eleven members: ten flags and the dialect, with no "prefs" wrapper around them.
	EXPECT_EQ(11u, json_object_size(json_p));
	// Compact output leaves no spaces, so the string below shows both the values and the order of
	// the members.
	char *text_s = json_dumps(json_p, JSON_COMPACT);
	ASSERT_NE(nullptr, text_s);
	EXPECT_STREQ("{\"tables\":false,\"task_lists\":true,\"collapse_whitespace\":false,\"strikethrough_spans\":false,"
				 "\"underline_spans\":false,\"latex_maths\":true,\"html_blocks\":false,\"html_spans\":false,"
				 "\"indented_code_blocks\":false,\"translate_html_entities\":false,\"dialect\":\"common_mark\"}",
		text_s);
	// json_dumps returns a malloc'ed string for the caller to free; json_decref releases the
	// object.
	free(text_s);
	json_decref(json_p);
}

TEST(SettingsFile, SetPrefsFromJSONOnANonObjectChangesNothing)
{
	PrefsPtr prefs = NewPrefs();
	// Each of these values is valid JSON but not an object.
	json_t *values[] = {json_integer(3), json_string("github"), json_true(), json_array(), json_null()};
	for (json_t *value : values)
	{
		EXPECT_TRUE(SetPrefsFromJSON(prefs.get(), value));
		EXPECT_TRUE(SamePrefs(S_DEFAULTS, *prefs));
		// Each value is released after it has been tried.
		json_decref(value);
	}
}

TEST(SettingsFile, PrintPrefsWritesElevenLinesDialectFirst)
{
	PrefsPtr prefs = NewPrefs();
	prefs->mdp_dialect = DI_GITHUB;
	prefs->mdp_html_spans = 1;

	testing::internal::CaptureStdout();
	// The dialect is printed as its number, so DI_GITHUB shows as 1.
	PrintPrefs(prefs.get());
	// Flushes stdout so that all of the output is in the capture before it is read.
	fflush(stdout);
	EXPECT_EQ(
		"dialect: 1\n"
		"tables: 0\n"
		"task_lists: 1\n"
		"collapse_whitespace: 0\n"
		"strikethrough_spans: 0\n"
		"underline_spans: 0\n"
		"latex_maths: 0\n"
		"html_blocks: 0\n"
		"html_spans: 1\n"
		"indented_code_blocks: 0\n"
		"translate_html_entities: 0\n",
		testing::internal::GetCapturedStdout());
}

TEST(SettingsFile, ASaveThatCannotBeWrittenLeavesTheOldFileUntouched)
{
	ScratchDirectory dir;
	const std::string path = dir / "scrivlet.settings";
	const std::string old_text = R"({"prefs": {"tables": true}})";
	WriteWholeFile(path, old_text);
	PrefsPtr prefs = NewPrefs();

	// The default file is 342 bytes; a limit of 100 cuts it part-way.
	int result = RunInChild([&]() {
		// With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
		// child.
		std::signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = {100, 100};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
		{
			// 3 tells a failed setrlimit apart from both results of the save.
			return 3;
		}
		return SaveMDPrefs(prefs.get(), path.c_str()) ? 1 : 0;
	});

	// 0 means the save returned FALSE; the old text is still whole, and the file stands alone in
	// the directory with nothing left beside it.
	EXPECT_EQ(0, result);
	EXPECT_EQ(old_text, ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"scrivlet.settings"}, ListDirectory(dir.Path()));

	// A save into a directory that does not exist fails and creates nothing.
	RequesterRecorder recorder;
	EXPECT_FALSE(SaveMDPrefs(prefs.get(), (dir / "missing/x.settings").c_str()));
	// A failed save raises no requester.
	EXPECT_TRUE(recorder.messages.empty());
}

} // namespace
