// Toolbar image names on the desktop's icon theme. Each picture of the
// toolbar image set has a list of theme names, tried in order, because icon
// themes differ in which of the common names they carry.
#include "image_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace {

struct ImageName
{
	const char *in_picture_s;  // the picture's name in the toolbar image set
	const char *in_themed_s[4]; // icon theme names, best first
};

const ImageName S_IMAGE_NAMES[] = {
	{"open", {"document-open", "folder-open", nullptr, nullptr}},
	{"save", {"document-save", nullptr, nullptr, nullptr}},
	{"saveas", {"document-save-as", "document-save", nullptr, nullptr}},
	{"font_bold", {"format-text-bold", nullptr, nullptr, nullptr}},
	{"font_italic", {"format-text-italic", nullptr, nullptr, nullptr}},
	{"font_cancel", {"format-text-strikethrough", nullptr, nullptr, nullptr}},
	{"font_color", {"format-text-code", "text-x-script", "utilities-terminal", nullptr}},
	{"undo", {"edit-undo", nullptr, nullptr, nullptr}},
	{"redo", {"edit-redo", nullptr, nullptr, nullptr}},
	{"cut", {"edit-cut", nullptr, nullptr, nullptr}},
	{"copy", {"edit-copy", nullptr, nullptr, nullptr}},
	{"paste", {"edit-paste", nullptr, nullptr, nullptr}},
	{"search", {"edit-find", "system-search", nullptr, nullptr}},
	{"info", {"help-about", "dialog-information", nullptr, nullptr}},
	{"quit", {"application-exit", "window-close", nullptr, nullptr}},
	{"hyperlink", {"insert-link", nullptr, nullptr, nullptr}},
	{"image", {"insert-image", "image-x-generic", nullptr, nullptr}},
	{"tableadd", {"insert-table", "x-office-spreadsheet", nullptr, nullptr}},
	{"convert", {"text-html", "document-export", "web-browser", nullptr}},
	{"quote", {"format-indent-more", "insert-text", nullptr, nullptr}},
	{"braces", {"text-x-generic-template", "format-text-code", "text-x-script", nullptr}},
	{"forcenewpage", {"insert-horizontal-rule", "view-paged", nullptr, nullptr}},
	{"insertfootnote", {"format-text-superscript", "insert-text", nullptr, nullptr}},
	{"header", {"format-text-larger", "format-font-size-more", "font-x-generic", nullptr}},
	{"gadget_bar", {"view-more", "open-menu", nullptr, nullptr}},
	{"ok", {"dialog-ok", "dialog-ok-apply", "object-select", "emblem-ok"}},
	{"cancel", {"dialog-cancel", "process-stop", "window-close", nullptr}},
};

const char S_PREFIX_S[] = "tbimages:";

// A desktop session names its icon theme through the platform theme; where
// there is none (a bare X server, the offscreen platform) Qt knows neither a
// theme nor where themes live, so the usual places and a theme that is
// installed are chosen here, once.
void EnsureIconTheme()
{
	static bool s_done_flag = false;
	if (s_done_flag)
	{
		return;
	}
	s_done_flag = true;
	if (!QIcon::themeName().isEmpty())
	{
		return;
	}
	QStringList paths = QIcon::themeSearchPaths();
	QStringList data_dirs;
	const char *home_s = std::getenv("HOME");
	const char *data_home_s = std::getenv("XDG_DATA_HOME");
	if (data_home_s && *data_home_s)
	{
		data_dirs << QString::fromLocal8Bit(data_home_s);
	}
	else if (home_s && *home_s)
	{
		data_dirs << QString::fromLocal8Bit(home_s) + QLatin1String("/.local/share");
	}
	const char *xdg_dirs_s = std::getenv("XDG_DATA_DIRS");
	QString xdg_dirs = (xdg_dirs_s && *xdg_dirs_s) ? QString::fromLocal8Bit(xdg_dirs_s) : QStringLiteral("/usr/local/share:/usr/share");
	data_dirs << xdg_dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
	for (const QString &dir : data_dirs)
	{
		QString icons = dir + QLatin1String("/icons");
		if (!paths.contains(icons) && QFileInfo(icons).isDir())
		{
			paths << icons;
		}
	}
	QIcon::setThemeSearchPaths(paths);
	for (const char *theme_s : {"Adwaita", "breeze", "Tango", "hicolor"})
	{
		for (const QString &path : paths)
		{
			if (QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(theme_s) + QLatin1String("/index.theme")))
			{
				QIcon::setThemeName(QLatin1String(theme_s));
				return;
			}
		}
	}
}

} // namespace

QIcon MuiToolbarImageIcon(const QString &name)
{
	if (!name.startsWith(QLatin1String(S_PREFIX_S), Qt::CaseInsensitive))
	{
		return QIcon();
	}
	QString picture = name.mid(static_cast<qsizetype>(sizeof S_PREFIX_S - 1));
	// The selected and disabled forms are drawn by Qt from the normal one.
	if (picture.endsWith(QLatin1String("_s")) || picture.endsWith(QLatin1String("_g")))
	{
		picture.chop(2);
	}
	EnsureIconTheme();
	for (const ImageName &entry : S_IMAGE_NAMES)
	{
		if (picture.compare(QLatin1String(entry.in_picture_s), Qt::CaseInsensitive) != 0)
		{
			continue;
		}
		for (const char *themed_s : entry.in_themed_s)
		{
			if (!themed_s)
			{
				break;
			}
			for (const QString &candidate : {QString::fromLatin1(themed_s), QString::fromLatin1(themed_s) + QLatin1String("-symbolic")})
			{
				if (QIcon::hasThemeIcon(candidate))
				{
					return QIcon::fromTheme(candidate);
				}
			}
		}
		return QIcon();
	}
	return QIcon();
}
