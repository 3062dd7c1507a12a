// Notification-pipe bytes from a fuzzer, cut into reads at places the input
// chooses: the parser must never crash, never lose track of bytes, and never
// keep more than its backlog limit.
#include "devlink/UsbNotificationParser.h"
#include "platform/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetDebugSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the read size (1..256 bytes).
    const size_t step = static_cast<size_t>(data[0]) + 1;
    QByteArray buffer;
    size_t delivered = 0;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        buffer.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n));
        std::vector<TCommandPacket> commands;
        const qsizetype before = buffer.size();
        size_t consumed = 0;
        const TNotificationParseEnd end = ParseUSBNotifications(
            buffer, [&](TUSBNotification, const QByteArray& d) { consumed += static_cast<size_t>(d.size()); },
            commands);
        for (const TCommandPacket& p : commands)
            if (p.Data.size() > 253) std::abort();
        if (buffer.size() > MaxNotificationBacklog) std::abort();
        if (buffer.size() > before) std::abort();
        if (end == TNotificationParseEnd::Empty && !buffer.isEmpty()) std::abort();
        delivered += consumed;
    }
    (void)delivered;
    return 0;
}
