#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"
#include "ampcontrol/forms/maintenance/EventViewerFrm.h"
#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"
#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/forms/maintenance/MediaServersFrm.h"
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"
#include "ampcontrol/forms/maintenance/PartyModeFrm.h"
#include "ampcontrol/forms/maintenance/RestoreDefaultsFrm.h"
#include "ampcontrol/forms/maintenance/UserAccountsFrm.h"
#include "ampcontrol/forms/maintenance/ZoneAssignmentFrm.h"
#include "platform/ModalDialog.h"

#include <QPointer>

namespace zcs {

namespace {

// The link of the window whose menu was used; every main window shares the
// first window's link.
TTavexBusComms* LinkOf(TAmpCtrlMainForm* owner) {
    if (owner && owner->mBusComms) return owner->mBusComms;
    TAmpCtrlMainForm* first = TAmpCtrlMainForm::AmpCtrlMainForm;
    return first ? first->mBusComms : nullptr;
}

int LowestZone(const TAmplifierInformation& info) {
    for (int z = 0; z < 96; ++z)
        if (info.Zones.Contains(z)) return z;
    return -1;
}

// Shows a dialog modally; the dialog frees itself when it closes.
int RunModal(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    const int result = platform::RunModal(*dialog);
    if (guard) guard->close();
    return result;
}

} // namespace

void InstallMaintenanceWindows() {
    zcsmaint::MainWindowBusy = [] { return TAmpCtrlMainForm::Busy(); };
    zcsmaint::MainWindowZone = [] {
        TAmpCtrlMainForm* first = TAmpCtrlMainForm::AmpCtrlMainForm;
        return first ? first->GetZone() : -1;
    };

    auto& hooks = TAmpCtrlMainForm::Hooks();
    hooks.OpenEventViewer = [](TAmpCtrlMainForm* owner) {
        // One viewer per amplifier; they read side by side.
        const std::vector<TAmplifierInformation> amps = Amplifiers;
        for (const TAmplifierInformation& info : amps) {
            auto* viewer = new TfrmLog(owner, LinkOf(owner));
            viewer->SetZone(LowestZone(info));
            viewer->DisplayLog(info.SerialNumber, info.AmpSubType);
        }
    };
    hooks.OpenIRRouting = [](TAmpCtrlMainForm* owner) {
        RunModal(new TfrmIRRoutingTables(owner, LinkOf(owner)));
    };
    hooks.OpenMediaServers = [](TAmpCtrlMainForm* owner) { RunModal(new TfrmMediaServers(owner)); };
    hooks.OpenNetworkSettings = [](TAmpCtrlMainForm* owner) { RunModal(new TfrmNetworkSettings(owner)); };
    hooks.OpenUserAccounts = [](TAmpCtrlMainForm* owner) { RunModal(new TfrmUserAccounts(owner)); };
    hooks.OpenPartyMode = [](TAmpCtrlMainForm* owner) {
        RunModal(new TfrmPartyModeSetup(owner, LinkOf(owner)));
    };
    hooks.OpenRestoreDefaults = [](TAmpCtrlMainForm* owner) {
        RunModal(new TfrmRestoreDefaults(owner, LinkOf(owner)));
    };
    hooks.OpenZoneAssignments = [](TAmpCtrlMainForm* owner) {
        return RunModal(new TfrmZoneAssignments(owner)) == QDialog::Accepted;
    };
    hooks.OpenDiagnosticsLog = [](TAmpCtrlMainForm* owner) {
        if (!frmDebugLog) {
            // One window for the run, kept by the first main window; closing hides it.
            frmDebugLog = new TfrmDebugLog(TAmpCtrlMainForm::AmpCtrlMainForm);
            frmDebugLog->ConnectionChange(LinkOf(owner));
        }
        frmDebugLog->show();
        frmDebugLog->raise();
    };
    // Other windows may follow the connection as well: they are called too.
    auto previous = hooks.MaintenanceConnectionChange;
    hooks.MaintenanceConnectionChange = [previous] {
        if (previous) previous();
        if (frmDebugLog) frmDebugLog->ConnectionChange(LinkOf(nullptr));
    };
    hooks.AppendLog = [](const QString& text) {
        if (!frmDebugLog) return false;
        // A log record ends with its zero byte.
        const qsizetype end = text.indexOf(QChar(0));
        frmDebugLog->Append(end < 0 ? text : text.left(end));
        return true;
    };
}

} // namespace zcs
