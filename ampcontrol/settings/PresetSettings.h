#pragma once
// One of the amplifier's sixteen presets: its parameters and the settings of
// every zone in it.
#include "ampcontrol/settings/SettingTypes.h"

#include <QString>
#include <QTime>
#include <array>
#include <memory>
#include <pugixml.hpp>
#include <vector>

class TTavexAmpSettings;
class TZoneSettings;

class TPresetSettings {
public:
    TPresetSettings(TTavexAmpSettings* root, TPreset presetMode);
    ~TPresetSettings();
    TPresetSettings(const TPresetSettings&) = delete;
    TPresetSettings& operator=(const TPresetSettings&) = delete;

    TZoneSettings* ZoneSettingsOf(int zone);
    // The zone's settings when they were created, else null.
    TZoneSettings* ExistingZoneSettings(int zone) const;

    void SetPresetLabel(const QString& label);
    void SetAlarmEnable(bool value);
    void SetAlarmTime(const QTime& time);
    void SetAlarmDays(const TDaySet& days);
    void SetEnabledZonesAmp(const TZoneSet& zones);
    void SetEnabledZonesPreamp(const TZoneSet& zones);
    void SetDNDTimeFrom(const QTime& time);
    void SetDNDTimeTo(const QTime& time);
    void SetDNDSubstitutePreset(TPreset preset);
    void SetPlaySoundOnContactClosure(bool value);
    void SetEnableSoundOnCommand(bool value);
    void SetEnableSoundLooping(bool value);
    void SetSoundSelection(TSoundSelection value);
    void SetPartyModeSelection(bool value);

    void ClearMacro(bool update);
    void AddMacroKeypress(int zone, bool preampZone, int repeats, int key, bool newKeypress);
    int GetMacroCount() const { return static_cast<int>(mMacro.size()); }
    TMacroItem GetMacroItem(int index) const { return mMacro.at(static_cast<size_t>(index)); }

    // Reports a preset setting once per zone and marks it available.
    void NotifyPresetSetting(TPresetSetting setting);
    // Reports a setting of one of the preset's zones and marks it available.
    void NotifyZoneSetting(TSetting setting, int zone);

    void ProcessPresetBlock(const TCommandData& data);
    void SendSetting(TPresetSetting setting);

    void Save(pugi::xml_node parent) const;
    void Load(pugi::xml_node parent);

    void SetRoot(TTavexAmpSettings* root);

    QString mPresetLabel;
    std::vector<TMacroItem> mMacro;
    bool mAlarmEnable = false;
    QTime mAlarmTime{0, 0};
    TDaySet mAlarmDays;
    TZoneSet mEnabledZonesAmp;
    TZoneSet mEnabledZonesPreamp;
    QTime mDNDTime_from{0, 0};
    QTime mDNDTime_to{0, 0};
    TPreset mDNDSubstitutePreset = PresetDefault;
    bool mNewKeypresses = false;
    bool mPlaySoundOnContactClosure = true;
    bool mEnableSoundOnCommand = true;
    bool mEnableSoundLooping = false;
    TSoundSelection mSoundSelection = 0;
    TPreset mPresetMode;
    bool mPartyModeSelect = false;
    TSettingSet mAvailableSettings;
    // The file being read held this preset's contact-closure flag itself.
    bool mContactClosureLoaded = false;

private:
    TTavexAmpSettings* mRoot;
    std::array<std::unique_ptr<TZoneSettings>, 96> mZoneSettings;
};
