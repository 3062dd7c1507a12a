// The main window end to end through the real transports: the simulated
// amplifier on a pseudo-terminal (the bus echoes every line) and on loopback
// TCP (no echo), and as a USB-serial device that is plugged in and pulled out.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/MainFormWidgets.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"
#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "devlink/SerialTransport.h"
#include "devlink/TcpTransport.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/peers/SimAmpMaintenance.h"
#include "tests/peers/SimAmplifierPeer.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>

using zcs::TAmpCtrlMainForm;
using zcs::TfrmDebugLog;
using zcs::TfrmSoundUpload;

using platform::RegistryScope;
using platform::TRegistryKey;
using testsupport::WaitFor;

namespace {

const QString kNotResponding = QStringLiteral("Amplifier not responding");
const QString kNoAmplifier = QStringLiteral("No amplifier is connected.");

// Types `name` into the next real open dialog once it shows and accepts it.
void TypeIntoNextFileDialog(const QString& name) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        poll->stop();
        poll->deleteLater();
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(name);
        static_cast<QDialog*>(d)->accept(); // QFileDialog::accept checks the typed name
    });
    poll->start();
}

// One simulated amplifier with the lines it heard and when.
struct Rig {
    std::shared_ptr<peers::SimAmplifier> amp;
    std::unique_ptr<peers::SimAmplifierPeer> peer;
    std::vector<QByteArray> heard;
    std::vector<qint64> heardAt; // ms since the test started
};

class ZcsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        zcstest::ResetProgramState();
        TAmpCtrlMainForm::ClockSource() = [] {
            return QDateTime(QDate(2026, 7, 16), QTime(14, 5, 9, 200), QTimeZone("Europe/Berlin"));
        };
        // Only the simulated ports are there.
        platform::SetRealSerialPortsHidden(true);
        mClock.start();
    }
    void TearDown() override {
        platform::SetSleepHook({});
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(TAmpCtrlMainForm::Windows()))
            if (w != form) delete w;
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
        rigs.clear();
        platform::RemoveAllSimulatedSerialDevices();
        platform::SetRealSerialPortsHidden(false);
        TTcpTransport::SetPort(17037);
        TfrmDebugLog::SetDiagnosticsPort(TfrmDebugLog::DefaultDiagnosticsPort);
        TAmpCtrlMainForm::Hooks() = {};
        TAmpCtrlMainForm::ClockSource() = [] { return QDateTime::currentDateTime(); };
    }

    Rig& AddRig(const peers::SimAmpConfig& config = {}) {
        auto& r = *rigs.emplace_back(std::make_unique<Rig>());
        r.amp = std::make_shared<peers::SimAmplifier>(config);
        r.peer = std::make_unique<peers::SimAmplifierPeer>(r.amp);
        r.peer->SetLineObserver([this, &r](const QByteArray& line) {
            r.heard.push_back(line);
            r.heardAt.push_back(mClock.elapsed());
        });
        return r;
    }
    // The port option that reaches the rig over a pseudo-terminal.
    QString UsePty(Rig& r) {
        const QString path = r.peer->OpenPty();
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    // The port option that reaches the rig over loopback TCP (a free port
    // stands for the amplifier's).
    QString UseTcp(Rig& r) {
        const quint16 port = r.peer->ListenTcp(0);
        EXPECT_NE(port, 0);
        TTcpTransport::SetPort(port);
        SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
        return QStringLiteral("Ethernet");
    }

    void SetOption(const QString& name, const QString& value) {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(name, value);
        key.Flush();
    }
    QString Option(const QString& name) const {
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        return key.ReadString(name);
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

    size_t HeardCount() const {
        size_t n = 0;
        for (const auto& r : rigs)
            n += r->heard.size();
        return n;
    }
    // Lets the traffic run until no amplifier hears anything for `ms`.
    void Settle(int ms = 150) {
        size_t last = HeardCount();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < ms) {
            platform::PumpEvents();
            QThread::msleep(2);
            if (HeardCount() != last) {
                last = HeardCount();
                quiet.restart();
            }
        }
    }
    // Waits until the amplifier has been found on all its zones.
    void WaitForAmplifier(const Rig& r) {
        const int zones = int(r.amp->Config().zones.size());
        ASSERT_TRUE(WaitFor(
            [&] {
                return Amplifiers.size() == 1 && int(Amplifiers[0].Zones.Count()) == zones &&
                       Amplifiers[0].UnitID_32 != 0;
            },
            10000));
        Settle();
    }

    // The program has handled everything the amplifier sent so far: the
    // amplifier sends a label for an unselected zone after it, and the link
    // delivers in order.
    void Sync(Rig& r) {
        const QString mark = QStringLiteral("sync %1").arg(++mSyncs);
        std::vector<int> bytes;
        for (char c : mark.toUtf8())
            bytes.push_back(uchar(c));
        r.peer->SendLine(peers::SimAmplifier::Line(0x1C, 5, bytes));
        ASSERT_TRUE(WaitFor([&] { return form->cmbZone->itemText(5) == mark; }, 5000));
    }

    static std::vector<QByteArray> Since(const Rig& r, size_t from) {
        return std::vector<QByteArray>(r.heard.begin() + long(std::min(from, r.heard.size())), r.heard.end());
    }
    static int Count(const Rig& r, size_t from, const QByteArray& prefix) {
        int n = 0;
        for (const QByteArray& l : Since(r, from))
            if (l.startsWith(prefix)) ++n;
        return n;
    }
    QToolButton* SourceButton(TSource s) const {
        for (QToolButton* b : form->SourceButtons)
            if (b && b->property("source").toInt() == int(s)) return b;
        return nullptr;
    }

    std::deque<std::unique_ptr<Rig>> rigs;
    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
    QElapsedTimer mClock;
    int mSyncs = 0;
};

// --- the same operations over both line transports

enum class Wire { Pty, Tcp };
void PrintTo(Wire w, std::ostream* os) {
    *os << (w == Wire::Pty ? "pseudo-terminal" : "TCP");
}

class ZcsOverWire : public ZcsEndToEnd, public ::testing::WithParamInterface<Wire> {};

TEST_P(ZcsOverWire, StartUpZoneSourceAndVolumeReachTheAmplifier) {
    const bool pty = GetParam() == Wire::Pty;
    Rig& r = AddRig();
    r.amp->SetZoneLabel(2, false, QStringLiteral("Kitchen"));
    const QString port = pty ? UsePty(r) : UseTcp(r);

    // Start-up: the stored port and zone; the link opens on them.
    Start(port, 2);
    ASSERT_TRUE(WaitFor([&] { return form->GetConnected(); }, 5000));
    TTavexBusComms* link = form->mBusComms;
    EXPECT_EQ(form->GetZone(), 2);
    EXPECT_EQ(link->mConnectedCommsInterface, pty ? RS232Interface : EthernetInterface);
    EXPECT_EQ(link->ExpectEcho(), pty);
    if (pty) {
        EXPECT_EQ(link->mDevicePath, port);
    } else {
        EXPECT_TRUE(form->mnuEthernetSelect->isChecked());
        // The connect event marks the link as a networked amplifier and keeps the address.
        ASSERT_TRUE(WaitFor([&] { return link->mConnectedDeviceType == TavexAmp_620MV; }, 3000));
        EXPECT_EQ(Option(QStringLiteral("IPAddress")), QStringLiteral("127.0.0.1"));
    }

    // The amplifier appears with its description and its zone label.
    WaitForAmplifier(r);
    Sync(r);
    ASSERT_GE(r.heard.size(), 3u);
    EXPECT_EQ(r.heard[0], QByteArray("1402")); // device information of the stored zone
    EXPECT_EQ(r.heard[1], QByteArray("0902")); // its parameters
    EXPECT_EQ(r.heard[2], QByteArray("0922")); // and those of its page preset
    EXPECT_EQ(r.amp->LastClock(0x1A), (std::vector<int>{14, 5, 9, 4}));
    // One start-up burst for the connection (over TCP too, where the connect
    // completes after the window is made).
    EXPECT_EQ(Count(r, 0, "0902"), 1);
    EXPECT_EQ(Count(r, 0, "2B"), 14);
    EXPECT_EQ(Count(r, 0, "27FF"), 1);
    const QString hint = form->cmbZone->toolTip();
    EXPECT_TRUE(
        hint.startsWith(QStringLiteral("Selects the zone to control.\n\nDevices on zone 2:\n  VX-620MV")))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("unit ID: 70196")));
    EXPECT_EQ(form->cmbZone->itemText(2), QStringLiteral("Kitchen"));
    EXPECT_EQ(Count(r, 0, "39FF1234"), 1);
    EXPECT_TRUE(form->StatusText().isEmpty()) << form->StatusText().toStdString();

    // Zone 4 asks for its parameters; their answers are in before the click.
    size_t from = r.heard.size();
    form->cmbZone->setCurrentIndex(4);
    ASSERT_TRUE(WaitFor([&] { return Count(r, from, "2B040F") == 1; }, 5000));
    Sync(r);

    // Source S3: exactly the source line.
    from = r.heard.size();
    QToolButton* s3 = SourceButton(S3);
    ASSERT_NE(s3, nullptr);
    s3->click();
    ASSERT_TRUE(WaitFor([&] { return !Since(r, from).empty(); }, 5000));
    Sync(r);
    EXPECT_EQ(Since(r, from), std::vector<QByteArray>{"030407"}); // S3 is source code 7
    EXPECT_EQ(r.amp->Zone(0, 4).source, 7);
    EXPECT_EQ(AmpSettings->GetZoneSettings(4)->mSource, S3);
    EXPECT_TRUE(s3->isChecked());

    // Volume 60: its command once; the bus's echo changes nothing and counts as the answer.
    from = r.heard.size();
    form->ctrlAmpVolume->setValue(160 - 60);
    EXPECT_EQ(form->SendAllParamsTimer.isActive(), pty); // the watchdog runs on the serial line only
    ASSERT_TRUE(WaitFor([&] { return !Since(r, from).empty(); }, 5000));
    Sync(r);
    EXPECT_EQ(Since(r, from), std::vector<QByteArray>{"04043C"});
    EXPECT_EQ(r.amp->Zone(0, 4).amp.volume, 60);
    EXPECT_EQ(AmpSettings->GetZoneSettings(4)->mVolumeAmp, 60);
    EXPECT_EQ(form->ctrlAmpVolume->value(), 100);
    ASSERT_TRUE(WaitFor([&] { return !form->SendAllParamsTimer.isActive(); }, 3000));
    EXPECT_TRUE(form->StatusText().isEmpty()) << form->StatusText().toStdString();
    EXPECT_EQ(Count(r, from, "09"), 0); // answered: no parameter request followed
    EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, ZcsOverWire, ::testing::Values(Wire::Pty, Wire::Tcp),
                         [](const ::testing::TestParamInfo<Wire>& p) {
                             return p.param == Wire::Pty ? std::string("PseudoTerminal") : std::string("Tcp");
                         });

// --- response watchdog

TEST_F(ZcsEndToEnd, SilentAmplifierOnThePseudoTerminalIsReportedAndAskedAgainEvery800ms) {
    Rig& r = AddRig();
    Start(UsePty(r));
    WaitForAmplifier(r);
    EXPECT_EQ(form->SendAllParamsTimer.interval(), 800);
    r.peer->SetSilent(true);
    const size_t from = r.heard.size();
    const qint64 clicked = mClock.elapsed();
    form->btnAllOff->click();
    ASSERT_TRUE(WaitFor([&] { return form->StatusText() == kNotResponding; }, 3000));
    EXPECT_EQ(form->statusBar()->toolTip(), QStringLiteral("Click to clear"));
    ASSERT_TRUE(WaitFor([&] { return Count(r, from, "0900") >= 3; }, 4000));
    // The watchdog's 800 ms period: the k-th request comes no sooner than
    // k periods after the send (a late tick may bring the next one closer).
    std::vector<qint64> at;
    for (size_t i = from; i < r.heard.size(); ++i)
        if (r.heard[i] == "0900") at.push_back(r.heardAt[i] - clicked);
    ASSERT_GE(at.size(), 3u);
    for (size_t k = 0; k < at.size(); ++k)
        EXPECT_GE(at[k], qint64(k + 1) * 750) << "request " << k + 1;
    // Each request is the whole parameter sequence of the zone (its end may
    // still be on the way when the third request's start is heard).
    EXPECT_TRUE(WaitFor([&] { return Count(r, from, "2B000F") >= 3; }, 3000)) << Count(r, from, "2B000F");

    // The amplifier answers again: the message goes and the requests stop.
    r.peer->SetSilent(false);
    ASSERT_TRUE(WaitFor([&] { return form->StatusText().isEmpty(); }, 3000));
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
    EXPECT_TRUE(form->statusBar()->toolTip().isEmpty());
}

TEST_F(ZcsEndToEnd, SilentAmplifierOverTcpBringsNoWatchdog) {
    Rig& r = AddRig();
    Start(UseTcp(r));
    WaitForAmplifier(r);
    r.peer->SetSilent(true);
    const size_t from = r.heard.size();
    form->btnAllOff->click();
    EXPECT_FALSE(form->SendAllParamsTimer.isActive());
    Settle(900); // longer than the watchdog's period
    EXPECT_EQ(Since(r, from), (std::vector<QByteArray>{"01FF00", "01FF02"}));
    EXPECT_NE(form->StatusText(), kNotResponding);
}

// --- configuration file between two amplifiers

TEST_F(ZcsEndToEnd, ConfigurationDownloadedFromOneAmplifierReachesAnotherUnchanged) {
    peers::SimAmpConfig config;
    config.zones = {0, 1};
    Rig& a = AddRig(config);
    Rig& b = AddRig(config);
    peers::SimAmpZone z;
    z.source = 7;
    z.bass = 0xFD;
    z.treble = 2;
    z.features = 0x21;
    z.amp.volume = 77;
    z.amp.maxVolume = 120;
    z.amp.muted = true;
    z.audioDelay = 3;
    a.amp->SetZone(0, 1, z);
    z.source = 18;
    a.amp->SetZone(5, 0, z);
    a.amp->SetZoneLabel(1, false, QStringLiteral("K\u00fcche"));
    a.amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    a.amp->SetPresetName(4, QStringLiteral("Morning"));
    a.amp->SetPresetBlock(4, {4, 7, 30, 0x3E, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0x1A, 0x1C, 0, 0x2D});
    a.amp->SetPartyMode(6, true);
    const QString original = a.amp->Dump();
    ASSERT_NE(b.amp->Dump(), original);

    // Both amplifiers hang on serial ports of their own.
    const QString pathA = UsePty(a), pathB = UsePty(b);
    platform::AddSimulatedSerialDevice(pathA, QString());
    platform::AddSimulatedSerialDevice(pathB, QString());
    Start(pathA);
    WaitForAmplifier(a);

    // The link's waits run on a fast test clock, which stands still while a
    // line is being written or its echo is on its way, so that a loaded
    // machine cannot make a wait time out before the real transport has
    // carried the echo (and the answers that come with it). An echo still
    // missing after 3 s of real time lets the clock run on.
    platform::ManualClock clock(100000);
    QElapsedTimer held;
    platform::SetSleepHook([&](int ms) {
        const TTavexBusComms* link = form ? form->mBusComms : nullptr;
        const bool inFlight =
            link && (link->Sending() || (link->ExpectEcho() && link->mCommandsRecentlySent[0].Cmd != 0));
        if (!inFlight)
            held.invalidate();
        else if (!held.isValid())
            held.start();
        clock.Advance(inFlight && held.elapsed() < 3000 ? 0u : uint32_t(ms));
        QThread::usleep(300);
    });

    QTemporaryDir dir;
    platform::RecordingFileDialogAnswerer files;
    files.QueueAnswer(dir.path() + QStringLiteral("/house"));
    form->mnuSaveConfigClick();
    const QString file = dir.path() + QStringLiteral("/house.ampcfg");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(form->ProgressBar->isVisible());

    // The port menu lists both ports; choosing the second moves the link there.
    QStringList ports;
    for (QAction* item : form->mnuPort->actions())
        if (item != form->mnuUSB && !item->menu()) ports << item->text();
    EXPECT_EQ(ports.join(u' ').toStdString(), GetComPorts().join(u' ').toStdString());
    QAction* itemA = form->PortAction(pathA);
    QAction* itemB = form->PortAction(pathB);
    ASSERT_TRUE(itemA && itemB);
    EXPECT_TRUE(itemA->isChecked());
    const size_t heardByB = b.heard.size();
    itemB->trigger();
    EXPECT_TRUE(itemB->isChecked());
    EXPECT_EQ(Option(QStringLiteral("Port")), pathB);
    ASSERT_TRUE(form->GetConnected());
    EXPECT_EQ(form->mBusComms->mDevicePath, pathB);
    WaitForAmplifier(b);
    EXPECT_GT(b.heard.size(), heardByB);

    // The open dialog itself: the name typed without extension is the file.
    platform::SetFileDialogAnswerer({});
    TypeIntoNextFileDialog(dir.path() + QStringLiteral("/house"));
    form->mnuLoadConfigClick();
    Settle();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text.toStdString();
    EXPECT_EQ(b.amp->Dump().toStdString(), original.toStdString());
    EXPECT_TRUE(AmpSettings->mEnableCommandProcessing);
    EXPECT_EQ(form->UpdateNesting(), 0);
    EXPECT_FALSE(form->ProgressBar->isVisible());
}

// --- an amplifier that restarts

TEST_F(ZcsEndToEnd, AmplifierRestartOverTcpReconnectsWithOneStartUpBurstAndItsDiagnostics) {
    zcs::InstallMaintenanceWindows();
    peers::SimAmpDiagnostics diag;
    const quint16 diagPort = diag.Listen(0);
    ASSERT_NE(diagPort, 0);
    TfrmDebugLog::SetDiagnosticsPort(diagPort);
    Rig& r = AddRig();
    Start(UseTcp(r));
    WaitForAmplifier(r);
    Sync(r);
    form->mnuDiagnosticsLog->trigger();
    ASSERT_TRUE(WaitFor([&] { return diag.ClientCount() == 1; }));

    // The amplifier restarts: it closes both connections in order and is away.
    const size_t firstConnection = r.heard.size();
    r.peer->GoDown();
    diag.CloseClients();
    // The link falls first; the window hears of it through its queued connection event.
    ASSERT_TRUE(WaitFor([&] { return !form->GetConnected(); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return form->StatusText() == QStringLiteral("Connecting..."); }, 3000))
        << form->StatusText().toStdString();
    EXPECT_FALSE(form->GetConnected());
    EXPECT_TRUE(Amplifiers.empty());

    // Back again: the program reconnects by itself within about two seconds
    // (silent retries about once a second), and sends the start-up requests once.
    QElapsedTimer back;
    back.start();
    r.peer->ComeBack();
    ASSERT_TRUE(WaitFor([&] { return r.peer->TcpConnections() == 2 && form->GetConnected(); }, 3000));
    EXPECT_LT(back.elapsed(), 2500);
    WaitForAmplifier(r);
    Sync(r);
    EXPECT_TRUE(form->StatusText().isEmpty()) << form->StatusText().toStdString();
    EXPECT_EQ(Count(r, 0, "2B"), 28);
    EXPECT_EQ(Count(r, firstConnection, "2B"), 14);
    EXPECT_EQ(Count(r, firstConnection, "0900"), 1);
    EXPECT_EQ(Count(r, firstConnection, "27FF"), 1);
    // The diagnostics connection follows the link.
    EXPECT_TRUE(WaitFor([&] { return diag.ClientCount() == 1; }, 3000));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().caption.toStdString();
}

// --- audio upload from the menu

TEST_F(ZcsEndToEnd, WithOneAmplifierUploadAudioFileOpensTheUploadByClickAndByReturn) {
    zcs::InstallAudioUpload();
    Rig& r = AddRig();
    Start(UseTcp(r));
    // Before any amplifier is known: a disabled item without a submenu.
    EXPECT_FALSE(form->mnuUploadSoundFile->isEnabled());
    EXPECT_EQ(form->mnuUploadSoundFile->menu(), nullptr);
    EXPECT_FALSE(form->mnuUploadSoundFileMenu->menuAction()->isVisible());
    WaitForAmplifier(r);
    EXPECT_TRUE(form->mnuUploadSoundFile->isEnabled());
    EXPECT_TRUE(form->mnuUploadSoundFile->isVisible());

    QMenu* file = form->menuBar()->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    auto uploads = [&] { return form->findChildren<TfrmSoundUpload*>().size(); };
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "click");
        const qsizetype before = uploads();
        file->popup(form->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }, 3000));
        if (byReturn) {
            file->setActiveAction(form->mnuUploadSoundFile);
            QTest::keyClick(file, Qt::Key_Return);
        } else {
            QTest::mouseClick(file, Qt::LeftButton, {},
                              file->actionGeometry(form->mnuUploadSoundFile).center());
        }
        ASSERT_TRUE(WaitFor([&] { return uploads() == before + 1; }, 3000));
        TfrmSoundUpload* w = form->findChildren<TfrmSoundUpload*>().last();
        EXPECT_EQ(w->GetZone(), 0); // the lowest zone of the amplifier
        file->hide();
    }
    for (TfrmSoundUpload* w : form->findChildren<TfrmSoundUpload*>())
        delete w;
}

// A port switch starts the device poll again with an empty amplifier list:
// the amplifier's menu entries follow at once. On a port where nothing
// answers, File > Upload Audio File... is greyed (not left to an amplifier
// that is no longer there); where an amplifier answers (the control) it
// comes back once that amplifier is found.
TEST_F(ZcsEndToEnd, APortSwitchLeavesTheAmplifierEntriesToTheAmplifiersOfTheNewPort) {
    zcs::InstallAudioUpload();
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "an amplifier answers on the new port" : "nothing answers on the new port");
        Rig& a = AddRig();
        Rig& b = AddRig();
        if (!answers) b.peer->SetSilent(true);
        const QString pathA = UsePty(a), pathB = UsePty(b);
        platform::AddSimulatedSerialDevice(pathA, QString());
        platform::AddSimulatedSerialDevice(pathB, QString());
        Start(pathA);
        WaitForAmplifier(a);
        ASSERT_TRUE(form->mnuUploadSoundFile->isEnabled());
        QAction* itemB = form->PortAction(pathB);
        ASSERT_NE(itemB, nullptr);
        itemB->trigger();
        ASSERT_TRUE(form->GetConnected());
        EXPECT_EQ(form->mBusComms->mDevicePath, pathB);
        if (answers) {
            WaitForAmplifier(b);
            EXPECT_TRUE(form->mnuUploadSoundFile->isEnabled());
        } else {
            EXPECT_FALSE(form->mnuUploadSoundFile->isEnabled());
            Settle(300);
            EXPECT_TRUE(Amplifiers.empty());
            EXPECT_FALSE(form->mnuUploadSoundFile->isEnabled());
        }
        delete form;
        form = nullptr;
        platform::PumpEvents();
        rigs.clear();
        platform::RemoveAllSimulatedSerialDevices();
    }
}

// --- further windows

TEST_F(ZcsEndToEnd, NewWindowAsksForItsZoneOnce) {
    Rig& r = AddRig();
    Start(UseTcp(r));
    WaitForAmplifier(r);
    Sync(r);
    const size_t from = r.heard.size();
    form->mnuNewWindow->trigger();
    ASSERT_EQ(TAmpCtrlMainForm::Windows().size(), 2);
    TAmpCtrlMainForm* second = TAmpCtrlMainForm::Windows().last();
    EXPECT_EQ(second->GetZone(), 1); // the lowest zone no window shows
    Sync(r);
    // The window's creation asks for the zone it starts on (0), its zone change
    // for zone 1: two requests in all, one for its zone.
    EXPECT_EQ(Count(r, from, "0900"), 1);
    EXPECT_EQ(Count(r, from, "0901"), 1);
    EXPECT_EQ(Count(r, from, "0921"), 1);
    EXPECT_EQ(Count(r, from, "2B"), 28);
}

// --- configuration file without an amplifier

TEST_F(ZcsEndToEnd, WithoutAnAmplifierNoConfigurationIsWrittenOrSent) {
    enum class Case { NothingConnected, SilentLine };
    for (const Case c : {Case::NothingConnected, Case::SilentLine}) {
        SCOPED_TRACE(c == Case::NothingConnected ? "nothing connected" : "no amplifier on the line");
        boxes.Clear();
        Rig& r = AddRig();
        if (c == Case::NothingConnected) {
            // A port where nothing listens: connects are refused.
            QTcpServer gone;
            ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
            const quint16 port = gone.serverPort();
            gone.close();
            SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
            TTcpTransport::SetPort(port);
            Start(QStringLiteral("Ethernet"));
        } else {
            r.peer->SetSilent(true);
            Start(UsePty(r));
            ASSERT_TRUE(form->GetConnected());
        }
        Settle(200);
        ASSERT_TRUE(Amplifiers.empty());

        QTemporaryDir dir;
        const QString kept = dir.path() + QStringLiteral("/house.ampcfg");
        {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<kept/>");
        }
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(kept);
        files.QueueAnswer(kept);
        const size_t heard = r.heard.size();

        form->mnuSaveConfigClick();
        form->mnuLoadConfigClick();
        EXPECT_TRUE(files.Requests().empty()); // no file asked for
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("<kept/>"));
        EXPECT_EQ(r.heard.size(), heard);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, kNoAmplifier);
        EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Download and save configuration"));
        EXPECT_EQ(boxes.Boxes()[1].text, kNoAmplifier);
        EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("Upload a saved configuration"));
        EXPECT_EQ(boxes.Boxes()[1].icon, platform::MsgIcon::Warning);
        EXPECT_FALSE(form->ProgressBar->isVisible());
        EXPECT_EQ(form->UpdateNesting(), 0);
        delete form;
        form = nullptr;
        platform::PumpEvents();
    }
}

// --- a serial port that cannot be opened

TEST_F(ZcsEndToEnd, FailingSerialPortShowsItsErrorOnceWhileItRetries) {
    const QString path = QStringLiteral("/dev/tavex-no-such-port");
    Start(path);
    EXPECT_FALSE(form->GetConnected());
    ASSERT_TRUE(form->ConnectionRetryTimer.isActive());
    // The window's first open reports as the retries do: in the panel, no box.
    const QString first = form->StatusText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("Cannot open port ") + path)) << first.toStdString();
    int retries = 0;
    QObject::connect(&form->ConnectionRetryTimer, &QTimer::timeout, form, [&] { ++retries; });
    form->ConnectionRetryTimer.start(10); // the 2 s retry, quicker
    ASSERT_TRUE(WaitFor([&] { return retries >= 4; }, 5000));
    EXPECT_EQ(form->StatusText().toStdString(), first.toStdString());
    EXPECT_EQ(form->statusBar()->toolTip(), QStringLiteral("Click to clear"));
    // Once the retries stop, the error timer clears the panel.
    form->ConnectionRetryTimer.stop();
    form->ErrorMsgTimer.start(10);
    ASSERT_TRUE(WaitFor([&] { return form->StatusText().isEmpty(); }, 3000));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// --- USB devices coming and going

TEST_F(ZcsEndToEnd, UsbSerialAmplifierPluggedInIsUsedAndPulledOutIsDropped) {
    platform::DeviceMonitor::Instance()->SetRecheckDelayMs(50);
    Rig& r = AddRig();
    const QString path = UsePty(r);
    Start(QStringLiteral("USB"));
    EXPECT_FALSE(form->GetConnected());
    EXPECT_TRUE(form->mnuUSB->isChecked());
    EXPECT_FALSE(form->ConnectionRetryTimer.isActive()); // nothing to retry: arrivals are heard

    peers::PlugUsbSerial(path, TavexAmp);
    ASSERT_TRUE(WaitFor([&] { return form->GetConnected(); }, 5000));
    TTavexBusComms* link = form->mBusComms;
    EXPECT_EQ(link->mConnectedCommsInterface, USBInterface);
    EXPECT_EQ(link->mConnectedDeviceType, TavexAmp);
    EXPECT_TRUE(link->ExpectEcho());
    WaitForAmplifier(r);
    EXPECT_EQ(form->StatusConnection->toolTip(), QStringLiteral("Connected"));

    peers::UnplugUsbSerial(path);
    ASSERT_TRUE(WaitFor([&] { return !form->GetConnected(); }, 5000));
    EXPECT_TRUE(Amplifiers.empty());
    EXPECT_TRUE(form->cmbZone->toolTip().endsWith(QStringLiteral("(none reported)")));
    EXPECT_EQ(form->StatusConnection->toolTip(), QStringLiteral("Not connected"));
    EXPECT_TRUE(boxes.Boxes().empty());
    platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
}

TEST_F(ZcsEndToEnd, DeviceChangesQueueOneConnectionCheckAtATime) {
    int searches = 0;
    const TUSBDeviceSearch previous = TTavexBusComms::SetUSBDeviceSearch([&](const TCommsDeviceTypes&) {
        ++searches;
        return TUSBDeviceList{};
    });
    Start(QStringLiteral("USB"));
    Settle();
    searches = 0;
    platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance();
    for (int i = 0; i < 3; ++i)
        emit monitor->DeviceChanged();
    Settle(50);
    EXPECT_EQ(searches, 1);
    // Once handled, the next change queues a check again.
    emit monitor->DeviceChanged();
    Settle(50);
    EXPECT_EQ(searches, 2);
    TTavexBusComms::SetUSBDeviceSearch(previous);
}

// --- for review: the window with an amplifier on the serial line

TEST_F(ZcsEndToEnd, ScreenshotWithAnAmplifierOnTheSerialLine) {
    Rig& r = AddRig();
    r.amp->SetZoneLabel(0, false, QStringLiteral("Living room"));
    r.amp->SetZoneLabel(1, false, QStringLiteral("Kitchen"));
    r.amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    r.amp->SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    r.amp->SetPresetName(2, QStringLiteral("Morning"));
    Start(UsePty(r));
    form->resize(560, 420);
    WaitForAmplifier(r);
    form->ctrlAmpVolume->setValue(70);
    Settle();
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zcs-main-window-serial")));
}

} // namespace
