// The simulated router as the program sim-router, in a process of its own,
// reached as a user reaches it: the lines it prints appended to USB.conf, the
// router manager's main window offscreen. Memory usage is read into the log;
// the factory settings are read, changed on the Settings page and written;
// the router's output tells what it took; the window started again after the
// router's restart reads the new settings back. The router's restart hangs
// its line up and brings it back: the same window connects again. A terminal
// named for the keypad interface and the router is one program's at a time,
// whichever of the designer and Q9Manager starts first.
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "routermanager/Q9ManagerFrm.h"
#include "tests/routermanager/SimRouterProgram.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/SerialPortGroup.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"
#include "tests/support/WindowProgram.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::C;
using testsupport::ProgramCaseScope;
using testsupport::SimRouterProgram;
using testsupport::StatusOf;
using testsupport::WriteUsbConf;

// The designer (zdm) and Q9Manager as programs of their own.
class DesignerProgram : public testsupport::WindowProgram {
public:
    DesignerProgram() : WindowProgram(QStringLiteral(TAVEX_ZDM)) {}
};
class Q9ManagerProgram : public testsupport::WindowProgram {
public:
    Q9ManagerProgram() : WindowProgram(QStringLiteral(TAVEX_Q9MANAGER)) {}
};

void TypeInto(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST(SimRouterProgram, Q9ManagerReadsAndWritesTheRouterOnAPortNamedInUsbConf) {
    platform::SetRealSerialPortsHidden(true);
    struct Restore {
        ~Restore() {
            platform::SetRealSerialPortsHidden(false);
            QFile::remove(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
        }
    } restore;
    platform::RecordingAnswerer boxes;
    SimRouterProgram router;

    // Its first line names the terminal; the lines after it go into USB.conf.
    ASSERT_TRUE(router.WaitForOutput(QStringLiteral("1781:07E0="))) << router.Output().toStdString();
    const QStringList lines = router.Output().split(QLatin1Char('\n'));
    static const QRegularExpression first(QStringLiteral("^simulated router on (/\\S+) "));
    const QRegularExpressionMatch m = first.match(lines.value(0));
    ASSERT_TRUE(m.hasMatch()) << router.Output().toStdString();
    const QString pty = m.captured(1);
    ASSERT_EQ(lines.value(1), QStringLiteral("put it in ~/.config/Tavex/USB.conf:"));
    ASSERT_EQ(lines.value(3), QStringLiteral("1781:07E0=") + pty);
    {
        QDir().mkpath(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex"));
        QFile conf(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
        ASSERT_TRUE(conf.open(QIODevice::Append));
        conf.write((lines.value(2) + QLatin1Char('\n') + lines.value(3) + QLatin1Char('\n')).toUtf8());
    }

    auto win = std::make_unique<TfrmQ9Manager>();
    win->show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
        << StatusOf(*win).toStdString();

    // A read: the router answers "Memory usage" in its log (the factory
    // settings object is all it holds).
    auto* log = C<QPlainTextEdit>(*win, "txtLog");
    C<QPushButton>(*win, "btnMemUsage")->click();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        return log->toPlainText().contains("Memory used: 149 of 2097152 bytes");
    })) << log->toPlainText().toStdString();

    // The Settings page reads the factory settings: no time server, DHCP.
    auto* pages = C<QTabWidget>(*win, "PageControl");
    pages->setCurrentWidget(C<QWidget>(*win, "tabSettings"));
    auto* internetTime = C<QCheckBox>(*win, "optGetInternetTime");
    ASSERT_TRUE(testsupport::WaitFor([&] { return !internetTime->isChecked(); }));
    EXPECT_TRUE(C<QRadioButton>(*win, "optDHCP")->isChecked());

    // A write: a time server and static addresses, typed in and sent.
    internetTime->click();
    TypeInto(C<QLineEdit>(*win, "txtSNTPServer"), QStringLiteral("time.example.org"));
    C<QRadioButton>(*win, "optStaticIP")->click();
    ASSERT_TRUE(C<QRadioButton>(*win, "optStaticIP")->isChecked());
    TypeInto(C<QLineEdit>(*win, "txtIPAddress"), QStringLiteral("192.168.0.20"));
    TypeInto(C<QLineEdit>(*win, "txtSubnetMask"), QStringLiteral("255.255.255.0"));
    TypeInto(C<QLineEdit>(*win, "txtDNS"), QStringLiteral("192.168.0.1"));
    TypeInto(C<QLineEdit>(*win, "txtDefaultRouter"), QStringLiteral("192.168.0.254"));
    C<QPushButton>(*win, "btnSettingsUpdate")->click();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text,
              "Settings updated. Restarting Q9...\r\n\r\nPlease disconnect and re-connect the USB cable.");
    EXPECT_EQ(StatusOf(*win), "No connection");

    // What the router took, as it tells it.
    ASSERT_TRUE(router.WaitForOutput(QStringLiteral("restarting"))) << router.Output().toStdString();
    EXPECT_TRUE(router.Output().contains("took object 65280 (type 3, 165 bytes)\n"))
        << router.Output().toStdString();
    EXPECT_TRUE(router.Output().contains(
        "settings: time server time.example.org, IP address 192.168.0.20, subnet mask 255.255.255.0, "
        "DNS server 192.168.0.1, default router 192.168.0.254\n"
        "routing: port 1 off, port 2 off, port 3 off, port 4 off\n"))
        << router.Output().toStdString();

    // Started again once the router is back, the window connects to the
    // restarted router and reads back what it holds.
    ASSERT_TRUE(router.WaitForOutput(QStringLiteral("back on "))) << router.Output().toStdString();
    win.reset();
    win = std::make_unique<TfrmQ9Manager>();
    win->show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
        << StatusOf(*win).toStdString();
    C<QTabWidget>(*win, "PageControl")->setCurrentWidget(C<QWidget>(*win, "tabSettings"));
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return C<QLineEdit>(*win, "txtIPAddress")->text() == "192.168.0.20"; }));
    EXPECT_TRUE(C<QRadioButton>(*win, "optStaticIP")->isChecked());
    EXPECT_TRUE(C<QCheckBox>(*win, "optGetInternetTime")->isChecked());
    EXPECT_EQ(C<QLineEdit>(*win, "txtSNTPServer")->text(), "time.example.org");
    EXPECT_EQ(C<QLineEdit>(*win, "txtDefaultRouter")->text(), "192.168.0.254");
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().back().text.toStdString();
}

// The README's steps in their order: sim-keypad run, its line appended, ended;
// sim-router run on the same terminal, its line appended. USB.conf then names
// the terminal for the keypad interface first and for the router: Q9Manager
// finds the router there, and the device log says once that it is named twice.
// The control names the terminal for the router alone.
TEST(SimRouterProgram, Q9ManagerFindsTheRouterOnAPortNamedAlsoForTheKeypadInterface) {
    const QString confPath = testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf");
    platform::SetRealSerialPortsHidden(true);
    QStringList debug;
    platform::SetDebugSink([&](const QString& line) { debug.append(line); });
    struct Restore {
        QString conf;
        ~Restore() {
            platform::SetDebugSink({});
            platform::SetRealSerialPortsHidden(false);
            platform::ClearDeviceNotes();
            QFile::remove(conf);
        }
    } restore{confPath};
    QDir().mkpath(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex"));

    for (const bool namedTwice : {false, true}) {
        SCOPED_TRACE(namedTwice ? "named for the keypad interface and the router" : "named for the router alone");
        platform::ClearDeviceNotes();
        debug.clear();
        SimRouterProgram router;
        const QString pty = router.Terminal();
        ASSERT_FALSE(pty.isEmpty()) << router.Output().toStdString();
        {
            QFile conf(confPath);
            ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (namedTwice) conf.write(("[SerialPorts]\n1781:07DB=" + pty + "\n").toUtf8());
            conf.write(("[SerialPorts]\n1781:07E0=" + pty + "\n").toUtf8());
        }

        auto win = std::make_unique<TfrmQ9Manager>();
        win->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
            << StatusOf(*win).toStdString();
        EXPECT_TRUE(C<QPushButton>(*win, "btnMemUsage")->isEnabled());
        if (namedTwice) testsupport::SaveScreenshot(win.get(), QStringLiteral("q9manager_port_named_twice"));

        const QString line =
            QStringLiteral("USB.conf [SerialPorts]: %1 is named twice: it is listed for each of 1781:07DB, 1781:07E0")
                .arg(pty);
        const QStringList expected = namedTwice ? QStringList{line} : QStringList{};
        QStringList aboutPort;
        for (const QString& note : platform::DeviceNotes())
            if (note.contains(pty)) aboutPort.append(note);
        EXPECT_EQ(aboutPort, expected);
        QStringList debugAboutPort;
        for (const QString& l : debug)
            if (l.contains(QLatin1String("USB.conf"))) debugAboutPort.append(l);
        EXPECT_EQ(debugAboutPort, expected);
        // The port is no longer named before its router ends (the named
        // ports are watched: a missing one would be noted).
        QFile::remove(confPath);
    }
}

namespace {

// "Memory usage" `times` times: each request is answered in the log.
void ExpectMemoryUsageAnswered(TfrmQ9Manager& win, int times) {
    auto* log = C<QPlainTextEdit>(win, "txtLog");
    for (int i = 0; i < times; ++i) {
        SCOPED_TRACE(i);
        const int before = int(log->toPlainText().count(QStringLiteral("Memory used: ")));
        C<QPushButton>(win, "btnMemUsage")->click();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            return log->toPlainText().count(QStringLiteral("Memory used: ")) > before;
        })) << StatusOf(win).toStdString();
    }
}

// Writes a static address on the Settings page (after it read the router's
// settings: no time server, DHCP) and expects it reported as written.
void WriteStaticAddress(TfrmQ9Manager& win, platform::RecordingAnswerer& boxes, const QString& address) {
    auto* pages = C<QTabWidget>(win, "PageControl");
    pages->setCurrentWidget(C<QWidget>(win, "tabSettings"));
    auto* internetTime = C<QCheckBox>(win, "optGetInternetTime");
    ASSERT_TRUE(testsupport::WaitFor([&] { return !internetTime->isChecked(); }))
        << "the router's settings were not read: " << StatusOf(win).toStdString();
    C<QRadioButton>(win, "optStaticIP")->click();
    TypeInto(C<QLineEdit>(win, "txtIPAddress"), address);
    const size_t before = boxes.Boxes().size();
    C<QPushButton>(win, "btnSettingsUpdate")->click();
    ASSERT_EQ(boxes.Boxes().size(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text,
              "Settings updated. Restarting Q9...\r\n\r\nPlease disconnect and re-connect the USB cable.");
}

} // namespace

// The router restarts after new settings: its line hangs up and comes back
// on the same terminal, and the window that wrote them connects again by
// itself, reads them back and is answered as before (the control: the same
// requests before the restart). A lower terminal number that another program
// gives back meanwhile does not take the router's place (an ordinary user's
// router gives its terminal up in the restart and takes its number back).
TEST(SimRouterProgram, Q9ManagerConnectsAgainAfterTheRouterRestarts) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ProgramCaseScope scope;
    platform::RecordingAnswerer boxes;
    const int lower = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(lower, 0);
    SimRouterProgram router;
    const QString pty = router.Terminal();
    ASSERT_FALSE(pty.isEmpty()) << router.Output().toStdString();
    WriteUsbConf(QStringLiteral("[SerialPorts]\n1781:07E0=%1\n").arg(pty));

    auto win = std::make_unique<TfrmQ9Manager>();
    win->show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
        << StatusOf(*win).toStdString();
    ExpectMemoryUsageAnswered(*win, 2);

    ::close(lower);
    WriteStaticAddress(*win, boxes, QStringLiteral("192.168.0.2"));
    ASSERT_TRUE(router.WaitForOutput(QStringLiteral("back on "))) << router.Output().toStdString();
    EXPECT_TRUE(router.Output().contains(QStringLiteral("back on %1\n").arg(pty))) << router.Output().toStdString();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }, 15000))
        << StatusOf(*win).toStdString();
    ExpectMemoryUsageAnswered(*win, 2);
    C<QTabWidget>(*win, "PageControl")->setCurrentWidget(C<QWidget>(*win, "tabSettings"));
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return C<QLineEdit>(*win, "txtIPAddress")->text() == "192.168.0.2"; }));
    EXPECT_TRUE(C<QRadioButton>(*win, "optStaticIP")->isChecked());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().back().text.toStdString();
}

// One terminal named for the keypad interface and for the router, the
// designer and Q9Manager both started, in either order: the port is one
// program's at a time. The designer lets go of it where no keypad answers,
// or finds it held and waits for it; Q9Manager says while the port is held
// by another (by its lock, by the exclusive mark alone as a terminal program
// that takes no lock holds it, or by both), tries again by itself, and once
// the holder lets go (a real port's last close: the mark cleared, then
// closed) reaches the router: every request answered, the router's settings
// read (not the page's defaults), a written setting reported as written and
// taken once. Controls: the router's line alone; and as root, whom the
// kernel lets past a mark, the mark alone holds nothing. The port is free
// again once its holder let go of it, also where the designer or another
// Q9Manager was killed (SIGKILL) while it held it. As an ordinary user (and
// as root, the control, where the test run is root).
TEST(SimRouterProgram, OneProgramAtATimeOnATerminalNamedForTheKeypadInterfaceAndTheRouter) {
    TAVEX_RUN_AS_ORDINARY_USER();
    const bool root = ::geteuid() == 0;
    enum Case {
        RouterAlone,
        HeldByItsLock,
        HeldByItsMarkAlone,
        HeldByItsMarkAndLock,
        DesignerFirst,
        DesignerKilledHoldingIt,
        Q9ManagerKilledHoldingIt,
        Q9ManagerFirst
    };
    for (const Case c : {RouterAlone, HeldByItsLock, HeldByItsMarkAlone, HeldByItsMarkAndLock, DesignerFirst,
                         DesignerKilledHoldingIt, Q9ManagerKilledHoldingIt, Q9ManagerFirst}) {
        SCOPED_TRACE(c == RouterAlone                ? "the router's line alone"
                     : c == HeldByItsLock            ? "held by another program's lock"
                     : c == HeldByItsMarkAlone       ? "held by another program's exclusive mark alone"
                     : c == HeldByItsMarkAndLock     ? "held by another program's mark and lock"
                     : c == DesignerFirst            ? "the designer first"
                     : c == DesignerKilledHoldingIt  ? "the designer killed while it holds the port"
                     : c == Q9ManagerKilledHoldingIt ? "another Q9Manager killed while it holds the port"
                                                     : "Q9Manager first");
        ProgramCaseScope scope;
        platform::RecordingAnswerer boxes;
        SimRouterProgram router;
        const QString pty = router.Terminal();
        ASSERT_FALSE(pty.isEmpty()) << router.Output().toStdString();
        const QByteArray node = pty.toLocal8Bit();
        WriteUsbConf(c == RouterAlone ? QStringLiteral("[SerialPorts]\n1781:07E0=%1\n").arg(pty)
                                      : QStringLiteral("[SerialPorts]\n1781:07DB=%1\n1781:07E0=%1\n").arg(pty));
        const QString held = QStringLiteral("The Q9's port %1 is in use by another program.").arg(pty);
        const bool heldByAProgram =
            c == HeldByItsLock || c == HeldByItsMarkAlone || c == HeldByItsMarkAndLock;
        // Root passes a mark: there the mark alone holds nothing.
        const bool saidHeld = heldByAProgram && !(c == HeldByItsMarkAlone && root);

        std::unique_ptr<testsupport::WindowProgram> other;
        int holderFd = -1;
        if (c == DesignerFirst || c == DesignerKilledHoldingIt || c == Q9ManagerKilledHoldingIt) {
            if (c == Q9ManagerKilledHoldingIt)
                other = std::make_unique<Q9ManagerProgram>();
            else
                other = std::make_unique<DesignerProgram>();
            // It opens the terminal (the designer as a keypad interface,
            // then it lets go; Q9Manager as the router's, and keeps it).
            ASSERT_TRUE(testsupport::WaitFor([&] { return other->Holds(pty); }, 60000))
                << other->Output().toStdString();
            if (c == Q9ManagerKilledHoldingIt) {
                // Connected: it holds the port's lock.
                ASSERT_TRUE(testsupport::WaitFor(
                    [&] {
                        const int fd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                        if (fd >= 0) ::close(fd);
                        return locked;
                    },
                    30000))
                    << other->Output().toStdString();
            }
            if (c != DesignerFirst) {
                // Ended before it lets go: none of its code runs any more.
                ::kill(pid_t(other->Process().processId()), SIGKILL);
                ASSERT_TRUE(other->Process().waitForFinished(10000));
            }
        } else if (heldByAProgram) {
            holderFd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(holderFd, 0);
            if (c != HeldByItsMarkAlone) ASSERT_EQ(::flock(holderFd, LOCK_EX | LOCK_NB), 0);
            if (c != HeldByItsLock) ASSERT_EQ(::ioctl(holderFd, TIOCEXCL), 0);
        }

        QStringList statuses;
        auto win = std::make_unique<TfrmQ9Manager>();
        QObject::connect(testsupport::FindControl<QStatusBar>(win.get(), "StatusBar"), &QStatusBar::messageChanged,
                         [&](const QString& m) { statuses.append(m); });
        statuses.append(StatusOf(*win));
        win->show();
        if (saidHeld) {
            EXPECT_EQ(StatusOf(*win), held);
            EXPECT_FALSE(C<QPushButton>(*win, "btnMemUsage")->isEnabled());
            testsupport::WaitFor([] { return false; }, 2500); // a retry finds it held again
            EXPECT_EQ(StatusOf(*win), held);
            EXPECT_EQ(platform::DeviceNotes().filter(QStringLiteral("in use")),
                      QStringList{QStringLiteral("%1 is in use by another program: it is left to it").arg(pty)});
        }
        if (holderFd >= 0) {
            // A real port's last close: its mark goes, then the port.
            ::ioctl(holderFd, TIOCNXCL);
            ::close(holderFd);
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }, 20000))
            << StatusOf(*win).toStdString() << "\n"
            << (other ? other->Output().toStdString() : "");
        if (c == DesignerFirst) {
            // Nothing answered the designer there: it let go, and said so once.
            ASSERT_TRUE(other->WaitForOutput(
                QStringLiteral("%1: no device this program looks for answers there").arg(pty)))
                << other->Output().toStdString();
            EXPECT_FALSE(other->Holds(pty));
        }
        if (c == Q9ManagerFirst) {
            other = std::make_unique<DesignerProgram>();
            ASSERT_TRUE(other->WaitForOutput(
                QStringLiteral("%1 is in use by another program: it is left to it").arg(pty), 60000))
                << other->Output().toStdString();
        }
        ExpectMemoryUsageAnswered(*win, 10);
        EXPECT_EQ(StatusOf(*win), "Q9 connected.");
        // Only what Q9Manager asked for reached the router: nothing taken yet.
        EXPECT_FALSE(router.Output().contains(QStringLiteral("took object"))) << router.Output().toStdString();

        WriteStaticAddress(*win, boxes, QStringLiteral("192.168.0.2"));
        ASSERT_TRUE(router.WaitForOutput(QStringLiteral("restarting"))) << router.Output().toStdString();
        EXPECT_EQ(router.Output().count(QStringLiteral("took object")), 1) << router.Output().toStdString();
        EXPECT_TRUE(router.Output().contains(QStringLiteral("IP address 192.168.0.2,")))
            << router.Output().toStdString();
        if (c != DesignerFirst) EXPECT_EQ(statuses.contains(held), saidHeld);
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().back().text.toStdString();
    }
}

// The router's port this user may not open (a terminal only its owner may
// open, as a serial port of root's is to a user not in its group): the
// status names the port and why, with the group the user needs to be in,
// the device log has the line, and nothing says it is in use by another
// program. Control: the port the user may open, where Q9Manager connects;
// and root, whom the kernel lets past, connects to both.
TEST(SimRouterProgram, Q9ManagerSaysWhyItCannotOpenTheRoutersPort) {
    TAVEX_RUN_AS_ORDINARY_USER();
    const bool root = ::geteuid() == 0;
    for (const bool mayOpen : {true, false}) {
        SCOPED_TRACE(mayOpen ? "a port the user may open" : "a port the user may not open");
        ProgramCaseScope scope;
        platform::RecordingAnswerer boxes;
        SimRouterProgram router;
        const QString pty = router.Terminal();
        ASSERT_FALSE(pty.isEmpty()) << router.Output().toStdString();
        testsupport::NodeModeKeeper mode(pty);
        ASSERT_TRUE(mode.IsRead());
        if (!mayOpen) ASSERT_TRUE(mode.TakeAway());
        WriteUsbConf(QStringLiteral("[SerialPorts]\n1781:07E0=%1\n").arg(pty));

        auto win = std::make_unique<TfrmQ9Manager>();
        win->show();
        if (mayOpen || root) {
            ASSERT_TRUE(testsupport::WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
                << StatusOf(*win).toStdString();
            ExpectMemoryUsageAnswered(*win, 1);
            EXPECT_TRUE(platform::DeviceNotes().filter(pty).isEmpty())
                << platform::DeviceNotes().join(u'\n').toStdString();
            continue;
        }
        const QString refused = testsupport::PortRefusedText(pty);
        const QString why = QString(refused).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        EXPECT_EQ(StatusOf(*win), why);
        EXPECT_FALSE(C<QPushButton>(*win, "btnMemUsage")->isEnabled());
        // Tried again (a device change): the same.
        win->WMDeviceChange();
        platform::PumpEvents();
        EXPECT_EQ(StatusOf(*win), why);
        EXPECT_EQ(platform::DeviceNotes().filter(pty), QStringList{refused.simplified()});
        EXPECT_TRUE(platform::DeviceNotes().filter(QStringLiteral("in use")).isEmpty());
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}
