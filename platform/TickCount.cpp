#include "platform/TickCount.h"

#include <QElapsedTimer>
#include <mutex>

namespace platform {
namespace {
std::mutex gClockMutex;
TickSource gSource;

uint64_t RealTicks() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint64_t>(timer.elapsed());
}
} // namespace

uint64_t GetTickCount64() {
    TickSource source;
    {
        std::lock_guard lock(gClockMutex);
        source = gSource;
    }
    return source ? source() : RealTicks();
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(GetTickCount64());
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
