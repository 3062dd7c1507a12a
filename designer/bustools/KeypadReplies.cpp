/*
 * Turns keypad replies from the bus into a TKeypadInfo and a display line: KeypadSerialOf picks
 * out keypads that announce themselves, ReadKeypadSetup adds their zone, and KeypadInfoText names
 * the result.
 */
#include "designer/bustools/KeypadReplies.h"

namespace zdm {

QString KeypadInfoText(const TKeypadInfo& Info) {
    QString text = QStringLiteral("Keypad #%1").arg(Info.SerialNumber);
    // A negative zone means none has been reported, so only the serial shows, e.g. "Keypad #12".
    if (Info.Zone >= 0) {
        text += QStringLiteral(", Zone %1").arg(Info.Zone);
        switch (Info.ZoneType) {
        case AmpZone:
            text += QStringLiteral(" (amp)");
            break;
        case PreampZone:
            text += QStringLiteral(" (preamp)");
            break;
        case BothZones:
            text += QStringLiteral(" (amp/preamp)");
            break;
        }
    }
    return text;
}

int KeypadSerialOf(const TCommandPacket& Packet) {
    const auto byte = [&](size_t i) { return Packet.Data[i] & 0xFF; };
    if (Packet.Cmd != ReplyCode(cmdDeviceInformation) || Packet.Data.size() < 5 || byte(0) != 1 ||
        (byte(2) & 0xF0) != 0x10)
        return -1;
    // The serial is big-endian: bytes 3 and 4 holding 0x12 and 0x34 give 4660.
    return byte(3) * 256 + byte(4);
}

bool ReadKeypadSetup(const TCommandPacket& Packet, TKeypadInfo& Info) {
    const auto byte = [&](size_t i) { return Packet.Data[i] & 0xFF; };
    if (Packet.Cmd != cmdKeypadSetup || Packet.Data.size() < 5 || byte(2) == 0xFF) return false;
    Info.Zone = byte(2) & 0x1F;
    // Bit 0x04 of byte 4 wins over the preamp bit 0x40 of byte 2; byte 2 holding 0x45 gives zone
    // 5, preamp unless byte 4 has bit 0x04.
    Info.ZoneType = (byte(4) & 0x04) ? BothZones : (byte(2) & 0x40) ? PreampZone : AmpZone;
    return true;
}

} // namespace zdm
