#pragma once
// Installs the memory-management and firmware-update windows into the main
// window's menus: each is created at its first use, parented to the main
// window, and follows the link's connection changes.

namespace zcs {

void InstallMemoryFirmwareWindows();

} // namespace zcs
