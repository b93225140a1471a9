// Records the browser hand-overs (the "URL:" handler's opens) instead of
// starting a browser, while it is alive.
#ifndef TESTS_SUPPORT_URL_RECORDER_H
#define TESTS_SUPPORT_URL_RECORDER_H

#include "platform/dos.h"

#include <string>
#include <vector>

struct URLRecorder
{
	URLRecorder()
	{
		ur_hook.h_Entry = &URLRecorder::Handle;
		ur_hook.h_Data = this;
		ur_previous_p = SetURLHandlerHook(&ur_hook);
	}
	~URLRecorder()
	{
		SetURLHandlerHook(ur_previous_p);
	}
	URLRecorder(const URLRecorder &) = delete;
	URLRecorder &operator=(const URLRecorder &) = delete;

	static IPTR Handle(struct Hook *hook_p, APTR, APTR message_p)
	{
		URLRecorder *self_p = static_cast<URLRecorder *>(hook_p->h_Data);
		const struct URLHandlerMessage *m = static_cast<const struct URLHandlerMessage *>(message_p);
		if (m->uhm_Action == URLA_OPEN)
		{
			self_p->ur_paths.push_back(m->uhm_Path ? m->uhm_Path : "");
			self_p->ur_urls.push_back(m->uhm_URL ? m->uhm_URL : "");
		}
		return TRUE;
	}

	struct Hook ur_hook = {};
	struct Hook *ur_previous_p = nullptr;
	std::vector<std::string> ur_paths;
	std::vector<std::string> ur_urls;
};

#endif
