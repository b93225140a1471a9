/* The recovery window's contents: every journal of unsaved text that earlier
 * runs kept, one row each with the document's name, the time of its last
 * change and its size, and Recover and Discard buttons. Recover puts the
 * text into the editor (through its MEM_RecoverJournal); Discard deletes the
 * journal. The rows are read again each time the window opens. */
#ifndef RECOVERY_WINDOW_H
#define RECOVERY_WINDOW_H

#ifdef __cplusplus
extern "C" {
#endif

#define RWA_TextEditor 0xF9440901u /* the editor that recovers a text; not owned */

#define RWM_Refresh 0xF9440901u /* no argument: read the kept journals again */

struct MUI_CustomClass;

struct MUI_CustomClass *InitRecoveryWindowClass(void);
void FreeRecoveryWindowClass(struct MUI_CustomClass *mui_class_p);

#ifdef __cplusplus
}
#endif

#endif
