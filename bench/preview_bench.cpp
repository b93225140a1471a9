// The live preview in the whole object tree, on the offscreen platform, for
// generated "mixed" documents of 10 KB, 100 KB, 1 MB and 10 MB:
//  - the update delay: from the last keystroke of a burst to the pane having
//    shown (swapped in and painted) the new text;
//  - the longest pause of the GUI thread after the burst, pane open and
//    closed: every processEvents() slice is timed, so a callback the preview
//    runs there (the snapshot of the text, showing the new blocks: laying
//    out those in view, layout and paint) shows up as one long slice; the
//    snapshot (MPM_Export) and the showing (MPM_Deliver) are also timed on
//    their own through a thin subclass;
//  - typing cost: the GUI thread's busy time for typed characters at a fast
//    typist's pace, pane open against pane closed;
//  - the pane's memory with 1 MB shown (resident set, open minus closed).
// Prints one JSON object (bench/report.py reads it).
//	bench_preview [sizes...]    sizes in bytes; default 10000 100000 1000000 10000000
#include "bench_documents.h"
#include "bench_home.h"

#include "editor_gadget.h"
#include "event_loop.h"
#include "hyperlink_editor.h"
#include "image_editor.h"
#include "info_gadget.h"
#include "main_window.h"
#include "preview_gadget.h"
#include "preview_gadget_internal.h"
#include "search_gadget.h"
#include "settings_gadget.h"
#include "table_editor.h"

#include "gui.h"
#include "markdown_editor.h"

#include "platform/exec.h"
#include "platform/libraries.h"
#include "platform/mui.h"

#include "area.h"
#include "window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

using Nanoseconds = qint64;

struct MUI_CustomClass *s_parent_class_p = nullptr;
// What the preview's own GUI-thread methods took, the longest since reset.
Nanoseconds s_longest_export = 0;
Nanoseconds s_longest_deliver = 0;

IPTR TimingDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	if (msg_p->MethodID != MPM_Export && msg_p->MethodID != MPM_Deliver)
	{
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	QElapsedTimer timer;
	timer.start();
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	Nanoseconds took = timer.nsecsElapsed();
	Nanoseconds &longest = msg_p->MethodID == MPM_Export ? s_longest_export : s_longest_deliver;
	longest = std::max(longest, took);
	return result;
}

QTextBrowser *Browser()
{
	QWidget *window_p = MuiWindowWidget(s_window_p);
	return window_p ? window_p->findChild<QTextBrowser *>() : nullptr;
}

Object *Preview()
{
	return reinterpret_cast<Object *>(Browser()->property("scrivlet_object").value<quintptr>());
}

QPlainTextEdit *EditorWidget()
{
	QWidget *widget_p = AreaGetWidget(s_editor_p);
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	return edit_p ? edit_p : widget_p->findChild<QPlainTextEdit *>();
}

// Runs the event loop for `ms` milliseconds in timed slices; returns the
// longest slice.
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
		QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		longest = std::max(longest, slice.nsecsElapsed());
		usleep(200);
	}
	return longest;
}

// Waits until the pane holds a document other than `before_p`; false after
// `limit_ms`.
bool WaitForSwap(QTextDocument *before_p, int limit_ms)
{
	QElapsedTimer timer;
	timer.start();
	while (Browser()->document() == before_p)
	{
		if (timer.elapsed() > limit_ms)
		{
			return false;
		}
		QApplication::processEvents(QEventLoop::AllEvents);
		usleep(200);
	}
	return true;
}

long ResidentKilobytes()
{
	malloc_trim(0);
	FILE *file_p = std::fopen("/proc/self/statm", "r");
	long size = 0, resident = 0;
	if (file_p)
	{
		if (std::fscanf(file_p, "%ld %ld", &size, &resident) != 2)
		{
			resident = 0;
		}
		std::fclose(file_p);
	}
	return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void ShowPane(bool shown_flag)
{
	SetAttrs(Preview(), MUIA_ShowMe, shown_flag ? TRUE : FALSE, TAG_DONE);
	QApplication::processEvents();
}

// Types `count` characters in the middle of the text, one every `gap_ms`
// (the event loop running in between), and returns the GUI thread's busy
// time: the keystrokes and every event-loop slice, without the idle waits.
double TypingBusyMilliseconds(QPlainTextEdit *edit_p, int count, int gap_ms)
{
	Nanoseconds busy = 0;
	for (int i = 0; i < count; ++i)
	{
		QElapsedTimer key;
		key.start();
		QTest::keyClick(edit_p, Qt::Key_A);
		QApplication::processEvents();
		busy += key.nsecsElapsed();
		QElapsedTimer gap;
		gap.start();
		while (gap.elapsed() < gap_ms)
		{
			QElapsedTimer slice;
			slice.start();
			QApplication::processEvents(QEventLoop::AllEvents);
			QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			busy += slice.nsecsElapsed();
			usleep(500);
		}
	}
	return busy / 1e6;
}

void PlaceCursorInMiddle(QPlainTextEdit *edit_p, size_t size)
{
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(static_cast<int>(std::min<size_t>(size / 2, static_cast<size_t>(edit_p->document()->characterCount() - 1))));
	cursor.movePosition(QTextCursor::EndOfBlock);
	edit_p->setTextCursor(cursor);
}

double Median(std::vector<double> values)
{
	if (values.empty())
	{
		return -1;
	}
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

double Max(const std::vector<double> &values)
{
	return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// One document size: every figure, as a JSON object's members.
std::string MeasureSize(size_t size, int rounds)
{
	const std::string text = bench_documents::MakeMixedDocument(size);
	QPlainTextEdit *edit_p = EditorWidget();
	const int limit_ms = 120000;

	// Pane closed: the text, the baseline pauses and typing.
	ShowPane(false);
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
	PlaceCursorInMiddle(edit_p, size);
	Pump(300);
	long closed_kb = ResidentKilobytes();
	std::vector<double> closed_pause;
	for (int r = 0; r < rounds; ++r)
	{
		for (int i = 0; i < 5; ++i)
		{
			QTest::keyClick(edit_p, Qt::Key_B);
			QApplication::processEvents();
		}
		closed_pause.push_back(Pump(400) / 1e6);
	}
	std::vector<double> closed_typing;
	for (int r = 0; r < rounds; ++r)
	{
		closed_typing.push_back(TypingBusyMilliseconds(edit_p, 30, 60));
		Pump(100);
	}

	// Pane open: the first showing, then typing bursts.
	QTextDocument *before_p = Browser()->document();
	ShowPane(true);
	bool ok = WaitForSwap(before_p, limit_ms);
	Pump(size >= 5000000 ? 2000 : 500);
	long open_kb = ResidentKilobytes();

	std::vector<double> delay, open_pause, export_ms, deliver_ms;
	for (int r = 0; ok && r < rounds; ++r)
	{
		s_longest_export = 0;
		s_longest_deliver = 0;
		before_p = Browser()->document();
		for (int i = 0; i < 5; ++i)
		{
			QTest::keyClick(edit_p, Qt::Key_C);
			QApplication::processEvents();
		}
		QElapsedTimer since_last_key;
		since_last_key.start();
		// Until the new document is in and the next slice (its paint) ran.
		Nanoseconds longest = 0;
		bool swapped = false;
		while (!swapped && since_last_key.elapsed() < limit_ms)
		{
			swapped = Browser()->document() != before_p;
			QElapsedTimer slice;
			slice.start();
			QApplication::processEvents(QEventLoop::AllEvents);
			QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			longest = std::max(longest, slice.nsecsElapsed());
			if (!swapped)
			{
				usleep(200);
			}
		}
		if (!swapped)
		{
			ok = false;
			break;
		}
		delay.push_back(since_last_key.nsecsElapsed() / 1e6);
		longest = std::max(longest, Pump(300));
		open_pause.push_back(longest / 1e6);
		export_ms.push_back(s_longest_export / 1e6);
		deliver_ms.push_back(s_longest_deliver / 1e6);
	}
	std::vector<double> open_typing;
	for (int r = 0; ok && r < rounds; ++r)
	{
		open_typing.push_back(TypingBusyMilliseconds(edit_p, 30, 60));
		// Let the update after the pause run before the next round.
		Pump(size >= 5000000 ? 3000 : 500);
	}
	ShowPane(false);
	Pump(200);

	char buffer_s[1024];
	std::snprintf(buffer_s, sizeof buffer_s,
		"{\"bytes\": %zu, \"ok\": %s, \"delay_ms\": %.2f, \"delay_max_ms\": %.2f, "
		"\"pause_open_ms\": %.2f, \"pause_closed_ms\": %.2f, \"export_ms\": %.2f, \"deliver_ms\": %.2f, "
		"\"typing_open_ms\": %.2f, \"typing_closed_ms\": %.2f, \"rss_closed_kb\": %ld, \"rss_open_kb\": %ld}",
		size, ok ? "true" : "false", Median(delay), Max(delay), Max(open_pause), Max(closed_pause),
		Max(export_ms), Max(deliver_ms), Median(open_typing), Median(closed_typing), closed_kb, open_kb);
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
		sizes = {10000, 100000, 1000000, 10000000};
	}

	struct Library *muimaster_p = OpenLibrary("muimaster.library", 19);
	struct MUI_CustomClass *classes[8] = {
		InitMarkdownEditorClass(), InitMarkdownSettingsClass(), InitImageEditorClass(), InitTableEditorClass(),
		InitHyperlinkEditorClass(), InitSearchGadgetClass(), InitInfoGadgetClass(), InitMarkdownPreviewClass()};
	for (struct MUI_CustomClass *class_p : classes)
	{
		if (!class_p)
		{
			std::fprintf(stderr, "bench_preview: a class could not be made\n");
			return 1;
		}
	}
	s_parent_class_p = classes[7];
	struct MUI_CustomClass *timing_class_p = MUI_CreateCustomClass(nullptr, nullptr, s_parent_class_p, 0, TimingDispatcher);
	Object *app_p = CreateGUIObjects(classes[0], classes[1], classes[2], classes[3], classes[4], classes[5],
		classes[6], timing_class_p, nullptr);
	if (!app_p)
	{
		std::fprintf(stderr, "bench_preview: no object tree\n");
		return 1;
	}
	SetAttrs(s_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	MuiWindowWidget(s_window_p)->resize(1200, 800);
	Pump(300);

	std::string json = "{\"sizes\": [";
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		json += (i ? ", " : "") + MeasureSize(sizes[i], sizes[i] >= 5000000 ? 3 : 5);
	}
	json += "]}\n";
	std::fputs(json.c_str(), stdout);

	SetAttrs(s_editor_p, MUIA_TextEditor_HasChanged, FALSE, TAG_DONE);
	SetAttrs(s_window_p, MUIA_Window_Open, FALSE, TAG_DONE);
	FreeGUIObjects(app_p);
	MUI_DeleteCustomClass(timing_class_p);
	FreeMarkdownPreviewClass(classes[7]);
	FreeInfoGadgetClass(classes[6]);
	FreeSearchGadgetClass(classes[5]);
	FreeHyperlinkEditorClass(classes[4]);
	FreeTableEditorClass(classes[3]);
	FreeImageEditorClass(classes[2]);
	FreeMarkdownSettingsClass(classes[1]);
	FreeMarkdownEditorClass(classes[0]);
	CloseLibrary(muimaster_p);
	return 0;
}
