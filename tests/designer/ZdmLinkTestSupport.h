#pragma once
// Fixtures of the designer's link and transfer tests: a main window that
// counts its connection re-checks and says which kind of device signal the
// monitor gives, and access to the status texts.
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QLabel>
#include <QStatusBar>

namespace zdmtest {

class TLinkMain : public TRecordingMain {
public:
    using TRecordingMain::TRecordingMain;
    // True: the monitor's signal is an interface arrival or removal; false: a node change.
    bool hotplug = true;
    int rechecks = 0;

protected:
    bool DeviceMonitorUsesHotplug() const override { return hotplug; }
    void WMRecheckConnection() override {
        ++rechecks;
        TRecordingMain::WMRecheckConnection();
    }
};

// The text of a status panel (2: the status text).
inline QString StatusText(zdm::TfrmMain* main, int panel = 2) {
    auto* label = main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
    return label ? label->text() : QString();
}

// Lets queued events run (posted re-checks, replies already on their way).
inline void Settle(int ms = 50) {
    testsupport::WaitFor([] { return false; }, ms);
}

} // namespace zdmtest
