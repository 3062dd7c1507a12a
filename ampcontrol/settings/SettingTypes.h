#pragma once
// Vocabulary of the amplifier settings model: every setting it mirrors, the
// sets of settings, days and macro items.
#include "devlink/TavexGlobal.h"

#include <bitset>
#include <cstdint>

// All settings of the model. The ranges name the owner of each setting:
// 0..16 the model root, 17..39 the zone settings, 40..53 the zone labels,
// 54..67 the presets, 68..72 the units.
enum TSetting : uint8_t {
    PresetModeSetting = 0,
    PresetStatusSetting = 1,
    PresetPagePreset2Setting = 2,
    SourceGainSetting1 = 3,
    SourceGainSetting2,
    SourceGainSetting3,
    SourceGainSetting4,
    SourceGainSetting5,
    SourceGainSetting6,
    SourceGainSetting7,
    SourceGainSetting8,
    SourceGainSetting9,
    SourceGainSetting10,
    SourceGainSetting11,
    SourceGainSetting12 = 14,
    SourceClipState = 15,
    PartyModeConfigSetting = 16,

    ZoneLinkSetting = 17,
    IndependentSetting = 18,
    TrackOffsetSetting = 19,
    SourceSetting = 20,
    BassSetting = 21,
    TrebleSetting = 22,
    GainSetting = 23,
    BalanceAmpSetting = 24,
    BalancePreampSetting = 25,
    VolumeAmpSetting = 26,
    VolumePreampSetting = 27,
    MaxVolumeAmpSetting = 28,
    MaxVolumePreampSetting = 29,
    LoudnessSetting = 30,
    PreampDrivesAmpOnSetting = 31,
    PlaySoundSetting = 32,
    StandbyOnAmpSetting = 33,
    StandbyOnPreampSetting = 34,
    MuteAmpSetting = 35,
    MutePreampSetting = 36,
    AudioDelaySetting = 37,
    LockedSetting = 38,
    ExtDeviceInfoSetting = 39,

    LabelAmpSetting = 40,
    LabelPreampSetting = 41,
    SourceLabelSetting1 = 42,
    SourceLabelSetting2,
    SourceLabelSetting3,
    SourceLabelSetting4,
    SourceLabelSetting5,
    SourceLabelSetting6,
    SourceLabelSetting7,
    SourceLabelSetting8,
    SourceLabelSetting9,
    SourceLabelSetting10,
    SourceLabelSetting11,
    SourceLabelSetting12 = 53,

    PresetLabelSetting = 54,
    PresetMacroSetting = 55,
    PresetMacroEnableSetting = 56,
    PresetAlarmEnableSetting = 57,
    PresetAlarmTimeSetting = 58,
    PresetAlarmDaysSetting = 59,
    PresetEnabledZonesAmpSetting = 60,
    PresetEnabledZonesPreampSetting = 61,
    PresetDNDSetting = 62,
    PresetPlaySoundOnContactClosureSetting = 63,
    PresetEnableSoundOnCommandSetting = 64,
    PresetSoundSelectionSetting = 65,
    PresetEnableSoundLoopingSetting = 66,
    PartyModeSelectSetting = 67,

    ZoneAssignmentsSetting = 68,
    IRRoutingSetting = 69,
    NetworkSetting = 70,
    MediaServersSetting = 71,
    UserAccountsSetting = 72,
};

constexpr int SettingCount = 73;

// The subranges keep the names of the owners; the value range is checked by
// the Is...Setting helpers where it matters.
using TGlobalSetting = TSetting;
using TZoneSetting = TSetting;
using TZoneLabelSetting = TSetting;
using TPresetSetting = TSetting;
using TUnitSetting = TSetting;

constexpr bool IsGlobalSetting(int s) {
    return s >= PresetModeSetting && s <= PartyModeConfigSetting;
}
constexpr bool IsZoneSetting(int s) {
    return s >= ZoneLinkSetting && s <= ExtDeviceInfoSetting;
}
constexpr bool IsZoneLabelSetting(int s) {
    return s >= LabelAmpSetting && s <= SourceLabelSetting12;
}
constexpr bool IsPresetSetting(int s) {
    return s >= PresetLabelSetting && s <= PartyModeSelectSetting;
}
constexpr bool IsUnitSetting(int s) {
    return s >= ZoneAssignmentsSetting && s <= UserAccountsSetting;
}

// One bit per setting. The zone labels also keep the bits 54 and 55 for the
// labels of the sources with ordinals 12 and 13.
using TSettingSet = std::bitset<80>;

// Alarm days, Sunday first.
enum TDay : uint8_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
using TDaySet = std::bitset<7>;

// One keypress of a preset's macro.
struct TMacroItem {
    int Zone = 0;
    bool PreampZone = false;
    int Key = 0;
    int Repeats = 0;
    bool operator==(const TMacroItem&) const = default;
};

// Which of the amplifier's four preset sounds.
using TSoundSelection = int;
