// The simulated keypad bus as the program sim-keypad, in a process of its
// own, started as a user starts it (its two button keypads by default) and
// reached as a user reaches it: the lines it prints appended to USB.conf, the
// designer's main window offscreen. The bus scan lists both keypads; the one
// the status names takes a configuration and gives it back, the other is
// left alone; a named port that does not exist is one line of the device log.
// The designer ended and started again beside it reaches the keypads again:
// the port is free again once the designer let go of it. The program ended
// and started again under the same port name is the interface pulled out and
// plugged in again. These run as an ordinary user too (and as root, the
// control, where the test run is root).
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/bustools/LogForm.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/IRDatabase.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/designer/buttonkeypad/SimKeypadProgram.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString StatusText(zdm::TfrmMain* main) {
    auto* label = main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    return label ? label->text() : QString();
}

using simkeypad::Fill;
using simkeypad::SimKeypadProgram;

// The main window beside sim-keypad, with no USB devices.
class SimulatedDevicePrograms : public simkeypad::MainWindowBesidePrograms {
protected:
    peers::SimUsbBus usb; // no USB devices
    // Ends after the designer (TearDown) has closed.
    std::unique_ptr<SimKeypadProgram> program;
};

} // namespace

TEST_F(SimulatedDevicePrograms, SimKeypadOnAPortNamedInUsbConf) {
    TAVEX_RUN_AS_ORDINARY_USER();
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    {
        // The lines it prints after the terminal's go into USB.conf, and a
        // port of another id that is not there.
        const QString printed = program->Output();
        const int from = printed.indexOf(QStringLiteral("[SerialPorts]"));
        ASSERT_GE(from, 0) << printed.toStdString();
        EXPECT_EQ(printed.mid(from).trimmed(), QStringLiteral("[SerialPorts]\n1781:07DB=") + pty);
        QDir().mkpath(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex"));
        QFile conf(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
        ASSERT_TRUE(conf.open(QIODevice::Append));
        conf.write(printed.mid(from).toLocal8Bit());
        conf.write("1781:07E0=/dev/tavex-no-such-port\n");
    }
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    // Both keypads answer the main link's poll; it connects to the one that
    // answers last.
    const QString connected = QStringLiteral("Keypad #4098 connected.");
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }));
    testsupport::WaitFor([&] { return StatusText(main) == connected; }, 2000);
    testsupport::WaitFor([] { return false; }, 200); // the arrival's second signal comes and goes
    EXPECT_EQ(StatusText(main).toStdString(), connected.toStdString());
    EXPECT_EQ(main->GetSerialNumber(), 4098);

    // The bus scan finds both keypads behind the named port, with their zones.
    zdm::CreateSharedForms(main);
    zdm::TfrmFindKeypads* scan = zdm::FindKeypadsWindow();
    ASSERT_NE(scan, nullptr);
    testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
    EXPECT_FALSE(scan->Updating());
    QStringList found;
    for (QTreeWidgetItem* item : scan->ctrlKeypads->findItems(QStringLiteral("Keypad #"),
                                                             Qt::MatchStartsWith | Qt::MatchRecursive))
        found << item->text(0);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Keypad #4097, Zone 1 (amp)"), QStringLiteral("Keypad #4098, Zone 2 (amp)")}));
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }))
        << StatusText(main).toStdString();

    // Upload, then download into the cleared document: the same keys.
    auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
    ASSERT_NE(doc, nullptr);
    Fill(*doc);
    main->Upload();
    EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
    main->Verify(); // the button keypad's document verifies nothing
    EXPECT_EQ(StatusText(main).toStdString(), "Verify cancelled");
    doc->Clear();
    main->Download();
    EXPECT_EQ(StatusText(main).toStdString(), "Download complete");
    simkeypad::ExpectFilled(*doc);

    // The other keypad took nothing: asked for its macros, it has none.
    EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4097), 0);

    // The named port that does not exist is one line of the device log.
    auto* log = new zdm::TfrmLog(main, nullptr);
    const QStringList lines = log->txtLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "USB.conf [SerialPorts]: /dev/tavex-no-such-port is skipped: it does not exist")});
}

// The designer ended and started again beside the same sim-keypad: the port
// it let go of is free again, it connects and the keypad answers it, as the
// first start (the control).
TEST_F(SimulatedDevicePrograms, TheDesignerStartedAgainBesideSimKeypadReachesItAgain) {
    TAVEX_RUN_AS_ORDINARY_USER();
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    ASSERT_TRUE(simkeypad::AppendToUsbConf(("[SerialPorts]\n1781:07DB=" + pty + "\n").toLocal8Bit()));
    const QString connected = QStringLiteral("Keypad #4098 connected.");
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "started again" : "the first start");
        if (again) {
            delete main;
            main = nullptr;
            platform::PumpEvents();
        }
        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
            << StatusText(main).toStdString() << "\n"
            << platform::DeviceNotes().join(u'\n').toStdString();
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4098), 0); // it answers; it holds no definitions
        EXPECT_TRUE(platform::DeviceNotes().filter(QStringLiteral("in use")).isEmpty())
            << platform::DeviceNotes().join(u'\n').toStdString();
    }
}

// sim-keypad ended while the designer is idle: the status says "No
// connection" within a few seconds; started again under the port name that
// USB.conf gives, the designer reaches it again without a restart and the
// next upload completes. The name is a stable link to the terminal, as udev's
// /dev/serial/by-id names an adapter that comes back under another number.
// (The control, an upload without the interruption: SimKeypadOnAPortNamedInUsbConf.)
TEST_F(SimulatedDevicePrograms, SimKeypadEndedAndStartedAgainUnderItsPortName) {
    TAVEX_RUN_AS_ORDINARY_USER();
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    QTemporaryDir byId;
    ASSERT_TRUE(byId.isValid());
    const QString port = byId.filePath(QStringLiteral("usb-Tavex_keypad_interface"));
    ASSERT_TRUE(QFile::link(pty, port));
    QDir().mkpath(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex"));
    {
        QFile conf(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(("[SerialPorts]\n1781:07DB=" + port + "\n").toLocal8Bit());
    }
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    const QString connected = QStringLiteral("Keypad #4098 connected.");
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
        << StatusText(main).toStdString();

    // The device monitor lists the named ports on its rescan (every 2 s), as
    // it has by the time a user ends a keypad interface; one that came and
    // went between two rescans was never listed, so nothing reports it gone.
    testsupport::WaitFor([] { return false; }, 2500);

    // Ended while idle: the interface is gone.
    program.reset();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == QStringLiteral("No connection"); }, 5000))
        << StatusText(main).toStdString();
    EXPECT_FALSE(main->GetConnected());

    // Started again: the link names its new terminal, as udev renews it.
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString again = program->PtyPath();
    ASSERT_FALSE(again.isEmpty()) << program->Output().toStdString();
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(QFile::link(again, port));
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
        << StatusText(main).toStdString();

    auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
    ASSERT_NE(doc, nullptr);
    Fill(*doc);
    main->Upload();
    EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
}
