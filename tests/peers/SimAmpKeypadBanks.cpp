/*
 * Adds keypad answers to a simulated amplifier through one extension callback that shares a
 * mutex-guarded State with this object, so a test can change banks and read the request count
 * while the amplifier answers. For 0x14 the callback adds one 0x94 record per matching served zone
 * and returns false, so the amplifier still adds its own record. For 0x21 it adds six bank reports
 * and returns true.
 */
#include "tests/peers/SimAmpKeypadBanks.h"

namespace peers {

namespace {

// Zone number of a zone byte, -1 for all zones.
int Decode(uint8_t zoneByte) {
    // The zone byte holds a zone number in its low five bits and a group of 32 zones in its top
    // two bits. For example, 0x85 gives 32 + 5 = 37 and 0xC3 gives 64 + 3 = 67. 0xFF is tested
    // first because it would otherwise read as 64 + 31.
    if (zoneByte == 0xFF) return -1;
    if ((zoneByte & 0xC0) == 0x80) return 32 + (zoneByte & 0x1F);
    if ((zoneByte & 0xC0) == 0xC0) return 64 + (zoneByte & 0x1F);
    return zoneByte & 0x1F;
}

// Inverse of Decode for zones 0..95: zone 37 becomes 0x80 + 5 = 0x85.
uint8_t Encode(int zone) {
    if (zone < 32) return static_cast<uint8_t>(zone);
    if (zone < 64) return static_cast<uint8_t>(0x80 + zone - 32);
    return static_cast<uint8_t>(0xC0 + zone - 64);
}

} // namespace

SimAmpKeypadBanks::SimAmpKeypadBanks(SimAmplifier& amp) : mState(std::make_shared<State>()) {
    const SimAmpConfig config = amp.Config();
    for (int z : config.zones)
        mState->banks[z] = DefaultBanks;
    auto state = mState;
    amp.AddExtension([state, config](uint8_t cmd, uint8_t zoneByte, const std::vector<int>& data,
                                     std::vector<QByteArray>& out) {
        const int zone = Decode(zoneByte);
        const int hi = config.serial >> 8;
        const int lo = config.serial & 0xFF;
        if (cmd == 0x14) {
            for (int z : config.zones)
                if (zone < 0 || z == zone)
                    out.push_back(
                        SimAmplifier::Line(0x94, Encode(z), {1, config.version, config.modelByte, hi, lo}));
            return false; // the amplifier's own record follows
        }
        if (cmd == 0x21) {
            // A request is consumed without any answer when it lacks the serial bytes, names
            // another serial, or targets a zone this amplifier does not serve; the all-zones value
            // -1 is never in the zone list.
            if (data.size() < 2 || data[0] != hi || data[1] != lo || !config.zones.count(zone)) return true;
            std::lock_guard lock(state->mutex);
            ++state->bankRequests;
            const std::array<int, 6>& banks = state->banks[zone];
            for (int b = 0; b < 6; ++b)
                out.push_back(SimAmplifier::Line(0x13, Encode(zone), {hi, lo, banks[b] * 16 + b}));
            return true;
        }
        return false;
    });
}

void SimAmpKeypadBanks::SetBank(int zone, int bank, int source) {
    std::lock_guard lock(mState->mutex);
    // operator[] creates a zone that is not yet known with six zero banks, so a bank can be set
    // for any zone.
    mState->banks[zone][bank] = source;
}

std::array<int, 6> SimAmpKeypadBanks::Banks(int zone) const {
    std::lock_guard lock(mState->mutex);
    const auto it = mState->banks.find(zone);
    // An unknown zone reads as six zeros, not as DefaultBanks.
    return it == mState->banks.end() ? std::array<int, 6>{} : it->second;
}

int SimAmpKeypadBanks::BankRequests() const {
    std::lock_guard lock(mState->mutex);
    return mState->bankRequests;
}

} // namespace peers
