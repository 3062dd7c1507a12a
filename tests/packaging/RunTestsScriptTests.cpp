// scripts/run-tests.sh started as root, as CI and `sudo` start it, on a
// project of two tests (the real script and fuzz smoke copied into it, a
// stand-in for the package installer), in a mount namespace of its own:
// copies of /etc, /home, /root, /var/log and /tmp are bound over those
// folders, so the accounts it makes and every folder it could touch are the
// copies'. After each run: the run changed the owner and mode of nothing it
// did not make, left no ACL entry and no folder of its own, and what it lent
// (the build tree, the test user's ACL entries) went back, also when a test
// failed or the run was interrupted.
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Strings as text in the failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kDeveloper = QStringLiteral("tavex-dev");
// Variables of the session of root that started the run: the tests as the
// test user must not get them.
const QMap<QString, QString> kRootSession = {
    {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/run/user/0/bus")},
    {QStringLiteral("DISPLAY"), QStringLiteral(":7")},
    {QStringLiteral("XAUTHORITY"), QStringLiteral("/root/.Xauthority")},
};

bool WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Output {
    int code = -1;
    QString text;
};

Output RunProgram(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) return {-1, p.errorString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// "uid:gid mode" of a file.
QString OwnerAndMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3")
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

long LoginUidMin() {
    const QRegularExpression line(QStringLiteral("^UID_MIN\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromUtf8(ReadText(QStringLiteral("/etc/login.defs"))));
    return m.hasMatch() ? m.captured(1).toLong() : 1000;
}

uid_t FreeId(uid_t from) {
    uid_t id = from;
    while (::getpwuid(id) || ::getgrgid(id))
        ++id;
    return id;
}

// The copies bound over the machine's folders, and the accounts in them.
class Machine {
public:
    bool Make() {
        if (!dir_.isValid()) return false;
        for (const char* name : {"home", "root", "log", "tmp"})
            if (!QDir().mkpath(Path(QString::fromLatin1(name)))) return false;
        ::chmod(QFile::encodeName(Path(QStringLiteral("root"))).constData(), 0700);
        ::chmod(QFile::encodeName(Path(QStringLiteral("tmp"))).constData(), 01777);
        return RunProgram(QStringLiteral("cp"),
                          {QStringLiteral("-a"), QStringLiteral("/etc"), Path(QStringLiteral("etc"))})
                   .code == 0;
    }
    // /etc/x, /home/x, /root/x or /tmp/x of the namespace as seen from outside
    // it; "log" is its /var/log.
    QString Path(const QString& inside) const {
        return dir_.path() + (inside.startsWith(QLatin1Char('/')) ? inside : QLatin1Char('/') + inside);
    }
    // Rewrites the account files: drops the lines of `name`, then appends.
    void EditAccounts(const QString& name, const QMap<QString, QByteArray>& append = {}) {
        for (const QString& file : {QStringLiteral("passwd"), QStringLiteral("group"),
                                    QStringLiteral("shadow"), QStringLiteral("gshadow")}) {
            const QString path = Path(QStringLiteral("/etc/") + file);
            QByteArray kept;
            for (const QByteArray& line : ReadText(path).split('\n'))
                if (!line.isEmpty() && !line.startsWith(name.toUtf8() + ':')) kept += line + '\n';
            kept += append.value(file);
            EXPECT_TRUE(WriteText(path, kept)) << path.toStdString();
        }
    }
    void AddAccount(const QString& name, uid_t id, const QString& comment, const QString& home,
                    const QString& shell) {
        const QByteArray n = name.toUtf8(), i = QByteArray::number(id);
        EditAccounts(name, {{QStringLiteral("passwd"), n + ":x:" + i + ':' + i + ':' + comment.toUtf8() +
                                                           ':' + home.toUtf8() + ':' + shell.toUtf8() + '\n'},
                            {QStringLiteral("group"), n + ":x:" + i + ":\n"},
                            {QStringLiteral("shadow"), n + ":!:19000:0:99999:7:::\n"},
                            {QStringLiteral("gshadow"), n + ":!::\n"}});
    }
    void SetHome(const QString& name, const QString& home) {
        const QString path = Path(QStringLiteral("/etc/passwd"));
        QByteArray text;
        for (const QByteArray& line : ReadText(path).split('\n')) {
            if (line.isEmpty()) continue;
            QList<QByteArray> fields = line.split(':');
            if (fields.value(0) == name.toUtf8() && fields.size() == 7) fields[5] = home.toUtf8();
            text += fields.join(':') + '\n';
        }
        EXPECT_TRUE(WriteText(path, text));
    }
    // The account's passwd line in the copy, split.
    QStringList Account(const QString& name) const {
        for (const QByteArray& line : ReadText(Path(QStringLiteral("/etc/passwd"))).split('\n'))
            if (line.startsWith(name.toUtf8() + ':')) return QString::fromUtf8(line).split(QLatin1Char(':'));
        return {};
    }

    // Runs `command` as root in a namespace where the copies are bound over
    // the machine's folders, from `folder`, with root's environment of a
    // session and `env`. With `interruptOnce`, Ctrl+C (SIGINT to the run's
    // process group) as soon as that file is there.
    Output RunInside(const QString& folder, const QStringList& command,
                     const QMap<QString, QString>& env = {}, const QString& interruptOnce = {}) const {
        QProcessEnvironment e;
        e.insert(QStringLiteral("PATH"),
                 QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
        e.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
        e.insert(QStringLiteral("USER"), QStringLiteral("root"));
        e.insert(QStringLiteral("LOGNAME"), QStringLiteral("root"));
        e.insert(QStringLiteral("JOBS"), QStringLiteral("2"));
        for (auto it = kRootSession.begin(); it != kRootSession.end(); ++it)
            e.insert(it.key(), it.value());
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A process group of its own, as a terminal's foreground job.
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                            QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("set -e; mount --bind \"$1\" /etc; mount --bind \"$2\" /home; "
                                           "mount --bind \"$3\" /root; mount --bind \"$4\" /var/log; "
                                           "mount --bind \"$5\" /tmp; cd \"$6\"; shift 6; exec \"$@\""),
                            QStringLiteral("sh"), Path(QStringLiteral("etc")), Path(QStringLiteral("home")),
                            Path(QStringLiteral("root")), Path(QStringLiteral("log")),
                            Path(QStringLiteral("tmp")), folder} +
                    command);
        if (!p.waitForStarted()) return {-1, p.errorString()};
        if (!interruptOnce.isEmpty()) {
            const bool blocked = testsupport::WaitFor([&] { return QFile::exists(interruptOnce); }, 120000);
            ::kill(-pid_t(p.processId()), SIGINT);
            if (!blocked) return {-1, QStringLiteral("the test never started")};
        }
        if (!p.waitForFinished(180000)) {
            ::kill(-pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            return {-1, QStringLiteral("no end:\n") + QString::fromLocal8Bit(p.readAll())};
        }
        const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + SIGINT;
        return {code, QString::fromLocal8Bit(p.readAll())};
    }

    // Files under the copies that have an ACL beyond their mode.
    QString FilesWithAcl() const {
        return RunProgram(QStringLiteral("getfacl"),
                          {QStringLiteral("-R"), QStringLiteral("-s"), QStringLiteral("-p"),
                           Path(QStringLiteral("home")), Path(QStringLiteral("root")),
                           Path(QStringLiteral("tmp"))})
            .text;
    }
    // Owners ("uid:gid") of everything under a folder.
    QStringList Owners(const QString& inside) const {
        QStringList owners = RunProgram(QStringLiteral("find"),
                                        {Path(inside), QStringLiteral("-printf"), QStringLiteral("%U:%G\\n")})
                                 .text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        owners.removeDuplicates();
        return owners;
    }
    QStringList LeftInTmp() const {
        return QDir(Path(QStringLiteral("tmp")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir dir_;
};

// The project: the real test script and fuzz smoke, and two tests, each of
// which notes who ran it with what environment (env-<test>-<uid>.txt in the
// build folder). Roads names itself for the run as root, as the tests with a
// control as root do, then does what tests/mode says: pass, fail, or block
// (until the run is interrupted) once it has left the file `blocked`.
bool WriteProject(const QString& at, const QByteArray& mode) {
    const QString source = QStringLiteral(TAVEX_SOURCE_DIR);
    return QDir().mkpath(at + QStringLiteral("/scripts")) && QDir().mkpath(at + QStringLiteral("/tests")) &&
           QFile::copy(source + QStringLiteral("/scripts/run-tests.sh"),
                       at + QStringLiteral("/scripts/run-tests.sh")) &&
           QFile::copy(source + QStringLiteral("/scripts/run-fuzz-smoke.sh"),
                       at + QStringLiteral("/scripts/run-fuzz-smoke.sh")) &&
           WriteText(at + QStringLiteral("/scripts/install-deps.sh"), "#!/bin/sh\nexit 0\n") &&
           QFile::setPermissions(at + QStringLiteral("/scripts/install-deps.sh"),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                     QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup) &&
           WriteText(at + QStringLiteral("/CMakeLists.txt"),
                     "cmake_minimum_required(VERSION 3.16)\n"
                     "project(tiny NONE)\n"
                     "enable_testing()\n"
                     "foreach(name Roads Plain)\n"
                     "  add_test(NAME tiny.${name} COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run.sh ${name} "
                     "${CMAKE_SOURCE_DIR})\n"
                     "endforeach()\n") &&
           WriteText(at + QStringLiteral("/tests/run.sh"),
                     "env > \"env-$1-$(id -u).txt\"\n"
                     "[ \"$1\" = Roads ] || exit 0\n"
                     "if [ \"$(id -u)\" -ne 0 ] && [ -n \"$TAVEX_ROOT_RUNS\" ]; then\n"
                     "  echo tiny.Roads >> \"$TAVEX_ROOT_RUNS\"\n"
                     "fi\n"
                     "case \"$(cat \"$2/tests/mode\")\" in\n"
                     "  fail) exit 1 ;;\n"
                     "  block) : > blocked; exec sleep 600 ;;\n"
                     "esac\n") &&
           WriteText(at + QStringLiteral("/tests/mode"), mode) &&
           WriteText(at + QStringLiteral("/tests/lsan.supp"), "");
}

QStringList EnvLines(const QString& path) {
    return QString::fromUtf8(ReadText(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The names of root's session variables among an environment's lines.
QStringList SessionVariables(const QStringList& env) {
    QStringList found;
    for (auto it = kRootSession.begin(); it != kRootSession.end(); ++it)
        if (env.contains(it.key() + QLatin1Char('=') + it.value())) found << it.key();
    return found;
}

// Whether this process may take a mount namespace of its own and bind a
// folder there; else why not.
QString NamespaceRefused() {
    QTemporaryDir probe;
    if (!probe.isValid()) return QStringLiteral("no temporary folder");
    const Output bound =
        RunProgram(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("mount"),
                                               QStringLiteral("--bind"), probe.path(), probe.path()});
    return bound.code == 0 ? QString() : bound.text.trimmed();
}

// Skips where the test cannot take a mount namespace of its own.
#define REQUIRE_NAMESPACE()                                                                                  \
    do {                                                                                                     \
        TAVEX_RUN_AS_ROOT("a mount namespace with copies of /etc and /home");                                \
        const QString refused = NamespaceRefused();                                                          \
        if (!refused.isEmpty())                                                                              \
            GTEST_SKIP() << "unshare --mount with a bind mount is not allowed here, so the test script is "  \
                            "not run: "                                                                      \
                         << refused.toStdString();                                                           \
    } while (0)

// After a run as root: nothing left of the run's own in /tmp, no ACL entry.
void ExpectNothingLeft(const Machine& m) {
    EXPECT_EQ(m.LeftInTmp(), QStringList());
    EXPECT_EQ(m.FilesWithAcl(), QString());
}

TEST(RunTestsScript, TheAccountTheTestsRunAs) {
    REQUIRE_NAMESPACE();
    const long loginMin = LoginUidMin();
    enum Account { Fresh, OwnThere, System, Ordinary };
    struct Case {
        const char* what;
        Account account;
        QString user; // TAVEX_TEST_USER, or empty
        QString home; // the account's home (in the copies) that must stay as it is
    } cases[] = {
        // Control: a fresh machine, the run makes its account.
        {"a fresh machine: the run makes its account", Fresh, {}, QStringLiteral("/home/tavex-tests")},
        {"the run's own account, there already", OwnThere, {}, QStringLiteral("/home/none-of-its-own")},
        {"a system account the run did not make (daemon)", System, QStringLiteral("daemon"),
         QStringLiteral("/home/sbin")},
        {"an ordinary user", Ordinary, kDeveloper, QStringLiteral("/home/tavex-dev")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        ASSERT_TRUE(m.Make());
        m.EditAccounts(QStringLiteral("tavex-tests"));
        const uid_t developer = FreeId(4100);
        m.AddAccount(kDeveloper, developer, QStringLiteral("Developer"), QStringLiteral("/home/tavex-dev"),
                     QStringLiteral("/bin/sh"));
        ASSERT_TRUE(QDir().mkpath(m.Path(QStringLiteral("/home/tavex-dev"))));
        ASSERT_EQ(::chown(QFile::encodeName(m.Path(QStringLiteral("/home/tavex-dev"))).constData(), developer,
                          developer),
                  0);
        ::chmod(QFile::encodeName(m.Path(QStringLiteral("/home/tavex-dev"))).constData(), 0750);
        if (c.account == System) {
            // daemon's home is a system folder (/usr/sbin): root's, 0755.
            ASSERT_TRUE(QDir().mkpath(m.Path(c.home)));
            ::chmod(QFile::encodeName(m.Path(c.home)).constData(), 0755);
            m.SetHome(QStringLiteral("daemon"), c.home);
        }
        if (c.account == OwnThere)
            m.AddAccount(QStringLiteral("tavex-tests"), FreeId(900), QStringLiteral("Tavex test runs"),
                         c.home, QStringLiteral("/usr/sbin/nologin"));
        const QString homeBefore = OwnerAndMode(m.Path(c.home));
        ASSERT_TRUE(WriteProject(m.Path(QStringLiteral("/root/co")), "pass"));

        QMap<QString, QString> env;
        if (!c.user.isEmpty()) env.insert(QStringLiteral("TAVEX_TEST_USER"), c.user);
        const Output run =
            m.RunInside(QStringLiteral("/root/co"), {QStringLiteral("scripts/run-tests.sh")}, env);
        const QString user = c.user.isEmpty() ? QStringLiteral("tavex-tests") : c.user;
        EXPECT_EQ(OwnerAndMode(m.Path(c.home)), homeBefore) << "the home of " << user.toStdString();
        ExpectNothingLeft(m);
        if (c.account == System) {
            EXPECT_NE(run.code, 0) << run.text.toStdString();
            EXPECT_TRUE(run.text.contains(QStringLiteral("cannot run as ") + user)) << run.text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(m.Path(QStringLiteral("/root/co/build"))))
                << "refused before building";
            continue;
        }
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        const QStringList account = m.Account(user);
        ASSERT_EQ(account.size(), 7);
        const QString uid = account[2];
        if (c.account == Fresh || c.account == OwnThere) {
            // A system account that no login screen lists, without a shell.
            EXPECT_LT(uid.toLong(), loginMin);
            EXPECT_EQ(account[4], QStringLiteral("Tavex test runs"));
            EXPECT_EQ(account[6], QStringLiteral("/usr/sbin/nologin"));
        }
        // The tests ran as the user, with a clean environment: root's session
        // reached the run (the control, root's own run at the end) but not them.
        const QString build = m.Path(QStringLiteral("/root/co/build/test"));
        const QStringList asUser =
            EnvLines(build + QStringLiteral("/env-Roads-") + uid + QStringLiteral(".txt"));
        ASSERT_FALSE(asUser.isEmpty()) << "the tests ran as " << user.toStdString();
        EXPECT_EQ(SessionVariables(asUser), QStringList());
        EXPECT_TRUE(asUser.contains(QStringLiteral("USER=") + user));
        EXPECT_TRUE(asUser.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
        // The test that named itself ran again as root at the end; the other not.
        const QStringList asRoot = EnvLines(build + QStringLiteral("/env-Roads-0.txt"));
        EXPECT_EQ(SessionVariables(asRoot), kRootSession.keys()) << "the run as root";
        EXPECT_FALSE(QFileInfo::exists(build + QStringLiteral("/env-Plain-0.txt")));
        EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/env-Plain-") + uid + QStringLiteral(".txt")));
        // The build tree went back to root, whose checkout it is in.
        EXPECT_EQ(m.Owners(QStringLiteral("/root/co/build")), QStringList{QStringLiteral("0:0")});

        // A second run, of a part (arguments go to ctest), finds the account
        // as the first left it, and does not end with the run as root.
        for (const QString& ran : {QStringLiteral("0"), uid})
            QFile::remove(build + QStringLiteral("/env-Roads-") + ran + QStringLiteral(".txt"));
        const Output again = m.RunInside(
            QStringLiteral("/root/co"),
            {QStringLiteral("scripts/run-tests.sh"), QStringLiteral("-R"), QStringLiteral("Roads")}, env);
        EXPECT_EQ(again.code, 0) << again.text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/env-Roads-") + uid + QStringLiteral(".txt")));
        EXPECT_FALSE(QFileInfo::exists(build + QStringLiteral("/env-Roads-0.txt")));
        EXPECT_EQ(m.Account(user), account);
        EXPECT_EQ(OwnerAndMode(m.Path(c.home)), homeBefore);
        ExpectNothingLeft(m);
    }
}

// A developer's checkout in a home of theirs (0750): their own run, then
// root's run, then their next run. Control: their first run.
TEST(RunTestsScript, TheDevelopersCheckoutComesBack) {
    REQUIRE_NAMESPACE();
    struct Case {
        const char* what;
        bool sudo;         // started through sudo by the developer
        QByteArray mode;   // what the test does in root's run
        int code;          // the run's end: 0, or not 0
        bool first = true; // the developer ran the tests before root did
    } cases[] = {
        {"through sudo", true, "pass", 0},
        {"as root, not through sudo", false, "pass", 0},
        {"as root, a test fails", false, "fail", 1},
        {"as root, interrupted", false, "block", 1},
        {"through sudo, interrupted", true, "block", 1},
        // No build folder yet: the one root's run makes is the developer's.
        {"as root, before the developer's first run", false, "pass", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        ASSERT_TRUE(m.Make());
        const uid_t developer = FreeId(4100);
        const QString id = QString::number(developer);
        m.AddAccount(kDeveloper, developer, QStringLiteral("Developer"), QStringLiteral("/home/tavex-dev"),
                     QStringLiteral("/bin/sh"));
        const QString checkout = QStringLiteral("/home/tavex-dev/co");
        ASSERT_TRUE(WriteProject(m.Path(checkout), "pass"));
        ASSERT_EQ(RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), id + QLatin1Char(':') + id,
                                                       m.Path(QStringLiteral("/home/tavex-dev"))})
                      .code,
                  0);
        ::chmod(QFile::encodeName(m.Path(QStringLiteral("/home/tavex-dev"))).constData(), 0750);
        const QStringList asDeveloper = {QStringLiteral("setpriv"),
                                         QStringLiteral("--reuid=") + id,
                                         QStringLiteral("--regid=") + id,
                                         QStringLiteral("--init-groups"),
                                         QStringLiteral("env"),
                                         QStringLiteral("-i"),
                                         QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                                         QStringLiteral("HOME=/home/tavex-dev"),
                                         QStringLiteral("USER=") + kDeveloper,
                                         QStringLiteral("JOBS=2")};

        if (c.first) {
            const Output first =
                m.RunInside(checkout, asDeveloper + QStringList{QStringLiteral("scripts/run-tests.sh")});
            ASSERT_EQ(first.code, 0) << "the developer's first run:\n" << first.text.toStdString();
        }
        const QString homeBefore = OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev")));

        ASSERT_TRUE(WriteText(m.Path(checkout + QStringLiteral("/tests/mode")), c.mode));
        QMap<QString, QString> env;
        if (c.sudo)
            env = {{QStringLiteral("SUDO_USER"), kDeveloper},
                   {QStringLiteral("SUDO_UID"), id},
                   {QStringLiteral("SUDO_GID"), id},
                   {QStringLiteral("SUDO_COMMAND"), QStringLiteral("scripts/run-tests.sh")}};
        const QString blocked =
            c.mode == "block" ? m.Path(checkout + QStringLiteral("/build/test/blocked")) : QString();
        const Output root = m.RunInside(checkout, {QStringLiteral("scripts/run-tests.sh")}, env, blocked);
        if (c.code == 0)
            EXPECT_EQ(root.code, 0) << "root's run:\n" << root.text.toStdString();
        else
            EXPECT_NE(root.code, 0) << "root's run:\n" << root.text.toStdString();

        // Nothing of root's run is left: the tree is the developer's, their
        // home as it was, no ACL entry anywhere.
        EXPECT_EQ(m.Owners(checkout), QStringList{id + QLatin1Char(':') + id});
        EXPECT_EQ(OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev"))), homeBefore);
        ExpectNothingLeft(m);

        ASSERT_TRUE(WriteText(m.Path(checkout + QStringLiteral("/tests/mode")), "pass"));
        const Output next =
            m.RunInside(checkout, asDeveloper + QStringList{QStringLiteral("scripts/run-tests.sh")});
        EXPECT_EQ(next.code, 0) << "the developer's next run:\n" << next.text.toStdString();
        const Output ctest = m.RunInside(checkout, asDeveloper + QStringList{QStringLiteral("ctest"),
                                                                             QStringLiteral("--test-dir"),
                                                                             QStringLiteral("build/test")});
        EXPECT_EQ(ctest.code, 0) << "the developer's ctest:\n" << ctest.text.toStdString();
    }
}

// A checkout under /root (0700), as CI clones it; the build folder named by
// an absolute path elsewhere under /root. Control: the default build folder.
TEST(RunTestsScript, AnyBuildFolder) {
    REQUIRE_NAMESPACE();
    for (const QString& build : {QString(), QStringLiteral("/root/elsewhere/test")}) {
        SCOPED_TRACE(build.isEmpty() ? "the default build folder" : "an absolute build folder");
        Machine m;
        ASSERT_TRUE(m.Make());
        ASSERT_TRUE(WriteProject(m.Path(QStringLiteral("/root/co")), "pass"));
        QMap<QString, QString> env;
        if (!build.isEmpty()) env.insert(QStringLiteral("BUILD"), build);
        const Output run =
            m.RunInside(QStringLiteral("/root/co"), {QStringLiteral("scripts/run-tests.sh")}, env);
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        const QString folder = build.isEmpty() ? QStringLiteral("/root/co/build/test") : build;
        const QStringList account = m.Account(QStringLiteral("tavex-tests"));
        ASSERT_EQ(account.size(), 7);
        EXPECT_TRUE(QFileInfo::exists(
            m.Path(folder + QStringLiteral("/env-Roads-") + account[2] + QStringLiteral(".txt"))))
            << "the tests ran as the test user";
        EXPECT_TRUE(QFileInfo::exists(m.Path(folder + QStringLiteral("/env-Roads-0.txt")))) << "and as root";
        EXPECT_EQ(OwnerAndMode(m.Path(QStringLiteral("/root"))), QStringLiteral("0:0 0700"));
        EXPECT_EQ(m.Owners(folder), QStringList{QStringLiteral("0:0")});
        ExpectNothingLeft(m);
    }
}

} // namespace
