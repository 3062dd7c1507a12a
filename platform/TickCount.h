#pragma once
// Monotonic millisecond clock. Tests replace the source to drive time-outs.
#include <cstdint>
#include <functional>

namespace platform {

// The clock's reading in milliseconds since an arbitrary start (64 bits: it
// never wraps); GetTickCount is its low 32 bits.
using TickSource = std::function<uint64_t()>;

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t GetTickCount();

// The same clock in 64 bits, for spans that may exceed the 32-bit tick
// count's 24.8 days of signed (49.7 days of unsigned) range.
uint64_t GetTickCount64();

// Installs a replacement clock (an empty function restores the real one).
void SetTickSource(TickSource source);
TickSource GetTickSource();

// Milliseconds elapsed from `start` to `now`, correct across the 32-bit wrap.
inline uint32_t TicksSince(uint32_t start, uint32_t now) { return now - start; }

// A manual clock for tests: installs itself on construction, restores on destruction.
class ManualClock {
public:
    explicit ManualClock(uint32_t start = 1000);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void Advance(uint32_t ms) { mNow += ms; }
    void Set(uint32_t now) { mNow = now; }
    uint32_t Now() const { return static_cast<uint32_t>(mNow); }
    uint64_t Now64() const { return mNow; }

private:
    uint64_t mNow;
};

} // namespace platform
