/*
 * Hooks the memory-management and firmware-update windows into the main window's hooks. Each
 * window is created on first use through a QPointer, and both receive the maintenance connection
 * changes after any earlier handler.
 */
#include "ampcontrol/forms/usbtools/UsbToolWindows.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/FirmwareUpdateFrm.h"
#include "ampcontrol/forms/usbtools/ObjectManagerFrm.h"

namespace zcs {

namespace {
// A QPointer becomes null once its window is deleted, so a destroyed window is built anew the next
// time it is opened. An existing window is only shown and brought to the front.
template <typename W> void ShowTool(QPointer<W>& window, TAmpCtrlMainForm* owner) {
    if (!window) window = new W(owner, owner);
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void InstallMemoryFirmwareWindows() {
    TAmpCtrlMainForm::TWindowHooks& h = TAmpCtrlMainForm::Hooks();
    h.OpenMemoryManagement = [](TAmpCtrlMainForm* owner) { ShowTool(frmObjectManager, owner); };
    h.OpenFirmwareUpdate = [](TAmpCtrlMainForm* owner) { ShowTool(frmFirmwareUpdate, owner); };
    // Other windows may follow the connection as well: their handler runs first.
    auto previous = h.MaintenanceConnectionChange;
    h.MaintenanceConnectionChange = [previous] {
        if (previous) previous();
        if (frmObjectManager) frmObjectManager->ConnectionChange();
        if (frmFirmwareUpdate) frmFirmwareUpdate->ConnectionChange();
    };
}

} // namespace zcs
