// The toolkit as every GUI test program has it. A test program registers
// one ToolkitEnvironment (or an environment built on it that adds the
// program's own classes); for the whole run it keeps the toolkit open as
// the program opens it ("muimaster.library": Qt's application object, the
// toolkit's classes, its window-based requesters, which a test's
// RequesterRecorder then stands in front of) and points the places the
// program writes to (window places, recovery journals) at a scratch folder,
// never at the user's. It closes the toolkit when the run ends.
//
// Programs that must differ say so where they are built: the toolkit's own
// tests open and close it per test (opening and closing is what some of
// them test), the no-display test must find no toolkit at all, and the
// whole-program run opens it as the program does.
#ifndef TESTS_SUPPORT_TOOLKIT_ENVIRONMENT_H
#define TESTS_SUPPORT_TOOLKIT_ENVIRONMENT_H

#include "platform/mui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class QPlainTextEdit;
class ScratchDirectory;
struct Library;

class ToolkitEnvironment : public ::testing::Environment
{
public:
	ToolkitEnvironment();
	~ToolkitEnvironment() override;

	// Opens the toolkit; an environment built on this one calls it first
	// and stops when it failed (::testing::Test::HasFatalFailure()).
	void SetUp() override;
	// Closes the toolkit; an environment built on this one calls it last.
	void TearDown() override;

	// The scratch folder XDG_CONFIG_HOME and XDG_STATE_HOME point to while
	// the run lasts; empty before the set-up.
	static const std::string &ScratchHome();

private:
	struct Library *te_toolkit_p = nullptr;
	std::unique_ptr<ScratchDirectory> te_home_p;
};

// Lets Qt handle what is waiting: posted events, shows, layouts, and what
// those post in turn.
void ProcessEvents();

// The text widget behind a text editor object (the widget itself, or the
// one inside it), or null.
QPlainTextEdit *TextWidgetOf(Object *editor_p);

#endif
