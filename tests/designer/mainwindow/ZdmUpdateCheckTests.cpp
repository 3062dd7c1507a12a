// The online update check against a loopback HTTP server of the test: the
// offers and their texts, the download addresses, the time stamp, and what a
// failed fetch shows (on an explicit check) and leaves (the stamp).
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/SeamGuard.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>

using zdm::TfrmMain;
using zdmtest::ShellScope;
using zdmtest::StartMain;

namespace {

// Answers every request with one status and body, and notes the paths asked for.
class TLoopbackHttpServer : public QObject {
public:
    // Listens on a loopback port chosen by the system (port 0), which Base reads back. Each
    // accepted socket deletes itself on disconnect, and every readyRead goes to Serve, so a
    // request that arrives in several pieces is gathered there.
    TLoopbackHttpServer() {
        EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
            }
        });
    }
    // Base has no trailing slash. The fixture adds "/" when it writes UpdateServer, and the tests
    // build expected download addresses as Base plus "/uploads/downloads/" plus the file name.
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
    // The status and body apply to every later request until Answer is called again. Until then
    // the server replies 200 with an empty body.
    void Answer(int status, const QByteArray& body) {
        mStatus = status;
        mBody = body;
    }
    // Request targets in arrival order, such as "/uploads/versions.xml". The list is never
    // cleared, so tests read the first entry or check that the list is empty.
    QStringList paths;

private:
    // Adds the new bytes to this socket's buffer and waits for the blank line that ends the
    // headers. It then splits the request line, for example "GET /uploads/versions.xml HTTP/1.1",
    // on spaces and records element 1 as the path. value(1) yields an empty path if the line has
    // no space. A request body is never read.
    void Serve(QTcpSocket* socket) {
        QByteArray& request = mPending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        paths << QString::fromLatin1(line.value(1));
        // Dropping the buffer before replying means a later readyRead on the same socket starts a
        // new request.
        mPending.remove(socket);
        // Every status other than 200 gets the reason text "Not Found".
        const QByteArray reason = mStatus == 200 ? "OK" : "Not Found";
        // Content-Length and "Connection: close" mark where the body ends. disconnectFromHost then
        // closes the socket once the write has gone out.
        socket->write("HTTP/1.1 " + QByteArray::number(mStatus) + ' ' + reason +
                      "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(mBody.size()) + "\r\n\r\n" + mBody);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QHash<QTcpSocket*, QByteArray> mPending;
    int mStatus = 200;
    QByteArray mBody;
};

// Picks the architecture the host is not: an x86_64 host gets i386, and any other host gets amd64.
// Files tagged with it stand for downloads that do not match this machine.
const QString OtherArchitecture = QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64")
                                      ? QStringLiteral("i386")
                                      : QStringLiteral("amd64");
// The exact and only text an explicit check shows when fetching or reading the version list fails.
const QString FetchError = QStringLiteral("Error fetching online version information");
// Check writes this before each run, and Stamped compares against it to see whether the run stored
// a new check time.
const QString OldStamp = QStringLiteral("2026-01-01T00:00:00.000Z");

// Entry("zdm", "Designer", "4.2.1", f) yields <zdm><name>Designer</name><version major="4"
// minor="2" micro="1"/>f</zdm>. An empty name leaves out the name element, and the box then shows
// the key instead (see the zcs cases). The version needs three dot-separated parts, since v[0] to
// v[2] are indexed.
QByteArray Entry(const char* key, const char* name, const char* version, const QString& files) {
    const QStringList v = QString::fromLatin1(version).split(QLatin1Char('.'));
    return QStringLiteral("<%1>%2<version major=\"%3\" minor=\"%4\" micro=\"%5\"/>%6</%1>")
        .arg(QString::fromLatin1(key),
             *name ? QStringLiteral("<name>%1</name>").arg(QString::fromLatin1(name)) : QString(), v[0], v[1],
             v[2], files)
        .toUtf8();
}

QString File(const char* package, const QString& architecture, const char* name) {
    return QStringLiteral("<file package=\"%1\" architecture=\"%2\">%3</file>")
        .arg(QString::fromLatin1(package), architecture, QString::fromLatin1(name));
}

// A package file for the running architecture, the mirror of OtherArchitecture, so it always
// counts as a download for this machine.
QString Native(const char* name) {
    return File("yes",
                QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64") ? QStringLiteral("amd64")
                                                                              : QStringLiteral("i386"),
                name);
}

class ZdmUpdateCheck : public ::testing::Test {
protected:
    // StartMain runs the start-up check before UpdateServer is written, so that check must already
    // be finished. Only afterwards is the loopback address stored. The shell-open hook records
    // URLs instead of opening them and reports success.
    void SetUp() override {
        // The start-up check has nothing to fetch yet (no server configured).
        main = StartMain<TfrmMain>();
        ASSERT_FALSE(main->VersionCheckPending());
        scope.WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\ZDM"), QStringLiteral("UpdateServer"),
                           server.Base() + QStringLiteral("/"));
        platform::SetShellOpenUrlHook([this](const QString& url) {
            opened << url;
            return true;
        });
    }
    // The fixture owns main and deletes it before its members are destroyed.
    void TearDown() override { delete main; }

    // Writes key_version_major, _minor and _micro under InstalledVersions. Install("zdm", 4, 2, 0)
    // is shown as "4.2" in the box, because the zero micro part is dropped.
    void Install(const char* key, int major, int minor, int micro) {
        const QString path = QStringLiteral("\\SOFTWARE\\Tavex\\InstalledVersions");
        const QString k = QString::fromLatin1(key);
        scope.WriteMachine(path, k + QStringLiteral("_version_major"), major);
        scope.WriteMachine(path, k + QStringLiteral("_version_minor"), minor);
        scope.WriteMachine(path, k + QStringLiteral("_version_micro"), micro);
    }
    // Runs one check to its end with the old stamp in place.
    void Check(bool explicitCheck) {
        // Resetting the stamp, the recorded boxes and the opened URLs makes each run's results
        // stand alone. The wait fails the test if the check never finishes.
        scope.WriteUser(QStringLiteral("LastVersionCheck"), OldStamp);
        scope.answers.Clear();
        opened.clear();
        main->CheckForUpdates(explicitCheck);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !main->VersionCheckPending(); }));
    }
    // Box texts in the order the boxes were shown.
    QStringList Texts() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes())
            texts << box.text;
        return texts;
    }
    // True only when the run replaced OldStamp with a new check time.
    bool Stamped() const { return scope.ReadUser(QStringLiteral("LastVersionCheck")).toString() != OldStamp; }

    // Members are built in this order and destroyed in reverse, so server and main go before seams
    // and scope.
    ShellScope scope;
    testsupport::SeamGuard seams;
    TLoopbackHttpServer server;
    QStringList opened;
    TfrmMain* main = nullptr;
};

// Runs the same offer twice, first answering No and then Yes through the queued answer. Only Yes
// opens the file, at Base plus /uploads/downloads/zdm-4.2.1.deb. Both runs stamp.
TEST_F(ZdmUpdateCheck, ANewerVersionIsOfferedAndYesOpensItsDownload) {
    Install("zdm", 4, 2, 0);
    server.Answer(200, "<versions>" + Entry("zdm", "Tavex Designer", "4.2.1", Native("zdm-4.2.1.deb")) +
                           "</versions>");
    for (unsigned answer : {platform::MB_NO, platform::MB_YES}) {
        SCOPED_TRACE(answer);
        scope.answers.QueueAnswer(answer);
        Check(false);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
        EXPECT_EQ(box.text,
                  QStringLiteral("The following update is available:\r\n\r\nTavex Designer\tInstalled "
                                 "version: 4.2, Update version: 4.2.1\r\n\r\nWould you like to download "
                                 "the new version?"));
        EXPECT_EQ(box.caption, QStringLiteral("Check for Updates"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Information);
        EXPECT_EQ(box.buttons, unsigned(platform::MB_YESNO));
        EXPECT_EQ(opened,
                  answer == platform::MB_YES
                      ? QStringList{server.Base() + QStringLiteral("/uploads/downloads/zdm-4.2.1.deb")}
                      : QStringList());
        EXPECT_TRUE(Stamped());
    }
    // The list is fetched from /uploads/versions.xml below the configured address.
    EXPECT_EQ(server.paths.value(0), QStringLiteral("/uploads/versions.xml"));
}

// The online 4.2.9 is older than the installed 4.3.0, so it is not offered, and a product that is
// not installed is ignored. For zcs, the package file for the other architecture is passed over
// but the non-package file is offered. Two updates naming one file get plural wording and open
// that file once. A newer version with no usable file is not offered. An explicit check with
// nothing to offer says so, and 1.1.0 is shown as "1.1".
TEST_F(ZdmUpdateCheck, OffersFollowVersionsArchitectureAndSharedFiles) {
    Install("zdm", 4, 3, 0);
    Install("zcs", 4, 2, 0);
    Install("q9", 1, 0, 0);
    Install("tools", 2, 0, 0);
    struct Case {
        const char* what;
        QByteArray entries;
        QStringList texts;
        QStringList opened;
    };
    const QString downloads = server.Base() + QStringLiteral("/uploads/downloads/");
    const Case cases[] = {
        {"older online",
         Entry("zdm", "Designer", "4.2.9", Native("zdm.deb")),
         {QStringLiteral("No updates are available.")},
         {}},
        {"not installed",
         Entry("other", "Other", "9.0.0", Native("other.deb")),
         {QStringLiteral("No updates are available.")},
         {}},
        {"package only for the other architecture",
         Entry("zcs", "", "4.2.1",
               File("yes", OtherArchitecture, "zcs-other.deb") + File("no", OtherArchitecture, "zcs.zip")),
         {QStringLiteral(
             "The following update is available:\r\n\r\nzcs\tInstalled version: 4.2, Update version: "
             "4.2.1\r\n\r\nWould you like to download the new version?")},
         {downloads + QStringLiteral("zcs.zip")}},
        {"two products on one file",
         Entry("q9", "Router", "1.1.0", Native("suite.deb")) +
             Entry("tools", "Tools", "2.0.3", Native("suite.deb")),
         {QStringLiteral(
             "The following updates are available:\r\n\r\nRouter\tInstalled version: 1.0, Update version: "
             "1.1\r\nTools\tInstalled version: 2.0, Update version: 2.0.3\r\n\r\nWould you like to "
             "download the new versions?")},
         {downloads + QStringLiteral("suite.deb")}},
        {"no file to download",
         Entry("zcs", "", "5.0.0", File("yes", OtherArchitecture, "zcs-other.deb")),
         {QStringLiteral("No updates are available.")},
         {}},
    };
    // Every case ends with a stamp, whether or not something was offered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Answer(200, "<versions>" + c.entries + "</versions>");
        Check(true);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(opened, c.opened);
        EXPECT_TRUE(Stamped());
    }
}

// Once the installed version equals the online 4.2.1, a silent check also shows nothing.
TEST_F(ZdmUpdateCheck, NothingToOfferShowsNothingOnASilentCheckAndStamps) {
    server.Answer(200, "<versions>" + Entry("zdm", "Designer", "4.2.1", Native("zdm.deb")) + "</versions>");
    // No installed-versions key: nothing compared or shown, even when asked.
    for (bool explicitCheck : {false, true}) {
        SCOPED_TRACE(explicitCheck);
        Check(explicitCheck);
        EXPECT_TRUE(Texts().isEmpty());
        EXPECT_TRUE(Stamped());
    }
    Install("zdm", 4, 2, 1);
    Check(false);
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_TRUE(Stamped());
}

// For each failure, an explicit check shows only FetchError and a silent one shows nothing;
// neither stamps or opens anything. arrange runs once per case, and the refused case overwrites
// UpdateServer. The three cases that need a reply from the server must therefore come before it.
TEST_F(ZdmUpdateCheck, AFailedFetchIsAnErrorWhenAskedAndNeverStamps) {
    Install("zdm", 4, 2, 0);
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const QString base = server.Base();
    const Case cases[] = {
        {"404", [&] { server.Answer(404, "<versions/>"); }},
        {"no root", [&] { server.Answer(200, "<html"); }},
        {"empty body", [&] { server.Answer(200, ""); }},
        {"refused",
         [&] {
             // A port that was just free: nothing listens there.
             QTcpServer probe;
             // Closing the probe frees the port it was given, so connecting to that port
             // afterwards meets no listener.
             ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
             const quint16 port = probe.serverPort();
             probe.close();
             scope.WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\ZDM"), QStringLiteral("UpdateServer"),
                                QStringLiteral("http://127.0.0.1:%1").arg(port));
         }},
        {"no address",
         [&] {
             // The address lacks the closing bracket of the IPv6 host.
             scope.WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\ZDM"), QStringLiteral("UpdateServer"),
                                QStringLiteral("http://[::1"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        for (bool explicitCheck : {true, false}) {
            SCOPED_TRACE(explicitCheck);
            Check(explicitCheck);
            EXPECT_EQ(Texts(), explicitCheck ? QStringList{FetchError} : QStringList());
            EXPECT_FALSE(Stamped());
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

// An empty value and " / " both count as no server. The explicit check shows one box naming
// UpdateServer, and the silent one stays quiet. Neither sends a request or stamps.
TEST_F(ZdmUpdateCheck, WithoutAServerAnExplicitCheckSaysSoAndASilentOneStaysQuiet) {
    Install("zdm", 4, 2, 0);
    for (const QString& unset : {QString(), QStringLiteral(" / ")}) {
        scope.WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\ZDM"), QStringLiteral("UpdateServer"), unset);
        Check(true);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("No update server is set up"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("UpdateServer")));
        EXPECT_EQ(box.caption, QStringLiteral("Check for Updates"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Information);
        EXPECT_FALSE(Stamped()) << "no check was made";
        Check(false);
        EXPECT_TRUE(Texts().isEmpty());
        EXPECT_FALSE(Stamped());
        EXPECT_TRUE(server.paths.isEmpty());
    }
}

// Leaves a silent check pending, then Check(true) starts an explicit one that must take its place.
// Exactly one box appears, and processing the remaining events brings no second box from the
// replaced check.
TEST_F(ZdmUpdateCheck, ANewCheckReplacesTheRunningOne) {
    Install("zdm", 4, 3, 0);
    server.Answer(200, "<versions>" + Entry("zdm", "Designer", "4.2.9", Native("zdm.deb")) + "</versions>");
    main->CheckForUpdates(false);
    ASSERT_TRUE(main->VersionCheckPending());
    Check(true); // the explicit one answers, once
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("No updates are available.")});
    QCoreApplication::processEvents();
    EXPECT_EQ(Texts().size(), 1);
}

} // namespace
