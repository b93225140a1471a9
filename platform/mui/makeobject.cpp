// The toolkit's object factory: ready-made labels, buttons and check marks.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "debugging_utils.h"

#include "area.h"
#include "gadgets.h"
#include "text_escapes.h"

extern "C" Object *MUI_MakeObjectA(int32 type, IPTR *params)
{
	MuiEnsureStarted();
	const char *text_s = params ? reinterpret_cast<const char *>(params[0]) : nullptr;
	switch (type)
	{
	case MUIO_Label:
		// Labels stand right-aligned before the gadget they name; an
		// underscore marks a key letter. The flags choose nothing here yet.
		return MUI_NewObject("Text.mui",
			MUIA_Text_PreParse, "\33r",
			MUIA_Text_Contents, text_s ? text_s : "",
			MUIA_Text_HiCharIdx, '_',
			TAG_DONE);
	case MUIO_Button:
		return MUI_NewObject("Button.mui", MUIA_Text_Contents, text_s ? text_s : "", TAG_DONE);
	case MUIO_Checkmark:
	{
		// The label names the check mark for the keyboard: its key letter
		// toggles the mark. The words are shown by a label of their own.
		IPTR key = 0;
		if (text_s)
		{
			MuiTextParts parts = MuiParseText(MuiText(text_s), QLatin1Char('_'));
			key = parts.mtp_key.unicode();
		}
		return MUI_NewObject("Checkmark.mui", MUIA_ControlChar, key, TAG_DONE);
	}
	default:
		DB_LOG("Unknown object type %ld for MUI_MakeObject\n", static_cast<long>(type));
		return nullptr;
	}
}
