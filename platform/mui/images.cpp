// Toolbar and menu pictures, and the "bitmap.image" class that menus use.
#include "images.h"

#include "area.h"

#include <QFileInfo>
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
	const char *tin_theme_names_ss[4];
};

const ToolbarIconName S_TOOLBAR_ICONS[] = {
	{"open", {"document-open", nullptr}},
	{"save", {"document-save", nullptr}},
	{"saveas", {"document-save-as", nullptr}},
	{"convert", {"document-export", "text-html", "document-send", nullptr}},
	{"undo", {"edit-undo", nullptr}},
	{"redo", {"edit-redo", nullptr}},
	{"cut", {"edit-cut", nullptr}},
	{"copy", {"edit-copy", nullptr}},
	{"paste", {"edit-paste", nullptr}},
	{"font_bold", {"format-text-bold", nullptr}},
	{"font_italic", {"format-text-italic", nullptr}},
	{"font_color", {"format-text-code", "text-x-script", nullptr}},
	{"font_cancel", {"format-text-strikethrough", nullptr}},
	{"search", {"edit-find", nullptr}},
	{"quote", {"format-text-blockquote", "format-indent-more", nullptr}},
	{"braces", {"code-block", "text-x-script", "format-indent-more", nullptr}},
	{"forcenewpage", {"insert-horizontal-rule", "format-justify-fill", nullptr}},
	{"hyperlink", {"insert-link", nullptr}},
	{"image", {"insert-image", nullptr}},
	{"insertfootnote", {"insert-footnote", "insert-text", nullptr}},
	{"tableadd", {"insert-table", "x-office-spreadsheet", nullptr}},
	{"info", {"help-about", nullptr}},
	{"quit", {"application-exit", nullptr}},
	{"header", {"format-text-heading", "format-text-larger", "insert-text", nullptr}},
	{"gadget_bar", {"configure-toolbars", "view-more", nullptr}},
	{"ok", {"dialog-ok", nullptr}},
	{"cancel", {"dialog-cancel", nullptr}},
};

const char S_TOOLBAR_PREFIX_S[] = "tbimages:";

const ToolbarIconName *FindToolbarIconName(const char *base_s, size_t length)
{
	for (const ToolbarIconName &entry : S_TOOLBAR_ICONS)
	{
		if (std::strlen(entry.tin_name_s) == length && std::strncmp(entry.tin_name_s, base_s, length) == 0)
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
			BitmapImageData *data_p = static_cast<BitmapImageData *>(INST_DATA(class_p, reinterpret_cast<Object *>(result)));
			data_p->bid_icon_p = new QIcon(icon);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		BitmapImageData *data_p = static_cast<BitmapImageData *>(INST_DATA(class_p, object_p));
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
		for (const QString &theme_name : MuiToolbarIconThemeNames(name_s))
		{
			if (QIcon::hasThemeIcon(theme_name))
			{
				return QIcon::fromTheme(theme_name);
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
	BitmapImageData *data_p = static_cast<BitmapImageData *>(INST_DATA(s_bitmap_class_p, image_p));
	return data_p->bid_icon_p ? *data_p->bid_icon_p : QIcon();
}

void RegisterBitmapImageClass()
{
	GetBitmapImageClass();
}
