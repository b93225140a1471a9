// The module references of the object tree. They are filled once when the
// main window, the editor and the settings page are built and stay valid
// until the tree is disposed of; until then they are null.
#include "gui.h"

extern "C" {

Object *s_window_p = nullptr;
Object *s_editor_p = nullptr;
Object *s_settings_p = nullptr;

} // extern "C"
