#pragma once
// The amplifier's settings lock (command 0x42, operations 1 and 2) as an
// extension of the simulated amplifier: "lock" locks, "unlock" with the
// four code digits unlocks when they match the amplifier's code, and after
// either the amplifier reports its lock state to all zones as
// 0x42 [serial high, serial low, 1 locked | 2 unlocked]. Other operations
// of 0x42 are left to the amplifier's built-in handling.
#include "tests/peers/SimAmplifier.h"

#include <memory>

namespace peers {

class SimAmpLock {
public:
    // Installs the behaviour on `amp`; `code` is the unlock code 0..9999.
    SimAmpLock(SimAmplifier& amp, int code, bool locked = false);
    bool Locked() const;
    // Unlock requests that carried a wrong code.
    int Refused() const;

private:
    struct State;
    std::shared_ptr<State> mState;
};

} // namespace peers
