#pragma once
// What the window tests of the amplifier control program share: the state of
// a first start for each test, and a wait for the simulated link to go quiet.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/EventPump.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"

#include <QThread>

namespace zcstest {

// Forgets every stored option of the program.
inline void ClearOptions() {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
    for (const QString& n : key.ValueNames())
        key.DeleteValue(n);
    key.Flush();
}

// No options, an empty settings model on the default preset, no amplifiers.
inline void ResetProgramState() {
    ClearOptions();
    AmpSettings->Clear();
    AmpSettings->mPresetMode = PresetDefault;
    AmpSettings->mPresetStatus = PresetDefault;
    AmpSettings->mPagePreset2 = PresetPagePreset;
    AmpSettings->mEnableCommandProcessing = true;
    Amplifiers.clear();
    LockCode.clear();
}

// Runs the event loop until, for `ms`, the program wrote no line and nothing
// was on its way to it.
inline void SettleLink(const SimLinkState& state, int ms) {
    size_t lines = 0;
    int quiet = 0;
    while (quiet < ms / 10) {
        platform::PumpEvents();
        QThread::msleep(10);
        if (state.lines.size() == lines && state.pending.isEmpty())
            ++quiet;
        else
            quiet = 0;
        lines = state.lines.size();
    }
}

} // namespace zcstest
