#pragma once
// What menu bars do with the keyboard, made to fit what the user sees.
//
// A menu bar opened by an access key, or whose menu was closed by Escape,
// takes the keyboard focus until the user leaves it; the user still works
// in the widget that had the focus before, with its selection on show.
// WorkFocusWidget is that widget: Edit commands, their keys and their
// availability ask it instead of the focus widget, so that a menu opened
// and closed before a key changes nothing of what the key acts on.
#include <QWidget>

// Starts following the focus (once, by the main window; the functions
// below start it as well).
void InstallMenuBarKeys();
// The focus widget, or, while a menu bar holds the keyboard, the widget
// that had the focus before the menu bar took it.
QWidget* WorkFocusWidget();
// Widget (or the widget it hands its focus to) is the work focus widget.
bool HasWorkFocus(const QWidget* Widget);
