// Toolbar and menu pictures, and the "bitmap.image" class that menus use.
#include "images.h"

#include "area.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <QPixmap>

#include <cstring>
#include <strings.h>

namespace {

// The picture names of the program's toolbar and menus and the icon-theme
// names that stand for them, best first. Names of the freedesktop naming
// scheme come first; later entries are common in themes that lack them.
struct ToolbarIconName
{
	const char *tin_name_s;
	const char *tin_theme_names_ss[6];
};

const ToolbarIconName S_TOOLBAR_ICONS[] = {
	{"open", {"document-open", "folder-open", nullptr}},
	{"save", {"document-save", nullptr}},
	{"saveas", {"document-save-as", "document-save", nullptr}},
	{"convert", {"document-export", "text-html", "web-browser", "document-send", nullptr}},
	{"undo", {"edit-undo", nullptr}},
	{"redo", {"edit-redo", nullptr}},
	{"cut", {"edit-cut", nullptr}},
	{"copy", {"edit-copy", nullptr}},
	{"paste", {"edit-paste", nullptr}},
	{"font_bold", {"format-text-bold", nullptr}},
	{"font_italic", {"format-text-italic", nullptr}},
	{"font_color", {"format-text-code", "text-x-script", "utilities-terminal", nullptr}},
	{"font_cancel", {"format-text-strikethrough", nullptr}},
	{"search", {"edit-find", "system-search", nullptr}},
	{"quote", {"format-text-blockquote", "format-indent-more", "insert-text", nullptr}},
	{"braces", {"code-block", "text-x-generic-template", "text-x-script", "format-indent-more", nullptr}},
	{"forcenewpage", {"insert-horizontal-rule", "format-justify-fill", "view-paged", nullptr}},
	{"hyperlink", {"insert-link", nullptr}},
	{"image", {"insert-image", "image-x-generic", nullptr}},
	{"insertfootnote", {"insert-footnote", "format-text-superscript", "insert-text", nullptr}},
	{"tableadd", {"insert-table", "x-office-spreadsheet", nullptr}},
	{"info", {"help-about", "dialog-information", nullptr}},
	{"quit", {"application-exit", "window-close", nullptr}},
	{"header", {"format-text-heading", "format-text-larger", "format-font-size-more", "insert-text", nullptr}},
	{"gadget_bar", {"configure-toolbars", "view-more", "open-menu", nullptr}},
	{"ok", {"dialog-ok", "dialog-ok-apply", "object-select", "emblem-ok", nullptr}},
	{"cancel", {"dialog-cancel", "process-stop", "window-close", nullptr}},
};

const char S_TOOLBAR_PREFIX_S[] = "tbimages:";

// A desktop session names its icon theme through the platform theme; where
// there is none (a bare X server, the offscreen platform) Qt knows neither a
// theme nor where themes live, so the usual places and a theme that is
// installed are chosen here, once. On X without a desktop session Qt names
// "hicolor", the bare fallback theme that holds application icons only: that
// counts as no theme.
void EnsureIconTheme()
{
	static bool s_done_flag = false;
	if (s_done_flag)
	{
		return;
	}
	s_done_flag = true;
	const QString current = QIcon::themeName();
	if (!current.isEmpty() && current != QLatin1String("hicolor"))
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

const ToolbarIconName *FindToolbarIconName(const char *base_s, size_t length)
{
	for (const ToolbarIconName &entry : S_TOOLBAR_ICONS)
	{
		if (std::strlen(entry.tin_name_s) == length && strncasecmp(entry.tin_name_s, base_s, length) == 0)
		{
			return &entry;
		}
	}
	return nullptr;
}

// The table entry for "tbimages:NAME", "tbimages:NAME_s" or "tbimages:NAME_g".
const ToolbarIconName *LookUpToolbarName(const char *name_s)
{
	const size_t prefix_length = sizeof S_TOOLBAR_PREFIX_S - 1;
	if (!name_s || strncasecmp(name_s, S_TOOLBAR_PREFIX_S, prefix_length) != 0)
	{
		return nullptr;
	}
	const char *base_s = name_s + prefix_length;
	size_t length = std::strlen(base_s);
	const ToolbarIconName *entry_p = FindToolbarIconName(base_s, length);
	if (!entry_p && length > 2 && base_s[length - 2] == '_' && (base_s[length - 1] == 's' || base_s[length - 1] == 'g'))
	{
		entry_p = FindToolbarIconName(base_s, length - 2);
	}
	return entry_p;
}

BOOL IsToolbarName(const char *name_s)
{
	return name_s && strncasecmp(name_s, S_TOOLBAR_PREFIX_S, sizeof S_TOOLBAR_PREFIX_S - 1) == 0 ? TRUE : FALSE;
}

// A picture file: only a file that really holds a picture counts.
QPixmap LoadPictureFile(const char *name_s)
{
	QString path = QFile::decodeName(name_s);
	if (path.isEmpty() || !QFileInfo(path).isFile())
	{
		return QPixmap();
	}
	return QPixmap(path);
}

// ---- "bitmap.image" ---------------------------------------------------------

struct BitmapImageData
{
	QIcon *bid_icon_p;
};

Class *s_bitmap_class_p = nullptr;

IPTR BitmapImageDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		const char *normal_s = reinterpret_cast<const char *>(GetTagData(BITMAP_SourceFile, 0, tags));
		const char *selected_s = reinterpret_cast<const char *>(GetTagData(BITMAP_SelectSourceFile, 0, tags));
		const char *disabled_s = reinterpret_cast<const char *>(GetTagData(BITMAP_DisabledSourceFile, 0, tags));
		// The screen, masking and disabled-drawing settings need nothing on
		// Qt: icons carry their own transparency and disabled form.
		QIcon icon = MuiComposeIcon(normal_s, selected_s, disabled_s);
		if (icon.isNull())
		{
			// Callers must see a missing picture: no object without it.
			return 0;
		}
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			BitmapImageData *data_p = InstData<BitmapImageData>(class_p, reinterpret_cast<Object *>(result));
			data_p->bid_icon_p = new QIcon(icon);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		BitmapImageData *data_p = InstData<BitmapImageData>(class_p, object_p);
		delete data_p->bid_icon_p;
		data_p->bid_icon_p = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

QStringList MuiToolbarIconThemeNames(const char *name_s)
{
	QStringList names;
	const ToolbarIconName *entry_p = LookUpToolbarName(name_s);
	if (entry_p)
	{
		for (const char *theme_s : entry_p->tin_theme_names_ss)
		{
			if (!theme_s)
			{
				break;
			}
			names.append(QString::fromLatin1(theme_s));
		}
	}
	return names;
}

QIcon MuiToolbarIcon(const char *name_s)
{
	if (!name_s || !*name_s)
	{
		return QIcon();
	}
	if (IsToolbarName(name_s))
	{
		EnsureIconTheme();
		for (const QString &theme_name : MuiToolbarIconThemeNames(name_s))
		{
			for (const QString &candidate : {theme_name, theme_name + QLatin1String("-symbolic")})
			{
				if (QIcon::hasThemeIcon(candidate))
				{
					return QIcon::fromTheme(candidate);
				}
			}
		}
		return QIcon();
	}
	QPixmap pixmap = LoadPictureFile(name_s);
	return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QIcon MuiComposeIcon(const char *normal_s, const char *selected_s, const char *disabled_s)
{
	QIcon icon = MuiToolbarIcon(normal_s);
	if (icon.isNull())
	{
		return icon;
	}
	// Theme icons come with their own state forms; separate picture files
	// are added for the states they stand for.
	if (selected_s && !IsToolbarName(selected_s))
	{
		QPixmap selected = LoadPictureFile(selected_s);
		if (!selected.isNull())
		{
			icon.addPixmap(selected, QIcon::Selected);
			icon.addPixmap(selected, QIcon::Active);
		}
	}
	if (disabled_s && !IsToolbarName(disabled_s))
	{
		QPixmap disabled = LoadPictureFile(disabled_s);
		if (!disabled.isNull())
		{
			icon.addPixmap(disabled, QIcon::Disabled);
		}
	}
	return icon;
}

Class *GetBitmapImageClass()
{
	if (!s_bitmap_class_p)
	{
		s_bitmap_class_p = MuiMakePublicClass("bitmap.image", GetRootClass(), sizeof(BitmapImageData), BitmapImageDispatcher);
	}
	return s_bitmap_class_p;
}

QIcon MuiImageObjectIcon(Object *image_p)
{
	if (!image_p || !s_bitmap_class_p || !IsObjectAlive(image_p) || !IsInstanceOf(image_p, s_bitmap_class_p))
	{
		return QIcon();
	}
	BitmapImageData *data_p = InstData<BitmapImageData>(s_bitmap_class_p, image_p);
	return data_p->bid_icon_p ? *data_p->bid_icon_p : QIcon();
}

void RegisterBitmapImageClass()
{
	GetBitmapImageClass();
}
