#pragma once
// Whole-file writes and capped whole-file reads.
//
// Every file the programs write goes through TAtomicFile. The bytes go to a
// temporary file beside the target, written without a buffer so that each
// write reports its own failure (a full disk, a file-size limit), and flushed
// to the disk before the temporary file replaces the target. When anything
// fails the temporary file is removed and the target stays as it was, byte for
// byte; the error is the system's reason ("No space left on device").
//
// A QSaveFile with Qt's write buffer would report the failure of its last
// flush only inside commit(), and then still rename the cut-off file over the
// target: hence no buffer, and a checked sync before the rename.
#include "platform/RtlExport.h"

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

namespace platform {

class ZDM_RTL_EXPORT TAtomicFile {
public:
    explicit TAtomicFile(const QString& path);
    // An unfinished file is dropped; the target is left as it was.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file. False when it cannot (Error() says why).
    bool Open();
    // Permissions the new file gets (set on the temporary file, so the
    // content is never readable by others, not even for a moment).
    bool SetPermissions(QFileDevice::Permissions permissions);
    // Appends bytes. False once any write has failed: the file is then
    // dropped and later writes and Commit fail with the first reason.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Syncs the file and puts it in place of the target. False (target
    // unchanged, no temporary file left) when that or an earlier write failed.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

    bool IsOpen() const { return mFile.isOpen(); }
    bool Failed() const { return !mError.isEmpty(); }
    const QString& FileName() const { return mPath; }
    // The system's reason for the first failure; empty while all went well.
    const QString& Error() const { return mError; }

private:
    void Fail(const QString& reason);

    QString mPath;
    QSaveFile mFile;
    QString mError;
    qint64 mWritten = 0;     // bytes written so far
    qint64 mWrittenBack = 0; // the first of them not yet handed to the disk
};

// Writes bytes as the whole new content of path. False, with the system's
// reason in error, when it could not (the old file is then unchanged).
ZDM_RTL_EXPORT bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error);

// Reading whole files that the programs send on to a device (firmware,
// applet programs, objects): a file larger than maxBytes is refused before it
// is read, so a wrong pick cannot fill the memory.
constexpr qint64 MaxProgramFileSize = qint64(64) << 20; // 64 MiB
// Reads the whole file. False with the reason (the system's, "Permission
// denied", or the limit: "the file is larger than 64 MB") when it cannot be
// read or is larger than maxBytes; bytes is then left as it was. Callers put
// the reason after their own words and the path.
ZDM_RTL_EXPORT bool ReadFileLimited(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& error);

} // namespace platform
