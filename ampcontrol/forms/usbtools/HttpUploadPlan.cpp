/*
 * Turns a content directory into an upload plan: files are listed depth first with paths relative
 * to the directory, numbered consecutively from kFirstHttpObjectID, and marked for upload when
 * changed or renumbered since the last successful upload. BuildHttpFileMap writes the path-to-ID
 * map text, and StateAfterUpload builds the state the next plan is compared against.
 */
#include "ampcontrol/forms/usbtools/HttpUploadPlan.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include <QDir>
#include <QFileInfo>

namespace {

void Walk(const QString& dir, const QString& prefix, QList<THttpFile>& out) {
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& e : entries) {
        if (e.isHidden()) continue;
        // The prefix starts empty, so every relative path begins with "/", as in "/img/logo.png".
        const QString rel = prefix + '/' + e.fileName();
        if (e.isDir()) {
            Walk(e.absoluteFilePath(), rel, out);
        } else {
            out.append({rel, e.absoluteFilePath(), e.lastModified(), e.size()});
        }
    }
}

} // namespace

QList<THttpFile> ListHttpFiles(const QString& dir) {
    QList<THttpFile> out;
    Walk(dir, QString(), out);
    return out;
}

bool PlanHttpUpload(const QList<THttpFile>& files, const THttpUploadState& state,
                    QList<THttpUploadEntry>& plan, QString& error) {
    // IDs run from kFirstHttpObjectID up to 0xFF00 exclusive, so at most 55280 files fit.
    if (files.size() > 0xFF00 - kFirstHttpObjectID) {
        error = QStringLiteral("The directory holds more files than the amplifier can store.");
        return false;
    }
    QList<THttpUploadEntry> out;
    int id = kFirstHttpObjectID;
    for (const THttpFile& f : files) {
        const QString sizeError = CheckUploadSize(f.Size, f.RelativePath);
        if (!sizeError.isEmpty()) {
            error = sizeError;
            return false;
        }
        THttpUploadEntry e;
        e.File = f;
        e.ObjectID = id++;
        // Before any successful upload every file counts as changed.
        const bool changed = !state.LastUpload.isValid() || f.Modified > state.LastUpload;
        // A path not seen before gives -1, which never equals an ID, so new files are sent. Adding
        // a file earlier in name order shifts the IDs of all later files, so they are all sent
        // again.
        const bool renumbered = state.LastFileIDs.value(f.RelativePath, -1) != e.ObjectID;
        e.Upload = changed || renumbered;
        out.append(e);
    }
    // The plan is replaced only on success; on failure it keeps its previous contents.
    plan = out;
    return true;
}

QByteArray BuildHttpFileMap(const QList<THttpUploadEntry>& plan) {
    QString text;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (i > 0) text += QStringLiteral("\r\n");
        text += plan[i].File.RelativePath + '\t' + QString::number(plan[i].ObjectID);
    }
    // Encoded with the local 8-bit code page.
    return text.toLocal8Bit();
}

// Every planned entry is recorded, including those not marked for upload, so their IDs are
// compared next time.
THttpUploadState StateAfterUpload(const QList<THttpUploadEntry>& plan, const QDateTime& now) {
    THttpUploadState s;
    s.LastUpload = now;
    for (const THttpUploadEntry& e : plan)
        s.LastFileIDs.insert(e.File.RelativePath, e.ObjectID);
    return s;
}
