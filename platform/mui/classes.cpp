// The list of toolkit classes registered at start-up. Each class module
// defines its Register function; add new ones here.
#include "area.h"
#include "gadgets.h"
#include "texteditor.h"

void RegisterGroupClasses();
void RegisterWindowClass();
void RegisterAboutboxClass();
void RegisterApplicationClass();
void RegisterMenuClasses();
void RegisterBitmapImageClass();
void RegisterTheBarClass();
void RegisterHTMLViewClass();
void RegisterTimerClass();

void MuiRegisterClasses()
{
	RegisterGroupClasses();
	RegisterWindowClass();
	RegisterAboutboxClass();
	RegisterApplicationClass();
	RegisterMenuClasses();
	RegisterBitmapImageClass();
	RegisterTheBarClass();
	RegisterTextClass();
	RegisterButtonClass();
	RegisterCheckmarkClass();
	RegisterRadioClass();
	RegisterCycleClass();
	RegisterScrollbarClass();
	RegisterStringClass();
	RegisterTextEditorClass();
	RegisterHTMLViewClass();
	RegisterTimerClass();
}
