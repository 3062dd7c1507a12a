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

// Sets an environment variable for as long as the object lives and puts back the earlier state
// when it is destroyed: the old value if there was one, otherwise the variable is removed again.
class EnvOverride {
public:
    EnvOverride(const char* name, const QByteArray& value) : mName(name) {
        // qEnvironmentVariableIsSet tells an unset variable from one set to an empty value, so an
        // empty value is restored as empty rather than removed.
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
    // Only the pointer is kept, so the name must outlive the object; the fixture passes string
    // literals.
    const char* mName;
    std::optional<QByteArray> mOld;
};

// Each test gets a fresh temporary tree with home/work and cwd folders, HOME pointing at its home,
// the current directory moved into the empty cwd folder, and home/work/gallery.png holding the
// bytes picture. Members are destroyed in reverse order, so the environment is restored before the
// temporary directory is removed.
struct TrashTest : ::testing::Test {
    QTemporaryDir tmp;
    QString oldCwd = QDir::currentPath();
    // Held in optionals so the overrides start only when needed; emplacing again destroys the
    // previous override first, which restores the original value before the new one saves it, so a
    // loop of calls still ends with the original environment.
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
    // A missing or unreadable file gives an empty array, so a comparison with picture also fails
    // when the file has gone.
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(TrashTest, NoUsableTrashFailsAndLeavesTheFileAndTheCurrentDirectoryAlone) {
    // The home trash cannot be made: the data folder is a plain file, or lies under one.
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& dataHome : {tmp.filePath("plain"), tmp.filePath("plain/share")}) {
        SCOPED_TRACE(dataHome.toStdString());
        SetDataHome(dataHome);
        EXPECT_FALSE(platform::MoveToTrash(file));
        EXPECT_EQ(Read(file), "picture");
        // Hidden is included so that a dot-file left in the current directory would also fail the
        // check.
        EXPECT_TRUE(QDir(tmp.filePath("cwd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // The failed attempt must not have replaced or removed the plain file on the way.
        EXPECT_TRUE(QFileInfo(tmp.filePath("plain")).isFile());
    }
    // Runs with the loop's last data home still set; a source path that does not exist fails.
    EXPECT_FALSE(platform::MoveToTrash(tmp.filePath("home/work/none.png")));
}

// A fresh account has no ~/.local/share yet: the trash is made with the
// folders above it, each for the owner alone, and takes files and folders
// with their information. So does a data folder named by XDG_DATA_HOME that
// does not exist yet.
TEST_F(TrashTest, FreshHomeWithoutItsDataFolderGetsItsTrashMade) {
    const QString autosave = tmp.filePath("home/work/autosave");
    ASSERT_TRUE(QDir().mkpath(autosave));
    QFile copy(autosave + "/Lounge_140509.keycfg");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    struct Case {
        const char* dataHome; // empty: XDG_DATA_HOME unset, ~/.local/share
        const char* made;     // the first folder the trash had to make
    } cases[] = {{"", "home/.local"}, {"data/share", "data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataHome);
        // The cases run in this order because the first must see XDG_DATA_HOME as the fixture left
        // it; once the second sets it, the override lasts until the fixture ends.
        if (*c.dataHome) SetDataHome(tmp.filePath(c.dataHome));
        const QString data = *c.dataHome ? tmp.filePath(c.dataHome) : tmp.filePath("home/.local/share");
        // Proves that the trash has to create this folder and the ones below it itself.
        ASSERT_FALSE(QFileInfo::exists(tmp.filePath(c.made)));
        ASSERT_TRUE(platform::MoveToTrash(file));
        ASSERT_TRUE(platform::MoveToTrash(autosave));
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(QFileInfo::exists(autosave));
        const QString trash = data + "/Trash";
        EXPECT_EQ(Read(trash + "/files/gallery.png"), "picture");
        EXPECT_TRUE(QFileInfo::exists(trash + "/files/autosave/Lounge_140509.keycfg"));
        // Each trashed entry, file or folder, gets an info file named after it with .trashinfo
        // appended, carrying its original path and a deletion date.
        for (const char* name : {"gallery.png", "autosave"}) {
            const QByteArray info = Read(trash + "/info/" + name + ".trashinfo");
            EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
            EXPECT_TRUE(info.contains(QByteArray("home/work/") + name)) << info.constData();
            EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.constData();
        }
        // Owner bits are not checked; a group read or execute bit, or any bit for others, on the
        // first made folder, the data folder or the trash fails the test.
        for (const QString& folder : {tmp.filePath(c.made), data, trash})
            EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther),
                      QFile::Permissions())
                << folder.toStdString();
        EXPECT_TRUE(QDir(tmp.filePath("cwd")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // The next round trashes them again from where they were.
        ASSERT_TRUE(QDir().mkpath(autosave));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.close();
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::WriteOnly));
        again.write("picture");
    }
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
    // Here the data folder already exists, so only the trash's own mode is checked, and only for
    // reading by group and others and writing by others.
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
    // The second argument says whether the path is to be a folder: a missing path, a file named as
    // a folder and a folder named as a file are all refused and leave both entries in place.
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
