#include "tests/support/TestSupport.h"

#include "platform/Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {
namespace {
QTemporaryDir* gRoot = nullptr;
std::unique_ptr<QTemporaryDir> gRuntime;

// Gives every test case a settings root and a user of its own, as if it ran
// in a process of its own under a fresh account: the cases of a suite share a
// process, and what one case writes must not reach the next, nor may any case
// read or change the files of the user who runs the tests.
void UseFreshSettingsRoot(std::unique_ptr<QTemporaryDir>& holder) {
    auto next = std::make_unique<QTemporaryDir>();
    const QString root = next->path();
    platform::SetSettingsRootForTests(root);
    // Keep desktop settings of the developer out of the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/xdg-config")));
    // Documents, data (the trash among them), cache and state lie in the
    // case's home: the variables that would place them elsewhere are cleared,
    // so a test that moves HOME takes them along. The folders machine-wide
    // content comes from (XDG_DATA_DIRS, XDG_CONFIG_DIRS) stay as they are.
    const QString home = root + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    // The runtime folder must belong to the user alone, else Qt refuses it
    // (a temporary folder is made so). Local sockets lie in it, whose paths
    // the system limits to 108 bytes: it is made under /tmp, whatever TMPDIR
    // says, with a short name.
    auto runtime = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tavex-XXXXXX"));
    if (!runtime->isValid()) {
        runtime = std::make_unique<QTemporaryDir>(root + QStringLiteral("/runtime-XXXXXX"));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    gRoot = next.get();
    gRuntime.reset(); // the last case's, gone before its settings root
    holder = std::move(next);
    gRuntime = std::move(runtime);
}

class FreshSettingsPerCase : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettingsPerCase(std::unique_ptr<QTemporaryDir>& holder) : holder_(holder) {}
    void OnTestStart(const ::testing::TestInfo&) override { UseFreshSettingsRoot(holder_); }

private:
    std::unique_ptr<QTemporaryDir>& holder_;
};
} // namespace

QString SettingsRoot() { return gRoot ? gRoot->path() : QString(); }

QString RuntimeDir() { return gRuntime ? gRuntime->path() : QString(); }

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
    std::unique_ptr<QTemporaryDir> root;
    testsupport::UseFreshSettingsRoot(root);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshSettingsPerCase(root));
    const int rc = RUN_ALL_TESTS();
    testsupport::gRoot = nullptr;
    testsupport::gRuntime.reset();
    return rc;
}
