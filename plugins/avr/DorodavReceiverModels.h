#pragma once
// The Dorodav receiver vocabulary of avrplugins_4_2: the receiver models with
// their display names, the families, the devices of the universal port, the
// iPod modes, the model sets that say which zones a model has, which models
// have a universal port or show playlists, and the receiver's button classes
// with the rules that say which of them a model (and zone) has. Pure data and
// small functions, header-only so that the frames and the tests share them.
//
// Stored values (a type, port device or iPod mode from a file or a block) are
// kept as read; every lookup here checks its range: a value outside a table
// names nothing and belongs to no set.
#include "model/ButtonClasses.h"

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

// Ordinal 0 is the unknown model; the others in the models' fixed order.
enum TDorodavReceiverType : uint8_t {
    Receiver_type_unknown,
    DTR_9_1, RDC_7, TX_DS989, DTC_9_1, DTR_7_1, TX_DS787, DTR_5_2, DTR_6_2, DTR_7_2, TX_DS797, DTR_8_2,
    TX_DS898, DTR_5_3, DTR_6_3, DR_S501_rcvr, DSR_4_8_rcvr, DTR_7_3, DTR_8_3, DTC_9_4, DTC_7, TX_NR900,
    TX_NA900, DTR_5_4, DTR_6_4, TX_NR901, DTR_7_4, DTR_8_4, DTX_7, DTR_4_5, DTR_5_5, DTR_6_5, TX_SR702,
    DTR_10_5, RDC_7_1, TX_NR1000, TX_NR5000E, TX_NA1000, DTR_4_6, DTR_5_6, DTR_6_6, DTR_7_6, TX_SR703,
    TX_SR803, TX_SR804, DTR_7_7, DTX_7_7, DTR_5_8, DTX_5_8, TX_SR805, TX_SA805, DTR_7_8, DTX_7_8, TX_SR875,
    TX_SA875, TX_NR905, TX_NA905, DTR_8_8, DTX_8_8, DTC_9_8, PR_SC885, TX_SR705, DTR_6_8, DTR_5_9, DTX_5_9,
    DTR_4_9, TX_SR706, TX_SA706, DTR_6_9, TX_SR806, TX_SA806, TX_SA706X, DTR_7_9, TX_SR876, TX_SA876,
    TX_SA806X, DTR_8_9, DTX_8_9, DHC_9_9, PR_SC886, TX_NR906, TX_NA906, TX_NA906X, DTR_9_9, DTX_9_9, DTR_20_1,
    DTR_30_1, TX_SR707, DTR_40_1, DHC_40_1, TX_NR807, DTR_50_1, TX_NR1007, TX_NR3007, TX_NR5007, DTR_70_1,
    DTR_80_1, DHC_80_1, PR_SC5507, DTR_20_2, DTR_30_2, TX_NR708, DTR_40_2, DHC_40_2, TX_NR808, DTR_50_2,
    TX_NR1008, TX_NR3008, TX_NR5008, DTR_70_2, DTR_80_2, DHC_80_2, PR_SC5508, TX_NR509, TX_NR579, TX_NR609,
    DTR_20_3, DTR_30_3, TX_NR709, DTR_40_3, TX_NR809, DTR_50_3, TX_NR1009, TX_NR3009, TX_NR5009, DTR_70_3,
    DTR_80_3, DHC_80_3, PR_SC5509,
};
inline constexpr int DorodavReceiverTypeCount = PR_SC5509 + 1;

// Display names by receiver type ('' for the unknown type).
inline constexpr std::array<const char*, DorodavReceiverTypeCount> DorodavReceiverNames = {
    "",
    "DTR-9.1", "RDC-7", "TX-DS989", "DTC-9.1", "DTR-7.1", "TX-DS787", "DTR-5.2", "DTR-6.2", "DTR-7.2",
    "TX-DS797", "DTR-8.2", "TX-DS898", "DTR-5.3", "DTR-6.3", "DR-S501", "DSR-4.8", "DTR-7.3", "DTR-8.3",
    "DTC-9.4", "DTC-7", "TX-NR900", "TX-NA900", "DTR-5.4", "DTR-6.4", "TX-NR901", "DTR-7.4", "DTR-8.4",
    "DTX-7", "DTR-4.5", "DTR-5.5", "DTR-6.5", "TX-SR702", "DTR-10.5", "RDC-7.1", "TX-NR1000", "TX-NR5000E",
    "TX-NA1000", "DTR-4.6", "DTR-5.6", "DTR-6.6", "DTR-7.6", "TX-SR703", "TX-SR803", "TX-SR804", "DTR-7.7",
    "DTX-7.7", "DTR-5.8", "DTX-5.8", "TX-SR805", "TX-SA805", "DTR-7.8", "DTX-7.8", "TX-SR875", "TX-SA875",
    "TX-NR905", "TX-NA905", "DTR-8.8", "DTX-8.8", "DTC-9.8", "PR-SC885", "TX-SR705", "DTR-6.8", "DTR-5.9",
    "DTX-5.9", "DTR-4.9", "TX-SR706", "TX-SA706", "DTR-6.9", "TX-SR806", "TX-SA806", "TX-SA706X", "DTR-7.9",
    "TX-SR876", "TX-SA876", "TX-SA806X", "DTR-8.9", "DTX-8.9", "DHC-9.9", "PR-SC886", "TX-NR906", "TX-NA906",
    "TX-NA906X", "DTR-9.9", "DTX-9.9", "DTR-20.1", "DTR-30.1", "TX-SR707", "DTR-40.1", "DHC-40.1", "TX-NR807",
    "DTR-50.1", "TX-NR1007", "TX-NR3007", "TX-NR5007", "DTR-70.1", "DTR-80.1", "DHC-80.1", "PR-SC5507",
    "DTR-20.2", "DTR-30.2", "TX-NR708", "DTR-40.2", "DHC-40.2", "TX-NR808", "DTR-50.2", "TX-NR1008",
    "TX-NR3008", "TX-NR5008", "DTR-70.2", "DTR-80.2", "DHC-80.2", "PR-SC5508", "TX-NR509", "TX-NR579",
    "TX-NR609", "DTR-20.3", "DTR-30.3", "TX-NR709", "DTR-40.3", "TX-NR809", "DTR-50.3", "TX-NR1009",
    "TX-NR3009", "TX-NR5009", "DTR-70.3", "DTR-80.3", "DHC-80.3", "PR-SC5509",
};

enum TDorodavReceiverFamily : uint8_t {
    Receiver_family_unknown, DHC_family, DR_family, DSR_family, DTC_family,
    DTR_family, DTX_family, PR_family, RDC_family, TX_family,
};
inline constexpr std::array<const char*, TX_family + 1> DorodavReceiverFamilyNames = {
    "", "DHC", "DR", "DSR", "DTC", "DTR", "DTX", "PR", "RDC", "TX",
};

// The device connected to the receiver's universal port.
enum TDorodavReceiverPortDevice : uint8_t { Port_device_none, Port_iPod_Dock, Port_HD_Radio_Tuner, Port_DAB_Tuner };
inline constexpr std::array<const char*, Port_DAB_Tuner + 1> DorodavReceiverPortDeviceNames = {
    "none", "iPod Dock", "HD Radio Tuner", "DAB Tuner",
};

enum TiPodMode : uint8_t { iPod_Mode_Default, iPod_Mode_Standard, iPod_Mode_Extended, iPod_Mode_Extended_Video };
inline constexpr std::array<const char*, iPod_Mode_Extended_Video + 1> iPodModeNames = {
    "Default", "Standard", "Extended", "Extended Video",
};

// The entry of a name table at Index; '' outside the table.
template <std::size_t N> QString DorodavTableName(const std::array<const char*, N>& Table, int Index) {
    return Index >= 0 && std::size_t(Index) < N ? QString::fromLatin1(Table[std::size_t(Index)]) : QString();
}

// A set of receiver types (ordinals 0 to 135, as the stored sets hold them).
class TDorodavReceiverTypes {
public:
    static constexpr int Capacity = 136;
    constexpr TDorodavReceiverTypes() = default;
    // Ranges of ordinals, both ends included.
    constexpr TDorodavReceiverTypes(std::initializer_list<std::pair<int, int>> Ranges) {
        for (const auto& [first, last] : Ranges)
            for (int t = first; t <= last; ++t) mBits[std::size_t(t / 64)] |= uint64_t(1) << (t % 64);
    }
    // False for a value outside 0 to 135.
    constexpr bool Contains(int Type) const {
        return Type >= 0 && Type < Capacity && ((mBits[std::size_t(Type / 64)] >> (Type % 64)) & 1) != 0;
    }

private:
    std::array<uint64_t, 3> mBits{};
};

// Zone 1 is the main zone. A set of zones: bit z for zone z.
using TDorodavReceiverZone = uint8_t;
using TDorodavReceiverZones = uint8_t;
inline constexpr int DorodavReceiverZoneCount = 4;

// The models that have zone 1, 2, 3 and 4; each set lies in the one before.
inline constexpr std::array<TDorodavReceiverTypes, DorodavReceiverZoneCount> DorodavReceiverZoneTypes = {{
    {{1, 128}},
    {{17, 128}},
    {{33, 37}, {49, 60}, {73, 84}, {90, 98}, {104, 112}, {121, 128}},
    {{95, 96}, {109, 110}, {125, 126}},
}};
// Models with a universal port, and those that can show playlists.
inline constexpr TDorodavReceiverTypes DorodavReceiversWithPort = {{85, 128}};
inline constexpr TDorodavReceiverTypes DorodavReceiversWithPlaylists = {{99, 128}};

// Whether Type has Zone; false for a zone outside 1 to 4.
constexpr bool DorodavReceiverHasZone(int Type, int Zone) {
    return Zone >= 1 && Zone <= DorodavReceiverZoneCount && DorodavReceiverZoneTypes[std::size_t(Zone - 1)].Contains(Type);
}
// The zones Type has (the unknown model has none).
constexpr TDorodavReceiverZones DorodavReceiverAvailableZones(int Type) {
    TDorodavReceiverZones zones = 0;
    for (int z = 1; z <= DorodavReceiverZoneCount; ++z)
        if (DorodavReceiverHasZone(Type, z)) zones |= uint8_t(1u << z);
    return zones;
}

// The receiver applet's button classes: 71 entries of the receiver group,
// class ID 0 marking a separator.
inline TButtonClasses DorodavReceiverButtonClasses() {
    static constexpr uint8_t ids[] = {
        1,  2,  3,  4,  5,  6,  0,                                              // power, volume, source up/down
        18, 14, 23, 17, 52, 25, 22, 15, 16, 21, 24, 53, 68, 7,  8,  9,  10, 11, // sources
        12, 13, 20, 19, 26, 27, 51, 0,
        28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,                         // presets
        40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 0,                          // digits, Enter
        54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,                 // playlists, playing
    };
    TButtonClasses classes;
    classes.reserve(int(std::size(ids)));
    for (uint8_t id : ids) classes.append(TButtonClass(DorodavReceiverClassGroup, id));
    return classes;
}

// Whether the receiver button class ClassID applies to a Type receiver
// controlling Zone; Light: the reduced applet, which has no tuning buttons
// of its own. Classes without a rule always apply.
inline bool DorodavReceiverButtonRelevant(int Type, int Zone, int ClassID, bool Light) {
    using R = std::initializer_list<std::pair<int, int>>;
    const auto in = [Type](R Ranges) { return TDorodavReceiverTypes(Ranges).Contains(Type); };
    if (Light && (ClassID == 19 || ClassID == 20 || ClassID == 26 || ClassID == 27 || (ClassID >= 40 && ClassID <= 50)))
        return false;
    switch (ClassID) {
    case 5: case 6: return Zone == 1 && Type >= 9;                              // source up, down
    case 9: case 18: return Type != 15 && Type != 16;                           // video 3, CD
    case 10: return !in({{7, 7}, {15, 16}, {29, 29}, {65, 65}, {85, 85}, {99, 99}, {116, 116}}); // video 4
    case 11: return in({{1, 6}, {9, 12}, {17, 22}, {25, 28}, {33, 37}, {49, 60}, {73, 84}, {93, 98}}); // video 5
    case 12: return in({{33, 37}, {99, 112}, {115, 128}});                      // video 6
    case 13: return in({{33, 37}});                                             // video 7
    case 15: return in({{0, 14}, {17, 98}, {107, 112}});                        // tape 1
    case 16: return in({{1, 6}, {33, 37}});                                     // tape 2
    case 17:                                                                    // phono
        return in({{0, 14}, {17, 22}, {24, 28}, {31, 46}, {49, 62}, {66, 84}, {87, 98}, {101, 112}, {118, 128}});
    case 21: return Type >= 15;                                                 // tuner
    case 22: case 23:                                                           // music server, internet radio
        return in({{17, 22}, {25, 28}, {33, 37}, {55, 58}, {80, 84}, {88, 98}, {101, 128}});
    case 24: return in({{55, 58}, {80, 84}, {91, 91}, {93, 98}, {101, 128}});   // USB
    case 25: return in({{29, 32}, {38, 48}, {61, 72}});                         // multichannel
    case 26: return in({{38, 62}, {66, 84}});                                   // XM
    case 27: return in({{47, 64}, {66, 84}, {86, 98}, {100, 112}});             // Sirius
    case 51: return Zone > 1;                                                   // source (other zones)
    case 52: return DorodavReceiversWithPort.Contains(Type);                    // universal port
    case 53: return in({{94, 94}, {96, 98}, {108, 108}, {110, 112}, {120, 128}}); // rear USB
    case 68: return Type >= 113;                                                // network
    default:
        if (ClassID >= 54 && ClassID <= 67) return DorodavReceiversWithPlaylists.Contains(Type); // playlists
        return true;
    }
}
