/* The file requester. As with message requesters, a presenter shows it: the
 * toolkit installs a dialog-based one, tests a scripted one; without either
 * every request is cancelled. */
#ifndef PLATFORM_ASL_H
#define PLATFORM_ASL_H

#include "platform/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ASL_FileRequest 0

#define ASLFR_Window         0x80F12001u
#define ASLFR_TitleText      0x80F12002u
#define ASLFR_InitialFile    0x80F12003u
#define ASLFR_InitialDrawer  0x80F12004u
#define ASLFR_InitialPattern 0x80F12005u
#define ASLFR_DoSaveMode     0x80F12006u
#define ASLFR_DoPatterns     0x80F12007u
#define ASLFR_RejectIcons    0x80F12008u

struct FileRequester
{
	char *fr_File;    /* the chosen file name (within the drawer) */
	char *fr_Drawer;  /* the chosen drawer */
	char *fr_Pattern; /* the pattern shown, as text */
};

struct FileRequestOptions
{
	struct Window *fro_window_p;
	const char *fro_title_s;
	const char *fro_initial_file_s;
	const char *fro_initial_drawer_s;
	const char *fro_pattern_s; /* the tokenised pattern handed in, or null */
	BOOL fro_save_mode;
	BOOL fro_do_patterns;
	BOOL fro_reject_icons;
};

/* Asks for a file. On success stores a newly allocated drawer and file name
 * (AllocVecTags blocks; the requester takes them over) and returns TRUE;
 * FALSE means cancelled. */
typedef BOOL (*FileRequestPresenter)(const struct FileRequestOptions *options_p,
	char **drawer_ss, char **file_ss, void *user_data);

FileRequestPresenter SetFileRequestPresenter(FileRequestPresenter presenter, void *user_data, void **previous_data_pp);

struct FileRequester *AllocAslRequest(uint32 type, struct TagItem *tags);
BOOL AslRequest(struct FileRequester *requester_p, struct TagItem *tags);
void FreeAslRequest(struct FileRequester *requester_p);

#ifdef __cplusplus
}

template <typename... Args>
inline BOOL AslRequestTags(struct FileRequester *requester_p, Args... tags)
{
	platform_detail::TagList<Args...> list(tags...);
	return AslRequest(requester_p, list.items);
}
#endif

#endif
