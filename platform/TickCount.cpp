#include "platform/TickCount.h"

#include <QElapsedTimer>
#include <atomic>
#include <mutex>

namespace platform {
namespace {
std::mutex gClockMutex;
TickSource gSource;
// Whether a replacement is installed: the real clock is read without the lock
// (the link reads it for every delivery).
std::atomic<bool> gHasSource{false};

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
    if (!gHasSource.load(std::memory_order_acquire)) return RealTicks();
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
    gHasSource.store(bool(gSource), std::memory_order_release);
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
