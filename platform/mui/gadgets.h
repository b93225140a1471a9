// The toolkit's small gadgets: labels ("Text.mui"), buttons ("Button.mui"),
// check marks ("Checkmark.mui"), radio buttons ("Radio.mui"), cycle gadgets
// ("Cycle.mui"), scroll bars ("Scrollbar.mui") and string fields
// ("BetterString.mcc"). Internal to the platform layer.
//
// Widgets behind the objects (AreaGetWidget):
//   Text.mui         QLabel
//   Button.mui       QPushButton
//   Checkmark.mui    QCheckBox
//   Radio.mui        QGroupBox (with a frame or frame title) or QWidget, holding one QRadioButton per entry
//   Cycle.mui        QComboBox
//   Scrollbar.mui    QScrollBar, vertical; a widget that follows a scroll bar
//                    may work on it directly
//   BetterString.mcc QLineEdit
#ifndef PLATFORM_MUI_GADGETS_H
#define PLATFORM_MUI_GADGETS_H

#include "platform/mui.h"

#include <QStringList>

#include <vector>

// A copy of a byte string from the vector allocator (FreeVec), or null when
// the text is null or memory is short.
char *GadgetCopyString(const char *text_s);

// A change a class makes to an attribute list before its superclass (and so
// the observers) sees it: the item is given another value, or made
// TAG_IGNORE when the class refused it (the index of an entry that does not
// exist, say), so that no observer hears of a value the gadget does not hold.
struct GadgetTagEdit
{
	const struct TagItem *gte_item_p;
	bool gte_refused_flag;
	IPTR gte_value; // the value observers get, unless refused
};

// Returns `tags` itself when there is nothing to change; otherwise a flat
// copy, kept in `copy`, with the edits made.
struct TagItem *GadgetEditTags(struct TagItem *tags, const std::vector<GadgetTagEdit> &edits, std::vector<struct TagItem> &copy);

// The strings of a null-ended array of byte strings, decoded for Qt.
QStringList GadgetEntries(const char *const *entries_ss);

void RegisterTextClass();
void RegisterButtonClass();
void RegisterCheckmarkClass();
void RegisterRadioClass();
void RegisterCycleClass();
void RegisterScrollbarClass();
void RegisterStringClass();

#endif
