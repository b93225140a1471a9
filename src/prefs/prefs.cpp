// The preferences record: creation with the defaults, and release.
#include "prefs.h"

#include "platform/exec.h"

extern "C" {

MDPrefs *AllocateMDPrefs(void)
{
	MDPrefs *prefs_p = static_cast<MDPrefs *>(AllocVecTags(sizeof(MDPrefs), AVT_ClearWithValue, 0, TAG_DONE));
	if (prefs_p)
	{
		prefs_p->mdp_dialect = DI_COMMON_MARK;
		prefs_p->mdp_task_lists = 1;
	}
	return prefs_p;
}

void FreeMDPrefs(MDPrefs *prefs_p)
{
	FreeVec(prefs_p);
}

} // extern "C"
