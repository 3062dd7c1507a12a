#pragma once
// Debug output: a Qt logging category ("tavex") and the debugger probe that
// decides whether the device link traces its traffic.
#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcTavex)

namespace platform {

// Writes one line to the debug output.
void OutputDebugString(const QString& text);

// True when a debugger is attached to this process (TracerPid in /proc/self/status).
bool IsDebuggerPresent();

// Tests capture the debug output; an empty function restores the logging category.
using DebugSink = std::function<void(const QString&)>;
void SetDebugSink(DebugSink sink);
DebugSink GetDebugSink();

} // namespace platform
