// The list of toolkit classes registered at start-up. Each class module
// defines its Register function; add new ones here.
#include "area.h"
#include "gadgets.h"
#include "texteditor.h"

void MuiRegisterClasses()
{
	RegisterTextClass();
	RegisterButtonClass();
	RegisterCheckmarkClass();
	RegisterRadioClass();
	RegisterCycleClass();
	RegisterScrollbarClass();
	RegisterStringClass();
	RegisterTextEditorClass();
}
