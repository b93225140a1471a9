/* The settings page: a group on which the user chooses the Markdown
 * dialect, the extensions and the HTML options of the conversion, and saves
 * them to or loads them from a settings file. An instance owns the
 * program's one preferences record; every change made on the page goes into
 * that record at once. */
#ifndef SETTINGS_GADGET_H
#define SETTINGS_GADGET_H

#ifdef __cplusplus
extern "C" {
#endif

/* Attributes (set; MSA_Prefs also get), numbered without a gap from
 * MSA_Tables to MSA_Prefs, so that one can watch them all. */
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
#define MSA_Prefs                 0xF944020Cu /* set: adopt a record (MDPrefs *); get: the record held */

struct MUI_CustomClass;

/* Creates the class (a subclass of "Group.mui"), or null. */
struct MUI_CustomClass *InitMarkdownSettingsClass(void);
/* Deletes the class once every instance is gone. */
void FreeMarkdownSettingsClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
