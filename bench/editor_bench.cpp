// The Markdown editor's speed against a bare QPlainTextEdit:
//  - Bold on a 1 MB selection against replacing the same selection with the
//    same text directly (goal: at most 1.25 times the bare replacement);
//  - a cursor move and a typed character in a 10 MB document with the
//    information strip attached, against the bare widget.
// Both widgets are shown at the same size on the same platform, so layout
// costs are alike.
#include "bench_home.h"

#include "editor_gadget.h"
#include "gui.h"
#include "info_gadget.h"

#include "platform/exec.h"
#include "platform/libraries.h"
#include "platform/mui.h"

#include "area.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// One set of toolkit objects and one bare widget, shared by every benchmark in the run: the editor
// and its information strip in one window, and the QPlainTextEdit they are held against.
struct BenchSetup
{
	struct Library *bs_muimaster_p = nullptr;
	struct MUI_CustomClass *bs_editor_class_p = nullptr;
	struct MUI_CustomClass *bs_info_class_p = nullptr;
	Object *bs_window_p = nullptr;
	Object *bs_editor_p = nullptr;
	Object *bs_info_p = nullptr;
	QPlainTextEdit *bs_bare_p = nullptr;
};

// Builds the set on the first call only, keyed on the library pointer, so later benchmarks reuse
// the same window and widgets. The strip and editor are linked to each other before the window
// opens.
BenchSetup &Setup()
{
	static BenchSetup setup;
	if (!setup.bs_muimaster_p)
	{
		setup.bs_muimaster_p = OpenLibrary("muimaster.library", 19);
		setup.bs_editor_class_p = InitMarkdownEditorClass();
		setup.bs_info_class_p = InitInfoGadgetClass();
		setup.bs_editor_p = NewObject(setup.bs_editor_class_p->mcc_Class, nullptr, TAG_DONE);
		setup.bs_info_p = NewObject(setup.bs_info_class_p->mcc_Class, nullptr, TAG_DONE);
		Object *root_p = MUI_NewObject("Group.mui",
			MUIA_Group_Child, setup.bs_editor_p,
			MUIA_Group_Child, setup.bs_info_p,
			TAG_DONE);
		setup.bs_window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, root_p,
			TAG_DONE);
		s_window_p = setup.bs_window_p;
		s_editor_p = setup.bs_editor_p;
		SetAttrs(setup.bs_info_p, IGA_TextEditor, setup.bs_editor_p, TAG_DONE);
		SetAttrs(setup.bs_editor_p, MEA_InfoGadget, setup.bs_info_p, TAG_DONE);
		SetAttrs(setup.bs_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		// The window is sized first so that the bare widget can copy the editor area's resulting
		// size, and both lay out lines of the same width. The final event pass lets the show and
		// resize settle before any timing.
		QWidget *window_widget_p = AreaGetWidget(setup.bs_editor_p)->window();
		window_widget_p->resize(800, 600);
		setup.bs_bare_p = new QPlainTextEdit();
		setup.bs_bare_p->resize(AreaGetWidget(setup.bs_editor_p)->size());
		setup.bs_bare_p->show();
		QApplication::processEvents();
	}
	return setup;
}

// The area's widget is either the QPlainTextEdit itself or holds one among its children; the cast
// covers the first case and the search the second.
QPlainTextEdit *EditorWidget()
{
	QWidget *widget_p = AreaGetWidget(Setup().bs_editor_p);
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	return edit_p ? edit_p : widget_p->findChild<QPlainTextEdit *>();
}

// About `size` bytes of ordinary Markdown prose in lines of 60 to 80 bytes.
std::string MakeProse(size_t size)
{
	static const char *const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
	std::string text;
	text.reserve(size + 100);
	size_t line = 0;
	// The step (i * 7) % 10 visits all ten words in each run of ten, because 7 and 10 share no
	// factor: lorem, elit, amet, ipsum and so on. The loop stops after the word that reaches size,
	// so the text can run a word and a separator past it.
	for (size_t i = 0; text.size() < size; ++i)
	{
		const char *word_s = words[(i * 7) % 10];
		text += word_s;
		line += std::strlen(word_s);
		if (line > 60)
		{
			text += '\n';
			line = 0;
		}
		else
		{
			text += ' ';
			++line;
		}
	}
	text.back() = 'x'; // no whitespace at the end: the trimmed text is the selection
	return text;
}

const std::string &Body()
{
	static const std::string body = MakeProse(1 << 20);
	return body;
}

const std::string &Document()
{
	// The prefix "before\n" is seven bytes, which is where MarkBody starts its selection. The text
	// is all ASCII, so byte offsets and cursor positions agree.
	static const std::string document = "before\n" + Body() + "\nafter\n";
	return document;
}

// Selects exactly the body, from 7 to 7 plus its size. A 100-byte body would be marked from 7 to
// 107, just before the newline that precedes "after".
void MarkBody(QPlainTextEdit *edit_p)
{
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(7);
	cursor.setPosition(7 + static_cast<int>(Body().size()), QTextCursor::KeepAnchor);
	edit_p->setTextCursor(cursor);
}

void BM_BoldOnOneMegabyte_Editor(benchmark::State &state)
{
	Object *editor_p = Setup().bs_editor_p;
	QPlainTextEdit *edit_p = EditorWidget();
	for (auto _ : state)
	{
		// Loading the document and marking the body are untimed, so each pass starts from the same
		// unbolded text. Only the Bold command and the events it raises are timed, in wall-clock
		// time.
		state.PauseTiming();
		SetAttrs(editor_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
		MarkBody(edit_p);
		QApplication::processEvents();
		state.ResumeTiming();
		SetAttrs(editor_p, MEA_SurroundSelection, MEV_MDEditor_Bold, TAG_DONE);
		QApplication::processEvents();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_BoldOnOneMegabyte_Editor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoldOnOneMegabyte_BareWidget(benchmark::State &state)
{
	QPlainTextEdit *bare_p = Setup().bs_bare_p;
	const QString document = QString::fromUtf8(Document().data(), static_cast<qsizetype>(Document().size()));
	// The body wrapped in "**", the text Bold is measured against. It is converted once, outside
	// the loop, so the timed part is the insertion alone.
	const QString replacement = QString::fromUtf8(("**" + Body() + "**").c_str());
	for (auto _ : state)
	{
		state.PauseTiming();
		bare_p->setPlainText(document);
		MarkBody(bare_p);
		QApplication::processEvents();
		state.ResumeTiming();
		// insertText replaces the marked body, and the cursor is handed back so the widget's own
		// cursor follows the edit.
		QTextCursor cursor = bare_p->textCursor();
		cursor.insertText(replacement);
		bare_p->setTextCursor(cursor);
		QApplication::processEvents();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_BoldOnOneMegabyte_BareWidget)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string &TenMegabytes()
{
	// 10 << 20 is 10,485,760 bytes, built once and shared by the three ten-megabyte benchmarks.
	static const std::string text = MakeProse(10 << 20);
	return text;
}

// Moves the cursor down and up again in the middle of a 10 MB document; the
// editor's information strip follows every move.
template <bool kEditor>
void CursorMovesInTenMegabytes(benchmark::State &state)
{
	// The editor is loaded through its contents attribute, so its own loading path runs; the bare
	// widget is loaded through setPlainText. Both loads happen before the loop and are untimed.
	QPlainTextEdit *edit_p = kEditor ? EditorWidget() : Setup().bs_bare_p;
	if (kEditor)
	{
		SetAttrs(Setup().bs_editor_p, MUIA_TextEditor_Contents, TenMegabytes().c_str(), TAG_DONE);
	}
	else
	{
		edit_p->setPlainText(QString::fromUtf8(TenMegabytes().data(), static_cast<qsizetype>(TenMegabytes().size())));
	}
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(static_cast<int>(TenMegabytes().size() / 2));
	edit_p->setTextCursor(cursor);
	QApplication::processEvents();
	for (auto _ : state)
	{
		// Down and then Up bring the cursor back near its start, so the passes do not walk it
		// through the document.
		QTest::keyClick(edit_p, Qt::Key_Down);
		QTest::keyClick(edit_p, Qt::Key_Up);
		QApplication::processEvents();
	}
}

void BM_CursorMovesInTenMegabytes_Editor(benchmark::State &state)
{
	CursorMovesInTenMegabytes<true>(state);
}
BENCHMARK(BM_CursorMovesInTenMegabytes_Editor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CursorMovesInTenMegabytes_BareWidget(benchmark::State &state)
{
	CursorMovesInTenMegabytes<false>(state);
}
BENCHMARK(BM_CursorMovesInTenMegabytes_BareWidget)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Types a character and takes it back with Backspace in the middle of a
// 10 MB document.
template <bool kEditor>
void TypingInTenMegabytes(benchmark::State &state)
{
	QPlainTextEdit *edit_p = kEditor ? EditorWidget() : Setup().bs_bare_p;
	if (kEditor)
	{
		SetAttrs(Setup().bs_editor_p, MUIA_TextEditor_Contents, TenMegabytes().c_str(), TAG_DONE);
	}
	else
	{
		edit_p->setPlainText(QString::fromUtf8(TenMegabytes().data(), static_cast<qsizetype>(TenMegabytes().size())));
	}
	QTextCursor cursor = edit_p->textCursor();
	cursor.setPosition(static_cast<int>(TenMegabytes().size() / 2));
	edit_p->setTextCursor(cursor);
	QApplication::processEvents();
	for (auto _ : state)
	{
		// Backspace removes the typed letter, so the document is the same at the start of every
		// pass.
		QTest::keyClick(edit_p, Qt::Key_A);
		QTest::keyClick(edit_p, Qt::Key_Backspace);
		QApplication::processEvents();
	}
}

void BM_TypingInTenMegabytes_Editor(benchmark::State &state)
{
	TypingInTenMegabytes<true>(state);
}
BENCHMARK(BM_TypingInTenMegabytes_Editor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TypingInTenMegabytes_BareWidget(benchmark::State &state)
{
	TypingInTenMegabytes<false>(state);
}
BENCHMARK(BM_TypingInTenMegabytes_BareWidget)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One typed character at the very end of a 10 MB document, the information
// strip following it: what a writer adding to a long file waits for.
template <bool kEditor>
void KeystrokeAtEndOfTenMegabytes(benchmark::State &state)
{
	QPlainTextEdit *edit_p = kEditor ? EditorWidget() : Setup().bs_bare_p;
	if (kEditor)
	{
		SetAttrs(Setup().bs_editor_p, MUIA_TextEditor_Contents, TenMegabytes().c_str(), TAG_DONE);
	}
	else
	{
		edit_p->setPlainText(QString::fromUtf8(TenMegabytes().data(), static_cast<qsizetype>(TenMegabytes().size())));
	}
	edit_p->moveCursor(QTextCursor::End);
	QApplication::processEvents();
	for (auto _ : state)
	{
		// The letter typed in each pass is kept, so the document grows by one character per pass.
		QTest::keyClick(edit_p, Qt::Key_A);
		QApplication::processEvents();
	}
}

void BM_KeystrokeAtEndOfTenMegabytes_Editor(benchmark::State &state)
{
	KeystrokeAtEndOfTenMegabytes<true>(state);
}
BENCHMARK(BM_KeystrokeAtEndOfTenMegabytes_Editor)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KeystrokeAtEndOfTenMegabytes_BareWidget(benchmark::State &state)
{
	KeystrokeAtEndOfTenMegabytes<false>(state);
}
BENCHMARK(BM_KeystrokeAtEndOfTenMegabytes_BareWidget)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
	// Chooses the offscreen platform only when none is set, keeping a platform the caller asked
	// for.
	qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
	// The scratch home is in place before Setup first builds the editor, so its journals and
	// window places stay out of the user's folders.
	if (!bench_home::UseScratchHome())
	{
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	// An unknown flag stops the run with status 1 before any benchmark starts.
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
