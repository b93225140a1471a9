// The event loop, the drop handler and tear-down of the object tree.
#ifndef GUI_EVENT_LOOP_H
#define GUI_EVENT_LOOP_H

#include "platform/mui.h"

IPTR DroppedFile(struct Hook *hook_p, APTR object_p, APTR message_p);
void RunMD(Object *app_p);
void FreeGUIObjects(Object *app_p);

#endif
