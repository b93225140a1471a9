/* Inside the settings page's class: the methods its Save and Load buttons
 * call, its instance data, its dispatcher and the building of the page. */
#ifndef SETTINGS_GADGET_INTERNAL_H
#define SETTINGS_GADGET_INTERNAL_H

#include "platform/mui.h"

#include "settings_gadget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MDPrefs MDPrefs;

/* Methods, no arguments. */
#define MSM_SaveSettings 0xF9440201u
#define MSM_LoadSettings 0xF9440202u

typedef struct MarkdownSettingsData
{
	MDPrefs *msd_prefs_p; /* owned; never null while the instance exists */
} MarkdownSettingsData;

IPTR MarkdownSettingsDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* Builds the page for the record, adds it to parent_p and returns it; null
 * (parent_p untouched) when a widget cannot be made. */
Object *GetSettingsObject(MDPrefs *prefs_p, Object *parent_p);

/* Shows the record on the widgets without their notifications firing. */
void UpdateGadgetsFromPrefs(MDPrefs *prefs_p);

#ifdef __cplusplus
}
#endif

#endif
