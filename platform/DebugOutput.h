#pragma once
// Debug output: the Qt logging categories "tavex" (the programs, their
// libraries and plug-ins) and "tavex.link" (the device link: its threads,
// transports and command trace), and the debugger probe that decides whether
// the device link traces its traffic. The lines are debug messages, off by
// default, so that a program started from a terminal shows only warnings and
// errors; QT_LOGGING_RULES="tavex*.debug=true" shows them all,
// "tavex.link.debug=true" the link's alone. Any thread.
#include <QLoggingCategory>
#include <QString>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcTavex)
Q_DECLARE_LOGGING_CATEGORY(lcTavexLink)

namespace platform {

// Writes one line to the debug output ("tavex").
void OutputDebugString(const QString& text);
// Writes one line to the debug output of `category`.
void OutputDebugString(const QLoggingCategory& category, const QString& text);

// True when a debugger is attached to this process (TracerPid in /proc/self/status).
bool IsDebuggerPresent();

// Tests capture the debug output, whatever its category and whether it is
// enabled; an empty function restores the logging categories.
using DebugSink = std::function<void(const QString&)>;
void SetDebugSink(DebugSink sink);
DebugSink GetDebugSink();

} // namespace platform
