#include "tests/support/TestSupport.h"

#include "platform/Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {
namespace {
QTemporaryDir* gRoot = nullptr;
}

QString SettingsRoot() { return gRoot ? gRoot->path() : QString(); }

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    testsupport::gRoot = &root;
    platform::SetSettingsRootForTests(root.path());
    // Keep desktop settings of the developer out of the tests.
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/xdg-config")).toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    testsupport::gRoot = nullptr;
    return rc;
}
