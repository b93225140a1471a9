/* Tag lists, hooks and string helpers. */
#ifndef PLATFORM_UTILITY_H
#define PLATFORM_UTILITY_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32 Tag;

struct TagItem
{
	Tag ti_Tag;
	IPTR ti_Data;
};

#define TAG_DONE   0u /* ends the list */
#define TAG_END    0u
#define TAG_IGNORE 1u /* skip this item */
#define TAG_MORE   2u /* ti_Data points to another list; this list ends here */
#define TAG_SKIP   3u /* skip this item and the next ti_Data items */
#define TAG_USER   0x80000000u

/* Walks a tag list: returns the next real item (following TAG_MORE, skipping
 * TAG_IGNORE and TAG_SKIP) and advances *tag_list_pp, or null at the end. */
struct TagItem *NextTagItem(struct TagItem **tag_list_pp);
/* The first item with the given tag, or null. */
struct TagItem *FindTagItem(Tag tag_value, const struct TagItem *tag_list);
/* The value of the first item with the given tag, or `default_value`. */
IPTR GetTagData(Tag tag_value, IPTR default_value, const struct TagItem *tag_list);

/* Copies at most size - 1 bytes and terminates; returns the length of src. */
size_t Strlcpy(char *dst, const char *src, size_t size);

/* A hook: a function called with the hook, an object and a message. */
struct Hook;
typedef IPTR (*HookFunction)(struct Hook *hook, APTR object, APTR message);
struct Hook
{
	struct Hook *h_MinNode[2];
	HookFunction h_Entry;
	HookFunction h_SubEntry;
	APTR h_Data;
};
IPTR CallHookPkt(struct Hook *hook, APTR object, APTR message);

#ifdef __cplusplus
}
#endif

#endif
