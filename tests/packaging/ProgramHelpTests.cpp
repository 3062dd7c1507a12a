// --help of every program this build makes (the three desktop programs and
// the simulated devices): each prints its usage on standard output and ends
// with 0, without a display (the platform named here does not exist, so a
// program that made its desktop application object would fail), without
// handing itself to a running instance and without taking its name.
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace {

TEST(ProgramHelp, EveryProgramPrintsItsUsageAndEnds) {
    // The running instance every desktop program would reach: a hand-over
    // would come here, and the name it listens on would not be free.
    const QString name =
        QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
            .filePath(QStringLiteral("help-test-") + QUuid::createUuid().toString(QUuid::Id128));
    qputenv("TAVEX_SINGLE_INSTANCE_NAME", QFile::encodeName(name));
    platform::TSingleInstance running(QStringLiteral("help-test"));
    ASSERT_TRUE(running.Start());
    ASSERT_TRUE(running.IsFirst());
    QStringList handOvers;
    running.OnHandOver = [&](const QString& argument) { handOvers << argument; };

    struct Case {
        const char* path;
        const char* option;   // -h or --help
        QStringList mentions; // words of its usage
    };
    const Case cases[] = {
        {TAVEX_ZDM, "--help", {QStringLiteral("[file]"), QStringLiteral(".keycfg")}},
        {TAVEX_ZDM, "-h", {QStringLiteral("[file]")}},
        {TAVEX_ZCS, "--help", {QStringLiteral("[argument]"), QStringLiteral("Options > Port")}},
        {TAVEX_Q9MANAGER, "--help", {QStringLiteral("router")}},
        {TAVEX_SIM_AMPLIFIER,
         "--help",
         {QStringLiteral("--pty"), QStringLiteral("--address"), QStringLiteral("--port"),
          QStringLiteral("--diag-port"), QStringLiteral("--usb-socket")}},
        {TAVEX_SIM_AMPLIFIER, "-h", {QStringLiteral("--port")}},
        {TAVEX_SIM_KEYPAD,
         "--help",
         {QStringLiteral("--first-serial"), QStringLiteral("--first-zone"),
          QStringLiteral("--second-serial"), QStringLiteral("--second-zone")}},
        {TAVEX_SIM_PANEL,
         "--help",
         {QStringLiteral("--socket"), QStringLiteral("--colour-only"), QStringLiteral("--display-only"),
          QStringLiteral("--firmware"), QStringLiteral("TAVEX_USB_SOCKET")}},
        {TAVEX_SIM_ROUTER,
         "--help",
         {QStringLiteral("Q9Manager"), QStringLiteral("1781:07E0"), QStringLiteral("--firmware"),
          QStringLiteral("--link")}},
        {TAVEX_SIM_ROUTER, "-h", {QStringLiteral("USB.conf")}},
    };
    for (const Case& c : cases) {
        const QString program = QString::fromLocal8Bit(c.path);
        SCOPED_TRACE(QFileInfo(program).fileName().toStdString() + " " + c.option);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-display"));
        p.setProcessEnvironment(env);
        p.start(program, {QString::fromLatin1(c.option)});
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
        // Only a guard against a program that serves or waits instead of ending.
        const bool ended = testsupport::WaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000);
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
        }
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const std::string err = p.readAllStandardError().toStdString();
        ASSERT_TRUE(ended) << out.toStdString() << err;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(p.exitCode(), 0) << err;
        EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: ") + program)) << out.toStdString() << err;
        EXPECT_TRUE(out.contains(QStringLiteral("-h, --help"))) << out.toStdString();
        for (const QString& word : c.mentions)
            EXPECT_TRUE(out.contains(word)) << word.toStdString() << " missing from:\n" << out.toStdString();
    }
    EXPECT_TRUE(handOvers.isEmpty()) << handOvers.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(running.IsFirst());
    qunsetenv("TAVEX_SINGLE_INSTANCE_NAME");
}

// A wrong option is refused with the usage on standard error, not served.
TEST(ProgramHelp, SimulatorsRefuseWrongOptionsWithTheirUsage) {
    struct Case {
        const char* path;
        QStringList arguments;
    };
    const Case cases[] = {
        {TAVEX_SIM_AMPLIFIER, {QStringLiteral("--no-such-option")}},
        {TAVEX_SIM_AMPLIFIER, {QStringLiteral("--port"), QStringLiteral("70000")}},
        {TAVEX_SIM_AMPLIFIER, {QStringLiteral("--address"), QStringLiteral("loopback")}},
        {TAVEX_SIM_AMPLIFIER, {QStringLiteral("--port")}},
        {TAVEX_SIM_KEYPAD, {QStringLiteral("--first-zone"), QStringLiteral("32")}},
        {TAVEX_SIM_KEYPAD, {QStringLiteral("--second-serial"), QStringLiteral("4097")}},
        {TAVEX_SIM_PANEL, {QStringLiteral("--colour-only"), QStringLiteral("--display-only")}},
        {TAVEX_SIM_PANEL, {QStringLiteral("--socket")}},
        {TAVEX_SIM_ROUTER, {QStringLiteral("--no-such-option")}},
        {TAVEX_SIM_PANEL, {QStringLiteral("--firmware"), QStringLiteral("four")}},
        {TAVEX_SIM_PANEL, {QStringLiteral("--firmware"), QStringLiteral("3.256")}},
        {TAVEX_SIM_PANEL, {QStringLiteral("--firmware")}},
    };
    for (const Case& c : cases) {
        const QString program = QString::fromLocal8Bit(c.path);
        SCOPED_TRACE((QFileInfo(program).fileName() + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' ')))
                         .toStdString());
        QProcess p;
        p.start(program, c.arguments);
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
        const bool ended = testsupport::WaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000);
        if (!ended) {
            p.terminate();
            p.waitForFinished(10000);
        }
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        ASSERT_TRUE(ended) << p.readAllStandardOutput().toStdString() << err.toStdString();
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(err.contains(QStringLiteral("Usage: ") + program)) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

} // namespace
