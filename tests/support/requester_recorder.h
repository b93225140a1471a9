// Test seam for the modal requesters: records every message shown and
// answers file requests from a script, so nothing blocks.
#ifndef TESTS_SUPPORT_REQUESTER_RECORDER_H
#define TESTS_SUPPORT_REQUESTER_RECORDER_H

#include "platform/asl.h"
#include "platform/exec.h"
#include "platform/requester.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct RecordedMessage
{
	std::string title;
	std::string body;
	std::string buttons;
	uint32 image;
	bool had_parent;
};

struct RecordedFileRequest
{
	std::string title;
	std::string initial_file;
	bool save_mode;
	bool had_pattern;
	bool had_window;
};

// While alive, message requesters are recorded and file requests answered
// from the queue (std::nullopt = the user cancels; an empty queue cancels).
// A message requester is answered from its own queue with the number of
// the button chosen (1 the first, 0 the last); an empty queue chooses the
// first button.
class RequesterRecorder
{
public:
	RequesterRecorder()
	{
		previous_requester_ = SetRequesterPresenter(&RequesterRecorder::Present, this, &previous_requester_data_);
		previous_file_ = SetFileRequestPresenter(&RequesterRecorder::Answer, this, &previous_file_data_);
	}
	~RequesterRecorder()
	{
		SetRequesterPresenter(previous_requester_, previous_requester_data_, nullptr);
		SetFileRequestPresenter(previous_file_, previous_file_data_, nullptr);
	}
	RequesterRecorder(const RequesterRecorder &) = delete;
	RequesterRecorder &operator=(const RequesterRecorder &) = delete;

	// Queue the answer to the next file request: a full path (split into
	// drawer and file as the requester would) or std::nullopt to cancel.
	void AnswerNextFileRequest(std::optional<std::string> path)
	{
		answers_.push_back(std::move(path));
	}

	// Queue the number of the button chosen in the next message requester.
	void AnswerNextMessage(int32 button)
	{
		message_answers_.push_back(button);
	}

	std::vector<RecordedMessage> messages;
	std::vector<RecordedFileRequest> file_requests;

private:
	static int32 Present(const struct RequesterMessage *m, void *data)
	{
		RequesterRecorder *self = static_cast<RequesterRecorder *>(data);
		self->messages.push_back({m->rm_title_s ? m->rm_title_s : "", m->rm_body_s ? m->rm_body_s : "",
			m->rm_gadgets_s ? m->rm_gadgets_s : "", m->rm_image, m->rm_window_p != nullptr});
		if (self->message_answers_.empty())
		{
			return 1;
		}
		const int32 button = self->message_answers_.front();
		self->message_answers_.pop_front();
		return button;
	}

	static char *Copy(const std::string &s)
	{
		char *c = static_cast<char *>(AllocVecTags(static_cast<uint32>(s.size() + 1), TAG_DONE));
		std::memcpy(c, s.c_str(), s.size() + 1);
		return c;
	}

	static BOOL Answer(const struct FileRequestOptions *o, char **drawer_ss, char **file_ss, void *data)
	{
		RequesterRecorder *self = static_cast<RequesterRecorder *>(data);
		self->file_requests.push_back({o->fro_title_s ? o->fro_title_s : "",
			o->fro_initial_file_s ? o->fro_initial_file_s : "", o->fro_save_mode != 0,
			o->fro_pattern_s != nullptr, o->fro_window_p != nullptr});
		if (self->answers_.empty())
		{
			return FALSE;
		}
		std::optional<std::string> answer = self->answers_.front();
		self->answers_.pop_front();
		if (!answer)
		{
			return FALSE;
		}
		size_t slash = answer->rfind('/');
		std::string drawer = slash == std::string::npos ? "" : answer->substr(0, slash == 0 ? 1 : slash);
		std::string file = slash == std::string::npos ? *answer : answer->substr(slash + 1);
		*drawer_ss = Copy(drawer);
		*file_ss = Copy(file);
		return TRUE;
	}

	std::deque<std::optional<std::string>> answers_;
	std::deque<int32> message_answers_;
	RequesterPresenter previous_requester_ = nullptr;
	void *previous_requester_data_ = nullptr;
	FileRequestPresenter previous_file_ = nullptr;
	void *previous_file_data_ = nullptr;
};

#endif
