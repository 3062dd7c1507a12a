/*
 * Implements the settings lock as an amplifier extension whose callback shares one State with this
 * object, so the code, the lock flag and the refusal count stay reachable from whichever side
 * lives longer. The callback only takes 0x42 lines that start with this amplifier's serial.
 */
#include "tests/peers/SimAmpLock.h"

#include <mutex>

namespace peers {

struct SimAmpLock::State {
    mutable std::mutex mutex;
    int code = 0;
    bool locked = false;
    int refused = 0;
};

SimAmpLock::SimAmpLock(SimAmplifier& amp, int code, bool locked) : mState(std::make_shared<State>()) {
    mState->code = code;
    mState->locked = locked;
    const uint16_t serial = amp.Config().serial;
    std::shared_ptr<State> st = mState;
    amp.AddExtension(
        [st, serial](uint8_t cmd, uint8_t, const std::vector<int>& d, std::vector<QByteArray>& out) {
            // Returning false leaves short lines, lines for other serials and other commands to
            // the amplifier's own handling.
            if (cmd != 0x42 || d.size() < 3 || d[0] != serial >> 8 || d[1] != (serial & 0xFF)) return false;
            std::lock_guard<std::mutex> lock(st->mutex);
            if (d[2] == 1) {
                st->locked = true;
            } else if (d[2] == 2) {
                if (d.size() < 7) return true; // an unlock without its code is ignored
                // One byte per digit; the digit check stops bytes 0, 12, 3, 4 (0 + 1200 + 30 + 4 =
                // 1234) from passing as code 1234.
                const int code = d[3] * 1000 + d[4] * 100 + d[5] * 10 + d[6];
                const bool digits = d[3] <= 9 && d[4] <= 9 && d[5] <= 9 && d[6] <= 9;
                if (digits && code == st->code)
                    st->locked = false;
                else
                    ++st->refused;
            } else {
                return false;
            }
            // The report is also sent after a refused code, and it then carries the unchanged
            // state.
            out.push_back(SimAmplifier::Line(0x42, 0xFF, {serial >> 8, serial & 0xFF, st->locked ? 1 : 2}));
            return true;
        });
}

bool SimAmpLock::Locked() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->locked;
}

int SimAmpLock::Refused() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->refused;
}

} // namespace peers
