// Later starts of zdm hand their file to the running designer and end.
#include "platform/SingleInstance.h"
#include "tests/designer/ZdmTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <csignal>

using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::TRecordingMain;

namespace {

class ZdmStartup : public ::testing::Test {
protected:
    // Each test gets its own socket path from a fresh UUID, so runs never meet each other's
    // instance or a user's running designer; the child processes inherit the variable because
    // Start copies the system environment.
    void SetUp() override {
        // A socket path of our own: its file shows when an instance listens.
        name = testsupport::RuntimeDir() + QStringLiteral("/zdm-test-") +
               QUuid::createUuid().toString(QUuid::WithoutBraces);
        qputenv("TAVEX_SINGLE_INSTANCE_NAME", QFile::encodeName(name));
    }
    void TearDown() override {
        qunsetenv("TAVEX_SINGLE_INSTANCE_NAME");
        // The file has to be removed by hand, since a killed instance leaves it behind, as the
        // last test shows.
        QFile::remove(name);
    }

    std::unique_ptr<QProcess> Start(const QStringList& args, const QString& workDir = QString()) {
        auto p = std::make_unique<QProcess>();
        // The child runs offscreen, with its home and XDG config folders inside the scope's home,
        // so it reads and writes no real user settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), scope.home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), scope.home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), scope.home.filePath(QStringLiteral("etc")));
        p->setProcessEnvironment(env);
        // The working directory is what a relative path argument is resolved against; an empty
        // workDir keeps the test's own.
        if (!workDir.isEmpty()) p->setWorkingDirectory(workDir);
        p->start(QStringLiteral(ZDM_EXECUTABLE), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Failures are reported through EXPECT and also folded into the return value, so callers can
    // ASSERT on it and stop; a non-zero exit prints the child's stderr.
    static bool EndedWithZero(QProcess& p) {
        const bool ended = testsupport::WaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
        EXPECT_TRUE(ended);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString name;
    ShellScope scope;
};

TEST_F(ZdmStartup, LaterStartsHandOverAbsolutePathsWholeAndInOrder) {
    // This in-process instance starts first, so each child started afterwards is a later start and
    // hands its argument over to it.
    platform::TSingleInstance instance(QString::fromLatin1(zdm::ZDMInstanceName),
                                       platform::TSingleInstance::WholeArgumentBytes);
    ASSERT_TRUE(instance.Start());
    auto* main = StartMain();
    instance.OnHandOver = [main](const QString& p) { main->HandOverReceived(p); };

    // A relative path in a folder with non-ASCII characters arrives absolute, once.
    const QString folder = scope.home.filePath(QStringLiteral("\u00dcn\u00ef c\u00f8d\u00e9"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The relative "plan.keycfg" in this folder must arrive as folder + "/plan.keycfg": resolved
    // against the child's working directory and not mangled by the non-ASCII name.
    auto second = Start({QStringLiteral("plan.keycfg")}, folder);
    ASSERT_TRUE(EndedWithZero(*second));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->opened.isEmpty(); }));
    EXPECT_EQ(main->opened, QStringList{folder + QStringLiteral("/plan.keycfg")});

    // Three together: three paths, each once.
    main->opened.clear();
    std::vector<std::unique_ptr<QProcess>> starts;
    QStringList paths;
    // All three children start before any is awaited, so their hand-overs may overlap and arrive
    // in any order; the list is sorted before it is compared.
    for (int i = 0; i < 3; ++i) {
        paths << QStringLiteral("/tmp/house %1.keycfg").arg(i);
        starts.push_back(Start({paths.last()}));
    }
    for (auto& p : starts)
        ASSERT_TRUE(EndedWithZero(*p));
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->opened.size() >= 3; }));
    // Pending events run once more, so a duplicate would show up in the list and make it longer
    // than three.
    QCoreApplication::processEvents();
    QStringList got = main->opened;
    got.sort();
    EXPECT_EQ(got, paths);

    // A path longer than 300 bytes arrives whole.
    main->opened.clear();
    // Each é takes 2 bytes in UTF-8: 5 + 150 × 2 + 12 = 317 bytes.
    const QString longPath = QStringLiteral("/tmp/") + QString(150, QChar(0x00e9)) + QStringLiteral("/plan.keycfg");
    ASSERT_GT(longPath.toUtf8().size(), 300);
    auto third = Start({longPath});
    ASSERT_TRUE(EndedWithZero(*third));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->opened.isEmpty(); }));
    EXPECT_EQ(main->opened, QStringList{longPath});

    // No argument only raises the window.
    main->opened.clear();
    // With no argument the child still ends with 0, and the only effect is that the minimized
    // window comes back.
    main->showMinimized();
    auto fourth = Start({});
    ASSERT_TRUE(EndedWithZero(*fourth));
    EXPECT_TRUE(testsupport::WaitFor([&] { return !main->isMinimized(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->opened.isEmpty());
    delete main;
}

TEST_F(ZdmStartup, PathsArrivingBeforeTheFirstActivationOrDuringATransferWait) {
    platform::TSingleInstance instance(QString::fromLatin1(zdm::ZDMInstanceName),
                                       platform::TSingleInstance::WholeArgumentBytes);
    ASSERT_TRUE(instance.Start());
    auto* main = new TRecordingMain;
    instance.OnHandOver = [main](const QString& p) { main->HandOverReceived(p); };
    // The hand-over comes in before the window has been shown, so it must be held; after the first
    // activation the command-line file opens before it.
    auto early = Start({QStringLiteral("/tmp/early.keycfg")});
    ASSERT_TRUE(EndedWithZero(*early));
    EXPECT_TRUE(main->opened.isEmpty()) << "not before the first activation";
    main->SetCommandLineFile(QStringLiteral("/tmp/argument.keycfg"));
    main->show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->opened.size() == 2; }));
    EXPECT_EQ(main->opened, (QStringList{QStringLiteral("/tmp/argument.keycfg"), QStringLiteral("/tmp/early.keycfg")}));

    // While a transfer is marked as running, a handed-over path waits and opens only after the
    // flag is cleared.
    main->SetCommsInProgress(true);
    auto during = Start({QStringLiteral("/tmp/during.keycfg")});
    ASSERT_TRUE(EndedWithZero(*during));
    QCoreApplication::processEvents();
    EXPECT_EQ(main->opened.size(), 2) << "never inside a transfer";
    main->SetCommsInProgress(false);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->opened.size() == 3; }));
    EXPECT_EQ(main->opened.last(), QStringLiteral("/tmp/during.keycfg"));
    delete main;
}

TEST_F(ZdmStartup, AfterTheFirstIsKilledTheNextStartBecomesFirst) {
    auto first = Start({});
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFile::exists(name); }, 30000)) << "the first never listened";
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_TRUE(QFile::exists(name)) << "the killed instance leaves its name behind";

    platform::TSingleInstance next(QString::fromLatin1(zdm::ZDMInstanceName),
                                   platform::TSingleInstance::WholeArgumentBytes);
    // Despite that stale file, this instance still becomes first and receives the next start's
    // path.
    ASSERT_TRUE(next.Start());
    EXPECT_TRUE(next.IsFirst());
    QStringList got;
    next.OnHandOver = [&](const QString& p) { got << p; };
    auto later = Start({QStringLiteral("/tmp/after.keycfg")});
    ASSERT_TRUE(EndedWithZero(*later));
    EXPECT_EQ(got, QStringList{QStringLiteral("/tmp/after.keycfg")});
}

} // namespace
