/*
 * Holds the program's single settings model and routes bus traffic through it. Received packets
 * are checked, decoded by every zone or by one zone's preset settings and labels, then handled
 * again for the global settings they carry. Outgoing commands all pass through SendAmpCommand,
 * which checks zone and byte ranges before handing the encoded packet to the send event. Presets,
 * labels, groups and units are created on first request and freed by Clear. Setters report through
 * NotifySettingChange, which fires once per zone and marks global settings available; page preset
 * 2 and source gains are sent only once available, and a staging model emits nothing.
 */
#include "ampcontrol/settings/TavexAmpSettings.h"

#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"

#include <algorithm>

// Set by the lifetime object below during static initialization and set back to null when that
// object is destroyed.
TTavexAmpSettings* AmpSettings = nullptr;

namespace {

// The model lives from the start of the program to its end.
struct AmpSettingsLifetime {
    AmpSettingsLifetime() {
        Amplifiers.clear();
        AmpSettings = new TTavexAmpSettings();
    }
    // The pointer is nulled after the delete, so code still running during shutdown finds no model
    // rather than a freed one.
    ~AmpSettingsLifetime() {
        delete AmpSettings;
        AmpSettings = nullptr;
        Amplifiers.clear();
        LockCode.clear();
    }
};
AmpSettingsLifetime gLifetime;

} // namespace

TTavexAmpSettings::TTavexAmpSettings(QObject* parent) : QObject(parent) {}

// A staging model has no QObject parent, and mStaging makes FireZoneSettingChange and
// FireUnitSettingChange emit nothing.
TTavexAmpSettings::TTavexAmpSettings(StagingTag) : mStaging(true) {}

TTavexAmpSettings::~TTavexAmpSettings() {
    // Member objects are created with a pointer back to this model; Clear frees them while the
    // model is still whole.
    Clear();
}

platform::TRegistryKey& TTavexAmpSettings::LabelCache() {
    // Opened under the current user's scope on the first call; every later call returns the same
    // open key.
    if (!mLabelCache)
        mLabelCache = std::make_unique<platform::TRegistryKey>(platform::RegistryScope::CurrentUser,
                                                               QStringLiteral("\\SOFTWARE\\Tavex\\ZCS"));
    return *mLabelCache;
}

void TTavexAmpSettings::Clear() {
    for (auto& p : mZoneLabels)
        p.reset();
    for (auto& p : mZoneGroups)
        p.reset();
    for (auto& p : mPresetSettings)
        p.reset();
    // Gains and clips are reset directly, with no change reports, so subscribers are not told of
    // this reset.
    for (int s = 0; s < SourceUnknown; ++s) {
        mSourceGains[s] = 0;
        mSourceClips[s] = false;
    }
    mUnitSettings.clear();
    // With availability empty, SendSetting sends no page preset 2 or source gain until each is set
    // or received again; preset mode is sent regardless.
    mAvailableSettings.reset();
}

void TTavexAmpSettings::Disconnect() {
    // Going through SetSourceClip means only sources whose clip was set report a change.
    for (int s = 0; s < SourceCount; ++s)
        SetSourceClip(static_cast<TSource>(s), false);
}

// --- members ----------------------------------------------------------------

TPresetSettings* TTavexAmpSettings::GetPresetSettings(TPreset preset) {
    // std::array::at raises std::out_of_range for a preset outside 0..15 instead of creating
    // anything.
    auto& p = mPresetSettings.at(static_cast<size_t>(preset));
    if (!p) p = std::make_unique<TPresetSettings>(this, preset);
    return p.get();
}

TZoneSettings* TTavexAmpSettings::GetPresetZoneSettings(TPreset preset, int zone) {
    return GetPresetSettings(preset)->ZoneSettingsOf(zone);
}

TZoneLabels* TTavexAmpSettings::GetZoneLabels(int zone) {
    // Same lazy creation for zones 0..95; any other index raises std::out_of_range.
    auto& p = mZoneLabels.at(static_cast<size_t>(zone));
    if (!p) p = std::make_unique<TZoneLabels>(this, zone);
    return p.get();
}

TZoneGroup* TTavexAmpSettings::GetZoneGroup(int index) {
    auto& p = mZoneGroups.at(static_cast<size_t>(index));
    if (!p) p = std::make_unique<TZoneGroup>(this);
    return p.get();
}

TUnitSettings* TTavexAmpSettings::FindUnitSettings(quint16 unitId) const {
    // Linear search in creation order; ids stay unique because GetUnitSettings appends only after
    // this search fails.
    for (const auto& u : mUnitSettings)
        if (u->mUnitID == unitId) return u.get();
    return nullptr;
}

TUnitSettings* TTavexAmpSettings::GetUnitSettings(quint16 unitId) {
    if (TUnitSettings* u = FindUnitSettings(unitId)) return u;
    mUnitSettings.push_back(std::make_unique<TUnitSettings>(this, unitId));
    return mUnitSettings.back().get();
}

TZoneGroup* TTavexAmpSettings::FindZoneGroup(int zone) {
    // Zone -1 asks for a free group. Example: groups 0 and 1 hold zones and group 2 is empty, so
    // FindZoneGroup(-1) returns group 2. The scan creates each group it passes through
    // GetZoneGroup.
    if (zone < -1 || zone > 95) return nullptr;
    for (int i = 0; i < ZoneGroupCount; ++i) {
        TZoneGroup* g = GetZoneGroup(i);
        if (zone >= 0 ? g->mZones.Contains(zone) : g->mZones.IsEmpty()) return g;
    }
    return nullptr;
}

int TTavexAmpSettings::GetSourceGain(TSource source) const {
    // Sources past the array read as gain 0 instead of indexing outside it.
    return source < SourceCount ? mSourceGains[source] : 0;
}

bool TTavexAmpSettings::GetSourceClip(TSource source) const {
    return source < SourceCount ? mSourceClips[source] : false;
}

bool TTavexAmpSettings::GetPartyModeSelect() {
    return GetCurrentPresetSettings()->mPartyModeSelect;
}

// --- setters ----------------------------------------------------------------

void TTavexAmpSettings::SetPresetMode(TPreset presetMode) {
    // Reported even when the value is unchanged; of these setters only SetSourceClip drops
    // repeats.
    mPresetMode = presetMode;
    NotifySettingChange(PresetModeSetting);
}

void TTavexAmpSettings::SetPresetStatus(TPreset presetStatus) {
    mPresetStatus = presetStatus;
    NotifySettingChange(PresetStatusSetting);
}

void TTavexAmpSettings::SetPagePreset2(TPreset preset) {
    mPagePreset2 = preset;
    NotifySettingChange(PresetPagePreset2Setting);
}

void TTavexAmpSettings::SetSourceGain(TSource source, int gain) {
    if (source >= SourceCount) return;
    mSourceGains[source] = gain;
    NotifySettingChange(GainSettingOfSource(source));
}

void TTavexAmpSettings::SetSourceClip(TSource source, bool clip) {
    // An unchanged clip state fires nothing, so a repeated clip notification stays silent.
    if (source >= SourceCount || mSourceClips[source] == clip) return;
    mSourceClips[source] = clip;
    NotifySettingChange(SourceClipState);
}

void TTavexAmpSettings::SetPartyModeSelect(bool value) {
    // Goes to the preset selected by mPresetMode at the time of the call.
    GetCurrentPresetSettings()->SetPartyModeSelection(value);
}

// --- reporting --------------------------------------------------------------

void TTavexAmpSettings::NotifySettingChange(TSetting setting) {
    // Example: one gain change emits 96 ZoneSettingChange signals, one for each zone 0 to 95.
    for (int z = 0; z < ZoneCount; ++z)
        FireZoneSettingChange(setting, z);
    // SendSetting tests this availability, so a global setting becomes sendable once it has been
    // reported here.
    if (IsGlobalSetting(setting)) mAvailableSettings.set(setting);
}

void TTavexAmpSettings::FireZoneSettingChange(TSetting setting, int zone) {
    if (!mStaging) emit ZoneSettingChange(setting, zone);
}

void TTavexAmpSettings::FireUnitSettingChange(TUnitSetting setting, quint16 unitId) {
    if (!mStaging) emit UnitSettingChange(setting, unitId);
}

// --- commands ---------------------------------------------------------------

void TTavexAmpSettings::SendAmpCommand(uint8_t command, int zone, bool preamp, const TCommandData& data) {
    // Without a bound send event every command is dropped silently.
    if (!mSendCommandEvent) return;
    if (zone < -1 || zone > 95) return;
    const bool pagePreset = mPresetMode == PresetPagePreset;
    // Zone 95 with the page-preset mark codes as 0xFF, the all-zones byte: a
    // command for one zone must never reach every zone.
    if (zone == 95 && pagePreset) {
        platform::OutputDebugString(
            QStringLiteral("Command 0x%1 for zone 95 in the page preset cannot be addressed; not sent")
                .arg(command, 2, 16, QLatin1Char('0')));
        return;
    }
    // Values from -128 to 255 pass, so signed gains and unsigned bytes can share one data vector.
    for (int v : data) {
        if (v < -128 || v > 255) {
            platform::OutputDebugString(
                QStringLiteral("Command 0x%1 with data value %2 out of range; not sent")
                    .arg(command, 2, 16, QLatin1Char('0'))
                    .arg(v));
            return;
        }
    }
    mSendCommandEvent(BuildCommandPacket(command, EncodeZone(zone, preamp, pagePreset), data));
}

void TTavexAmpSettings::SendSetting(TGlobalSetting setting) {
    if (setting == PresetModeSetting) {
        // Preset mode is sent whether or not it is marked available.
        SendAmpCommand(cmdPresetSelectStatus, -1, false, TCommandData{mPresetMode, 0xFF});
    } else if (setting == PresetPagePreset2Setting) {
        if (mAvailableSettings.test(setting))
            SendAmpCommand(cmdPagePreset2, -1, false, TCommandData{mPagePreset2});
    } else if (setting >= SourceGainSetting1 && setting <= SourceGainSetting12) {
        if (!mAvailableSettings.test(setting)) return;
        const TSource source = SourceOfGainSetting(setting);
        const int gain = mSourceGains[source];
        // Received gains come through SignedByte and so lie in -128..127; a gain set outside that
        // range is logged and not sent.
        if (gain < -128 || gain > 127) {
            platform::OutputDebugString(QStringLiteral("Source gain %1 out of range; not sent").arg(gain));
            return;
        }
        SendAmpCommand(cmdSourceGain, -1, false, TCommandData{source, gain});
    }
}

void TTavexAmpSettings::RequestSetting(TGlobalSetting setting) {
    // Only party mode configuration can be requested here; every other setting is ignored.
    if (setting == PartyModeConfigSetting) SendAmpCommand(cmdPartyModeConfig, -1, false, TCommandData{});
}

void TTavexAmpSettings::ProcessCommand(uint8_t command, uint8_t zone, const TCommandData& data) {
    // Processing switched off drops every packet before any decoding.
    if (!mEnableCommandProcessing) return;
    // Every value of a packet is one byte; anything else did not come from the bus.
    for (int v : data)
        if (v < 0 || v > 255) return;
    const int n = static_cast<int>(data.size());

    // Zone 0xFF reaches every zone: each zone's settings in the selected preset, its labels and
    // every known unit decode the packet, with both flags set.
    if (zone == 0xFF) {
        for (int z = 0; z < ZoneCount; ++z) {
            GetZoneSettings(z)->ProcessCommand(command, true, true, data);
            GetZoneLabels(z)->ProcessCommand(command, true, true, data);
        }
        // Copy the list: a subscriber may create units while one decodes.
        std::vector<TUnitSettings*> units;
        // Creating a unit pushes into mUnitSettings and can reallocate it, which would break a
        // range-for over the vector itself.
        for (const auto& u : mUnitSettings)
            units.push_back(u.get());
        for (TUnitSettings* u : units)
            u->ProcessCommand(command, true, true, data);
    } else {
        const bool preampFlag = IsPreampZone(zone);
        const bool pageFlag = IsPagePresetZone(zone);
        const int z = GetDecodedZone(zone);
        if (z >= 0 && z < ZoneCount) {
            // Packets marked for the page preset go to that preset's zone settings whatever preset
            // is selected; the rest go to the selected preset.
            const TPreset target = pageFlag ? PresetPagePreset : mPresetMode;
            GetPresetZoneSettings(target, z)->ProcessCommand(command, !preampFlag, preampFlag, data);
            GetZoneLabels(z)->ProcessCommand(command, !preampFlag, preampFlag, data);
            // The first byte packs its top three bits and its low five bits; example: 0x45 gives 2
            // and 5. The keypress goes to the selected preset even when the packet targeted the
            // page preset.
            if (command == cmdReportMacroKey && n >= 1)
                GetCurrentPresetSettings()->AddMacroKeypress(z, preampFlag, data[0] >> 5, data[0] & 0x1F,
                                                             false);
        }
    }

    // This global handling runs after the zone decoding above, for broadcast and addressed packets
    // alike.
    switch (command) {
    case cmdPresetParams:
        // The first byte names the preset; values above 15 are ignored.
        if (n >= 1 && data[0] <= 15)
            GetPresetSettings(static_cast<TPreset>(data[0]))->ProcessPresetBlock(data);
        break;
    case cmdPresetSelectStatus:
        if (n >= 1) {
            // Bit 7 set leaves the mode alone. Otherwise low five bits of 16 select page preset 2
            // and any other value selects the preset in the low four bits: 0x03 and 0x13 select
            // preset 3, 0x10 selects mPagePreset2, 0x83 changes nothing.
            if ((data[0] & 0x80) == 0)
                SetPresetMode((data[0] & 0x1F) == 16 ? mPagePreset2 : static_cast<TPreset>(data[0] & 0x0F));
            // The status is reported only when it differs and names a preset 0..15.
            if (n >= 2 && data[1] != mPresetStatus && data[1] <= 15)
                SetPresetStatus(static_cast<TPreset>(data[1]));
        }
        break;
    case cmdPresetName:
        if (n >= 1 && data[0] <= 15)
            GetPresetSettings(static_cast<TPreset>(data[0]))->SetPresetLabel(BytesToLabel(1, n - 1, data));
        break;
    case cmdLinkZones: // linked zones
        if (n >= 2) ProcessLinkZoneCommand(data);
        break;
    case cmdSourceGain:
        // Example: data {2, 0xF6} sets source 2's gain to -10.
        if (n >= 2 && data[0] <= 11) SetSourceGain(static_cast<TSource>(data[0]), SignedByte(data[1]));
        break;
    case cmdPagePreset2:
        // 0 is not accepted as page preset 2.
        if (n >= 1 && data[0] >= 1 && data[0] <= 15) SetPagePreset2(static_cast<TPreset>(data[0]));
        break;
    case cmdClipNotification:
        // First byte 1 sets the clip and 2 clears it; the second byte names the source.
        if (n >= 2 && (data[0] == 1 || data[0] == 2) && data[1] < SourceCount)
            SetSourceClip(static_cast<TSource>(data[1]), data[0] == 1);
        break;
    case cmdPartyModeSelect:
        if (n >= 1) SetPartyModeSelect(data[0] == 1);
        break;
    default:
        break;
    }
}

void TTavexAmpSettings::ProcessLinkZoneCommand(const TCommandData& data) {
    const int n = static_cast<int>(data.size());
    if (n < 1) return;
    const int flags = data[0];
    // With bit 7 of the flags set, four more bytes precede the zone list, which then starts at
    // index 5; otherwise it starts at 1.
    const int start = (flags & 0x80) ? 5 : 1;
    // Each zone once: a zone the list repeats is still one member.
    std::vector<int> zones;
    // Example: data {0x03, 4, 7, 4, 200} gives zones 4 and 7; 200 is no zone and the second 4 is a
    // repeat.
    for (int i = start; i < n; ++i)
        if (data[i] <= 95 && std::find(zones.begin(), zones.end(), data[i]) == zones.end()) zones.push_back(data[i]);
    for (int z : zones) {
        // Each listed zone first leaves its old group, so it never sits in two groups, and a group
        // emptied here can be reused just below.
        if (TZoneGroup* g = FindZoneGroup(z)) g->RemoveZone(z);
        GetZoneSettings(z)->mAvailableSettings.set(ZoneLinkSetting);
    }
    // A group needs two zones; a list with only one valid zone forms none.
    if (zones.size() >= 2) {
        // Without a free group the listed zones stay out of every group.
        TZoneGroup* g = FindZoneGroup(-1);
        if (!g) return;
        // Flag bits 0, 1 and 2 link source, volume and standby; in the example above 0x03 links
        // source and volume but not standby.
        g->SetLinkSource((flags & 0x01) != 0);
        g->SetLinkVolume((flags & 0x02) != 0);
        g->SetLinkStandby((flags & 0x04) != 0);
        for (int z : zones)
            g->AddZone(z);
    }
}
