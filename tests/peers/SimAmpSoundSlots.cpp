/*
 * Simulates the amplifier's sound memory through one bus extension that takes the capability
 * request, clip chunks and slot deletion for this unit's serial number. Slot contents, counters,
 * fault settings and callbacks all live in a shared State behind one mutex, and the getters and
 * setters below lock that same mutex. The extension holds the State only weakly, so once this
 * object is destroyed it returns false for these commands too. The stored-sound and hang-up
 * callbacks are copied out under the lock and called after it is released.
 */
#include "tests/peers/SimAmpSoundSlots.h"

#include <mutex>

namespace peers {

namespace {
constexpr uint8_t kCapabilityRequest = 0x24;
constexpr uint8_t kCapabilityReply = 0xA4;
constexpr uint8_t kChunk = 0x25;
constexpr uint8_t kChunkAck = 0xA5;
constexpr uint8_t kDeleteSound = 0x43;
constexpr uint8_t kErrorReport = 0x0A;
constexpr int kReceiveAborted = 7;

// None acknowledges each chunk, Silent sends nothing, ErrorReport sends the configured 0x0A data,
// and HangUp marks the state hung up and calls the hang-up function.
enum class Fault { None, Silent, ErrorReport, HangUp };
} // namespace

struct SimAmpSoundSlots::State {
    mutable std::mutex mutex;
    SimSoundConfig config;
    std::array<SimSoundSlot, 4> sounds;
    std::vector<SimSoundChunk> chunks;
    int capabilityRequests = 0;
    int deletes = 0;
    std::optional<std::vector<int>> rawReply;
    Fault fault = Fault::None;
    int chunksBeforeFault = 0;
    std::vector<int> errorData;
    std::function<void()> hangUp;
    bool hungUp = false;
    std::function<void(int, const SimSoundSlot&)> onStored;

    // The other three slots' declared lengths are summed in 64 bits and taken from memorySize,
    // clamped at 0, so the slot being replaced does not count against itself. Example: memorySize
    // 262144 with other slots declaring 100000 and 200000 gives 0, not a wrapped value.
    uint32_t Available(int exceptSlot) const {
        uint64_t used = 0;
        for (int i = 0; i < 4; ++i)
            if (i + 1 != exceptSlot) used += sounds[size_t(i)].declaredLength;
        return used >= config.memorySize ? 0 : uint32_t(config.memorySize - used);
    }
};

SimAmpSoundSlots::SimAmpSoundSlots(SimAmplifier& amp, SimSoundConfig config)
    : mState(std::make_shared<State>()), mSerial(amp.Config().serial) {
    mState->config = std::move(config);
    std::weak_ptr<State> weak = mState;
    const uint16_t serial = mSerial;
    amp.AddExtension([weak, serial](uint8_t cmd, uint8_t zoneByte, const std::vector<int>& d,
                                    std::vector<QByteArray>& out) {
        // Any other command, and any command once the State is gone, makes the extension return
        // false.
        if (cmd != kCapabilityRequest && cmd != kChunk && cmd != kDeleteSound) return false;
        const std::shared_ptr<State> s = weak.lock();
        if (!s) return false;
        // Every sound command starts with the unit's serial number and a slot.
        if (d.size() < 3 || ((d[0] & 0xFF) << 8 | (d[1] & 0xFF)) != serial) return true;
        const int slot = d[2];
        // A command for another serial, one shorter than three bytes or one naming a slot outside
        // 1..4 returns true without any reply.
        if (slot < 1 || slot > 4) return true;
        const std::vector<int> head{serial >> 8, serial & 0xFF, slot};
        // Both callbacks run only after the lock is released, so they may call this object's
        // locking methods without deadlocking.
        std::function<void()> hangUp;
        std::function<void()> stored;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            // After a hang-up every sound command goes unanswered until ClearFaults resets hungUp.
            if (s->hungUp) return true;
            if (cmd == kCapabilityRequest) {
                ++s->capabilityRequests;
                std::vector<int> reply;
                // A raw reply replaces the whole data, serial and slot included, and still counts
                // as a request.
                if (s->rawReply) {
                    reply = *s->rawReply;
                } else {
                    // Example with serial 0x1234, slot 2, empty memory and the default config: 12
                    // 34 02 00 04 00 00 04 00 01 ... 0D. An empty format list is sent as a single
                    // 0.
                    const uint32_t mem = s->Available(slot);
                    reply = head;
                    reply.insert(reply.end(),
                                 {int(mem >> 24), int((mem >> 16) & 0xFF), int((mem >> 8) & 0xFF),
                                  int(mem & 0xFF), (s->config.packetSize >> 8) & 0xFF,
                                  s->config.packetSize & 0xFF});
                    if (s->config.formats.empty()) reply.push_back(0);
                    reply.insert(reply.end(), s->config.formats.begin(), s->config.formats.end());
                }
                out.push_back(SimAmplifier::Line(kCapabilityReply, zoneByte, reply));
                return true;
            }
            if (cmd == kDeleteSound) {
                // Without a fourth byte equal to 1 the slot is kept and not counted; neither case
                // is answered.
                if (d.size() >= 4 && d[3] == 1) {
                    s->sounds[size_t(slot - 1)] = SimSoundSlot{};
                    ++s->deletes;
                }
                return true;
            }
            // A chunk: slot, then the format code and total length (first
            // chunk) or 0 and the offset, then the clip bytes.
            if (d.size() < 8) {
                // Fewer than eight bytes cannot hold serial, slot, lead and the four-byte word, so
                // the chunk is refused and not logged.
                out.push_back(SimAmplifier::Line(kErrorReport, zoneByte, {kReceiveAborted}));
                return true;
            }
            SimSoundChunk c;
            c.slot = slot;
            c.lead = d[3];
            c.word = uint32_t(d[4] & 0xFF) << 24 | uint32_t(d[5] & 0xFF) << 16 | uint32_t(d[6] & 0xFF) << 8 |
                     uint32_t(d[7] & 0xFF);
            c.clipBytes = int(d.size()) - 8;
            // Every chunk with a full header is logged, including ones refused below.
            s->chunks.push_back(c);
            SimSoundSlot& target = s->sounds[size_t(slot - 1)];
            // The packet limit covers all data bytes, header included, so 1024 allows 1016 clip
            // bytes. A non-zero lead resets the slot before the space check; a continuation needs
            // a started slot and an offset equal to the bytes held, e.g. 1016 after a full first
            // chunk, so chunks must come in order without gaps or repeats.
            bool ok = int(d.size()) <= s->config.packetSize;
            if (ok && c.lead != 0) {
                target = SimSoundSlot{};
                target.format = c.lead;
                target.declaredLength = c.word;
                ok = c.word <= s->Available(slot);
            } else if (ok) {
                ok = target.format != 0 && c.word == uint32_t(target.pcm.size());
            }
            ok = ok && uint64_t(target.pcm.size()) + uint64_t(c.clipBytes) <= target.declaredLength;
            if (!ok) {
                // Any refusal empties the slot, so the upload has to start again with a first
                // chunk.
                target = SimSoundSlot{};
                out.push_back(SimAmplifier::Line(kErrorReport, zoneByte, {kReceiveAborted}));
                return true;
            }
            for (size_t i = 8; i < d.size(); ++i)
                target.pcm.append(char(d[i] & 0xFF));
            if (target.Complete() && s->onStored)
                stored = [f = s->onStored, slot, sound = target] { f(slot, sound); };
            // The counter drops on each stored chunk: with SilentAfter(2) chunks one and two get
            // 0xA5 and the third meets the fault. The faulted chunk's bytes are still stored.
            if (s->fault != Fault::None && s->chunksBeforeFault-- <= 0) {
                if (s->fault == Fault::ErrorReport) {
                    out.push_back(SimAmplifier::Line(kErrorReport, zoneByte, s->errorData));
                } else if (s->fault == Fault::HangUp) {
                    s->hungUp = true;
                    hangUp = s->hangUp;
                }
            } else {
                out.push_back(SimAmplifier::Line(kChunkAck, zoneByte, head));
            }
        }
        if (stored) stored();
        if (hangUp) hangUp();
        return true;
    });
}

SimSoundSlot SimAmpSoundSlots::Slot(int slot) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    // Slot numbers outside 1..4 read as an empty slot.
    return slot >= 1 && slot <= 4 ? mState->sounds[size_t(slot - 1)] : SimSoundSlot{};
}

std::vector<SimSoundChunk> SimAmpSoundSlots::Chunks() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->chunks;
}

int SimAmpSoundSlots::CapabilityRequests() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->capabilityRequests;
}

int SimAmpSoundSlots::Deletes() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->deletes;
}

void SimAmpSoundSlots::SetConfig(const SimSoundConfig& config) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->config = config;
}

void SimAmpSoundSlots::SetRawCapabilityReply(std::optional<std::vector<int>> data) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->rawReply = std::move(data);
}

void SimAmpSoundSlots::SilentAfter(int chunks) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->fault = Fault::Silent;
    mState->chunksBeforeFault = chunks;
}

void SimAmpSoundSlots::ErrorReportAfter(int chunks, std::vector<int> errorData) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->fault = Fault::ErrorReport;
    mState->chunksBeforeFault = chunks;
    mState->errorData = std::move(errorData);
}

void SimAmpSoundSlots::HangUpAfter(int chunks, std::function<void()> hangUp) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->fault = Fault::HangUp;
    mState->chunksBeforeFault = chunks;
    mState->hangUp = std::move(hangUp);
}

// chunksBeforeFault and errorData are left as they were; only the fault kind and hang-up state
// reset.
void SimAmpSoundSlots::ClearFaults() {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->fault = Fault::None;
    mState->hungUp = false;
    mState->hangUp = {};
}

void SimAmpSoundSlots::SetOnStored(std::function<void(int slot, const SimSoundSlot& sound)> onStored) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->onStored = std::move(onStored);
}

QByteArray SimAmpSoundSlots::AckLine(uint8_t zoneByte, int slot) const {
    // The same bytes the extension sends for an acknowledged chunk to this slot.
    return SimAmplifier::Line(kChunkAck, zoneByte, {mSerial >> 8, mSerial & 0xFF, slot});
}

} // namespace peers
