/*
 * Wraps Qt's event delivery so that an exception from a handler is reported and the program keeps
 * running.
 */
#include "platform/Application.h"

#include "platform/DebugOutput.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <exception>

namespace platform {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    KeepFreedMemoryForReuse();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledException(QString::fromUtf8(e.what()), receiver, event);
    } catch (...) {
        ReportUnhandledException(QStringLiteral("Unknown error"), receiver, event);
    }
    // After an exception, the event counts as not handled.
    return false;
}

void ReportUnhandledException(const QString& text, const QObject* receiver, const QEvent* event) {
    // The receiver's class name, or "?" when there is none; the event type is logged as a number,
    // 0 when there is no event.
    const QString where =
        receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
    OutputDebugString(QStringLiteral("Unhandled exception in %1 (event %2): %3")
                          .arg(where)
                          .arg(event ? static_cast<int>(event->type()) : 0)
                          .arg(text));
    ShowError(text);
}

} // namespace platform
