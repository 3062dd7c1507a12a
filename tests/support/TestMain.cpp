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

// Gives every test case a settings root and desktop configuration folder of
// its own, as if it ran in a process of its own: the cases of a suite share a
// process, and settings one case writes must not reach the next.
void UseFreshSettingsRoot(std::unique_ptr<QTemporaryDir>& holder) {
    auto next = std::make_unique<QTemporaryDir>();
    platform::SetSettingsRootForTests(next->path());
    // Keep desktop settings of the developer out of the tests.
    qputenv("XDG_CONFIG_HOME", (next->path() + QStringLiteral("/xdg-config")).toUtf8());
    gRoot = next.get();
    holder = std::move(next);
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
    return rc;
}
