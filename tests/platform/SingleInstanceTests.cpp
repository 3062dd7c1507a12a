/*
 * Tests platform::TSingleInstance, where the first Start under a name claims it and each later
 * Start hands its argument to the first instance's OnHandOver and returns false. Each test takes a
 * fresh UUID-based name so runs and tests do not meet. The tests cover cutting arguments to a byte
 * limit on UTF-8 character boundaries, refusing a sender whose limit exceeds the receiver's,
 * taking over a socket file left behind without a listener, and the environment variable that
 * overrides the server name.
 */
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using platform::TSingleInstance;

namespace {

QString UniqueName() {
    return QStringLiteral("tavex-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs a second start on its own thread (it blocks until the first answers)
// while the GUI thread keeps serving the first instance.
bool SecondStart(const QString& name, const QString& arg,
                 int limit = TSingleInstance::MaxArgumentBytes) {
    bool result = true;
    bool done = false;
    std::thread t([&] {
        TSingleInstance second(name, limit);
        result = second.Start(arg, 3000);
        done = true;
    });
    // The wait allows 5000 ms, more than the 3000 ms Start is given, so a refused or timed-out
    // second start still finishes before the join.
    testsupport::WaitFor([&] { return done; }, 5000);
    t.join();
    return result;
}

TEST(SingleInstance, SecondStartHandsOverItsArgumentAndEnds) {
    const QString name = UniqueName();
    TSingleInstance first(name);
    ASSERT_TRUE(first.Start());
    EXPECT_TRUE(first.IsFirst());
    QStringList received;
    first.OnHandOver = [&](const QString& a) { received << a; };

    const QString path = QStringLiteral("/tmp/Zone \u00e9t\u00e9 \u4e2d.ampcfg");
    EXPECT_FALSE(SecondStart(name, path));
    // An empty argument arrives as an empty string, not as a missing hand-over.
    EXPECT_FALSE(SecondStart(name, QString()));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], path);
    EXPECT_EQ(received[1], QString());
}

TEST(SingleInstance, LongArgumentIsCutTo259Utf8Bytes) {
    const QString name = UniqueName();
    TSingleInstance first(name);
    ASSERT_TRUE(first.Start());
    QString got;
    first.OnHandOver = [&](const QString& a) { got = a; };
    EXPECT_FALSE(SecondStart(name, QString(300, QLatin1Char('a'))));
    EXPECT_EQ(got.toUtf8().size(), 259);
    // A multi-byte character is not split into a broken sequence that grows.
    const QByteArray cut = platform::CutUtf8(QString(200, QChar(0x00e9)), 259);
    EXPECT_EQ(cut.size(), 258);
    EXPECT_EQ(QString::fromUtf8(cut), QString(129, QChar(0x00e9)));
}

TEST(SingleInstance, ArgumentUpToTheInstancesOwnLimitArrivesWhole) {
    const QString name = UniqueName();
    const int limit = TSingleInstance::WholeArgumentBytes;
    TSingleInstance first(name, limit);
    ASSERT_TRUE(first.Start());
    QStringList got;
    first.OnHandOver = [&](const QString& a) { got << a; };
    const QString longPath = QStringLiteral("/tmp/") + QString(5000, QChar(0x00fc)) + QStringLiteral(".keycfg");
    EXPECT_FALSE(SecondStart(name, longPath, limit));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], longPath);
    // A sender with a larger limit than the receiver's is refused, never cut by the receiver.
    EXPECT_FALSE(SecondStart(name, QString(limit + 1, QLatin1Char('a')), limit + 2));
    EXPECT_EQ(got.size(), 1);
}

TEST(SingleInstance, StaleNameWithNobodyAnsweringIsTakenOver) {
    const QString name = UniqueName();
    const QString full = TSingleInstance::ServerName(name);
    // A socket file left behind by a crashed instance: bound, never listening.
    QString path = full;
    // A name that is not absolute is placed under /tmp, the place this test expects the socket
    // file to be.
    if (!path.startsWith(QLatin1Char('/'))) path = QStringLiteral("/tmp/") + full;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // The path must leave room for the terminating NUL, which the zeroed addr supplies.
    ASSERT_LT(size_t(p.size()), sizeof(addr.sun_path));
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));

    TSingleInstance first(name);
    EXPECT_TRUE(first.Start());
    EXPECT_TRUE(first.IsFirst());
    bool got = false;
    first.OnHandOver = [&](const QString&) { got = true; };
    EXPECT_FALSE(SecondStart(name, QStringLiteral("x")));
    EXPECT_TRUE(got);
}

TEST(SingleInstance, EnvironmentOverridesTheServerName) {
    qputenv("TAVEX_SINGLE_INSTANCE_NAME", "override-name");
    EXPECT_EQ(TSingleInstance::ServerName(QStringLiteral("abc")), QStringLiteral("override-name"));
    // The override is removed again so later tests get the normal name, which must contain the
    // given base name.
    qunsetenv("TAVEX_SINGLE_INSTANCE_NAME");
    EXPECT_TRUE(TSingleInstance::ServerName(QStringLiteral("abc")).contains(QStringLiteral("abc")));
}

} // namespace
