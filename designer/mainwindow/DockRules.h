#pragma once
// Which windows may dock into the main window's dock site: the Tools >
// Docking switch that governs each kind of window, and the rule that asks
// the window itself first. Windows are matched by class name through their
// meta-objects (a subclass counts as its class), so a kind whose unit is not
// built yet simply never matches. Headless; GUI thread.
#include "designer/mainwindow/MainSettings.h"

#include <QObject>
#include <array>
#include <vector>

namespace zdm {

// The class names of the windows each dock switch governs, in the order of
// DockSwitchRows (the order the rule tests them in).
extern const std::array<std::vector<const char*>, DockSwitchCount> DockSwitchClasses;

// The first switch whose kind the client is (its class or a base class of
// it, namespaces ignored); -1 for a client of no listed kind.
int DockSwitchIndexOf(const QObject* Client);

// The dock rule: a client with IDockClient may refuse in BeforeDock; then
// the switch of its kind decides; a client of no listed kind docks whenever
// it was accepted.
bool DockSiteAccepts(QObject* Client, const std::array<bool, DockSwitchCount>& Switches);

} // namespace zdm
