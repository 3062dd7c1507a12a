#pragma once
// The simulated router as the program sim-router, started as a user starts it
// (in a process of its own, its terminal named in USB.conf), and the small
// helpers of the tests that drive Q9Manager's window against it.
#include "platform/DeviceDiscovery.h"
#include "routermanager/Q9ManagerFrm.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace testsupport {

class SimRouterProgram : public ProgramProcess {
public:
    explicit SimRouterProgram(const QStringList& arguments = {})
        : ProgramProcess(QStringLiteral(TAVEX_SIM_ROUTER), arguments) {}
    // The terminal it serves, from its first line (empty before it is printed).
    QString Terminal(int timeoutMs = 20000) {
        if (!WaitForOutput(QStringLiteral("1781:07E0="), timeoutMs)) return {};
        static const QRegularExpression first(QStringLiteral("^simulated router on (/\\S+) "));
        return first.match(Output().split(QLatin1Char('\n')).value(0)).captured(1);
    }
};

template <typename T> T* C(TfrmQ9Manager& win, const char* name) {
    return FindControl<T>(&win, name);
}

inline QString StatusOf(TfrmQ9Manager& win) {
    return FindControl<QStatusBar>(&win, "StatusBar")->currentMessage();
}

inline void WriteUsbConf(const QString& text) {
    QDir().mkpath(SettingsRoot() + QStringLiteral("/user/Tavex"));
    QFile conf(SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(text.toUtf8());
}

// One case's simulated ports: the real ones hidden, USB.conf and the device
// notes gone afterwards.
struct ProgramCaseScope {
    ProgramCaseScope() { platform::SetRealSerialPortsHidden(true); }
    ~ProgramCaseScope() {
        platform::SetRealSerialPortsHidden(false);
        platform::ClearDeviceNotes();
        QFile::remove(SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
    }
};

} // namespace testsupport
