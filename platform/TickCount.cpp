#include "platform/TickCount.h"

#include <atomic>
#include <mutex>
#include <time.h>

namespace platform {
namespace {
std::mutex gClockMutex;
TickSource gSource;
// Whether a replacement is installed: the real clock is read without the lock
// (the link reads it for every delivery).
std::atomic<bool> gHasSource{false};

// The system's coarse monotonic clock: a tick count needs no finer step than
// the scheduler's (a few milliseconds), and this reading costs a fraction of a
// precise one (the link reads it for every delivery).
uint64_t CoarseMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t RealTicks() {
    static const uint64_t start = CoarseMs();
    return CoarseMs() - start;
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
