// Registers the editor's environment, built on the shared toolkit
// environment, once for each program that uses this fixture.
#include "editor_fixture.h"

namespace {
::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);
}
