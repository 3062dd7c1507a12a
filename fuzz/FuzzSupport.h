#pragma once
// Shared set-up of the file-reader fuzz targets: an offscreen application,
// settings, home and files in a temporary folder (removed at the end),
// message boxes answered silently.
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline QTemporaryDir* gDir = nullptr;

inline void Init(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Removed when the run ends; a crash leaves it behind for a look.
    static QTemporaryDir dir;
    gDir = &dir;
    platform::SetSettingsRootForTests(gDir->path());
    qputenv("XDG_CONFIG_HOME", (gDir->path() + QStringLiteral("/xdg-config")).toUtf8());
    // The user's own folders (documents, data, cache) stay out of reach, as in the tests.
    qputenv("HOME", QFile::encodeName(gDir->path() + QStringLiteral("/home")));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return unsigned(platform::MB_OK); });
}

// For the targets that only read bytes: a core application and a silent
// debug output, no windows, settings or files.
inline void InitQuiet(int* argc, char*** argv) {
    platform::SetDebugSink([](const QString&) {});
    static QCoreApplication app(*argc, *argv);
}

inline QString Path(const char* name) {
    return gDir->filePath(QString::fromLatin1(name));
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Aborts with a note on stderr: libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
