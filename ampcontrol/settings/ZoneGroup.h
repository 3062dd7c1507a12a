#pragma once
// A group of linked zones: a change of source, volume or standby in one member
// is made in the others too.
#include "ampcontrol/settings/SettingTypes.h"

#include <pugixml.hpp>

class TTavexAmpSettings;

class TZoneGroup {
public:
    explicit TZoneGroup(TTavexAmpSettings* root) : mRoot(root) {}

    // With sync the members are brought into line with the first member; the
    // file load passes false so that it stores exactly what the file holds.
    void SetLinkSource(bool value, bool sync = true);
    void SetLinkVolume(bool value, bool sync = true);
    void SetLinkStandby(bool value, bool sync = true);
    void AddZone(int newZone, bool sync = true);
    void RemoveZone(int zone, bool sync = true);
    void SetZones(const TZoneSet& zones, bool sync = true);
    int ZoneCount() const { return static_cast<int>(mZones.Count()); }

    // Apply one value to every member of the current preset and report it.
    void SetSource(TSource newSource);
    void SetIntegerSetting(TZoneSetting setting, int value);
    void SetBooleanSetting(TZoneSetting setting, bool value);

    void Save(pugi::xml_node parent) const;
    void Load(pugi::xml_node parent);

    void SetRoot(TTavexAmpSettings* root) { mRoot = root; }

    bool mLinkSource = true;
    bool mLinkVolume = false;
    bool mLinkStandby = false;
    TZoneSet mZones;

private:
    void Synchronise(const TZoneSet& zones);
    void ReportLinks(const TZoneSet& zones);

    TTavexAmpSettings* mRoot;
};
