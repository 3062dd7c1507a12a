#pragma once
// Fixture of the maintenance window tests: the program's main window with the
// maintenance windows installed, on a link to the simulated amplifier (one
// unit or a stack) with its maintenance behaviour; the test reads back the
// command lines the program wrote and what the amplifier keeps. Modal
// windows run through the modal-dialog seam, so a test drives them while
// they are open. Screenshots are saved beside the test.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"
#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"
#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "devlink/TavexBusComms.h"
#include "platform/DebugOutput.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/peers/SimAmpMaintenance.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using zcs::frmDebugLog;
using zcs::InstallMaintenanceWindows;
using zcs::TAmpCtrlMainForm;

namespace mainttest {

using Bytes = std::vector<int>;

struct Packet {
    int Cmd;
    int Zone;
    Bytes Data;
    bool operator==(const Packet&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Packet& p) {
    os << "{" << std::hex << p.Cmd << " " << p.Zone << " [";
    for (size_t i = 0; i < p.Data.size(); ++i)
        os << (i ? " " : "") << p.Data[i];
    return os << "]}" << std::dec;
}

inline Bytes Text(const char* s) {
    Bytes b;
    for (const char* p = s; *p; ++p)
        b.push_back(uint8_t(*p));
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline QStringList Items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Model bytes of the device information.
constexpr uint8_t Model4860 = 0x80, Model620MV = 0x84, Model740M = 0x85, Model310M = 0x86;

inline peers::SimAmpConfig Unit(uint16_t serial, uint8_t model, std::set<int> zones, uint8_t major = 1,
                                uint8_t minor = 9) {
    peers::SimAmpConfig c;
    c.serial = serial;
    c.modelByte = model;
    c.zones = std::move(zones);
    c.firmwareMajor = major;
    c.firmwareMinor = minor;
    return c;
}

class MaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        zcstest::ClearOptions();
        AmpSettings->Clear();
        AmpSettings->mAvailableSettings.reset();
        AmpSettings->mEnableCommandProcessing = true;
        Amplifiers.clear();
        platform::SetDebugSink([this](const QString& s) { trace.push_back(s); });
        InstallMaintenanceWindows();
        platform::SetModalRunner([this](QDialog& d) {
            if (!modal) return int(QDialog::Rejected);
            auto run = std::exchange(modal, {});
            int result = QDialog::Rejected;
            QObject::connect(&d, &QDialog::finished, [&result](int r) { result = r; });
            QPointer<QDialog> guard(&d);
            d.show();
            run(d);
            return guard && guard->isVisible() ? guard->result() : result;
        });
    }
    void TearDown() override {
        platform::SetModalRunner({});
        TTavexBusComms::SetTraceEnabled(false);
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(TAmpCtrlMainForm::Windows()))
            if (w != form) delete w;
        if (frmDebugLog) delete frmDebugLog.data();
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
        TAmpCtrlMainForm::Hooks() = {};
        zcs::zcsmaint::MainWindowBusy = {};
        zcs::zcsmaint::MainWindowZone = {};
        AmpSettings->Clear();
        Amplifiers.clear();
        platform::SetDebugSink({});
    }

    // The amplifier on the link (replaces the default unit), with its maintenance behaviour.
    std::shared_ptr<peers::SimAmpMaintenance> UseAmp(const peers::SimAmpConfig& config) {
        sim.state->amp = std::make_shared<peers::SimAmplifier>(config);
        units.clear();
        amps.clear();
        stack = peers::ShareBus(*sim.state->amp);
        return AddToStack(sim.state->amp);
    }
    // A further unit of the stack on the same bus.
    std::shared_ptr<peers::SimAmpMaintenance> AddUnit(const peers::SimAmpConfig& config) {
        if (units.empty()) UseAmp(peers::SimAmpConfig{});
        auto amp = std::make_shared<peers::SimAmplifier>(config);
        stack->push_back(amp);
        auto m = AddToStack(amp);
        m->SetKeepsPartyMode(false); // the first unit answers for the stack
        return m;
    }

    // Starts the main window on a serial port and waits until every unit was found.
    // "Ethernet" connects to 127.0.0.1; `wait` false: the amplifier need not answer.
    void Start(const QString& port = QStringLiteral("ttyS9"), bool wait = true) {
        if (units.empty()) UseAmp(peers::SimAmpConfig{});
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), port);
        key.WriteString(QStringLiteral("Zone"), QStringLiteral("0"));
        key.WriteString(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
        key.Flush();
        form = new TAmpCtrlMainForm;
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        if (!wait) return;
        const size_t expected = units.size();
        ASSERT_TRUE(testsupport::WaitFor(
            [&] {
                if (Amplifiers.size() != expected) return false;
                for (const auto& a : Amplifiers)
                    if (a.UnitID_32 == 0) return false;
                return !form->PollZonesForDevicesTimer.isActive();
            },
            8000));
        Settle();
        mark = sim.state->lines.size();
    }

    // Lets the amplifier's answers arrive until nothing moves for a moment.
    void Settle(int ms = 60) { zcstest::SettleLink(*sim.state, ms); }

    // The packets the program wrote since the last call (or since the start), decoded.
    std::vector<Packet> Written() {
        Settle();
        std::vector<Packet> out;
        for (const QByteArray& line : sim.LinesSince(mark)) {
            const QByteArray bytes = QByteArray::fromHex(line);
            if (bytes.size() < 2) continue;
            Packet p{uint8_t(bytes[0]), uint8_t(bytes[1]), {}};
            for (int i = 2; i < bytes.size(); ++i)
                p.Data.push_back(uint8_t(bytes[i]));
            out.push_back(p);
        }
        mark = sim.state->lines.size();
        return out;
    }
    // Only the packets of one command.
    std::vector<Packet> Written(int cmd) {
        std::vector<Packet> out;
        for (const Packet& p : Written())
            if (p.Cmd == cmd) out.push_back(p);
        return out;
    }

    // A line the amplifier sends by itself.
    void Inject(int cmd, int zone, const Bytes& data) {
        sim.state->pending += peers::SimAmplifier::Line(uint8_t(cmd), uint8_t(zone), data);
        PostBusEvent(form->mBusComms->EventReceiver(), BusEvent_Receive, PipeSerial);
        Settle();
    }

    // The next modal window runs `f` while it is open.
    void WhenModal(std::function<void(QDialog&)> f) { modal = std::move(f); }
    // Opens a modal window from a menu entry and runs `f` while it is open;
    // the window is gone afterwards.
    template <class W> void Open(QAction* entry, const std::function<void(W&)>& f) {
        bool ran = false;
        WhenModal([&](QDialog& d) {
            ran = true;
            Settle();
            f(static_cast<W&>(d));
        });
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_TRUE(ran);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TTavexBusComms* Link() const { return form->mBusComms; }

    zcstest::SimAmpScope sim;
    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
    std::vector<std::shared_ptr<peers::SimAmpMaintenance>> units;
    std::vector<std::shared_ptr<peers::SimAmplifier>> amps;
    std::shared_ptr<peers::SimAmpStack> stack;
    std::vector<QString> trace;
    std::function<void(QDialog&)> modal;
    size_t mark = 0;

private:
    std::shared_ptr<peers::SimAmpMaintenance> AddToStack(std::shared_ptr<peers::SimAmplifier> amp) {
        auto m = peers::SimAmpMaintenance::Install(*amp);
        units.push_back(m);
        amps.push_back(std::move(amp));
        return m;
    }
};

} // namespace mainttest
