// The message requester class and the file requester, both shown through a
// replaceable presenter.
#include "platform/asl.h"
#include "platform/exec.h"
#include "platform/requester.h"

#include <cstdio>
#include <cstring>

namespace {

// Default message presenter: writes "title: body" to standard error, with a null title or body
// printed as empty, and answers 1 whatever the message holds; the user data is ignored.
int32 PrintToStandardError(const struct RequesterMessage *message_p, void *)
{
	std::fprintf(stderr, "%s: %s\n", message_p->rm_title_s ? message_p->rm_title_s : "",
		message_p->rm_body_s ? message_p->rm_body_s : "");
	// Flushing puts the line out before the caller goes on, whatever buffering stderr has been
	// given.
	std::fflush(stderr);
	return 1;
}

// The presenter that RM_OPENREQ calls, and the data handed to it; SetRequesterPresenter always
// replaces both together.
RequesterPresenter s_requester_presenter = PrintToStandardError;
void *s_requester_data = nullptr;

// Default file presenter: leaves both result strings null and returns FALSE, so AslRequest reports
// every request as cancelled.
BOOL CancelEveryRequest(const struct FileRequestOptions *, char **, char **, void *)
{
	return FALSE;
}

FileRequestPresenter s_file_presenter = CancelEveryRequest;
void *s_file_data = nullptr;

// Instance data that MakeClass reserves in each requester object; the string fields keep the
// caller's pointers, not copies, so those strings must stay alive until RM_OPENREQ reads them.
struct RequesterData
{
	const char *rd_title_s;
	const char *rd_body_s;
	const char *rd_gadgets_s;
	uint32 rd_image;
};

// NextTagItem has already handled the control tags, so only real attributes reach the switch;
// unknown tags are ignored, and a later tag of the same kind overwrites an earlier one.
void ApplyRequesterTags(RequesterData *data_p, struct TagItem *tags)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case REQ_TitleText:
			data_p->rd_title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case REQ_BodyText:
			data_p->rd_body_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case REQ_GadgetText:
			data_p->rd_gadgets_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case REQ_Image:
			data_p->rd_image = static_cast<uint32>(tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
}

IPTR RequesterDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The superclass creates the object first; instance data exists only after that, so the
		// tags go to the returned object and not to object_p.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		// A zero result means creation failed and is passed on unchanged.
		if (result)
		{
			RequesterData *data_p = InstData<RequesterData>(class_p, reinterpret_cast<Object *>(result));
			ApplyRequesterTags(data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		}
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
		// The tags are stored here and the message still goes to the superclass, so it can handle
		// its own attributes.
		ApplyRequesterTags(InstData<RequesterData>(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case RM_OPENREQ:
	{
		RequesterData *data_p = InstData<RequesterData>(class_p, object_p);
		struct orRequest *request_p = reinterpret_cast<struct orRequest *>(msg_p);
		// A snapshot of the instance fields plus the window from the message; the presenter gets
		// it by pointer and it lives only during the call.
		struct RequesterMessage message = {data_p->rd_title_s, data_p->rd_body_s, data_p->rd_gadgets_s,
			data_p->rd_image, request_p->or_Window};
		// The int32 answer goes through SIPTR, so it is sign-extended: an answer of -1 stays -1
		// when the caller casts the result back.
		return static_cast<IPTR>(static_cast<SIPTR>(s_requester_presenter(&message, s_requester_data)));
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

extern "C" {

// The requester class is made on first use; the class registry asks for it
// by name.
Class *GetRequesterClass(void)
{
	// The lambda runs once, on the first call. A null from a failed MakeClass is cached as well,
	// so later calls do not try again.
	static Class *s_class_p = []() {
		Class *class_p = MakeClass(nullptr, nullptr, GetRootClass(), sizeof(RequesterData), 0);
		if (class_p)
		{
			class_p->cl_ID = "requester.class";
			class_p->cl_Dispatcher = RequesterDispatcher;
		}
		return class_p;
	}();
	return s_class_p;
}

// The old presenter is returned, and its data through previous_data_pp, so a caller can put both
// back later. A null presenter restores the stderr default and clears the data.
RequesterPresenter SetRequesterPresenter(RequesterPresenter presenter, void *user_data, void **previous_data_pp)
{
	RequesterPresenter previous = s_requester_presenter;
	if (previous_data_pp)
	{
		*previous_data_pp = s_requester_data;
	}
	s_requester_presenter = presenter ? presenter : PrintToStandardError;
	s_requester_data = presenter ? user_data : nullptr;
	return previous;
}

FileRequestPresenter SetFileRequestPresenter(FileRequestPresenter presenter, void *user_data, void **previous_data_pp)
{
	FileRequestPresenter previous = s_file_presenter;
	if (previous_data_pp)
	{
		*previous_data_pp = s_file_data;
	}
	s_file_presenter = presenter ? presenter : CancelEveryRequest;
	s_file_data = presenter ? user_data : nullptr;
	return previous;
}

// Only the file requester type is accepted, and tags are ignored. The block is zero-filled, so the
// three string fields start null before AslRequest or FreeAslRequest free them.
struct FileRequester *AllocAslRequest(uint32 type, struct TagItem *tags)
{
	(void) tags;
	if (type != ASL_FileRequest)
	{
		return nullptr;
	}
	return static_cast<struct FileRequester *>(AllocVecTags(sizeof(struct FileRequester), AVT_ClearWithValue, 0, TAG_DONE));
}

BOOL AslRequest(struct FileRequester *requester_p, struct TagItem *tags)
{
	if (!requester_p)
	{
		return FALSE;
	}
	// Zeroed so that any option whose tag is absent reads as null or FALSE.
	struct FileRequestOptions options;
	std::memset(&options, 0, sizeof options);
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case ASLFR_Window: options.fro_window_p = reinterpret_cast<struct Window *>(tag_p->ti_Data); break;
		case ASLFR_TitleText: options.fro_title_s = reinterpret_cast<const char *>(tag_p->ti_Data); break;
		case ASLFR_InitialFile: options.fro_initial_file_s = reinterpret_cast<const char *>(tag_p->ti_Data); break;
		case ASLFR_InitialDrawer: options.fro_initial_drawer_s = reinterpret_cast<const char *>(tag_p->ti_Data); break;
		case ASLFR_InitialPattern: options.fro_pattern_s = reinterpret_cast<const char *>(tag_p->ti_Data); break;
		case ASLFR_DoSaveMode: options.fro_save_mode = tag_p->ti_Data ? TRUE : FALSE; break;
		case ASLFR_DoPatterns: options.fro_do_patterns = tag_p->ti_Data ? TRUE : FALSE; break;
		case ASLFR_RejectIcons: options.fro_reject_icons = tag_p->ti_Data ? TRUE : FALSE; break;
		default: break;
		}
	}
	char *drawer_s = nullptr;
	char *file_s = nullptr;
	// On cancel, whatever the presenter may have stored is freed, and the requester keeps its
	// previous drawer and file.
	if (!s_file_presenter(&options, &drawer_s, &file_s, s_file_data))
	{
		FreeVec(drawer_s);
		FreeVec(file_s);
		return FALSE;
	}
	// On success the old strings are released and the presenter's blocks taken over, so the
	// requester holds one drawer and one file string at a time.
	FreeVec(requester_p->fr_Drawer);
	FreeVec(requester_p->fr_File);
	requester_p->fr_Drawer = drawer_s;
	requester_p->fr_File = file_s;
	return TRUE;
}

// Frees the result strings and then the requester block itself; a null requester is ignored.
void FreeAslRequest(struct FileRequester *requester_p)
{
	if (requester_p)
	{
		FreeVec(requester_p->fr_Drawer);
		FreeVec(requester_p->fr_File);
		FreeVec(requester_p->fr_Pattern);
		FreeVec(requester_p);
	}
}

} // extern "C"
