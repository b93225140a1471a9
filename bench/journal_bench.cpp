// The recovery journal behind the editor, for generated "mixed" documents of
// 100 KB, 1 MB and 10 MB, on the offscreen platform:
//  - added cost per keystroke: the GUI thread's median time for a typed
//    character in the middle of the text with the journal following it,
//    minus the same without (the editor's change hook taken off); and the
//    time spent in the change hook itself (median and 99th percentile),
//    measured by a thin hook around it;
//  - the longest GUI-thread pause while typing steadily for several
//    seconds (the writer appends, fsyncs and folds the log into new base
//    copies meanwhile), every event-loop slice timed, with and without the
//    journal;
//  - the time the writer takes to have a typed key on the disk (from the
//    key to the journal file growing) and the load's one copy of the text;
//  - reading back a journal of the document with its edits (recovery).
// Prints one JSON object (bench/report.py reads it).
//	bench_journal [sizes...]    sizes in bytes; default 100000 1000000 10000000
#include "bench_documents.h"
#include "bench_home.h"

#include "editor_gadget.h"
#include "editor_gadget_internal.h"
#include "info_gadget.h"
#include "recovery_journal.h"

#include "gui.h"
#include "markdown_editor.h"

#include "platform/exec.h"
#include "platform/libraries.h"
#include "platform/mui.h"

#include "area.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Nanoseconds = qint64;

struct Hook *s_editor_hook_p = nullptr;
std::vector<double> s_hook_edit_us;
Nanoseconds s_hook_text_longest = 0;

// Around the editor's own change hook: times each call.
IPTR TimingHook(struct Hook *hook_p, APTR object_p, APTR message_p)
{
	(void) hook_p;
	QElapsedTimer timer;
	timer.start();
	IPTR result = CallHookPkt(s_editor_hook_p, object_p, message_p);
	const Nanoseconds took = timer.nsecsElapsed();
	if (static_cast<const TextEditorChange *>(message_p)->tec_kind == MUIV_TextEditor_Change_Text)
	{
		s_hook_text_longest = std::max(s_hook_text_longest, took);
	}
	else
	{
		s_hook_edit_us.push_back(took / 1e3);
	}
	return result;
}

struct Hook s_timing_hook = {{nullptr, nullptr}, TimingHook, nullptr, nullptr};

struct MUI_CustomClass *s_editor_class_p = nullptr;
Object *s_window_object_p = nullptr;
Object *s_editor_object_p = nullptr;

QPlainTextEdit *EditorWidget()
{
	QWidget *widget_p = AreaGetWidget(s_editor_object_p);
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	return edit_p ? edit_p : widget_p->findChild<QPlainTextEdit *>();
}

void SetJournalFollowing(bool on_flag)
{
	SetAttrs(s_editor_object_p, MUIA_TextEditor_ChangeHook, on_flag ? &s_timing_hook : nullptr, TAG_DONE);
}

// Runs the event loop for `ms` milliseconds in timed slices; the longest.
Nanoseconds Pump(int ms)
{
	Nanoseconds longest = 0;
	QElapsedTimer total;
	total.start();
	while (total.elapsed() < ms)
	{
		QElapsedTimer slice;
		slice.start();
		QApplication::processEvents(QEventLoop::AllEvents);
		longest = std::max(longest, slice.nsecsElapsed());
		usleep(200);
	}
	return longest;
}

void PlaceCursorInMiddle(QPlainTextEdit *edit_p, size_t size)
{
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(static_cast<int>(std::min<size_t>(size / 2, static_cast<size_t>(edit_p->document()->characterCount() - 1))));
	cursor.movePosition(QTextCursor::EndOfBlock);
	edit_p->setTextCursor(cursor);
}

// The GUI thread's time per typed key (the key and the slices after it),
// `count` keys one every `gap_ms`; the longest slice in between goes to
// `longest_p`.
double KeyMilliseconds(QPlainTextEdit *edit_p, int count, int gap_ms, Nanoseconds *longest_p)
{
	std::vector<double> keys;
	for (int i = 0; i < count; ++i)
	{
		QElapsedTimer key;
		key.start();
		QTest::keyClick(edit_p, static_cast<Qt::Key>(Qt::Key_A + i % 26));
		QApplication::processEvents();
		keys.push_back(key.nsecsElapsed() / 1e6);
		*longest_p = std::max(*longest_p, Pump(gap_ms));
	}
	std::sort(keys.begin(), keys.end());
	return keys[keys.size() / 2];
}

std::string JournalFile(const std::string &folder)
{
	std::error_code ignored;
	for (const auto &entry : std::filesystem::directory_iterator(folder + "/scrivlet/recovery", ignored))
	{
		if (entry.path().extension() == ".journal")
		{
			return entry.path().string();
		}
	}
	return std::string();
}

std::string MeasureSize(size_t size, const std::string &state_folder)
{
	const std::string text = bench_documents::MakeMixedDocument(size);
	QPlainTextEdit *edit_p = EditorWidget();

	// The load: the journal takes one copy of the text.
	SetJournalFollowing(true);
	s_hook_text_longest = 0;
	SetAttrs(s_editor_object_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
	const double load_copy_ms = s_hook_text_longest / 1e6;
	PlaceCursorInMiddle(edit_p, size);
	Pump(300);

	// Without the journal following the text, then with it: the same keys.
	const int keys = 150;
	const int gap_ms = 25;
	Nanoseconds longest_off = 0;
	Nanoseconds longest_on = 0;
	SetJournalFollowing(false);
	const double key_off_ms = KeyMilliseconds(edit_p, keys, gap_ms, &longest_off);
	// Told whole again: the journal follows from here.
	SetJournalFollowing(true);
	Pump(300);
	s_hook_edit_us.clear();
	const double key_on_ms = KeyMilliseconds(edit_p, keys, gap_ms, &longest_on);
	std::vector<double> hook_us = s_hook_edit_us;
	std::sort(hook_us.begin(), hook_us.end());
	const double hook_median_us = hook_us.empty() ? -1 : hook_us[hook_us.size() / 2];
	const double hook_p99_us = hook_us.empty() ? -1 : hook_us[hook_us.size() * 99 / 100];

	// Steady typing for several seconds: appends, flushes, a base copy or
	// two folded from the log, all while the GUI thread is timed.
	Nanoseconds longest_steady = 0;
	KeyMilliseconds(edit_p, 600, 10, &longest_steady);
	longest_on = std::max(longest_on, longest_steady);

	// From a key to the journal file growing.
	const std::string journal = JournalFile(state_folder);
	std::vector<double> to_disk;
	for (int i = 0; i < 5 && !journal.empty(); ++i)
	{
		Pump(600);
		const auto before = std::filesystem::file_size(journal);
		const auto before_time = std::filesystem::last_write_time(journal);
		QElapsedTimer timer;
		timer.start();
		QTest::keyClick(edit_p, Qt::Key_Z);
		while (timer.elapsed() < 5000)
		{
			QApplication::processEvents();
			std::error_code ignored;
			if (std::filesystem::file_size(journal, ignored) != before ||
				std::filesystem::last_write_time(journal, ignored) != before_time)
			{
				break;
			}
			usleep(500);
		}
		to_disk.push_back(timer.nsecsElapsed() / 1e6);
	}
	std::sort(to_disk.begin(), to_disk.end());

	// Reading it back, as a recovery does.
	Pump(600);
	double read_ms = -1;
	long journal_bytes = 0;
	const std::string current = JournalFile(state_folder);
	if (!current.empty())
	{
		journal_bytes = static_cast<long>(std::filesystem::file_size(current));
		RecoveredText recovered;
		char reason[256];
		QElapsedTimer timer;
		timer.start();
		if (ReadRecoveryJournal(current.c_str(), &recovered, reason, sizeof reason))
		{
			read_ms = timer.nsecsElapsed() / 1e6;
			FreeRecoveredText(&recovered);
		}
	}

	// The next size starts with no journal: this one goes as a save ends it.
	MarkdownEditorData *med_p = InstData<MarkdownEditorData>(s_editor_class_p->mcc_Class, s_editor_object_p);
	DiscardRecoveryJournal(med_p->med_journal_p);
	FlushRecoveryJournal(med_p->med_journal_p);
	med_p->med_unsaved_flag = FALSE;

	char buffer_s[1024];
	std::snprintf(buffer_s, sizeof buffer_s,
		"{\"bytes\": %zu, \"key_off_ms\": %.4f, \"key_on_ms\": %.4f, \"added_ms\": %.4f, \"hook_median_us\": %.2f, "
		"\"hook_p99_us\": %.1f, \"pause_off_ms\": %.2f, \"pause_on_ms\": %.2f, \"to_disk_ms\": %.1f, "
		"\"to_disk_max_ms\": %.1f, \"load_copy_ms\": %.2f, \"read_ms\": %.1f, \"journal_bytes\": %ld}",
		size, key_off_ms, key_on_ms, key_on_ms - key_off_ms, hook_median_us, hook_p99_us,
		longest_off / 1e6, longest_on / 1e6, to_disk.empty() ? -1 : to_disk[to_disk.size() / 2],
		to_disk.empty() ? -1 : to_disk.back(), load_copy_ms, read_ms, journal_bytes);
	std::fprintf(stderr, "%s\n", buffer_s);
	return buffer_s;
}

} // namespace

int main(int argc, char **argv)
{
	if (qgetenv("QT_QPA_PLATFORM").isEmpty())
	{
		qputenv("QT_QPA_PLATFORM", "offscreen");
	}
	if (!bench_home::UseScratchHome())
	{
		return 1;
	}

	std::vector<size_t> sizes;
	for (int i = 1; i < argc; ++i)
	{
		sizes.push_back(static_cast<size_t>(std::strtoull(argv[i], nullptr, 10)));
	}
	if (sizes.empty())
	{
		sizes = {100000, 1000000, 10000000};
	}

	struct Library *muimaster_p = OpenLibrary("muimaster.library", 19);
	struct MUI_CustomClass *editor_class_p = InitMarkdownEditorClass();
	s_editor_class_p = editor_class_p;
	if (!editor_class_p)
	{
		std::fprintf(stderr, "bench_journal: no editor class\n");
		return 1;
	}
	s_editor_object_p = NewObject(editor_class_p->mcc_Class, nullptr, TAG_DONE);
	Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, s_editor_object_p, TAG_DONE);
	s_window_object_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", MUIA_Window_RootObject, root_p, TAG_DONE);
	if (!s_window_object_p)
	{
		std::fprintf(stderr, "bench_journal: no window\n");
		return 1;
	}
	s_window_p = s_window_object_p;
	s_editor_p = s_editor_object_p;
	SetAttrs(s_window_object_p, MUIA_Window_Open, TRUE, TAG_DONE);
	IPTR hook = 0;
	GetAttr(MUIA_TextEditor_ChangeHook, s_editor_object_p, &hook);
	s_editor_hook_p = reinterpret_cast<struct Hook *>(hook);
	if (!s_editor_hook_p)
	{
		std::fprintf(stderr, "bench_journal: the editor follows no changes\n");
		return 1;
	}
	Pump(300);

	std::string json = "{\"sizes\": [";
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		json += (i ? ", " : "") + MeasureSize(sizes[i], bench_home::ScratchHome());
	}
	json += "]}\n";
	std::fputs(json.c_str(), stdout);

	// The editor's own hook back before it ends.
	SetAttrs(s_editor_object_p, MUIA_TextEditor_ChangeHook, s_editor_hook_p, TAG_DONE);
	SetAttrs(s_window_object_p, MUIA_Window_Open, FALSE, TAG_DONE);
	MUI_DisposeObject(s_window_object_p);
	s_window_p = nullptr;
	s_editor_p = nullptr;
	FreeMarkdownEditorClass(editor_class_p);
	CloseLibrary(muimaster_p);
	return 0;
}
