// scripts/run-tests.sh started as root, as CI and `sudo` start it, on a
// project of two tests (the real script and fuzz smoke copied into it, a
// stand-in for the package installer), in a mount namespace of its own:
// copies of /etc, /home, /root, /var/lib, /var/log and /tmp are bound over
// those folders, so the accounts it makes, its record of what it lends, its
// lock and every folder it could touch are the copies'. After each run: the
// run changed the owner and mode of nothing it did not make, left no ACL
// entry, no record and no folder of its own, and what it lent (the build
// tree, the test user's ACL entries) went back, also when a test failed or
// the run was interrupted or killed.
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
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
        for (const char* name : {"home", "root", "lib", "log", "tmp"})
            if (!QDir().mkpath(Path(QString::fromLatin1(name)))) return false;
        ::chmod(QFile::encodeName(Path(QStringLiteral("root"))).constData(), 0700);
        ::chmod(QFile::encodeName(Path(QStringLiteral("tmp"))).constData(), 01777);
        return RunProgram(QStringLiteral("cp"),
                          {QStringLiteral("-a"), QStringLiteral("/etc"), Path(QStringLiteral("etc"))})
                   .code == 0;
    }
    // /etc/x, /home/x, /root/x or /tmp/x of the namespace as seen from outside
    // it; "lib" is its /var/lib, "log" its /var/log.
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

    // Starts `command` as root in a namespace where the copies are bound over
    // the machine's folders, from `folder`, with root's environment of a
    // session and `env`, in a process group of its own (as a terminal's
    // foreground job).
    std::unique_ptr<QProcess> Start(const QString& folder, const QStringList& command,
                                    const QMap<QString, QString>& env = {}) const {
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
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setChildProcessModifier([] { ::setsid(); });
        p->start(QStringLiteral("unshare"),
                 QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("set -e; mount --bind \"$1\" /etc; mount --bind \"$2\" /home; "
                                            "mount --bind \"$3\" /root; mount --bind \"$4\" /var/lib; "
                                            "mount --bind \"$5\" /var/log; mount --bind \"$6\" /tmp; "
                                            "cd \"$7\"; shift 7; exec \"$@\""),
                             QStringLiteral("sh"), Path(QStringLiteral("etc")), Path(QStringLiteral("home")),
                             Path(QStringLiteral("root")), Path(QStringLiteral("lib")),
                             Path(QStringLiteral("log")), Path(QStringLiteral("tmp")), folder} +
                     command);
        p->waitForStarted();
        return p;
    }
    // Waits for a started run to end.
    static Output Finish(QProcess& p, const QByteArray& before = {}) {
        if (p.state() == QProcess::NotRunning && p.error() == QProcess::FailedToStart)
            return {-1, p.errorString()};
        // (A process that ended already is not waited for: waitForFinished()
        // would say false.)
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(180000)) {
            if (p.processId() > 0) ::kill(-pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            return {-1, QStringLiteral("no end:\n") + QString::fromLocal8Bit(before + p.readAll())};
        }
        const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + SIGINT;
        return {code, QString::fromLocal8Bit(before + p.readAll())};
    }

    // Runs `command` as Start does and waits for its end. With
    // `interruptOnce`, `signal` to the run's process group (Ctrl+C by
    // default) as soon as that file is there; with `thenAgain`, that signal
    // again and again from then until the run ends (a second Ctrl+C while
    // the run gives back what it lent).
    Output RunInside(const QString& folder, const QStringList& command, const QMap<QString, QString>& env = {},
                     const QString& interruptOnce = {}, int signal = SIGINT, int thenAgain = 0) const {
        const std::unique_ptr<QProcess> p = Start(folder, command, env);
        if (p->error() == QProcess::FailedToStart) return {-1, p->errorString()};
        const pid_t group = pid_t(p->processId());
        if (!interruptOnce.isEmpty()) {
            const bool blocked = testsupport::WaitFor([&] { return QFile::exists(interruptOnce); }, 120000);
            ::kill(-group, signal);
            if (!blocked) return {-1, QStringLiteral("the test never started")};
            if (thenAgain != 0)
                testsupport::WaitFor(
                    [&] {
                        if (p->state() == QProcess::NotRunning) return true;
                        ::kill(-group, thenAgain);
                        return false;
                    },
                    120000);
        }
        return Finish(*p);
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
    // "path uid:gid mode" of everything under a folder, sorted.
    QStringList Snapshot(const QString& inside) const {
        QStringList lines = RunProgram(QStringLiteral("find"), {Path(inside), QStringLiteral("-printf"),
                                                                QStringLiteral("%p %U:%G %m\\n")})
                                .text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }
    QStringList LeftInTmp() const {
        return QDir(Path(QStringLiteral("tmp")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir dir_;
};

// The project: the real test script and fuzz smoke, a package installer
// that notes that it ran (/var/log/install-deps-ran, where root runs it), and
// two tests, each of which notes who ran it with what environment
// (env-<test>-<uid>.txt in the build folder). Roads names itself for the run
// as root, as the tests with a control as root do; it tries to read each
// path of the checkout that tests/probes lists and notes those it could
// (read-<uid>.txt), runs tests/sanitised where the project has it (a
// sanitised program of this tree that leaves a block unfreed, which the
// project's suppressions file leaves out), then does what tests/mode says: pass,
// fail, or block (until the run is interrupted) once it has left the file
// `blocked`.
bool WriteProject(const QString& at, const QByteArray& mode) {
    const QString source = QStringLiteral(TAVEX_SOURCE_DIR);
    return QDir().mkpath(at + QStringLiteral("/scripts")) && QDir().mkpath(at + QStringLiteral("/tests")) &&
           QFile::copy(source + QStringLiteral("/scripts/run-tests.sh"),
                       at + QStringLiteral("/scripts/run-tests.sh")) &&
           QFile::copy(source + QStringLiteral("/scripts/run-fuzz-smoke.sh"),
                       at + QStringLiteral("/scripts/run-fuzz-smoke.sh")) &&
           WriteText(at + QStringLiteral("/scripts/install-deps.sh"),
                     "#!/bin/sh\n{ echo ran >> /var/log/install-deps-ran; } 2>/dev/null\nexit 0\n") &&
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
                     "if [ -f \"$2/tests/probes\" ]; then\n"
                     "  while IFS= read -r p; do\n"
                     "    if cat \"$2/$p\" >/dev/null 2>&1 || ls \"$2/$p/\" >/dev/null 2>&1; then echo \"$p\"; fi\n"
                     "  done < \"$2/tests/probes\" > \"read-$(id -u).txt\"\n"
                     "fi\n"
                     "if [ -x \"$2/tests/sanitised\" ]; then \"$2/tests/sanitised\" || exit 1; fi\n"
                     "if [ \"$(id -u)\" -ne 0 ] && [ -n \"$TAVEX_ROOT_RUNS\" ]; then\n"
                     "  echo tiny.Roads >> \"$TAVEX_ROOT_RUNS\"\n"
                     "fi\n"
                     "case \"$(cat \"$2/tests/mode\")\" in\n"
                     "  fail) exit 1 ;;\n"
                     "  block) : > blocked; exec sleep 600 ;;\n"
                     "esac\n") &&
           WriteText(at + QStringLiteral("/tests/mode"), mode) &&
           WriteText(at + QStringLiteral("/tests/lsan.supp"), "leak:sanitised\n");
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

// After a run as root: nothing left of the run's own in /tmp, no ACL entry,
// no record of what it lent.
void ExpectNothingLeft(const Machine& m) {
    EXPECT_EQ(m.LeftInTmp(), QStringList());
    EXPECT_EQ(m.FilesWithAcl(), QString());
    EXPECT_FALSE(QFileInfo::exists(m.Path(QStringLiteral("lib/tavex-tests/lent"))));
}

bool InstallerRan(const Machine& m) {
    return QFileInfo::exists(m.Path(QStringLiteral("log/install-deps-ran")));
}

TEST(RunTestsScript, TheAccountTheTestsRunAs) {
    REQUIRE_NAMESPACE();
    const long loginMin = LoginUidMin();
    enum Account { Fresh, OwnThere, System, Ordinary, Missing, GroupLeft };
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
        // A name mistyped makes no account; only the run's own is made.
        {"a named account that does not exist", Missing, QStringLiteral("tavex-tset"),
         QStringLiteral("/home/tavex-dev")},
        {"the group tavex-tests left without its user", GroupLeft, {}, QStringLiteral("/home/tavex-dev")},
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
        const QByteArray leftGroup = QByteArray::number(FreeId(950));
        if (c.account == GroupLeft)
            m.EditAccounts(QStringLiteral("tavex-tests"),
                           {{QStringLiteral("group"), "tavex-tests:x:" + leftGroup + ":\n"},
                            {QStringLiteral("gshadow"), "tavex-tests:!::\n"}});
        const QString homeBefore = OwnerAndMode(m.Path(c.home));
        ASSERT_TRUE(WriteProject(m.Path(QStringLiteral("/root/co")), "pass"));

        QMap<QString, QString> env;
        if (!c.user.isEmpty()) env.insert(QStringLiteral("TAVEX_TEST_USER"), c.user);
        const Output run =
            m.RunInside(QStringLiteral("/root/co"), {QStringLiteral("scripts/run-tests.sh")}, env);
        const QString user = c.user.isEmpty() ? QStringLiteral("tavex-tests") : c.user;
        EXPECT_EQ(OwnerAndMode(m.Path(c.home)), homeBefore) << "the home of " << user.toStdString();
        ExpectNothingLeft(m);
        if (c.account == System || c.account == Missing) {
            EXPECT_NE(run.code, 0) << run.text.toStdString();
            EXPECT_TRUE(run.text.contains(QStringLiteral("cannot run as ") + user)) << run.text.toStdString();
            EXPECT_TRUE(run.text.contains(QStringLiteral("Nothing was changed."))) << run.text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(m.Path(QStringLiteral("/root/co/build"))))
                << "refused before building";
            EXPECT_FALSE(InstallerRan(m)) << "refused before the packages are installed";
            if (c.account == Missing) EXPECT_EQ(m.Account(user), QStringList()) << "no account made";
            continue;
        }
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        EXPECT_TRUE(InstallerRan(m));
        const QStringList account = m.Account(user);
        ASSERT_EQ(account.size(), 7);
        const QString uid = account[2];
        if (c.account == GroupLeft) EXPECT_EQ(account[3], QString::fromLatin1(leftGroup)) << "the group left";
        if (c.account == Fresh || c.account == OwnThere || c.account == GroupLeft) {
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

// A developer, tavex-dev, with a home of theirs (0750 unless said) that holds
// checkouts of the project.
class DevelopersMachine {
public:
    Machine m;
    uid_t developer = 0;
    QString id;
    QStringList asDeveloper;

    bool Make(const QStringList& checkouts, mode_t home = 0750) {
        if (!m.Make()) return false;
        developer = FreeId(4100);
        id = QString::number(developer);
        m.AddAccount(kDeveloper, developer, QStringLiteral("Developer"), QStringLiteral("/home/tavex-dev"),
                     QStringLiteral("/bin/sh"));
        for (const QString& checkout : checkouts)
            if (!WriteProject(m.Path(checkout), "pass")) return false;
        if (!GiveToDeveloper(QStringLiteral("/home/tavex-dev"))) return false;
        ::chmod(QFile::encodeName(m.Path(QStringLiteral("/home/tavex-dev"))).constData(), home);
        asDeveloper = QStringList{QStringLiteral("setpriv"),
                                  QStringLiteral("--reuid=") + id,
                                  QStringLiteral("--regid=") + id,
                                  QStringLiteral("--init-groups"),
                                  QStringLiteral("env"),
                                  QStringLiteral("-i"),
                                  QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                                  QStringLiteral("HOME=/home/tavex-dev"),
                                  QStringLiteral("USER=") + kDeveloper,
                                  QStringLiteral("JOBS=2")};
        return true;
    }
    // Everything under `inside` (links themselves, not what they name).
    bool GiveToDeveloper(const QString& inside) const {
        return RunProgram(QStringLiteral("chown"), {QStringLiteral("-R"), Owner(), m.Path(inside)}).code == 0;
    }
    QString Owner() const { return id + QLatin1Char(':') + id; }
    Output RunAsDeveloper(const QString& checkout) const {
        return m.RunInside(checkout, asDeveloper + QStringList{QStringLiteral("scripts/run-tests.sh")});
    }
    // The developer's next run of the script and of ctest in the checkout pass.
    void ExpectTheirNextRunPasses(const QString& checkout) const {
        SCOPED_TRACE(checkout.toStdString());
        ASSERT_TRUE(WriteText(m.Path(checkout + QStringLiteral("/tests/mode")), "pass"));
        const Output next = RunAsDeveloper(checkout);
        EXPECT_EQ(next.code, 0) << "the developer's next run:\n" << next.text.toStdString();
        const Output ctest = m.RunInside(checkout, asDeveloper + QStringList{QStringLiteral("ctest"),
                                                                             QStringLiteral("--test-dir"),
                                                                             QStringLiteral("build/test")});
        EXPECT_EQ(ctest.code, 0) << "the developer's ctest:\n" << ctest.text.toStdString();
    }
};

const QString kGiveBackNow = QStringLiteral("giving it back now");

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
        int signal = SIGINT; // sent once the test blocks
        int again = 0;     // then sent until the run ends (while it gives back)
    } cases[] = {
        {"through sudo", true, "pass", 0},
        {"as root, not through sudo", false, "pass", 0},
        {"as root, a test fails", false, "fail", 1},
        {"as root, interrupted", false, "block", 1},
        {"through sudo, interrupted", true, "block", 1},
        // No build folder yet: the one root's run makes is the developer's.
        {"as root, before the developer's first run", false, "pass", 0, false},
        // A second Ctrl+C (or TERM, HUP) while the run gives back a large tree.
        {"as root, interrupted, and Ctrl+C again", false, "block", 1, false, SIGINT, SIGINT},
        {"as root, interrupted, and TERM", false, "block", 1, false, SIGINT, SIGTERM},
        {"through sudo, interrupted, and HUP", true, "block", 1, false, SIGINT, SIGHUP},
        // Killed outright: root's next run gives back what it lent, first.
        {"as root, killed", false, "block", 1, false, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopersMachine d;
        const QString checkout = QStringLiteral("/home/tavex-dev/co");
        ASSERT_TRUE(d.Make({checkout}));
        const Machine& m = d.m;

        if (c.first) {
            const Output first = d.RunAsDeveloper(checkout);
            ASSERT_EQ(first.code, 0) << "the developer's first run:\n" << first.text.toStdString();
        }
        if (c.again != 0) {
            // Enough files that giving the tree back takes a while.
            const QString many = m.Path(checkout + QStringLiteral("/build/test/many"));
            ASSERT_TRUE(QDir().mkpath(many));
            ASSERT_EQ(RunProgram(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                        QStringLiteral("cd \"$1\" && seq 20000 | xargs touch"),
                                                        QStringLiteral("sh"), many})
                          .code,
                      0);
            ASSERT_TRUE(d.GiveToDeveloper(checkout + QStringLiteral("/build")));
        }
        const QString homeBefore = OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev")));

        ASSERT_TRUE(WriteText(m.Path(checkout + QStringLiteral("/tests/mode")), c.mode));
        QMap<QString, QString> env;
        if (c.sudo)
            env = {{QStringLiteral("SUDO_USER"), kDeveloper},
                   {QStringLiteral("SUDO_UID"), d.id},
                   {QStringLiteral("SUDO_GID"), d.id},
                   {QStringLiteral("SUDO_COMMAND"), QStringLiteral("scripts/run-tests.sh")}};
        const QString blocked =
            c.mode == "block" ? m.Path(checkout + QStringLiteral("/build/test/blocked")) : QString();
        const Output root =
            m.RunInside(checkout, {QStringLiteral("scripts/run-tests.sh")}, env, blocked, c.signal, c.again);
        if (c.code == 0)
            EXPECT_EQ(root.code, 0) << "root's run:\n" << root.text.toStdString();
        else
            EXPECT_NE(root.code, 0) << "root's run:\n" << root.text.toStdString();
        EXPECT_FALSE(root.text.contains(kGiveBackNow)) << root.text.toStdString();
        if (c.signal == SIGKILL) {
            ASSERT_TRUE(WriteText(m.Path(checkout + QStringLiteral("/tests/mode")), "pass"));
            const Output next = m.RunInside(checkout, {QStringLiteral("scripts/run-tests.sh")}, env);
            EXPECT_EQ(next.code, 0) << "root's next run:\n" << next.text.toStdString();
            EXPECT_TRUE(next.text.contains(kGiveBackNow)) << "root's next run:\n" << next.text.toStdString();
        }

        // Nothing of root's run is left: the tree is the developer's, their
        // home as it was, no ACL entry anywhere.
        EXPECT_EQ(m.Owners(checkout), QStringList{d.Owner()});
        EXPECT_EQ(OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev"))), homeBefore);
        ExpectNothingLeft(m);
        d.ExpectTheirNextRunPasses(checkout);
    }
}

// A checkout under /root (0700), as CI clones it, beside a folder of root's
// files and one that also holds another user's; the build folder named by an
// absolute or a relative path. Control: the default build folder. A build
// folder that is the checkout or a folder above it, or that holds files of
// another owner, is refused before anything changes.
TEST(RunTestsScript, AnyBuildFolder) {
    REQUIRE_NAMESPACE();
    struct Case {
        const char* what;
        QString build; // BUILD, or empty
        QString folder; // the build folder it names
        bool refused;
    } cases[] = {
        {"the default build folder", {}, QStringLiteral("/root/co/build/test"), false},
        {"an absolute build folder", QStringLiteral("/root/elsewhere/test"), QStringLiteral("/root/elsewhere/test"),
         false},
        {"a folder of root's files", QStringLiteral("../mine"), QStringLiteral("/root/mine"), false},
        {"the checkout", QStringLiteral("."), QStringLiteral("/root/co"), true},
        {"the folder above the checkout", QStringLiteral(".."), QStringLiteral("/root"), true},
        {"a folder that holds another user's files", QStringLiteral("/root/shared"), QStringLiteral("/root/shared"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        ASSERT_TRUE(m.Make());
        ASSERT_TRUE(WriteProject(m.Path(QStringLiteral("/root/co")), "pass"));
        ASSERT_TRUE(QDir().mkpath(m.Path(QStringLiteral("/root/mine"))));
        ASSERT_TRUE(WriteText(m.Path(QStringLiteral("/root/mine/kept.txt")), "root's\n"));
        ASSERT_TRUE(QDir().mkpath(m.Path(QStringLiteral("/root/shared/theirs"))));
        ASSERT_TRUE(WriteText(m.Path(QStringLiteral("/root/shared/theirs/notes.txt")), "theirs\n"));
        ASSERT_TRUE(WriteText(m.Path(QStringLiteral("/root/shared/ours.txt")), "root's\n"));
        const uid_t other = FreeId(4244);
        ASSERT_EQ(RunProgram(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(other),
                              m.Path(QStringLiteral("/root/shared/theirs"))})
                      .code,
                  0);
        const QStringList before = m.Snapshot(QStringLiteral("/root"));

        QMap<QString, QString> env;
        if (!c.build.isEmpty()) env.insert(QStringLiteral("BUILD"), c.build);
        const Output run =
            m.RunInside(QStringLiteral("/root/co"), {QStringLiteral("scripts/run-tests.sh")}, env);
        ExpectNothingLeft(m);
        if (c.refused) {
            EXPECT_NE(run.code, 0) << run.text.toStdString();
            EXPECT_TRUE(run.text.contains(QStringLiteral("The build folder ") + c.folder))
                << run.text.toStdString();
            EXPECT_EQ(m.Snapshot(QStringLiteral("/root")), before) << "nothing changed";
            EXPECT_FALSE(InstallerRan(m));
            continue;
        }
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        const QStringList account = m.Account(QStringLiteral("tavex-tests"));
        ASSERT_EQ(account.size(), 7);
        EXPECT_TRUE(QFileInfo::exists(
            m.Path(c.folder + QStringLiteral("/env-Roads-") + account[2] + QStringLiteral(".txt"))))
            << "the tests ran as the test user";
        EXPECT_TRUE(QFileInfo::exists(m.Path(c.folder + QStringLiteral("/env-Roads-0.txt")))) << "and as root";
        EXPECT_EQ(OwnerAndMode(m.Path(QStringLiteral("/root"))), QStringLiteral("0:0 0700"));
        EXPECT_EQ(m.Owners(c.folder), QStringList{QStringLiteral("0:0")});
        const QStringList after = m.Snapshot(QStringLiteral("/root"));
        for (const QString& line : before)
            EXPECT_TRUE(after.contains(line)) << "changed: " << line.toStdString();
    }
}

// Two runs as root on two checkouts of a developer (whose home the runs
// open to the test user): the second, started while the first one's tests
// run, says that it waits, and runs once the first has ended and given back
// what it lent. Control: the second started after the first ended.
TEST(RunTestsScript, OneRunAsRootAtATime) {
    REQUIRE_NAMESPACE();
    const QByteArray waits = "this one waits until it ends";
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "the second started while the first one's tests run"
                            : "the second started after the first ended");
        DevelopersMachine d;
        const QString first = QStringLiteral("/home/tavex-dev/co"), second = QStringLiteral("/home/tavex-dev/co2");
        ASSERT_TRUE(d.Make({first, second}));
        const Machine& m = d.m;
        const QString homeBefore = OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev")));
        const QStringList command = {QStringLiteral("scripts/run-tests.sh")};

        ASSERT_TRUE(WriteText(m.Path(first + QStringLiteral("/tests/mode")), "block"));
        const std::unique_ptr<QProcess> a = m.Start(first, command);
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return QFile::exists(m.Path(first + QStringLiteral("/build/test/blocked"))); }, 120000))
            << a->readAll().toStdString();
        std::unique_ptr<QProcess> b;
        QByteArray early;
        if (atOnce) {
            b = m.Start(second, command);
            testsupport::WaitFor(
                [&] {
                    early += b->readAll();
                    return early.contains(waits) || b->state() == QProcess::NotRunning;
                },
                60000);
            EXPECT_TRUE(early.contains(waits)) << early.toStdString();
            EXPECT_EQ(b->state(), QProcess::Running) << "ran beside the first:\n" << early.toStdString();
        }
        ::kill(-pid_t(a->processId()), SIGINT);
        const Output aEnd = Machine::Finish(*a);
        EXPECT_NE(aEnd.code, 0) << aEnd.text.toStdString();
        if (!atOnce) b = m.Start(second, command);
        const Output bEnd = Machine::Finish(*b, early);
        EXPECT_EQ(bEnd.code, 0) << bEnd.text.toStdString();
        EXPECT_EQ(bEnd.text.contains(QString::fromLatin1(waits)), atOnce) << bEnd.text.toStdString();
        const QStringList account = m.Account(QStringLiteral("tavex-tests"));
        ASSERT_EQ(account.size(), 7);
        EXPECT_TRUE(QFileInfo::exists(m.Path(second + QStringLiteral("/build/test/env-Roads-") + account[2] +
                                             QStringLiteral(".txt"))))
            << "the second run's tests ran as the test user";

        for (const QString& checkout : {first, second})
            EXPECT_EQ(m.Owners(checkout), QStringList{d.Owner()}) << checkout.toStdString();
        EXPECT_EQ(OwnerAndMode(m.Path(QStringLiteral("/home/tavex-dev"))), homeBefore);
        ExpectNothingLeft(m);
        d.ExpectTheirNextRunPasses(first);
        d.ExpectTheirNextRunPasses(second);
    }
}

// A checkout the test user cannot read (a home of 0700, files of umask 077)
// with links in it: to a file of the checkout, and to a private file and
// folder of the home. Root's run lends the checkout, not what its links
// name: the test user tries each during the run, and root's own run of the
// test at the end (the control) reads them all. Also for the checkout
// reached through a linked folder, and with a dangling link in it.
TEST(RunTestsScript, LendsOnlyInsideTheCheckout) {
    REQUIRE_NAMESPACE();
    struct Case {
        const char* what;
        bool throughLink; // started in a linked folder that names the checkout
        bool dangling;    // the checkout also holds a link to nothing
    } cases[] = {
        {"the checkout by its own path", false, false},
        {"the checkout through a linked folder", true, false},
        {"a dangling link in the checkout", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopersMachine d;
        const QString checkout = QStringLiteral("/home/tavex-dev/co");
        ASSERT_TRUE(d.Make({checkout}, 0700));
        const Machine& m = d.m;
        const QString home = m.Path(QStringLiteral("/home/tavex-dev")), co = m.Path(checkout);
        ASSERT_TRUE(WriteText(home + QStringLiteral("/private.txt"), "private\n"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.ssh")));
        ASSERT_TRUE(WriteText(home + QStringLiteral("/.ssh/id"), "key\n"));
        ASSERT_TRUE(WriteText(co + QStringLiteral("/tests/inside.txt"), "inside\n"));
        const auto link = [](const char* target, const QString& at) {
            return ::symlink(target, QFile::encodeName(at).constData()) == 0;
        };
        ASSERT_TRUE(link("tests/inside.txt", co + QStringLiteral("/inside-link")));
        ASSERT_TRUE(link("/home/tavex-dev/private.txt", co + QStringLiteral("/notes.txt")));
        ASSERT_TRUE(link("/home/tavex-dev/.ssh", co + QStringLiteral("/keys")));
        if (c.dangling) ASSERT_TRUE(link("/home/tavex-dev/gone", co + QStringLiteral("/gone")));
        if (c.throughLink) ASSERT_TRUE(link("co", home + QStringLiteral("/linked")));
        const QByteArray all = "tests/inside.txt\ninside-link\nnotes.txt\nkeys\n";
        ASSERT_TRUE(WriteText(co + QStringLiteral("/tests/probes"), all));
        ASSERT_TRUE(d.GiveToDeveloper(QStringLiteral("/home/tavex-dev")));
        ASSERT_EQ(RunProgram(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("go-rwx"), home}).code,
                  0);
        const QStringList before = m.Snapshot(QStringLiteral("/home"));

        const Output run =
            m.RunInside(c.throughLink ? QStringLiteral("/home/tavex-dev/linked") : checkout,
                        {QStringLiteral("scripts/run-tests.sh")});
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        const QStringList account = m.Account(QStringLiteral("tavex-tests"));
        ASSERT_EQ(account.size(), 7);
        const QString build = co + QStringLiteral("/build/test/");
        EXPECT_EQ(ReadText(build + QStringLiteral("read-") + account[2] + QStringLiteral(".txt")),
                  QByteArray("tests/inside.txt\ninside-link\n"))
            << "what the test user could read";
        EXPECT_EQ(ReadText(build + QStringLiteral("read-0.txt")), all) << "what root could read";

        EXPECT_EQ(m.Owners(QStringLiteral("/home/tavex-dev")), QStringList{d.Owner()});
        const QStringList after = m.Snapshot(QStringLiteral("/home"));
        for (const QString& line : before)
            EXPECT_TRUE(after.contains(line)) << "changed: " << line.toStdString();
        ExpectNothingLeft(m);
        d.ExpectTheirNextRunPasses(checkout);
    }
}

// A sanitised program of this tree, run by the project's test from a
// checkout whose path has a space, as the test user and then as root: the
// sanitiser settings carry the suppressions file's path whole. Control: the
// checkout at a path without one.
TEST(RunTestsScript, ACheckoutPathWithASpace) {
    REQUIRE_NAMESPACE();
    for (const QString& checkout : {QStringLiteral("/root/src/co"), QStringLiteral("/root/my src/co")}) {
        SCOPED_TRACE(checkout.toStdString());
        Machine m;
        ASSERT_TRUE(m.Make());
        ASSERT_TRUE(WriteProject(m.Path(checkout), "pass"));
        const QString program = m.Path(checkout + QStringLiteral("/tests/sanitised"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVEX_SANITISED_PROGRAM), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther));
        const Output run = m.RunInside(checkout, {QStringLiteral("scripts/run-tests.sh")});
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        const QStringList account = m.Account(QStringLiteral("tavex-tests"));
        ASSERT_EQ(account.size(), 7);
        const QString build = m.Path(checkout + QStringLiteral("/build/test"));
        EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/env-Roads-") + account[2] + QStringLiteral(".txt")));
        EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/env-Roads-0.txt")));
        EXPECT_EQ(m.Owners(checkout + QStringLiteral("/build")), QStringList{QStringLiteral("0:0")});
        ExpectNothingLeft(m);
    }
}

} // namespace
