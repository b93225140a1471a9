// The settings page driven headless on the real widgets: clicks go into the
// record at once, handed-over and loaded records show without echo, and the
// Save and Load buttons go through the file request and the settings file.
#include "settings_gadget.h"
#include "settings_gadget_internal.h"

#include "gui.h"
#include "prefs.h"

#include "requester_recorder.h"
#include "scratch_files.h"
#include "toolkit_environment.h"

#include "platform/mui.h"
#include "area.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// The toolkit for the whole program; each test's recorder stands in front
// of its requesters.
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Byte-for-byte what a fresh page's record must hold, in the field order the brace lists in this
// file use, with the dialect first. The lone 1 is the task-list field:
// BadAttributeValuesAreIgnored clears it with MSA_TaskLists, 0 and expects a 0 in that slot.
const MDPrefs S_DEFAULTS = {DI_COMMON_MARK, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// The check marks by their help text, in the order they are shown, with
// the attribute each one sets and its field.
struct Mark
{
	const char *help;
	const char *label;
	uint32 attribute;
	// Pointer to the MDPrefs member the box controls, so Shown() and the toggle test can read or
	// write the matching field through one table entry.
	uint32 MDPrefs::*field;
};

// The order here is the order of boxes after SetUp, so boxes[i] always belongs to S_MARKS[i];
// boxes[0] is Tables, boxes[3] strike-through and boxes[5] LaTeX maths, as the click tests rely
// on.
const Mark S_MARKS[] = {
	{"Enable support for tables", "Tables", MSA_Tables, &MDPrefs::mdp_tables},
	{"Enable support for task lists", "Task lists", MSA_TaskLists, &MDPrefs::mdp_task_lists},
	{"Collapse non-trivial whitespace", "Collapse whitespace", MSA_CollapseWhitespace, &MDPrefs::mdp_collapse_whitespace},
	{"Enable strike-through span elements", "Strike-through spans", MSA_StrikethroughSpans, &MDPrefs::mdp_strike_though_spans},
	{"Enable underline span elements", "Underline spans", MSA_UnderlineSpans, &MDPrefs::mdp_underline_spans},
	{"Enable LaTeX-style mathematics span elements", "LaTeX maths", MSA_LatexMaths, &MDPrefs::mdp_latex_maths},
	{"Allow HTML block elements in the markdown source", "Allow blocks", MSA_HtmlBlocks, &MDPrefs::mdp_html_blocks},
	{"Allow HTML span elements in the markdown source", "Allow spans", MSA_HtmlSpans, &MDPrefs::mdp_html_spans},
	{"Allow indented code blocks in the markdown source", "Allow code blocks", MSA_IndentedCodeBlocks, &MDPrefs::mdp_indented_code_blocks},
	{"Translate HTML entities", "Translate Entities", MSA_TranslateHtmlEntities, &MDPrefs::mdp_translate_html_entities},
};

// The ten check-mark attributes plus the dialect; ListenForEchoes hangs a notification on each
// one.
const uint32 S_ALL_ATTRIBUTES[] = {MSA_Tables, MSA_TaskLists, MSA_CollapseWhitespace, MSA_StrikethroughSpans,
	MSA_UnderlineSpans, MSA_LatexMaths, MSA_HtmlBlocks, MSA_HtmlSpans, MSA_IndentedCodeBlocks,
	MSA_TranslateHtmlEntities, MSA_Dialect};

// Counts every attribute of the class that reaches the page object.
std::map<uint32, int> s_echoes;
// Hook body for the notifications set up in ListenForEchoes: the attribute given after the hook
// arrives as the first argument, so each firing adds one to that attribute's count.
IPTR CountEcho(struct Hook *, APTR, APTR message_p)
{
	const IPTR *args = static_cast<const IPTR *>(message_p);
	++s_echoes[static_cast<uint32>(args[0])];
	return 0;
}
struct Hook s_echo_hook = {{nullptr, nullptr}, CountEcho, nullptr, nullptr};

class SettingsPageTest : public testing::Test
{
protected:
	// Builds the page inside a window inside an application, opens the window, then finds every
	// widget by its tooltip; any missing widget fails the set-up, so the tests can index boxes and
	// radios freely.
	void SetUp() override
	{
		// The class must exist before NewObject and outlive every object made from it; TearDown
		// frees it only after the application is disposed.
		mcc_p = InitMarkdownSettingsClass();
		ASSERT_NE(nullptr, mcc_p);
		settings_p = NewObject(mcc_p->mcc_Class, nullptr,
			MUIA_FillArea, FALSE,
			MUIA_ShortHelp, "Markdown conversion settings",
			TAG_DONE);
		ASSERT_NE(nullptr, settings_p);
		// The settings object becomes the window's root, and the window is handed to the
		// application, so disposing the application in TearDown also disposes the page.
		window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, settings_p,
			TAG_DONE);
		ASSERT_NE(nullptr, window_p);
		application_p = MUI_NewObject("Application.mui",
			MUIA_Application_Title, "Scrivlet",
			MUIA_Application_Base, "SCRIVTEST",
			MUIA_Application_Window, window_p,
			TAG_DONE);
		ASSERT_NE(nullptr, application_p);
		// Opened here because SaveWithTheMainWindowClosedShowsTheApplicationError shows that
		// saving with the window closed fails before any file request is made.
		SetAttrs(window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		// File-wide pointers to this test's window and page; TearDown sets them back to null
		// before the objects go away.
		s_window_p = window_p;
		s_settings_p = settings_p;
		// Made fresh for each test, so file_requests and messages hold only what that test caused.
		recorder = std::make_unique<RequesterRecorder>();

		page = AreaGetWidget(settings_p);
		ASSERT_NE(nullptr, page);
		// When two boxes share a tooltip, the last one found wins; the assertion only catches a
		// tooltip that is missing.
		for (const Mark &mark : S_MARKS)
		{
			QCheckBox *box_p = nullptr;
			for (QCheckBox *candidate_p : page->findChildren<QCheckBox *>())
			{
				if (candidate_p->toolTip() == QString::fromUtf8(mark.help))
				{
					box_p = candidate_p;
				}
			}
			ASSERT_NE(nullptr, box_p) << mark.help;
			boxes.push_back(box_p);
		}
		// Only the dialect group's radios are kept; the assertion requires exactly two, with
		// radios[0] CommonMark and radios[1] Github.
		for (QGroupBox *box_p : page->findChildren<QGroupBox *>())
		{
			if (box_p->toolTip() == "Choose which Markdown dialect to use")
			{
				radios = box_p->findChildren<QRadioButton *>();
			}
		}
		ASSERT_EQ(2, radios.size());
		for (QPushButton *button_p : page->findChildren<QPushButton *>())
		{
			if (button_p->toolTip() == "Save the current conversion settings")
			{
				save_button = button_p;
			}
			if (button_p->toolTip() == "Load  conversion settings")
			{
				load_button = button_p;
			}
		}
		ASSERT_NE(nullptr, save_button);
		ASSERT_NE(nullptr, load_button);
	}

	// Undoes SetUp in reverse: recorder first, then the shared pointers, then the objects, then
	// the class. The echo counts are cleared last because s_echoes is global and would otherwise
	// carry counts into the next test.
	void TearDown() override
	{
		recorder.reset();
		s_window_p = nullptr;
		s_settings_p = nullptr;
		if (application_p)
		{
			// Null when SetUp failed before the application was made; in that case nothing is
			// disposed here.
			MUI_DisposeObject(application_p);
		}
		FreeMarkdownSettingsClass(mcc_p);
		s_echoes.clear();
	}

	// Returns the record the page currently points to, not a copy, so writes made through the
	// widgets show up in the returned pointer.
	MDPrefs *Prefs()
	{
		IPTR value = 0;
		GetAttr(MSA_Prefs, settings_p, &value);
		return reinterpret_cast<MDPrefs *>(value);
	}

	// What the widgets show, as a record.
	MDPrefs Shown()
	{
		// Fields without a widget stay zero, which is what lets Same() compare this against a full
		// record.
		MDPrefs shown = {};
		shown.mdp_dialect = radios[1]->isChecked() ? DI_GITHUB : DI_COMMON_MARK;
		// Exactly one radio must be checked; when neither is, the dialect above would quietly read
		// as CommonMark.
		EXPECT_NE(radios[0]->isChecked(), radios[1]->isChecked());
		for (size_t i = 0; i < boxes.size(); ++i)
		{
			shown.*S_MARKS[i].field = boxes[i]->isChecked() ? 1 : 0;
		}
		return shown;
	}

	// Call this only after the set-up steps of a test; every attribute set from then on, whether
	// by a click or as a side effect, is counted in s_echoes.
	void ListenForEchoes()
	{
		for (uint32 attribute : S_ALL_ATTRIBUTES)
		{
			IDoMethod(settings_p, MUIM_Notify, attribute, MUIV_EveryTime, MUIV_Notify_Self, 3,
				MUIM_CallHook, &s_echo_hook, attribute);
		}
	}

	// Clicks the centre of the widget and then drains the event queue, so the record and the
	// notifications are up to date before the next assertion.
	void Click(QAbstractButton *button_p)
	{
		QTest::mouseClick(button_p, Qt::LeftButton, Qt::NoModifier, button_p->rect().center());
		QApplication::processEvents();
	}

	struct MUI_CustomClass *mcc_p = nullptr;
	Object *settings_p = nullptr;
	Object *window_p = nullptr;
	Object *application_p = nullptr;
	std::unique_ptr<RequesterRecorder> recorder;
	QWidget *page = nullptr;
	std::vector<QCheckBox *> boxes;
	QList<QRadioButton *> radios;
	QPushButton *save_button = nullptr;
	QPushButton *load_button = nullptr;
};

// Compares raw bytes, so every field, including the dialect, must match exactly.
bool Same(const MDPrefs &a, const MDPrefs &b)
{
	return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(SettingsPageTest, ANewPageShowsTheDefaults)
{
	ASSERT_NE(nullptr, Prefs());
	EXPECT_TRUE(Same(S_DEFAULTS, *Prefs()));
	EXPECT_TRUE(Same(S_DEFAULTS, Shown()));
	EXPECT_TRUE(radios[0]->isChecked());
	EXPECT_EQ("CommonMark", radios[0]->text());
	EXPECT_EQ("Github", radios[1]->text());
}

TEST_F(SettingsPageTest, TheLayoutHasItsTitlesLabelsAndButtons)
{
	QStringList titles;
	for (QGroupBox *box_p : page->findChildren<QGroupBox *>())
	{
		titles << box_p->title();
	}
	for (const char *title : {"MD4C conversion", "MD Dialect", "MD Extensions", "HTML Options"})
	{
		EXPECT_TRUE(titles.contains(title)) << title;
	}
	QStringList labels;
	for (QLabel *label_p : page->findChildren<QLabel *>())
	{
		labels << label_p->text();
	}
	for (const Mark &mark : S_MARKS)
	{
		EXPECT_TRUE(labels.contains(mark.label)) << mark.label;
	}
	EXPECT_TRUE(save_button->text().contains("Save Settings"));
	EXPECT_TRUE(load_button->text().contains("Load Settings"));
}

// Each box flips its field from its current value; for example, task lists starts at 1 and must
// read 0 after the click, while every other field starts at 0 and must read 1.
TEST_F(SettingsPageTest, EveryTickGoesIntoTheRecordAtOnce)
{
	MDPrefs *prefs_p = Prefs();
	for (size_t i = 0; i < boxes.size(); ++i)
	{
		SCOPED_TRACE(S_MARKS[i].label);
		const uint32 before = prefs_p->*S_MARKS[i].field;
		Click(boxes[i]);
		EXPECT_EQ(before ? 0u : 1u, prefs_p->*S_MARKS[i].field);
		EXPECT_TRUE(Same(*prefs_p, Shown()));
	}
}

// Reads the shared pointer before the click; it must see the change without fetching MSA_Prefs
// again, and the echo count shows the click came in as exactly one MSA_Tables set.
TEST_F(SettingsPageTest, TickingTablesSetsTheFieldAndTheEditorSeesIt)
{
	// The editor holds the same record: what it reads at its next
	// conversion is the record itself.
	const MDPrefs *shared_p = Prefs();
	ListenForEchoes();
	Click(boxes[0]);
	EXPECT_EQ(1u, shared_p->mdp_tables);
	EXPECT_EQ(1, s_echoes[MSA_Tables]) << "the tick arrives as MSA_Tables";
}

TEST_F(SettingsPageTest, TheRadioSetsTheDialect)
{
	Click(radios[1]);
	EXPECT_EQ(static_cast<uint32>(DI_GITHUB), Prefs()->mdp_dialect);
	Click(radios[0]);
	EXPECT_EQ(static_cast<uint32>(DI_COMMON_MARK), Prefs()->mdp_dialect);
}

// The page must take the given pointer itself (Prefs() returns handed_p), redraw every widget from
// it, set no attribute while doing so, and leave the record's values unchanged.
TEST_F(SettingsPageTest, AHandedOverRecordShowsAtOnceWithoutEcho)
{
	ListenForEchoes();
	MDPrefs *handed_p = AllocateMDPrefs();
	ASSERT_NE(nullptr, handed_p);
	*handed_p = {DI_GITHUB, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

	SetAttrs(settings_p, MSA_Prefs, handed_p, TAG_DONE);
	QApplication::processEvents();

	EXPECT_EQ(handed_p, Prefs());
	EXPECT_TRUE(radios[1]->isChecked());
	for (size_t i = 0; i < boxes.size(); ++i)
	{
		EXPECT_TRUE(boxes[i]->isChecked()) << S_MARKS[i].label;
	}
	EXPECT_TRUE(s_echoes.empty()) << "an attribute was set as a side effect";
	const MDPrefs expected = {DI_GITHUB, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
	EXPECT_TRUE(Same(expected, *handed_p));
}

// Dialect 2 and a tables value of 5 are outside what is accepted and change nothing. Two valid
// attributes in one call both apply, so defaults with task lists 1 and HTML spans 0 become 0 and
// 1. A null record is refused and the current one stays.
TEST_F(SettingsPageTest, BadAttributeValuesAreIgnored)
{
	SetAttrs(settings_p, MSA_Dialect, 2, TAG_DONE);
	SetAttrs(settings_p, MSA_Tables, 5, TAG_DONE);
	SetAttrs(settings_p, MSA_TaskLists, 0, MSA_HtmlSpans, 1, TAG_DONE);
	const MDPrefs expected = {DI_COMMON_MARK, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
	EXPECT_TRUE(Same(expected, *Prefs()));
	SetAttrs(settings_p, MSA_Prefs, nullptr, TAG_DONE);
	EXPECT_NE(nullptr, Prefs());
}

// The tables box is ticked first so the written file must contain a tables entry set to true; the
// recorder answers the file request with the scratch path.
TEST_F(SettingsPageTest, TheSaveButtonWritesTheRecordToTheChosenFile)
{
	ScratchDirectory dir;
	const std::string path = dir / "mine.settings";
	Click(boxes[0]);
	recorder->AnswerNextFileRequest(path);

	Click(save_button);

	ASSERT_EQ(1u, recorder->file_requests.size());
	const RecordedFileRequest &request = recorder->file_requests[0];
	EXPECT_EQ("Save conversion settings", request.title);
	EXPECT_EQ("scrivlet.settings", request.initial_file);
	EXPECT_TRUE(request.save_mode);
	EXPECT_FALSE(request.had_pattern);
	EXPECT_TRUE(request.had_window);
	EXPECT_NE(std::string::npos, ReadWholeFile(path).find("\"tables\": true,"));
	EXPECT_TRUE(recorder->messages.empty());
}

// The chosen path lies under a directory that is never created, so the write fails and the page
// reports the path in its message.
TEST_F(SettingsPageTest, AFailedSaveShowsTheSaveError)
{
	ScratchDirectory dir;
	// A directory that does not exist cannot take the file.
	const std::string path = dir / "missing/mine.settings";
	recorder->AnswerNextFileRequest(path);

	Click(save_button);

	ASSERT_EQ(1u, recorder->messages.size());
	EXPECT_EQ("Save Error", recorder->messages[0].title);
	EXPECT_EQ("Failed to save file: " + path, recorder->messages[0].body);
	EXPECT_EQ("_Ok", recorder->messages[0].buttons);
}

// The file sets only tables. Strike-through, turned on by hand, and every other field must keep
// their values in both the widgets and the record.
TEST_F(SettingsPageTest, TheLoadButtonChangesOnlyWhatTheFileSets)
{
	ScratchDirectory dir;
	const std::string path = dir / "tables.settings";
	WriteWholeFile(path, R"({"prefs": {"tables": true}})");
	Click(boxes[3]); // strike-through on, by hand
	const MDPrefs before = Shown();
	recorder->AnswerNextFileRequest(path);

	Click(load_button);

	ASSERT_EQ(1u, recorder->file_requests.size());
	EXPECT_EQ("Load conversion settings", recorder->file_requests[0].title);
	EXPECT_EQ("scrivlet.settings", recorder->file_requests[0].initial_file);
	EXPECT_FALSE(recorder->file_requests[0].save_mode);
	EXPECT_TRUE(recorder->messages.empty());
	MDPrefs expected = before;
	expected.mdp_tables = 1;
	EXPECT_TRUE(Same(expected, Shown()));
	EXPECT_TRUE(Same(expected, *Prefs()));
}

// Starts from a non-default state, GitHub dialect plus LaTeX maths, so a load that wrongly resets
// to defaults would show. A file without a "prefs" object is a parse error, while an empty or
// absent file is a load error; in every case MSM_LoadSettings returns false and nothing changes.
TEST_F(SettingsPageTest, AFailedLoadLeavesEveryWidgetAsItWas)
{
	ScratchDirectory dir;
	WriteWholeFile(dir / "noprefs.settings", R"({"tables": true, "dialect": "github"})");
	WriteWholeFile(dir / "empty.settings", "");
	Click(radios[1]);
	Click(boxes[5]);
	const MDPrefs before = Shown();
	ASSERT_TRUE(Same(before, *Prefs()));

	const struct
	{
		std::string path;
		const char *title;
		const char *text;
	} cases[] = {
		{dir / "noprefs.settings", "Error parsing settings", "Failed to parse settings file: "},
		{dir / "empty.settings", "Error loading settings", "Failed to load settings file: "},
		{dir / "missing.settings", "Error loading settings", "Failed to load settings file: "},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.path);
		recorder->messages.clear();
		recorder->AnswerNextFileRequest(c.path);
		EXPECT_FALSE(IDoMethod(settings_p, MSM_LoadSettings));
		ASSERT_EQ(1u, recorder->messages.size());
		EXPECT_EQ(c.title, recorder->messages[0].title);
		EXPECT_EQ(c.text + c.path, recorder->messages[0].body);
		EXPECT_EQ("_Ok", recorder->messages[0].buttons);
		EXPECT_TRUE(Same(before, Shown()));
		EXPECT_TRUE(Same(before, *Prefs()));
	}
}

// Runs in the scratch directory, so any file written under a relative name would appear there. The
// old directory is restored before any check, so a failing check cannot leave the process in the
// scratch directory.
TEST_F(SettingsPageTest, CancellingEitherRequestChangesAndWritesNothing)
{
	ScratchDirectory dir;
	const std::string cwd = std::filesystem::current_path().string();
	std::filesystem::current_path(dir.Path());
	Click(boxes[0]);
	const MDPrefs before = *Prefs();
	ListenForEchoes();

	recorder->AnswerNextFileRequest(std::nullopt);
	Click(save_button);
	recorder->AnswerNextFileRequest(std::nullopt);
	Click(load_button);
	std::filesystem::current_path(cwd);

	EXPECT_EQ(2u, recorder->file_requests.size());
	EXPECT_TRUE(recorder->messages.empty());
	EXPECT_TRUE(ListDirectory(dir.Path()).empty());
	EXPECT_TRUE(Same(before, *Prefs()));
	EXPECT_TRUE(Same(before, Shown()));
	EXPECT_TRUE(s_echoes.empty());
}

// With the window closed, no file request is made at all; the failure is reported as an
// application error and the answer queued for the request stays unused.
TEST_F(SettingsPageTest, SaveWithTheMainWindowClosedShowsTheApplicationError)
{
	SetAttrs(window_p, MUIA_Window_Open, FALSE, TAG_DONE);
	recorder->AnswerNextFileRequest("/tmp/never-written.settings");
	EXPECT_FALSE(IDoMethod(settings_p, MSM_SaveSettings));
	EXPECT_TRUE(recorder->file_requests.empty());
	ASSERT_EQ(1u, recorder->messages.size());
	EXPECT_EQ("Application Error", recorder->messages[0].title);
	EXPECT_EQ("Failed to open File Requester\n", recorder->messages[0].body);
}

} // namespace
