// scripts/run-designer.sh started from another folder, with a stand-in for
// the designer (TAVEX_DESIGNER_PROGRAM: nothing is installed or built): the
// program runs in the caller's folder and gets the files as the caller named
// them, so a relative path reaches the file the caller meant.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

bool WriteText(const QString& path, const QByteArray& text, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner);
}

QByteArray ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RunDesignerScript, FilesNamedRelativeToTheCallersFolderReachTheDesignerAsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caller = QDir(dir.path()).canonicalPath() + QStringLiteral("/work/plans");
    ASSERT_TRUE(QDir().mkpath(caller));
    ASSERT_TRUE(WriteText(caller + QStringLiteral("/Hall.keycfg"), "hall"));
    ASSERT_TRUE(WriteText(caller + QStringLiteral("/Living room.keycfg"), "living"));
    ASSERT_TRUE(WriteText(dir.filePath(QStringLiteral("work/Up.keycfg")), "up"));
    // The stand-in notes its folder, what each argument names there, and the data folders.
    const QString stub = dir.filePath(QStringLiteral("designer"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(WriteText(stub,
                          "#!/bin/sh\n"
                          "{\n"
                          "  echo \"cwd=$(pwd -P)\"\n"
                          "  for a in \"$@\"; do\n"
                          "    if [ -f \"$a\" ]; then echo \"file=$a:$(cat \"$a\")\"; else echo \"none=$a\"; fi\n"
                          "  done\n"
                          "  echo \"data=$XDG_DATA_DIRS\"\n"
                          "} > \"$STUB_OUT\"\n",
                          true));

    struct Case {
        QStringList arguments;
        QStringList seen; // what the designer finds, one line per argument
    } cases[] = {
        {{QStringLiteral("Hall.keycfg")}, {QStringLiteral("file=Hall.keycfg:hall")}},
        {{QStringLiteral("Living room.keycfg")}, {QStringLiteral("file=Living room.keycfg:living")}},
        {{QStringLiteral("../Up.keycfg")}, {QStringLiteral("file=../Up.keycfg:up")}},
        {{QStringLiteral("./Hall.keycfg")}, {QStringLiteral("file=./Hall.keycfg:hall")}},
        // A name that is no file goes on as it was given; the designer names it.
        {{QStringLiteral("Hal.keycfg")}, {QStringLiteral("none=Hal.keycfg")}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVEX_DESIGNER_PROGRAM"), stub);
        env.insert(QStringLiteral("STUB_OUT"), out);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(caller);
        p.start(QStringLiteral(TAVEX_RUN_DESIGNER), c.arguments);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList lines = QString::fromUtf8(ReadText(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.takeFirst(), QStringLiteral("cwd=") + caller);
        // The build tree's starter content comes first among the data folders.
        EXPECT_TRUE(lines.takeLast().startsWith(QStringLiteral("data=" TAVEX_SOURCE_DIR "/build/release/share:")));
        EXPECT_EQ(lines, c.seen);
    }
}

// The README's command lines that name a port in USB.conf, run as a user
// runs them: in a fresh home (no ~/.config/Tavex yet, as before any program
// of the suite ran) they write the file; control: a home where the folder
// and the file are there already, whose lines they append to.
TEST(ReadmeLines, UsbConfLinesWorkInAFreshHome) {
    const QStringList readme = QString::fromUtf8(ReadText(QStringLiteral(TAVEX_SOURCE_DIR "/README.md")))
                                   .split(QLatin1Char('\n'));
    QStringList commands;
    for (const QString& line : readme)
        if (line.startsWith(QLatin1String("    ")) && line.contains(QLatin1String("printf")) &&
            line.contains(QLatin1String("~/.config/Tavex/USB.conf")))
            commands << line.trimmed();
    ASSERT_GE(commands.size(), 2) << "the README's keypad and router lines";
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh home" : "the folder is there");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString conf = home.filePath(QStringLiteral(".config/Tavex/USB.conf"));
        if (!fresh) {
            ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/Tavex"))));
            ASSERT_TRUE(WriteText(conf, "[Other]\nKey=1\n"));
        }
        for (const QString& command : commands) {
            SCOPED_TRACE(command.toStdString());
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home.path());
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
        const QByteArray text = ReadText(conf);
        EXPECT_EQ(text.startsWith("[Other]\nKey=1\n"), !fresh);
        EXPECT_TRUE(text.contains("[SerialPorts]\n1781:07DB=/dev/pts/4\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("[SerialPorts]\n1781:07E0=/dev/pts/5\n")) << text.toStdString();
    }
}

} // namespace
