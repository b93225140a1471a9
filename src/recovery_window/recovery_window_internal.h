/* Inside the recovery window's class: the row count, the methods its rows'
 * buttons call, its instance data and its dispatcher. */
#ifndef RECOVERY_WINDOW_INTERNAL_H
#define RECOVERY_WINDOW_INTERNAL_H

#include "platform/mui.h"

#include "recovery_window.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RWA_Count 0xF9440902u /* get: the rows shown */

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

IPTR RecoveryWindowDispatcher(Class *class_p, Object *object_p, Msg msg_p);

#ifdef __cplusplus
}
#endif

#endif
