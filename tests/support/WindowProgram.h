#pragma once
// One of the suite's programs with a window (the designer, Q9Manager) as a
// user starts it, in a process of its own: offscreen, on the settings of the
// test's case (USB.conf included), with a single-instance name of its own;
// its debug lines (the device log's among them) come with its output.
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

namespace testsupport {

class WindowProgram : public ProgramProcess {
public:
    explicit WindowProgram(const QString& program) : ProgramProcess(program, QStringList{}, Environment()) {}
    bool WaitForOutput(const QString& text, int timeoutMs = 30000) {
        return ProgramProcess::WaitForOutput(text, timeoutMs);
    }
    // The program has `path` open now.
    bool Holds(const QString& path) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(Process().processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == path) return true;
        return false;
    }

private:
    static QProcessEnvironment Environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), SettingsRoot() + QStringLiteral("/user"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), SettingsRoot() + QStringLiteral("/machine"));
        env.insert(QStringLiteral("TAVEX_SINGLE_INSTANCE_NAME"),
                   RuntimeDir() + QStringLiteral("/zdm-test-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavex.debug=true"));
        env.remove(QStringLiteral("TAVEX_USB_SOCKET"));
        return env;
    }
};

} // namespace testsupport
