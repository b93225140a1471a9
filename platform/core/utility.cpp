// Tag lists, hooks and string helpers of the platform layer.
#include "platform/utility.h"

#include <cstring>

extern "C" {

// Returns the next real tag and moves the state past it. TAG_IGNORE is stepped over, TAG_MORE
// continues at the list in ti_Data, and TAG_SKIP jumps. TAG_DONE or the end of the list sets the
// state to null, so every later call also returns null.
struct TagItem *NextTagItem(struct TagItem **tag_list_pp)
{
	if (!tag_list_pp)
	{
		return nullptr;
	}
	struct TagItem *item_p = *tag_list_pp;
	while (item_p)
	{
		switch (item_p->ti_Tag)
		{
		case TAG_DONE:
			*tag_list_pp = nullptr;
			return nullptr;
		case TAG_IGNORE:
			++item_p;
			break;
		case TAG_MORE:
			item_p = reinterpret_cast<struct TagItem *>(item_p->ti_Data);
			break;
		case TAG_SKIP:
			// For example, TAG_SKIP with ti_Data 2 moves three items ahead: past itself and the
			// two it skips.
			item_p += 1 + item_p->ti_Data;
			break;
		default:
			*tag_list_pp = item_p + 1;
			return item_p;
		}
	}
	*tag_list_pp = nullptr;
	return nullptr;
}

struct TagItem *FindTagItem(Tag tag_value, const struct TagItem *tag_list)
{
	struct TagItem *state_p = const_cast<struct TagItem *>(tag_list);
	struct TagItem *item_p;
	while ((item_p = NextTagItem(&state_p)) != nullptr)
	{
		if (item_p->ti_Tag == tag_value)
		{
			return item_p;
		}
	}
	return nullptr;
}

IPTR GetTagData(Tag tag_value, IPTR default_value, const struct TagItem *tag_list)
{
	struct TagItem *item_p = FindTagItem(tag_value, tag_list);
	return item_p ? item_p->ti_Data : default_value;
}

// Returns the full source length, so a result >= size means the copy was cut short. Size 0 writes
// nothing.
size_t Strlcpy(char *dst, const char *src, size_t size)
{
	size_t length = std::strlen(src);
	if (size > 0)
	{
		size_t n = length < size - 1 ? length : size - 1;
		std::memcpy(dst, src, n);
		dst[n] = '\0';
	}
	return length;
}

IPTR CallHookPkt(struct Hook *hook, APTR object, APTR message)
{
	if (!hook || !hook->h_Entry)
	{
		return 0;
	}
	return hook->h_Entry(hook, object, message);
}

} // extern "C"
