// The object model: class records, dispatch, objects with per-class
// instance data, the root class and the notification class at the top of
// every toolkit class.
#include "platform/mui.h"

#include "platform/exec.h"
#include "platform/libraries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The header in front of every object; the object pointer points behind it.
struct ObjectHeader
{
	// The class the object was made from. OCLASS reads it, and OM_DISPOSE walks its cl_Super chain
	// to undo the counts taken when the object was made.
	Class *oh_class_p;
	// Starts null at OM_NEW and changes only through SetObjectParent. GetObjectParent, the
	// MUIV_Notify_Parent target and the window and application searches all follow these links.
	Object *oh_parent_p;
	// Bytes of instance data behind the header: cl_InstOffset plus cl_InstSize of the true class.
	// The header itself is not counted.
	size_t oh_size;
};

// The registry and the set of live objects are never destroyed: classes
// made once live for the whole process, and an object disposed of by
// another static's destructor at exit must still find them whole.
std::map<std::string, Class *> &PublicClasses()
{
	// Keyed by a std::string copy of the name, so look-ups compare text, not pointers. A later
	// AddClass with the same name replaces the entry.
	static auto *classes = new std::map<std::string, Class *>;
	return *classes;
}

// Holds every object between rootclass's OM_NEW and its OM_DISPOSE. IsObjectAlive asks only this
// set, which is how notification code notices an object disposed of by an action.
std::unordered_set<Object *> &LiveObjects()
{
	static auto *objects = new std::unordered_set<Object *>;
	return *objects;
}

ObjectHeader *HeaderOf(Object *object_p)
{
	// The object pointer sits one header past the start of the calloc'd block, so stepping back
	// one ObjectHeader finds the block. This holds only for pointers made by OM_NEW.
	return reinterpret_cast<ObjectHeader *>(object_p) - 1;
}

// A null class, or a class without a dispatcher, answers 0. So a message passed above rootclass
// (whose cl_Super is null) ends quietly with 0.
IPTR CallDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	if (!class_p || !class_p->cl_Dispatcher)
	{
		return 0;
	}
	return class_p->cl_Dispatcher(class_p, object_p, msg_p);
}

uint32 RoundUp(uint32 size)
{
	// Rounds up to a multiple of 16: 0 stays 0, 1 to 16 become 16, and 17 becomes 32. This keeps
	// each class's slice of instance data on a 16-byte step from the object pointer.
	return (size + 15u) & ~15u;
}

// ---- rootclass ------------------------------------------------------------

IPTR RootDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	(void) class_p;
	// Rootclass handles only creation and destruction. Every other method that reaches it, such as
	// OM_SET, OM_GET or an unknown method passed up, gets 0.
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// For OM_NEW the "object" is the class the object is made from.
		Class *true_class_p = reinterpret_cast<Class *>(object_p);
		// cl_InstOffset is the super's offset plus the super's rounded size (see MakeClass), so
		// offset plus own size covers every class's slice. Example: a super at offset 16 with 24
		// bytes puts the subclass at 16+32=48; with 8 bytes of its own the object needs 56.
		size_t size = static_cast<size_t>(true_class_p->cl_InstOffset) + true_class_p->cl_InstSize;
		// calloc zeroes the header and all instance data, so every class's slice starts as zero
		// bytes before that class's own OM_NEW code runs.
		void *block_p = std::calloc(1, sizeof(ObjectHeader) + size);
		// A null result travels back down through each subclass's IDoSuperMethodA.
		// NotifyDispatcher checks for it before touching instance data.
		if (!block_p)
		{
			return 0;
		}
		ObjectHeader *header_p = static_cast<ObjectHeader *>(block_p);
		header_p->oh_class_p = true_class_p;
		header_p->oh_parent_p = nullptr;
		header_p->oh_size = size;
		Object *new_p = reinterpret_cast<Object *>(header_p + 1);
		// Each class from the true class up to rootclass counts the object. FreeClass therefore
		// refuses any of them while an instance of it or of a subclass lives.
		for (Class *c = true_class_p; c; c = c->cl_Super)
		{
			++c->cl_ObjectCount;
		}
		// The object is registered before it is returned, so subclass OM_NEW code running after
		// its super call already sees it as alive.
		LiveObjects().insert(new_p);
		return reinterpret_cast<IPTR>(new_p);
	}
	case OM_DISPOSE:
	{
		// Subclass dispatchers free their own resources and then pass OM_DISPOSE up. This must be
		// the last step, because the object pointer dangles once the block is freed.
		ObjectHeader *header_p = HeaderOf(object_p);
		for (Class *c = header_p->oh_class_p; c; c = c->cl_Super)
		{
			--c->cl_ObjectCount;
		}
		// After this, IsObjectAlive gives FALSE for the pointer until some new object happens to
		// get the same address.
		LiveObjects().erase(object_p);
		std::free(header_p);
		return 0;
	}
	default:
		return 0;
	}
}

Class *MakeRootClass()
{
	// rootclass is not made by MakeClass and is not on the heap. It has no super, so every
	// cl_Super walk ends at it.
	static Class root = {nullptr, "rootclass", RootDispatcher, 0, 0, 0, 0, nullptr};
	return &root;
}

// ---- Notify: the top of the toolkit's classes ------------------------------

struct NotifyEntry
{
	// The attribute whose setting triggers the entry. MUIM_KillNotify removes entries by this
	// field alone.
	Tag ne_attribute;
	// Either MUIV_EveryTime or the exact value the attribute must be set to for the entry to fire.
	IPTR ne_trigger_value;
	// An object pointer or a MUIV_Notify_* code. ResolveTarget turns it into an object each time
	// the entry fires, not when it is registered.
	IPTR ne_target;
	// Stored without a terminator; FireNotifications appends a 0 to its own copy before sending.
	std::vector<IPTR> ne_message; // method and its arguments
};

// What a frozen object has set: each attribute once, with its latest value.
struct NotifyFreeze
{
	// Count of freezes not yet matched by a thaw. The pending list fires only when a thaw brings
	// the count back to 0.
	int nf_depth = 0;
	// Kept in the order first set. Each attribute appears once, so a thaw delivers each
	// attribute's latest value.
	std::vector<struct TagItem> nf_pending;
};

// Notify's slice of every object's instance data. Both pointers are owned by the object and
// deleted at OM_DISPOSE.
struct NotifyData
{
	// Made at the first MUIM_Notify, so an object nobody listens to carries only a null pointer.
	std::vector<NotifyEntry> *nd_entries_p;
	IPTR nd_user_data;
	NotifyFreeze *nd_freeze_p; // while frozen
};

// Created and registered once by NotifyClass and never freed.
Class *s_notify_class_p = nullptr;

// Window and application codes are answered by OM_GET on the source, which walks up the parent
// links. The parent code reads the source's header directly. Any other value is taken as an object
// pointer. A null result means there is no target, and the caller skips it.
Object *ResolveTarget(Object *source_p, IPTR target)
{
	switch (target)
	{
	case MUIV_Notify_Self:
		return source_p;
	case MUIV_Notify_Window:
	{
		IPTR window = 0;
		GetAttr(MUIA_WindowObject, source_p, &window);
		return reinterpret_cast<Object *>(window);
	}
	case MUIV_Notify_Application:
	{
		IPTR application = 0;
		GetAttr(MUIA_ApplicationObject, source_p, &application);
		return reinterpret_cast<Object *>(application);
	}
	case MUIV_Notify_Parent:
		return GetObjectParent(source_p);
	default:
		return reinterpret_cast<Object *>(target);
	}
}

// Remembers what a frozen object sets, for its thaw. Only attributes that
// someone listens to are kept; a repeat replaces the value in its place.
void RememberNotifications(NotifyFreeze *freeze_p, const std::vector<NotifyEntry> &entries, struct TagItem *tags)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		const Tag attribute = tag_p->ti_Tag;
		// MUIA_NoNotify controls the set itself and never triggers anything, so it is not stored
		// for the thaw.
		if (attribute == MUIA_NoNotify ||
			std::none_of(entries.begin(), entries.end(), [attribute](const NotifyEntry &e) { return e.ne_attribute == attribute; }))
		{
			continue;
		}
		// Example: while frozen, setting A=1, B=2, then A=3 leaves the pending list as [A=3, B=2].
		// A keeps its first place but holds the latest value.
		auto pending_p = std::find_if(freeze_p->nf_pending.begin(), freeze_p->nf_pending.end(),
			[attribute](const struct TagItem &t) { return t.ti_Tag == attribute; });
		if (pending_p != freeze_p->nf_pending.end())
		{
			pending_p->ti_Data = tag_p->ti_Data;
		}
		else
		{
			freeze_p->nf_pending.push_back({attribute, tag_p->ti_Data});
		}
	}
}

// Runs for every OM_SET and OM_UPDATE that reaches Notify, and for the batch a thaw delivers. It
// stops if there are no listeners, stops on a NoNotify set, and diverts to RememberNotifications
// while the object is frozen. Otherwise each tag, in list order, fires the entries that match it.
void FireNotifications(Object *object_p, NotifyData *data_p, struct TagItem *tags)
{
	if (!data_p->nd_entries_p || data_p->nd_entries_p->empty())
	{
		return;
	}
	// A set carrying a nonzero MUIA_NoNotify fires nothing now and is not remembered for a later
	// thaw either.
	if (GetTagData(MUIA_NoNotify, FALSE, tags))
	{
		return;
	}
	// Trigger values are not compared while frozen. They are compared at the thaw against the kept
	// value, so a value that was set and then replaced while frozen never fires.
	if (data_p->nd_freeze_p)
	{
		RememberNotifications(data_p->nd_freeze_p, *data_p->nd_entries_p, tags);
		return;
	}
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		// An action of the attribute before may have disposed of the object.
		if (!IsObjectAlive(object_p))
		{
			return;
		}
		if (tag_p->ti_Tag == MUIA_NoNotify)
		{
			continue;
		}
		// Copy the matching entries first: an action may add or remove
		// notifications, or dispose of objects.
		std::vector<NotifyEntry> matches;
		// An entry matches when its attribute is the tag and its trigger is MUIV_EveryTime or
		// equals the value set. Example: an entry with trigger TRUE fires for a set to TRUE but
		// not for a set to FALSE.
		for (const NotifyEntry &entry : *data_p->nd_entries_p)
		{
			if (entry.ne_attribute == tag_p->ti_Tag &&
				(entry.ne_trigger_value == MUIV_EveryTime || entry.ne_trigger_value == tag_p->ti_Data))
			{
				matches.push_back(entry);
			}
		}
		for (NotifyEntry &entry : matches)
		{
			if (!IsObjectAlive(object_p))
			{
				return;
			}
			// Resolved at each firing, so a window or parent that changed after registration is
			// the one used.
			Object *target_p = ResolveTarget(object_p, entry.ne_target);
			// A target already disposed of, for example by an earlier action, is skipped, and the
			// remaining matches still run.
			if (!target_p || !IsObjectAlive(target_p))
			{
				continue;
			}
			// Works on a copy, so the stored message keeps its placeholders for the next firing.
			std::vector<IPTR> message = entry.ne_message;
			// Index 0 is the method ID and is never replaced. Example: the message [M,
			// MUIV_NotTriggerValue] fired by a set to 5 is sent as [M, FALSE, 0].
			for (size_t i = 1; i < message.size(); ++i)
			{
				if (message[i] == MUIV_TriggerValue)
				{
					message[i] = tag_p->ti_Data;
				}
				else if (message[i] == MUIV_NotTriggerValue)
				{
					message[i] = tag_p->ti_Data ? FALSE : TRUE;
				}
			}
			message.push_back(0);
			// The return value is dropped. The action may run any code, including setting,
			// freezing or disposing of object_p, which is why liveness is checked before each
			// entry.
			IDoMethodA(target_p, reinterpret_cast<Msg>(message.data()));
		}
	}
}

// OM_SET and OM_UPDATE end here and are not passed up. Methods this dispatcher does not know go to
// rootclass.
IPTR NotifyDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The super call allocates the whole object; Notify's slice can be written only after it
		// succeeds.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *new_p = reinterpret_cast<Object *>(result);
			NotifyData *data_p = InstData<NotifyData>(class_p, new_p);
			data_p->nd_entries_p = nullptr;
			data_p->nd_freeze_p = nullptr;
			// Of the creation tags, Notify reads only MUIA_UserData.
			data_p->nd_user_data = GetTagData(MUIA_UserData, 0, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		// The list and any freeze record are freed before passing up, because rootclass frees the
		// memory holding these pointers.
		delete data_p->nd_entries_p;
		data_p->nd_entries_p = nullptr;
		delete data_p->nd_freeze_p;
		data_p->nd_freeze_p = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		struct TagItem *tags = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		// MUIA_UserData is stored before anything fires, so an action triggered by this same set
		// already reads the new value.
		struct TagItem *user_p = FindTagItem(MUIA_UserData, tags);
		if (user_p)
		{
			data_p->nd_user_data = user_p->ti_Data;
		}
		FireNotifications(object_p, data_p, tags);
		// Answers 0 whatever was set, and nothing goes up to rootclass.
		return 0;
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_UserData:
			*get_p->opg_Storage = data_p->nd_user_data;
			return TRUE;
		case MUIA_Parent:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(GetObjectParent(object_p));
			return TRUE;
		// The search starts at the object itself, so a window asked for MUIA_WindowObject returns
		// itself.
		case MUIA_WindowObject:
		case MUIA_ApplicationObject:
		{
			// Walk up the tree to the nearest window (or application).
			Class *wanted_p = FindPublicClass(get_p->opg_AttrID == MUIA_WindowObject ? "Window.mui" : "Application.mui");
			// The class is looked up by name on each call. If it is not registered, no object
			// matches, and the answer is 0 stored with FALSE returned.
			for (Object *o = object_p; o; o = GetObjectParent(o))
			{
				if (wanted_p && IsInstanceOf(o, wanted_p))
				{
					*get_p->opg_Storage = reinterpret_cast<IPTR>(o);
					return TRUE;
				}
			}
			*get_p->opg_Storage = 0;
			return FALSE;
		}
		default:
			return FALSE;
		}
	}
	// After MethodID: args[0] attribute, [1] trigger, [2] target, [3] word count, then that many
	// words starting with the method ID. Example: count 3 with MUIM_Set, attr2, MUIV_TriggerValue
	// stores [MUIM_Set, attr2, MUIV_TriggerValue].
	case MUIM_Notify:
	{
		// attribute, trigger value, target, argument count, method, arguments
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		if (!data_p->nd_entries_p)
		{
			data_p->nd_entries_p = new std::vector<NotifyEntry>();
		}
		NotifyEntry entry;
		entry.ne_attribute = static_cast<Tag>(args[0]);
		entry.ne_trigger_value = args[1];
		entry.ne_target = args[2];
		IPTR count = args[3];
		// More than 64 message words is refused with FALSE, and nothing is added.
		if (count > 64)
		{
			return FALSE;
		}
		entry.ne_message.assign(args + 4, args + 4 + count);
		// A count of 0 would store no method ID, so it is refused as well.
		if (entry.ne_message.empty())
		{
			return FALSE;
		}
		data_p->nd_entries_p->push_back(std::move(entry));
		return TRUE;
	}
	case MUIM_KillNotify:
	{
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		if (data_p->nd_entries_p)
		{
			// Removes every entry for the attribute, whatever its trigger or target. Returns TRUE
			// even when none matched.
			std::erase_if(*data_p->nd_entries_p, [&](const NotifyEntry &e) { return e.ne_attribute == args[0]; });
		}
		return TRUE;
	}
	// Freezes nest: each needs its own thaw, and all levels share one record.
	case MUIM_Notify_Freeze:
	{
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		if (!data_p->nd_freeze_p)
		{
			// nothrow new lets an allocation failure come back as FALSE instead of an exception
			// leaving the dispatcher.
			data_p->nd_freeze_p = new (std::nothrow) NotifyFreeze();
			if (!data_p->nd_freeze_p)
			{
				// Without memory to remember, notifications simply go on
				// one by one: nothing is lost, only not batched.
				return FALSE;
			}
		}
		++data_p->nd_freeze_p->nf_depth;
		return TRUE;
	}
	case MUIM_Notify_Thaw:
	{
		NotifyData *data_p = InstData<NotifyData>(class_p, object_p);
		NotifyFreeze *freeze_p = data_p->nd_freeze_p;
		if (!freeze_p)
		{
			return FALSE;
		}
		// Inner thaws only lower the depth. Example: two freezes and one thaw leave depth 1, and
		// nothing fires.
		if (--freeze_p->nf_depth > 0)
		{
			return TRUE;
		}
		// Unfrozen before anything fires: an action may freeze the object
		// again, set it, or dispose of it.
		data_p->nd_freeze_p = nullptr;
		// The pending list is moved out before the record is deleted, so the batch outlives the
		// record.
		std::vector<struct TagItem> tags = std::move(freeze_p->nf_pending);
		delete freeze_p;
		if (!tags.empty())
		{
			// The TAG_DONE terminator makes the vector a tag list. FireNotifications then handles
			// it like an ordinary set, comparing trigger values against the kept values.
			tags.push_back({TAG_DONE, 0});
			FireNotifications(object_p, data_p, tags.data());
		}
		return TRUE;
	}
	// The two words (attribute, value) become a one-item OM_SET through SetAttrsA. It starts at
	// the object's true class and notifies like any other set.
	case MUIM_Set:
	{
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		struct TagItem tags[2] = {{static_cast<Tag>(args[0]), args[1]}, {TAG_DONE, 0}};
		return SetAttrsA(object_p, tags);
	}
	case MUIM_NoNotifySet:
	{
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		// The same set with MUIA_NoNotify TRUE added, so FireNotifications does nothing for it.
		struct TagItem tags[3] = {{static_cast<Tag>(args[0]), args[1]}, {MUIA_NoNotify, TRUE}, {TAG_DONE, 0}};
		return SetAttrsA(object_p, tags);
	}
	case MUIM_CallHook:
	{
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		struct Hook *hook_p = reinterpret_cast<struct Hook *>(args[0]);
		// The words after the hook pointer are passed as the hook's parameter block, with this
		// object as the hook's object.
		return CallHookPkt(hook_p, object_p, args + 1);
	}
	case MUIM_Application_ReturnID:
	{
		// Sent to any object: passed on to its application.
		IPTR application = 0;
		GetAttr(MUIA_ApplicationObject, object_p, &application);
		// The application's own MUIA_ApplicationObject search finds itself first. The check keeps
		// an application that leaves this method to Notify from sending it to itself without end.
		if (application && reinterpret_cast<Object *>(application) != object_p)
		{
			return IDoMethodA(reinterpret_cast<Object *>(application), msg_p);
		}
		return 0;
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

// Made from rootclass with room for NotifyData and registered as "Notify.mui" on the first call.
// The dispatcher is set afterwards because MakeClass leaves it null.
Class *NotifyClass()
{
	if (!s_notify_class_p)
	{
		s_notify_class_p = MakeClass("Notify.mui", nullptr, GetRootClass(), sizeof(NotifyData), 0);
		s_notify_class_p->cl_Dispatcher = NotifyDispatcher;
		AddClass(s_notify_class_p);
	}
	return s_notify_class_p;
}

} // namespace

extern "C" {

Class *GetRequesterClass(void); // requesters.cpp

Class *GetRootClass(void)
{
	return MakeRootClass();
}

// The super comes from the pointer if given, else from the public name; without one the result is
// null. The new class is not registered, has no dispatcher, and ignores flags.
Class *MakeClass(const char *public_id_s, const char *super_id_s, Class *super_p,
	uint32 instance_size, uint32 flags)
{
	(void) flags;
	if (!super_p && super_id_s)
	{
		super_p = FindPublicClass(super_id_s);
	}
	if (!super_p)
	{
		return nullptr;
	}
	Class *class_p = static_cast<Class *>(std::calloc(1, sizeof(Class)));
	if (!class_p)
	{
		return nullptr;
	}
	class_p->cl_Super = super_p;
	// Only the pointer is kept, so the caller's name text must outlive the class. The registry key
	// is a copy, but cl_ID still points at this text.
	class_p->cl_ID = public_id_s;
	class_p->cl_InstOffset = super_p->cl_InstOffset + RoundUp(super_p->cl_InstSize);
	class_p->cl_InstSize = instance_size;
	// The super counts its subclasses, so FreeClass refuses it while this class exists.
	++super_p->cl_SubclassCount;
	return class_p;
}

// A class without a name, such as those MUI_CreateCustomClass makes, is never registered.
void AddClass(Class *class_p)
{
	if (class_p && class_p->cl_ID)
	{
		PublicClasses()[class_p->cl_ID] = class_p;
	}
}

// Refused with FALSE while any object of this class or of a subclass lives, or while any subclass
// exists.
BOOL FreeClass(Class *class_p)
{
	if (!class_p)
	{
		return FALSE;
	}
	if (class_p->cl_ObjectCount || class_p->cl_SubclassCount)
	{
		return FALSE;
	}
	if (class_p->cl_ID)
	{
		auto &classes = PublicClasses();
		auto it = classes.find(class_p->cl_ID);
		// The entry is removed only if the name still maps to this class, so a newer class
		// registered under the same name keeps its entry.
		if (it != classes.end() && it->second == class_p)
		{
			classes.erase(it);
		}
	}
	if (class_p->cl_Super)
	{
		// Releases the hold MakeClass took on the super, which may let the super be freed next.
		--class_p->cl_Super->cl_SubclassCount;
	}
	std::free(class_p);
	return TRUE;
}

Class *FindPublicClass(const char *public_id_s)
{
	if (!public_id_s)
	{
		return nullptr;
	}
	// The object model's own classes are in the registry like every other
	// public class, put there on the first look-up.
	static const bool s_core_classes_added = []() {
		// Runs once, on the first call with a non-null name. It registers rootclass, Notify.mui
		// (NotifyClass adds itself) and the requester class.
		AddClass(GetRootClass());
		NotifyClass();
		AddClass(GetRequesterClass());
		return true;
	}();
	(void) s_core_classes_added;
	auto &classes = PublicClasses();
	auto it = classes.find(public_id_s);
	return it == classes.end() ? nullptr : it->second;
}

// A name that IsOpenRefused rejects gives null, the same as an unknown class. *class_pp receives
// the result either way, null included.
Class *OpenClass(const char *name_s, uint32 version, Class **class_pp)
{
	(void) version;
	// Classes are opened by their file name; the part after the last '/'
	// is the public class name ("images/bitmap.image" is "bitmap.image").
	Class *class_p = nullptr;
	if (name_s && !IsOpenRefused(name_s))
	{
		const char *base_s = std::strrchr(name_s, '/');
		base_s = base_s ? base_s + 1 : name_s;
		class_p = FindPublicClass(base_s);
	}
	if (class_pp)
	{
		*class_pp = class_p;
	}
	return class_p;
}

// Opening takes no reference, so closing has nothing to release.
void CloseClass(Class *class_p)
{
	(void) class_p;
}

// A given class pointer wins over the name. OM_NEW goes to the class's own dispatcher with the
// class as the object, and is passed up until rootclass allocates.
Object *NewObjectA(Class *class_p, const char *class_id_s, struct TagItem *tags)
{
	if (!class_p)
	{
		class_p = FindPublicClass(class_id_s);
	}
	if (!class_p)
	{
		return nullptr;
	}
	opSet msg = {OM_NEW, tags, nullptr};
	return reinterpret_cast<Object *>(CallDispatcher(class_p, reinterpret_cast<Object *>(class_p), reinterpret_cast<Msg>(&msg)));
}

void DisposeObject(Object *object_p)
{
	// Checking liveness first makes a second dispose of the same pointer do nothing instead of
	// touching freed memory.
	if (!object_p || !IsObjectAlive(object_p))
	{
		return;
	}
	IPTR msg[] = {OM_DISPOSE, 0};
	// Sent to the true class, so each class's OM_DISPOSE runs from the most derived class up to
	// rootclass, which frees the block.
	CallDispatcher(OCLASS(object_p), object_p, reinterpret_cast<Msg>(msg));
}

// Returns whatever the true class's dispatcher answers; Notify answers 0 for OM_SET.
uint32 SetAttrsA(Object *object_p, struct TagItem *tags)
{
	if (!object_p)
	{
		return 0;
	}
	opSet msg = {OM_SET, tags, nullptr};
	return static_cast<uint32>(CallDispatcher(OCLASS(object_p), object_p, reinterpret_cast<Msg>(&msg)));
}

// Returns the dispatcher's answer, TRUE when some class knew the attribute. Storage is written
// only by the class that answers.
uint32 GetAttr(uint32 attribute, Object *object_p, IPTR *storage_p)
{
	if (!object_p || !storage_p)
	{
		return 0;
	}
	opGet msg = {OM_GET, attribute, storage_p};
	return static_cast<uint32>(CallDispatcher(OCLASS(object_p), object_p, reinterpret_cast<Msg>(&msg)));
}

IPTR IDoMethodA(Object *object_p, Msg msg_p)
{
	if (!object_p)
	{
		return 0;
	}
	return CallDispatcher(OCLASS(object_p), object_p, msg_p);
}

// Starts at class_p's super, not at the object's class, so a dispatcher reaches the next class up
// however derived the object is.
IPTR IDoSuperMethodA(Class *class_p, Object *object_p, Msg msg_p)
{
	if (!class_p)
	{
		return 0;
	}
	return CallDispatcher(class_p->cl_Super, object_p, msg_p);
}

// Calls exactly class_p's dispatcher, even when the object is not an instance of that class.
IPTR ICoerceMethodA(Class *class_p, Object *object_p, Msg msg_p)
{
	return CallDispatcher(class_p, object_p, msg_p);
}

// Reads the header, so the pointer must come from OM_NEW and must not have been disposed of.
Class *OCLASS(Object *object_p)
{
	return object_p ? HeaderOf(object_p)->oh_class_p : nullptr;
}

// TRUE for the object's class and each class above it. A null object has no class and gives FALSE.
BOOL IsInstanceOf(Object *object_p, Class *class_p)
{
	for (Class *c = OCLASS(object_p); c; c = c->cl_Super)
	{
		if (c == class_p)
		{
			return TRUE;
		}
	}
	return FALSE;
}

BOOL IsObjectAlive(Object *object_p)
{
	// Only looks the address up in the set, so it accepts any pointer value, even one that was
	// freed.
	return object_p && LiveObjects().count(object_p) ? TRUE : FALSE;
}

Object *GetObjectParent(Object *object_p)
{
	return object_p ? HeaderOf(object_p)->oh_parent_p : nullptr;
}

// Only the child's header changes; the parent keeps no list of its children.
void SetObjectParent(Object *object_p, Object *parent_p)
{
	if (object_p)
	{
		HeaderOf(object_p)->oh_parent_p = parent_p;
	}
}

// The super is the given custom class's class, else the public class of that name. A negative size
// or a missing dispatcher gives null. The class is never registered, and cl_UserData points back
// to the record.
struct MUI_CustomClass *MUI_CreateCustomClass(APTR base_p, const char *super_name_s,
	struct MUI_CustomClass *super_mcc_p, int32 data_size, ClassDispatcher dispatcher)
{
	(void) base_p;
	if (data_size < 0 || !dispatcher)
	{
		return nullptr;
	}
	Class *super_p = super_mcc_p ? super_mcc_p->mcc_Class : FindPublicClass(super_name_s);
	if (!super_p)
	{
		return nullptr;
	}
	struct MUI_CustomClass *mcc_p = static_cast<struct MUI_CustomClass *>(std::calloc(1, sizeof *mcc_p));
	if (!mcc_p)
	{
		return nullptr;
	}
	Class *class_p = MakeClass(nullptr, nullptr, super_p, static_cast<uint32>(data_size), 0);
	if (!class_p)
	{
		std::free(mcc_p);
		return nullptr;
	}
	class_p->cl_Dispatcher = dispatcher;
	class_p->cl_UserData = mcc_p;
	mcc_p->mcc_Super = super_p;
	mcc_p->mcc_Class = class_p;
	return mcc_p;
}

// If FreeClass refuses because objects or subclasses still exist, the record stays so it can be
// deleted later.
BOOL MUI_DeleteCustomClass(struct MUI_CustomClass *mcc_p)
{
	if (!mcc_p)
	{
		return FALSE;
	}
	if (!FreeClass(mcc_p->mcc_Class))
	{
		return FALSE;
	}
	std::free(mcc_p);
	return TRUE;
}

Object *MUI_NewObjectA(const char *class_name_s, struct TagItem *tags)
{
	return NewObjectA(nullptr, class_name_s, tags);
}

void MUI_DisposeObject(Object *object_p)
{
	DisposeObject(object_p);
}

} // extern "C"
