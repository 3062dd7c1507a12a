#pragma once
// A full disk for the saves under test, without root: while a TFileSizeLimit
// lives, no file of the process may grow beyond the given size (writes past it
// fail with "File too large"; SIGXFSZ is ignored so they fail instead of
// killing the process). Keep the scope around the save alone.
//
// FolderState records a folder's file names and bytes, so a test can check
// that a failed save left the old file byte for byte and no temporary file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace testsupport {

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        mOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Ok() const { return mOk; }
    // The reason the system gives for a write past the limit.
    static QString Reason() { return QString::fromLocal8Bit(std::strerror(EFBIG)); }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = SIG_DFL;
    bool mOk = false;
};

// Every file of the folder (hidden ones too, where temporary files hide)
// with its bytes.
inline QMap<QString, QByteArray> FolderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        state.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return state;
}

} // namespace testsupport
