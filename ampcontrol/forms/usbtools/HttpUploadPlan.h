#pragma once
// Plan of an HTTP content upload: the files of a directory become flash
// objects from ID 10000 up, and a text file map (object 0xFF02) lists their
// paths and IDs. A file is sent again when it changed since the last
// successful upload or when its ID is not the one it had then, so the map
// never points at another file's object.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

constexpr int kFirstHttpObjectID = 10000;

struct THttpFile {
    QString RelativePath; // "/img/logo.png"
    QString AbsolutePath;
    QDateTime Modified;
    qint64 Size = 0;
};

struct THttpUploadEntry {
    THttpFile File;
    int ObjectID = 0;
    bool Upload = false;
};

struct THttpUploadState {
    QDateTime LastUpload;            // invalid until the first success
    QHash<QString, int> LastFileIDs; // relative path -> ID of the last successful upload
};

// The files below dir, depth first, hidden entries left out, names in order.
QList<THttpFile> ListHttpFiles(const QString& dir);

// Numbers the files and decides which are sent. Fails (with the message)
// when a file is empty, too large for an object, or there are more files than IDs.
bool PlanHttpUpload(const QList<THttpFile>& files, const THttpUploadState& state,
                    QList<THttpUploadEntry>& plan, QString& error);

// The file map: "path TAB id" lines separated by CR LF, no terminator.
QByteArray BuildHttpFileMap(const QList<THttpUploadEntry>& plan);

// The state after the whole plan was uploaded at time now.
THttpUploadState StateAfterUpload(const QList<THttpUploadEntry>& plan, const QDateTime& now);
