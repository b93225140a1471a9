// Small helpers shared by the gadget classes.
// Before any Qt header: Qt defines "signals" as a keyword.
#include "platform/exec.h"

#include "area.h"
#include "gadgets.h"

#include <algorithm>
#include <cstring>

char *GadgetCopyString(const char *text_s)
{
	if (!text_s)
	{
		return nullptr;
	}
	size_t length = std::strlen(text_s);
	// Lengths of UINT32_MAX or more are refused, since the allocator takes a 32-bit size and
	// length + 1 must fit in it.
	if (length >= UINT32_MAX)
	{
		return nullptr;
	}
	char *copy_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(length + 1), TAG_DONE));
	if (copy_s)
	{
		std::memcpy(copy_s, text_s, length + 1);
	}
	return copy_s;
}

struct TagItem *GadgetEditTags(struct TagItem *tags, const std::vector<GadgetTagEdit> &edits, std::vector<struct TagItem> &copy)
{
	// With no edits, the caller's list is passed on untouched and `copy` is not cleared.
	if (edits.empty())
	{
		return tags;
	}
	copy.clear();
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		struct TagItem item = *tag_p;
		// Edits are matched by item address, so each gte_item_p must point into this same list as
		// NextTagItem walks it.
		auto edit = std::find_if(edits.begin(), edits.end(), [tag_p](const GadgetTagEdit &e) { return e.gte_item_p == tag_p; });
		if (edit != edits.end())
		{
			// A refused item becomes TAG_IGNORE so observers skip it; otherwise the tag stays and
			// only its value changes.
			item = edit->gte_refused_flag ? TagItem{TAG_IGNORE, 0} : TagItem{tag_p->ti_Tag, edit->gte_value};
		}
		copy.push_back(item);
	}
	// The returned pointer is into `copy`, so it is only valid while `copy` lives unchanged.
	copy.push_back({TAG_DONE, 0});
	return copy.data();
}

QStringList GadgetEntries(const char *const *entries_ss)
{
	QStringList entries;
	// A null array gives an empty list.
	for (size_t i = 0; entries_ss && entries_ss[i]; ++i)
	{
		entries << MuiText(entries_ss[i]);
	}
	return entries;
}
