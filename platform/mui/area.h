// The base of every visible toolkit class ("Area.mui"): an object backed by
// one Qt widget. Internal to the platform layer.
#ifndef PLATFORM_MUI_AREA_H
#define PLATFORM_MUI_AREA_H

#include "platform/mui.h"

#include <QPointer>
#include <QString>
#include <QWidget>

struct AreaData
{
	QPointer<QWidget> *ad_widget_pp; // the backing widget (owned)
	QString *ad_help_p;               // short help, kept until the widget exists
	BOOL ad_disabled;
	uint32 ad_frame;
	const char *ad_frame_title_s;
	IPTR ad_weight;
	BOOL ad_shown;
	uint32 ad_object_id;
};

// Makes sure a QApplication exists (the toolkit's "open"), and that every
// toolkit class is registered. Safe to call more than once.
void MuiEnsureStarted();

Class *GetAreaClass();

// Gives an Area object its widget; applies help and disabled state kept so far.
void AreaSetWidget(Object *object_p, QWidget *widget_p);
// The widget backing an object (any class derived from Area), or null.
QWidget *AreaGetWidget(Object *object_p);

// Text from the program's byte strings (UTF-8; invalid bytes as in Latin-1).
QString MuiText(const char *text_s);
// Strips an underscore key marker ("_Ok" -> "&Ok" for Qt mnemonics).
QString MuiLabelWithMnemonic(const char *text_s);

// Registers a toolkit class under its public name (called by each class's
// module from MuiEnsureStarted).
Class *MuiMakePublicClass(const char *name_s, Class *super_p, uint32 data_size, ClassDispatcher dispatcher);

#endif
