#pragma once
// Hot-plug of the libusb backend, used by the device monitor only.
#include <functional>

namespace platform::libusb_detail {

// Registers for arrivals and removals of any USB device and starts the
// libusb event thread; `callback` runs on that thread. False when the
// platform has no hot-plug support (the monitor then rescans periodically).
bool StartHotplug(std::function<void(bool arrived)> callback);
void StopHotplug();

} // namespace platform::libusb_detail
