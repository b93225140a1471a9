// Peak memory with a 10 MB document open: the program's Markdown editor
// with its information strip against a bare QPlainTextEdit of the same
// size, each in a process of its own so that neither pays for the other.
//	editor_memory editor|bare
// Prints "peak_rss_kb <n>" (the process's maximum resident set) after the
// document is loaded and laid out.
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

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The same 10 MB of prose as the editor benchmark's typing figures.
std::string MakeProse(size_t size)
{
	static const char *const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
	std::string text;
	text.reserve(size + 100);
	size_t line = 0;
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
	return text;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2 || (std::strcmp(argv[1], "editor") != 0 && std::strcmp(argv[1], "bare") != 0))
	{
		std::fprintf(stderr, "Usage: editor_memory editor|bare\n");
		return 2;
	}
	qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
	const bool editor_flag = std::strcmp(argv[1], "editor") == 0;
	if (!bench_home::UseScratchHome())
	{
		return 1;
	}

	struct Library *muimaster_p = OpenLibrary("muimaster.library", 19);
	if (!muimaster_p)
	{
		std::fprintf(stderr, "The toolkit did not start\n");
		return 1;
	}
	const std::string text = MakeProse(10 << 20);
	if (editor_flag)
	{
		struct MUI_CustomClass *editor_class_p = InitMarkdownEditorClass();
		struct MUI_CustomClass *info_class_p = InitInfoGadgetClass();
		Object *editor_p = NewObject(editor_class_p->mcc_Class, nullptr, TAG_DONE);
		Object *info_p = NewObject(info_class_p->mcc_Class, nullptr, TAG_DONE);
		Object *root_p = MUI_NewObject("Group.mui",
			MUIA_Group_Child, editor_p,
			MUIA_Group_Child, info_p,
			TAG_DONE);
		Object *window_p = MUI_NewObject("Window.mui",
			MUIA_Window_Title, "Scrivlet",
			MUIA_Window_RootObject, root_p,
			TAG_DONE);
		s_window_p = window_p;
		s_editor_p = editor_p;
		SetAttrs(info_p, IGA_TextEditor, editor_p, TAG_DONE);
		SetAttrs(editor_p, MEA_InfoGadget, info_p, TAG_DONE);
		SetAttrs(window_p, MUIA_Window_Open, TRUE, TAG_DONE);
		AreaGetWidget(editor_p)->window()->resize(800, 600);
		QApplication::processEvents();
		SetAttrs(editor_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
	}
	else
	{
		QPlainTextEdit *bare_p = new QPlainTextEdit();
		bare_p->resize(800, 600);
		bare_p->show();
		QApplication::processEvents();
		bare_p->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
	}
	QApplication::processEvents();

	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
	std::fflush(stdout);
	// The toolkit's objects live to the end of the process: what is measured
	// is the peak with the document open, not the tidying up. (So the exit
	// runs no clean-up, and the scratch home goes here.)
	bench_home::RemoveScratchHome();
	std::_Exit(0);
}
