#pragma once
// Binds the maintenance windows to the main window's Tools menu: each entry
// opens its window on the main window's link (the unit settings windows work
// through the settings model), the diagnostics log follows the connection and
// takes the USB log notifications, and the windows ask the first main window
// whether it is busy and which zone it shows.

namespace zcs {

void InstallMaintenanceWindows();

} // namespace zcs
