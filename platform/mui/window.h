// Windows ("Window.mui"): a top-level Qt window with an optional menu bar
// and one root object. Internal to the platform layer.
#ifndef PLATFORM_MUI_WINDOW_H
#define PLATFORM_MUI_WINDOW_H

#include "platform/mui.h"

#include <QRect>
#include <QWidget>

Class *GetWindowClass();

// The top-level widget of a window object, or null.
QWidget *MuiWindowWidget(Object *window_p);
// For window classes that build their own contents instead of a root
// object (the About box): the widget becomes the window's contents.
void MuiWindowSetContent(Object *window_p, QWidget *content_p);
// The window's identifier (MUIA_Window_ID), 0 when it has none.
uint32 MuiWindowId(Object *window_p);
// The window's place and size; FALSE while it has none worth keeping
// (never opened and never restored).
BOOL MuiWindowGetGeometry(Object *window_p, QRect *geometry_p);
// Gives the window a stored place and size (used now or when it opens).
void MuiWindowSetGeometry(Object *window_p, const QRect &geometry);

// Where a small window (one without an identifier) was left, once it has
// been open; and the place it opens at the first time, kept between runs.
BOOL MuiWindowGetPlace(Object *window_p, QPoint *place_p);
void MuiWindowSetPlace(Object *window_p, const QPoint &place);
// A window with a menu strip or taking dropped files: the program's main
// window, which the small ones belong to.
BOOL MuiWindowIsMain(Object *window_p);
// Makes the window a dialog of the parent window (null: a window of its
// own again): kept above it and opened centred over it.
void MuiWindowSetTransientFor(Object *window_p, Object *parent_window_p);
// A page or part of a window was shown: when it holds the window's default
// object, that object takes the keyboard.
void MuiWindowFocusDefault(QWidget *shown_p);

#endif
