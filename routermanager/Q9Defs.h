#pragma once
// Values of the router link that the router's firmware defines and the router
// manager must match. The simulated router of the tests uses the same header,
// so the program and the peer always agree on them.
#include <array>
#include <cstdint>

namespace q9 {

// Sent as its 32 ASCII bytes right after every connection; the router only
// takes requests once it has seen it.
inline constexpr char kConnectToken[] = "7E2A95C01B4D38F6A0C2E5D91F74B368";
inline constexpr int kConnectTokenLength = 32;
static_assert(sizeof(kConnectToken) == kConnectTokenLength + 1);

// Arguments of the reformat request; the router refuses a reformat without them.
inline constexpr std::array<uint8_t, 4> kBulkEraseGuard = {0xA5, 0x5A, 0xC3, 0x3C};

// Internet time server proposed on the Settings page.
inline constexpr char kDefaultTimeServer[] = "pool.ntp.org";

} // namespace q9
