#pragma once
// Menu merging: a docked designer window shows its main menu's items inside
// the main window's menu of the same caption. The merged entries are the
// window's own actions (Qt shares an action between menus), so choosing one
// runs the window's handler and its state stays in step. Entries are ordered
// by the actions' "GroupIndex" property (an int, 0 when unset).
#include <QMenuBar>

void MergeMenus(QMenuBar* Target, QMenuBar* Source);
// Removes from Target every entry merged from a menu of Source's window.
void UnmergeMenus(QMenuBar* Target, QMenuBar* Source);
// Caption without access-key markers ("&Tools" -> "Tools").
QString StripAccessKeys(const QString& Caption);
