// Menus: a menu strip ("Menustrip.mui") of menus ("Menu.mui") of items
// ("Menuitem.mui"), items with sub-menus of items. Internal to the platform
// layer.
#ifndef PLATFORM_MUI_MENUS_H
#define PLATFORM_MUI_MENUS_H

#include "platform/mui.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Shows a menu strip's menus in a window's menu bar.
void MuiMenustripAttach(Object *strip_p, QMenuBar *bar_p);
// The Qt action of a menu item, and the Qt menu of a menu (or of an item
// with a sub-menu); null for other objects.
QAction *MuiMenuitemAction(Object *item_p);
QMenu *MuiMenuMenu(Object *menu_p);

#endif
