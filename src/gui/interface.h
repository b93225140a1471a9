// Interface set-up, the event loop and tear-down.
#ifndef GUI_INTERFACE_H
#define GUI_INTERFACE_H

#include "platform/mui.h"

IPTR DroppedFile(struct Hook *hook_p, APTR object_p, APTR message_p);
void RunMD(Object *app_p);
void FreeGUIObjects(Object *app_p);

#endif
