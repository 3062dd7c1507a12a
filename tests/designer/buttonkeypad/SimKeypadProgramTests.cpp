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
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/IRDatabase.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "routermanager/Q9ManagerFrm.h"
#include "tests/designer/buttonkeypad/SimKeypadProgram.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SerialPortGroup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"
#include "tests/support/WindowProgram.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The texts under "USB" in Find keypads after a scan.
QStringList ScanResult(zdm::TfrmMain* main) {
    zdm::CreateSharedForms(main);
    zdm::TfrmFindKeypads* scan = zdm::FindKeypadsWindow();
    if (!scan) return {QStringLiteral("no Find keypads window")};
    testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
    QStringList found;
    for (int i = 0; i < scan->ctrlKeypads->topLevelItemCount(); ++i) {
        QTreeWidgetItem* usb = scan->ctrlKeypads->topLevelItem(i);
        for (int j = 0; j < usb->childCount(); ++j)
            found << usb->child(j)->text(0);
    }
    found.sort();
    return found;
}

// The device log's lines, as its window shows them.
QStringList DeviceLogLines(zdm::TfrmMain* main) {
    auto* log = new zdm::TfrmLog(main, nullptr);
    const QStringList lines = log->txtLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    delete log;
    return lines;
}

// The nodes under "USB" in the Find keypads window as it shows them now.
QStringList ListedNow() {
    QStringList found;
    if (zdm::TfrmFindKeypads* scan = zdm::FindKeypadsWindow())
        for (int i = 0; i < scan->ctrlKeypads->topLevelItemCount(); ++i) {
            QTreeWidgetItem* usb = scan->ctrlKeypads->topLevelItem(i);
            for (int j = 0; j < usb->childCount(); ++j)
                found << usb->child(j)->text(0);
        }
    found.sort();
    return found;
}

// The program stopped (SIGSTOP) until continued, also when the test ends early.
class TStopped {
public:
    explicit TStopped(SimKeypadProgram& program) : mPid(program.Process().processId()) {
        if (mPid > 0) ::kill(pid_t(mPid), SIGSTOP);
    }
    void Continue() {
        if (mPid > 0) ::kill(pid_t(mPid), SIGCONT);
        mPid = 0;
    }
    ~TStopped() { Continue(); }

private:
    qint64 mPid;
};


} // namespace

// Started while another program holds its port (Q9Manager on the terminal
// that USB.conf names for the keypad interface and the router, or another
// designer on sim-keypad's port), the designer names the port in its status
// and the device log, tries again every 2 s, and once the holder closes it
// takes the port within seconds by itself: the keypad behind it answers.
// Control: nobody holds it, and it connects at once.
TEST_F(SimulatedDevicePrograms, TheDesignerTakesItsPortOnceAnotherProgramLetsGoOfIt) {
    TAVEX_RUN_AS_ORDINARY_USER();
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    ASSERT_TRUE(simkeypad::AppendToUsbConf(
        ("[SerialPorts]\n1781:07DB=" + pty + "\n1781:07E0=" + pty + "\n").toLocal8Bit()));
    const QString connected = QStringLiteral("Keypad #4098 connected.");
    const QString held = QStringLiteral("Port %1 is in use by another program.").arg(pty);
    const QString heldLine = QStringLiteral("%1 is in use by another program: it is left to it").arg(pty);
    const QStringList keypads = {QStringLiteral("Keypad #4097, Zone 1 (amp)"), QStringLiteral("Keypad #4098, Zone 2 (amp)")};
    enum Holder { Nobody, Q9ManagerFirst, AnotherDesignerFirst };
    for (const Holder holder : {Nobody, Q9ManagerFirst, AnotherDesignerFirst}) {
        SCOPED_TRACE(holder == Nobody           ? "nobody holds it"
                     : holder == Q9ManagerFirst ? "Q9Manager holds it"
                                                : "another designer holds it");
        if (main) {
            delete main;
            main = nullptr;
            platform::PumpEvents();
        }
        platform::ClearDeviceNotes();
        std::unique_ptr<TfrmQ9Manager> q9;
        std::unique_ptr<testsupport::WindowProgram> other;
        if (holder == Q9ManagerFirst) {
            q9 = std::make_unique<TfrmQ9Manager>();
            ASSERT_EQ(testsupport::FindControl<QStatusBar>(q9.get(), "StatusBar")->currentMessage(),
                      QStringLiteral("Q9 connected."));
            // On its firmware page it asks nothing, so it keeps the port
            // where nothing answers as a router does.
            testsupport::FindControl<QTabWidget>(q9.get(), "PageControl")
                ->setCurrentWidget(testsupport::FindControl<QWidget>(q9.get(), "tabFirmwareUpdate"));
            q9->show();
        } else if (holder == AnotherDesignerFirst) {
            other = std::make_unique<testsupport::WindowProgram>(QStringLiteral(TAVEX_ZDM));
            // Connected: it holds the port's lock.
            ASSERT_TRUE(testsupport::WaitFor(
                [&] {
                    const int fd =
                        ::open(pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                    if (fd >= 0) ::close(fd);
                    return locked;
                },
                60000))
                << other->Output().toStdString();
        }

        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        if (holder == Nobody) {
            ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
                << StatusText(main).toStdString();
            EXPECT_TRUE(platform::DeviceNotes().filter(QStringLiteral("in use")).isEmpty());
            EXPECT_EQ(ScanResult(main), keypads);
            EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4098), 0);
            continue;
        }
        EXPECT_EQ(StatusText(main), held);
        EXPECT_FALSE(main->GetConnected());
        EXPECT_EQ(platform::DeviceNotes().filter(QStringLiteral("in use")), QStringList{heldLine});
        EXPECT_EQ(DeviceLogLines(main).filter(QStringLiteral("in use")), QStringList{heldLine});
        // Find keypads, opened meanwhile, says so.
        EXPECT_EQ(ScanResult(main), QStringList{QLatin1Char('<') + held + QLatin1Char('>')});

        // The holder closes: the designer takes the port by itself.
        if (q9) q9.reset();
        if (other) {
            other->Process().terminate();
            ASSERT_TRUE(other->Process().waitForFinished(20000));
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
            << StatusText(main).toStdString() << "\n"
            << platform::DeviceNotes().join(u'\n').toStdString();
        // Find keypads, still open, follows the connection: the port's
        // keypads in place of its word, as the control lists them.
        EXPECT_TRUE(testsupport::WaitFor([&] { return ListedNow() == keypads; }, 10000))
            << ListedNow().join(u'\n').toStdString();
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4098), 0); // it answers; it holds no definitions
    }
}

// A port the designer cannot have says so where the user looks: the
// status names the port and why, the device log has the line, and Find
// keypads says which port and why instead of "<nothing found>". A terminal
// the user may not open (as a serial port of root's is to a user not in its
// group): its reason, with the group the user needs to be in. A terminal
// marked exclusive by a program that holds no lock: in use by another
// program. Once the reason is gone the designer connects within seconds by
// itself. Controls: a terminal the user may open; and root, whom the kernel
// lets past both, connects at once and the scan lists both keypads.
TEST_F(SimulatedDevicePrograms, TheDesignerSaysWhyItCannotOpenItsPort) {
    TAVEX_RUN_AS_ORDINARY_USER();
    const bool root = ::geteuid() == 0;
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    const QByteArray node = pty.toLocal8Bit();
    ASSERT_TRUE(simkeypad::AppendToUsbConf(("[SerialPorts]\n1781:07DB=" + pty + "\n").toLocal8Bit()));
    testsupport::NodeModeKeeper mode(pty);
    ASSERT_TRUE(mode.IsRead());
    const QString connected = QStringLiteral("Keypad #4098 connected.");
    const QString refused = testsupport::PortRefusedText(pty);
    enum Condition { MayOpen, NoPermission, MarkedWithoutALock };
    for (const Condition c : {MayOpen, NoPermission, MarkedWithoutALock}) {
        SCOPED_TRACE(c == MayOpen        ? "a terminal the user may open"
                     : c == NoPermission ? "a terminal the user may not open"
                                         : "a terminal marked exclusive by a program that holds no lock");
        if (main) {
            delete main;
            main = nullptr;
            platform::PumpEvents();
        }
        platform::ClearDeviceNotes();
        int markFd = -1;
        if (c == NoPermission) {
            ASSERT_TRUE(mode.TakeAway());
        } else if (c == MarkedWithoutALock) {
            markFd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(markFd, 0);
            ASSERT_EQ(::ioctl(markFd, TIOCEXCL), 0);
        }
        auto letGo = [&] {
            mode.GiveBack();
            if (markFd >= 0) {
                ::ioctl(markFd, TIOCNXCL);
                ::close(markFd);
                markFd = -1;
            }
        };

        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        if (c == MayOpen || root) {
            ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
                << StatusText(main).toStdString();
            EXPECT_EQ(ScanResult(main), (QStringList{QStringLiteral("Keypad #4097, Zone 1 (amp)"),
                                                     QStringLiteral("Keypad #4098, Zone 2 (amp)")}));
            EXPECT_TRUE(DeviceLogLines(main).filter(pty).isEmpty())
                << DeviceLogLines(main).join(u'\n').toStdString();
            letGo();
            continue;
        }
        const QString status = c == NoPermission
                                   ? QString(refused).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                   : QStringLiteral("Port %1 is in use by another program.").arg(pty);
        const QString line =
            c == NoPermission ? refused.simplified()
                              : QStringLiteral("%1 is in use by another program: it is left to it").arg(pty);
        EXPECT_EQ(StatusText(main), status);
        EXPECT_EQ(DeviceLogLines(main).filter(pty), QStringList{line});
        EXPECT_EQ(ScanResult(main), QStringList{QLatin1Char('<') + status + QLatin1Char('>')});
        EXPECT_EQ(StatusText(main), status);

        letGo();
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 10000))
            << StatusText(main).toStdString();
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4098), 0);      // it answers; it holds no definitions
        EXPECT_EQ(DeviceLogLines(main).filter(pty), QStringList{line}); // said once
    }
}

// The keypad does not answer while the designer starts (sim-keypad stopped:
// a keypad powered off, or its bus not yet up), so the designer lets go of
// its port; then the keypad answers again. The user chooses a keypad behind
// that port in Tools > Find keypads: the port is opened again, the status
// names the keypad once it answered and still does 3 s later, the keypad
// answers the designer, an Upload completes and it holds what went. With a
// second keypad interface answering from the start (where the designer went
// meanwhile), the choice of the first stays. Control: the keypad answering
// from the start.
TEST_F(SimulatedDevicePrograms, AKeypadPortLetGoAtTheStartIsOpenedForTheUsersChoice) {
    TAVEX_RUN_AS_ORDINARY_USER();
    enum Case { Stopped, StoppedBesideASecondInterface, AnsweringFromTheStart };
    for (const Case c : {Stopped, StoppedBesideASecondInterface, AnsweringFromTheStart}) {
        SCOPED_TRACE(c == Stopped                         ? "stopped while the designer starts"
                     : c == StoppedBesideASecondInterface ? "stopped, a second interface answering"
                                                          : "control: answering from the start");
        if (main) {
            delete main;
            main = nullptr;
            platform::PumpEvents();
        }
        ClearSettings();
        platform::ClearDeviceNotes();
        std::unique_ptr<SimKeypadProgram> other;
        program = std::make_unique<SimKeypadProgram>(QStringList{});
        const QString pty = program->PtyPath();
        ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
        QString ports = pty;
        if (c == StoppedBesideASecondInterface) {
            other = std::make_unique<SimKeypadProgram>(QStringList{QStringLiteral("--first-serial"), QStringLiteral("5001"),
                                                                   QStringLiteral("--second-serial"), QStringLiteral("5002")});
            const QString second = other->PtyPath();
            ASSERT_FALSE(second.isEmpty()) << other->Output().toStdString();
            ports += QLatin1Char(',') + second;
        }
        ASSERT_TRUE(simkeypad::AppendToUsbConf(("[SerialPorts]\n1781:07DB=" + ports + "\n").toLocal8Bit()));
        TStopped stopped(*program);
        if (c == AnsweringFromTheStart) stopped.Continue();

        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        if (c == AnsweringFromTheStart) {
            ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }, 10000));
        } else {
            // The designer lets go of the silent port (and goes to the second
            // interface where there is one).
            ASSERT_TRUE(testsupport::WaitFor(
                [&] { return !platform::DeviceNotes().filter(QStringLiteral("is left to other programs")).isEmpty(); },
                10000))
                << StatusText(main).toStdString();
            if (c == StoppedBesideASecondInterface)
                ASSERT_TRUE(testsupport::WaitFor(
                    [&] { return StatusText(main).startsWith(QStringLiteral("Keypad #500")); }, 10000))
                    << StatusText(main).toStdString();
            stopped.Continue();
        }

        // Tools > Find keypads lists the keypads behind the port; #4097 is chosen.
        zdm::CreateSharedForms(main);
        zdm::TfrmFindKeypads* scan = zdm::FindKeypadsWindow();
        ASSERT_NE(scan, nullptr);
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItem* item : scan->ctrlKeypads->findItems(QStringLiteral("Keypad #4097"),
                                                                 Qt::MatchStartsWith | Qt::MatchRecursive))
            node = item;
        ASSERT_NE(node, nullptr) << ListedNow().join(u'\n').toStdString();
        scan->ctrlKeypads->clearSelection();
        scan->ctrlKeypads->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);

        const QString connected = QStringLiteral("Keypad #4097 connected.");
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; }, 5000))
            << StatusText(main).toStdString();
        // 3 s later it still names the keypad chosen, on its open port.
        EXPECT_FALSE(testsupport::WaitFor([&] { return StatusText(main) != connected; }, 3000))
            << StatusText(main).toStdString();
        EXPECT_TRUE(main->GetConnected());
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4097), 0);

        auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        Fill(*doc);
        main->Upload();
        EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, 4097), simkeypad::FilledDefinitions);
        doc->SetNeedsSaving(false);
        program.reset();
    }
}

// A Download answered Yes with no keypad connected (the keypad's port let
// go: the keypad did not answer) says which device it needs; the control:
// with the keypad connected it completes.
TEST_F(SimulatedDevicePrograms, ADownloadAnsweredYesWithNoKeypadConnectedSaysWhy) {
    TAVEX_RUN_AS_ORDINARY_USER();
    program = std::make_unique<SimKeypadProgram>(QStringList{});
    const QString pty = program->PtyPath();
    ASSERT_FALSE(pty.isEmpty()) << program->Output().toStdString();
    ASSERT_TRUE(simkeypad::AppendToUsbConf(("[SerialPorts]\n1781:07DB=" + pty + "\n").toLocal8Bit()));
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "control: the keypad connected" : "no keypad connected");
        if (main) {
            delete main;
            main = nullptr;
            platform::PumpEvents();
        }
        platform::ClearDeviceNotes();
        TStopped stopped(*program);
        if (connected) stopped.Continue();
        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        if (connected)
            ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }, 10000));
        else
            ASSERT_TRUE(testsupport::WaitFor(
                [&] { return !platform::DeviceNotes().filter(QStringLiteral("is left to other programs")).isEmpty(); },
                10000));
        ASSERT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QLatin1String(zdm::ButtonKeypadClassName));
        answers.Clear();
        // As in the moment the status still named a keypad: the action is there.
        testsupport::FindControl<QAction>(main, "ActionDownload")->setEnabled(true);
        testsupport::FindControl<QAction>(main, "ActionDownload")->trigger();
        QStringList texts;
        for (const auto& b : answers.Boxes())
            texts << b.text;
        answers.Clear();
        if (connected) {
            EXPECT_EQ(StatusText(main).toStdString(), "Download complete");
        } else {
            ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
            EXPECT_EQ(texts.last(), QStringLiteral("A VX-PNB or PAD-6.2 must be connected for this type of configuration."));
        }
        stopped.Continue();
    }
}
