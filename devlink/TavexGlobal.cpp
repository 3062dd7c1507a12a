/*
 * Implements the shared device vocabulary: the one-byte zone codec, the source tables, the
 * predicates that sort device types by transport, and the packet helpers. Zone bytes carry the
 * zone number in their low five bits. The top two bits select a bank of 32 zones, or mark a
 * preamplifier zone in bank 0, and bit 5 marks a page preset. EncodeZone and GetDecodedZone are
 * inverses for zones 0..95, apart from the 0xFF collision noted in the header.
 */
#include "devlink/TavexGlobal.h"

#include "platform/TickCount.h"

TOptionalZone GetDecodedZone(uint8_t zoneByte) {
    if (zoneByte == AllZonesByte) return -1;
    // The top two bits pick the bank. For example, 0x85 decodes to 5 + 32 = 37, 0xC3 to 3 + 64 =
    // 67, and both 0x45 and 0x25 decode to 5.
    switch (zoneByte & 0xC0) {
    case 0x80:
        return (zoneByte & 0x1F) + 32;
    case 0xC0:
        return (zoneByte & 0x1F) + 64;
    default:
        return zoneByte & 0x1F;
    }
}

bool IsPreampZone(uint8_t zoneByte) {
    // EncodeZone sets top bits 01 only for zones below 32, so this pattern never collides with
    // banks 32..95.
    return zoneByte != AllZonesByte && (zoneByte & 0xC0) == 0x40;
}

bool IsPagePresetZone(uint8_t zoneByte) {
    return zoneByte != AllZonesByte && (zoneByte & 0x20) != 0;
}

uint8_t EncodeZone(TOptionalZone zone, bool preamp, bool pagePreset) {
    if (zone == -1) return AllZonesByte;
    uint8_t b;
    if (zone < 32)
        b = static_cast<uint8_t>(zone) | (preamp ? 0x40 : 0x00);
    else if (zone < 64)
        b = static_cast<uint8_t>(0x80 + (zone - 32));
    else
        b = static_cast<uint8_t>(0xC0 + (zone - 64));
    // Bit 5 lies outside the 0x1F number mask, so it survives decoding. Zone 40 with page preset
    // gives 0x88 | 0x20 = 0xA8, which decodes back to 8 + 32 = 40.
    if (pagePreset) b |= 0x20;
    return b;
}

// Indexed by TSource wire code, not by display number: S1 sits at index 5. The last entry is empty
// for SourceUnknown.
const TSourceLabels SourceNames = {
    QStringLiteral("S5"),  QStringLiteral("S6"),     QStringLiteral("S7"),    QStringLiteral("S4"),
    QStringLiteral("S8"),  QStringLiteral("S1"),     QStringLiteral("S2"),    QStringLiteral("S3"),
    QStringLiteral("S9"),  QStringLiteral("S10"),    QStringLiteral("S11"),   QStringLiteral("S12"),
    QStringLiteral("S13"), QStringLiteral("S14"),    QStringLiteral("S15"),   QStringLiteral("S16"),
    QStringLiteral("USB"), QStringLiteral("iRadio"), QStringLiteral("Media"), QString(),
};

const std::array<TSource, 17> SortedSources = {
    S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S14, S15, S16, SourceMediaPlayer};

const TSourceSet PhysicalSources = {S5, S6, S7, S4, S8, S1, S2, S3, S9, S10, S11, S12};

bool DeviceTypeEchoesOnUSB(TCommsDeviceType t) {
    // Relies on enum order: the codes NoCommsDevice through VideoSwitch_V8 lie below
    // TavexAmp_620MV.
    return t < TavexAmp_620MV;
}

bool DeviceTypeParsesCommandLines(TCommsDeviceType t) {
    switch (t) {
    case RS232Device:
    case TavexAmp:
    case TavexPNB:
    case DorodavAmp:
    case DorodavKey:
    case VideoSwitch_V8:
    case TavexAmp_620MV:
    case TavexAmp_310M:
        return true;
    default:
        return false;
    }
}

bool DeviceTypeIsUSBSerial(TCommsDeviceType t) {
    switch (t) {
    case TavexAmp:
    case TavexPNB:
    case DorodavAmp:
    case DorodavKey:
    case TavexPNC_legacy:
    case VideoSwitch_V8:
    case Router_Q9:
        return true;
    default:
        return false;
    }
}

bool DeviceTypeIsSerial(TCommsDeviceType t) {
    return t == RS232Device || DeviceTypeIsUSBSerial(t);
}

QByteArray TCommandPacket::GetDataBytes() const {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(Data.size()));
    for (int32_t v : Data)
        out.append(static_cast<char>(static_cast<uint8_t>(v & 0xFF)));
    return out;
}

void TCommandPacket::SetDataBytes(const QByteArray& bytes) {
    Data.clear();
    Data.reserve(static_cast<std::size_t>(bytes.size()));
    for (char c : bytes)
        Data.push_back(static_cast<uint8_t>(c));
}

TCommandPacket BuildCommandPacket(uint8_t cmd, uint8_t zone, const TCommandData& data) {
    TCommandPacket p;
    p.Cmd = cmd;
    p.Zone = zone;
    p.Timestamp = platform::GetTickCount();
    p.Data.reserve(data.size());
    for (int32_t v : data)
        p.Data.push_back(v < 0 ? v + 256 : v);
    return p;
}

TCommandPacket BuildCommandPacket(uint8_t cmd, uint8_t zone, std::initializer_list<int32_t> data) {
    return BuildCommandPacket(cmd, zone, TCommandData(data));
}
