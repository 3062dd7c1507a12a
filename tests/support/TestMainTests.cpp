// The shared main gives each case a user of its own: every folder of the user
// that Qt names lies in the case's root, whatever the environment that ran the
// tests says, and the next case starts without what this one left.
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <cstdint>
#include <link.h>
#include <pthread.h>
#include <string>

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
    // The runtime folder is the user's alone, as Qt and the single-instance
    // names need, and of its own; its path is short whatever TMPDIR says
    // (the local sockets in it are limited to 108 bytes).
    const QString runtimePath = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(runtimePath, testsupport::RuntimeDir());
    EXPECT_TRUE(runtimePath.startsWith(QStringLiteral("/tmp/tavex-"))) << qPrintable(runtimePath);
    EXPECT_LE(runtimePath.size(), 20) << qPrintable(runtimePath);
    const QFile::Permissions runtime = QFileInfo(runtimePath).permissions();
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

// The leak check at the end of a sanitised run reads a thread-local block
// that a library loaded later gets from the heap wrongly when the block lies
// 16 bytes into a page, and then fails the passed run. The libraries that
// image reading loads at run time (Qt's JPEG plugin and libjpeg) keep theirs
// in the static block of the thread instead, wherever the heap stands.
TEST(TestProcess, ThreadLocalDataOfLibrariesIsInTheStaticBlock) {
#if defined(__x86_64__) && defined(__GLIBC__)
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer jpeg;
    ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&jpeg, "JPEG")) << "no JPEG plugin";

    // The static blocks lie just below the thread pointer (which
    // pthread_self() is in glibc); a block taken from the heap lies elsewhere.
    struct Walk {
        uintptr_t threadPointer = 0;
        int blocks = 0;
        std::string fromHeap;
    } walk;
    walk.threadPointer = reinterpret_cast<uintptr_t>(pthread_self());
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& w = *static_cast<Walk*>(data);
            // A library without thread-local data, or with none used by this thread.
            if (info->dlpi_tls_modid == 0 || !info->dlpi_tls_data) return 0;
            ++w.blocks;
            const auto block = reinterpret_cast<uintptr_t>(info->dlpi_tls_data);
            constexpr uintptr_t StaticReach = uintptr_t(1) << 20;
            if (block >= w.threadPointer || w.threadPointer - block > StaticReach)
                w.fromHeap += std::string(info->dlpi_name) + " ";
            return 0;
        },
        &walk);
    EXPECT_GE(walk.blocks, 2) << "libc and libstdc++ at least";
    EXPECT_EQ(walk.fromHeap, "");
#else
    GTEST_SKIP() << "the thread-local layout is that of glibc on x86-64";
#endif
}
