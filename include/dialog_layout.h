/* What the small dialogs (table, link, image, search) share: their layout of
 * labelled fields above an Ok and a Cancel button, and asking their window
 * to close. */
#ifndef DIALOG_LAYOUT_H
#define DIALOG_LAYOUT_H

#include <stddef.h>

#include "platform/intuition.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out a dialog in `dialog_p`, top to bottom: the `part_count` objects
 * of `parts_pp` (labels and fields, in pairs) as a two-column grid; then
 * `extra_row_p`, when it is not null; then a row of an Ok and a Cancel
 * button, made here, each with its toolbar picture. Cancel asks the window
 * to close. Every object given ends up in the dialog or, when any of them
 * is missing or a group cannot be made, is disposed of; then the result is
 * null. Otherwise the result is the Ok button, for the dialog to act on.
 * `name_s` names the dialog in the log. */
Object *AddDialogLayout(Object *dialog_p, Object *const *parts_pp, size_t part_count, Object *extra_row_p, const char *name_s);

/* Asks the window that holds `object_p` to close, as its close button does:
 * the application hides it and it keeps its values. */
void RequestWindowClose(Object *object_p);

#ifdef __cplusplus
}
#endif

#endif
