// The main window against the simulated amplifier behind the link's
// transport seam (serial with the bus echo, TCP without).
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/MainFormWidgets.h"
#include "ampcontrol/forms/PresetSetupFrm.h"
#include "ampcontrol/forms/SourceNameFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zcstest;
using platform::RegistryScope;
using platform::TRegistryKey;

namespace {

QByteArray Hex(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b.toHex().toUpper();
}

class ZcsMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        for (const QString& n : key.ValueNames())
            key.DeleteValue(n);
        key.Flush();
        AmpSettings->Clear();
        AmpSettings->mPresetMode = PresetDefault;
        AmpSettings->mPresetStatus = PresetDefault;
        AmpSettings->mPagePreset2 = PresetPagePreset;
        AmpSettings->mEnableCommandProcessing = true;
        Amplifiers.clear();
        LockCode.clear();
        TAmpCtrlMainForm::ClockSource() = [] {
            return QDateTime(QDate(2026, 7, 16), QTime(14, 5, 9, 200), QTimeZone("Europe/Berlin"));
        };
    }
    void TearDown() override {
        platform::SetSleepHook({});
        platform::SetModalRunner({});
        platform::SetInputBoxAnswerer({});
        platform::SetFileDialogAnswerer({});
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(TAmpCtrlMainForm::Windows()))
            if (w != form) delete w;
        delete form;
        form = nullptr;
        if (frmPresetSetup) delete frmPresetSetup.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
    }

    void SetOption(const QString& name, const QString& value) {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(name, value);
        key.Flush();
    }

    TAmpCtrlMainForm* Start(const QString& port, int zone = 0) {
        SetOption(QStringLiteral("Port"), port);
        SetOption(QStringLiteral("Zone"), QString::number(zone));
        form = new TAmpCtrlMainForm;
        // The device poll walks all 96 zones; the tests need not wait 4.8 s for it.
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        return form;
    }

    // Lets the amplifier's answers arrive until nothing moves for a moment.
    void Settle(int ms = 150) {
        size_t lines = 0;
        int quiet = 0;
        while (quiet < ms / 10) {
            platform::PumpEvents();
            QThread::msleep(10);
            if (sim.state->lines.size() == lines && sim.state->pending.isEmpty())
                ++quiet;
            else
                quiet = 0;
            lines = sim.state->lines.size();
        }
    }

    // Waits until the simulated amplifier has been found on all its zones.
    void WaitForAmplifier() {
        ASSERT_TRUE(testsupport::WaitFor(
            [] {
                return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6 &&
                       Amplifiers[0].UnitID_32 != 0;
            },
            5000));
        Settle();
    }

    // Lines written since `from` that start with `prefix`.
    int Count(size_t from, const QByteArray& prefix) const {
        int n = 0;
        for (const QByteArray& l : sim.LinesSince(from))
            if (l.startsWith(prefix)) ++n;
        return n;
    }

    // A line the amplifier sends by itself.
    void Inject(const QByteArray& line) {
        TTavexBusComms* link = form->mBusComms;
        if (link->mConnectedCommsInterface == EthernetInterface) {
            link->StreamDataReceived(line);
        } else {
            sim.state->pending += line;
            PostBusEvent(link->EventReceiver(), BusEvent_Receive, PipeSerial);
        }
        Settle();
    }

    SimAmpScope sim;
    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
};

TEST_F(ZcsMainWindow, StartUpReadsTheOptionsConnectsAndPushesTheClock) {
    Start(QStringLiteral("ttyS7"), 3);
    ASSERT_EQ(sim.state->opened, std::vector<QString>{QStringLiteral("ttyS7")});
    EXPECT_TRUE(form->GetConnected());
    EXPECT_EQ(form->GetZone(), 3);
    const auto& l = sim.state->lines;
    ASSERT_GE(l.size(), 20u);
    EXPECT_EQ(l[0], QByteArray("1403")); // device information of the selected zone
    EXPECT_EQ(l[1], QByteArray("0903")); // its parameters
    EXPECT_EQ(l[2], QByteArray("0923")); // and those of its page preset
    for (int p = 2; p <= 15; ++p)        // the preset names
        EXPECT_EQ(l[size_t(p + 1)], "2B03" + Hex({p}));
    // Clock: Thursday 16 July 2026 14:05:09 in Berlin's summer time.
    EXPECT_EQ(l[17],
              "27FF" + Hex({0, 0x3C, 0, 0x78, 10, 5, 0, 2, 3, 5, 0, 2, 14 + 0x80, 5, 9, 4, 16, 7, 26}));
    EXPECT_EQ(l[18], "20FF" + Hex({16, 7, 26, 4}));
    EXPECT_EQ(l[19], "1AFF" + Hex({14, 5, 9, 4}));
    EXPECT_EQ(sim.state->amp->LastClock(0x1A), (std::vector<int>{14, 5, 9, 4}));

    // The echo of our own parameter request is not taken for the amplifier's request.
    WaitForAmplifier();
    EXPECT_EQ(Count(0, "1EFF"), 0);
}

TEST_F(ZcsMainWindow, AmplifierAppearsInTheZoneListWithItsDescription) {
    sim.state->amp->SetZoneLabel(2, false, QStringLiteral("Kitchen"));
    Start(QStringLiteral("ttyS7"), 2);
    WaitForAmplifier();
    const QString hint = form->cmbZone->toolTip();
    EXPECT_TRUE(
        hint.startsWith(QStringLiteral("Selects the zone to control.\n\nDevices on zone 2:\n  VX-620MV")))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("unit ID: 70196")));
    EXPECT_TRUE(hint.contains(QStringLiteral("firmware v1.9")));
    EXPECT_TRUE(hint.contains(QStringLiteral("IP address 192.168.1.20")));
    // One extended information request for the new amplifier, labels asked per zone.
    EXPECT_EQ(Count(0, "39FF1234"), 1);
    EXPECT_EQ(Count(0, "3802"), 1);
    EXPECT_EQ(form->cmbZone->itemText(2), QStringLiteral("Kitchen"));
    EXPECT_EQ(form->cmbZone->count(), 96); // the 620MV serves zones up to 95
    EXPECT_EQ(form->GetIPAddress(), QStringLiteral("192.168.1.20"));
    EXPECT_TRUE(form->mnuEthernetSelect->isEnabled());
}

TEST_F(ZcsMainWindow, ChoosingAZoneAndASourceSendsTheSourceLine) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    form->cmbZone->setCurrentIndex(4);
    Settle();
    EXPECT_EQ(form->GetZone(), 4);
    const size_t from = sim.state->lines.size();
    QToolButton* s3 = nullptr;
    for (QToolButton* b : form->SourceButtons)
        if (b && b->property("source").toInt() == S3) s3 = b;
    ASSERT_NE(s3, nullptr);
    s3->click();
    Settle();
    ASSERT_EQ(sim.LinesSince(from).size(), 1u);
    EXPECT_EQ(sim.LinesSince(from)[0], QByteArray("030407")); // S3 is source code 7
    EXPECT_EQ(AmpSettings->GetZoneSettings(4)->mSource, S3);
    EXPECT_EQ(sim.state->amp->Zone(0, 4).source, 7);
    EXPECT_TRUE(s3->isChecked());
}

TEST_F(ZcsMainWindow, VolumeChangeSendsItsCommandAndToleratesTheEcho) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    const size_t from = sim.state->lines.size();
    form->ctrlAmpVolume->setValue(160 - 60);
    Settle();
    ASSERT_EQ(sim.LinesSince(from).size(), 1u);
    EXPECT_EQ(sim.LinesSince(from)[0], QByteArray("04003C"));
    EXPECT_EQ(AmpSettings->GetZoneSettings(0)->mVolumeAmp, 60);
    EXPECT_EQ(form->ctrlAmpVolume->value(), 100);
    EXPECT_EQ(sim.state->amp->Zone(0, 0).amp.volume, 60);
    EXPECT_EQ(form->StatusText(), QString());
}

TEST_F(ZcsMainWindow, SilentAmplifierOnTheSerialLinkIsReportedAndAskedAgain) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    sim.state->silent = true;
    const size_t from = sim.state->lines.size();
    form->btnAllOff->click();
    ASSERT_TRUE(form->SendAllParamsTimer.isActive());
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return form->StatusText() == QStringLiteral("Amplifier not responding"); }, 3000));
    EXPECT_EQ(Count(from, "0900"), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return Count(from, "0900") == 2; }, 3000)); // every 800 ms
    EXPECT_EQ(form->statusBar()->toolTip(), QStringLiteral("Click to clear"));
    sim.state->silent = false;
    EXPECT_TRUE(testsupport::WaitFor([&] { return form->StatusText().isEmpty(); }, 4000));
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
}

TEST_F(ZcsMainWindow, TcpLinkRunsNoResponseWatchdog) {
    SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    Start(QStringLiteral("Ethernet"));
    EXPECT_EQ(sim.state->opened, std::vector<QString>{QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(form->mnuEthernetSelect->isChecked());
    // The connect event marks the link as a networked amplifier.
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return form->mBusComms->mConnectedDeviceType == TavexAmp_620MV; }, 2000));
    WaitForAmplifier();
    sim.state->silent = true;
    form->btnAllOff->click();
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
    EXPECT_NE(form->StatusText(), QStringLiteral("Amplifier not responding"));
    TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
    EXPECT_EQ(key.ReadString(QStringLiteral("IPAddress")), QStringLiteral("127.0.0.1"));
}

} // namespace
