// The shared main gives each case a user of its own: every folder of the user
// that Qt names lies in the case's root, whatever the environment that ran the
// tests says, and the next case starts without what this one left.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct Location {
    const char* name;
    QStandardPaths::StandardLocation location;
};

constexpr Location kUserLocations[] = {
    {"home", QStandardPaths::HomeLocation},
    {"documents", QStandardPaths::DocumentsLocation},
    {"data", QStandardPaths::GenericDataLocation},
    {"cache", QStandardPaths::GenericCacheLocation},
    {"config", QStandardPaths::GenericConfigLocation},
    {"runtime", QStandardPaths::RuntimeLocation},
};

QString gEarlierRoot;
QStringList gEarlierFiles;

void WriteInto(const QString& folder, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    gEarlierFiles << f.fileName();
}

} // namespace

TEST(CaseUser, EveryFolderOfTheUserLiesInTheCaseRoot) {
    const QString root = testsupport::SettingsRoot() + QLatin1Char('/');
    ASSERT_NE(root, QStringLiteral("/"));
    EXPECT_TRUE(QDir::homePath().startsWith(root)) << qPrintable(QDir::homePath());
    for (const Location& row : kUserLocations) {
        SCOPED_TRACE(row.name);
        const QString path = QStandardPaths::writableLocation(row.location);
        EXPECT_TRUE(path.startsWith(root)) << qPrintable(path);
    }
    // The runtime folder is the user's alone, as Qt and the single-instance names need.
    const QFile::Permissions runtime =
        QFileInfo(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).permissions();
    EXPECT_TRUE(runtime.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(runtime & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther));

    gEarlierRoot = testsupport::SettingsRoot();
    gEarlierFiles.clear();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    WriteInto(data + QStringLiteral("/Trash/files/autosave"), QStringLiteral("left.keycfg"));
    WriteInto(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QStringLiteral("left.keycfg"));
}

TEST(CaseUser, TheNextCaseFindsNothingTheEarlierLeft) {
    if (gEarlierRoot.isEmpty()) GTEST_SKIP() << "runs after the case before it";
    EXPECT_NE(testsupport::SettingsRoot(), gEarlierRoot);
    EXPECT_FALSE(QFileInfo::exists(gEarlierRoot));
    for (const QString& file : gEarlierFiles) {
        SCOPED_TRACE(qPrintable(file));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Trash")));
    EXPECT_TRUE(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
}
