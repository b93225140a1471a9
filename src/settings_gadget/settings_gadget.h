/* The settings page: a group on which the user chooses the Markdown
 * dialect, the extensions and the HTML options of the conversion, and saves
 * them to or loads them from a settings file. An instance owns the
 * program's one preferences record; every change made on the page goes into
 * that record at once. */
#ifndef SETTINGS_GADGET_H
#define SETTINGS_GADGET_H

#include "platform/mui.h"

#include "prefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set; MSA_Prefs also get). */
#define MSA_Tables                0xF9440201u
#define MSA_TaskLists             0xF9440202u
#define MSA_CollapseWhitespace    0xF9440203u
#define MSA_StrikethroughSpans    0xF9440204u
#define MSA_UnderlineSpans        0xF9440205u
#define MSA_LatexMaths            0xF9440206u
#define MSA_HtmlBlocks            0xF9440207u
#define MSA_HtmlSpans             0xF9440208u
#define MSA_IndentedCodeBlocks    0xF9440209u
#define MSA_TranslateHtmlEntities 0xF944020Au
#define MSA_Dialect               0xF944020Bu /* 0 CommonMark, 1 Github */
#define MSA_Prefs                 0xF944020Cu /* set: adopt a record; get: the record held */

/* Methods, no arguments. */
#define MSM_SaveSettings 0xF9440201u
#define MSM_LoadSettings 0xF9440202u

typedef struct MarkdownSettingsData
{
	MDPrefs *msd_prefs_p; /* owned; never null while the instance exists */
} MarkdownSettingsData;

/* Creates the class (a subclass of "Group.mui"), or null. */
struct MUI_CustomClass *InitMarkdownSettingsClass(void);
/* Deletes the class once every instance is gone. */
void FreeMarkdownSettingsClass(struct MUI_CustomClass *mui_class_p);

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
