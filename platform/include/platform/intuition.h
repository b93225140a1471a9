/* The object model: classes with a dispatcher and per-class instance data,
 * objects, messages, attribute lists. Written for Scrivlet's platform layer. */
#ifndef PLATFORM_INTUITION_H
#define PLATFORM_INTUITION_H

#include "platform/types.h"
#include "platform/utility.h"

#ifdef __cplusplus
#include <new>
#include <type_traits>
extern "C" {
#endif

typedef struct Object_ Object; /* opaque; objects are only handled by pointer */
typedef struct IClass Class;

/* Every message starts with its method number. Method numbers are 32-bit
 * values; the slot is pointer-sized so that a message is an array of IPTR. */
struct _Msg
{
	IPTR MethodID;
};
typedef struct _Msg *Msg;

typedef IPTR (*ClassDispatcher)(Class *class_p, Object *object_p, Msg msg_p);

struct IClass
{
	Class *cl_Super;
	const char *cl_ID; /* public name, or null for a private class */
	ClassDispatcher cl_Dispatcher;
	uint32 cl_InstOffset; /* where this class's instance data starts */
	uint32 cl_InstSize;   /* size of this class's instance data */
	uint32 cl_SubclassCount;
	uint32 cl_ObjectCount;
	APTR cl_UserData;
};

/* This class's instance data inside an object. */
#define INST_DATA(cl, o) ((void *) (((uint8 *) (o)) + (cl)->cl_InstOffset))

/* Methods of the root class. */
#define OM_NEW       0x101u
#define OM_DISPOSE   0x102u
#define OM_SET       0x103u
#define OM_GET       0x104u
#define OM_ADDTAIL   0x105u
#define OM_REMOVE    0x106u
#define OM_NOTIFY    0x107u
#define OM_UPDATE    0x108u
#define OM_ADDMEMBER 0x109u
#define OM_REMMEMBER 0x10Au

struct opSet
{
	IPTR MethodID;
	struct TagItem *ops_AttrList;
	APTR ops_GInfo;
};

struct opUpdate
{
	IPTR MethodID;
	struct TagItem *opu_AttrList;
	APTR opu_GInfo;
	IPTR opu_Flags;
};

struct opGet
{
	IPTR MethodID;
	IPTR opg_AttrID;
	IPTR *opg_Storage;
};

struct opMember
{
	IPTR MethodID;
	Object *opam_Object;
};

/* Image attribute used by menu images. */
#define IA_SupportsDisable 0x8002001Au

/* ---- Classes ----------------------------------------------------------- */

/* Creates a class below `super_p` (or the public class named `super_id_s`).
 * `public_id_s` non-null registers it under that name. */
Class *MakeClass(const char *public_id_s, const char *super_id_s, Class *super_p,
	uint32 instance_size, uint32 flags);
void AddClass(Class *class_p);
/* Deletes a class; refused (FALSE) while objects or subclasses of it exist. */
BOOL FreeClass(Class *class_p);
Class *FindPublicClass(const char *public_id_s);
/* The root of all classes ("rootclass"). */
Class *GetRootClass(void);

/* Opens a public class by name, as the bitmap image class is opened. */
Class *OpenClass(const char *name_s, uint32 version, Class **class_pp);
void CloseClass(Class *class_p);

/* ---- Objects ----------------------------------------------------------- */

Object *NewObjectA(Class *class_p, const char *class_id_s, struct TagItem *tags);
void DisposeObject(Object *object_p);
uint32 SetAttrsA(Object *object_p, struct TagItem *tags);
/* Reads one attribute into *storage_p; returns non-zero when the object knows it. */
uint32 GetAttr(uint32 attribute, Object *object_p, IPTR *storage_p);

IPTR IDoMethodA(Object *object_p, Msg msg_p);
IPTR IDoSuperMethodA(Class *class_p, Object *object_p, Msg msg_p);
IPTR ICoerceMethodA(Class *class_p, Object *object_p, Msg msg_p);

/* The class an object was made from; null for null. */
Class *OCLASS(Object *object_p);
/* TRUE when the object is made from the class or one of its subclasses. */
BOOL IsInstanceOf(Object *object_p, Class *class_p);
/* TRUE while the object exists (made and not yet disposed of). */
BOOL IsObjectAlive(Object *object_p);

/* The parent in the object tree (group, window or application), kept by the
 * toolkit's container classes. */
Object *GetObjectParent(Object *object_p);
void SetObjectParent(Object *object_p, Object *parent_p);

#ifdef __cplusplus
}

/* ---- Instance data (C++) ------------------------------------------------ */

/* This class's instance data inside an object, as the class's own record. */
template <typename Data>
inline Data *InstData(Class *class_p, Object *object_p)
{
	return static_cast<Data *>(INST_DATA(class_p, object_p));
}

/* A class that keeps C++ state (Qt widgets, containers) holds it in an
 * object its instance data points to: made by NewInstanceState once the
 * superclass has made the object, ended by DeleteInstanceState on
 * OM_DISPOSE, after the class's own clean-up.
 *
 * The platform layer's one out-of-memory policy: no exception crosses the
 * object model. State is made without throwing; when it cannot be made,
 * NewInstanceState gives null and the class fails OM_NEW through
 * FailInstance, which disposes of what the superclass made and answers 0,
 * as every failed creation does. (Qt's own allocations inside a widget
 * follow Qt's rule, which treats running out of memory as fatal.) */
template <typename Data, typename State>
inline State *NewInstanceState(Class *class_p, Object *object_p, State *Data::*slot)
{
	State *state_p = new (std::nothrow) State();
	InstData<Data>(class_p, object_p)->*slot = state_p;
	return state_p;
}

template <typename Data, typename State>
inline void DeleteInstanceState(Class *class_p, Object *object_p, State *Data::*slot)
{
	Data *data_p = InstData<Data>(class_p, object_p);
	delete (data_p->*slot);
	data_p->*slot = nullptr;
}

/* Ends an OM_NEW that failed after the superclass made the object. The
 * class's OM_DISPOSE must cope with state that was never made. */
inline IPTR FailInstance(Class *class_p, Object *object_p)
{
	IPTR msg[] = {OM_DISPOSE, 0};
	ICoerceMethodA(class_p, object_p, reinterpret_cast<Msg>(msg));
	return 0;
}

/* ---- Variadic front ends (C++) ------------------------------------------ */

namespace platform_detail {
template <typename T>
constexpr IPTR ToIPTR(T value)
{
	if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
	{
		return reinterpret_cast<IPTR>(value);
	}
	else if constexpr (std::is_enum_v<T>)
	{
		return static_cast<IPTR>(static_cast<SIPTR>(value));
	}
	else if constexpr (std::is_signed_v<T>)
	{
		return static_cast<IPTR>(static_cast<SIPTR>(value));
	}
	else
	{
		return static_cast<IPTR>(value);
	}
}

/* Builds a tag list from tag, value, tag, value, ..., TAG_DONE. */
template <typename... Args>
struct TagList
{
	static constexpr size_t kCount = sizeof...(Args) / 2 + 1;
	struct TagItem items[kCount];

	explicit TagList(Args... args)
	{
		IPTR flat[] = {ToIPTR(args)..., 0, 0};
		size_t n = 0;
		for (size_t i = 0; i + 1 < sizeof...(Args) + 2 && n < kCount; i += 2)
		{
			items[n].ti_Tag = static_cast<Tag>(flat[i]);
			items[n].ti_Data = flat[i + 1];
			if (items[n].ti_Tag == TAG_DONE)
			{
				break;
			}
			++n;
		}
		items[kCount - 1].ti_Tag = TAG_DONE;
		items[kCount - 1].ti_Data = 0;
	}
};
} // namespace platform_detail

template <typename... Args>
inline Object *NewObject(Class *class_p, const char *class_id_s, Args... tags)
{
	platform_detail::TagList<Args...> list(tags...);
	return NewObjectA(class_p, class_id_s, list.items);
}

template <typename... Args>
inline uint32 SetAttrs(Object *object_p, Args... tags)
{
	platform_detail::TagList<Args...> list(tags...);
	return SetAttrsA(object_p, list.items);
}

template <typename... Args>
inline IPTR IDoMethod(Object *object_p, uint32 method_id, Args... args)
{
	IPTR msg[] = {static_cast<IPTR>(method_id), platform_detail::ToIPTR(args)..., 0};
	return IDoMethodA(object_p, reinterpret_cast<Msg>(msg));
}

template <typename... Args>
inline IPTR IDoSuperMethod(Class *class_p, Object *object_p, uint32 method_id, Args... args)
{
	IPTR msg[] = {static_cast<IPTR>(method_id), platform_detail::ToIPTR(args)..., 0};
	return IDoSuperMethodA(class_p, object_p, reinterpret_cast<Msg>(msg));
}

template <typename... Args>
inline IPTR ICoerceMethod(Class *class_p, Object *object_p, uint32 method_id, Args... args)
{
	IPTR msg[] = {static_cast<IPTR>(method_id), platform_detail::ToIPTR(args)..., 0};
	return ICoerceMethodA(class_p, object_p, reinterpret_cast<Msg>(msg));
}

#endif /* __cplusplus */

#endif
