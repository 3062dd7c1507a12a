// The on-screen keypads on the main window's link, against the simulated
// amplifier (serial link: the bus echoes every line), with the amplifier's
// keypad banks from its extension.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/PresetSetupFrm.h"
#include "ampcontrol/forms/keypads/KeypadFrm.h"
#include "ampcontrol/forms/keypads/KeypadParts.h"
#include "ampcontrol/forms/keypads/KeypadWindows.h"
#include "ampcontrol/forms/keypads/PSLFrm.h"
#include "ampcontrol/forms/keypads/VX_PNBFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/ampcontrol/forms/SimAmpTransport.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/peers/SimAmpKeypadBanks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using zcs::frmPresetSetup;
using zcs::InstallKeypadWindows;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmKeypad;
using zcs::TfrmPresetSetup;
using zcs::TfrmPSL;
using zcs::TfrmVX_PNB;
using zcs::TKeypadKey;
using zcs::TKeypadWindow;

using namespace zcstest;
using platform::RegistryScope;
using platform::TRegistryKey;

namespace {

using Lines = std::vector<QByteArray>;

enum Which { VX_PNB = 0, PSLm = 1, PSL = 2 };

class ZcsKeypads : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("ttyS7"));
        key.WriteString(QStringLiteral("Zone"), QStringLiteral("0"));
        key.Flush();
        InstallKeypadWindows();
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        if (frmPresetSetup) delete frmPresetSetup.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
        TAmpCtrlMainForm::Hooks().OpenKeypad = {};
    }

    // The main window on zone 0 with the amplifier found on all its zones.
    void Start() {
        form = new TAmpCtrlMainForm;
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        ASSERT_TRUE(testsupport::WaitFor(
            [] {
                return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6 &&
                       Amplifiers[0].UnitID_32 != 0;
            },
            5000));
        Settle();
    }

    // Lets the answers arrive until nothing moves for a moment.
    void Settle(int ms = 150) { SettleLink(*sim.state, ms); }

    // Opens a keypad through the main window's menu.
    template <typename T> T* Open(Which which) {
        const QList<T*> before = form->findChildren<T*>();
        form->mnuKeypadWindow->actions().at(which)->trigger();
        for (T* w : form->findChildren<T*>())
            if (!before.contains(w)) {
                Settle();
                return w;
            }
        return nullptr;
    }

    // A line the amplifier sends by itself.
    void Inject(const QByteArray& line) {
        InjectLine(form->mBusComms, *sim.state, line);
        Settle();
    }

    // Lines the program wrote for one press and release (nothing else runs in between).
    Lines Press(QWidget* key, uint32_t holdMs = 0) {
        const size_t from = sim.state->lines.size();
        platform::ManualClock clock(50000);
        QTest::mousePress(key, Qt::LeftButton, {}, QPoint(5, 5));
        clock.Advance(holdMs);
        QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(5, 5));
        return sim.LinesSince(from);
    }

    static void SetFunctionName(int zone, int key, int bank, const QString& name) {
        TRegistryKey reg(
            RegistryScope::CurrentUser,
            QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Zone%1\\Key%2\\Bank%3").arg(zone).arg(key).arg(bank));
        reg.WriteString(QStringLiteral("FunctionNames"), name);
        reg.Flush();
    }

    SimAmpScope sim;
    peers::SimAmpKeypadBanks banks{*sim.state->amp};
    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
};

// Lamp colour of a bank key of the button keypad (the innermost part of the LED).
QColor Led(TfrmVX_PNB* w, int bank) {
    return w->BankKey(bank - 1)->pixmap().toImage().pixelColor(8, 14);
}
const QColor LedLit(0x88, 0x98, 0xFF);
const QColor LedDark(0xE0, 0xE0, 0xF0);

// Dark pixels in the label area of a bank key: the label is drawn.
int LabelInk(TfrmVX_PNB* w, int bank) {
    const QImage img = w->BankKey(bank - 1)->pixmap().toImage();
    int n = 0;
    for (int y = 5; y < 22; ++y)
        for (int x = 13; x < 51; ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

bool LampOn(TfrmKeypad* w, int bank) {
    return w->BankImage(bank)->pixmap().toImage() == w->mLEDon.toImage();
}

// ---------------------------------------------------------------------------

TEST_F(ZcsKeypads, EveryKeySendsItsKeypressAndTheRelease) {
    Start();
    auto* vx = Open<TfrmVX_PNB>(VX_PNB);
    auto* psl = Open<TfrmPSL>(PSLm);
    auto* old = Open<TfrmKeypad>(PSL);
    ASSERT_TRUE(vx && psl && old);
    EXPECT_EQ(vx->windowTitle(), QStringLiteral("VX-PNB"));
    EXPECT_EQ(psl->windowTitle(), QStringLiteral("PSLm"));
    EXPECT_EQ(old->windowTitle(), QStringLiteral("Keypad"));
    // Start zones and repeat counts.
    EXPECT_EQ(vx->GetZone(), 1);
    EXPECT_EQ(vx->txtRepeats->text(), QStringLiteral("0"));
    EXPECT_EQ(psl->GetZone(), 1);
    EXPECT_EQ(psl->txtRepeats->text(), QStringLiteral("4"));
    EXPECT_EQ(old->GetZone(), 0);
    EXPECT_EQ(old->txtRepeats->text(), QStringLiteral("4"));
    EXPECT_EQ(old->optPreampZone, nullptr);

    // Each key by its name, with the key number it puts on the bus.
    struct Key {
        Which which;
        const char* name;
        int tag;
    };
    const Key keys[] = {
        {VX_PNB, "Bank0Key", 0},    {VX_PNB, "Bank1Key", 1},      {VX_PNB, "Bank2Key", 2},
        {VX_PNB, "Bank3Key", 3},    {VX_PNB, "Bank4Key", 4},      {VX_PNB, "Bank5Key", 5},
        {VX_PNB, "VolUpKey", 8},    {VX_PNB, "VolDownKey", 12},   {VX_PNB, "StandbyKey", 14},
        {VX_PNB, "Digit5Key", 16},  {VX_PNB, "Digit4Key", 17},    {VX_PNB, "Digit3Key", 18},
        {VX_PNB, "Digit2Key", 19},  {VX_PNB, "Digit1Key", 20},    {VX_PNB, "SkipKey", 21},
        {VX_PNB, "StopKey", 22},    {VX_PNB, "PlayKey", 23},      {VX_PNB, "Digit0Key", 24},
        {VX_PNB, "Digit9Key", 25},  {VX_PNB, "Digit8Key", 26},    {VX_PNB, "Digit7Key", 27},
        {VX_PNB, "Digit6Key", 28},  {VX_PNB, "TrackDownKey", 29}, {VX_PNB, "PauseKey", 30},
        {VX_PNB, "TrackUpKey", 31}, {PSLm, "imgVolDown", 0},      {PSLm, "imgVolUp", 1},
        {PSLm, "imgDVD", 2},        {PSLm, "imgAux", 3},          {PSLm, "imgMCD", 4},
        {PSLm, "imgDMS", 5},        {PSLm, "imgTuner", 6},        {PSLm, "imgCD", 7},
        {PSLm, "imgPlay", 8},       {PSLm, "imgFF", 9},           {PSLm, "imgPower", 10},
        {PSLm, "imgDown", 11},      {PSLm, "imgUp", 12},          {PSLm, "imgMute", 13},
        {PSLm, "imgRew", 14},       {PSLm, "imgStop", 15},        {PSLm, "img1", 16},
        {PSLm, "img4", 17},         {PSLm, "img7", 18},           {PSLm, "imgDigitSelect", 19},
        {PSLm, "imgDisc", 20},      {PSLm, "imgSelect", 21},      {PSLm, "imgGroup", 22},
        {PSLm, "imgRandom", 23},    {PSLm, "img2", 24},           {PSLm, "img5", 25},
        {PSLm, "img8", 26},         {PSLm, "img0", 27},           {PSLm, "img3", 28},
        {PSLm, "img6", 29},         {PSLm, "img9", 30},           {PSLm, "imgAV", 31},
        {PSL, "btnAux", 1},         {PSL, "btnTuner", 2},         {PSL, "btnCDSel", 3},
        {PSL, "btnCD", 4},          {PSL, "btnVolUp", 5},         {PSL, "btnUp", 6},
        {PSL, "btnRandom", 7},      {PSL, "btnPlay", 8},          {PSL, "btnPower", 9},
        {PSL, "btnNext", 10},       {PSL, "btnPrev", 11},         {PSL, "btnDiscSkip", 12},
        {PSL, "btnMute", 13},       {PSL, "btnFF", 14},           {PSL, "btnRew", 15},
        {PSL, "btnPause", 16},      {PSL, "btnVolDown", 17},      {PSL, "btnDown", 18},
        {PSL, "btnBand", 19},       {PSL, "btnStop", 20},
    };
    // Repeats 3; the two newer keypads address the preamplifier output of zone 1.
    vx->optPreampZone->setChecked(true);
    psl->optPreampZone->setChecked(true);
    for (TKeypadWindow* w : std::initializer_list<TKeypadWindow*>{vx, psl, old})
        w->txtRepeats->setText(QStringLiteral("3"));
    const TKeypadWindow* windows[] = {vx, psl, old};
    const QByteArray zoneBytes[] = {"41", "41", "00"};
    const QByteArray releases[] = {"FF", "FF", "00"};
    int count[3] = {};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        QWidget* key = windows[k.which]->findChild<QWidget*>(QString::fromLatin1(k.name));
        ASSERT_NE(key, nullptr);
        ++count[k.which];
        EXPECT_EQ(Press(key), (Lines{"0B" + zoneBytes[k.which] + Hex({3 * 32 + k.tag}),
                                     "0B" + zoneBytes[k.which] + releases[k.which]}));
    }
    // No key is left out of the table.
    EXPECT_EQ(count[VX_PNB], int(vx->findChildren<TKeypadKey*>().size()));
    EXPECT_EQ(count[PSLm], int(psl->findChildren<TKeypadKey*>().size()));
    EXPECT_EQ(count[PSL], 20);

    // Bytes at the top of the range: key 31 with 7 repeats would be the release byte.
    struct Edge {
        TKeypadWindow* window;
        const char* name;
        bool preamp;
        QByteArray line;
    };
    const Edge edges[] = {
        {vx, "TrackUpKey", false, "0B01DF"}, {vx, "PauseKey", false, "0B01FE"},
        {vx, "TrackUpKey", true, "0B41DF"},  {psl, "imgAV", false, "0B01DF"},
        {psl, "img9", false, "0B01FE"},      {old, "btnStop", false, "0B00F4"},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        e.window->txtRepeats->setText(QStringLiteral("7"));
        if (e.window->optPreampZone) e.window->optPreampZone->setChecked(e.preamp);
        const Lines sent = Press(e.window->findChild<QWidget*>(QString::fromLatin1(e.name)));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], e.line);
    }

    // Closing frees the window, which leaves the link.
    const auto users = form->mBusComms->mUsers.size();
    old->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->mBusComms->mUsers.size(), users - 1);
    EXPECT_TRUE(form->findChildren<TfrmKeypad*>().isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ZcsKeypads, RepeatCountOutsideTheRangeNeverReachesTheKeypress) {
    Start();
    auto* w = Open<TfrmPSL>(PSLm);
    ASSERT_TRUE(w);
    w->RepeatsUpDown->DownButton->click(); // 4 -> 3
    EXPECT_EQ(w->txtRepeats->text(), QStringLiteral("3"));
    QWidget* volUp = w->Key(1);

    // Typed but not left (a key click does not leave the edit): the up-down's count goes out.
    for (const char* typed : {"8", "9", "-1", "255", "x", "", "3.5", "0x2"}) {
        SCOPED_TRACE(typed);
        w->txtRepeats->setText(QString::fromLatin1(typed));
        EXPECT_EQ(Press(volUp), (Lines{"0B01" + Hex({3 * 32 + 1}), "0B01FF"}));
        EXPECT_EQ(w->txtRepeats->text(), QStringLiteral("3"));
    }
    // Leaving the edit corrects it as well.
    w->txtRepeats->setFocus();
    w->txtRepeats->setText(QStringLiteral("12"));
    QTest::keyClick(w->txtRepeats, Qt::Key_Return);
    EXPECT_EQ(w->txtRepeats->text(), QStringLiteral("3"));
    // A count within the range is taken and moves the up-down.
    w->txtRepeats->setText(QStringLiteral(" 5"));
    EXPECT_EQ(Press(volUp), (Lines{"0B01" + Hex({5 * 32 + 1}), "0B01FF"}));
    EXPECT_EQ(w->RepeatsUpDown->Position(), 5);
    // The up-down stops at its ends.
    for (int i = 0; i < 4; ++i)
        w->RepeatsUpDown->UpButton->click();
    EXPECT_EQ(w->txtRepeats->text(), QStringLiteral("7"));
}

TEST_F(ZcsKeypads, PressesAreRecordedIntoTheCurrentPresetsMacro) {
    Start();
    form->btnPresetSetupClick();
    ASSERT_TRUE(frmPresetSetup);
    TfrmPresetSetup* presets = frmPresetSetup;
    presets->PresetRadios[Preset3]->click();
    Settle();
    TPresetSettings* p3 = AmpSettings->GetPresetSettings(Preset3);
    // The amplifier reports the macro it played when the preset was loaded.
    Inject(peers::SimAmplifier::Line(0x1F, 0x02, {0x45}));
    ASSERT_EQ(p3->mMacro.size(), 1u);

    auto* vx = Open<TfrmVX_PNB>(VX_PNB);
    auto* psl = Open<TfrmPSL>(PSLm);
    auto* old = Open<TfrmKeypad>(PSL);
    ASSERT_TRUE(vx && psl && old);

    // The first press of a recording replaces the macro the amplifier reported.
    vx->txtRepeats->setText(QStringLiteral("2"));
    Press(vx->findChild<QWidget*>(QStringLiteral("VolUpKey")));
    ASSERT_EQ(p3->mMacro.size(), 1u);
    EXPECT_EQ(p3->mMacro[0].Zone, 1);
    EXPECT_FALSE(p3->mMacro[0].PreampZone);
    EXPECT_EQ(p3->mMacro[0].Key, 8);
    EXPECT_EQ(p3->mMacro[0].Repeats, 2);
    EXPECT_EQ(presets->GetKeypadType(), 2);
    ASSERT_EQ(presets->ctrlMacroList->topLevelItemCount(), 1);
    EXPECT_EQ(presets->ctrlMacroList->topLevelItem(0)->text(0), QStringLiteral("Volume Up"));
    EXPECT_EQ(presets->ctrlMacroList->topLevelItem(0)->text(1), QStringLiteral("2"));

    // Following presses append, with the preamplifier flag; the list follows the keypad type.
    psl->optPreampZone->setChecked(true);
    Press(psl->Key(8));
    ASSERT_EQ(p3->mMacro.size(), 2u);
    EXPECT_TRUE(p3->mMacro[1].PreampZone);
    EXPECT_EQ(p3->mMacro[1].Key, 8);
    EXPECT_EQ(p3->mMacro[1].Repeats, 4);
    EXPECT_EQ(presets->GetKeypadType(), 1);
    ASSERT_EQ(presets->ctrlMacroList->topLevelItemCount(), 2);
    EXPECT_EQ(presets->ctrlMacroList->topLevelItem(1)->text(0), QStringLiteral("Play"));
    EXPECT_EQ(presets->ctrlMacroList->topLevelItem(1)->text(1), QStringLiteral("4"));

    // Key 31 with 7 repeats is recorded as it was sent, so the macro never plays the release byte.
    vx->txtRepeats->setText(QStringLiteral("7"));
    Press(vx->findChild<QWidget*>(QStringLiteral("TrackUpKey")));
    ASSERT_EQ(p3->mMacro.size(), 3u);
    EXPECT_EQ(p3->mMacro[2].Repeats, 6);

    // The older keypad records nothing.
    Press(old->Key(8));
    EXPECT_EQ(p3->mMacro.size(), 3u);

    // The default preset keeps no macro.
    presets->PresetRadios[PresetDefault]->click();
    Settle();
    Press(vx->findChild<QWidget*>(QStringLiteral("VolUpKey")));
    EXPECT_TRUE(AmpSettings->GetPresetSettings(PresetDefault)->mMacro.empty());
    EXPECT_EQ(p3->mMacro.size(), 3u);
}

TEST_F(ZcsKeypads, ButtonKeypadFollowsTheBankReportsAndIgnoresBadOnes) {
    banks.SetBank(1, 2, 1); // bank 3: S6
    Start();
    size_t from = sim.state->lines.size();
    auto* w = Open<TfrmVX_PNB>(VX_PNB);
    ASSERT_TRUE(w);
    // The window asks its zone for the amplifier, then that amplifier for the banks.
    const Lines asked = sim.LinesSince(from);
    EXPECT_NE(std::find(asked.begin(), asked.end(), QByteArray("1401")), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), QByteArray("21011234")), asked.end());
    EXPECT_EQ(w->mSerialNumber, 0x1234);
    const TSource expected[6] = {S1, S2, S6, S4, S5, SourceUnknown};
    for (int b = 1; b <= 6; ++b)
        EXPECT_EQ(w->BankSource(b), expected[b - 1]) << "bank " << b;

    // Labels of the zone; the bank of the zone's source lights.
    QStringList labels;
    for (int s = 0; s < 19; ++s)
        labels << QStringLiteral("Source %1").arg(s);
    w->SetKeypadSourceLabels(labels);
    Inject(peers::SimAmplifier::Line(0x03, 0x01, {S2}));
    EXPECT_EQ(w->GetSource(), S2);
    EXPECT_EQ(w->SelectedBank(), 2);
    EXPECT_EQ(Led(w, 2), LedLit);
    EXPECT_EQ(Led(w, 1), LedDark);
    EXPECT_GT(LabelInk(w, 1), 0);
    EXPECT_EQ(LabelInk(w, 6), 0); // no source, no label

    // Reports that name no bank of this keypad, or another zone, change nothing.
    const QImage keys[2] = {w->BankKey(1)->pixmap().toImage(), w->BankKey(5)->pixmap().toImage()};
    const auto assignments = w->BankSourceAssignments;
    for (const QByteArray& bad : {
             peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0x36}), // bank nibble 6
             peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0x0F}), // bank nibble 15
             peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0xFA}),
             peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34}),       // too short
             peers::SimAmplifier::Line(0x13, 0x02, {0x12, 0x34, 0x31}), // another zone's keypad
         }) {
        SCOPED_TRACE(bad.toStdString());
        Inject(bad);
        EXPECT_EQ(w->BankSourceAssignments, assignments);
        EXPECT_EQ(w->SelectedBank(), 2);
        EXPECT_EQ(w->GetSource(), S2);
        EXPECT_EQ(w->mSerialNumber, 0x1234);
        EXPECT_EQ(w->BankKey(1)->pixmap().toImage(), keys[0]);
        EXPECT_EQ(w->BankKey(5)->pixmap().toImage(), keys[1]);
    }

    // Source 15 clears a bank; a report that takes the current source away leaves no bank lit.
    Inject(peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0xF2}));
    EXPECT_EQ(w->BankSource(3), SourceUnknown);
    Inject(peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0x71})); // bank 2: S3
    EXPECT_EQ(w->BankSource(2), S3);
    EXPECT_EQ(w->SelectedBank(), 0);
    EXPECT_EQ(Led(w, 2), LedDark);
    // Assigned again, the bank of the current source lights again.
    Inject(peers::SimAmplifier::Line(0x13, 0x01, {0x12, 0x34, 0x65})); // bank 6: S2
    EXPECT_EQ(w->SelectedBank(), 6);
    EXPECT_EQ(Led(w, 6), LedLit);

    // The keypad record of another zone is not this keypad's.
    from = sim.state->lines.size();
    Inject(peers::SimAmplifier::Line(0x94, 0x02, {1, 23, 0x84, 0x56, 0x78}));
    EXPECT_EQ(w->mSerialNumber, 0x1234);
    EXPECT_EQ(w->BankSource(6), S2);
    for (const QByteArray& l : sim.LinesSince(from))
        EXPECT_FALSE(l.startsWith("21")) << l.toStdString();

    // A bank key pressed lights its bank.
    Press(w->BankKey(3));
    EXPECT_EQ(w->SelectedBank(), 4);
    EXPECT_EQ(Led(w, 4), LedLit);
    EXPECT_EQ(Led(w, 6), LedDark);

    // Choosing another zone asks again.
    from = sim.state->lines.size();
    w->cmbZone->setCurrentIndex(3);
    w->cmbZoneChange();
    Settle();
    const Lines again = sim.LinesSince(from);
    EXPECT_NE(std::find(again.begin(), again.end(), QByteArray("1403")), again.end());
    EXPECT_NE(std::find(again.begin(), again.end(), QByteArray("21031234")), again.end());
    EXPECT_EQ(w->BankSource(3), S3); // the amplifier's banks of zone 3
}

TEST_F(ZcsKeypads, SourceReportsLightTheBanksOfThePslKeypads) {
    Start();
    auto* psl = Open<TfrmPSL>(PSLm);
    auto* old = Open<TfrmKeypad>(PSL);
    ASSERT_TRUE(psl && old);
    old->SetZone(1);
    const QColor face = psl->palette().color(QPalette::Button);

    // A source key held 600 ms or more selects its red layer; a short press the lime bank.
    Press(psl->Key(7), 700);
    EXPECT_EQ(psl->SelectedBank(), 7);
    EXPECT_EQ(psl->BankShape(1)->Brush(), QColor(Qt::red));
    EXPECT_EQ(psl->GetSource(), SourceUnknown);
    Press(psl->Key(7), 100);
    EXPECT_EQ(psl->SelectedBank(), 1);
    EXPECT_EQ(psl->BankShape(1)->Brush(), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(psl->GetSource(), S5);
    Press(psl->Key(2), 599);
    EXPECT_EQ(psl->SelectedBank(), 6);
    EXPECT_EQ(psl->BankShape(1)->Brush(), face);
    Press(psl->Key(2), 600);
    EXPECT_EQ(psl->SelectedBank(), 12);

    // Source selections reach both keypads when they are for all zones, for
    // their zone or for a zone linked to it; bit 7 (zone on) is no part of the source.
    TZoneGroup* group = AmpSettings->FindZoneGroup(-1);
    TZoneSet linked;
    linked.Include(1);
    linked.Include(2);
    group->SetZones(linked, false);
    group->SetLinkSource(true, false);
    struct Case {
        int zoneByte;
        int source;
        int pslBank;
        int oldBank;
    };
    const Case cases[] = {
        {0xFF, S7, 2, 2},        // Tuner on both
        {0x03, S4, 2, 2},        // another zone: ignored
        {0x02, S4, 5, 1},        // a linked zone
        {0x41, 0x80 | S2, 6, 1}, // the preamplifier output, switched on; the older keypad has no S2 bank
        {0x01, S5, 1, 4},        // CD, CD bank on the older keypad
        {0x01, 19, 1, 4},        // no source: ignored
        {0x01, 25, 1, 4},        // no source code at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoneByte);
        SCOPED_TRACE(c.source);
        Inject(peers::SimAmplifier::Line(0x03, uint8_t(c.zoneByte), {c.source}));
        EXPECT_EQ(psl->SelectedBank(), c.pslBank);
        EXPECT_EQ(old->SelectedBank(), c.oldBank);
        for (int b = 1; b <= 4; ++b)
            EXPECT_EQ(LampOn(old, b), b == c.oldBank) << "lamp " << b;
    }
    // S5 keeps the CD select bank when it is lit.
    Press(old->Key(3));
    Inject(peers::SimAmplifier::Line(0x03, 0x01, {S5}));
    EXPECT_EQ(old->SelectedBank(), 3);
    EXPECT_EQ(old->GetSource(), S5);
}

TEST_F(ZcsKeypads, NewWindowsTakeTheSourceOfTheirZoneAndShowFunctionNames) {
    SetFunctionName(1, 6, 1, QStringLiteral("FM radio"));     // a source key: always bank 1
    SetFunctionName(1, 9, 2, QStringLiteral("Next chapter")); // other keys: the selected bank
    SetFunctionName(1, 9, 0, QStringLiteral("Skip"));
    SetFunctionName(1, 5, 1, QStringLiteral("Louder")); // older keypad, first column
    SetFunctionName(1, 10, 2, QStringLiteral("Band up"));
    Start();
    auto* first = Open<TfrmPSL>(PSLm);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->SelectedBank(), 0);
    EXPECT_EQ(first->Key(9)->toolTip(), QStringLiteral("Skip"));
    EXPECT_EQ(first->Key(6)->toolTip(), QStringLiteral("FM radio"));
    Press(first->Key(6));
    EXPECT_EQ(first->SelectedBank(), 2);
    EXPECT_EQ(first->Key(9)->toolTip(), QStringLiteral("Next chapter"));
    EXPECT_EQ(first->Key(11)->toolTip(), QString());

    auto* second = Open<TfrmPSL>(PSLm);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->SelectedBank(), 2);
    EXPECT_EQ(second->Key(9)->toolTip(), QStringLiteral("Next chapter"));

    auto* old = Open<TfrmKeypad>(PSL);
    ASSERT_TRUE(old);
    old->SetZone(1);
    EXPECT_EQ(old->SelectedBank(), 2);
    EXPECT_EQ(old->Key(5)->toolTip(), QStringLiteral("Louder"));
    EXPECT_EQ(old->Key(10)->toolTip(), QStringLiteral("Band up"));

    // A zone no other window shows starts with no bank lit.
    second->SetZone(4);
    EXPECT_EQ(second->SelectedBank(), 0);
    EXPECT_EQ(second->Key(9)->toolTip(), QString());

    // The button keypad keeps the source it took, lit or not.
    auto* vx = Open<TfrmVX_PNB>(VX_PNB);
    ASSERT_TRUE(vx);
    EXPECT_EQ(vx->GetSource(), S7);
    EXPECT_EQ(vx->SelectedBank(), 0); // no bank holds S7
}

TEST_F(ZcsKeypads, ScreenshotsOfTheKeypads) {
    sim.state->amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    sim.state->amp->SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    Start();
    form->SetZone(1);
    Settle();
    auto* vx = Open<TfrmVX_PNB>(VX_PNB);
    auto* psl = Open<TfrmPSL>(PSLm);
    auto* old = Open<TfrmKeypad>(PSL);
    ASSERT_TRUE(vx && psl && old);
    Inject(peers::SimAmplifier::Line(0x03, 0x01, {S2}));
    old->SetZone(1);
    Press(old->Key(2));
    // The labels handed over are those of the main window's zone.
    EXPECT_EQ(vx->mSourceLabels[S1], QStringLiteral("CD player"));
    EXPECT_EQ(vx->mSourceLabels[S2], QStringLiteral("Tuner"));
    const std::pair<QWidget*, const char*> shots[] = {
        {vx, "keypad-vx-pnb"}, {psl, "keypad-pslm"}, {old, "keypad-psl"}};
    for (const auto& [w, name] : shots) {
        w->adjustSize();
        EXPECT_TRUE(testsupport::SaveScreenshot(w, QString::fromLatin1(name)));
    }
}

} // namespace
