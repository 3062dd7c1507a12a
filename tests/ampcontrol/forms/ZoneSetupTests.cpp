// The zone setup window of the amplifier control program, opened from the main
// window that talks to the simulated amplifier over the link's serial path
// (the bus echoes every line).
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/MainFormWidgets.h"
#include "ampcontrol/forms/ZoneSetupFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/EventPump.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/peers/SimAmpLock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using zcs::InstallZoneSetup;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmSetup;

using namespace zcstest;
using platform::RegistryScope;
using platform::TRegistryKey;
using Lines = std::vector<QByteArray>;

namespace {

// Test fixture for the zone setup window. Each test drives a real main window against the
// simulated amplifier in `sim` and reads back the lines the program wrote. A test may call Start
// more than once if it calls Stop in between.
class ZoneSetupWindow : public ::testing::Test {
protected:
    // ClearOptions runs before ResetModel, and ResetModel clears the options again through
    // ResetProgramState. The order has no effect here; every test begins with no stored port or
    // zone.
    void SetUp() override {
        ClearOptions();
        ResetModel();
        InstallZoneSetup();
    }
    // Stop runs first so the main window and its setup window are gone before the hooks they use
    // are emptied. The input box answerer is reset so that a queued answer cannot carry over into
    // the next test.
    void TearDown() override {
        Stop();
        TAmpCtrlMainForm::Hooks().ShowZoneSetup = {};
        platform::SetInputBoxAnswerer({});
    }

    // ResetProgramState does not touch the per-source clip flags, so they are switched off here.
    // Without this, a clipping label from an earlier row or test could stay red.
    static void ResetModel() {
        ResetProgramState();
        for (int s = 0; s < SourceCount; ++s)
            AmpSettings->SetSourceClip(static_cast<TSource>(s), false);
    }

    // Starts the main window on a serial port with the amplifier `config`
    // serving it, waits until the amplifier is known and opens the setup window.
    TfrmSetup* Start(const peers::SimAmpConfig& config, int zone) {
        // Each Start replaces the amplifier in the shared link state, so a row of a table-driven
        // test never sees the previous row's zones.
        sim.state->amp = std::make_shared<peers::SimAmplifier>(config);
        // The lock exists only if a test set `lockCode` before calling Start. It is bound to this
        // amplifier with that code.
        if (lockCode) lock.emplace(*sim.state->amp, *lockCode);
        // The port and zone are written and flushed before the main window is constructed, so that
        // the window finds them when it starts. The zone is stored as decimal text.
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("ttyS7"));
        key.WriteString(QStringLiteral("Zone"), QString::number(zone));
        key.Flush();
        // The fixture owns this window until Stop deletes it.
        form = new TAmpCtrlMainForm;
        // A 2 ms poll interval lets device discovery finish well inside the wait below.
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        // The zone count is copied so the lambda does not hold a reference to `config`.
        const size_t zones = config.zones.size();
        // The amplifier counts as known only when exactly one is listed, it reports as many zones
        // as the config has, and its unit id is nonzero. This is EXPECT rather than ASSERT, so a
        // timeout still returns a window pointer, and callers check that pointer themselves.
        EXPECT_TRUE(testsupport::WaitFor(
            [zones] {
                return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == zones &&
                       Amplifiers[0].UnitID_32 != 0;
            },
            5000));
        // Settling before the setup window opens keeps the start-up traffic out of the lines that
        // later Sent calls count.
        Settle();
        // The first click opens the setup window, and ForOwner then looks up the window that
        // belongs to this form.
        form->btnSetupClick();
        TfrmSetup* w = TfrmSetup::ForOwner(form, false);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // The form is deleted first, and then pending deferred deletes are delivered so that objects
    // queued with deleteLater go too. The lock is released last because it is bound to the
    // amplifier, which the window was still talking to.
    void Stop() {
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
        lock.reset();
    }

    // Lets the amplifier's answers arrive until nothing moves for a moment.
    void Settle(int ms = 80) { SettleLink(*sim.state, ms); }

    // A line the amplifier sends by itself.
    void Inject(const QByteArray& line) {
        // On the serial path this queues the line in `pending`, which SettleLink waits on until it
        // is empty.
        InjectLine(form->mBusComms, *sim.state, line);
        Settle();
    }

    // Runs `action` and returns the lines the program wrote meanwhile.
    template <typename F> Lines Sent(F&& action) {
        // `from` marks how many lines existed before `action` ran. Settling afterwards makes
        // replies and follow-up lines count toward the result.
        const size_t from = sim.state->lines.size();
        action();
        Settle();
        return sim.LinesSince(from);
    }

    // The link state shared with the simulated transport. Its `lines` are what the program wrote,
    // and its `amp` is the device that answers.
    SimAmpScope sim;
    // Records every message box and answers it from a queue. The lock test queues Yes or No
    // through it.
    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
    // Set before Start to make the amplifier lockable with this code.
    std::optional<int> lockCode;
    // Present only while a lock code is in use, and reset in Stop.
    std::optional<peers::SimAmpLock> lock;
};

// Builds an amplifier config from its model byte and firmware version. Bytes below 0x84 get zones
// 0 to 3; higher bytes keep the config's own zone list. For example, 0x81 gives four zones and
// 0x84 leaves `zones` as it was.
peers::SimAmpConfig Model(uint8_t modelByte, uint8_t major, uint8_t minor, bool preamp = false) {
    peers::SimAmpConfig c;
    c.modelByte = modelByte;
    c.firmwareMajor = major;
    c.firmwareMinor = minor;
    c.preampOutputs = preamp;
    if (modelByte < 0x84) c.zones = {0, 1, 2, 3};
    return c;
}

// Moves each control in turn, checking the one line it writes and the text its label then shows.
TEST_F(ZoneSetupWindow, EachControlSendsItsPacketAndShowsTheModelValue) {
    TfrmSetup* w = Start(Model(0x84, 1, 9), 2);
    ASSERT_TRUE(w && w->isVisible());
    testsupport::SaveScreenshot(w, QStringLiteral("zone_setup_620MV"));

    struct Row {
        const char* what;
        std::function<void()> act;
        Lines lines;
        QLabel* label;
        const char* text;
    };
    // The bars run upside down for tone and gain. Bass set to -4 sends 04 and reads "4 dB", while
    // 6 sends FA (that is, -6) and reads "-6 dB". Delay sends the bar's value over 5: -100 goes
    // out as 14 (20) and reads 100 ms, and -37 goes out as 07 and reads 35 ms. Balance keeps its
    // sign. Source gains are sent on FF with their own source byte, which is not the source's
    // position: S1 goes as 05 and S4 as 03.
    const std::vector<Row> rows = {
        {"bass up", [&] { w->ctrlBass->setValue(-4); }, {"050204"}, w->lblBass, "4 dB"},
        {"bass down", [&] { w->ctrlBass->setValue(6); }, {"0502FA"}, w->lblBass, "-6 dB"},
        {"treble", [&] { w->ctrlTreble->setValue(-12); }, {"06020C"}, w->lblTreble, "12 dB"},
        {"zone gain", [&] { w->ctrlGain->setValue(3); }, {"4402FD"}, w->lblGain, "-3 dB"},
        {"delay", [&] { w->ctrlDelay->setValue(-100); }, {"310214"}, w->lblDelay, "100 ms"},
        {"delay between steps", [&] { w->ctrlDelay->setValue(-37); }, {"310207"}, w->lblDelay, "35 ms"},
        {"balance left", [&] { w->ctrlAmpBalance->setValue(-7); }, {"0702F9"}, w->lblAmpBalance, "7 dB L"},
        {"balance right", [&] { w->ctrlAmpBalance->setValue(20); }, {"070214"}, w->lblAmpBalance, "20 dB R"},
        {"balance centre", [&] { w->ctrlAmpBalance->setValue(0); }, {"070200"}, w->lblAmpBalance, "0 dB"},
        {"gain of S1",
         [&] { w->ctrlSourceGain[0]->setValue(-6); },
         {"32FF0506"},
         w->lblSourceGain[0],
         "6 dB"},
        {"gain of S3",
         [&] { w->ctrlSourceGain[2]->setValue(-1); },
         {"32FF0701"},
         w->lblSourceGain[2],
         "1 dB"},
        {"gain of S4",
         [&] { w->ctrlSourceGain[3]->setValue(-18); },
         {"32FF0312"},
         w->lblSourceGain[3],
         "18 dB"},
        {"gain of S5",
         [&] { w->ctrlSourceGain[4]->setValue(-2); },
         {"32FF0002"},
         w->lblSourceGain[4],
         "2 dB"},
        {"gain of S6",
         [&] { w->ctrlSourceGain[5]->setValue(-10); },
         {"32FF010A"},
         w->lblSourceGain[5],
         "10 dB"},
        {"loudness on", [&] { w->optLoudness->click(); }, {"0C0221"}, nullptr, nullptr},
        {"loudness off", [&] { w->optLoudness->click(); }, {"0C0220"}, nullptr, nullptr},
    };
    // The rows run in order and depend on each other. Loudness off undoes loudness on, and the
    // final model state checked below is whatever the last row of each kind left behind.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row must write exactly the listed line and nothing more.
        EXPECT_EQ(Sent(r.act), r.lines);
        if (r.label) {
            EXPECT_EQ(r.label->text(), QString::fromLatin1(r.text));
        }
    }
    // Between steps the bar settles on the value the model holds.
    EXPECT_EQ(w->ctrlDelay->value(), -35);

    // The amplifier applied what was sent.
    const peers::SimAmpZone z = sim.state->amp->Zone(0, 2);
    // FA is the bass of the "bass down" row, FD is the zone gain of -3, 7 is the 35 ms delay,
    // balance 0 comes from the centre row, and features 0x20 is loudness off.
    EXPECT_EQ(z.bass, 0xFA);
    EXPECT_EQ(z.treble, 12);
    EXPECT_EQ(z.gain, 0xFD);
    EXPECT_EQ(z.audioDelay, 7);
    EXPECT_EQ(z.amp.balance, 0);
    EXPECT_EQ(z.features, 0x20);
    // The S4 gain is stored positive (18) although its bar stood at -18.
    EXPECT_EQ(AmpSettings->GetSourceGain(S4), 18);

    // Through the user's own input too: one line step of the treble bar.
    EXPECT_EQ(Sent([&] { w->ctrlTreble->triggerAction(QAbstractSlider::SliderSingleStepAdd); }),
              Lines{"06020A"});
}

// Model 0x81 with preamplifier outputs, serving zone 1. The preamplifier balance goes out with
// 0x41 as its zone byte, where the amplifier balance uses the plain zone number.
TEST_F(ZoneSetupWindow, PreampModelSendsPreampBalanceAndAmpOnDrive) {
    TfrmSetup* w = Start(Model(0x81, 0, 0, true), 1); // VX4862: preamplifier outputs, play-sound flag
    ASSERT_TRUE(w);
    testsupport::SaveScreenshot(w, QStringLiteral("zone_setup_preamp"));
    EXPECT_EQ(Sent([&] { w->ctrlPreampBalance->setValue(5); }), Lines{"074105"});
    EXPECT_EQ(w->lblPreampBalance->text(), QStringLiteral("5 dB R"));
    // The amp-on-drive choice and loudness share one features byte. Button 1 gives B0, loudness
    // then gives B1, and button 0 gives A1, which is the value the amplifier is left holding.
    EXPECT_EQ(Sent([&] { w->AmpOnDriveGroup->button(1)->click(); }), Lines{"0C01B0"});
    EXPECT_EQ(w->AmpOnDriveIndex(), 1);
    EXPECT_EQ(Sent([&] { w->optLoudness->click(); }), Lines{"0C01B1"});
    EXPECT_EQ(Sent([&] { w->AmpOnDriveGroup->button(0)->click(); }), Lines{"0C01A1"});
    EXPECT_EQ(sim.state->amp->Zone(0, 1).features, 0xA1);
    EXPECT_EQ(sim.state->amp->Zone(0, 1).preamp.balance, 5);
}

// Injects lines as if the amplifier sent them on its own. Each line must move the controls without
// the program writing anything back.
TEST_F(ZoneSetupWindow, ReportsFromTheAmplifierMoveTheControlsAndSendNothing) {
    TfrmSetup* w = Start(Model(0x84, 1, 9), 2);
    ASSERT_TRUE(w);
    using peers::SimAmplifier;
    struct Row {
        const char* what;
        QByteArray line;
        std::function<void()> check;
    };
    // The rows run in order. "another zone's bass" relies on the bass of 3 set by the first row,
    // and the group rows first link zone 2 and then remove it.
    const std::vector<Row> rows = {
        {"bass", SimAmplifier::Line(0x05, 2, {0xFD}),
         [&] {
             EXPECT_EQ(w->ctrlBass->value(), 3);
             EXPECT_EQ(w->lblBass->text(), QStringLiteral("-3 dB"));
         }},
        {"treble", SimAmplifier::Line(0x06, 2, {5}), [&] { EXPECT_EQ(w->ctrlTreble->value(), -5); }},
        {"zone gain", SimAmplifier::Line(0x44, 2, {2}),
         [&] {
             EXPECT_EQ(w->ctrlGain->value(), -2);
             EXPECT_EQ(w->lblGain->text(), QStringLiteral("2 dB"));
         }},
        {"delay", SimAmplifier::Line(0x31, 2, {40}),
         [&] {
             EXPECT_EQ(w->ctrlDelay->value(), -200);
             EXPECT_EQ(w->lblDelay->text(), QStringLiteral("200 ms"));
         }},
        {"balance", SimAmplifier::Line(0x07, 2, {0xF6}),
         [&] {
             EXPECT_EQ(w->ctrlAmpBalance->value(), -10);
             EXPECT_EQ(w->lblAmpBalance->text(), QStringLiteral("10 dB L"));
         }},
        {"gain of S1", SimAmplifier::Line(0x32, 0xFF, {5, 4}),
         [&] {
             EXPECT_EQ(w->ctrlSourceGain[0]->value(), -4);
             EXPECT_EQ(w->lblSourceGain[0]->text(), QStringLiteral("4 dB"));
         }},
        {"gain of S6", SimAmplifier::Line(0x32, 0xFF, {1, 12}),
         [&] { EXPECT_EQ(w->ctrlSourceGain[5]->value(), -12); }},
        {"loudness", SimAmplifier::Line(0x0C, 2, {0x21}), [&] { EXPECT_TRUE(w->optLoudness->isChecked()); }},
        {"S2 clipping", SimAmplifier::Line(0x34, 0xFF, {1, 6}),
         [&] {
             EXPECT_TRUE(w->lblSourceGain[1]->autoFillBackground());
             EXPECT_EQ(w->lblSourceGain[1]->palette().color(QPalette::Window), QColor(Qt::red));
             EXPECT_EQ(w->lblSourceGain[1]->palette().color(QPalette::WindowText), QColor(Qt::white));
             EXPECT_FALSE(w->lblSourceGain[0]->autoFillBackground());
         }},
        {"S2 clip over", SimAmplifier::Line(0x34, 0xFF, {2, 6}),
         [&] {
             EXPECT_FALSE(w->lblSourceGain[1]->autoFillBackground());
             EXPECT_NE(w->lblSourceGain[1]->palette().color(QPalette::Window), QColor(Qt::red));
         }},
        {"zone group", SimAmplifier::Line(0x30, 0xFF, {0x07, 0, 1, 2, 3, 7, 8}),
         [&] {
             // The group list 0, 1, 2, 3, 7, 8 is shown with runs collapsed. Its leading byte 07
             // checks both the volume link and the standby link.
             EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: \n0..3, 7..8"));
             EXPECT_TRUE(w->optLinkVol->isChecked() && w->optLinkVol->isEnabled());
             EXPECT_TRUE(w->optLinkStdby->isChecked());
             EXPECT_TRUE(w->btnUnlinkZone->isEnabled());
         }},
        {"another zone's bass", SimAmplifier::Line(0x05, 3, {0x07}),
         [&] { EXPECT_EQ(w->ctrlBass->value(), 3); }},
        {"zone taken out of its group", SimAmplifier::Line(0x30, 0xFF, {0x00, 2}),
         [&] {
             EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: none"));
             EXPECT_FALSE(w->optLinkVol->isChecked() || w->optLinkVol->isEnabled());
             EXPECT_FALSE(w->btnUnlinkZone->isEnabled());
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Inject settles by itself, and Sent settles again. The list must stay empty because a
        // report must not be echoed back as a command.
        EXPECT_EQ(Sent([&] { Inject(r.line); }), Lines{});
        r.check();
    }
}

// While the main window is between BeginUpdate and EndUpdate, moving controls writes nothing and
// the model keeps its values.
TEST_F(ZoneSetupWindow, NothingIsSentWhileTheMainWindowIsBusy) {
    TfrmSetup* w = Start(Model(0x84, 1, 9), 2);
    ASSERT_TRUE(w);
    form->BeginUpdate();
    EXPECT_EQ(Sent([&] {
                  w->ctrlBass->setValue(-8);
                  w->ctrlSourceGain[0]->setValue(-8);
                  w->optLoudness->click();
              }),
              Lines{});
    // After EndUpdate the controls show the model again, so bass 0, gain 0 and loudness off are
    // restored over what was set.
    form->EndUpdate();
    // The controls went back to the model's values.
    EXPECT_EQ(w->ctrlBass->value(), 0);
    EXPECT_EQ(w->ctrlSourceGain[0]->value(), 0);
    EXPECT_FALSE(w->optLoudness->isChecked());
    EXPECT_EQ(AmpSettings->GetZoneSettings(2)->mBass, 0);
}

// One row per amplifier model. It checks which controls are enabled or visible for a zone served
// by that model.
TEST_F(ZoneSetupWindow, ControlsFollowTheModelsServingTheZone) {
    struct Row {
        const char* what;
        peers::SimAmpConfig config;
        bool preamp;
        int gains; // enabled source gains; 0: cut off
        bool delay;
        bool gain;
    };
    // The order matters for the width check. Every row with source gains comes before the rows
    // with none, so `wideWidth` is already set when a narrow row compares against it.
    const std::vector<Row> rows = {
        {"620MV", Model(0x84, 1, 9), false, 6, true, true},
        {"310M firmware 1.8", Model(0x86, 1, 8), false, 3, false, false},
        {"310M firmware 1.9", Model(0x86, 1, 9), false, 3, false, true},
        {"740M", Model(0x85, 2, 0), false, 6, true, false},
        {"VX4862", Model(0x81, 0, 0, true), true, 0, false, false},
        {"vx16e", Model(0x00, 0, 0), false, 0, false, false},
    };
    int wideWidth = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh model so the previous row's amplifier and clip flags are
        // gone. Stop at the end of the row deletes that row's window.
        ResetModel();
        TfrmSetup* w = Start(r.config, 1);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->ctrlPreampBalance->isEnabled(), r.preamp);
        EXPECT_EQ(w->lblPreampBalance->isEnabled(), r.preamp);
        EXPECT_EQ(w->optAmpOnDrive->isVisible(), r.preamp);
        EXPECT_EQ(w->lblBalance->text(),
                  r.preamp ? QStringLiteral("Amplifier / Preamplifier Balance") : QStringLiteral("Balance"));
        EXPECT_EQ(w->PanelSourceGains->isVisible(), r.gains > 0);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w->ctrlSourceGain[i]->isEnabled(), i < r.gains) << "source " << i + 1;
            EXPECT_EQ(w->lblSourceHeading[i]->isEnabled(), i < r.gains) << "source " << i + 1;
        }
        EXPECT_EQ(w->ctrlDelay->isEnabled(), r.delay);
        EXPECT_EQ(w->lblDelay->isEnabled(), r.delay);
        EXPECT_EQ(w->ctrlGain->isEnabled(), r.gain);
        EXPECT_EQ(w->lblGain->isEnabled(), r.gain);
        // Cut-off source gains make the window narrower.
        if (r.gains > 0) wideWidth = std::max(wideWidth, w->width());
        // With zero gains the window must be narrower than the widest one seen so far. If this row
        // came first, `wideWidth` would still be 0 and the check would fail.
        if (r.gains == 0) {
            EXPECT_LT(w->width(), wideWidth);
        }
        Stop();
    }
}

// A silent amplifier lets the setup window open before any device is known. That is why Start,
// which waits for the amplifier, is not used here.
TEST_F(ZoneSetupWindow, LayoutFollowsAnAmplifierFoundAfterTheWindowOpened) {
    // No amplifier answers yet: the window offers only what every zone has.
    sim.state->silent = true;
    // Only the port is written. No zone is stored, so the main window starts on whatever zone it
    // picks by default.
    TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
    key.WriteString(QStringLiteral("Port"), QStringLiteral("ttyS7"));
    key.Flush();
    form = new TAmpCtrlMainForm;
    form->PollZonesForDevicesTimer.setInterval(2);
    form->show();
    form->btnSetupClick();
    TfrmSetup* w = TfrmSetup::ForOwner(form, false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PanelSourceGains->isVisible());
    EXPECT_FALSE(w->ctrlDelay->isEnabled());
    EXPECT_FALSE(w->ctrlGain->isEnabled());
    // This width is compared after discovery, when the source gain panel has appeared.
    const int narrow = w->width();

    // The 620MV's extended information arrives: its controls appear.
    sim.state->silent = false;
    // Polling restarts once the amplifier answers again. The window is already open, so it must
    // rebuild its layout when the device becomes known.
    form->StartDevicePolling();
    ASSERT_TRUE(
        testsupport::WaitFor([] { return !Amplifiers.empty() && Amplifiers[0].UnitID_32 != 0; }, 5000));
    Settle();
    EXPECT_TRUE(w->PanelSourceGains->isVisible());
    EXPECT_TRUE(w->ctrlSourceGain[5]->isEnabled());
    EXPECT_TRUE(w->ctrlDelay->isEnabled());
    EXPECT_TRUE(w->ctrlGain->isEnabled());
    EXPECT_GT(w->width(), narrow);
}

// With lock code 1234, locking asks a Yes/No question first, while unlocking asks only for the
// code.
TEST_F(ZoneSetupWindow, LockAsksFirstAndUnlockTakesOnlyACode) {
    lockCode = 1234;
    TfrmSetup* w = Start(Model(0x84, 1, 9), 2);
    ASSERT_TRUE(w);

    // No: nothing sent, the box goes back.
    boxes.QueueAnswer(platform::MB_NO);
    // With No, nothing is written and the checkbox returns to unchecked.
    EXPECT_EQ(Sent([&] { w->optSettingsLocked->click(); }), Lines{});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Lock settings"));
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("Are you sure you want to lock the settings on this "
                             "amplifier?\n\nA numeric code is required to unlock again."));
    EXPECT_EQ(boxes.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_FALSE(w->optSettingsLocked->isChecked());

    // Yes: the amplifier locks and reports it.
    boxes.QueueAnswer(platform::MB_YES);
    // The code 1234 travels as the bytes 12 34.
    EXPECT_EQ(Sent([&] { w->optSettingsLocked->click(); }), Lines{"42FF123401"});
    EXPECT_TRUE(lock->Locked());
    EXPECT_TRUE(w->optSettingsLocked->isChecked());
    EXPECT_TRUE(Amplifiers[0].locked);

    struct Row {
        const char* what;
        std::optional<QString> answer; // nullopt: Cancel
        Lines lines;
        bool lockedAfter;
    };
    // Codes that are not numbers, are empty, are negative, or are 10000 are refused before
    // anything is sent. Only 42 and " 1234 " reach the amplifier. The surrounding spaces are
    // dropped, and each code goes out as four digits: 42 becomes 00 00 04 02 and 1234 becomes 01
    // 02 03 04.
    const std::vector<Row> rows = {
        {"cancel", std::nullopt, {}, true},
        {"not a number", QStringLiteral("12a"), {}, true},
        {"empty", QString(), {}, true},
        {"negative", QStringLiteral("-5"), {}, true},
        {"too large", QStringLiteral("10000"), {}, true},
        // The amplifier refuses a wrong code and reports that it stays locked.
        {"wrong code", QStringLiteral("42"), {"42FF12340200000402"}, true},
        {"right code", QStringLiteral(" 1234 "), {"42FF12340201020304"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh answerer for each row. The check on its requests then shows exactly one code
        // prompt per click.
        platform::RecordingInputAnswerer input;
        if (r.answer)
            input.QueueAnswer(*r.answer);
        else
            input.QueueCancel();
        EXPECT_EQ(Sent([&] { w->optSettingsLocked->click(); }), r.lines);
        ASSERT_EQ(input.Requests().size(), 1u);
        EXPECT_EQ(input.Requests()[0].caption, QStringLiteral("Unlock settings"));
        EXPECT_EQ(input.Requests()[0].prompt,
                  QStringLiteral("Enter the numeric code to unlock the settings:"));
        EXPECT_EQ(w->optSettingsLocked->isChecked(), r.lockedAfter);
        EXPECT_EQ(lock->Locked(), r.lockedAfter);
    }
    // Only the "wrong code" row reached the amplifier with a bad code.
    EXPECT_EQ(lock->Refused(), 1);
    EXPECT_EQ(LockCode, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Links zones to the selected zone 2 and unlinks them again, checking the group line written each
// time.
TEST_F(ZoneSetupWindow, LinkingAndUnlinkingZonesSendsTheGroup) {
    TfrmSetup* w = Start(Model(0x84, 1, 9), 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: none"));
    EXPECT_FALSE(w->btnUnlinkZone->isEnabled());
    EXPECT_FALSE(w->optLinkVol->isEnabled());

    // "Link zone" offers all 96 zones; choosing the selected zone does nothing.
    w->btnLinkZoneClick();
    ASSERT_EQ(w->PopupZoneItems().size(), 96);
    EXPECT_EQ(w->PopupZoneItems()[95]->text(), QStringLiteral("95"));
    // Item 2 is the selected zone itself, so picking it writes nothing.
    EXPECT_EQ(Sent([&] { w->PopupZoneItems()[2]->trigger(); }), Lines{});

    // Zone 5 with zone 2 in no group: the first free group becomes {2, 5}
    // with the sources linked.
    w->btnLinkZoneClick();
    const Lines linked = Sent([&] { w->PopupZoneItems()[5]->trigger(); });
    // The group goes out with leading byte 01 (sources linked) and the members 2 and 5.
    EXPECT_EQ(linked, (Lines{"30FF010205", "0F020501", "030205", "030205"}));
    const TZoneGroup* g = AmpSettings->FindZoneGroup(2);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->mZones.Contains(5));
    EXPECT_TRUE(g->mLinkSource);
    EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: \n2, 5"));
    EXPECT_TRUE(w->optLinkVol->isEnabled() && !w->optLinkVol->isChecked());
    EXPECT_TRUE(w->btnUnlinkZone->isEnabled());

    // Linking the volume sends the group with the volume settings of the zone.
    const Lines volume = Sent([&] { w->optLinkVol->click(); });
    // The preamplifier values became known when the group brought zone 5 into line.
    EXPECT_EQ(volume, (Lines{"30FF030205", "0F020503", "030205", "030205", "1D0280", "040228", "044200",
                             "020201", "024201"}));
    EXPECT_TRUE(AmpSettings->FindZoneGroup(2)->mLinkVolume);
    EXPECT_EQ(AmpSettings->GetZoneSettings(5)->mVolumeAmp, 40);

    // A third zone joins the group.
    w->btnLinkZoneClick();
    const Lines third = Sent([&] { w->PopupZoneItems()[3]->trigger(); });
    ASSERT_FALSE(third.empty());
    // Members are sent in ascending order, 2, 3, 5, whatever order they joined in.
    EXPECT_EQ(third[0], QByteArray("30FF03020305"));
    EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: \n2..3, 5"));

    // "Unlink zone" offers the members; removing one sends the rest of the group.
    w->btnUnlinkZoneClick();
    // The unlink menu lists only the three members, in ascending order, and each item carries its
    // zone number as data.
    ASSERT_EQ(w->PopupZoneItems().size(), 3);
    EXPECT_EQ(w->PopupZoneItems()[2]->data().toInt(), 5);
    EXPECT_EQ(Sent([&] { w->PopupZoneItems()[2]->trigger(); }), (Lines{"30FF030203", "0F020303"}));
    EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: \n2..3"));

    // Removing the selected zone dissolves the pair: zone 2 is in no group.
    w->btnUnlinkZoneClick();
    // Removing zone 2, the selected zone, from the pair {2, 3} writes a group line with leading
    // byte 00 and only zone 2. Zone 3 is left in no group as well.
    EXPECT_EQ(Sent([&] { w->PopupZoneItems()[0]->trigger(); }), (Lines{"30FF0002", "0F02FF"}));
    EXPECT_EQ(w->lblZones->text(), QStringLiteral("Linked zones: none"));
    EXPECT_FALSE(w->optLinkVol->isEnabled());
    EXPECT_FALSE(w->optLinkVol->isChecked());
    EXPECT_EQ(AmpSettings->FindZoneGroup(3), nullptr);
}

// The setup window opens just below the Setup button. It follows the owner's zone, is reused on
// later clicks, and dies with its owner.
TEST_F(ZoneSetupWindow, FollowsTheOwnersZoneAndTheSetupButton) {
    peers::SimAmpConfig config = Model(0x84, 1, 9);
    TfrmSetup* w = Start(config, 2);
    ASSERT_TRUE(w);
    // The window's top-left must sit 2 pixels below the button's bottom edge.
    const QPoint below = form->btnSetup->mapToGlobal(QPoint(0, form->btnSetup->height() + 2));
    EXPECT_EQ(w->pos(), below);

    peers::SimAmpZone z3;
    z3.bass = 0xFA;
    z3.amp.balance = 3;
    // Zone 3 is changed only inside the simulator. The window can show these values only if
    // switching zone fetches them from the amplifier.
    sim.state->amp->SetZone(0, 3, z3);
    form->cmbZone->setCurrentIndex(3);
    Settle();
    // Bass FA (-6) shows as bar value 6 and the text "-6 dB"; balance 3 shows as "3 dB R".
    EXPECT_EQ(w->ctrlBass->value(), 6);
    EXPECT_EQ(w->lblBass->text(), QStringLiteral("-6 dB"));
    EXPECT_EQ(w->lblAmpBalance->text(), QStringLiteral("3 dB R"));
    // After the switch, commands carry zone 3 rather than zone 2.
    EXPECT_EQ(Sent([&] { w->ctrlTreble->setValue(-2); }), Lines{"060302"});

    // Later clicks hide and show the same window.
    form->btnSetupClick();
    EXPECT_FALSE(w->isVisible());
    form->btnSetupClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(TfrmSetup::ForOwner(form, false), w);

    // A further main window gets a window of its own for its own zone.
    TAmpCtrlMainForm* second = form->CreateZoneWindow();
    ASSERT_NE(second, nullptr);
    second->SetZone(4);
    Settle();
    second->btnSetupClick();
    TfrmSetup* w2 = TfrmSetup::ForOwner(second, false);
    ASSERT_NE(w2, nullptr);
    EXPECT_NE(w2, w);
    EXPECT_EQ(Sent([&] { w2->ctrlBass->setValue(-2); }), Lines{"050402"});
    // The QPointer turns null only if deleting the owner also destroyed its setup window.
    QPointer<TfrmSetup> gone = w2;
    delete second;
    EXPECT_TRUE(gone.isNull());
}

} // namespace
