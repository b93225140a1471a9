// One very long line: the Markdown editor (its text widget with the Markdown
// highlighting) against a bare QPlainTextEdit of the same size, for a line of
// N '>' characters (one unbreakable word, and a quote marker per character to
// the highlighter) and for a line of ordinary prose, at 25,000, 100,000 and
// 1,000,000 characters. Each step is painted at once, as the user sees it:
//  - Load: the text is set and the view painted;
//  - Click: a mouse click in the middle of the view;
//  - Keystroke: one character typed at the start of the line;
//  - Save: the whole text written to a file (the editor's Save command; the
//    bare widget's text converted to UTF-8 and written by the same SaveFile).
// Goal: the editor at most 1.25 times the bare widget. Run with
// QT_QPA_PLATFORM=offscreen (the default here), with --benchmark_repetitions
// for medians, and one benchmark per process (--benchmark_filter): a step
// can inherit work that the one before left behind. The bare widget wraps a
// long unbreakable word in time that grows with the square of its length, so
// its 1,000,000 '>' figures take minutes.
#include "editor_gadget.h"
#include "gui.h"

#include "platform/exec.h"
#include "platform/libraries.h"
#include "platform/mui.h"

#include "area.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

enum LineKind
{
	LK_QUOTES = 0, // N '>' characters
	LK_PROSE = 1   // words and spaces
};

struct LongLineSetup
{
	struct Library *lls_muimaster_p = nullptr;
	struct MUI_CustomClass *lls_editor_class_p = nullptr;
	Object *lls_window_p = nullptr;
	Object *lls_editor_p = nullptr;
	QPlainTextEdit *lls_bare_p = nullptr;
	std::string lls_editor_file_s;
	std::string lls_bare_file_s;
};

LongLineSetup &Setup()
{
	static LongLineSetup setup;
	if (!setup.lls_muimaster_p)
	{
		setup.lls_muimaster_p = OpenLibrary("muimaster.library", 19);
		setup.lls_editor_class_p = InitMarkdownEditorClass();
		setup.lls_editor_p = NewObject(setup.lls_editor_class_p->mcc_Class, nullptr, TAG_DONE);
		Object *root_p = MUI_NewObject("Group.mui", MUIA_Group_Child, setup.lls_editor_p, TAG_DONE);
		setup.lls_window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, root_p,
			TAG_DONE);
		s_window_p = setup.lls_window_p;
		s_editor_p = setup.lls_editor_p;
		SetAttrs(setup.lls_window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		AreaGetWidget(setup.lls_editor_p)->window()->resize(800, 600);
		QApplication::processEvents();
		// The same size as the editor's widget once the window has it: a
		// narrower view wraps a long line into more lines.
		setup.lls_bare_p = new QPlainTextEdit();
		setup.lls_bare_p->resize(AreaGetWidget(setup.lls_editor_p)->size());
		setup.lls_bare_p->show();
		QApplication::processEvents();
		std::fprintf(stderr, "editor widget %dx%d, bare widget %dx%d\n", AreaGetWidget(setup.lls_editor_p)->width(),
			AreaGetWidget(setup.lls_editor_p)->height(), setup.lls_bare_p->width(), setup.lls_bare_p->height());
		const std::string dir = std::filesystem::temp_directory_path().string();
		setup.lls_editor_file_s = dir + "/scrivlet-long-line-" + std::to_string(getpid()) + "-editor.md";
		setup.lls_bare_file_s = dir + "/scrivlet-long-line-" + std::to_string(getpid()) + "-bare.md";
		SetAttrs(setup.lls_editor_p, MEA_Filename, setup.lls_editor_file_s.c_str(), TAG_DONE);
		QApplication::processEvents();
	}
	return setup;
}

QPlainTextEdit *EditorWidget()
{
	QWidget *widget_p = AreaGetWidget(Setup().lls_editor_p);
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	return edit_p ? edit_p : widget_p->findChild<QPlainTextEdit *>();
}

std::string MakeLine(int kind, size_t length)
{
	if (kind == LK_QUOTES)
	{
		return std::string(length, '>');
	}
	static const char *const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
	std::string line;
	line.reserve(length + 16);
	for (size_t i = 0; line.size() < length; ++i)
	{
		line += words[(i * 7) % 10];
		line += ' ';
	}
	line.resize(length);
	return line;
}

void Paint(QPlainTextEdit *edit_p)
{
	edit_p->viewport()->repaint();
	QApplication::processEvents();
}

void Load(bool editor_flag, const std::string &text)
{
	if (editor_flag)
	{
		SetAttrs(Setup().lls_editor_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
		Paint(EditorWidget());
	}
	else
	{
		Setup().lls_bare_p->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
		Paint(Setup().lls_bare_p);
	}
}

QPlainTextEdit *Widget(bool editor_flag)
{
	return editor_flag ? EditorWidget() : Setup().lls_bare_p;
}

void Save(bool editor_flag)
{
	if (editor_flag)
	{
		IDoMethod(Setup().lls_editor_p, MEM_Save, MEV_MDEditor_Save);
		Paint(EditorWidget());
		return;
	}
	QByteArray bytes = Setup().lls_bare_p->toPlainText().toUtf8();
	SaveFile(Setup().lls_bare_file_s.c_str(), bytes.constData());
	Paint(Setup().lls_bare_p);
}

enum Step
{
	ST_LOAD,
	ST_CLICK,
	ST_KEYSTROKE,
	ST_SAVE
};

template <Step kStep, bool kEditor>
void LongLine(benchmark::State &state)
{
	const std::string text = MakeLine(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
	QPlainTextEdit *edit_p = Widget(kEditor);
	for (auto _ : state)
	{
		state.PauseTiming();
		if (kStep != ST_LOAD)
		{
			Load(kEditor, text);
			edit_p->moveCursor(QTextCursor::Start);
			// Whatever the load left to do (the scroll bar that appears,
			// and the layout at the narrower width it leaves) is done
			// before the step.
			for (int i = 0; i < 3; ++i)
			{
				Paint(edit_p);
			}
		}
		state.ResumeTiming();
		switch (kStep)
		{
		case ST_LOAD:
			Load(kEditor, text);
			break;
		case ST_CLICK:
			QTest::mouseClick(edit_p->viewport(), Qt::LeftButton, Qt::NoModifier, edit_p->viewport()->rect().center());
			Paint(edit_p);
			break;
		case ST_KEYSTROKE:
			QTest::keyClick(edit_p, Qt::Key_X);
			Paint(edit_p);
			break;
		case ST_SAVE:
			Save(kEditor);
			break;
		}
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

void Sizes(benchmark::internal::Benchmark *benchmark_p)
{
	for (int kind : {LK_QUOTES, LK_PROSE})
	{
		for (int length : {25000, 100000, 1000000})
		{
			benchmark_p->Args({kind, length});
		}
	}
	benchmark_p->ArgNames({"prose", "chars"});
	benchmark_p->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

void BM_LongLineLoad_Editor(benchmark::State &state) { LongLine<ST_LOAD, true>(state); }
void BM_LongLineLoad_BareWidget(benchmark::State &state) { LongLine<ST_LOAD, false>(state); }
void BM_LongLineClick_Editor(benchmark::State &state) { LongLine<ST_CLICK, true>(state); }
void BM_LongLineClick_BareWidget(benchmark::State &state) { LongLine<ST_CLICK, false>(state); }
void BM_LongLineKeystroke_Editor(benchmark::State &state) { LongLine<ST_KEYSTROKE, true>(state); }
void BM_LongLineKeystroke_BareWidget(benchmark::State &state) { LongLine<ST_KEYSTROKE, false>(state); }
void BM_LongLineSave_Editor(benchmark::State &state) { LongLine<ST_SAVE, true>(state); }
void BM_LongLineSave_BareWidget(benchmark::State &state) { LongLine<ST_SAVE, false>(state); }

BENCHMARK(BM_LongLineLoad_Editor)->Apply(Sizes);
BENCHMARK(BM_LongLineLoad_BareWidget)->Apply(Sizes);
BENCHMARK(BM_LongLineClick_Editor)->Apply(Sizes);
BENCHMARK(BM_LongLineClick_BareWidget)->Apply(Sizes);
BENCHMARK(BM_LongLineKeystroke_Editor)->Apply(Sizes);
BENCHMARK(BM_LongLineKeystroke_BareWidget)->Apply(Sizes);
BENCHMARK(BM_LongLineSave_Editor)->Apply(Sizes);
BENCHMARK(BM_LongLineSave_BareWidget)->Apply(Sizes);

} // namespace

int main(int argc, char **argv)
{
	qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ignored;
	std::filesystem::remove(Setup().lls_editor_file_s, ignored);
	std::filesystem::remove(Setup().lls_bare_file_s, ignored);
	return 0;
}
