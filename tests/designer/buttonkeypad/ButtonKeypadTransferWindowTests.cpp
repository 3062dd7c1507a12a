// The button keypad's transfers from the designer's main window, offscreen,
// over the keypad interface's pseudo-terminal (with the bus echo) to the
// simulated keypad: connection, upload, download into a fresh document,
// a keypad error, Cancel and a pulled plug.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "model/ZDMUndo.h"
#include "panelkit/TouchPanel.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

constexpr uint16_t Serial = 1201;

QString StatusText(zdm::TfrmMain* main) {
    auto* label = main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    return label ? label->text() : QString();
}

TIRStream* AddStream(tKey* key, TPressDurationType press, const QString& name, uint16_t modulation,
                     TIRStreamFormat format, uint8_t repeats, int pairs) {
    auto* s = static_cast<TIRStream*>(key->GetMacro(press)->AddNewCommandObject(TIRStream::StaticClass()));
    s->SetName(name);
    s->SetModulationPeriod(modulation);
    s->SetFormat(format);
    s->SetRepeats(repeats);
    for (int id = 0; id < 4; ++id)
        s->SetPeriodLength(id, uint16_t(100 * (id + 1)));
    s->SetPeriodLength(14, 9000);
    s->SetPeriodLength(15, 9500);
    for (int i = 0; i + 1 < pairs; ++i)
        s->SetPeriodIDPair(i, {TPeriodID(i % 4), TPeriodID((i + 1) % 4)});
    s->SetPeriodIDPair(pairs - 1, {0, TPeriodID(format == RepeatWord1 || format == NoRepeat ? 14 : 15)});
    return s;
}

// Alternating streams on "Digit 5" in bank 2, a long press with its own
// time on Standby, settings and bank sources.
void Fill(tPNB& doc) {
    tKey* digit5 = doc.GetKeyInBank(16, 1);
    AddStream(digit5, Press_Short, QStringLiteral("D5 on"), 316, RepeatWord1, 3, 20);
    AddStream(digit5, Press_Short, QStringLiteral("D5 off"), 316, RepeatWord1, 3, 24);
    digit5->GetMacro(Press_Short)->SetAlternating(true);
    tKey* standby = doc.GetKeyInBank(tPNB::StandbyKey, 0);
    AddStream(standby, Press_Short, QStringLiteral("Power"), 290, NoRepeat, 0, 12);
    AddStream(standby, Press_Long, QStringLiteral("Mute"), 300, RepeatBothWords, 2, 40);
    standby->SetLongPressTime(11);
    AddStream(doc.GetKeyInBank(29, 4), Press_Long, QStringLiteral("Back"), 310, RepeatWord2, 1, 80);
    doc.SetZone(40);
    doc.SetSourceLEDBrightness(0);
    doc.SetBacklightContinuous(true);
    doc.SetIRReceiverEnable(true);
    doc.SetBankSourceAssignment(2, S8);
    doc.SetBankSourceAssignment(5, S12);
}

// A main window that keeps every status text it shows.
class TStatusMain : public zdm::TfrmMain {
public:
    QString ShowStatus(const QString& sStatus) override {
        shown << sStatus;
        return TfrmMain::ShowStatus(sStatus);
    }
    QStringList shown;
};

// The main window offscreen, with the keypad memory of a bus that the test plugs.
class MainWindowBesideAKeypadBus : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("HOME", QFile::encodeName(mHome.path()));
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
        zdm::RegisterButtonKeypadClasses();
        static const bool registered = [] {
            zdm::RegisterButtonKeypadDesigner();
            return true;
        }();
        (void)registered;
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        // Real waits, on the manual clock; once the plug is pulled every wait runs out at once.
        platform::SetSleepHook([this](int ms) {
            if (pulled) {
                clock.Advance(40000);
                return;
            }
            testsupport::WaitFor([] { return false; }, ms);
            clock.Advance(uint32_t(ms));
        });
        main = new TStatusMain;
        main->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 10000));
    }
    void TearDown() override {
        delete main;
        platform::SetSleepHook({});
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::PumpEvents();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
        qputenv("HOME", mOldHome);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : answers.Boxes())
            texts.push_back(b.text.toStdString());
        return texts;
    }
    bool MenusEnabled() const {
        for (QAction* a : main->menuBar()->actions())
            if (!a->isEnabled()) return false;
        return true;
    }

    QByteArray mOldHome = qgetenv("HOME");
    QTemporaryDir mHome;
    platform::ManualClock clock;
    bool pulled = false;
    peers::SimUsbBus usb;
    peers::SimKeypadBus bus;
    peers::SimButtonKeypad keypad{bus};
    platform::RecordingAnswerer answers;
    TStatusMain* main = nullptr;
    tPNB* doc = nullptr;
};

// One button keypad on the bus, connected.
class ButtonKeypadTransferInMainWindow : public MainWindowBesideAKeypadBus {
protected:
    void SetUp() override {
        MainWindowBesideAKeypadBus::SetUp();
        if (HasFatalFailure()) return;
        bus.AddKeypad({Serial, 2});
        ASSERT_TRUE(bus.Plug());
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return StatusText(main) == QStringLiteral("Keypad #%1 connected.").arg(Serial); }));
        testsupport::WaitFor([] { return false; }, 50); // the arrival's second signal comes and goes
        doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(main->GetSerialNumber(), Serial);
    }
};

TEST_F(ButtonKeypadTransferInMainWindow, UploadThenDownloadIntoAFreshDocument) {
    Fill(*doc);
    main->Upload();
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    EXPECT_TRUE(answers.Boxes().empty()) << BoxTexts()[0];
    EXPECT_EQ(keypad.Definitions(Serial).size(), 5u);
    ASSERT_TRUE(testsupport::WaitFor([&] { return keypad.Source(Serial, 5) == S12; }));

    // A library that knows one of the codes.
    QTemporaryDir dir;
    auto* library = new TIRDB(dir.filePath(QStringLiteral("fixture.xml")), false);
    TModel* model = library->AddNewMake()->AddNewModel();
    model->SetName(QStringLiteral("Amp"));
    auto* known = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    known->Assign(qobject_cast<TIRStream*>(doc->GetKeyInBank(tPNB::StandbyKey, 0)->GetMacro(Press_Long)->GetCommand(0)));
    known->SetName(QStringLiteral("Fixture mute"));
    main->AddDatabase(library);

    tPNB reference;
    Fill(reference);
    doc->Clear();
    ASSERT_TRUE(doc->Empty());
    main->Download();
    EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
    EXPECT_TRUE(answers.Boxes().empty()) << BoxTexts()[0];
    EXPECT_FALSE(main->CommsInProgress());
    EXPECT_EQ(main->GetCurrentKeypad(), doc);

    for (int key = 0; key < PNBKeyIndexCount; ++key)
        for (int bank = 0; bank < PNBBankCount; ++bank) {
            const tKey* want = reference.GetKeyInBank(key, bank);
            if (!want || (bank > 0 && !tPNB::BankedKey(key))) continue;
            const tKey* got = doc->GetKeyInBank(key, bank);
            SCOPED_TRACE(QStringLiteral("key %1 bank %2").arg(key).arg(bank).toStdString());
            for (int press = Press_Short; press <= Press_Long; ++press) {
                const TIRMacro* a = want->GetMacro(TPressDurationType(press));
                const TIRMacro* b = got->GetMacro(TPressDurationType(press));
                ASSERT_EQ(a->GetCommandCount(), b->GetCommandCount());
                EXPECT_EQ(a->GetAlternating(), b->GetAlternating());
                for (int i = 0; i < a->GetCommandCount(); ++i) {
                    auto* sa = qobject_cast<TIRStream*>(a->GetCommand(i));
                    auto* sb = qobject_cast<TIRStream*>(b->GetCommand(i));
                    ASSERT_NE(sb, nullptr);
                    EXPECT_TRUE(irtiming::Match(sa->Timing(), sb->Timing()));
                    EXPECT_EQ(sa->GetRepeats(), sb->GetRepeats());
                }
            }
            if (!want->IsEmpty()) {
                EXPECT_EQ(want->GetLongPressTime(), got->GetLongPressTime());
            }
        }
    EXPECT_EQ(qobject_cast<TIRStream*>(doc->GetKeyInBank(tPNB::StandbyKey, 0)->GetMacro(Press_Long)->GetCommand(0))
                  ->GetName(),
              QStringLiteral("Fixture mute"));
    EXPECT_EQ(doc->GetZone(), 40);
    EXPECT_EQ(doc->GetZoneType(), AmpZone);
    EXPECT_EQ(doc->GetSourceLEDBrightness(), 0);
    EXPECT_TRUE(doc->GetBacklightContinuous());
    EXPECT_TRUE(doc->GetIRReceiverEnable());
    for (int bank = 0; bank < PNBBankCount; ++bank)
        EXPECT_EQ(doc->GetBankSourceAssignment(bank), reference.GetBankSourceAssignment(bank)) << bank;
    // One replacement of the document that no undo takes back: its history
    // is gone; what is left belongs to the library and the reference above.
    EXPECT_EQ(UndoDisableCount(), 0);
    for (int i = 0; i < Undo->Count(); ++i) {
        if (const TZDMObject* affected = Undo->GetChange(i)->AffectedModelObject()) {
            EXPECT_NE(affected->Root(), doc) << i;
        }
    }
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(ButtonKeypadTransferInMainWindow, KeypadErrorCancelAndPulledPlug) {
    Fill(*doc);
    // The keypad reports an error instead of acknowledging: the box names
    // the key and the error, and the upload is cancelled.
    keypad.SetFaults([] {
        peers::SimButtonKeypad::Faults f;
        f.errorAt = peers::SimButtonKeypad::Stage::Acknowledge;
        return f;
    }());
    main->Upload();
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload cancelled"));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_TRUE(answers.Boxes()[0].text.startsWith(QStringLiteral("Error uploading \"Standby\" key.\r\n\r\n")))
        << BoxTexts()[0];
    EXPECT_TRUE(MenusEnabled());
    keypad.SetFaults({});
    main->Upload();
    ASSERT_EQ(StatusText(main), QStringLiteral("Upload complete"));

    struct Case {
        const char* name;
        bool pull;
        const char* status;
        size_t boxes;
    } cases[] = {
        // Cancel counts while the sources are awaited too.
        {"Cancel", false, "Download cancelled", 0},
        {"plug pulled", true, "Download failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.Clear();
        doc->Clear();
        main->shown.clear();
        peers::SimButtonKeypad::Faults faults;
        if (!c.pull) faults.silentFrom = peers::SimButtonKeypad::Stage::Sources;
        keypad.SetFaults(faults);
        bool acted = false;
        auto connection = QObject::connect(main->ProgressBar, &QProgressBar::valueChanged, main, [&](int v) {
            if (acted || v < 2) return;
            acted = true;
            if (c.pull) {
                bus.Unplug();
                pulled = true;
            } else {
                main->btnCommsCancel->click();
            }
        });
        main->Download();
        QObject::disconnect(connection);
        EXPECT_TRUE(acted);
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.status));
        EXPECT_EQ(answers.Boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(BoxTexts()[0], "Error while downloading.\r\n\r\nNo reply.");
        }
        // The window is unlocked, undo is on, and what arrived stays.
        EXPECT_FALSE(main->CommsInProgress());
        EXPECT_TRUE(MenusEnabled());
        EXPECT_EQ(UndoDisableCount(), 0);
        EXPECT_FALSE(doc->Empty());
    }
    // The link went during the download.
    testsupport::WaitFor([&] { return main->shown.contains(QStringLiteral("No connection")); });
    EXPECT_TRUE(main->shown.contains(QStringLiteral("No connection"))) << main->shown.join(u'|').toStdString();
    EXPECT_FALSE(main->GetConnected());
}

// Every keypad on a bus answers the link's question with a kind byte
// 0x10..0x1F, whatever its low nibble (0x12 as in serial 300's [1, x, 0x12,
// 0x01, 0x2C]), and takes the button keypad's configuration. One keypad or
// two, in either order: the link takes the last to answer, the status names
// it, and every packet of Upload, Verify and Download is addressed to it;
// the other keypad's memory stays as it was, byte for byte.
TEST_F(MainWindowBesideAKeypadBus, EveryKeypadOnTheBusTakesTheButtonKeypadConfiguration) {
    const peers::SimKeypad example{300, 2};  // kind byte 0x12
    const peers::SimKeypad plain{4097, 1};   // 0x11
    const peers::SimKeypad highest{4098, 15}; // 0x1F
    struct Case {
        const char* name;
        std::vector<peers::SimKeypad> keypads; // in the order they answer
    } cases[] = {
        {"0x11 alone", {plain}},
        {"0x12 alone", {example}},
        {"0x1F alone", {highest}},
        {"0x11, then 0x12", {plain, example}},
        {"0x12, then 0x11", {example, plain}},
        {"0x1F, then 0x12", {highest, example}},
    };
    // What a keypad other than the connected one holds of its own.
    const std::vector<QByteArray> ownImages = {
        peers::SimButtonKeypad::Image(0, 20, 0, 4, 316, 0, 1, {100, 200}, QByteArray("\x01\x0E", 2))};
    // File > New VX-PNB (Ctrl+1) before any keypad is there.
    testsupport::FindControl<QAction>(main, "ActionNewPNB")->trigger();
    doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t connected = c.keypads.back().serial;
        doc->Clear();
        Fill(*doc);
        const int streams = doc->CountIRStreams();
        answers.Clear();
        peers::SimKeypadBus line;
        peers::SimButtonKeypad memory{line};
        for (const peers::SimKeypad& k : c.keypads) {
            line.AddKeypad(k);
            if (k.serial != connected) {
                memory.SetDefinitions(k.serial, ownImages);
                memory.SetSource(k.serial, 3, 7);
            }
        }
        ASSERT_TRUE(line.Plug());
        // Every keypad answers the link's question; the status names the last.
        const QString status = QStringLiteral("Keypad #%1 connected.").arg(connected);
        ASSERT_TRUE(testsupport::WaitFor([&] {
            int answered = 0;
            for (const peers::SimLine& l : line.Lines())
                answered += l.cmd == cmdDeviceInformation;
            return answered > 0 && main->GetSerialNumber() >= 0;
        }));
        testsupport::WaitFor([&] { return StatusText(main) == status; }, 2000);
        testsupport::WaitFor([] { return false; }, 200); // every answer is in
        EXPECT_EQ(StatusText(main).toStdString(), status.toStdString());
        EXPECT_EQ(main->GetSerialNumber(), connected);

        testsupport::FindControl<QAction>(main, "ActionUpload")->trigger();
        EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
        EXPECT_TRUE(answers.Boxes().empty()) << BoxTexts()[0];
        EXPECT_EQ(memory.Erasures(), 1);
        EXPECT_EQ(memory.Definitions(connected).size(), 5u);
        EXPECT_TRUE(testsupport::WaitFor([&] { return memory.Source(connected, 5) == S12; }));

        // Verify reaches the document, which has no verify of its own.
        answers.Clear();
        testsupport::FindControl<QAction>(main, "ActionVerify")->trigger();
        EXPECT_EQ(StatusText(main).toStdString(), "Verify cancelled");
        ASSERT_EQ(answers.Boxes().size(), 1u);
        EXPECT_EQ(answers.Boxes()[0].caption.toStdString(), "PNB Verify");
        EXPECT_EQ(BoxTexts()[0], "Unimplemented");

        // A download into the cleared document (Yes to the download's question).
        answers.Clear();
        doc->Clear();
        answers.QueueAnswer(platform::MB_YES);
        testsupport::FindControl<QAction>(main, "ActionDownload")->trigger();
        EXPECT_EQ(StatusText(main).toStdString(), "Download complete");
        EXPECT_EQ(answers.Boxes().size(), 1u) << BoxTexts().back(); // the question alone
        EXPECT_EQ(doc->CountIRStreams(), streams);
        if (c.keypads.size() == 2 && c.keypads.back().version == 2) {
            testsupport::WaitFor([] { return false; }, 50); // the status bar lays its panels out again
            EXPECT_TRUE(testsupport::SaveScreenshot(main, QStringLiteral("keypad_bus_second_keypad_downloaded")));
        }

        // Every packet of the transfers named the connected keypad, and the
        // other keypad's memory is as it was.
        std::set<int> addressed;
        for (const peers::SimLine& l : line.Lines())
            if (l.cmd != cmdDeviceInformation && l.data.size() >= 2)
                addressed.insert(uint8_t(l.data[0]) * 256 + uint8_t(l.data[1]));
        EXPECT_EQ(addressed, std::set<int>{connected});
        for (const peers::SimKeypad& k : c.keypads) {
            if (k.serial == connected) continue;
            EXPECT_EQ(memory.Definitions(k.serial), ownImages);
            for (int bank = 0; bank < 16; ++bank)
                EXPECT_EQ(memory.Source(k.serial, bank), bank == 3 ? 7 : 15) << bank;
        }

        line.Unplug();
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == QStringLiteral("No connection"); }));
        testsupport::WaitFor([] { return false; }, 50);
    }
}

// A display-keypad configuration refused on the keypad bus, after the
// button keypad's configuration was uploaded to keypad 300 and the display
// keypad's file opened (File > Open): the status names the keypad connected,
// not the upload's result of the document before. Without an upload before,
// the status text stays as it was.
TEST_F(MainWindowBesideAKeypadBus, ADisplayKeypadRefusedOnTheBusShowsTheConnectionNotAResultBefore) {
    bus.AddKeypad({300, 2});
    ASSERT_TRUE(bus.Plug());
    const QString connected = QStringLiteral("Keypad #300 connected.");
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }));
    testsupport::WaitFor([] { return false; }, 200); // the arrival's second signal comes and goes
    QTemporaryDir dir;
    const QString display = dir.filePath(QStringLiteral("display keypad.keycfg"));
    {
        TPND written;
        written.AddNewMacro();
        written.SetFileName(display);
        ASSERT_TRUE(written.FileSave());
    }
    platform::RecordingFileDialogAnswerer files;
    for (const bool uploadedBefore : {true, false}) {
        SCOPED_TRACE(uploadedBefore ? "the button keypad's upload before" : "no transfer result before");
        testsupport::FindControl<QAction>(main, "ActionNewPNB")->trigger();
        ASSERT_NE(qobject_cast<tPNB*>(main->GetCurrentKeypad()), nullptr);
        if (uploadedBefore) {
            testsupport::FindControl<QAction>(main, "ActionUpload")->trigger();
            ASSERT_EQ(StatusText(main).toStdString(), "Upload complete");
        }
        files.QueueAnswer(display);
        testsupport::FindControl<QAction>(main, "ActionFileOpen")->trigger();
        ASSERT_NE(qobject_cast<TPND*>(main->GetCurrentKeypad()), nullptr);
        const QString before = StatusText(main);
        answers.Clear();
        testsupport::FindControl<QAction>(main, "ActionUpload")->trigger();
        ASSERT_EQ(answers.Boxes().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], "A VX-PND must be connected for this type of configuration.");
        EXPECT_EQ(StatusText(main).toStdString(), uploadedBefore ? connected.toStdString() : before.toStdString());
        EXPECT_TRUE(testsupport::SaveScreenshot(
            main, uploadedBefore ? QStringLiteral("transfer_result_refused_display_keypad_on_bus")
                                 : QStringLiteral("transfer_result_refused_display_keypad_on_bus_control")));
    }
}

} // namespace
