// The base of every visible toolkit class ("Area.mui"): an object backed by
// one Qt widget. Internal to the platform layer.
#ifndef PLATFORM_MUI_AREA_H
#define PLATFORM_MUI_AREA_H

#include "platform/mui.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

// Get: the Qt widget backing an object, for the platform layer's own code
// and its tests (the program's modules never see a widget).
#define MUIA_Widget 0x80F1110Au

struct AreaData
{
	QPointer<QWidget> *ad_widget_pp; // the backing widget (owned)
	QString *ad_help_p;              // short help, kept until the widget exists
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

// The OM_NEW of a container (group, menu family, window, application): the
// objects given under `child_tags` come with it. A missing one (a child
// whose creation failed, given as null) fails the container, and a
// container that fails disposes of every child it was given, so callers
// need only one check. Returns the new object, with the children in the
// order given, or 0.
IPTR NewContainer(Class *class_p, Object *object_p, Msg msg_p, std::initializer_list<Tag> child_tags,
	std::vector<Object *> *children_p);
// Ends a container's OM_NEW that failed after NewContainer made it (its own
// state could not be made): the children are disposed of, then the
// container. Answers 0.
IPTR FailContainer(Class *class_p, Object *object_p, const std::vector<Object *> &children);

#endif
