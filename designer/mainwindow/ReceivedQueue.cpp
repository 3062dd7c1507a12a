/*
 * Keeps received command packets in arrival order. Fetch takes the oldest packet that matches a
 * command, a zone and a minimum length, and Append drops the oldest packet when the queue is full.
 */
#include "designer/mainwindow/ReceivedQueue.h"

#include "platform/DebugOutput.h"

#include <QString>

namespace zdm {

void TReceivedQueue::Append(const TCommandPacket& packet) {
    if (mPackets.size() >= Capacity) {
        // Traced once per overflow run, because mDropped goes back to 0 only when the queue is
        // emptied.
        if (mDropped == 0)
            platform::OutputDebugString(
                QStringLiteral("Received-packet queue full: dropping the oldest unprocessed packets (%1 kept)")
                    .arg(Capacity));
        mPackets.pop_front();
        ++mDropped;
    }
    mPackets.push_back(packet);
}

bool TReceivedQueue::Fetch(uint8_t cmd, int zone, TCommandData& data, int minLength) {
    data.clear();
    for (auto it = mPackets.begin(); it != mPackets.end(); ++it) {
        if (it->Cmd != cmd) continue;
        if (zone != 255 && it->Zone != zone) continue;
        if (static_cast<int>(it->Data.size()) < minLength) continue;
        data = it->Data;
        mPackets.erase(it);
        // A Fetch that empties the queue also restarts the drop count.
        if (mPackets.empty()) mDropped = 0;
        return true;
    }
    return false;
}

void TReceivedQueue::Clear() {
    mPackets.clear();
    mDropped = 0;
}

} // namespace zdm
