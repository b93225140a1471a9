#include "toolkit_environment.h"

#include "scratch_files.h"

#include "platform/libraries.h"

#include "area.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>

#include <cstdlib>

namespace {

std::string s_scratch_home;

} // namespace

ToolkitEnvironment::ToolkitEnvironment() = default;

ToolkitEnvironment::~ToolkitEnvironment() = default;

void ToolkitEnvironment::SetUp()
{
	// Set before the toolkit starts, so that nothing it reads or writes
	// lands in the user's folders.
	te_home_p = std::make_unique<ScratchDirectory>();
	ASSERT_FALSE(te_home_p->Path().empty()) << "no scratch folder";
	s_scratch_home = te_home_p->Path();
	setenv("XDG_CONFIG_HOME", s_scratch_home.c_str(), 1);
	setenv("XDG_STATE_HOME", s_scratch_home.c_str(), 1);
	// Kept open for the whole run, so that the toolkit and its requesters
	// stay up from one test to the next, as in the program.
	te_toolkit_p = OpenLibrary("muimaster.library", 19);
	ASSERT_NE(te_toolkit_p, nullptr) << "the toolkit did not open";
	ASSERT_NE(QApplication::instance(), nullptr) << "the toolkit opened without its application object";
}

void ToolkitEnvironment::TearDown()
{
	CloseLibrary(te_toolkit_p);
	te_toolkit_p = nullptr;
	te_home_p.reset();
	s_scratch_home.clear();
}

const std::string &ToolkitEnvironment::ScratchHome()
{
	return s_scratch_home;
}

void ProcessEvents()
{
	for (int i = 0; i < 3; ++i)
	{
		QCoreApplication::sendPostedEvents();
		QCoreApplication::processEvents();
	}
}

QPlainTextEdit *TextWidgetOf(Object *editor_p)
{
	QWidget *widget_p = editor_p ? AreaGetWidget(editor_p) : nullptr;
	QPlainTextEdit *edit_p = qobject_cast<QPlainTextEdit *>(widget_p);
	if (!edit_p && widget_p)
	{
		edit_p = widget_p->findChild<QPlainTextEdit *>();
	}
	return edit_p;
}
