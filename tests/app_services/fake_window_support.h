// A stand-in for the main window where a test needs only what the
// application shell reads from it: its system window (open, closed, or an
// attribute it does not answer) and the title it is given.
#ifndef TESTS_APP_SERVICES_FAKE_WINDOW_SUPPORT_H
#define TESTS_APP_SERVICES_FAKE_WINDOW_SUPPORT_H

#include "platform/mui.h"

#include <string>
#include <vector>

struct FakeWindowData
{
	IPTR fwd_system_window;                 // what MUIA_Window_Window reads; 0 while closed
	BOOL fwd_answers_window;                // FALSE: the read of MUIA_Window_Window fails
	std::vector<std::string> *fwd_titles_p; // every title set, as text
	const char *fwd_title_s;                // the title string last handed over
};

inline IPTR FakeWindowDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			FakeWindowData *data_p = InstData<FakeWindowData>(class_p, reinterpret_cast<Object *>(result));
			data_p->fwd_system_window = 0;
			data_p->fwd_answers_window = TRUE;
			data_p->fwd_titles_p = new std::vector<std::string>();
			data_p->fwd_title_s = nullptr;
		}
		return result;
	}
	case OM_DISPOSE:
		delete InstData<FakeWindowData>(class_p, object_p)->fwd_titles_p;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_SET:
	{
		FakeWindowData *data_p = InstData<FakeWindowData>(class_p, object_p);
		struct TagItem *state_p = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		struct TagItem *tag_p;
		while ((tag_p = NextTagItem(&state_p)) != nullptr)
		{
			if (tag_p->ti_Tag == MUIA_Window_Title)
			{
				data_p->fwd_title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
				data_p->fwd_titles_p->push_back(data_p->fwd_title_s ? data_p->fwd_title_s : "");
			}
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
	{
		FakeWindowData *data_p = InstData<FakeWindowData>(class_p, object_p);
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		if (get_p->opg_AttrID == MUIA_Window_Window)
		{
			if (!data_p->fwd_answers_window)
			{
				return FALSE;
			}
			*get_p->opg_Storage = data_p->fwd_system_window;
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

inline struct MUI_CustomClass *MakeFakeWindowClass()
{
	return MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, sizeof(FakeWindowData), FakeWindowDispatcher);
}

inline FakeWindowData *FakeWindowOf(struct MUI_CustomClass *mcc_p, Object *window_p)
{
	return InstData<FakeWindowData>(mcc_p->mcc_Class, window_p);
}

#endif
