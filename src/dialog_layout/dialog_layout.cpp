// The layout every small dialog shares (see dialog_layout.h).
#include "dialog_layout.h"

#include "debugging_utils.h"

#include "platform/mui.h"

#include <vector>

namespace {

const char *const S_OK_BUTTON_S = "\33I[5:TBimages:ok] Ok";
const char *const S_CANCEL_BUTTON_S = "\33I[5:TBimages:cancel] Cancel";

// A group of the given children; a missing child fails the group, which
// then disposes of the others.
Object *MakeGroup(std::vector<struct TagItem> tags, Object *const *children_pp, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		tags.push_back({MUIA_Group_Child, reinterpret_cast<IPTR>(children_pp[i])});
	}
	tags.push_back({TAG_DONE, 0});
	return MUI_NewObjectA("Group.mui", tags.data());
}

} // namespace

extern "C" {

Object *AddDialogLayout(Object *dialog_p, Object *const *parts_pp, size_t part_count, Object *extra_row_p, const char *name_s)
{
	Object *ok_p = MUI_MakeObject(MUIO_Button, S_OK_BUTTON_S);
	Object *cancel_p = MUI_MakeObject(MUIO_Button, S_CANCEL_BUTTON_S);
	// Enter in any field of the dialog presses Ok.
	if (ok_p)
	{
		SetAttrs(ok_p, MUIA_Button_Default, TRUE, TAG_DONE);
	}
	Object *buttons[] = {ok_p, cancel_p};
	Object *rows[] = {
		MakeGroup({{MUIA_Group_Columns, 2}}, parts_pp, part_count),
		MakeGroup({{MUIA_Group_Horiz, TRUE}}, buttons, 2),
		extra_row_p,
	};
	// The extra row, when there is one, stands between the fields and the
	// buttons.
	if (extra_row_p)
	{
		rows[2] = rows[1];
		rows[1] = extra_row_p;
	}
	Object *contents_p = MakeGroup({{MUIA_Group_Horiz, FALSE}}, rows, extra_row_p ? 3 : 2);
	if (!contents_p)
	{
		DB_LOG("Failed to create the %s's fields and buttons\n", name_s);
		return nullptr;
	}
	IDoMethod(dialog_p, OM_ADDMEMBER, contents_p);
	IDoMethod(cancel_p, MUIM_Notify, MUIA_Pressed, FALSE, MUIV_Notify_Window, 3, MUIM_Set, MUIA_Window_CloseRequest, TRUE);
	return ok_p;
}

void RequestWindowClose(Object *object_p)
{
	IPTR window = 0;
	if (GetAttr(MUIA_WindowObject, object_p, &window) && window)
	{
		SetAttrs(reinterpret_cast<Object *>(window), MUIA_Window_CloseRequest, TRUE, TAG_DONE);
	}
}

} // extern "C"
