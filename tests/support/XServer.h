#pragma once
// A real X server with a window manager, started by a test for itself: Xvfb
// on a free display (it names the display it took, -displayfd), openbox on
// it with a configuration of the test's own and no session manager. A
// program runs on it with the xcb platform (RunTests runs this test
// executable's own cases there, in a process of their own, since a process
// keeps the platform it started with). Everything it started stops when the
// object goes. One server per suite keeps the runs short.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

namespace testsupport {

class TXServer {
public:
    explicit TXServer(QSize Screen = QSize(1600, 1200)) {
        for (const char* program : {"Xvfb", "openbox", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                mError = QStringLiteral("%1 is not installed (scripts/install-deps.sh)").arg(QLatin1String(program));
                return;
            }
        mServer.setProgram(QStringLiteral("Xvfb"));
        mServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(Screen.width()).arg(Screen.height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        mServer.setProcessChannelMode(QProcess::SeparateChannels);
        mServer.start();
        QDeadlineTimer deadline(15000);
        QByteArray named;
        while (!named.contains('\n') && !deadline.hasExpired() && mServer.state() != QProcess::NotRunning) {
            mServer.waitForReadyRead(100);
            named += mServer.readAllStandardOutput();
        }
        if (!named.contains('\n')) {
            mError = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(mServer.readAllStandardError());
            return;
        }
        mDisplay = QLatin1Char(':') + QString::fromLatin1(named.trimmed());

        const QString config = mDir.filePath(QStringLiteral("rc.xml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(OpenboxConfig) < 0) {
            mError = QStringLiteral("cannot write ") + config;
            return;
        }
        file.close();
        mManager.setProcessEnvironment(Environment());
        mManager.setProgram(QStringLiteral("openbox"));
        mManager.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
        mManager.start();
        // The manager is there once it names itself on the root window.
        while (!deadline.hasExpired()) {
            QProcess probe;
            probe.setProcessEnvironment(Environment());
            probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            probe.waitForFinished(5000);
            if (probe.readAllStandardOutput().contains("window id")) return;
            if (mManager.state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        mError = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(mManager.readAllStandardError());
    }
    ~TXServer() {
        mPrograms.clear();
        for (QProcess* process : {&mManager, &mServer}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    bool Started() const { return mError.isEmpty(); }
    QString Error() const { return mError; }
    QString Display() const { return mDisplay; }

    // The environment of a program on this server: its display, the xcb platform.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), mDisplay);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs the cases of this test executable that Filter picks on this
    // server; their output lands in Output. True when all passed.
    bool RunTests(const QString& Filter, QString& Output, int TimeoutMs = 420000) const {
        return FinishTests(*StartTests(Filter), Output, TimeoutMs);
    }
    // The same in two steps, so that runs on several servers go at once.
    std::unique_ptr<QProcess> StartTests(const QString& Filter) const {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(Environment());
        run->setProcessChannelMode(QProcess::MergedChannels);
        run->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + Filter});
        return run;
    }
    static bool FinishTests(QProcess& Run, QString& Output, int TimeoutMs = 420000) {
        const bool finished = Run.waitForFinished(TimeoutMs) ||
                              (Run.state() == QProcess::NotRunning && Run.error() != QProcess::FailedToStart);
        if (!finished) {
            Run.kill();
            Run.waitForFinished(5000);
        }
        Output = QString::fromLocal8Bit(Run.readAll());
        return finished && Run.exitStatus() == QProcess::NormalExit && Run.exitCode() == 0;
    }

    // Runs Program with Arguments on this server without waiting for it (a
    // program of another maker's to switch to); it stops with the server.
    QProcess* Start(const QString& Program, const QStringList& Arguments) {
        auto* process = new QProcess;
        mPrograms.emplace_back(process);
        process->setProcessEnvironment(Environment());
        process->start(Program, Arguments);
        process->waitForStarted(5000);
        return process;
    }
    // Runs Program with Arguments on this server to its end; its output.
    QString Call(const QString& Program, const QStringList& Arguments) const {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(Program, Arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

private:
    // Click to focus, new windows focused and placed by the manager;
    // Super+Up maximises the active window, Super+Down restores it.
    static constexpr const char OpenboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="W-Up"><action name="Maximize"/></keybind>
    <keybind key="W-Down"><action name="Unmaximize"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

    struct TStop {
        void operator()(QProcess* Process) const {
            Process->kill();
            Process->waitForFinished(5000);
            delete Process;
        }
    };
    QTemporaryDir mDir;
    QProcess mServer;
    QProcess mManager;
    std::vector<std::unique_ptr<QProcess, TStop>> mPrograms;
    QString mDisplay;
    QString mError;
};

} // namespace testsupport
