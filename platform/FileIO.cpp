#include "platform/FileIO.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString SystemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// A file written piece by piece (a download) hands each finished stretch of
// this size to the disk at once, so that the sync before the rename waits
// only for the last one instead of the whole file.
constexpr qint64 kWritebackStretch = qint64(128) << 10;

} // namespace

TAtomicFile::TAtomicFile(const QString& path) : mPath(path), mFile(path) {}

TAtomicFile::~TAtomicFile() {
    Cancel();
}

bool TAtomicFile::Open() {
    if (Failed()) return false;
    // Without Qt's buffer every write reaches the system at once and reports
    // its own failure.
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(mFile.errorString());
        return false;
    }
    return true;
}

bool TAtomicFile::SetPermissions(QFileDevice::Permissions permissions) {
    if (Failed() || !mFile.isOpen()) return false;
    if (!mFile.setPermissions(permissions)) {
        Fail(mFile.errorString());
        return false;
    }
    return true;
}

bool TAtomicFile::Write(const char* data, qint64 size) {
    if (Failed()) return false;
    if (!mFile.isOpen()) {
        Fail(SystemReason(EBADF));
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        // A short count (the disk filled up in the middle) is followed by a
        // write of the rest, which then fails with the system's reason.
        const qint64 n = mFile.write(data + done, size - done);
        if (n <= 0) {
            const QString reason = mFile.errorString();
            Fail(reason.isEmpty() || n == 0 ? SystemReason(EIO) : reason);
            return false;
        }
        done += n;
    }
    mWritten += size;
    if (mWritten - mWrittenBack >= kWritebackStretch) {
        // Only starts the write-out; whether it failed is for the sync in
        // Commit to report.
        ::sync_file_range(mFile.handle(), mWrittenBack, mWritten - mWrittenBack, SYNC_FILE_RANGE_WRITE);
        mWrittenBack = mWritten;
    }
    return true;
}

bool TAtomicFile::Commit() {
    if (Failed()) return false;
    if (!mFile.isOpen()) {
        Fail(SystemReason(EBADF));
        return false;
    }
    if (!mFile.flush()) {
        Fail(mFile.errorString());
        return false;
    }
    // Some file systems (network ones above all) report a full disk only
    // when the data go out; QSaveFile would ignore that failure.
    if (::fsync(mFile.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        Fail(SystemReason(errno));
        return false;
    }
    if (!mFile.commit()) {
        // QSaveFile has removed its temporary file.
        Fail(mFile.errorString());
        return false;
    }
    return true;
}

void TAtomicFile::Cancel() {
    if (!mFile.isOpen()) return;
    mFile.cancelWriting();
    mFile.commit(); // with the write cancelled this only removes the temporary file
}

void TAtomicFile::Fail(const QString& reason) {
    if (mError.isEmpty()) mError = reason.isEmpty() ? SystemReason(EIO) : reason;
    Cancel();
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString& error) {
    TAtomicFile file(path);
    if (file.Open() && file.Write(bytes) && file.Commit()) return true;
    error = file.Error();
    return false;
}

bool ReadFileLimited(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& error) {
    QFile file(path);
    const auto unreadable = [&] {
        error = file.errorString();
        return false;
    };
    const auto tooLarge = [&] {
        error = QStringLiteral("the file is larger than %1 MB")
                    .arg(maxBytes >> 20 ? QString::number(maxBytes >> 20)
                                        : QString::number(double(maxBytes) / (1 << 20), 'g', 3));
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) return unreadable();
    if (!file.isSequential() && file.size() > maxBytes) return tooLarge();
    QByteArray read;
    if (!file.isSequential()) read.reserve(file.size());
    constexpr qint64 kChunk = qint64(1) << 20;
    for (;;) {
        const qint64 want = std::min(kChunk, maxBytes + 1 - read.size());
        if (want <= 0) return tooLarge();
        const qsizetype before = read.size();
        read.resize(before + want);
        const qint64 n = file.read(read.data() + before, want);
        if (n < 0) return unreadable();
        read.resize(before + n);
        if (n == 0) break;
    }
    if (read.size() > maxBytes) return tooLarge();
    bytes = std::move(read);
    return true;
}

} // namespace platform
