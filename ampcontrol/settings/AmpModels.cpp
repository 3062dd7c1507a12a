/*
 * Keeps the global Amplifiers list, one entry per serial number, filled from device-information
 * replies and completed by extended-information replies. All capability queries are derived from
 * each entry's AmpSubType. The per-zone queries combine every amplifier whose zone set holds the
 * zone, by union for masks and types and by maximum for counts.
 */
#include "ampcontrol/settings/AmpModels.h"

#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"

std::vector<TAmplifierInformation> Amplifiers;
std::vector<uint8_t> LockCode;

namespace {

// Bus values arrive as int and must fit a byte before they are used.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// Zones outside 0..95 are never served, whatever the zone set holds.
bool Serves(const TAmplifierInformation& info, int zone) {
    return zone >= 0 && zone <= 95 && info.Zones.Contains(zone);
}

} // namespace

TAmpSubTypes PlaySoundAmpSubTypes() {
    TAmpSubTypes set;
    set.set(vx4862);
    set.set(qzb_3_6);
    set.set(vx461_462);
    return set;
}

// Names are indexed by the enum value, and any value from AmpSubTypeCount up gets the first name.
QString AmpSubTypeName(TAmpSubType type) {
    static const char* const kNames[AmpSubTypeCount] = {
        "unknown", "vx16e",   "vx26e",      "vx46e",    "VX4860/VX4862", "VX4860",
        "VX4862",  "QZB-3.6", "461/462-AV", "VX-620MV", "VX-310M",       "Vantage 740M-DA"};
    const int t = static_cast<int>(type);
    return t < AmpSubTypeCount ? QString::fromLatin1(kNames[t]) : QString::fromLatin1(kNames[0]);
}

// Byte 0 must be 0 and bytes 1..4 must be bytes. The serial is big-endian in bytes 3 and 4, so
// 0x12 and 0x34 give 4660. A known serial updates its entry, and an unknown one appends a new
// entry. The decoded zone is added to the entry's zones.
bool ProcessDeviceInformation(uint8_t zone, const TCommandData& data) {
    if (data.size() < 5 || (data[0] & 0xFF) != 0) return false;
    for (int i = 1; i < 5; ++i)
        if (!IsByte(data[i])) return false; // never a bus value; refuse rather than wrap
    const uint16_t serial = static_cast<uint16_t>(data[3] * 256 + data[4]);

    TAmplifierInformation* entry = nullptr;
    for (auto& a : Amplifiers) {
        if (a.SerialNumber == serial) {
            entry = &a;
            break;
        }
    }
    if (!entry) {
        Amplifiers.push_back(TAmplifierInformation{}); // zeroed, extended fields 0
        entry = &Amplifiers.back();
    }
    entry->SerialNumber = serial;
    entry->Version = static_cast<uint8_t>(data[1]);
    const int z = GetDecodedZone(zone);
    if (z >= 0 && z <= 95) entry->Zones.Include(z);

    const int m = data[2];
    // When bit 7 of the model byte is set, the whole byte selects the type. Otherwise the low two
    // bits select it, and bit 2 splits the value 2: for example, m = 6 gives 6 & 3 = 2 and 6 & 4
    // set, so vx48k.
    if (m & 0x80) {
        switch (m) {
        case 0x80:
            entry->AmpSubType = vx4860;
            break;
        case 0x81:
            entry->AmpSubType = vx4862;
            break;
        case 0x82:
            entry->AmpSubType = qzb_3_6;
            break;
        case 0x83:
            entry->AmpSubType = vx461_462;
            break;
        case 0x84:
            entry->AmpSubType = vx_620MV;
            break;
        case 0x85:
            entry->AmpSubType = Vantage_740M_DA;
            break;
        case 0x86:
            entry->AmpSubType = vx_310M;
            break;
        default:
            entry->AmpSubType = unknown_amp_type;
            break;
        }
    } else {
        switch (m & 3) {
        case 0:
            entry->AmpSubType = vx16e;
            break;
        case 1:
            entry->AmpSubType = vx26e;
            break;
        case 2:
            entry->AmpSubType = (m & 4) ? vx48k : vx46e;
            break;
        default:
            break; // keeps the model it had
        }
    }
    return true;
}

// Needs 22 bytes, and byte 22 is optional. The unit ID is big-endian in bytes 0..3, and its low 16
// bits are the serial: 00 01 12 34 give 70196 and serial 0x1234. Every entry with that serial is
// updated, and the result is true when at least one matched.
bool ProcessExtDeviceInformation(const TCommandData& data, TTavexAmpSettings* settings) {
    const int n = static_cast<int>(data.size());
    if (n < 22) return false;
    for (int i = 0; i < std::min(n, 23); ++i)
        if (!IsByte(data[i])) return false;
    const uint32_t unitId = (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
                            (static_cast<uint32_t>(data[2]) << 8) | static_cast<uint32_t>(data[3]);
    const uint16_t serial = static_cast<uint16_t>(unitId & 0xFFFF);
    bool result = false;
    for (size_t i = 0; i < Amplifiers.size(); ++i) {
        if (Amplifiers[i].SerialNumber != serial) continue;
        TAmplifierInformation& a = Amplifiers[i];
        // The IP address is compared before it is overwritten, so that a change can trigger a new
        // request for the network setting below.
        bool ipDiffers = false;
        for (int b = 0; b < 4; ++b)
            if (a.ip_address[b] != data[9 + b]) ipDiffers = true;
        a.UnitID_32 = unitId;
        a.FirmwareMajor = static_cast<uint8_t>(data[4]);
        a.FirmwareMinor = static_cast<uint8_t>(data[5]);
        a.FirmwareBeta = static_cast<uint8_t>(data[6]);
        for (int b = 0; b < 4; ++b)
            a.ip_address[b] = static_cast<uint8_t>(data[9 + b]);
        for (int b = 0; b < 6; ++b)
            a.mac_address[b] = static_cast<uint8_t>(data[13 + b]);
        a.manufacture_year = static_cast<uint16_t>(data[19]);
        a.manufacture_month = static_cast<uint8_t>(data[20]);
        a.manufacture_day = static_cast<uint8_t>(data[21]);
        // Only a 23-byte reply carries the lock flag, and each zone of the amplifier is then told
        // that its lock setting changed.
        if (n >= 23) {
            a.locked = (data[22] & 1) != 0;
            const TZoneSet zones = a.Zones;
            if (settings)
                for (int z = 0; z <= 95; ++z)
                    if (zones.Contains(z)) settings->GetZoneSettings(z)->NotifySetting(LockedSetting);
        }
        if (ipDiffers && settings) settings->GetUnitSettings(serial)->RequestSetting(NetworkSetting);
        result = true;
    }
    return result;
}

QString AmplifierDescription(const TAmplifierInformation& info) {
    QString s = AmpSubTypeName(info.AmpSubType);
    s += QStringLiteral(", unit ID: ");
    s += info.UnitID_32 != 0 ? QString::number(info.UnitID_32) : QString::number(info.SerialNumber);
    s += QStringLiteral(", firmware v");
    // For these two types the version byte is shown minus 10, so 13 reads "v3". For newer types
    // with a nonzero major version, the major.minor form and any beta number are shown instead.
    if (info.AmpSubType == qzb_3_6 || info.AmpSubType == vx461_462) {
        s += QString::number(static_cast<int>(info.Version) - 10);
    } else if (info.AmpSubType >= vx_620MV && info.FirmwareMajor != 0) {
        s += QStringLiteral("%1.%2").arg(info.FirmwareMajor).arg(info.FirmwareMinor);
        if (info.FirmwareBeta != 0) s += QStringLiteral(" beta %1").arg(info.FirmwareBeta);
    } else {
        s += QString::number(info.Version);
    }
    const auto& ip = info.ip_address;
    // An address of all zeros counts as unknown and is left out.
    if (ip[0] || ip[1] || ip[2] || ip[3])
        s += QStringLiteral(", IP address %1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
    return s;
}

// The >= and <= tests in these queries rely on the declared order of TAmpSubType: every type from
// vx_620MV on gets the larger limits.
int AmplifierMaxZone(const TAmplifierInformation& info) {
    return info.AmpSubType >= vx_620MV ? 95 : 31;
}

bool HasPreampOutputs(const TAmplifierInformation& info) {
    return info.AmpSubType >= vx48k && info.AmpSubType <= vx461_462;
}

int AmplifierSourceCount(const TAmplifierInformation& info) {
    switch (info.AmpSubType) {
    case unknown_amp_type:
        return 8;
    case vx16e:
    case vx26e:
    case vx46e:
        return 4;
    case vx_620MV:
        return 11;
    case vx_310M:
        return 6;
    case Vantage_740M_DA:
        return 15;
    default:
        return 8;
    }
}

// Each bit stands for one source. For example, 0xEB sets bits 0, 1, 3, 5, 6 and 7, which is six
// sources and matches the count given for vx_310M. An unknown type has no mask bits.
uint32_t AmplifierSourceMask(const TAmplifierInformation& info) {
    switch (info.AmpSubType) {
    case unknown_amp_type:
        return 0;
    case vx16e:
    case vx26e:
    case vx46e:
        return 0x0F;
    case vx_620MV:
        return 0x400FF;
    case vx_310M:
        return 0xEB;
    case Vantage_740M_DA:
        return 0x40FFF;
    default:
        return 0xFF;
    }
}

int AmplifierPresetCount(const TAmplifierInformation& info) {
    if (info.AmpSubType >= vx_620MV) return 14;
    if (info.AmpSubType >= vx48k) return 6;
    return 0;
}

int AmplifierMaxLabelLength(const TAmplifierInformation& info) {
    if (info.AmpSubType >= vx_620MV) return 15;
    if (info.AmpSubType >= vx48k) return 10;
    return 0;
}

int IRRoutingInputCount(const TAmplifierInformation& info) {
    if (info.AmpSubType == vx_620MV) return 10;
    if (info.AmpSubType == vx_310M) return 6;
    return 0;
}

int IRRoutingOutputCount(const TAmplifierInformation& info) {
    if (info.AmpSubType == vx_620MV) return 10;
    if (info.AmpSubType == vx_310M) return 8;
    return 0;
}

// Holds each type of every amplifier that serves the zone; the result is empty when none serves
// it.
TAmpSubTypes ZoneAmpSubTypes(int zone) {
    TAmpSubTypes set;
    for (const auto& a : Amplifiers)
        if (Serves(a, zone)) set.set(a.AmpSubType);
    return set;
}

TAmpSubTypes AllAmpSubTypes() {
    TAmpSubTypes set;
    for (const auto& a : Amplifiers)
        set.set(a.AmpSubType);
    return set;
}

TZoneSet AllAmplifierZones() {
    TZoneSet zones;
    for (const auto& a : Amplifiers)
        zones += a.Zones;
    return zones;
}

bool ZoneHasPreampOutputs(int zone) {
    for (const auto& a : Amplifiers)
        if (Serves(a, zone) && HasPreampOutputs(a)) return true;
    return false;
}

// Falls back to 0xFF when no amplifier serves the zone, or when the union of the masks is 0, as it
// is for unknown types only.
uint32_t ZoneSourceMask(int zone) {
    uint32_t mask = 0;
    for (const auto& a : Amplifiers)
        if (Serves(a, zone)) mask |= AmplifierSourceMask(a);
    return mask ? mask : 0xFF;
}

// Takes the largest count of the amplifiers that serve the zone, and gives 0 when none does.
int ZonePresetCount(int zone) {
    int n = 0;
    for (const auto& a : Amplifiers)
        if (Serves(a, zone)) n = std::max(n, AmplifierPresetCount(a));
    return n;
}

int ZoneMaxLabelLength(int zone) {
    int n = 0;
    for (const auto& a : Amplifiers)
        if (Serves(a, zone)) n = std::max(n, AmplifierMaxLabelLength(a));
    return n;
}

// The tests run in priority order, so a zone served by both a Vantage_740M_DA and a vx_620MV gets
// 8.
int ZoneSourceGainCount(int zone) {
    const TAmpSubTypes types = ZoneAmpSubTypes(zone);
    if (types.test(Vantage_740M_DA)) return 8;
    if (types.test(vx_620MV)) return 6;
    if (types.test(vx_310M)) return 3;
    return 0;
}

bool ZoneHasAudioDelay(int zone) {
    const TAmpSubTypes types = ZoneAmpSubTypes(zone);
    return types.test(vx_620MV) || types.test(Vantage_740M_DA);
}

// The firmware version is compared as major * 256 + minor, so 1.9 gives 265 and qualifies, while
// 1.8 gives 264 and does not. Only vx_620MV and vx_310M amplifiers count.
bool ZoneHasGain(int zone) {
    for (const auto& a : Amplifiers) {
        if (!Serves(a, zone)) continue;
        if ((a.AmpSubType == vx_620MV || a.AmpSubType == vx_310M) &&
            a.FirmwareMajor * 256 + a.FirmwareMinor >= 265)
            return true;
    }
    return false;
}
