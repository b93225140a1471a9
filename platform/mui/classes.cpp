// The list of toolkit classes registered at start-up. Each class module
// defines its Register function; add new ones here.
#include "area.h"
#include "texteditor.h"

void MuiRegisterClasses()
{
	RegisterTextEditorClass();
}
