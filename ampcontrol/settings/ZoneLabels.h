#pragma once
// Names one zone shows: a label per output and a short and a long label per
// source, mirrored from the amplifiers and cached per user.
#include "ampcontrol/settings/SettingTypes.h"

#include <QString>
#include <array>
#include <pugixml.hpp>

class TTavexAmpSettings;

// Label setting of a source: 42 + its ordinal.
inline TSetting LabelSettingOfSource(TSource source) {
    return static_cast<TSetting>(42 + static_cast<int>(source));
}
inline int SourceOfLabelSetting(TSetting setting) {
    return static_cast<int>(setting) - 42;
}

class TZoneLabels {
public:
    // Reads the zone's cached labels; they are shown but not available.
    TZoneLabels(TTavexAmpSettings* root, int zone);

    // Writes every cached value of the zone from the fields.
    void SaveLabels() const;

    void SetLabelAmp(const QString& label);
    void SetLabelPreamp(const QString& label);
    void SetSourceLabels(TSource source, const QString& shortLabel, const QString& label, bool labelOptional);

    QString GetShortSourceLabel(TSource source) const;
    QString GetSourceLabel(TSource source) const;

    void NotifyLabelSetting(TSetting setting);

    void ProcessCommand(uint8_t command, bool amp, bool preamp, const TCommandData& data);
    void SendSetting(TZoneLabelSetting setting);

    void Save(pugi::xml_node parent) const;
    // Stores the labels exactly as the file holds them, whether or not an
    // amplifier that stores labels is known yet.
    void Load(pugi::xml_node parent);

    void SetRoot(TTavexAmpSettings* root) { mRoot = root; }

    int mZone;
    QString mLabelAmp;
    QString mLabelPreamp;
    TSourceLabels mSourceLabels;
    TSourceLabels mShortSourceLabels;
    TSettingSet mAvailableSettings;

private:
    void SetZoneLabel(QString& stored, TSetting setting, const QString& label);
    TTavexAmpSettings* mRoot;
};
