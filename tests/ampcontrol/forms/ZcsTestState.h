#pragma once
// What the window tests of the amplifier control program share: the state of
// a first start for each test, a wait for the simulated link to go quiet, lines
// the amplifier sends by itself, and packet text from bytes.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/EventPump.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"

#include <QByteArray>
#include <QThread>
#include <initializer_list>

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

// Hands `link` a line as the amplifier sends it by itself: as TCP stream data
// on Ethernet, else through the simulated serial pipe.
inline void InjectLine(TTavexBusComms* link, SimLinkState& state, const QByteArray& line) {
    if (link->mConnectedCommsInterface == EthernetInterface) {
        link->StreamDataReceived(line);
    } else {
        state.pending += line;
        PostBusEvent(link->EventReceiver(), BusEvent_Receive, PipeSerial);
    }
}

// The packet text of `bytes`: two upper-case hex digits each.
inline QByteArray Hex(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b.toHex().toUpper();
}

} // namespace zcstest
