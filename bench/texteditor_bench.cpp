// The text widget's costs against a bare QPlainTextEdit on the same 10 MB
// Markdown document: loading (contents set against setPlainText), a search
// that finds nothing (against QTextDocument::find), exporting (against
// toPlainText) and a keystroke at the end with the cursor and changed
// announcements going to an observer. The widget is given the Markdown
// highlighter, as the Markdown editor gives it, with a new preferences
// record; it highlights as it paints: the "AndPaint" and "Painted" pairs
// load or type and then paint the view at once, so that highlighting is in
// the figure. Run with QT_QPA_PLATFORM=offscreen
// (set by default); compare the medians of each pair.
#include "platform/exec.h"
#include "platform/mui.h"

#include "markdown_highlight.h"
#include "prefs.h"

#include "area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char S_MISSING[] = "no such text anywhere";

// Deterministic mixed Markdown: headings, prose, lists, quotes with
// non-ASCII characters, blank lines and tables.
const std::string &Document()
{
	static std::string text;
	if (text.empty())
	{
		static const char *const kLines[] = {
			"# Heading number %d",
			"Some *emphasis*, some **strong** text and `code` on line %d of the document.",
			"- a list item with a [link](https://example.org/page/%d)",
			"> quoted caf\xc3\xa9 line %d with \xe2\x82\xac",
			"",
			"| column a | column b | %d |",
		};
		const size_t size = 10u << 20;
		text.reserve(size + 128);
		char line[160];
		for (int i = 0; text.size() < size; ++i)
		{
			std::snprintf(line, sizeof line, kLines[i % 6], i);
			text += line;
			text += '\n';
		}
	}
	return text;
}

QPlainTextEdit *MakeBareWidget()
{
	QPlainTextEdit *widget_p = new QPlainTextEdit();
	widget_p->resize(800, 600);
	widget_p->show();
	return widget_p;
}

struct Editor
{
	Object *e_object_p;
	Object *e_observer_p;
	QPlainTextEdit *e_widget_p;
};

// The preferences the highlighter follows: a new record's.
MDPrefs *const *BenchPrefs()
{
	static MDPrefs *prefs_p = AllocateMDPrefs();
	return &prefs_p;
}

// A text editor object with the Markdown highlighter, shown, with an
// observer of the cursor and changed announcements as the program's
// information strip would have.
Editor MakeEditor()
{
	Editor editor;
	editor.e_object_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
	struct TextEditorHighlighter highlighter;
	MakeMarkdownHighlighter(&highlighter, BenchPrefs());
	SetAttrs(editor.e_object_p, MUIA_TextEditor_Highlighter, &highlighter, TAG_DONE);
	editor.e_observer_p = MUI_NewObject("Notify.mui", TAG_DONE);
	for (Tag attribute : {MUIA_TextEditor_HasChanged, MUIA_TextEditor_CursorY, MUIA_TextEditor_CursorX})
	{
		IDoMethod(editor.e_object_p, MUIM_Notify, attribute, MUIV_EveryTime, editor.e_observer_p, 3,
			MUIM_Set, MUIA_UserData, MUIV_TriggerValue);
	}
	editor.e_widget_p = qobject_cast<QPlainTextEdit *>(AreaGetWidget(editor.e_object_p));
	editor.e_widget_p->resize(800, 600);
	editor.e_widget_p->show();
	return editor;
}

void DisposeEditor(Editor *editor_p)
{
	MUI_DisposeObject(editor_p->e_object_p);
	MUI_DisposeObject(editor_p->e_observer_p);
}

void BM_BareSetPlainText(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	const QString text = QString::fromUtf8(Document().data(), qsizetype(Document().size()));
	for (auto _ : state)
	{
		widget_p->setPlainText(text);
		QApplication::processEvents();
	}
	delete widget_p;
}

void BM_BareFromUtf8AndSetPlainText(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	for (auto _ : state)
	{
		widget_p->setPlainText(QString::fromUtf8(Document().data(), qsizetype(Document().size())));
		QApplication::processEvents();
	}
	delete widget_p;
}

void BM_EditorLoad(benchmark::State &state)
{
	Editor editor = MakeEditor();
	for (auto _ : state)
	{
		SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
		QApplication::processEvents();
	}
	DisposeEditor(&editor);
}

void BM_BareSetPlainTextAndPaint(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	const QString text = QString::fromUtf8(Document().data(), qsizetype(Document().size()));
	for (auto _ : state)
	{
		widget_p->setPlainText(text);
		widget_p->viewport()->repaint();
		QApplication::processEvents();
	}
	delete widget_p;
}

void BM_EditorLoadAndPaint(benchmark::State &state)
{
	Editor editor = MakeEditor();
	for (auto _ : state)
	{
		SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
		editor.e_widget_p->viewport()->repaint();
		QApplication::processEvents();
	}
	DisposeEditor(&editor);
}

// A keystroke at the top of the document, painted at once: the highlighter
// re-reads the line states from the edited line to the bottom of the view.
void TypeAndPaint(QPlainTextEdit *widget_p, benchmark::State &state)
{
	widget_p->moveCursor(QTextCursor::Start);
	QApplication::processEvents();
	for (auto _ : state)
	{
		QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
		QApplication::sendEvent(widget_p, &press);
		widget_p->viewport()->repaint();
		QApplication::processEvents();
	}
}

void BM_BareKeystrokeAtTopPainted(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	widget_p->setPlainText(QString::fromUtf8(Document().data(), qsizetype(Document().size())));
	TypeAndPaint(widget_p, state);
	delete widget_p;
}

void BM_EditorKeystrokeAtTopPainted(benchmark::State &state)
{
	Editor editor = MakeEditor();
	SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
	TypeAndPaint(editor.e_widget_p, state);
	DisposeEditor(&editor);
}

// Jumping to the end of a freshly loaded document: the line states of every
// line above are worked out once.
void BM_EditorJumpToEndPainted(benchmark::State &state)
{
	Editor editor = MakeEditor();
	for (auto _ : state)
	{
		state.PauseTiming();
		SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
		editor.e_widget_p->viewport()->repaint();
		QApplication::processEvents();
		state.ResumeTiming();
		editor.e_widget_p->moveCursor(QTextCursor::End);
		editor.e_widget_p->viewport()->repaint();
		QApplication::processEvents();
	}
	DisposeEditor(&editor);
}

void BM_BareJumpToEndPainted(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	const QString text = QString::fromUtf8(Document().data(), qsizetype(Document().size()));
	for (auto _ : state)
	{
		state.PauseTiming();
		widget_p->setPlainText(text);
		widget_p->viewport()->repaint();
		QApplication::processEvents();
		state.ResumeTiming();
		widget_p->moveCursor(QTextCursor::End);
		widget_p->viewport()->repaint();
		QApplication::processEvents();
	}
	delete widget_p;
}

void BM_BareFindMissing(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	widget_p->setPlainText(QString::fromUtf8(Document().data(), qsizetype(Document().size())));
	for (auto _ : state)
	{
		QTextCursor found = widget_p->document()->find(QString::fromLatin1(S_MISSING), 0);
		benchmark::DoNotOptimize(found);
	}
	delete widget_p;
}

void BM_EditorSearchMissing(benchmark::State &state)
{
	Editor editor = MakeEditor();
	SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
	for (auto _ : state)
	{
		IPTR found = IDoMethod(editor.e_object_p, MUIM_TextEditor_Search, S_MISSING, MUIF_TextEditor_Search_FromTop);
		benchmark::DoNotOptimize(found);
	}
	DisposeEditor(&editor);
}

void BM_BareToPlainText(benchmark::State &state)
{
	QPlainTextEdit *widget_p = MakeBareWidget();
	widget_p->setPlainText(QString::fromUtf8(Document().data(), qsizetype(Document().size())));
	for (auto _ : state)
	{
		QByteArray bytes = widget_p->toPlainText().toUtf8();
		benchmark::DoNotOptimize(bytes);
	}
	delete widget_p;
}

void BM_EditorExport(benchmark::State &state)
{
	Editor editor = MakeEditor();
	SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
	for (auto _ : state)
	{
		char *text_s = reinterpret_cast<char *>(IDoMethod(editor.e_object_p, MUIM_TextEditor_ExportText));
		benchmark::DoNotOptimize(text_s);
		FreeVec(text_s);
	}
	DisposeEditor(&editor);
}

void BM_EditorKeystrokeAtEnd(benchmark::State &state)
{
	Editor editor = MakeEditor();
	SetAttrs(editor.e_object_p, MUIA_TextEditor_Contents, Document().c_str(), TAG_DONE);
	editor.e_widget_p->moveCursor(QTextCursor::End);
	QApplication::processEvents();
	for (auto _ : state)
	{
		QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
		QApplication::sendEvent(editor.e_widget_p, &press);
		QApplication::processEvents();
	}
	DisposeEditor(&editor);
}

} // namespace

BENCHMARK(BM_BareSetPlainText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareFromUtf8AndSetPlainText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_EditorLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareSetPlainTextAndPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_EditorLoadAndPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareKeystrokeAtTopPainted)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EditorKeystrokeAtTopPainted)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_BareJumpToEndPainted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_EditorJumpToEndPainted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareFindMissing)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EditorSearchMissing)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareToPlainText)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EditorExport)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EditorKeystrokeAtEnd)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char **argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	MuiEnsureStarted();
	Document();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
