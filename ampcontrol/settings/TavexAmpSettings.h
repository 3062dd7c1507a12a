#pragma once
// The amplifier control program's mirror of every setting of the amplifiers on
// the bus: zone labels, zone groups, the sixteen presets with their zone
// settings, source gains and clip states, the preset selection and the unit
// settings. It decodes received packets into these objects, encodes changed
// settings into commands handed to one send event, tells subscribers of every
// change through its signals, and saves and loads the configuration file.
#include "ampcontrol/settings/SettingTypes.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace platform {
class TRegistryKey;
} // namespace platform

class TZoneSettings;
class TZoneLabels;
class TPresetSettings;
class TZoneGroup;
class TUnitSettings;

// Where encoded commands go; the main window that owns the link binds it.
using TSendCommandEvent = std::function<void(const TCommandPacket& Packet)>;

class TTavexAmpSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int ZoneCount = 96;
    static constexpr int ZoneGroupCount = 48;
    static constexpr int PresetCount = 16;

    explicit TTavexAmpSettings(QObject* parent = nullptr);
    ~TTavexAmpSettings() override;
    TTavexAmpSettings(const TTavexAmpSettings&) = delete;
    TTavexAmpSettings& operator=(const TTavexAmpSettings&) = delete;

    // Frees every member object and unit and empties the availability; keeps
    // preset mode, status, page preset 2, the send event and the subscriptions.
    void Clear();
    void Connect() {}
    // Clears every source's clip state (subscribers hear of each that was set).
    void Disconnect();

    // Member objects, created on first use.
    TPresetSettings* GetPresetSettings(TPreset preset);
    TPresetSettings* GetCurrentPresetSettings() { return GetPresetSettings(mPresetMode); }
    TZoneSettings* GetPresetZoneSettings(TPreset preset, int zone);
    TZoneSettings* GetZoneSettings(int zone) { return GetPresetZoneSettings(mPresetMode, zone); }
    TZoneLabels* GetZoneLabels(int zone);
    TZoneGroup* GetZoneGroup(int index);
    TUnitSettings* GetUnitSettings(quint16 unitId);
    // The unit with that id, or null (never creates one).
    TUnitSettings* FindUnitSettings(quint16 unitId) const;
    // Group of a zone 0..95, the first free group for -1, else null.
    TZoneGroup* FindZoneGroup(int zone);

    int GetSourceGain(TSource source) const;
    bool GetSourceClip(TSource source) const;
    bool GetPartyModeSelect();

    void SetPresetMode(TPreset presetMode);
    void SetPresetStatus(TPreset presetStatus);
    void SetPagePreset2(TPreset preset);
    void SetSourceGain(TSource source, int gain);
    void SetSourceClip(TSource source, bool clip);
    void SetPartyModeSelect(bool value);

    void SetSendCommandEvent(TSendCommandEvent event) { mSendCommandEvent = std::move(event); }

    // Decodes one received packet (not an echo of the program's own).
    void ProcessCommand(uint8_t command, uint8_t zone, const TCommandData& data);
    void ProcessCommand(const TCommandPacket& packet) {
        ProcessCommand(packet.Cmd, packet.Zone, packet.Data);
    }
    void ProcessLinkZoneCommand(const TCommandData& data);

    void SendSetting(TGlobalSetting setting);
    void RequestSetting(TGlobalSetting setting);
    // The one exit of every command of the model. Zone -1 means all zones.
    void SendAmpCommand(uint8_t command, int zone, bool preamp, const TCommandData& data);

    // Reports a global or preset setting once for each of the 96 zones.
    void NotifySettingChange(TSetting setting);
    void FireZoneSettingChange(TSetting setting, int zone);
    void FireUnitSettingChange(TUnitSetting setting, quint16 unitId);

    // The amplifier configuration file. FileSave raises ESettingsError when the
    // file cannot be written. FileOpen returns false after a reported error and
    // raises ESettingsError for a structural error; in both cases the model
    // stays as it was.
    bool FileSave(const QString& filename);
    bool FileOpen(const QString& filename);

    // A model that only collects a file being read: it keeps the user's label
    // cache untouched and reports nothing.
    bool IsStaging() const { return mStaging; }

    // The per-user cache of zone and source labels (\SOFTWARE\Tavex\ZCS). It
    // stays open with the model, so label reports write to memory and reach
    // the disk once the event loop runs or the model ends.
    platform::TRegistryKey& LabelCache();

    TPreset mPresetStatus = PresetDefault;
    TPreset mPresetMode = PresetDefault;
    TPreset mPagePreset2 = PresetPagePreset;
    std::array<int, SourceCount> mSourceGains{};
    std::array<bool, SourceCount> mSourceClips{};
    std::vector<std::unique_ptr<TUnitSettings>> mUnitSettings;
    TSendCommandEvent mSendCommandEvent;
    bool mEnableCommandProcessing = true;
    TSettingSet mAvailableSettings;

signals:
    // Every change of a zone, label, preset or global setting; global and
    // preset settings are reported once for each zone 0..95.
    void ZoneSettingChange(TSetting Setting, int Zone);
    void UnitSettingChange(TSetting Setting, quint16 UnitID);

private:
    struct StagingTag {};
    TTavexAmpSettings(StagingTag);

    void LoadDocument(const pugi::xml_document& doc);
    void TakeOver(TTavexAmpSettings& staged);
    void ReportLoaded();

    std::array<std::unique_ptr<TZoneLabels>, ZoneCount> mZoneLabels;
    std::array<std::unique_ptr<TZoneGroup>, ZoneGroupCount> mZoneGroups;
    std::array<std::unique_ptr<TPresetSettings>, PresetCount> mPresetSettings;
    bool mStaging = false;
    std::unique_ptr<platform::TRegistryKey> mLabelCache;
};

// The program's one settings model.
extern TTavexAmpSettings* AmpSettings;
