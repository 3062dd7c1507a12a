#pragma once
// Sleeping while the GUI thread keeps handling events, the way the link's waits
// let windows repaint and received data arrive while they poll.
#include <functional>

namespace platform {

// Sleeps `ms` milliseconds, then processes pending events once.
void SleepPumping(int ms);

// Processes pending events without sleeping.
void PumpEvents();

// Tests install a hook that replaces the real sleep (for example advancing a
// ManualClock); events are still processed. An empty function restores it.
using SleepHook = std::function<void(int ms)>;
void SetSleepHook(SleepHook hook);

} // namespace platform
