#pragma once
// Amplifier models, the list of amplifiers found on the bus, the parsers of
// their device-information replies and the per-model rules.
#include "ampcontrol/settings/SettingTypes.h"

#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

class TTavexAmpSettings;

enum TAmpSubType : uint8_t {
    unknown_amp_type = 0,
    vx16e = 1,
    vx26e = 2,
    vx46e = 3,
    vx48k = 4,
    vx4860 = 5,
    vx4862 = 6,
    qzb_3_6 = 7,
    vx461_462 = 8,
    vx_620MV = 9,
    vx_310M = 10,
    Vantage_740M_DA = 11,
};
constexpr int AmpSubTypeCount = 12;
using TAmpSubTypes = std::bitset<16>;

// One amplifier found on the bus.
struct TAmplifierInformation {
    TZoneSet Zones;
    uint16_t SerialNumber = 0;
    uint8_t Version = 0;
    TAmpSubType AmpSubType = unknown_amp_type;
    uint32_t UnitID_32 = 0;
    uint8_t FirmwareMajor = 0;
    uint8_t FirmwareMinor = 0;
    uint8_t FirmwareBeta = 0;
    std::array<uint8_t, 4> ip_address{};
    std::array<uint8_t, 6> mac_address{};
    uint16_t manufacture_year = 0;
    uint8_t manufacture_month = 0;
    uint8_t manufacture_day = 0;
    bool locked = false;
};

// Amplifiers in the order they were first reported; no two share a serial number.
extern std::vector<TAmplifierInformation> Amplifiers;
// Unlock code: empty, or the four decimal digits of the code, thousands first.
extern std::vector<uint8_t> LockCode;

// Models whose feature byte carries the play-sound flag.
TAmpSubTypes PlaySoundAmpSubTypes();

QString AmpSubTypeName(TAmpSubType type);

// Applies a device-information reply (0x94) received from zone byte `zone`.
// True when the data was a device-information record.
bool ProcessDeviceInformation(uint8_t zone, const TCommandData& data);
// Applies an extended device-information reply (0xB9); true when it matched an
// amplifier of the list. `settings` (may be null) hears of lock changes and is
// asked for the network settings of an amplifier whose address changed.
bool ProcessExtDeviceInformation(const TCommandData& data, TTavexAmpSettings* settings);

QString AmplifierDescription(const TAmplifierInformation& info);

// Rules over one amplifier.
int AmplifierMaxZone(const TAmplifierInformation& info);
bool HasPreampOutputs(const TAmplifierInformation& info);
int AmplifierSourceCount(const TAmplifierInformation& info);
uint32_t AmplifierSourceMask(const TAmplifierInformation& info);
int AmplifierPresetCount(const TAmplifierInformation& info);
int AmplifierMaxLabelLength(const TAmplifierInformation& info);
int IRRoutingInputCount(const TAmplifierInformation& info);
int IRRoutingOutputCount(const TAmplifierInformation& info);

// Aggregates over the amplifiers that serve a zone.
TAmpSubTypes ZoneAmpSubTypes(int zone);
TAmpSubTypes AllAmpSubTypes();
TZoneSet AllAmplifierZones();
bool ZoneHasPreampOutputs(int zone);
uint32_t ZoneSourceMask(int zone);
int ZonePresetCount(int zone);
int ZoneMaxLabelLength(int zone);
int ZoneSourceGainCount(int zone);
bool ZoneHasAudioDelay(int zone);
bool ZoneHasGain(int zone);
