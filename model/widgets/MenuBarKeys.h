#pragma once
// What menu bars do with the keyboard, made to fit what the user sees.
//
// A menu bar never holds the keyboard of its own: a menu opened by an
// access key or a click leaves the keyboard with the widget the user works
// in, its selected text kept, and a menu closed without a choice (Escape, a
// click elsewhere) leaves the user there at once, as desktop programs on
// Linux do. Which widget holds the keyboard is the window system's to keep
// (across window switches too); Edit asks it through WorkFocusWidget.
//
// Several visible menu bars may carry one access key (a further designer
// window, floating or docked beside, has a "&Tools" of its own next to the
// main window's, whose keys a floating tool window keeps working). Qt then
// gives the key to each menu bar in turn; here the key opens the menu of
// the menu bar nearest to the focus only, every time.
#include <QWidget>

// Starts following the menu bars and their access keys (once, by the main
// window; the functions below start it as well).
void InstallMenuBarKeys();
// Where the Edit commands, keys and states act: the widget that holds the
// keyboard (a menu open over it leaves it there). Every Edit check asks
// this one.
QWidget* WorkFocusWidget();
// The work focus widget is in Area (Area itself or one of its children).
bool WorkFocusWithin(const QWidget* Area);
// Widget (or the widget it hands its focus to) is the work focus widget.
bool HasWorkFocus(const QWidget* Widget);

// A text field the user types in: a line edit, a spin box, an editable
// combo box or a text box. Its clipboard commands are called on it.
bool IsTextField(const QWidget* Widget);
// The text field takes typing (not read-only).
bool TextFieldTakesTyping(const QWidget* Field);
// The text field has selected text.
bool TextFieldHasSelection(const QWidget* Field);
// Edit commands on a text field, called on the field itself.
enum class TTextFieldCommand { Cut, Copy, Paste, Delete, SelectAll };
void RunTextFieldCommand(QWidget* Field, TTextFieldCommand Command);
