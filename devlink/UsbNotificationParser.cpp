/*
 * Cuts the bytes read from a USB notification pipe into log, IR-learn and command records, working
 * from the front of the caller's buffer. Log and IR-learn records go out through the callback as
 * soon as they are cut. Command records are collected into the caller's vector. Consumed bytes are
 * removed in one step at the end. What remains is an unfinished record or a byte that opens no
 * record, and it is dropped once it grows past the backlog limit.
 */
#include "devlink/UsbNotificationParser.h"

#include "platform/DebugOutput.h"
#include "platform/TickCount.h"

namespace {

// Reads a byte as unsigned without a bounds check, so every caller compares the index with size
// first.
uint8_t At(const QByteArray& b, qsizetype i) {
    return static_cast<uint8_t>(b[i]);
}

} // namespace

TNotificationParseEnd
ParseUSBNotifications(QByteArray& buffer,
                      const std::function<void(TUSBNotification, const QByteArray&)>& deliver,
                      std::vector<TCommandPacket>& commands) {
    // The size is read once; the buffer is not changed until the loop ends.
    const qsizetype size = buffer.size();
    qsizetype pos = 0; // start of the first unconsumed record
    TNotificationParseEnd end = TNotificationParseEnd::Empty;
    while (pos < size) {
        const uint8_t kind = At(buffer, pos);
        if (kind == usb_log_event_old || kind == usb_log_event) {
            qsizetype i = pos + 1;
            // Text bytes are those above 3, so the scan stops at a 0 or at a byte 1..3. For
            // example, 5 'A' 'B' 0 stops at index 3, ends the record at 4 and delivers "AB\0".
            while (i < size && At(buffer, i) > 3)
                ++i;
            qsizetype recordEnd = -1; // one past the last byte of the record
            if (i < size && At(buffer, i) == 0)
                recordEnd = i + 1;
            else if (kind == usb_log_event_old)
                recordEnd = i; // before a byte 1..3, or the whole rest
            // Only a new-style log record gets here, either cut at the buffer's end or meeting a
            // byte 1..3 before its 0; it stays in the buffer.
            if (recordEnd < 0) {
                end = TNotificationParseEnd::Incomplete;
                break;
            }
            // Both log kinds are delivered as usb_log_event.
            if (deliver) deliver(usb_log_event, buffer.mid(pos + 1, recordEnd - pos - 1));
            pos = recordEnd;
        } else if (kind == usb_ir_learn_event) {
            if (size - pos < 3) {
                end = TNotificationParseEnd::Incomplete;
                break;
            }
            if (deliver) deliver(usb_ir_learn_event, buffer.mid(pos + 1));
            // An IR-learn record has no length field, so it takes everything left in the buffer.
            pos = size;
        } else if (kind == usb_tavex_command) {
            // A record cut after its kind or length byte waits for the rest.
            if (size - pos < 2) {
                end = TNotificationParseEnd::Incomplete;
                break;
            }
            const int length = At(buffer, pos + 1);
            // A record needs length + 2 bytes. For L = 4, the bytes 4, 4, cmd, zone, d0, d1 give a
            // packet with two data bytes.
            if (size - pos < length + 2) {
                end = TNotificationParseEnd::Incomplete;
                break;
            }
            if (length >= 2) {
                TCommandPacket p;
                p.Cmd = At(buffer, pos + 2);
                p.Zone = At(buffer, pos + 3);
                p.Data.reserve(static_cast<size_t>(length - 2));
                for (int k = 0; k < length - 2; ++k)
                    p.Data.push_back(At(buffer, pos + 4 + k));
                p.Timestamp = platform::GetTickCount();
                commands.push_back(std::move(p));
            } else {
                // Too short to hold a command and a zone: skipped whole.
                platform::OutputDebugString(
                    lcTavexLink(),
                    QStringLiteral("USB notification: command record of length %1 skipped").arg(length));
            }
            // Skipped records of length 0 or 1 still consume their length + 2 bytes.
            pos += length + 2;
        } else {
            end = TNotificationParseEnd::Stalled;
            break;
        }
    }
    // Consumed records are removed only now, so every index above stays relative to the original
    // start.
    buffer.remove(0, pos);
    // The backlog is measured after the removal, so only unconsumed bytes count towards the limit.
    if (buffer.size() > MaxNotificationBacklog) {
        platform::OutputDebugString(
            lcTavexLink(), QStringLiteral("USB notification: %1 bytes without a complete record discarded")
                               .arg(buffer.size()));
        buffer.clear();
        end = TNotificationParseEnd::Discarded;
    }
    return end;
}
