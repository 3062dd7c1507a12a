/*
 * Keeps a group of up to 96 zones (numbers 0 to 95) whose source, volume or standby may be linked,
 * and makes sure a zone belongs to at most one group through the root's FindZoneGroup. Every
 * change to the group's membership or its link flags ends in one of two steps. Synchronise copies
 * the first member's values in the current preset to the other members and reports the link
 * setting. ReportLinks only reports the link setting. A group left with a single member is
 * emptied, so a stored group always has zero or at least two zones.
 */
#include "ampcontrol/settings/ZoneGroup.h"

#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"

// An unchanged flag returns early, so nothing is reported or synchronised.
void TZoneGroup::SetLinkSource(bool value, bool sync) {
    if (value == mLinkSource) return;
    mLinkSource = value;
    sync ? Synchronise(mZones) : ReportLinks(mZones);
}

void TZoneGroup::SetLinkVolume(bool value, bool sync) {
    if (value == mLinkVolume) return;
    mLinkVolume = value;
    sync ? Synchronise(mZones) : ReportLinks(mZones);
}

void TZoneGroup::SetLinkStandby(bool value, bool sync) {
    if (value == mLinkStandby) return;
    mLinkStandby = value;
    sync ? Synchronise(mZones) : ReportLinks(mZones);
}

void TZoneGroup::AddZone(int newZone, bool sync) {
    // A zone that is out of range or already a member is ignored; a zone taken from another group
    // is first removed there with the same sync choice.
    if (newZone < 0 || newZone > 95 || mZones.Contains(newZone)) return;
    if (TZoneGroup* old = mRoot->FindZoneGroup(newZone)) old->RemoveZone(newZone, sync);
    mZones.Include(newZone);
    sync ? Synchronise(mZones) : ReportLinks(mZones);
}

void TZoneGroup::RemoveZone(int zone, bool sync) {
    if (zone < 0 || zone > 95 || !mZones.Contains(zone)) return;
    const TZoneSet previous = mZones;
    mZones.Exclude(zone);
    // A group of one is dissolved: with {3, 5}, removing 5 leaves {3}, which is cleared.
    if (mZones.Count() == 1) mZones.Clear();
    // The set held before the call is used, so the removed zone and any dissolved partner are
    // reported too.
    sync ? Synchronise(previous) : ReportLinks(previous);
}

void TZoneGroup::SetZones(const TZoneSet& zones, bool sync) {
    // An identical set returns early, so nothing is reported.
    if (zones == mZones) return;
    const TZoneSet previous = mZones;
    for (int z = 0; z <= 95; ++z) {
        if (!zones.Contains(z)) continue;
        if (TZoneGroup* g = mRoot->FindZoneGroup(z)) {
            // A zone already in this group is taken out of mZones directly rather than through
            // RemoveZone, so no report is made halfway through the loop.
            if (g == this) {
                mZones.Exclude(z);
                if (mZones.Count() == 1) mZones.Clear();
            } else {
                g->RemoveZone(z, sync);
            }
        }
    }
    // The new set replaces the old one whole; only the members held before the call are reported
    // or synchronised.
    mZones = zones;
    if (mZones.Count() == 1) mZones.Clear();
    sync ? Synchronise(previous) : ReportLinks(previous);
}

void TZoneGroup::ReportLinks(const TZoneSet& zones) {
    for (int z = 0; z <= 95; ++z)
        if (zones.Contains(z)) mRoot->FireZoneSettingChange(ZoneLinkSetting, z);
}

// The leader is the lowest-numbered zone in the set. For {2, 7, 9} with volume linked, zones 7 and
// 9 take zone 2's volumes, mutes and independence. Every zone, the leader included, is reported.
void TZoneGroup::Synchronise(const TZoneSet& zones) {
    TZoneSettings* leader = nullptr;
    for (int z = 0; z <= 95; ++z) {
        if (!zones.Contains(z)) continue;
        mRoot->FireZoneSettingChange(ZoneLinkSetting, z);
        TZoneSettings* zs = mRoot->GetPresetZoneSettings(mRoot->mPresetMode, z);
        if (!leader) {
            leader = zs;
            continue;
        }
        // The members' own setters are used here, so each copied value is reported for the member
        // it is written to.
        if (mLinkSource) zs->SetSource(leader->mSource);
        if (mLinkVolume) {
            zs->SetBooleanSetting(IndependentSetting, leader->mIndependent);
            zs->SetIntegerSetting(VolumeAmpSetting, leader->mVolumeAmp);
            zs->SetIntegerSetting(VolumePreampSetting, leader->mVolumePreamp);
            zs->SetBooleanSetting(MuteAmpSetting, leader->mMuteAmp);
            zs->SetBooleanSetting(MutePreampSetting, leader->mMutePreamp);
        }
        if (mLinkStandby) {
            zs->SetBooleanSetting(StandbyOnAmpSetting, leader->mStandbyOnAmp);
            zs->SetBooleanSetting(StandbyOnPreampSetting, leader->mStandbyOnPreamp);
        }
    }
}

// Unlike Synchronise, the field is written directly and reported once per member, without calling
// any member setter.
void TZoneGroup::SetSource(TSource newSource) {
    for (int z = 0; z <= 95; ++z) {
        if (!mZones.Contains(z)) continue;
        TZoneSettings* zs = mRoot->GetPresetZoneSettings(mRoot->mPresetMode, z);
        zs->mSource = newSource;
        zs->NotifySetting(SourceSetting);
    }
}

void TZoneGroup::SetIntegerSetting(TZoneSetting setting, int value) {
    for (int z = 0; z <= 95; ++z) {
        if (!mZones.Contains(z)) continue;
        TZoneSettings* zs = mRoot->GetPresetZoneSettings(mRoot->mPresetMode, z);
        // Only these three settings are stored; any other setting is still reported for every
        // member but changes nothing.
        switch (setting) {
        case TrackOffsetSetting:
            zs->mTrackOffset = value;
            break;
        case VolumeAmpSetting:
            zs->mVolumeAmp = value;
            break;
        case VolumePreampSetting:
            zs->mVolumePreamp = value;
            break;
        default:
            break;
        }
        zs->NotifySetting(setting);
    }
}

void TZoneGroup::SetBooleanSetting(TZoneSetting setting, bool value) {
    for (int z = 0; z <= 95; ++z) {
        if (!mZones.Contains(z)) continue;
        TZoneSettings* zs = mRoot->GetPresetZoneSettings(mRoot->mPresetMode, z);
        // Settings not listed are reported for every member without being stored.
        switch (setting) {
        case IndependentSetting:
            zs->mIndependent = value;
            break;
        case StandbyOnAmpSetting:
            zs->mStandbyOnAmp = value;
            break;
        case StandbyOnPreampSetting:
            zs->mStandbyOnPreamp = value;
            break;
        case MuteAmpSetting:
            zs->mMuteAmp = value;
            break;
        case MutePreampSetting:
            zs->mMutePreamp = value;
            break;
        default:
            break;
        }
        zs->NotifySetting(setting);
    }
}

// The link flags are written as booleans and the members as text from ZoneSetToText.
void TZoneGroup::Save(pugi::xml_node parent) const {
    AddBooleanElement(parent, "source_link", mLinkSource);
    AddBooleanElement(parent, "volume_link", mLinkVolume);
    AddBooleanElement(parent, "standby_link", mLinkStandby);
    AddTextElement(parent, "zones", ZoneSetToText(mZones));
}

void TZoneGroup::Load(pugi::xml_node parent) {
    // The members are stored as the file holds them; each preset's zone
    // settings come from the file, not from the group's leader.
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        // Comments, text and other non-element nodes are skipped, and unknown names are ignored.
        if (e.type() != pugi::node_element) continue;
        const QString name = NodeName(e);
        const QString text = ElementText(e);
        // A flag missing from the file keeps its current value.
        if (name == QLatin1String("source_link"))
            SetLinkSource(TextToBool(text), false);
        else if (name == QLatin1String("volume_link"))
            SetLinkVolume(TextToBool(text), false);
        else if (name == QLatin1String("standby_link"))
            SetLinkStandby(TextToBool(text), false);
        else if (name == QLatin1String("zones"))
            SetZones(TextToZoneSet(text), false);
    }
}
