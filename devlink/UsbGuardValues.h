#pragma once
// Fixed values that the amplifier firmware checks before it reformats a
// partition, runs its flash memory test or loads its factory defaults, so that
// a stray request cannot wipe the flash or the settings. The program and the
// simulated amplifier both take them from here.
#include <cstdint>

namespace usbguard {
constexpr uint16_t kBulkEraseValue = 0xE5A5;  // wValue of usb_bulk_erase
constexpr uint16_t kBulkEraseIndex = 0x5AE5;  // wIndex of usb_bulk_erase
constexpr uint16_t kMemoryTestValue = 0x7E57; // wValue of usb_memory_test
// The two bytes after operation 3 (restore defaults) of the unit operation
// command 0x42.
constexpr uint8_t kRestoreDefaultsGuard1 = 0x5A;
constexpr uint8_t kRestoreDefaultsGuard2 = 0xA5;
} // namespace usbguard
