#pragma once
// What menu bars do with the keyboard, made to fit what the user sees.
//
// A menu bar opened by an access key, or whose menu was closed by Escape,
// takes the keyboard focus until the user leaves it; the user still works
// in the widget that had the focus before, with its selection on show.
// WorkFocusWidget is that widget: Edit commands, their keys and their
// availability ask it instead of the focus widget, so that a menu opened
// and closed before a key changes nothing of what the key acts on. Each
// window keeps that widget while another window has the keyboard, so that
// coming back to a window whose menu bar holds the keyboard finds it again.
//
// Several visible menu bars may carry one access key (a further designer
// window, floating or docked beside, has a "&Tools" of its own next to the
// main window's, whose keys a floating tool window keeps working). Qt then
// gives the key to each menu bar in turn; here the key opens the menu of
// the menu bar nearest to the focus only, every time.
#include <QWidget>

// Starts following the focus and the menu bars' access keys (once, by the
// main window; the functions below start it as well).
void InstallMenuBarKeys();
// Where the Edit commands, keys and states act: the focus widget, or,
// while a menu bar holds the keyboard, the widget of its window that had
// the focus before the menu bar took it. Every Edit check asks this one.
QWidget* WorkFocusWidget();
// The work focus widget is in Area (Area itself or one of its children).
bool WorkFocusWithin(const QWidget* Area);
// A menu bar holds the keyboard for the work focus widget.
bool MenuBarHoldsKeyboard();
// Widget (or the widget it hands its focus to) is the work focus widget.
bool HasWorkFocus(const QWidget* Widget);
