// The message requesters: the one way the program shows a message to the
// user. Each message is a modal requester with one button, opened over the
// main window while that window is open.
#include "app_services_internal.h"

#include "platform/dos.h"
#include "platform/mui.h"
#include "platform/requester.h"

extern "C" {

int32 ShowInformation(const char *title_s, const char *text_s, const char *buttons_s)
{
	return ShowRequester(title_s, text_s, buttons_s, REQIMAGE_INFO);
}

int32 ShowWarning(const char *title_s, const char *text_s, const char *buttons_s)
{
	return ShowRequester(title_s, text_s, buttons_s, REQIMAGE_WARNING);
}

int32 ShowError(const char *title_s, const char *text_s, const char *buttons_s)
{
	return ShowRequester(title_s, text_s, buttons_s, REQIMAGE_ERROR);
}

int32 ShowRequester(const char *title_s, const char *text_s, const char *buttons_s, uint32 image)
{
	int32 result = -1;
	struct Window *window_p = GetAppWindow();
	Object *requester_p = NewObject(nullptr, "requester.class",
		REQ_Type, REQTYPE_INFO,
		REQ_Image, image,
		REQ_TitleText, title_s,
		REQ_BodyText, text_s,
		REQ_GadgetText, buttons_s,
		TAG_DONE);

	if (requester_p)
	{
		result = static_cast<int32>(IDoMethod(requester_p, RM_OPENREQ, nullptr, window_p, nullptr));
		DisposeObject(requester_p);
	}

	return result;
}

struct Window *GetAppWindow(void)
{
	struct Window *window_p = nullptr;

	if (s_window_p)
	{
		IPTR value = 0;

		if (GetAttr(MUIA_Window_Window, s_window_p, &value))
		{
			window_p = reinterpret_cast<struct Window *>(value);
		}
		else
		{
			PutStr("Failed to get Window\n");
		}
	}

	return window_p;
}

} // extern "C"
