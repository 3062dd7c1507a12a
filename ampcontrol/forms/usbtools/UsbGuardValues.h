#pragma once
// Fixed 16-bit values that the amplifier firmware checks before it reformats a
// partition or runs its flash memory test, so that a stray request cannot wipe
// the flash. The program and the simulated amplifier both take them from here.
#include <cstdint>

namespace usbguard {
constexpr uint16_t kBulkEraseValue = 0xE5A5;  // wValue of usb_bulk_erase
constexpr uint16_t kBulkEraseIndex = 0x5AE5;  // wIndex of usb_bulk_erase
constexpr uint16_t kMemoryTestValue = 0x7E57; // wValue of usb_memory_test
} // namespace usbguard
