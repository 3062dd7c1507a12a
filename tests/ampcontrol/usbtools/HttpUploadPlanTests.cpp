/*
 * Checks HTTP upload planning. Files under a directory are listed, with hidden ones left out, and
 * given object IDs from 10000 in list order. A state saved after an upload marks files unchanged
 * since then, so only new, changed or renumbered files are uploaded. The file map lists every file
 * with its ID.
 */
#include "ampcontrol/forms/usbtools/HttpUploadPlan.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the file, then reopens it to set its modification time, so a file can be made to look
// older or newer than the saved state.
void Put(const QString& path, const QByteArray& content, const QDateTime& when) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(when, QFileDevice::FileModificationTime);
}

QStringList Uploaded(const QList<THttpUploadEntry>& plan) {
    QStringList out;
    for (const auto& e : plan)
        if (e.Upload) out << e.File.RelativePath + '=' + QString::number(e.ObjectID);
    return out;
}

} // namespace

TEST(HttpUploadPlan, MapAndRepeatedUploadsRenumberSafely) {
    QTemporaryDir dir;
    // Files are two days old while each state is stamped one day ago, so they count as unchanged.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    Put(dir.filePath("index.html"), "<html/>", old);
    Put(dir.filePath("img/logo.png"), "PNG", old);
    Put(dir.filePath(".hidden"), "secret", old);

    QList<THttpUploadEntry> plan;
    QString error;
    ASSERT_TRUE(PlanHttpUpload(ListHttpFiles(dir.path()), THttpUploadState(), plan, error));
    EXPECT_EQ(Uploaded(plan), (QStringList{"/index.html=10000", "/img/logo.png=10001"}));
    // Each line is a path and an ID separated by a tab; lines are joined by CRLF, with none at the
    // end.
    EXPECT_EQ(BuildHttpFileMap(plan), QByteArray("/index.html\t10000\r\n/img/logo.png\t10001"));

    THttpUploadState state = StateAfterUpload(plan, QDateTime::currentDateTime().addDays(-1));
    ASSERT_TRUE(PlanHttpUpload(ListHttpFiles(dir.path()), state, plan, error));
    EXPECT_TRUE(Uploaded(plan).isEmpty()); // nothing changed since

    // A new file sorted first shifts every number: the shifted files are sent again.
    Put(dir.filePath("about.html"), "about", old);
    ASSERT_TRUE(PlanHttpUpload(ListHttpFiles(dir.path()), state, plan, error));
    EXPECT_EQ(Uploaded(plan), (QStringList{"/about.html=10000", "/index.html=10001", "/img/logo.png=10002"}));
    state = StateAfterUpload(plan, QDateTime::currentDateTime().addDays(-1));

    // A changed file alone is sent again.
    Put(dir.filePath("index.html"), "<html>new</html>", QDateTime::currentDateTime());
    ASSERT_TRUE(PlanHttpUpload(ListHttpFiles(dir.path()), state, plan, error));
    EXPECT_EQ(Uploaded(plan), QStringList{"/index.html=10001"});
    // The map still names all three files, though only one is uploaded.
    EXPECT_EQ(BuildHttpFileMap(plan).count("\r\n"), 2);
}

TEST(HttpUploadPlan, EmptyFileRefusedBeforeAnythingIsSent) {
    QTemporaryDir dir;
    Put(dir.filePath("a.txt"), "a", QDateTime::currentDateTime());
    Put(dir.filePath("b.txt"), "", QDateTime::currentDateTime());
    QList<THttpUploadEntry> plan;
    QString error;
    // An empty file makes planning fail with an error naming its path and leaves the plan empty.
    EXPECT_FALSE(PlanHttpUpload(ListHttpFiles(dir.path()), THttpUploadState(), plan, error));
    EXPECT_TRUE(error.contains("/b.txt"));
    EXPECT_TRUE(plan.isEmpty());
}
