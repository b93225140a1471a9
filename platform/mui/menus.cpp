// Menu strips, menus and menu items on Qt's menu bar, menus and actions.
#include "menus.h"

#include "area.h"
#include "images.h"

#include <QKeySequence>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum MenuKind
{
	MK_STRIP,
	MK_MENU,
	MK_ITEM
};

struct MenuState
{
	MenuKind ms_kind;
	std::vector<Object *> ms_children;
	QPointer<QMenuBar> ms_bar_p;   // strip: the bar it is shown in
	QPointer<QMenu> ms_menu_p;     // menu, or an item's sub-menu
	QPointer<QAction> ms_action_p; // item
	Object *ms_image_p;            // item: its image object (owned)
	std::string ms_title;
	std::string ms_shortcut;
	BOOL ms_separator;
	BOOL ms_enabled;
	BOOL ms_checked;
	IPTR ms_trigger; // item: the value it was last chosen with
};

// The three classes share one instance record, kept by a private class
// between them and the notification class.
struct FamilyData
{
	MenuState *fd_state_p;
};

Class *s_family_class_p = nullptr;

// Gives the shared state of any object, or null when the object is null, already disposed, not
// made from the family class, or the classes are not registered yet, so callers may pass any
// Object; OM_ADDMEMBER relies on this to refuse children that are not menu objects.
MenuState *StateOf(Object *object_p)
{
	if (!object_p || !s_family_class_p || !IsObjectAlive(object_p) || !IsInstanceOf(object_p, s_family_class_p))
	{
		return nullptr;
	}
	return InstData<FamilyData>(s_family_class_p, object_p)->fd_state_p;
}

// Menu texts have no key marker of their own; a literal '&' stays one.
QString MenuText(const char *text_s)
{
	QString text = MuiText(text_s);
	// Doubling each '&' keeps Qt from reading it as a key marker, so "Load & Save" is shown as
	// written.
	text.replace(QLatin1Char('&'), QLatin1String("&&"));
	return text;
}

// A one-letter shortcut is used with Ctrl.
QKeySequence ShortcutFor(const char *shortcut_s)
{
	QString text = MuiText(shortcut_s);
	if (text.isEmpty())
	{
		return QKeySequence();
	}
	// Only the first character counts, taken as two UTF-16 units when it starts a surrogate pair,
	// and upper-cased: both "q" and "quit" give Ctrl+Q.
	QString key = text.left(text.at(0).isHighSurrogate() ? 2 : 1).toUpper();
	return QKeySequence(QStringLiteral("Ctrl+") + key);
}

// Puts a child's Qt part into its parent's Qt part.
void ShowChild(MenuState *parent_p, Object *child_p)
{
	MenuState *child_state_p = StateOf(child_p);
	if (!child_state_p)
	{
		return;
	}
	// A child without a Qt part of the matching sort is skipped; a strip that is not attached to a
	// bar yet shows nothing, and MuiMenustripAttach runs this again for each child later.
	switch (parent_p->ms_kind)
	{
	case MK_STRIP:
		if (parent_p->ms_bar_p && child_state_p->ms_menu_p)
		{
			parent_p->ms_bar_p->addMenu(child_state_p->ms_menu_p);
		}
		break;
	case MK_MENU:
	case MK_ITEM:
		// An item gets its sub-menu only when its first child arrives; the sub-menu takes the
		// item's current text as its title.
		if (!parent_p->ms_menu_p && parent_p->ms_kind == MK_ITEM && parent_p->ms_action_p)
		{
			// The first child makes the item a sub-menu.
			parent_p->ms_menu_p = new QMenu(parent_p->ms_action_p->text());
			parent_p->ms_action_p->setMenu(parent_p->ms_menu_p);
		}
		if (parent_p->ms_menu_p)
		{
			// Items carry an action and menus a QMenu, so a child shows up as whichever of the two
			// it has.
			if (child_state_p->ms_action_p)
			{
				parent_p->ms_menu_p->addAction(child_state_p->ms_action_p);
			}
			else if (child_state_p->ms_menu_p)
			{
				parent_p->ms_menu_p->addMenu(child_state_p->ms_menu_p);
			}
		}
		break;
	}
}

void HideChild(MenuState *parent_p, Object *child_p)
{
	MenuState *child_state_p = StateOf(child_p);
	if (!child_state_p)
	{
		return;
	}
	// A child is represented in its parent either by its own action (an item) or by its menu's
	// menuAction (a menu), and that action is what gets removed; the child's Qt parts stay alive.
	QAction *action_p = child_state_p->ms_action_p ? child_state_p->ms_action_p.data()
												   : (child_state_p->ms_menu_p ? child_state_p->ms_menu_p->menuAction() : nullptr);
	if (!action_p)
	{
		return;
	}
	if (parent_p->ms_kind == MK_STRIP && parent_p->ms_bar_p)
	{
		parent_p->ms_bar_p->removeAction(action_p);
	}
	else if (parent_p->ms_menu_p)
	{
		parent_p->ms_menu_p->removeAction(action_p);
	}
}

void AdoptChild(Object *parent_object_p, MenuState *state_p, Object *child_p)
{
	// The child is recorded first, then given its parent, then shown; duplicates and self-adoption
	// are refused only by OM_ADDMEMBER, not on this path from FamilyNew.
	state_p->ms_children.push_back(child_p);
	SetObjectParent(child_p, parent_object_p);
	ShowChild(state_p, child_p);
}

void SetImage(Object *item_object_p, MenuState *state_p, Object *image_p)
{
	if (image_p && !IsObjectAlive(image_p))
	{
		image_p = nullptr;
	}
	// Passing the image that is already set keeps it; only a different one makes the old image get
	// released and disposed.
	if (state_p->ms_image_p != image_p && state_p->ms_image_p)
	{
		Object *old_p = state_p->ms_image_p;
		state_p->ms_image_p = nullptr;
		SetObjectParent(old_p, nullptr);
		DisposeObject(old_p);
	}
	state_p->ms_image_p = image_p;
	if (image_p)
	{
		SetObjectParent(image_p, item_object_p);
	}
	if (state_p->ms_action_p)
	{
		// Runs even when the image is null, so clearing the image also clears the icon.
		state_p->ms_action_p->setIcon(MuiImageObjectIcon(image_p));
	}
}

void ApplyMenuTags(Object *object_p, MenuState *state_p, struct TagItem *tags)
{
	// State is recorded even when the Qt part is missing, so OM_GET reports what was set; OM_NEW,
	// OM_SET and OM_UPDATE all pass through here.
	QAction *action_p = state_p->ms_action_p;
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_Menu_Title:
		case MUIA_Menuitem_Title:
		{
			// A menu takes only MUIA_Menu_Title and every other kind only MUIA_Menuitem_Title; a
			// tag of the other sort is ignored.
			if ((state_p->ms_kind == MK_MENU) != (tag_p->ti_Tag == MUIA_Menu_Title))
			{
				break;
			}
			// NM_BARLABEL is tested before the value is read as a string, and it turns the item
			// into a separator with no title.
			if (tag_p->ti_Data == NM_BARLABEL)
			{
				state_p->ms_separator = TRUE;
				state_p->ms_title.clear();
				if (action_p)
				{
					action_p->setSeparator(true);
				}
				break;
			}
			const char *title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			state_p->ms_title = title_s ? title_s : "";
			if (action_p)
			{
				action_p->setText(MenuText(title_s));
			}
			// For a menu the title may carry a "_" mnemonic; an item's sub-menu simply repeats the
			// item's text.
			if (state_p->ms_menu_p)
			{
				// A menu's title may mark its Alt key with "_" ("_Project").
				state_p->ms_menu_p->setTitle(state_p->ms_kind == MK_MENU ? MuiLabelWithMnemonic(title_s) : MenuText(title_s));
			}
			break;
		}
		case MUIA_Menuitem_Shortcut:
		{
			const char *shortcut_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			state_p->ms_shortcut = shortcut_s ? shortcut_s : "";
			if (action_p)
			{
				action_p->setShortcut(ShortcutFor(shortcut_s));
			}
			break;
		}
		case MUIA_Menu_Enabled:
		case MUIA_Menuitem_Enabled:
			state_p->ms_enabled = tag_p->ti_Data ? TRUE : FALSE;
			if (action_p)
			{
				action_p->setEnabled(state_p->ms_enabled);
			}
			else if (state_p->ms_menu_p)
			{
				// A menu has no action of its own, so its menuAction carries the enabled state.
				state_p->ms_menu_p->menuAction()->setEnabled(state_p->ms_enabled);
			}
			break;
		case MUIA_Menuitem_Image:
			if (state_p->ms_kind == MK_ITEM)
			{
				SetImage(object_p, state_p, reinterpret_cast<Object *>(tag_p->ti_Data));
			}
			break;
		case MUIA_Menuitem_Trigger:
			// The value is only stored; the triggered handler in FamilyNew sets it to the item
			// object itself.
			state_p->ms_trigger = tag_p->ti_Data;
			break;
		case MUIA_Menuitem_Checkit:
			if (action_p)
			{
				action_p->setCheckable(tag_p->ti_Data ? true : false);
			}
			break;
		case MUIA_Menuitem_Checked:
			state_p->ms_checked = tag_p->ti_Data ? TRUE : FALSE;
			if (action_p)
			{
				// Blocking signals keeps toggled from sending a second MUIA_Menuitem_Checked
				// through SetAttrs while this one is applied.
				QSignalBlocker blocker(action_p);
				action_p->setChecked(state_p->ms_checked);
			}
			break;
		default:
			break;
		}
	}
}

void DisposeFamily(MenuState *state_p)
{
	std::vector<Object *> children;
	// Swapping out the list first leaves ms_children empty while children are disposed; they go in
	// reverse order of adoption, each released from its parent before disposal.
	children.swap(state_p->ms_children);
	for (auto it = children.rbegin(); it != children.rend(); ++it)
	{
		if (IsObjectAlive(*it))
		{
			SetObjectParent(*it, nullptr);
			DisposeObject(*it);
		}
	}
	if (state_p->ms_image_p)
	{
		Object *image_p = state_p->ms_image_p;
		state_p->ms_image_p = nullptr;
		DisposeObject(image_p);
	}
	// QPointer gives null once Qt has deleted the part, and deleting null does nothing.
	delete state_p->ms_menu_p.data();
	delete state_p->ms_action_p.data();
}

MenuKind KindOf(Object *object_p)
{
	// Anything that is neither a strip nor a menu counts as an item.
	if (IsInstanceOf(object_p, FindPublicClass("Menustrip.mui")))
	{
		return MK_STRIP;
	}
	if (IsInstanceOf(object_p, FindPublicClass("Menu.mui")))
	{
		return MK_MENU;
	}
	return MK_ITEM;
}

IPTR FamilyNew(Class *class_p, Object *object_p, Msg msg_p)
{
	struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	std::vector<Object *> children;
	// NewContainer gathers the MUIA_Family_Child objects; if the state cannot be made,
	// FailContainer undoes the object together with those children.
	IPTR result = NewContainer(class_p, object_p, msg_p, {MUIA_Family_Child}, &children);
	if (!result)
	{
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	MenuState *state_p = NewInstanceState(class_p, new_p, &FamilyData::fd_state_p);
	if (!state_p)
	{
		return FailContainer(class_p, new_p, children);
	}
	// The kind must be known before ApplyMenuTags, which decides by kind which tags apply and
	// which Qt part exists; children are adopted only afterwards, so an item's sub-menu takes the
	// title from the tags.
	state_p->ms_kind = KindOf(new_p);
	state_p->ms_enabled = TRUE;
	if (state_p->ms_kind == MK_MENU)
	{
		state_p->ms_menu_p = new QMenu();
	}
	else if (state_p->ms_kind == MK_ITEM)
	{
		QAction *action_p = new QAction();
		state_p->ms_action_p = action_p;
		// Each connection uses the action as its context, so it ends when the action is deleted
		// and new_p is never reached through it after that.
		QObject::connect(action_p, &QAction::triggered, action_p, [new_p]() {
			SetAttrs(new_p, MUIA_Menuitem_Trigger, new_p, TAG_DONE);
		});
		QObject::connect(action_p, &QAction::toggled, action_p, [new_p](bool checked) {
			SetAttrs(new_p, MUIA_Menuitem_Checked, checked ? TRUE : FALSE, TAG_DONE);
		});
	}
	ApplyMenuTags(new_p, state_p, tags);
	for (Object *child_p : children)
	{
		AdoptChild(new_p, state_p, child_p);
	}
	return result;
}

IPTR FamilyDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return FamilyNew(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		FamilyData *data_p = InstData<FamilyData>(class_p, object_p);
		// The state is null when NewInstanceState failed during OM_NEW.
		if (data_p->fd_state_p)
		{
			DisposeFamily(data_p->fd_state_p);
			DeleteInstanceState(class_p, object_p, &FamilyData::fd_state_p);
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		// Our state takes the tags before the superclass handles the same message.
		ApplyMenuTags(object_p, InstData<FamilyData>(class_p, object_p)->fd_state_p,
			reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		MenuState *state_p = InstData<FamilyData>(class_p, object_p)->fd_state_p;
		IPTR *storage_p = get_p->opg_Storage;
		switch (get_p->opg_AttrID)
		{
		case MUIA_Menu_Title:
		case MUIA_Menuitem_Title:
			*storage_p = state_p->ms_separator ? NM_BARLABEL : reinterpret_cast<IPTR>(state_p->ms_title.c_str());
			return TRUE;
		case MUIA_Menuitem_Shortcut:
			*storage_p = state_p->ms_shortcut.empty() ? 0 : reinterpret_cast<IPTR>(state_p->ms_shortcut.c_str());
			return TRUE;
		case MUIA_Menu_Enabled:
		case MUIA_Menuitem_Enabled:
			*storage_p = state_p->ms_enabled;
			return TRUE;
		case MUIA_Menuitem_Image:
			*storage_p = reinterpret_cast<IPTR>(state_p->ms_image_p);
			return TRUE;
		case MUIA_Menuitem_Checked:
			*storage_p = state_p->ms_checked;
			return TRUE;
		case MUIA_Menuitem_Trigger:
			*storage_p = state_p->ms_trigger;
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	case OM_ADDMEMBER:
	{
		Object *child_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		MenuState *state_p = InstData<FamilyData>(class_p, object_p)->fd_state_p;
		// Refuses objects that are not menu objects, the object itself, and a child that is
		// already present.
		if (!StateOf(child_p) || child_p == object_p ||
			std::find(state_p->ms_children.begin(), state_p->ms_children.end(), child_p) != state_p->ms_children.end())
		{
			return FALSE;
		}
		AdoptChild(object_p, state_p, child_p);
		return TRUE;
	}
	case OM_REMMEMBER:
	{
		Object *child_p = reinterpret_cast<opMember *>(msg_p)->opam_Object;
		MenuState *state_p = InstData<FamilyData>(class_p, object_p)->fd_state_p;
		auto it = std::find(state_p->ms_children.begin(), state_p->ms_children.end(), child_p);
		if (it == state_p->ms_children.end())
		{
			return FALSE;
		}
		// Removing only detaches the child: it is hidden and unparented but not disposed, so the
		// caller becomes responsible for it.
		state_p->ms_children.erase(it);
		HideChild(state_p, child_p);
		SetObjectParent(child_p, nullptr);
		return TRUE;
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

// The public classes add nothing of their own; every method goes on to the family dispatcher.
IPTR PassToFamily(Class *class_p, Object *object_p, Msg msg_p)
{
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

} // namespace

void MuiMenustripAttach(Object *strip_p, QMenuBar *bar_p)
{
	MenuState *state_p = StateOf(strip_p);
	if (!state_p || state_p->ms_kind != MK_STRIP)
	{
		return;
	}
	// Menus added before the bar existed are shown now, in order of adoption.
	state_p->ms_bar_p = bar_p;
	for (Object *menu_p : state_p->ms_children)
	{
		ShowChild(state_p, menu_p);
	}
}

QAction *MuiMenuitemAction(Object *item_p)
{
	MenuState *state_p = StateOf(item_p);
	// Null for objects that are not menu objects and after Qt has deleted the part.
	return state_p ? state_p->ms_action_p.data() : nullptr;
}

QMenu *MuiMenuMenu(Object *menu_p)
{
	MenuState *state_p = StateOf(menu_p);
	return state_p ? state_p->ms_menu_p.data() : nullptr;
}

void RegisterMenuClasses()
{
	// If the family class cannot be made, the function returns before the static public classes
	// below are ever set up.
	if (!s_family_class_p)
	{
		// Private: only the three public classes below are made from it.
		s_family_class_p = MakeClass(nullptr, nullptr, FindPublicClass("Notify.mui"), sizeof(FamilyData), 0);
		if (!s_family_class_p)
		{
			return;
		}
		s_family_class_p->cl_Dispatcher = FamilyDispatcher;
	}
	static Class *s_menustrip_class_p = MuiMakePublicClass("Menustrip.mui", s_family_class_p, 0, PassToFamily);
	static Class *s_menu_class_p = MuiMakePublicClass("Menu.mui", s_family_class_p, 0, PassToFamily);
	static Class *s_menuitem_class_p = MuiMakePublicClass("Menuitem.mui", s_family_class_p, 0, PassToFamily);
	(void) s_menustrip_class_p;
	(void) s_menu_class_p;
	(void) s_menuitem_class_p;
}
