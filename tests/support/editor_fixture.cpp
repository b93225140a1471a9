// Starts the toolkit and creates the editor's classes once for the program.
#include "editor_fixture.h"

namespace {
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);
}
