#pragma once
// Audio settings of one zone within one preset.
#include "ampcontrol/settings/SettingTypes.h"

#include <pugixml.hpp>

class TTavexAmpSettings;
class TZoneGroup;

class TZoneSettings {
public:
    TZoneSettings(TTavexAmpSettings* root, TPreset presetMode, int zone);

    // Reports every zone setting for the zone, changing no availability.
    void Refresh();

    void SetSource(TSource source);
    void SetIntegerSetting(TZoneSetting setting, int value);
    void SetBooleanSetting(TZoneSetting setting, bool value);

    bool GetLocked() const;
    void SetLocked(bool value);

    bool IsSourceLinked() const;
    bool IsVolumeLinked() const;
    bool IsStandbyLinked() const;
    bool IsSourceLinked(int toZone) const;
    bool IsVolumeLinked(int toZone) const;
    bool IsStandbyLinked(int toZone) const;

    // Reports one setting for this zone and marks it available.
    void NotifySetting(TZoneSetting setting);

    // Amp and Preamp say which outputs of the zone the packet addressed.
    void ProcessCommand(uint8_t command, bool amp, bool preamp, const TCommandData& data);
    void SendSetting(TZoneSetting setting);

    void Save(pugi::xml_node parent) const;
    // Reads the zone's elements exactly as saved: values are stored as they
    // stand, without the setters' side effects on other outputs or linked zones.
    void Load(pugi::xml_node parent);

    void SetRoot(TTavexAmpSettings* root) { mRoot = root; }

    int mZone;
    TPreset mPresetMode;
    TSource mSource = static_cast<TSource>(0);
    int mVolumeAmp = 0;
    int mMaxVolumeAmp = 160;
    int mVolumePreamp = 0;
    int mMaxVolumePreamp = 160;
    int mBalanceAmp = 0;
    int mBalancePreamp = 0;
    int mBass = 0;
    int mTreble = 0;
    int mGain = 0;
    bool mMuteAmp = false;
    bool mMutePreamp = false;
    bool mLoudness = false;
    bool mStandbyOnAmp = false;
    bool mStandbyOnPreamp = false;
    int mTrackOffset = 0;
    bool mIndependent = false;
    bool mPreampDrivesAmpOn = false;
    bool mPlaySound = false;
    int mAudioDelay = 0;
    TSettingSet mAvailableSettings;

private:
    friend class TZoneGroup;
    TZoneGroup* Group() const;
    void ProcessStandby(int value, bool amp, bool preamp);
    void SendByte(uint8_t command, bool preamp, int value, bool isSigned);
    void StoreLoaded(TZoneSetting setting);

    TTavexAmpSettings* mRoot;
};
