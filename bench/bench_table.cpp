// Inserting a table of 1,000 body rows and 20 columns through the table
// dialog into a real text widget: the dialog builds the text and the widget
// takes it in one insertion.
#include "platform/libraries.h"
#include "platform/mui.h"

#include "table_editor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_InsertTable1000x20(benchmark::State &state)
{
	struct Library *muimaster_p = OpenLibrary("muimaster.library", 19);
	struct MUI_CustomClass *class_p = InitTableEditorClass();
	Object *editor_p = MUI_NewObject("TextEditor.mcc", TAG_DONE);
	Object *window_p = MUI_NewObject("Window.mui",
		MUIA_Window_Title, "Scrivlet",
		MUIA_Window_RootObject, MUI_NewObject("Group.mui", MUIA_Group_Child, editor_p, TAG_DONE),
		TAG_DONE);
	Object *table_p = class_p ? NewObject(class_p->mcc_Class, nullptr, TAG_DONE) : nullptr;
	if (!muimaster_p || !editor_p || !window_p || !table_p)
	{
		state.SkipWithError("the toolkit could not be set up");
		return;
	}
	SetAttrs(window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	SetAttrs(table_p, TEA_TextEditor, editor_p, TEA_NumRows, "1000", TEA_NumColumns, "20", TAG_DONE);

	for (auto _ : state)
	{
		IPTR inserted = IDoMethod(table_p, TEM_Insert);
		QApplication::processEvents();
		benchmark::DoNotOptimize(inserted);
		state.PauseTiming();
		IDoMethod(editor_p, MUIM_TextEditor_ClearText);
		QApplication::processEvents();
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GetTableTextLength(1000, 20)));

	MUI_DisposeObject(table_p);
	MUI_DisposeObject(window_p);
	FreeTableEditorClass(class_p);
	CloseLibrary(muimaster_p);
}
BENCHMARK(BM_InsertTable1000x20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
