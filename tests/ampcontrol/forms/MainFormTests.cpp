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
#include "platform/FileIO.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/TickCount.h"
#include "platform/TimeZoneSource.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <set>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

using zcs::frmPresetSetup;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmPresetSetup;
using zcs::TfrmSourceName;

using namespace zcstest;
using platform::RegistryScope;
using platform::TRegistryKey;

namespace {

// Each test gets a fresh fixture. Members are built in declaration order, so the fake time zone,
// the simulated amplifier and the box recorder exist before any test creates a form. They are
// destroyed after TearDown, so the form is gone before the simulated link is.
class ZcsMainWindow : public ::testing::Test {
protected:
    // Runs before every test. The fixed clock makes the time records the form pushes at start-up
    // predictable byte for byte.
    void SetUp() override {
        ResetProgramState();
        // ClockSource() returns a settable function by reference. The lambda always gives 16 July
        // 2026, 14:05:09.200 in Berlin, a Thursday in summer time.
        TAmpCtrlMainForm::ClockSource() = [] {
            return QDateTime(QDate(2026, 7, 16), QTime(14, 5, 9, 200), QTimeZone("Europe/Berlin"));
        };
    }
    // The hooks are cleared first so no later test inherits a fake sleep, modal runner, input
    // answer or file answer. After that come the extra windows, then the form, then the preset
    // window, and last the deferred deletions.
    void TearDown() override {
        platform::SetSleepHook({});
        platform::SetModalRunner({});
        platform::SetInputBoxAnswerer({});
        platform::SetFileDialogAnswerer({});
        // Walks a copy of Windows(), so the loop is not disturbed if deleting a window changes
        // that list. `form` is skipped here and deleted once below.
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(TAmpCtrlMainForm::Windows()))
            if (w != form) delete w;
        delete form;
        form = nullptr;
        // The preset window is global and may already be gone. It is deleted only while the
        // pointer still holds it.
        if (frmPresetSetup) delete frmPresetSetup.data();
        // Runs the deleteLater requests queued during the test, so those objects are gone before
        // the next test resets the program state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
    }

    // Writes one option under the current user's options key and flushes it. A form constructed
    // right afterwards therefore reads the new value.
    void SetOption(const QString& name, const QString& value) {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(name, value);
        key.Flush();
    }

    // The options must be written before the form is constructed, because the constructor reads
    // them and connects. Start("ttyS7", 3) gives opened == {"ttyS7"} and GetZone() == 3.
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
    void Settle(int ms = 150) { SettleLink(*sim.state, ms); }

    // Waits until the simulated amplifier has been found on all its zones.
    void WaitForAmplifier() {
        // Polls for up to 5000 ms. All three conditions must hold at once: one amplifier, 6 zones
        // and a unit ID other than 0. Since this helper returns void, ASSERT_TRUE leaves only the
        // helper; the test goes on but is already marked failed.
        ASSERT_TRUE(testsupport::WaitFor(
            [] {
                return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6 &&
                       Amplifiers[0].UnitID_32 != 0;
            },
            5000));
        // Lets answers still in flight arrive, so they don't land in the line counts a test takes
        // next.
        Settle();
    }

    // Lines written since `from` that start with `prefix`.
    int Count(size_t from, const QByteArray& prefix) const {
        // `from` is an index into sim.state->lines, taken as its size before an action. Count(0,
        // ...) covers the whole session.
        int n = 0;
        for (const QByteArray& l : sim.LinesSince(from))
            if (l.startsWith(prefix)) ++n;
        return n;
    }

    // A line the amplifier sends by itself.
    void Inject(const QByteArray& line) {
        // Feeds the line to the form's bus comms as if the amplifier had sent it. The Settle after
        // it puts the form's reply into the simulated lines before the test counts them.
        InjectLine(form->mBusComms, *sim.state, line);
        Settle();
    }

    // The PC's zone: Berlin's rules, in summer time (the clock above).
    static platform::TTimeZoneInformation Berlin() {
        // Only the fields below are set; the form builds its clock record from what the fake
        // source returns.
        platform::TTimeZoneInformation tzi;
        // Marks daylight time as in force, which matches the July clock set in SetUp.
        tzi.Result = platform::TIME_ZONE_ID_DAYLIGHT;
        tzi.Bias = -60;
        tzi.DaylightBias = -60;
        // The two transition rules. Their first values (10, 5, 0 and 3, 5, 0) reappear in the
        // clock record expected at l[17].
        tzi.StandardDate = {10, 5, 0, 3, 0};
        tzi.DaylightDate = {3, 5, 0, 2, 0};
        return tzi;
    }

    // A fake time-zone source fed with Berlin(). Its Queries() count lets a test prove that the
    // form asked it.
    platform::FakeTimeZoneSource zone{Berlin()};
    // The simulated amplifier's scope. Its state records the paths opened and the lines written,
    // and holds the silent and missing-path switches the tests flip.
    SimAmpScope sim;
    // Records message boxes instead of showing them, so tests can assert that none appeared, or
    // exactly one with a given text.
    platform::RecordingAnswerer boxes;
    // Created by Start() and owned by the fixture; TearDown deletes it.
    TAmpCtrlMainForm* form = nullptr;
};

// Checks the exact order of the start-up traffic, not just that it happens.
TEST_F(ZcsMainWindow, StartUpReadsTheOptionsConnectsAndPushesTheClock) {
    Start(QStringLiteral("ttyS7"), 3);
    // Exactly one open, and it is on the configured port.
    ASSERT_EQ(sim.state->opened, std::vector<QString>{QStringLiteral("ttyS7")});
    EXPECT_TRUE(form->GetConnected());
    EXPECT_EQ(form->GetZone(), 3);
    const auto& l = sim.state->lines;
    // Guards the fixed indexes 0 to 19 used below.
    ASSERT_GE(l.size(), 20u);
    EXPECT_EQ(l[0], QByteArray("1403")); // device information of the selected zone
    EXPECT_EQ(l[1], QByteArray("0903")); // its parameters
    EXPECT_EQ(l[2], QByteArray("0923")); // and those of its page preset
    // The preset names 2 to 15 take l[3] to l[16], 14 lines. For p = 2 the expected line is l[3]
    // == "2B03" + Hex({2}).
    for (int p = 2; p <= 15; ++p)        // the preset names
        EXPECT_EQ(l[size_t(p + 1)], "2B03" + Hex({p}));
    // Clock: Thursday 16 July 2026 14:05:09 in Berlin's summer time.
    EXPECT_EQ(l[17],
              "27FF" + Hex({0, 0x3C, 0, 0x78, 10, 5, 0, 2, 3, 5, 0, 2, 14 + 0x80, 5, 9, 4, 16, 7, 26}));
    // The date record ends in weekday 4, the Thursday from the clock. The time record below
    // repeats it after 14:05:09.
    EXPECT_EQ(l[18], "20FF" + Hex({16, 7, 26, 4}));
    EXPECT_EQ(l[19], "1AFF" + Hex({14, 5, 9, 4}));
    // Confirms that the simulated amplifier stored the time under command 0x1A, not only that the
    // line was written.
    EXPECT_EQ(sim.state->amp->LastClock(0x1A), (std::vector<int>{14, 5, 9, 4}));
    // At least one query, because the form may ask the source more than once.
    EXPECT_GE(zone.Queries(), 1) << "the record comes from the PC's time-zone source";

    // The echo of our own parameter request is not taken for the amplifier's request.
    WaitForAmplifier();
    // Counts from 0, so the whole session, discovery included, must be free of "1EFF" lines.
    EXPECT_EQ(Count(0, "1EFF"), 0);
}

TEST_F(ZcsMainWindow, AmplifierAppearsInTheZoneListWithItsDescription) {
    // Set before Start so that the label is already there when the form asks for labels during
    // discovery.
    sim.state->amp->SetZoneLabel(2, false, QStringLiteral("Kitchen"));
    Start(QStringLiteral("ttyS7"), 2);
    WaitForAmplifier();
    // The zone combo's tooltip lists the devices found on the selected zone, with their details.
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
    // Entries 0 to 95, one for each zone the model serves.
    EXPECT_EQ(form->cmbZone->count(), 96); // the 620MV serves zones up to 95
    EXPECT_EQ(form->GetIPAddress(), QStringLiteral("192.168.1.20"));
    // Enabled here, where the amplifier has reported an IP address.
    EXPECT_TRUE(form->mnuEthernetSelect->isEnabled());
}

TEST_F(ZcsMainWindow, ChoosingAZoneAndASourceSendsTheSourceLine) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    // Changing the combo's index selects the zone. The Settle lets the zone's follow-up requests
    // finish before `from` is taken, so only the source line gets counted.
    form->cmbZone->setCurrentIndex(4);
    Settle();
    EXPECT_EQ(form->GetZone(), 4);
    const size_t from = sim.state->lines.size();
    QToolButton* s3 = nullptr;
    // Buttons carry their source in a "source" property. Null entries in SourceButtons are
    // skipped.
    for (QToolButton* b : form->SourceButtons)
        if (b && b->property("source").toInt() == S3) s3 = b;
    ASSERT_NE(s3, nullptr);
    s3->click();
    Settle();
    // Exactly one line, so the click sends nothing besides the source.
    ASSERT_EQ(sim.LinesSince(from).size(), 1u);
    EXPECT_EQ(sim.LinesSince(from)[0], QByteArray("030407")); // S3 is source code 7
    // The setting, the simulated amplifier and the checked button must all agree after the click.
    EXPECT_EQ(AmpSettings->GetZoneSettings(4)->mSource, S3);
    EXPECT_EQ(sim.state->amp->Zone(0, 4).source, 7);
    EXPECT_TRUE(s3->isChecked());
}

TEST_F(ZcsMainWindow, VolumeChangeSendsItsCommandAndToleratesTheEcho) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    const size_t from = sim.state->lines.size();
    // The bar runs inverted: value 100 = 160 − 60 stands for volume 60. That volume is sent as
    // 0x3C in "04003C".
    form->ctrlAmpVolume->setValue(160 - 60);
    Settle();
    ASSERT_EQ(sim.LinesSince(from).size(), 1u);
    EXPECT_EQ(sim.LinesSince(from)[0], QByteArray("04003C"));
    EXPECT_EQ(AmpSettings->GetZoneSettings(0)->mVolumeAmp, 60);
    // Still 100, so the serial bus's echo of the command did not move the bar.
    EXPECT_EQ(form->ctrlAmpVolume->value(), 100);
    EXPECT_EQ(sim.state->amp->Zone(0, 0).amp.volume, 60);
    // No status message, so the echo was not reported as an error either.
    EXPECT_EQ(form->StatusText(), QString());
}

TEST_F(ZcsMainWindow, SilentAmplifierOnTheSerialLinkIsReportedAndAskedAgain) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    // From here on the amplifier stops answering.
    sim.state->silent = true;
    const size_t from = sim.state->lines.size();
    form->btnAllOff->click();
    // The watchdog timer starts at the click itself, before any answer could be missed.
    ASSERT_TRUE(form->SendAllParamsTimer.isActive());
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return form->StatusText() == QStringLiteral("Amplifier not responding"); }, 3000));
    // When the message first shows, exactly one "0900" request has gone out. The next wait proves
    // that it is repeated.
    EXPECT_EQ(Count(from, "0900"), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return Count(from, "0900") == 2; }, 3000)); // every 800 ms
    EXPECT_EQ(form->statusBar()->toolTip(), QStringLiteral("Click to clear"));
    sim.state->silent = false;
    // Once answers come back, the message clears by itself and the watchdog stops.
    EXPECT_TRUE(testsupport::WaitFor([&] { return form->StatusText().isEmpty(); }, 4000));
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
}

TEST_F(ZcsMainWindow, TcpLinkRunsNoResponseWatchdog) {
    // With "Ethernet" as the port, the link opens the stored address instead; opened records that
    // address.
    SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    Start(QStringLiteral("Ethernet"));
    EXPECT_EQ(sim.state->opened, std::vector<QString>{QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(form->mnuEthernetSelect->isChecked());
    // The connect event marks the link as a networked amplifier.
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return form->mBusComms->mConnectedDeviceType == TavexAmp_620MV; }, 2000));
    // The amplifier is silent from here, yet the TCP link starts no watchdog and shows no "not
    // responding" message.
    WaitForAmplifier();
    sim.state->silent = true;
    form->btnAllOff->click();
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
    EXPECT_NE(form->StatusText(), QStringLiteral("Amplifier not responding"));
    // The address option still holds the value written above, so start-up did not overwrite it.
    TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
    EXPECT_EQ(key.ReadString(QStringLiteral("IPAddress")), QStringLiteral("127.0.0.1"));
}

} // namespace

namespace {

TEST_F(ZcsMainWindow, AmplifierRequestsAndErrorReportsAreAnswered) {
    // Zone 1 is selected, which is the zone the acknowledgement must go to.
    Start(QStringLiteral("ttyS7"), 1);
    WaitForAmplifier();
    // The amplifier asks for the PC: acknowledged to the selected zone.
    size_t from = sim.state->lines.size();
    // A request from the amplifier. The single "880101" counted next is the acknowledgement
    // addressed to zone 1.
    Inject(peers::SimAmplifier::Line(0x08, 0x01));
    EXPECT_EQ(Count(from, "880101"), 1);
    // The amplifier asks for the settings: preset mode, then the zone's settings.
    from = sim.state->lines.size();
    // The settings request is answered first with the preset-mode line "1EFF00FF". Then comes
    // exactly one "0301" line: source line for zone 1, in the shape "030407" had for zone 4.
    Inject(sim.state->amp->AskForSettingsLine(1));
    ASSERT_GE(sim.LinesSince(from).size(), 2u);
    EXPECT_EQ(sim.LinesSince(from)[0], QByteArray("1EFF00FF"));
    EXPECT_EQ(Count(from, "0301"), 1);
    // Error reports go to the message panel, never to a box.
    Inject(sim.state->amp->ErrorLine({3, 7, 1, 2}));
    EXPECT_EQ(form->StatusText(), QStringLiteral("SDA line stuck low (7, 258)"));
    // A second report is appended after ", " rather than replacing the first.
    Inject(sim.state->amp->ErrorLine({1}));
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("SDA line stuck low (7, 258), No acknowledge on expansion bus"));
    EXPECT_TRUE(boxes.Boxes().empty());
    // A click on the status bar clears all collected reports.
    form->StatusBarClick();
    EXPECT_TRUE(form->StatusText().isEmpty());
    // A report for another zone is not an answer for the selected one.
    from = sim.state->lines.size();
    // A request for zone 4 while zone 1 is selected: no "88" line may follow at all.
    Inject(peers::SimAmplifier::Line(0x08, 0x04));
    EXPECT_EQ(Count(from, "88"), 0);
}

TEST_F(ZcsMainWindow, Zone95InThePagePresetIsNeverAddressedAsAllZones) {
    Start(QStringLiteral("ttyS7"));
    Settle();
    // The page-preset status is set in the settings directly before the zone change, so SetZone
    // sees it.
    AmpSettings->mPresetStatus = PresetPagePreset;
    const size_t from = sim.state->lines.size();
    // Zone 95 is the highest index the combo holds.
    form->SetZone(95);
    Settle();
    ASSERT_EQ(form->GetZone(), 95);
    EXPECT_EQ(Count(from, "09DF"), 1); // the zone's own parameters
    EXPECT_EQ(Count(from, "09FF"), 0); // its page-preset parameters cannot be addressed
    EXPECT_EQ(Count(from, "2BFF"), 0);
    // The acknowledgement goes to zone 95 without the page-preset mark.
    const size_t before = sim.state->lines.size();
    // The request arrives for zone 95. The test expects one "88DF01" and no "88FF" line.
    Inject(peers::SimAmplifier::Line(0x08, 0xDF));
    EXPECT_EQ(Count(before, "88DF01"), 1);
    EXPECT_EQ(Count(before, "88FF"), 0);
}

TEST_F(ZcsMainWindow, PresetButtonsAllOffAndLabels) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    size_t from = sim.state->lines.size();
    // Index 2 is "Preset 3"; afterwards the amplifier's preset status reads 4.
    form->btnPreset[2]->click(); // "Preset 3"
    Settle();
    EXPECT_EQ(sim.LinesSince(from).front(), QByteArray("1EFF84FF"));
    EXPECT_EQ(sim.state->amp->PresetStatus(), 4);

    // A label typed as the default caption is stored empty.
    platform::RecordingInputAnswerer input;
    input.QueueAnswer(QStringLiteral("Preset 3"));
    input.QueueAnswer(QStringLiteral("Morning & more"));
    // The input box opens with the button's default caption. An answer equal to that caption is
    // stored as an empty label, and the button keeps its default text.
    form->btnPresetMouseUp(3);
    EXPECT_EQ(input.Requests().back().caption, QStringLiteral("Preset 3"));
    EXPECT_TRUE(AmpSettings->GetPresetSettings(Preset3)->mPresetLabel.isEmpty());
    EXPECT_EQ(form->btnPreset[2]->text(), QStringLiteral("Preset 3"));
    // The second answer goes to preset 1. On the button "&" is doubled so that it shows as itself.
    // The amplifier holds the name under index 2, the same place the start-up name requests begin.
    form->btnPresetMouseUp(1);
    Settle();
    EXPECT_EQ(form->btnPreset[0]->text(), QStringLiteral("Morning && more"));
    EXPECT_EQ(sim.state->amp->PresetName(2), QStringLiteral("Morning & more"));

    from = sim.state->lines.size();
    // All off sends one "01FF00" and one "01FF02" line. Zone 40's standby flag then reads false as
    // well.
    form->btnAllOff->click();
    Settle();
    EXPECT_EQ(Count(from, "01FF00"), 1);
    EXPECT_EQ(Count(from, "01FF02"), 1);
    EXPECT_FALSE(AmpSettings->GetZoneSettings(40)->mStandbyOnAmp);
    EXPECT_FALSE(form->btnAmpStby->isChecked());

    // A source label edited on its button goes to all zones.
    platform::SetModalRunner([](QDialog& d) {
        auto& dlg = static_cast<TfrmSourceName&>(d);
        EXPECT_EQ(dlg.ShortLabel(), QStringLiteral("S2"));
        dlg.SetShortLabel(QStringLiteral("TV"));
        dlg.SetLongLabel(QStringLiteral("Television"));
        return int(QDialog::Accepted);
    });
    from = sim.state->lines.size();
    // A single line addressed with FF carries the new label. The long label then shows in zone
    // 17's labels, and the short one on the button.
    form->btnSourceSelectMouseUp(S2);
    Settle();
    EXPECT_EQ(Count(from, "29FF06545600"), 1);
    EXPECT_EQ(AmpSettings->GetZoneLabels(17)->GetSourceLabel(S2), QStringLiteral("Television"));
    QToolButton* s2 = nullptr;
    for (QToolButton* b : form->SourceButtons)
        if (b && b->property("source").toInt() == S2) s2 = b;
    EXPECT_EQ(s2->text(), QStringLiteral("TV"));
}

TEST_F(ZcsMainWindow, ShiftOnTheVolumeBarSetsTheMaximum) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    // Shift held on the bar turns a volume change into a maximum change where it applies.
    QTest::keyPress(form->ctrlAmpVolume, Qt::Key_Shift, Qt::ShiftModifier);
    size_t from = sim.state->lines.size();
    // 160 − 140 = volume 20, below 32, so no maximum line is sent.
    form->ctrlAmpVolume->setValue(140); // volume 20: below 32, no new maximum
    Settle();
    EXPECT_EQ(Count(from, "0D00"), 0);
    // 160 − 100 = volume 60, sent as 0x3C in "0D003C", and it becomes the zone's maximum.
    form->ctrlAmpVolume->setValue(100); // volume 60 becomes the maximum
    Settle();
    EXPECT_EQ(Count(from, "0D003C"), 1);
    EXPECT_EQ(AmpSettings->GetZoneSettings(0)->mMaxVolumeAmp, 60);
    QTest::keyRelease(form->ctrlAmpVolume, Qt::Key_Shift);
    // With Shift released, 60 means volume 100, above the new maximum of 60. The bar goes back to
    // 100, that is volume 60.
    form->ctrlAmpVolume->setValue(60); // above the permitted range: back to its start
    Settle();
    EXPECT_EQ(form->ctrlAmpVolume->value(), 100);
}

TEST_F(ZcsMainWindow, OpeningFailureIsShownInTheStatusBarAndRetried) {
    // Opening this path fails until the field is cleared again.
    sim.state->missingPath = QStringLiteral("ttyS8");
    Start(QStringLiteral("ttyS8"));
    EXPECT_FALSE(form->GetConnected());
    // A failed first open leaves the form unconnected, with the retry timer running.
    EXPECT_TRUE(form->ConnectionRetryTimer.isActive());
    // The window's first attempt reports as the later ones: in the status bar only.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(form->StatusText().startsWith(QStringLiteral("Cannot open port ttyS8")))
        << form->StatusText().toStdString();
    sim.state->missingPath.clear();
    // Once the path may be opened, a retry connects within 4 s. The failed attempt also counts in
    // opened, so the total is 2.
    ASSERT_TRUE(testsupport::WaitFor([&] { return form->GetConnected(); }, 4000));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(sim.state->opened.size(), 2u);
    // Connected, the status no longer says why the port could not be opened.
    EXPECT_FALSE(form->StatusText().contains(QStringLiteral("ttyS8"))) << form->StatusText().toStdString();
}

TEST_F(ZcsMainWindow, ConfigurationDownloadedSavedLoadedAndUploadedArrivesUnchanged) {
    // Time runs fast in the link's waits (the amplifier still answers at once).
    platform::ManualClock clock(100000);
    // Each requested sleep advances the manual clock by its full length but really waits only 300
    // µs. Link timeouts therefore expire quickly in real time.
    platform::SetSleepHook([&](int ms) {
        clock.Advance(uint32_t(ms));
        QThread::usleep(300);
    });
    auto& amp = *sim.state->amp;
    // One zone record with values away from the defaults is written to two places. It only changes
    // source between them, so the round trip is checked on several fields.
    peers::SimAmpZone z;
    z.source = 7;
    z.bass = 0xFD;
    z.treble = 2;
    z.features = 0x21;
    z.amp.volume = 77;
    z.amp.maxVolume = 120;
    z.amp.muted = true;
    z.audioDelay = 3;
    amp.SetZone(0, 2, z);
    z.source = 18;
    amp.SetZone(5, 4, z);
    amp.SetZoneLabel(2, false, QStringLiteral("Kitchen"));
    amp.SetZoneLabel(3, false, QStringLiteral("K\u00fcche"));
    amp.SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    amp.SetPresetName(4, QStringLiteral("Morning"));
    amp.SetPresetBlock(4, {4, 7, 30, 0x3E, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0x1A, 0x1C, 0, 0x2D});
    amp.SetPartyMode(6, true);
    // A snapshot of the whole amplifier, compared after the upload into a fresh one.
    const QString original = amp.Dump();

    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    QTemporaryDir dir;
    platform::RecordingFileDialogAnswerer files;
    // The answer has no extension; the saved file is expected at "house.ampcfg".
    files.QueueAnswer(dir.path() + QStringLiteral("/house"));
    // umask 022 is in force for both writes, so the saved file and the designer file are compared
    // under the same mask. The old mask is restored afterwards.
    const mode_t umask = ::umask(022);
    form->mnuSaveConfigClick();
    QString error;
    ASSERT_TRUE(platform::WriteFileAtomically(dir.filePath(QStringLiteral("designer.keycfg")), "<x/>", error));
    ::umask(umask);
    const QString file = dir.path() + QStringLiteral("/house.ampcfg");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(form->ProgressBar->isVisible());
    // The dialog starts in the documents folder; the file gets the
    // permissions the designer's files get (0644 under the usual umask).
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].initialDir, documents);
    EXPECT_TRUE(QFileInfo(documents).isDir());
    // Returns only the permission bits of a file. A failed stat is reported at the call.
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    };
    // 0644 = 0666 with the 022 bits cleared.
    EXPECT_EQ(mode(file), 0644u);
    EXPECT_EQ(mode(file), mode(dir.filePath(QStringLiteral("designer.keycfg"))));
    // The status says where the file went.
    EXPECT_EQ(form->StatusText(), QStringLiteral("Configuration saved to ") + file);
    // The status bar has grown for the lines of the message.
    QLabel* status = form->StatusMessage;
    // Polls because the label's height follows the text only after layout has run.
    EXPECT_TRUE(testsupport::WaitFor(
        [status] { return status->contentsRect().height() >= status->heightForWidth(status->width()); }, 2000));
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zcs-configuration-saved")));

    // A fresh amplifier takes the upload, whose end is said in the status bar.
    sim.state->amp = std::make_shared<peers::SimAmplifier>();
    ASSERT_NE(sim.state->amp->Dump(), original);
    files.QueueAnswer(file);
    form->mnuLoadConfigClick();
    Settle();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text.toStdString();
    EXPECT_EQ(sim.state->amp->Dump().toStdString(), original.toStdString());
    // After the upload, command processing is on again and no update nesting is left open.
    EXPECT_TRUE(AmpSettings->mEnableCommandProcessing);
    EXPECT_EQ(form->UpdateNesting(), 0);
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests()[1].initialDir, documents);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Upload complete"));
    EXPECT_FALSE(form->ProgressBar->isVisible());
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zcs-upload-complete")));
}

// An upload that stops says why in its box and claims no completion.
TEST_F(ZcsMainWindow, UploadStoppedByAMissingEchoSaysNoCompletion) {
    // The same fast clock as above, so the missing echo's timeout ends quickly.
    platform::ManualClock clock(100000);
    platform::SetSleepHook([&](int ms) {
        clock.Advance(uint32_t(ms));
        QThread::usleep(300);
    });
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    QTemporaryDir dir;
    platform::RecordingFileDialogAnswerer files;
    files.QueueAnswer(dir.path() + QStringLiteral("/house.ampcfg"));
    // Saves first, so there is a real file to load back.
    form->mnuSaveConfigClick();
    // Silenced before the load, so the upload waits for an echo that never comes.
    sim.state->silent = true;
    files.QueueAnswer(dir.path() + QStringLiteral("/house.ampcfg"));
    form->mnuLoadConfigClick();
    // Exactly one box, with the timeout text. The empty status shows that no completion was
    // claimed.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Timeout waiting for response"));
    EXPECT_EQ(form->StatusText(), QString());
}

// The question that follows the address box opens over ZCS, its parent,
// not at the screen's centre: the address box has just gone, and the
// window system has not made the main window active again yet. The real
// boxes, answered as a user answers them.
TEST_F(ZcsMainWindow, EthernetQuestionAfterTheAddressOpensOverTheMainWindow) {
    Start(QStringLiteral("ttyS7"));
    // Away from the screen's centre, so that the two places differ.
    form->setGeometry(10, 40, 480, 360);
    // Makes the form the active window before the boxes open.
    QApplication::setActiveWindow(form);
    // Clearing both answerers lets the real boxes show. The OnModal handlers answer them as they
    // appear.
    platform::SetMessageBoxAnswerer({});
    platform::SetInputBoxAnswerer({});
    testsupport::OnModal<QInputDialog>([](QInputDialog* Box) {
        Box->setTextValue(QStringLiteral("192.168.0.40"));
        Box->accept();
    });
    QString question;
    QWidget* parent = nullptr;
    QRect placed;
    testsupport::OnModal<QMessageBox>([&](QMessageBox* Box) {
        question = Box->text();
        parent = Box->parentWidget();
        placed = Box->frameGeometry();
        // No keeps the serial connection.
        Box->button(QMessageBox::No)->click();
    });
    form->mnuIPAddressClick();
    EXPECT_EQ(question, QStringLiteral("Would you like to change to an Ethernet connection?"));
    EXPECT_EQ(parent, form);
    // The box's centre must lie within 4 pixels (Manhattan length) of the form's centre.
    const QPoint offset = placed.center() - form->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << "box centred at " << placed.center().x() << ", "
                                           << placed.center().y();
}

TEST_F(ZcsMainWindow, ScreenshotWithAConnectedAmplifier) {
    auto& amp = *sim.state->amp;
    amp.SetZoneLabel(0, false, QStringLiteral("Living room"));
    amp.SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    amp.SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    amp.SetPresetName(2, QStringLiteral("Morning"));
    Start(QStringLiteral("ttyS7"));
    form->resize(560, 420);
    WaitForAmplifier();
    // 160 − 70 = volume 90 for the screenshot.
    form->ctrlAmpVolume->setValue(70);
    Settle();
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zcs-main-window")));
}

TEST_F(ZcsMainWindow, HelpThatDoesNotOpenNamesTheFileAndWhy) {
    Start(QStringLiteral("ttyS7"));
    // The help file's path is derived from the test executable's path.
    const QString help = platform::HelpFilePath(QCoreApplication::applicationFilePath());
    QFile file(help);
    // An empty file is created so the path exists, and the failure must come from the shell hook.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The desktop hook is saved and restored right after the click, before the file is removed and
    // the results are checked.
    const platform::ShellOpenHook desktop = platform::GetShellOpenHook();
    QStringList opened;
    platform::SetShellOpenHook([&](const QString& path, QString* reason) {
        opened << path;
        *reason = QStringLiteral("No program to open it was found.");
        return false;
    });
    // Drops boxes recorded earlier, so exactly one box is expected from the help click.
    boxes.Clear();
    form->mnuOpenHelp->trigger();
    platform::SetShellOpenHook(desktop);
    QFile::remove(help);
    EXPECT_EQ(opened, QStringList{help});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(help)) << qPrintable(boxes.Boxes()[0].text);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("No program to open it was found.")));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Help"));
}

} // namespace

namespace {

TEST_F(ZcsMainWindow, PresetWindowChoosesPresetsAndEnablesTheirControls) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    // Opens the preset window, reachable afterwards through the global frmPresetSetup.
    form->btnPresetSetupClick();
    ASSERT_TRUE(frmPresetSetup);
    TfrmPresetSetup* w = frmPresetSetup;
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lstAmpZones->count(), 96);

    AmpSettings->GetPresetSettings(Preset3)->AddMacroKeypress(1, false, 2, 14, false);
    size_t from = sim.state->lines.size();
    // The first line sent for choosing preset 3 here is "1EFF04FF", where the main window's button
    // sent "1EFF84FF".
    w->PresetRadios[Preset3]->click();
    Settle();
    EXPECT_EQ(sim.LinesSince(from).front(), QByteArray("1EFF04FF"));
    EXPECT_EQ(w->ctrlMacroList->topLevelItemCount(), 0);
    EXPECT_TRUE(w->optAlarmEnable->isEnabled());
    EXPECT_TRUE(w->lstAmpZones->isEnabled());
    EXPECT_FALSE(w->cmbDNDPreset->isEnabled());

    // The page preset disables the alarm and the zone list and enables the do-not-disturb choice.
    w->PresetRadios[PresetPagePreset]->click();
    Settle();
    EXPECT_FALSE(w->optAlarmEnable->isEnabled());
    EXPECT_FALSE(w->lstAmpZones->isEnabled());
    EXPECT_TRUE(w->cmbDNDPreset->isEnabled());
    EXPECT_EQ(w->lblDND->text(), QStringLiteral("\"Do not disturb\" for page contact 1"));

    // With Preset5 set as page preset 2, its label names page contact 2.
    AmpSettings->mPagePreset2 = Preset5;
    w->PresetRadios[Preset5]->click();
    Settle();
    EXPECT_EQ(w->lblDND->text(), QStringLiteral("\"Do not disturb\" for page contact 2"));

    // A preset change reported by the amplifier selects the item and sends nothing.
    from = sim.state->lines.size();
    // The amplifier reports preset 7. The radio follows, and no "1E" line is sent back.
    Inject(peers::SimAmplifier::Line(0x1E, 0xFF, {7, 0}));
    EXPECT_TRUE(w->PresetRadios[7]->isChecked());
    EXPECT_EQ(Count(from, "1E"), 0);

    // Closing returns the amplifiers to the default preset.
    from = sim.state->lines.size();
    // Closing sends exactly one return to "1EFF00FF" and checks radio 0.
    w->close();
    Settle();
    EXPECT_EQ(Count(from, "1EFF00FF"), 1);
    EXPECT_TRUE(w->PresetRadios[0]->isChecked());
}

TEST_F(ZcsMainWindow, PresetWindowZonesAndMacroNames) {
    Start(QStringLiteral("ttyS7"));
    WaitForAmplifier();
    form->btnPresetSetupClick();
    TfrmPresetSetup* w = frmPresetSetup;
    w->PresetRadios[Preset2]->click();
    Settle();
    // A set with all 96 zones, so "select all" reads fully checked.
    TZoneSet all;
    for (int z = 0; z < 96; ++z)
        all.Include(z);
    AmpSettings->GetCurrentPresetSettings()->SetEnabledZonesAmp(all);
    EXPECT_EQ(w->optSelectAllAmpZones->checkState(), Qt::Checked);
    const size_t from = sim.state->lines.size();
    // One "1BFF03" line goes out, and "select all" becomes partially checked.
    w->lstAmpZones->item(4)->setCheckState(Qt::Unchecked); // as a click on the item does
    Settle();
    EXPECT_EQ(Count(from, "1BFF03"), 1);
    EXPECT_EQ(w->optSelectAllAmpZones->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(AmpSettings->GetCurrentPresetSettings()->mEnabledZonesAmp.Contains(4));

    // Macro key names follow the keypad type.
    AmpSettings->GetCurrentPresetSettings()->AddMacroKeypress(1, false, 2, 14, false);
    // The same stored key 14 is named "Standby/Mute" under keypad type 2 and "Action 15" under
    // type 4. ShowMacro must run after each type change to refresh the list.
    w->SetKeypadType(2);
    w->ShowMacro();
    ASSERT_EQ(w->ctrlMacroList->topLevelItemCount(), 1);
    EXPECT_EQ(w->ctrlMacroList->topLevelItem(0)->text(0), QStringLiteral("Standby/Mute"));
    EXPECT_EQ(w->ctrlMacroList->topLevelItem(0)->text(1), QStringLiteral("2"));
    w->SetKeypadType(4);
    w->ShowMacro();
    EXPECT_EQ(w->ctrlMacroList->topLevelItem(0)->text(0), QStringLiteral("Action 15"));
    EXPECT_EQ(TfrmPresetSetup::KeyName(0, 19), QStringLiteral("Stop"));
    EXPECT_EQ(TfrmPresetSetup::KeyName(1, 40), QStringLiteral("40"));

    // Zone labels: amplifier and preamplifier parts.
    QStringList labels;
    // 96 empty labels. A tab splits a label into its amplifier and preamplifier parts, so
    // "Hall\tPorch" gives "3 Hall" and "3 Porch".
    for (int z = 0; z < 96; ++z)
        labels << QString();
    labels[3] = QStringLiteral("Hall\tPorch");
    labels[40] = QStringLiteral("Attic");
    w->LoadZoneLabels(labels);
    EXPECT_EQ(w->lstAmpZones->item(3)->text(), QStringLiteral("3 Hall"));
    EXPECT_EQ(w->lstPreampZones->item(3)->text(), QStringLiteral("3 Porch"));
    EXPECT_EQ(w->lstAmpZones->item(40)->text(), QStringLiteral("40 Attic"));
    // The preamplifier list holds 32 zones against the amplifier list's 96.
    EXPECT_EQ(w->lstPreampZones->count(), 32);
    EXPECT_EQ(w->ZonesSelectTabs->tabText(0), QStringLiteral("Zones")); // no preamplifier outputs
}

// Layout at the default size with long labels: nothing cut, the zone
// drop-down 10 rows high within the screen, "&" shown as itself.
TEST_F(ZcsMainWindow, LayoutShowsLongLabelsWholeAndKeepsTheDropDownOnTheScreen) {
    auto& amp = *sim.state->amp;
    const QString longZone = QStringLiteral("Kitchen and dining area");
    amp.SetZoneLabel(0, false, QStringLiteral("Living room"));
    amp.SetZoneLabel(1, false, longZone);
    amp.SetPresetName(2, QStringLiteral("Dinner & Drinks"));
    Start(QStringLiteral("ttyS7"), 1);
    WaitForAmplifier();
    Settle();
    // A null pixmap would mean the window has no icon.
    EXPECT_FALSE(form->windowIcon().pixmap(32, 32).isNull()) << "the window carries the program icon";
    const QString dir = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/zcs-layout-main-window.png")));

    // The combo face: "Zone" box, the label, the arrow.
    zcs::TZoneCombo* combo = form->cmbZone;
    QFont bold = combo->font();
    bold.setBold(true);
    // The combo face must fit the bold "Zone", 10 pixels, the longest label and 16 pixels for the
    // arrow.
    EXPECT_GE(combo->width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("Zone")) + 10 +
                                  QFontMetrics(combo->font()).horizontalAdvance(longZone) + 16);

    // Preset buttons show their whole caption, "&" doubled so that it shows.
    QPushButton* dinner = form->btnPreset[0];
    EXPECT_EQ(dinner->text(), QStringLiteral("Dinner && Drinks"));
    // Only visible buttons are checked; hidden ones take no place in the layout.
    for (QPushButton* b : form->btnPreset)
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }

    // The drop-down: below the combo, at most 10 rows, wide enough for the labels.
    while (combo->count() < 96)
        combo->addItem(QString::number(combo->count()));
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(testsupport::WaitFor([&] { return popup->isVisible(); }, 2000));
    const QRect avail = combo->screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(popup->frameGeometry()));
    // Rows of 32 pixels; 10 rows mean a 320-pixel viewport.
    const int rows = combo->view()->viewport()->height() / 32;
    EXPECT_EQ(rows, 10);
    QFont regular = combo->view()->font();
    // Measured at 10 points, the size the items are expected to use.
    regular.setPointSize(10);
    EXPECT_GE(combo->view()->viewport()->width(), QFontMetrics(regular).horizontalAdvance(longZone));
    EXPECT_GE(popup->width(), combo->PopupItemWidth());
    EXPECT_GT(popup->width(), combo->width() / 2);
    EXPECT_TRUE(popup->grab().save(dir + QStringLiteral("/zcs-layout-zone-dropdown.png")));
    // Closed before the preset window opens, so the popup does not cover it.
    combo->hidePopup();

    // The preset window: "&" shows as itself, zones in two columns without
    // sideways scrolling.
    form->btnPresetSetupClick();
    ASSERT_TRUE(frmPresetSetup);
    TfrmPresetSetup* w = frmPresetSetup;
    EXPECT_EQ(w->PresetRadios[2]->text(), QStringLiteral("Preset 1 \"Dinner && Drinks\""));
    w->ZonesSelectTabs->setCurrentWidget(w->AmpZonesSheet);
    Settle();
    QListWidget* list = w->lstAmpZones;
    ASSERT_GE(list->count(), 6);
    // Distinct left edges of the items. Exactly two means two columns.
    std::set<int> columns;
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        columns.insert(r.left());
        EXPECT_LE(r.left() + list->gridSize().width(), list->viewport()->width()) << i;
    }
    EXPECT_EQ(columns.size(), 2u);
    // A maximum of 0 means no sideways scrolling.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/zcs-layout-preset-window.png")));
}

} // namespace
