/* The recovery window's contents. The rows are made from the kept journals
 * when the window opens (RWM_Refresh) and again after each Recover or
 * Discard; a row's buttons name it by its number. */
#include "recovery_window_internal.h"

#include "debugging_utils.h"
#include "gui.h"
#include "markdown_editor.h"
#include "recovery_journal.h"
#include "string_utils.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>

// One shown journal: its place in rwd_rows_data_p is the number its Recover and Discard buttons
// send, so the array and the rows group stay in the same order.
struct RecoveryRow
{
	// A copy of the entry's path, so it stays valid after FreeJournalEntries frees the list it
	// came from.
	std::string rr_path;
	Object *rr_row_p; /* the row's group, a member of the rows group */
};

namespace {

RecoveryWindowData *GetRecoveryWindowData(Class *class_p, Object *object_p)
{
	return InstData<RecoveryWindowData>(class_p, object_p);
}

/* The rows are made anew once the notification of the button pressed has
 * ended: that button goes with its row. */
void RefreshLater(Object *object_p)
{
	IPTR application = 0;
	GetAttr(MUIA_ApplicationObject, object_p, &application);
	// MUIM_Application_PushMethod queues RWM_Refresh (one argument) to run on this object later
	// instead of now; with no application object or a failed push, the rows stay as they are until
	// the next refresh.
	if (!application || !IDoMethod(reinterpret_cast<Object *>(application), MUIM_Application_PushMethod, object_p, 1, RWM_Refresh))
	{
		DB_LOG("The recovery window's rows are not made anew\n");
	}
}

/* "notes.md   03 March 2025, 14:07   12 KB" */
std::string DescribeJournal(const JournalEntry *entry_p)
{
	char when[96];
	const time_t seconds = static_cast<time_t>(entry_p->je_time);
	struct tm local;
	// localtime_r fails on a time it cannot convert, and strftime returns 0 when the text would
	// not fit in 96 bytes; either way the fixed wording is shown.
	if (!localtime_r(&seconds, &local) || std::strftime(when, sizeof when, "%d %B %Y, %H:%M", &local) == 0)
	{
		std::snprintf(when, sizeof when, "an unknown time");
	}
	char size[32];
	// Sizes under 1024 are shown exactly; larger ones are rounded up to whole KB, so 1023 gives
	// "1023 bytes", 1024 gives "1 KB" and 1500 gives (1500 + 1023) / 1024 = "2 KB".
	if (entry_p->je_size < 1024)
	{
		std::snprintf(size, sizeof size, "%llu bytes", static_cast<unsigned long long>(entry_p->je_size));
	}
	else
	{
		std::snprintf(size, sizeof size, "%llu KB", static_cast<unsigned long long>((entry_p->je_size + 1023) / 1024));
	}
	std::string name = entry_p->je_filename_s ? entry_p->je_filename_s : "An unnamed document";
	return name + "   " + when + "   " + size;
}

// Callers bracket this with MUIM_Group_InitChange and MUIM_Group_ExitChange, as
// RecoveryWindow_Refresh does, so the group is laid out once after all rows go.
void RemoveRows(RecoveryWindowData *data_p)
{
	for (size_t i = 0; i < data_p->rwd_count; ++i)
	{
		Object *row_p = data_p->rwd_rows_data_p[i].rr_row_p;
		if (row_p)
		{
			// The row leaves the group before it is disposed, so the group holds no disposed
			// child.
			IDoMethod(data_p->rwd_rows_p, OM_REMMEMBER, row_p);
			MUI_DisposeObject(row_p);
		}
	}
	delete[] data_p->rwd_rows_data_p;
	data_p->rwd_rows_data_p = nullptr;
	data_p->rwd_count = 0;
}

Object *MakeRow(Object *window_object_p, const JournalEntry *entry_p, size_t index)
{
	const std::string text = DescribeJournal(entry_p);
	Object *label_p = MUI_NewObject("Text.mui", MUIA_Text_Contents, text.c_str(), TAG_DONE);
	Object *recover_p = MUI_MakeObject(MUIO_Button, "Recover");
	Object *discard_p = MUI_MakeObject(MUIO_Button, "Discard");
	Object *row_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, TRUE,
		MUIA_Group_Child, label_p,
		MUIA_Group_Child, recover_p,
		MUIA_Group_Child, discard_p,
		TAG_DONE);
	if (!row_p)
	{
		return nullptr;
	}
	SetAttrs(recover_p, MUIA_ShortHelp, "Put this text into the editor, unsaved.", TAG_DONE);
	SetAttrs(discard_p, MUIA_ShortHelp, "Delete this text for good.", TAG_DONE);
	// The notification fires when the button is released, and calls the window object with two
	// values, the method and this row's index, which the dispatcher reads as args[0].
	IDoMethod(recover_p, MUIM_Notify, MUIA_Pressed, FALSE, window_object_p, 2, RWM_Recover, static_cast<IPTR>(index));
	IDoMethod(discard_p, MUIM_Notify, MUIA_Pressed, FALSE, window_object_p, 2, RWM_Discard, static_cast<IPTR>(index));
	return row_p;
}

IPTR RecoveryWindow_Refresh(Class *class_p, Object *object_p)
{
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	IDoMethod(data_p->rwd_rows_p, MUIM_Group_InitChange);
	RemoveRows(data_p);
	JournalEntry *entries_p = nullptr;
	// The array is sized for every kept journal, but rwd_count only advances for rows that were
	// made, so a failed row leaves no gap and each row's index equals its slot.
	const size_t count = ListKeptJournals(&entries_p);
	if (count > 0)
	{
		data_p->rwd_rows_data_p = new (std::nothrow) RecoveryRow[count];
	}
	if (data_p->rwd_rows_data_p)
	{
		for (size_t i = 0; i < count; ++i)
		{
			RecoveryRow *row_p = &data_p->rwd_rows_data_p[data_p->rwd_count];
			row_p->rr_row_p = MakeRow(object_p, &entries_p[i], data_p->rwd_count);
			if (!row_p->rr_row_p)
			{
				DB_LOG("Failed to make a row of the recovery window\n");
				continue;
			}
			row_p->rr_path = entries_p[i].je_path_s;
			IDoMethod(data_p->rwd_rows_p, OM_ADDMEMBER, row_p->rr_row_p);
			++data_p->rwd_count;
		}
	}
	// The entries are freed whether or not any rows were made; the rows keep only their own copies
	// of the paths.
	FreeJournalEntries(entries_p, count);
	IDoMethod(data_p->rwd_rows_p, MUIM_Group_ExitChange);
	SetAttrs(data_p->rwd_heading_p, MUIA_Text_Contents,
		data_p->rwd_count ? "Unsaved text kept by earlier runs of Scrivlet:" : "No unsaved text is kept.", TAG_DONE);
	// The returned value is the number of rows shown, which is also what RWA_Count reports.
	return data_p->rwd_count;
}

IPTR RecoveryWindow_Recover(Class *class_p, Object *object_p, IPTR index)
{
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	// An index past the rows, or no editor set through RWA_TextEditor, recovers nothing.
	if (index >= data_p->rwd_count || !data_p->rwd_text_editor_p)
	{
		return FALSE;
	}
	// The path is copied before the refresh is queued; the refresh itself runs only after this
	// method returns.
	const std::string path = data_p->rwd_rows_data_p[index].rr_path;
	IPTR result = IDoMethod(data_p->rwd_text_editor_p, MEM_RecoverJournal, path.c_str());
	RefreshLater(object_p);
	return result;
}

IPTR RecoveryWindow_Discard(Class *class_p, Object *object_p, IPTR index)
{
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	if (index >= data_p->rwd_count)
	{
		return FALSE;
	}
	int claim = -1;
	BOOL ok_flag = FALSE;
	const std::string path = data_p->rwd_rows_data_p[index].rr_path;
	// The journal is deleted only once it has been claimed; when the claim or the deletion fails,
	// the same message is shown and the row stays until the refresh.
	if (ClaimKeptJournal(path.c_str(), &claim))
	{
		ok_flag = DeleteKeptJournal(path.c_str(), claim);
	}
	if (!ok_flag)
	{
		ShowError("Recovery Error", "The unsaved text could not be discarded: it is being recovered or edited elsewhere", "_Ok");
	}
	RefreshLater(object_p);
	return ok_flag;
}

IPTR RecoveryWindow_New(Class *class_p, Object *object_p, Msg msg_p)
{
	Object *new_p = reinterpret_cast<Object *>(IDoSuperMethodA(class_p, object_p, msg_p));
	if (!new_p)
	{
		DB_LOG("Failed to create the recovery window's group\n");
		return 0;
	}
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, new_p);
	data_p->rwd_text_editor_p = nullptr;
	data_p->rwd_heading_p = MUI_NewObject("Text.mui", MUIA_Text_Contents, "No unsaved text is kept.", TAG_DONE);
	data_p->rwd_rows_p = MUI_NewObject("Group.mui", MUIA_Group_Horiz, FALSE, TAG_DONE);
	// Every field is set before any failure check, so the OM_DISPOSE below reaches
	// RecoveryWindow_Dispose with no rows array to free.
	data_p->rwd_rows_data_p = nullptr;
	data_p->rwd_count = 0;
	if (!data_p->rwd_heading_p || !data_p->rwd_rows_p)
	{
		MUI_DisposeObject(data_p->rwd_heading_p);
		MUI_DisposeObject(data_p->rwd_rows_p);
		ICoerceMethod(class_p, new_p, OM_DISPOSE);
		return 0;
	}
	// The heading comes first and the rows group second, so the heading sits above the rows.
	IDoMethod(new_p, OM_ADDMEMBER, data_p->rwd_heading_p);
	IDoMethod(new_p, OM_ADDMEMBER, data_p->rwd_rows_p);
	return reinterpret_cast<IPTR>(new_p);
}

IPTR RecoveryWindow_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	/* The rows belong to the group and go with it. */
	delete[] data_p->rwd_rows_data_p;
	data_p->rwd_rows_data_p = nullptr;
	data_p->rwd_count = 0;
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR RecoveryWindow_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	// The superclass handles the message first; then only RWA_TextEditor is taken from the tag
	// list, and the editor object is stored, not created or disposed here.
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		if (tag_p->ti_Tag == RWA_TextEditor)
		{
			data_p->rwd_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
		}
	}
	return result;
}

IPTR RecoveryWindow_Get(Class *class_p, Object *object_p, Msg msg_p)
{
	struct opGet *get_p = reinterpret_cast<struct opGet *>(msg_p);
	RecoveryWindowData *data_p = GetRecoveryWindowData(class_p, object_p);
	switch (get_p->opg_AttrID)
	{
	case RWA_TextEditor:
		*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->rwd_text_editor_p);
		return TRUE;
	case RWA_Count:
		*get_p->opg_Storage = data_p->rwd_count;
		return TRUE;
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

extern "C" {

IPTR RecoveryWindowDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	// Skips the MethodID, so args[0] is the first value after it: the row index sent by a button's
	// notification.
	IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return RecoveryWindow_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return RecoveryWindow_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	// OM_UPDATE carries a tag list just as OM_SET does, so both go to RecoveryWindow_Set.
	case OM_UPDATE:
		return RecoveryWindow_Set(class_p, object_p, msg_p);
	case OM_GET:
		return RecoveryWindow_Get(class_p, object_p, msg_p);
	case RWM_Refresh:
		return RecoveryWindow_Refresh(class_p, object_p);
	case RWM_Recover:
		return RecoveryWindow_Recover(class_p, object_p, args[0]);
	case RWM_Discard:
		return RecoveryWindow_Discard(class_p, object_p, args[0]);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitRecoveryWindowClass(void)
{
	// The class is a subclass of Group.mui, and each instance gets a RecoveryWindowData block that
	// GetRecoveryWindowData returns.
	struct MUI_CustomClass *mui_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(RecoveryWindowData), RecoveryWindowDispatcher);
	if (!mui_class_p)
	{
		DB_LOG("Failed to create the recovery window class\n");
	}
	return mui_class_p;
}

void FreeRecoveryWindowClass(struct MUI_CustomClass *mui_class_p)
{
	// A null class is accepted and does nothing; a failed deletion is only logged.
	if (mui_class_p && !MUI_DeleteCustomClass(mui_class_p))
	{
		DB_LOG("Failed to delete the recovery window class\n");
	}
}

} // extern "C"
