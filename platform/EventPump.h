#pragma once
// Sleeping while the GUI thread keeps handling events, the way the link's waits
// let windows repaint and received data arrive while they poll.
#include <functional>

namespace platform {

// Sleeps `ms` milliseconds, then processes pending events once.
void SleepPumping(int ms);

// Processes pending events without sleeping.
void PumpEvents();

// Waits up to `ms` milliseconds for events and handles them, returning as
// soon as some arrived (a received block is handled at once rather than
// after the sleep). With a sleep hook installed it is SleepPumping(ms).
void PumpEventsWaiting(int ms);

// Tests install a hook that replaces the real sleep (for example advancing a
// ManualClock); events are still processed. An empty function restores it.
using SleepHook = std::function<void(int ms)>;
void SetSleepHook(SleepHook hook);
SleepHook GetSleepHook();

} // namespace platform
