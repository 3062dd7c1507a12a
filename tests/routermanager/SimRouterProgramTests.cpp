// The simulated router as the program sim-router, in a process of its own,
// reached as a user reaches it: the lines it prints appended to USB.conf, the
// router manager's main window offscreen. Memory usage is read into the log;
// the factory settings are read, changed on the Settings page and written;
// the router's output tells what it took; the window started again after the
// router's restart reads the new settings back.
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/MessageBox.h"
#include "routermanager/Q9ManagerFrm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SimRouterProgram {
public:
    SimRouterProgram() {
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.start(QStringLiteral(TAVEX_SIM_ROUTER), QStringList{});
    }
    ~SimRouterProgram() {
        if (mProcess.state() == QProcess::NotRunning) return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(20000)) mProcess.kill();
        mProcess.waitForFinished(5000);
    }
    // Waits for `text` in its output (false when it ends first).
    bool WaitForOutput(const QString& text) {
        return testsupport::WaitFor([&] {
                   mOutput += QString::fromLocal8Bit(mProcess.readAll());
                   return mOutput.contains(text) || mProcess.state() == QProcess::NotRunning;
               }) &&
               mOutput.contains(text);
    }
    const QString& Output() const { return mOutput; }
    // The terminal it serves, from its first line (empty before it is printed).
    QString Terminal() {
        if (!WaitForOutput(QStringLiteral("1781:07E0="))) return {};
        static const QRegularExpression first(QStringLiteral("^simulated router on (/\\S+) "));
        return first.match(mOutput.split(QLatin1Char('\n')).value(0)).captured(1);
    }

private:
    QProcess mProcess;
    QString mOutput;
};

template <typename T> T* C(TfrmQ9Manager& win, const char* name) {
    return testsupport::FindControl<T>(&win, name);
}

QString StatusOf(TfrmQ9Manager& win) {
    return testsupport::FindControl<QStatusBar>(&win, "StatusBar")->currentMessage();
}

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

    // Started again, the window connects to the restarted router and reads
    // back what it holds.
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
    }
}
