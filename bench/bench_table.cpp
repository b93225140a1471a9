// Inserting a table through the table dialog into a real text widget: the
// dialog builds the text and the widget takes it in one insertion. The
// everyday case is 1,000 body rows of 20 columns; 10,000 rows of 100 columns
// come close to the largest table the dialog inserts (8 MiB of text).
#include "platform/libraries.h"
#include "platform/mui.h"

#include "table_editor.h"
#include "table_editor_internal.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void BM_InsertTable(benchmark::State &state)
{
	const uint32 rows = static_cast<uint32>(state.range(0));
	const uint32 columns = static_cast<uint32>(state.range(1));
	const std::string rows_s = std::to_string(rows);
	const std::string columns_s = std::to_string(columns);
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
	SetAttrs(table_p, TEA_TextEditor, editor_p, TEA_NumRows, rows_s.c_str(), TEA_NumColumns, columns_s.c_str(), TAG_DONE);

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
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GetTableTextLength(rows, columns)));

	MUI_DisposeObject(table_p);
	MUI_DisposeObject(window_p);
	FreeTableEditorClass(class_p);
	CloseLibrary(muimaster_p);
}
BENCHMARK(BM_InsertTable)->ArgNames({"rows", "columns"})->Args({1000, 20})->Args({10000, 100})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
