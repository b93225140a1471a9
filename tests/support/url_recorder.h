// Records the browser hand-overs (the "URL:" handler's checks and opens)
// instead of starting a browser, while it is alive.
#ifndef TESTS_SUPPORT_URL_RECORDER_H
#define TESTS_SUPPORT_URL_RECORDER_H

#include "platform/dos.h"
#include "dos_internal.h"

#include <string>
#include <vector>

// One call of the handler.
struct URLHandOver
{
	uint32 ho_action;
	std::string ho_url;
	std::string ho_path;
	APTR ho_proc_window_p; // the requester window while the handler ran
};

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
		const std::string url = m->uhm_URL ? m->uhm_URL : "";
		const std::string path = m->uhm_Path ? m->uhm_Path : "";
		self_p->ur_calls.push_back({m->uhm_Action, url, path, GetProcWindow()});
		if (m->uhm_Action == URLA_OPEN)
		{
			self_p->ur_paths.push_back(path);
			self_p->ur_urls.push_back(url);
		}
		return m->uhm_Action == URLA_CHECK ? self_p->ur_check_result : self_p->ur_open_result;
	}

	struct Hook ur_hook = {};
	struct Hook *ur_previous_p = nullptr;
	std::vector<URLHandOver> ur_calls; // every call, checks included
	std::vector<std::string> ur_paths; // the opens' paths and URLs
	std::vector<std::string> ur_urls;
	BOOL ur_check_result = TRUE; // what the handler answers
	BOOL ur_open_result = TRUE;
};

#endif
