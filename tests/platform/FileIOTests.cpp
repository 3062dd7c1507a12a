// Whole-file writes that never leave a cut-off file, and capped reads.
#include "platform/FileIO.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testsupport::FolderState;
using testsupport::TFileSizeLimit;

namespace {

// Each test gets its own temporary folder holding document.xml with 1000 bytes of old content (a
// 25-byte line repeated 40 times), which is the file the writes try to replace.
struct FileIOTest : ::testing::Test {
    QTemporaryDir tmp;
    QString target;
    const QByteArray oldBytes = QByteArray("old content of the file\r\n").repeated(40);

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        target = tmp.filePath("document.xml");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(oldBytes), oldBytes.size());
    }
};

// New content larger than the limit, written in the ways the callers write:
// in one piece, in the XML printer's small pieces, and as a download arrives.
struct WriteCase {
    const char* name;
    std::function<bool(TAtomicFile&, const QByteArray&)> write;
};

// These are three ways of handing the same bytes to TAtomicFile. In each loop Write is called
// before "&& ok", so every piece is still offered after one fails, and the result is false if any
// write failed.
const WriteCase kWriteCases[] = {
    {"one piece", [](TAtomicFile& f, const QByteArray& b) { return f.Write(b); }},
    {"small pieces",
     [](TAtomicFile& f, const QByteArray& b) {
         bool ok = true;
         // The pieces are 7 bytes each; the last one is shorter when the size is not a multiple of
         // 7.
         for (qsizetype i = 0; i < b.size(); i += 7)
             ok = f.Write(b.mid(i, 7)) && ok;
         return ok;
     }},
    {"blocks of 1024",
     [](TAtomicFile& f, const QByteArray& b) {
         bool ok = true;
         for (qsizetype i = 0; i < b.size(); i += 1024)
             ok = f.Write(b.mid(i, 1024)) && ok;
         return ok;
     }},
};

struct SaveFailure : FileIOTest {};
struct AtomicFile : FileIOTest {};
struct ReadFileLimit : FileIOTest {};

} // namespace

TEST_F(SaveFailure, LeavesTheOldFileAndNoTemporaryFile) {
    // This is 32000 bytes (a 32-byte line repeated 1000 times), well past the 8192-byte limit set
    // below.
    const QByteArray newBytes = QByteArray("<element>new content</element>\r\n").repeated(1000);
    // A snapshot of the folder's file names and contents, used to show that the old file is
    // unchanged and that no temporary file stayed.
    const auto before = FolderState(tmp.path());
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        bool wrote = true;
        bool committed = true;
        QString error;
        {
            TFileSizeLimit limit(8192);
            ASSERT_TRUE(limit.Ok());
            TAtomicFile file(target);
            ASSERT_TRUE(file.Open());
            wrote = c.write(file, newBytes);
            // Commit after a failed write must also fail, and Error() must carry the size-limit
            // reason.
            committed = file.Commit();
            error = file.Error();
        }
        EXPECT_FALSE(wrote);
        EXPECT_FALSE(committed);
        EXPECT_EQ(error, TFileSizeLimit::Reason());
        EXPECT_EQ(FolderState(tmp.path()), before);
    }
}

TEST_F(SaveFailure, OneCallFormAndANewFile) {
    // 20000 bytes are written against a 4096-byte limit, both to the existing file and to a name
    // that does not exist yet; the fresh file must not appear.
    const QByteArray newBytes(20000, 'x');
    const QString fresh = tmp.filePath("fresh.bin");
    const auto before = FolderState(tmp.path());
    for (const QString& path : {target, fresh}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        bool ok = true;
        {
            TFileSizeLimit limit(4096);
            ok = WriteFileAtomically(path, newBytes, error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, TFileSizeLimit::Reason());
        EXPECT_EQ(FolderState(tmp.path()), before);
    }
}

TEST_F(AtomicFile, CommitReplacesTheFileAndKeepsChosenPermissions) {
    const QByteArray newBytes = QByteArray("new\r\n").repeated(5000);
    TAtomicFile file(target);
    ASSERT_TRUE(file.Open());
    // The 0600 mode chosen before the commit must become the mode of the replaced file, which stat
    // checks below.
    ASSERT_TRUE(file.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Until the commit the old file is what a reader sees.
    ASSERT_TRUE(file.Write(newBytes));
    EXPECT_EQ(FolderState(tmp.path()).value("document.xml"), oldBytes);
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(file.Error().isEmpty());
    const auto after = FolderState(tmp.path());
    // Only document.xml is left in the folder, so no temporary file remains after the commit.
    EXPECT_EQ(after.keys(), QStringList{"document.xml"});
    EXPECT_EQ(after.value("document.xml"), newBytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A download's size in its blocks: its finished stretches are handed to
    // the disk while it is written, and the file still arrives whole.
    QByteArray download(3 * 1024 * 1024 + 517, '\0');
    for (qsizetype i = 0; i < download.size(); ++i)
        download[i] = char((i * 131 + (i >> 11)) & 0xFF);
    TAtomicFile big(target);
    ASSERT_TRUE(big.Open());
    for (qsizetype i = 0; i < download.size(); i += 65536)
        ASSERT_TRUE(big.Write(download.mid(i, 65536)));
    ASSERT_TRUE(big.Commit());
    EXPECT_EQ(FolderState(tmp.path()).value("document.xml"), download);
}

TEST_F(AtomicFile, CancelAndDestructionWithoutCommitKeepTheOldFile) {
    const auto before = FolderState(tmp.path());
    {
        TAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(QByteArray("half a download")));
        // Cancel closes the file without replacing the target.
        file.Cancel();
        EXPECT_FALSE(file.IsOpen());
    }
    {
        TAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        // This object is destroyed without Commit or Cancel, and the old file must survive that
        // too.
        ASSERT_TRUE(file.Write(QByteArray("dropped with the object")));
    }
    EXPECT_EQ(FolderState(tmp.path()), before);
}

// Two targets that cannot be written: a file in a folder that does not exist, and a path that is
// an existing folder.
TEST_F(SaveFailure, TargetsThatCannotBeCreatedGiveTheReason) {
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"missing folder", tmp.filePath("missing/file.xml")},
        {"a folder", tmp.filePath("folder")},
    };
    const auto before = FolderState(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(c.path, "bytes", error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(FolderState(tmp.path()), before);
        // The failed write must neither replace nor remove the existing folder.
        EXPECT_TRUE(QFileInfo(tmp.filePath("folder")).isDir());
    }
}

TEST_F(ReadFileLimit, RefusesLargeAndUnreadableFiles) {
    const QString big = tmp.filePath("big.fw");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1048577 bytes, one more than 1 MiB.
        f.write(QByteArray((1 << 20) + 1, 'f'));
    }
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    // The limit is inclusive: 1048577 bytes are read with a limit of 1048577 and refused with
    // 1048576. /dev/zero has no end, and it is expected to fail with the same size reason.
    struct Case {
        const char* name;
        QString path;
        qint64 limit;
        bool ok;
        QString errorPart;
    } cases[] = {
        {"within the limit", target, 1 << 20, true, {}},
        {"exactly the limit", big, (1 << 20) + 1, true, {}},
        {"above the limit", big, 1 << 20, false, QStringLiteral("the file is larger than 1 MB")},
        {"missing", tmp.filePath("none.fw"), 1 << 20, false, QStringLiteral("No such file or directory")},
        {"a folder", tmp.filePath("folder"), 1 << 20, false, QStringLiteral("directory")},
        {"endless device", QStringLiteral("/dev/zero"), 1 << 20, false, QStringLiteral("the file is larger than 1 MB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer starts non-empty so the failure cases can show that ReadFileLimited leaves it
        // untouched.
        QByteArray bytes("untouched");
        QString error;
        EXPECT_EQ(ReadFileLimited(c.path, c.limit, bytes, error), c.ok) << error.toStdString();
        if (c.ok) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(bytes, f.readAll());
        } else {
            EXPECT_EQ(bytes, "untouched");
            // Errors are matched by a part of the message, ignoring case, so only the telling
            // words of the system's message are fixed.
            EXPECT_TRUE(error.contains(c.errorPart, Qt::CaseInsensitive)) << error.toStdString();
        }
    }
}

TEST_F(ReadFileLimit, GivesPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // With only owner write permission, the file exists but cannot be opened for reading.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::WriteOwner));
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(ReadFileLimited(target, 1 << 20, bytes, error));
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
}
