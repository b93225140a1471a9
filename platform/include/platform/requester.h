/* The message requester class ("requester.class"): a modal message with a
 * title, a text, a picture and buttons. How it is shown is decided by a
 * presenter: the toolkit installs a window-based one, tests a recording one,
 * and without either the message goes to standard error. */
#ifndef PLATFORM_REQUESTER_H
#define PLATFORM_REQUESTER_H

#include "platform/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REQ_Type       0x85045001u
#define REQ_TitleText  0x85045002u
#define REQ_BodyText   0x85045003u
#define REQ_GadgetText 0x85045004u
#define REQ_Image      0x85045007u

#define REQTYPE_INFO 0

enum
{
	REQIMAGE_DEFAULT = 0,
	REQIMAGE_INFO = 1,
	REQIMAGE_WARNING = 2,
	REQIMAGE_ERROR = 3,
	REQIMAGE_QUESTION = 4,
	REQIMAGE_INSERTDISK = 5
};

#define RM_OPENREQ 0x650001u

struct orRequest
{
	IPTR MethodID;
	struct TagItem *or_Attrs;
	struct Window *or_Window;
	struct Screen *or_Screen;
};

struct RequesterMessage
{
	const char *rm_title_s;
	const char *rm_body_s;
	const char *rm_gadgets_s;
	uint32 rm_image;
	struct Window *rm_window_p; /* parent window, or null */
};

/* Shows the message and returns the number of the button chosen. */
typedef int32 (*RequesterPresenter)(const struct RequesterMessage *message_p, void *user_data);

/* Installs a presenter; null restores the standard-error one. Returns the
 * previous presenter (and its data through previous_data_pp, if given). */
RequesterPresenter SetRequesterPresenter(RequesterPresenter presenter, void *user_data, void **previous_data_pp);

#ifdef __cplusplus
}
#endif

#endif
