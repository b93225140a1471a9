// Groups ("Group.mui") and tabbed registers ("Register.mui"): Area objects
// whose widget holds the widgets of their child objects. Internal to the
// platform layer; subclasses (the toolbar, the program's own classes) use
// these helpers or simply OM_ADDMEMBER.
#ifndef PLATFORM_MUI_GROUP_H
#define PLATFORM_MUI_GROUP_H

#include "platform/mui.h"

#include <QWidget>

#include <vector>

Class *GetGroupClass();
Class *GetRegisterClass();

// A subclass that arranges the children itself gives the group this
// function; it is called with the group's widget whenever the children or
// the arrangement change, and replaces the widget's layout as it likes.
typedef void (*GroupLayoutFunction)(Object *group_p, QWidget *container_p, const std::vector<Object *> &children);
void GroupSetLayoutFunction(Object *group_p, GroupLayoutFunction layout_function);
// Arranges the children again (after a subclass changed its settings).
void GroupRelayout(Object *group_p);
// The child objects, in order.
const std::vector<Object *> &GroupChildren(Object *group_p);

#endif
