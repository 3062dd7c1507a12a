/*
 * Sleeps and handles events for the link's polling waits. gSleepHook, when a test sets it,
 * replaces the real sleep. PumpEventsWaiting falls back to SleepPumping with a hook, a zero wait,
 * no application, or when called off the application's thread.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace platform {
namespace {
SleepHook gSleepHook;
}

void SleepPumping(int ms) {
    if (gSleepHook)
        gSleepHook(ms);
    else if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
    PumpEvents();
}

void PumpEventsWaiting(int ms) {
    QCoreApplication* app = QCoreApplication::instance();
    if (gSleepHook || ms <= 0 || !app || QThread::currentThread() != app->thread()) {
        SleepPumping(ms);
        return;
    }
    // The timer bounds the wait; any posted event ends it sooner.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(ms);
    // The first call blocks until the bound timer fires or some event is posted. The second
    // handles whatever else is pending.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetSleepHook(SleepHook hook) { gSleepHook = std::move(hook); }

SleepHook GetSleepHook() {
    return gSleepHook;
}

} // namespace platform
