// The window-based message and file requesters, shown while the toolkit is
// open. Internal to the platform layer.
#ifndef PLATFORM_MUI_PRESENTERS_H
#define PLATFORM_MUI_PRESENTERS_H

#include "platform/asl.h"
#include "platform/requester.h"

// Installs both; the ones they replace are kept.
void MuiInstallPresenters();
// Puts back what MuiInstallPresenters replaced, unless someone (a test)
// has installed presenters of its own in the meantime.
void MuiRemovePresenters();

// The presenters themselves.
int32 MuiPresentMessage(const struct RequesterMessage *message_p, void *user_data);
BOOL MuiPresentFileRequest(const struct FileRequestOptions *options_p, char **drawer_ss, char **file_ss, void *user_data);

#endif
