// Toolbar image names ("tbimages:NAME") on the desktop's icon theme.
// Internal to the platform layer.
#ifndef PLATFORM_MUI_IMAGE_NAMES_H
#define PLATFORM_MUI_IMAGE_NAMES_H

#include <QIcon>
#include <QString>

// The icon for an image name such as "TBimages:ok" or "tbimages:open_s" (the
// prefix in any letter case; "_s" and "_g" are the selected and disabled
// forms of the same picture). A null icon when the name is not a toolbar
// image or the desktop has no icon for it.
QIcon MuiToolbarImageIcon(const QString &name);

#endif
