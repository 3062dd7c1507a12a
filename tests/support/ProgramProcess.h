#pragma once
// A program that a test starts as a user starts it (a simulator, the
// designer), in a process of its own: what it prints (standard output and
// error together) is gathered as it comes; at the end of the test it is asked
// to end (SIGTERM, so that it cleans up as after Ctrl+C) and killed only
// where it does not.
#include "platform/UsbSocketWire.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace testsupport {

// The socket on which this process and the simulator programs it starts meet
// as the USB bus: one for the process (the USB layer reads the variable
// once), named `Prefix`-<pid> by the first call, which sets TAVEX_USB_SOCKET.
// Under /tmp whatever TMPDIR says: a local socket's path has at most 108 bytes.
inline const QString& ProcessUsbSocketPath(const char* Prefix) {
    static const QString path = [&] {
        const QString p = QStringLiteral("/tmp/%1-%2").arg(QLatin1String(Prefix)).arg(::getpid());
        qputenv(platform::usbsocket::kEnvironmentVariable, p.toUtf8());
        return p;
    }();
    return path;
}

class ProgramProcess {
public:
    // `environment`: the program's own; empty, this process's.
    ProgramProcess(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment()) {
        if (!environment.isEmpty()) mProcess.setProcessEnvironment(environment);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.start(program, arguments);
    }
    ~ProgramProcess() {
        if (mProcess.state() == QProcess::NotRunning) return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(20000)) mProcess.kill();
        mProcess.waitForFinished(5000);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Waits for `text` in what it printed (false when it ends first or the
    // time runs out).
    bool WaitForOutput(const QString& text, int timeoutMs = 20000) {
        return WaitFor(
                   [&] {
                       Output();
                       return mOutput.contains(text) || !Running();
                   },
                   timeoutMs) &&
               mOutput.contains(text);
    }
    // What it printed so far.
    const QString& Output() {
        mOutput += QString::fromLocal8Bit(mProcess.readAll());
        return mOutput;
    }
    bool Running() const { return mProcess.state() != QProcess::NotRunning; }
    QProcess& Process() { return mProcess; }

private:
    QProcess mProcess;
    QString mOutput;
};

} // namespace testsupport
