/* The recovery window's contents: every journal of unsaved text that earlier
 * runs kept, one row each with the document's name, the time of its last
 * change and its size, and Recover and Discard buttons. Recover puts the
 * text into the editor (through its MEM_RecoverJournal); Discard deletes the
 * journal. The rows are read again each time the window opens. */
#ifndef RECOVERY_WINDOW_H
#define RECOVERY_WINDOW_H

#include "platform/mui.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RWA_TextEditor 0xF9440901u /* the editor that recovers a text; not owned */
#define RWA_Count      0xF9440902u /* get: the rows shown */

#define RWM_Refresh 0xF9440901u /* no argument: read the kept journals again */
#define RWM_Recover 0xF9440902u /* row: recover that row's text into the editor */
#define RWM_Discard 0xF9440903u /* row: delete that row's journal */

struct RecoveryRow;

typedef struct RecoveryWindowData
{
	Object *rwd_text_editor_p;           /* not owned */
	Object *rwd_heading_p;               /* the line above the rows; part of the group */
	Object *rwd_rows_p;                  /* the group of rows; part of the group */
	struct RecoveryRow *rwd_rows_data_p; /* owned: each row's journal and objects */
	size_t rwd_count;
} RecoveryWindowData;

struct MUI_CustomClass *InitRecoveryWindowClass(void);
void FreeRecoveryWindowClass(struct MUI_CustomClass *mui_class_p);
IPTR RecoveryWindowDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
