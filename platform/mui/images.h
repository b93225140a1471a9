// Toolbar and menu pictures: names of the form "tbimages:NAME" (any letter
// case in the prefix) are looked up in the desktop's icon theme through one
// table; "_s" and "_g" ask for the selected and the disabled form. Other
// names are picture files. Internal to the platform layer.
#ifndef PLATFORM_MUI_IMAGES_H
#define PLATFORM_MUI_IMAGES_H

#include "platform/mui.h"

#include <QIcon>
#include <QString>

// The icon for one picture name; a null QIcon when it is not available.
QIcon MuiToolbarIcon(const char *name_s);
// The same for a name held as Qt text (only "tbimages:" names resolve).
inline QIcon MuiToolbarImageIcon(const QString &name)
{
	return name.startsWith(QLatin1String("tbimages:"), Qt::CaseInsensitive) ? MuiToolbarIcon(name.toUtf8().constData()) : QIcon();
}
// The theme names tried, in order, for a "tbimages:" name (empty for names
// outside the table and for other names).
QStringList MuiToolbarIconThemeNames(const char *name_s);
// One icon from the normal, selected and disabled pictures; null when the
// normal picture is missing. Missing selected or disabled pictures leave
// those forms to Qt, which derives them from the normal one.
QIcon MuiComposeIcon(const char *normal_s, const char *selected_s, const char *disabled_s);

// The "bitmap.image" class: an image object made from those three names.
Class *GetBitmapImageClass();
// The icon of a "bitmap.image" object; null for anything else.
QIcon MuiImageObjectIcon(Object *image_p);

#endif
