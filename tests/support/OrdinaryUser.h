#pragma once
// The tests of serial ports and of programs on terminals run as users run
// the programs: as an ordinary user, never only as root, whom the kernel lets
// past checks that users meet (a terminal marked exclusive among them).
//
// TAVEX_RUN_AS_ORDINARY_USER() at the start of such a test. In a process of
// an ordinary user the test goes on as it stands. In a process of root it
// first runs the same test in a process of its own as the ordinary user
// TAVEX_TEST_USER (default "tavex-tests"; scripts/run-tests.sh makes it),
// which fails this test where it fails, and then goes on here as root: the
// control, the same steps where the kernel's checks let root past. Without
// that user the test is skipped, with the reason. A run that is not root
// cannot run the control; the test says so.
//
// scripts/run-tests.sh started as root runs the tests as the test user, then
// as root the tests that asked for it: a test with a control as root, or one
// that needs root itself (TAVEX_RUN_AS_ROOT()), run as the test user names
// itself (its ctest name, TAVEX_CTEST_NAME) in the file TAVEX_ROOT_RUNS.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

// In a run that lists the tests to run again as root, names this one there.
// Returns whether it did.
inline bool NameForRunAsRoot() {
    const QString list = qEnvironmentVariable("TAVEX_ROOT_RUNS");
    const QByteArray name = qgetenv("TAVEX_CTEST_NAME");
    if (list.isEmpty() || name.isEmpty()) return false;
    QFile file(list);
    // One short line in one write: tests running at once append whole lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(name + '\n') != name.size() + 1) {
        ADD_FAILURE() << "cannot name " << name.toStdString() << " for the run as root in "
                      << list.toStdString() << ": " << file.errorString().toStdString();
        return false;
    }
    return true;
}

// What the test's process as the ordinary user gets of this process's
// environment: what the tests need, none of the session of the user who
// started the run (its bus, display and X authority, agents).
inline QProcessEnvironment EnvironmentForOrdinaryUser(const QProcessEnvironment& from) {
    static const QStringList kept = {QStringLiteral("PATH"),           QStringLiteral("LANG"),
                                     QStringLiteral("LANGUAGE"),       QStringLiteral("TZ"),
                                     QStringLiteral("ASAN_OPTIONS"),   QStringLiteral("LSAN_OPTIONS"),
                                     QStringLiteral("UBSAN_OPTIONS"),  QStringLiteral("XDG_DATA_DIRS"),
                                     QStringLiteral("XDG_CONFIG_DIRS")};
    QProcessEnvironment env;
    for (const QString& name : from.keys()) {
        if (kept.contains(name) || name.startsWith(QLatin1String("LC_")) ||
            name.startsWith(QLatin1String("QT_")) || name.startsWith(QLatin1String("TAVEX_")))
            env.insert(name, from.value(name));
    }
    return env;
}

inline void RunAsOrdinaryUser() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    if (::geteuid() != 0) {
        if (qEnvironmentVariableIsSet("TAVEX_TEST_RUN_FOR_ROOT")) return;
        if (NameForRunAsRoot())
            std::cout << "[ NOTE     ] " << name.toStdString()
                      << ": run as an ordinary user; its control as root follows at the end of this run"
                      << std::endl;
        else
            std::cout
                << "[ NOTE     ] " << name.toStdString()
                << ": run as an ordinary user; its control as root is not run (this test run is not root)"
                << std::endl;
        return;
    }
    const QString user = qEnvironmentVariable("TAVEX_TEST_USER", QStringLiteral("tavex-tests"));
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    if (!account || account->pw_uid == 0)
        GTEST_SKIP() << "this test runs as an ordinary user, and there is no user " << user.toStdString()
                     << " (scripts/run-tests.sh makes one; or set TAVEX_TEST_USER)";
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;

    // Its temporary files in a folder of its own, which it may write.
    QTemporaryDir tmp(QStringLiteral("/tmp/tavex-user-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(tmp.path()).constData(), uid, gid), 0);
    QProcessEnvironment env = EnvironmentForOrdinaryUser(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("HOME"), tmp.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("USER"), user);
    env.insert(QStringLiteral("LOGNAME"), user);
    env.insert(QStringLiteral("TAVEX_TEST_RUN_FOR_ROOT"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Where ctest starts it: this process may have moved into a folder of root's.
    child.setWorkingDirectory(QCoreApplication::applicationDirPath());
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                 QStringLiteral("--init-groups"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    ASSERT_TRUE(child.waitForStarted()) << "setpriv: " << child.errorString().toStdString();
    child.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(child.readAll());
    const std::string as = " as the user " + user.toStdString();
    if (output.contains(QStringLiteral("[  SKIPPED ] 1 test")))
        GTEST_SKIP() << "skipped" << as << ":\n" << output.toStdString();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        ADD_FAILURE() << name.toStdString() << " failed" << as << ":\n" << output.toStdString();
    else
        std::cout << "[ NOTE     ] " << name.toStdString() << ": passed" << as
                  << "; the same steps follow as root (the control)" << std::endl;
}

// A test that needs root itself: in a process of an ordinary user it is
// skipped, with the reason, and named for the run as root that ends a run of
// scripts/run-tests.sh started as root.
inline void RunAsRootOnly(const char* why) {
    if (::geteuid() == 0) return;
    if (NameForRunAsRoot())
        GTEST_SKIP() << "needs root (" << why << "): it runs at the end of this run, as root";
    GTEST_SKIP() << "needs root (" << why << "): scripts/run-tests.sh started as root runs it";
}

} // namespace testsupport

// Runs the test as an ordinary user too (see above); a skip ends it here.
#define TAVEX_RUN_AS_ORDINARY_USER()                                                                         \
    do {                                                                                                     \
        testsupport::RunAsOrdinaryUser();                                                                    \
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;                      \
    } while (0)

// Runs the test only in a process of root (see above); WHY says what for.
#define TAVEX_RUN_AS_ROOT(why)                                                                               \
    do {                                                                                                     \
        testsupport::RunAsRootOnly(why);                                                                     \
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;                      \
    } while (0)
