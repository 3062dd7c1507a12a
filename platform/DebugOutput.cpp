/*
 * Sends debug lines either to a replaceable sink or to the Qt logging categories, and reads /proc
 * to tell whether a process is tracing this one.
 */
#include "platform/DebugOutput.h"

#include <QFile>
#include <mutex>

// Warnings and above by default: the debug lines show only when asked for.
Q_LOGGING_CATEGORY(lcTavex, "tavex", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTavexLink, "tavex.link", QtWarningMsg)

namespace platform {
namespace {
std::mutex gSinkMutex;
DebugSink gSink;
} // namespace

void OutputDebugString(const QString& text) {
    OutputDebugString(lcTavex(), text);
}

void OutputDebugString(const QLoggingCategory& category, const QString& text) {
    DebugSink sink;
    {
        std::lock_guard lock(gSinkMutex);
        // The sink is copied under the lock and called outside it, so a sink that logs or swaps
        // the sink does not deadlock.
        sink = gSink;
    }
    if (sink)
        sink(text);
    else
        qCDebug(category).noquote() << text;
}

bool IsDebuggerPresent() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        // "TracerPid:" is ten characters long; the rest of the line is the tracer's pid, 0 when
        // none is attached.
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
    }
    return false;
}

void SetDebugSink(DebugSink sink) {
    std::lock_guard lock(gSinkMutex);
    gSink = std::move(sink);
}

DebugSink GetDebugSink() {
    std::lock_guard lock(gSinkMutex);
    return gSink;
}

} // namespace platform
