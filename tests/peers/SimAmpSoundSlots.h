#pragma once
// The simulated amplifier's sound memory: four sound slots filled by clip
// uploads on the bus. It answers the capability request 0x24 with 0xA4
// (available memory, largest packet data length, accepted format codes),
// stores the clip bytes of each 0x25 chunk and acknowledges it with 0xA5, and
// clears a slot on 0x43. Installed on a SimAmplifier as an extension.
//
// Faults: a capability reply replaced by raw bytes, silence after a number of
// chunks, an error report (0x0A) instead of an acknowledgement, and a hang-up
// of the connection after a number of chunks.
#include "tests/peers/SimAmplifier.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace peers {

struct SimSoundSlot {
    int format = 0;              // format code of the first chunk
    uint32_t declaredLength = 0; // total clip length of the first chunk
    QByteArray pcm;              // clip bytes received in order
    bool Complete() const { return format != 0 && uint32_t(pcm.size()) == declaredLength; }
};

// One received chunk as it came in.
struct SimSoundChunk {
    int slot = 0;
    int lead = 0;      // format code (first chunk) or 0
    uint32_t word = 0; // total length (first chunk) or offset
    int clipBytes = 0;
};

struct SimSoundConfig {
    uint32_t memorySize = 256 * 1024;
    int packetSize = 1024; // largest packet data length
    std::vector<int> formats{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
};

class SimAmpSoundSlots {
public:
    // Installs the extension on `amp`, which answers for its serial number.
    SimAmpSoundSlots(SimAmplifier& amp, SimSoundConfig config = {});

    SimSoundSlot Slot(int slot) const; // 1..4
    std::vector<SimSoundChunk> Chunks() const;
    int CapabilityRequests() const;
    int Deletes() const;

    void SetConfig(const SimSoundConfig& config);
    // The data bytes of every following 0xA4 reply (a malformed reply).
    void SetRawCapabilityReply(std::optional<std::vector<int>> data);
    // Faults counted in chunks from now on: after `chunks` acknowledged chunks
    // the next ones are met with silence, an error report, or a hang-up.
    void SilentAfter(int chunks);
    void ErrorReportAfter(int chunks, std::vector<int> errorData);
    void HangUpAfter(int chunks, std::function<void()> hangUp);
    void ClearFaults();
    // Called with a slot and its sound once its last clip byte has come.
    void SetOnStored(std::function<void(int slot, const SimSoundSlot& sound)> onStored);

    // The acknowledgement line the amplifier sends for a chunk.
    QByteArray AckLine(uint8_t zoneByte, int slot) const;

private:
    struct State;
    std::shared_ptr<State> mState;
    uint16_t mSerial;
};

} // namespace peers
