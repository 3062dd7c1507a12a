#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QThread>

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

void PumpEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetSleepHook(SleepHook hook) { gSleepHook = std::move(hook); }

} // namespace platform
