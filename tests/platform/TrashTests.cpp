// The trash stand-in on a home of its own: HOME and XDG_DATA_HOME point into a
// temporary directory, so the file is on the home's file system and only the
// home trash can take it.
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

class EnvOverride {
public:
    EnvOverride(const char* name, const QByteArray& value) : mName(name) {
        if (qEnvironmentVariableIsSet(name)) mOld = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvOverride() {
        if (mOld)
            qputenv(mName, *mOld);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    std::optional<QByteArray> mOld;
};

struct TrashTest : ::testing::Test {
    QTemporaryDir tmp;
    QString oldCwd = QDir::currentPath();
    std::optional<EnvOverride> home;
    std::optional<EnvOverride> dataHome;
    QString file;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (const char* d : {"home/work", "cwd"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(d));
        home.emplace("HOME", QFile::encodeName(tmp.filePath("home")));
        ASSERT_TRUE(QDir::setCurrent(tmp.filePath("cwd")));
        file = tmp.filePath("home/work/gallery.png");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }
    void SetDataHome(const QString& path) { dataHome.emplace("XDG_DATA_HOME", QFile::encodeName(path)); }
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(TrashTest, NoUsableTrashFailsAndLeavesTheFileAndTheCurrentDirectoryAlone) {
    // The home trash cannot be made: its parent is missing, or is a plain file.
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& dataHome : {tmp.filePath("missing/share"), tmp.filePath("plain")}) {
        SCOPED_TRACE(dataHome.toStdString());
        SetDataHome(dataHome);
        EXPECT_FALSE(platform::MoveToTrash(file));
        EXPECT_EQ(Read(file), "picture");
        EXPECT_TRUE(QDir(tmp.filePath("cwd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_FALSE(QFile::exists(tmp.filePath("missing")));
    }
    EXPECT_FALSE(platform::MoveToTrash(tmp.filePath("home/work/none.png")));
}

TEST_F(TrashTest, HomeTrashTakesTheFileWithItsInformation) {
    ASSERT_TRUE(QDir(tmp.path()).mkpath("home/.local/share"));
    SetDataHome(tmp.filePath("home/.local/share"));
    ASSERT_TRUE(platform::MoveToTrash(file));
    EXPECT_FALSE(QFile::exists(file));
    const QString trash = tmp.filePath("home/.local/share/Trash");
    EXPECT_EQ(Read(trash + "/files/gallery.png"), "picture");
    const QByteArray info = Read(trash + "/info/gallery.png.trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    EXPECT_TRUE(info.contains("home/work/gallery.png")) << info.constData();
    EXPECT_EQ(QFile::permissions(trash) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QDir(tmp.filePath("cwd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(TrashTest, DeleteToRecycleBinMovesOnlyAnExistingPathOfTheNamedKind) {
    ASSERT_TRUE(QDir(tmp.path()).mkpath("home/.local/share"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("home/work/autosave"));
    SetDataHome(tmp.filePath("home/.local/share"));
    const QString folder = tmp.filePath("home/work/autosave");
    const QString trash = tmp.filePath("home/.local/share/Trash/files/");
    EXPECT_FALSE(platform::DeleteToRecycleBin(tmp.filePath("home/work/none.png"), false));
    EXPECT_FALSE(platform::DeleteToRecycleBin(file, true));
    EXPECT_FALSE(platform::DeleteToRecycleBin(folder, false));
    EXPECT_EQ(Read(file), "picture");
    EXPECT_TRUE(QFileInfo(folder).isDir());

    EXPECT_TRUE(platform::DeleteToRecycleBin(folder, true));
    EXPECT_TRUE(platform::DeleteToRecycleBin(file, false));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(trash + "autosave").isDir());
    EXPECT_EQ(Read(trash + "gallery.png"), "picture");
}
