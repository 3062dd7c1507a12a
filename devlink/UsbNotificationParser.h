#pragma once
// Cuts the byte stream of a USB device's notification pipe into records.
//
// Records (first byte = TUSBNotification):
//   2 old log:  kind, text; ends before the next byte 1..3, after a 0 byte
//               (included), or at the end of the buffer
//   5 log:      kind, text, 0
//   3 IR learn: kind and everything else in the buffer (at least two bytes:
//               the learned object's 16-bit id, low byte first)
//   4 command:  kind, length L, command, zone, L - 2 data bytes
// Any other first byte is not a record: parsing stops there and the bytes stay
// (the stream stalls until the link closes or the backlog grows too long).
//
// Reads cut the stream anywhere, so a record that is not complete yet stays
// in the buffer and is completed by the next read.
#include "devlink/TavexGlobal.h"

#include <QByteArray>
#include <functional>
#include <vector>

// Longest backlog kept: beyond it the buffered bytes are discarded.
constexpr int MaxNotificationBacklog = 64 * 1024;

enum class TNotificationParseEnd : uint8_t {
    Empty,      // every byte was consumed
    Incomplete, // a record waits for more bytes
    Stalled,    // the buffer starts with a byte that opens no record
    Discarded,  // the remaining backlog exceeded MaxNotificationBacklog and was dropped
};

// Log and IR-learn records are handed to `deliver` as they are cut (with the
// bytes after the kind byte; a log record's terminating 0 included); command
// records are appended to `commands` (time stamp = now). Consumed bytes are
// removed from `buffer`; what remains is an incomplete record or a stall.
TNotificationParseEnd
ParseUSBNotifications(QByteArray& buffer,
                      const std::function<void(TUSBNotification, const QByteArray&)>& deliver,
                      std::vector<TCommandPacket>& commands);
