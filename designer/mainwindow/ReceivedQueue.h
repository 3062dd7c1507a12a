#pragma once
// The packets the designer's link received that no document has taken yet,
// oldest first. Documents take the reply they wait for; packets nobody
// fetches (unsolicited traffic, echoes) stay queued, at most Capacity of
// them: a newer packet pushes the oldest out, and the first packet dropped
// since the queue was last emptied is traced. Headless; GUI thread.
#include "devlink/TavexGlobal.h"

#include <deque>

namespace zdm {

class TReceivedQueue {
public:
    // Far above what one document waits for.
    static constexpr size_t Capacity = 1024;

    void Append(const TCommandPacket& packet);
    // The oldest packet with command `cmd`, zone byte `zone` (255: any zone)
    // and at least `minLength` data elements: its data goes to `data` and the
    // packet leaves the queue. False (and `data` empty) when none matches.
    bool Fetch(uint8_t cmd, int zone, TCommandData& data, int minLength);
    void Clear();

    size_t Size() const { return mPackets.size(); }
    const std::deque<TCommandPacket>& Packets() const { return mPackets; }
    // Packets pushed out since the queue was last emptied.
    size_t Dropped() const { return mDropped; }

private:
    std::deque<TCommandPacket> mPackets;
    size_t mDropped = 0;
};

} // namespace zdm
