/*
 * Creates the keypad window chosen by `which` and shows it, or returns null for an unknown
 * `which`; InstallKeypadWindows registers this as the main window's keypad hook. A null owner
 * leaves the window without a link.
 */
#include "ampcontrol/forms/keypads/KeypadWindows.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/keypads/KeypadFrm.h"
#include "ampcontrol/forms/keypads/PSLFrm.h"
#include "ampcontrol/forms/keypads/VX_PNBFrm.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"

namespace zcs {

QWidget* OpenKeypadWindow(TAmpCtrlMainForm* owner, int which) {
    TTavexBusComms* link = owner ? owner->mBusComms : nullptr;
    QWidget* window = nullptr;
    switch (which) {
    case 0: {
        auto* vx = new TfrmVX_PNB(owner, link);
        QStringList labels;
        const int zone = owner ? owner->GetZone() : -1;
        // Labels come from the owner's zone only with an owner, a zone of 0 or more and loaded
        // settings; otherwise each entry is empty.
        TZoneLabels* zoneLabels = zone >= 0 && AmpSettings ? AmpSettings->GetZoneLabels(zone) : nullptr;
        for (int s = 0; s < SourceCount - 1; ++s)
            labels << (zoneLabels ? zoneLabels->GetSourceLabel(static_cast<TSource>(s)) : QString());
        vx->SetKeypadSourceLabels(labels);
        window = vx;
        break;
    }
    case 1:
        window = new TfrmPSL(owner, link);
        break;
    case 2:
        window = new TfrmKeypad(owner, link);
        break;
    default:
        return nullptr;
    }
    window->show();
    return window;
}

void InstallKeypadWindows() {
    // The hook drops the returned window.
    TAmpCtrlMainForm::Hooks().OpenKeypad = [](TAmpCtrlMainForm* owner, int which) {
        OpenKeypadWindow(owner, which);
    };
}

} // namespace zcs
