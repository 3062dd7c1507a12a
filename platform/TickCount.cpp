#include "platform/TickCount.h"

#include <QElapsedTimer>
#include <mutex>

namespace platform {
namespace {
std::mutex gClockMutex;
TickSource gSource;

uint32_t RealTicks() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint32_t>(timer.elapsed());
}
} // namespace

uint32_t GetTickCount() {
    TickSource source;
    {
        std::lock_guard lock(gClockMutex);
        source = gSource;
    }
    return source ? source() : RealTicks();
}

void SetTickSource(TickSource source) {
    std::lock_guard lock(gClockMutex);
    gSource = std::move(source);
}

TickSource GetTickSource() {
    std::lock_guard lock(gClockMutex);
    return gSource;
}

ManualClock::ManualClock(uint32_t start) : mNow(start) {
    SetTickSource([this] { return mNow; });
}

ManualClock::~ManualClock() { SetTickSource({}); }

} // namespace platform
