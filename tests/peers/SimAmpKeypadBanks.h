#pragma once
// The button keypads' source banks as the simulated amplifier keeps them, one
// set of six banks per zone it serves.
//  - A device-information request (0x14) for a served zone (or for all zones)
//    is answered, besides the amplifier's own record, with the keypad record:
//    0x94 [1, version, model, serial high, serial low] from that zone.
//  - A bank request (0x21) to a served zone carrying the amplifier's serial
//    number [high, low] is answered with one report per bank, 0x13 to that
//    zone: [serial high, serial low, source * 16 + bank], bank 0..5, source 15
//    for a bank without a source.
#include "tests/peers/SimAmplifier.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace peers {

class SimAmpKeypadBanks {
public:
    static constexpr int NoSource = 15;

    // Installs itself as an extension of `amp`; the extension shares this
    // object's state, so either may be destroyed first.
    explicit SimAmpKeypadBanks(SimAmplifier& amp);

    // Assigns `source` (0..14, or NoSource) to bank 0..5 of a zone.
    void SetBank(int zone, int bank, int source);
    std::array<int, 6> Banks(int zone) const;
    // Bank requests received so far.
    int BankRequests() const;

    // Banks of every zone at the start: S1, S2, S3, S4, S5 and none.
    static constexpr std::array<int, 6> DefaultBanks{5, 6, 7, 3, 0, NoSource};

private:
    struct State {
        mutable std::mutex mutex;
        std::map<int, std::array<int, 6>> banks;
        int bankRequests = 0;
    };
    std::shared_ptr<State> mState;
};

} // namespace peers
