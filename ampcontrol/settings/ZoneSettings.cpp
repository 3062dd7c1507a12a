/*
 * Keeps one zone's audio settings for one preset in step with the amplifiers, the zone's link
 * group and the configuration file. The setters store a value and pass it to the zone's group when
 * the matching link is on. They then report it through NotifySetting, which also marks it
 * available. While the preamp output is not independent, the setters keep its volume, mute and
 * standby following the amp output. ProcessCommand decodes reply packets into those setters,
 * SendSetting encodes an available setting back into amplifier commands, and Save and Load write
 * and read the available settings as XML elements; the availability set gates both sending and
 * saving.
 */
#include "ampcontrol/settings/ZoneSettings.h"

#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "platform/DebugOutput.h"

#include <algorithm>

namespace {

// True for 0 to 255, the unsigned range a single command byte carries; SendByte checks unsigned
// values with it.
bool IsByte(int v) {
    return v >= 0 && v <= 255;
}

// A volume that follows the other output's by the track offset stays a
// volume byte: an offset the device reports can take it below 0 or above
// 255, which no command carries and the configuration file refuses.
int TrackedVolume(int Volume) {
    // Example: amp volume 250 with offset +10 gives 260 and is kept as 255; amp 5 with offset -20
    // gives -15 and is kept as 0.
    return std::clamp(Volume, 0, 255);
}

} // namespace

// The preset mode picks which preset's settings receive this zone's notifications; the zone's
// group is not stored but looked up on each use.
TZoneSettings::TZoneSettings(TTavexAmpSettings* root, TPreset presetMode, int zone)
    : mZone(zone), mPresetMode(presetMode), mRoot(root) {}

TZoneGroup* TZoneSettings::Group() const {
    // Looked up anew on each call, so once the zone has left its group this returns null and every
    // link test below reads false.
    return mRoot->FindZoneGroup(mZone);
}

void TZoneSettings::Refresh() {
    // Fires a change for every setting whose enum value lies from ZoneLinkSetting to
    // ExtDeviceInfoSetting, so the order of that enum decides what is reported; no stored value is
    // touched.
    for (int s = ZoneLinkSetting; s <= ExtDeviceInfoSetting; ++s)
        mRoot->FireZoneSettingChange(static_cast<TSetting>(s), mZone);
}

void TZoneSettings::NotifySetting(TZoneSetting setting) {
    // Goes through the preset given by mPresetMode; marking the setting available is what later
    // lets SendSetting send it and Save write it.
    mRoot->GetPresetSettings(mPresetMode)->NotifyZoneSetting(setting, mZone);
    mAvailableSettings.set(setting);
}

// --- setters ----------------------------------------------------------------

void TZoneSettings::SetSource(TSource source) {
    mSource = source;
    NotifySetting(SourceSetting);
    // Stored and reported first, then passed on to the group only when source linking is on.
    if (IsSourceLinked()) Group()->SetSource(source);
}

// Stores the value for the listed settings and reports every setting passed, so a setting not
// listed here is still reported and marked available without being stored.
void TZoneSettings::SetIntegerSetting(TZoneSetting setting, int value) {
    switch (setting) {
    case TrackOffsetSetting:
        // Only a changed offset moves the preamp volume, but a volume-linked group is told of the
        // offset even when it is unchanged.
        if (value != mTrackOffset) {
            mTrackOffset = value;
            // While the preamp tracks the amp, its volume is recomputed from the new offset: amp
            // 100 with offset -20 sets the preamp to 80, which is reported before the offset
            // itself.
            if (!mIndependent) SetIntegerSetting(VolumePreampSetting, TrackedVolume(mVolumeAmp + mTrackOffset));
        }
        if (IsVolumeLinked()) Group()->SetIntegerSetting(TrackOffsetSetting, value);
        break;
    case VolumeAmpSetting:
        mVolumeAmp = value;
        if (IsVolumeLinked()) Group()->SetIntegerSetting(setting, value);
        break;
    case VolumePreampSetting:
        mVolumePreamp = value;
        if (IsVolumeLinked()) Group()->SetIntegerSetting(setting, value);
        break;
    case BassSetting:
        mBass = value;
        break;
    case TrebleSetting:
        mTreble = value;
        break;
    case GainSetting:
        mGain = value;
        break;
    case BalanceAmpSetting:
        mBalanceAmp = value;
        break;
    case BalancePreampSetting:
        mBalancePreamp = value;
        break;
    case MaxVolumeAmpSetting:
        mMaxVolumeAmp = value;
        break;
    case MaxVolumePreampSetting:
        mMaxVolumePreamp = value;
        break;
    case AudioDelaySetting:
        mAudioDelay = value;
        break;
    default:
        break;
    }
    NotifySetting(setting);
}

void TZoneSettings::SetBooleanSetting(TZoneSetting setting, bool value) {
    switch (setting) {
    case IndependentSetting:
        // Only a change takes effect; when tracking is switched back on, the preamp takes the
        // amp's volume plus offset, its mute and its standby, each through the setters so linked
        // zones are passed the values too.
        if (value != mIndependent) {
            mIndependent = value;
            if (!value) {
                SetIntegerSetting(VolumePreampSetting, TrackedVolume(mVolumeAmp + mTrackOffset));
                SetBooleanSetting(MutePreampSetting, mMuteAmp);
                SetBooleanSetting(StandbyOnPreampSetting, mStandbyOnAmp);
            }
        }
        if (IsVolumeLinked()) Group()->SetBooleanSetting(IndependentSetting, value);
        break;
    case StandbyOnAmpSetting:
        // Checked before storing, so only a switch from off to on unmutes the output; setting an
        // output that is already on leaves its mute alone.
        if (!mStandbyOnAmp && value) SetBooleanSetting(MuteAmpSetting, false);
        mStandbyOnAmp = value;
        if (IsStandbyLinked()) Group()->SetBooleanSetting(setting, value);
        break;
    case StandbyOnPreampSetting:
        if (!mStandbyOnPreamp && value) SetBooleanSetting(MutePreampSetting, false);
        mStandbyOnPreamp = value;
        if (IsStandbyLinked()) Group()->SetBooleanSetting(setting, value);
        break;
    case MuteAmpSetting:
        mMuteAmp = value;
        if (IsVolumeLinked()) Group()->SetBooleanSetting(setting, value);
        break;
    case MutePreampSetting:
        mMutePreamp = value;
        if (IsVolumeLinked()) Group()->SetBooleanSetting(setting, value);
        break;
    case LoudnessSetting:
        mLoudness = value;
        break;
    case PreampDrivesAmpOnSetting:
        mPreampDrivesAmpOn = value;
        break;
    case PlaySoundSetting:
        mPlaySound = value;
        break;
    default:
        break;
    }
    NotifySetting(setting);
}

bool TZoneSettings::GetLocked() const {
    // The first amplifier that lists this zone decides; a zone that no amplifier lists reads as
    // unlocked.
    for (const auto& a : Amplifiers)
        if (a.Zones.Contains(mZone)) return a.locked;
    return false;
}

void TZoneSettings::SetLocked(bool value) {
    // Every amplifier that lists the zone gets the flag, so the change also shows for any other
    // zone those amplifiers serve.
    for (auto& a : Amplifiers)
        if (a.Zones.Contains(mZone)) a.locked = value;
    NotifySetting(LockedSetting);
}

bool TZoneSettings::IsSourceLinked() const {
    const TZoneGroup* g = Group();
    return g && g->mLinkSource;
}
bool TZoneSettings::IsVolumeLinked() const {
    const TZoneGroup* g = Group();
    return g && g->mLinkVolume;
}
bool TZoneSettings::IsStandbyLinked() const {
    const TZoneGroup* g = Group();
    return g && g->mLinkStandby;
}
bool TZoneSettings::IsSourceLinked(int toZone) const {
    const TZoneGroup* g = Group();
    // The zone number is checked against 0 to 95 before the group's membership is asked, so an
    // out-of-range zone simply reads as not linked.
    return g && g->mLinkSource && toZone >= 0 && toZone <= 95 && g->mZones.Contains(toZone);
}
bool TZoneSettings::IsVolumeLinked(int toZone) const {
    const TZoneGroup* g = Group();
    return g && g->mLinkVolume && toZone >= 0 && toZone <= 95 && g->mZones.Contains(toZone);
}
bool TZoneSettings::IsStandbyLinked(int toZone) const {
    const TZoneGroup* g = Group();
    return g && g->mLinkStandby && toZone >= 0 && toZone <= 95 && g->mZones.Contains(toZone);
}

// --- decoding ---------------------------------------------------------------

void TZoneSettings::ProcessStandby(int value, bool amp, bool preamp) {
    // Values 1 and 7 mean on, 0 and 6 mean off; any other value leaves both outputs as they are.
    bool on;
    if (value == 1 || value == 7)
        on = true;
    else if (value == 0 || value == 6)
        on = false;
    else
        return;
    // An output the packet did not address still follows while the preamp is not independent, so
    // tracking outputs switch together.
    if (amp || !mIndependent) SetBooleanSetting(StandbyOnAmpSetting, on);
    if (preamp || !mIndependent) SetBooleanSetting(StandbyOnPreampSetting, on);
}

void TZoneSettings::ProcessCommand(uint8_t command, bool amp, bool preamp, const TCommandData& data) {
    const int n = static_cast<int>(data.size());
    // An empty packet is dropped unless it is the extended device information reply, which is
    // handed over whatever its length; d0 then reads 0.
    if (n < 1 && command != ReplyCode(cmdExtDeviceInformation)) return;
    const int d0 = n > 0 ? data[0] : 0;
    switch (command) {
    case cmdStandby:
        ProcessStandby(d0, amp, preamp);
        break;
    case cmdMute: { // the wire value is the inverse of the mute flag
        bool muted;
        // Example: 0 mutes, 1 unmutes, and any other byte is ignored.
        if (d0 == 0)
            muted = true;
        else if (d0 == 1)
            muted = false;
        else
            break;
        if (amp || !mIndependent) SetBooleanSetting(MuteAmpSetting, muted);
        if (preamp || !mIndependent) SetBooleanSetting(MutePreampSetting, muted);
        break;
    }
    case cmdSourceSelect: { // bit 7 switches the zone on
        // Only the low five bits carry the source: 0 to 11 map straight onto the source ordinal,
        // 16 and 18 both select the media player, and other values leave the source unchanged.
        // Example: 0x83 selects source 3 and, through bit 7, switches the addressed outputs on.
        const int s = d0 & 0x1F;
        if (s < 12)
            SetSource(static_cast<TSource>(s));
        else if (s == 16 || s == 18)
            SetSource(SourceMediaPlayer);
        if (d0 & 0x80) ProcessStandby(7, amp, preamp);
        break;
    }
    case cmdVolume:
        if (amp) {
            // A volume above the output's maximum is not stored, yet a tracking preamp is still
            // recomputed from the amp volume already held.
            if (d0 <= mMaxVolumeAmp) SetIntegerSetting(VolumeAmpSetting, d0);
            if (!mIndependent) SetIntegerSetting(VolumePreampSetting, TrackedVolume(mVolumeAmp + mTrackOffset));
        }
        if (preamp) {
            // Here the preamp leads: with offset 10, a preamp volume of 90 sets the amp to 80.
            if (d0 <= mMaxVolumePreamp) SetIntegerSetting(VolumePreampSetting, d0);
            if (!mIndependent) SetIntegerSetting(VolumeAmpSetting, TrackedVolume(mVolumePreamp - mTrackOffset));
        }
        break;
    case cmdBass:
        SetIntegerSetting(BassSetting, SignedByte(d0));
        break;
    case cmdTreble:
        SetIntegerSetting(TrebleSetting, SignedByte(d0));
        break;
    case cmdBalance:
        if (amp) SetIntegerSetting(BalanceAmpSetting, SignedByte(d0));
        if (preamp) SetIntegerSetting(BalancePreampSetting, SignedByte(d0));
        break;
    case cmdAmpFeatures: // bits 5 and 7 say whether bits 4 and 6 are valid
        // Loudness is taken from every packet; the drives-on and play-sound flags are taken only
        // when their validity bits are set, so 0x01 alone turns loudness on and leaves both of
        // them as they were.
        SetBooleanSetting(LoudnessSetting, (d0 & 0x01) != 0);
        if (d0 & 0x20) SetBooleanSetting(PreampDrivesAmpOnSetting, (d0 & 0x10) != 0);
        if (d0 & 0x80) SetBooleanSetting(PlaySoundSetting, (d0 & 0x40) != 0);
        break;
    case cmdMaxVolume:
        if (amp) SetIntegerSetting(MaxVolumeAmpSetting, d0);
        if (preamp) SetIntegerSetting(MaxVolumePreampSetting, d0);
        break;
    case cmdLinkZonePair: // the older form of the zone link
        // 0xFF, the zone's own number or a number above 95 unlinks this zone; otherwise this zone
        // and its partner are added to the group mRoot returns for -1.
        if (d0 != 0xFF && d0 != mZone && d0 <= 95) {
            TZoneGroup* g = mRoot->FindZoneGroup(-1);
            if (g) {
                // A one-byte packet clears volume and standby linking; a second byte sets them
                // from bits 1 and 2. Source linking is not changed by this command.
                if (n == 1) {
                    g->SetLinkVolume(false);
                    g->SetLinkStandby(false);
                } else {
                    g->SetLinkVolume((data[1] & 0x02) != 0);
                    g->SetLinkStandby((data[1] & 0x04) != 0);
                }
                g->AddZone(mZone);
                g->AddZone(d0);
            }
        } else if (TZoneGroup* g = Group()) {
            g->RemoveZone(mZone);
        }
        // Reported whatever the outcome, so the link is marked available after an unlink as well.
        NotifySetting(ZoneLinkSetting);
        break;
    case cmdPreampVolMode:
        // Only a one-byte packet counts: 0x80 means independent, and any other byte is the signed
        // track offset.
        if (n != 1) break;
        if (d0 == 0x80) {
            SetBooleanSetting(IndependentSetting, true);
        } else {
            SetBooleanSetting(IndependentSetting, false);
            SetIntegerSetting(TrackOffsetSetting, SignedByte(d0));
            // Switching independence off copies mute and standby only when the mode actually
            // changes; these copies also cover a zone that was already tracking. The preamp volume
            // is first recomputed with the old offset, then again by the offset setter if the
            // offset differs.
            SetBooleanSetting(MutePreampSetting, mMuteAmp);
            SetBooleanSetting(StandbyOnPreampSetting, mStandbyOnAmp);
        }
        break;
    case cmdAudioDelay:
        SetIntegerSetting(AudioDelaySetting, d0);
        break;
    case cmdUnitOperation: { // lock state
        if (n < 3) break;
        // The first two bytes are the unit's serial number, high byte first: 0x12, 0x34 gives
        // 4660. A third byte of 1 locks and 2 unlocks; SetLocked then sets every amplifier serving
        // the zone, not only the matching one.
        const int serial = data[0] * 256 + data[1];
        for (size_t i = 0; i < Amplifiers.size(); ++i) {
            if (Amplifiers[i].SerialNumber != serial || !Amplifiers[i].Zones.Contains(mZone)) continue;
            if (data[2] == 1)
                SetLocked(true);
            else if (data[2] == 2)
                SetLocked(false);
        }
        break;
    }
    case cmdZoneGain:
        SetIntegerSetting(GainSetting, SignedByte(d0));
        break;
    case ReplyCode(cmdExtDeviceInformation):
        // The setting is reported only when ProcessExtDeviceInformation returns true.
        if (ProcessExtDeviceInformation(data, mRoot)) NotifySetting(ExtDeviceInfoSetting);
        break;
    default:
        break;
    }
}

// --- encoding ---------------------------------------------------------------

void TZoneSettings::SendByte(uint8_t command, bool preamp, int value, bool isSigned) {
    // A value outside the byte range would go out wrapped to another value.
    if (isSigned ? (value < -128 || value > 127) : !IsByte(value)) {
        // The command is logged as two hex digits, so command 10 shows as 0x0a.
        platform::OutputDebugString(QStringLiteral("Zone %1: value %2 of command 0x%3 out of range, not sent")
                                        .arg(mZone)
                                        .arg(value)
                                        .arg(command, 2, 16, QLatin1Char('0')));
        return;
    }
    // Each command carries the value as its only byte; preamp selects which output of the zone is
    // addressed.
    mRoot->SendAmpCommand(command, mZone, preamp, TCommandData{value});
}

void TZoneSettings::SendSetting(TZoneSetting setting) {
    // Nothing is sent for a setting that was never reported or loaded.
    if (!mAvailableSettings.test(setting)) return;
    switch (setting) {
    case ZoneLinkSetting: {
        const TZoneGroup* g = Group();
        if (!g) {
            // With no group, both forms are sent: the list form naming only this zone with no
            // flags, and the older pair form with 0xFF, which ProcessCommand also reads as
            // unlinked.
            mRoot->SendAmpCommand(cmdLinkZones, -1, false, TCommandData{0x00, mZone});
            mRoot->SendAmpCommand(cmdLinkZonePair, mZone, false, TCommandData{0xFF});
        } else {
            // Bit 0 links source, bit 1 volume and bit 2 standby; the pair decoder reads the same
            // bits for volume and standby.
            const int flags =
                (g->mLinkSource ? 0x01 : 0) | (g->mLinkVolume ? 0x02 : 0) | (g->mLinkStandby ? 0x04 : 0);
            TCommandData data{flags};
            std::vector<int> members;
            // Members go out in ascending order. Example: zones 3 and 7 linked by source and
            // volume give flags 0x03 and data 0x03, 3, 7; being exactly two, they also get the
            // pair command to zone 3 with 7 and 0x03.
            for (int z = 0; z <= 95; ++z)
                if (g->mZones.Contains(z)) members.push_back(z);
            for (int z : members)
                data.push_back(z);
            mRoot->SendAmpCommand(cmdLinkZones, -1, false, data);
            if (members.size() == 2)
                mRoot->SendAmpCommand(cmdLinkZonePair, members[0], false, TCommandData{members[1], flags});
        }
        break;
    }
    case IndependentSetting:
    case TrackOffsetSetting:
        // Both settings send the same command, since its single byte carries either independence
        // or the offset.
        if (mIndependent)
            SendByte(cmdPreampVolMode, false, 0x80, false);
        else if (mTrackOffset == -128) // its byte 0x80 would switch the zone to independent
            platform::OutputDebugString(
                QStringLiteral("Zone %1: track offset -128 cannot be sent").arg(mZone));
        else
            SendByte(cmdPreampVolMode, false, mTrackOffset, true);
        break;
    case SourceSetting:
        SendByte(cmdSourceSelect, false, mSource, false);
        break;
    case BassSetting:
        SendByte(cmdBass, false, mBass, true);
        break;
    case TrebleSetting:
        SendByte(cmdTreble, false, mTreble, true);
        break;
    case GainSetting:
        SendByte(cmdZoneGain, false, mGain, true);
        break;
    case BalanceAmpSetting:
        SendByte(cmdBalance, false, mBalanceAmp, true);
        break;
    case BalancePreampSetting:
        SendByte(cmdBalance, true, mBalancePreamp, true);
        break;
    case VolumeAmpSetting:
        SendByte(cmdVolume, false, mVolumeAmp, false);
        break;
    case VolumePreampSetting:
        SendByte(cmdVolume, true, mVolumePreamp, false);
        break;
    case MaxVolumeAmpSetting:
        SendByte(cmdMaxVolume, false, mMaxVolumeAmp, false);
        break;
    case MaxVolumePreampSetting:
        SendByte(cmdMaxVolume, true, mMaxVolumePreamp, false);
        break;
    case LoudnessSetting:
    case PreampDrivesAmpOnSetting:
    case PlaySoundSetting: {
        // 0x20 always marks the drives-on bit as valid; the play-sound bits are sent only when one
        // of the zone's amplifier subtypes is in PlaySoundAmpSubTypes. Example: loudness and play
        // sound on, drives-on off, gives 0xE1.
        int features = 0x20 | (mLoudness ? 0x01 : 0) | (mPreampDrivesAmpOn ? 0x10 : 0);
        if ((ZoneAmpSubTypes(mZone) & PlaySoundAmpSubTypes()).any())
            features |= 0x80 | (mPlaySound ? 0x40 : 0);
        SendByte(cmdAmpFeatures, false, features, false);
        break;
    }
    case StandbyOnAmpSetting:
        SendByte(cmdStandby, false, mStandbyOnAmp ? 1 : 0, false);
        break;
    case StandbyOnPreampSetting:
        SendByte(cmdStandby, true, mStandbyOnPreamp ? 1 : 0, false);
        break;
    case MuteAmpSetting:
        // Inverted on the wire as in the decoder: muted sends 0.
        SendByte(cmdMute, false, mMuteAmp ? 0 : 1, false);
        break;
    case MutePreampSetting:
        SendByte(cmdMute, true, mMutePreamp ? 0 : 1, false);
        break;
    case AudioDelaySetting:
        SendByte(cmdAudioDelay, false, mAudioDelay, false);
        break;
    case LockedSetting: {
        // Copy first: a send may run code that changes the list.
        const std::vector<TAmplifierInformation> amps = Amplifiers;
        for (const auto& a : amps) {
            if (!a.Zones.Contains(mZone)) continue;
            // Serial 4660 splits into 0x12 and 0x34. A locked amplifier is sent the lock
            // operation; unlocking also needs at least four lock code entries, and without them
            // nothing is sent for that amplifier.
            const int hi = a.SerialNumber >> 8;
            const int lo = a.SerialNumber & 0xFF;
            if (a.locked)
                mRoot->SendAmpCommand(cmdUnitOperation, -1, false, TCommandData{hi, lo, 1});
            else if (LockCode.size() >= 4)
                mRoot->SendAmpCommand(
                    0x42, -1, false,
                    TCommandData{hi, lo, 2, LockCode[0], LockCode[1], LockCode[2], LockCode[3]});
        }
        break;
    }
    default:
        break;
    }
}

// --- file -------------------------------------------------------------------

void TZoneSettings::Save(pugi::xml_node parent) const {
    // Only available settings are written, so a setting that was never reported or loaded stays
    // out of the file and stays unavailable after Load.
    const auto has = [this](TSetting s) { return mAvailableSettings.test(s); };
    if (has(SourceSetting)) AddTextElement(parent, "source", SourceName(mSource));
    if (has(VolumeAmpSetting)) AddIntegerElement(parent, "volume_amp", mVolumeAmp);
    if (has(VolumePreampSetting)) AddIntegerElement(parent, "volume_preamp", mVolumePreamp);
    if (has(MaxVolumeAmpSetting)) AddIntegerElement(parent, "max_volume_amp", mMaxVolumeAmp);
    if (has(MaxVolumePreampSetting)) AddIntegerElement(parent, "max_volume_preamp", mMaxVolumePreamp);
    if (has(BassSetting)) AddIntegerElement(parent, "bass", mBass);
    if (has(TrebleSetting)) AddIntegerElement(parent, "treble", mTreble);
    if (has(GainSetting)) AddIntegerElement(parent, "gain", mGain);
    if (has(BalanceAmpSetting)) AddIntegerElement(parent, "balance_amp", mBalanceAmp);
    if (has(BalancePreampSetting)) AddIntegerElement(parent, "balance_preamp", mBalancePreamp);
    if (has(MuteAmpSetting)) AddBooleanElement(parent, "mute_amp", mMuteAmp);
    if (has(MutePreampSetting)) AddBooleanElement(parent, "mute_preamp", mMutePreamp);
    if (has(StandbyOnAmpSetting)) AddBooleanElement(parent, "standby_amp", mStandbyOnAmp);
    if (has(StandbyOnPreampSetting)) AddBooleanElement(parent, "standby_preamp", mStandbyOnPreamp);
    if (has(IndependentSetting)) AddBooleanElement(parent, "preamp_independent", mIndependent);
    // The offset is left out while the preamp is independent, matching SendSetting, where
    // independence and the offset share one command.
    if (has(TrackOffsetSetting) && !mIndependent) AddIntegerElement(parent, "track_offset", mTrackOffset);
    if (has(LoudnessSetting)) AddBooleanElement(parent, "loudness", mLoudness);
    if (has(PreampDrivesAmpOnSetting)) AddBooleanElement(parent, "preamp_drives_ampon", mPreampDrivesAmpOn);
    if (has(PlaySoundSetting)) AddBooleanElement(parent, "play_sound", mPlaySound);
    if (has(AudioDelaySetting)) AddIntegerElement(parent, "audio_delay", mAudioDelay);
}

// A loaded value is reported through the preset like any other change, which also marks it
// available.
void TZoneSettings::StoreLoaded(TZoneSetting setting) {
    NotifySetting(setting);
}

void TZoneSettings::Load(pugi::xml_node parent) {
    // Availability starts empty, so only the elements present mark settings available; the fields
    // of missing elements keep whatever they held.
    mAvailableSettings.reset();
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        // Comments and other non-element nodes are skipped, and elements with unknown names fall
        // through every branch below.
        if (e.type() != pugi::node_element) continue;
        const QString name = NodeName(e);
        const QString text = ElementText(e);
        // Text that is not a number falls back to the given default (0, or 160 for the maximum
        // volumes) before CheckRange is applied over 0 to 255 with the element's name; signed
        // values use -128 to 127 with default 0.
        const auto unsignedValue = [&](qint64 def) {
            return static_cast<int>(CheckRange(StrToIntDef(text, def), 0, 255, e.name()));
        };
        const auto signedValue = [&]() {
            return static_cast<int>(CheckRange(StrToIntDef(text, 0), -128, 127, e.name()));
        };
        if (name == QLatin1String("source")) {
            mSource = SourceFromName(text);
            StoreLoaded(SourceSetting);
        } else if (name == QLatin1String("volume_amp")) {
            mVolumeAmp = unsignedValue(0);
            StoreLoaded(VolumeAmpSetting);
        } else if (name == QLatin1String("volume_preamp")) {
            mVolumePreamp = unsignedValue(0);
            StoreLoaded(VolumePreampSetting);
        } else if (name == QLatin1String("max_volume_amp")) {
            mMaxVolumeAmp = unsignedValue(160);
            StoreLoaded(MaxVolumeAmpSetting);
        } else if (name == QLatin1String("max_volume_preamp")) {
            mMaxVolumePreamp = unsignedValue(160);
            StoreLoaded(MaxVolumePreampSetting);
        } else if (name == QLatin1String("bass")) {
            mBass = signedValue();
            StoreLoaded(BassSetting);
        } else if (name == QLatin1String("treble")) {
            mTreble = signedValue();
            StoreLoaded(TrebleSetting);
        } else if (name == QLatin1String("gain")) {
            mGain = signedValue();
            StoreLoaded(GainSetting);
        } else if (name == QLatin1String("balance_amp")) {
            mBalanceAmp = signedValue();
            StoreLoaded(BalanceAmpSetting);
        } else if (name == QLatin1String("balance_preamp")) {
            mBalancePreamp = signedValue();
            StoreLoaded(BalancePreampSetting);
        } else if (name == QLatin1String("mute_amp")) {
            mMuteAmp = TextToBool(text);
            StoreLoaded(MuteAmpSetting);
        } else if (name == QLatin1String("mute_preamp")) {
            mMutePreamp = TextToBool(text);
            StoreLoaded(MutePreampSetting);
        } else if (name == QLatin1String("standby_amp")) {
            mStandbyOnAmp = TextToBool(text);
            StoreLoaded(StandbyOnAmpSetting);
        } else if (name == QLatin1String("standby_preamp")) {
            mStandbyOnPreamp = TextToBool(text);
            StoreLoaded(StandbyOnPreampSetting);
        } else if (name == QLatin1String("preamp_independent")) {
            mIndependent = TextToBool(text);
            StoreLoaded(IndependentSetting);
        } else if (name == QLatin1String("track_offset")) {
            mTrackOffset = signedValue();
            StoreLoaded(TrackOffsetSetting);
        } else if (name == QLatin1String("loudness")) {
            mLoudness = TextToBool(text);
            StoreLoaded(LoudnessSetting);
        } else if (name == QLatin1String("preamp_drives_ampon")) {
            mPreampDrivesAmpOn = TextToBool(text);
            StoreLoaded(PreampDrivesAmpOnSetting);
        } else if (name == QLatin1String("play_sound")) {
            mPlaySound = TextToBool(text);
            // Older files keep the page preset's contact-closure flag only
            // through the zones; a file that has the flag itself keeps it.
            TPresetSettings* page = mRoot->GetPresetSettings(PresetPagePreset);
            if (!page->mContactClosureLoaded) page->SetPlaySoundOnContactClosure(mPlaySound);
            StoreLoaded(PlaySoundSetting);
        } else if (name == QLatin1String("audio_delay")) {
            mAudioDelay = unsignedValue(0);
            StoreLoaded(AudioDelaySetting);
        } else if (name == QLatin1String("zone_link")) {
            // Older form of the zone's group membership.
            const QString partner = ElementText(FindElement(e, "zone", true));
            const bool volumeLink = TextToBool(ElementText(FindElement(e, "volume_link", true)));
            const bool standbyLink = TextToBool(ElementText(FindElement(e, "standby_link", true)));
            if (partner == QLatin1String("none")) {
                if (TZoneGroup* g = Group()) g->RemoveZone(mZone, false);
            } else {
                // A partner that is not a number defaults to this zone itself, so the group then
                // gains no other zone.
                const int other = static_cast<int>(CheckRange(StrToIntDef(partner, mZone), 0, 95, "zone"));
                TZoneGroup* g = Group();
                // A zone not yet in a group is first added to the group mRoot returns for -1. The
                // group calls here pass false, unlike those in ProcessCommand, and source linking
                // is left as it is.
                if (!g) {
                    g = mRoot->FindZoneGroup(-1);
                    if (g) g->AddZone(mZone, false);
                }
                if (g) {
                    g->AddZone(other, false);
                    g->SetLinkVolume(volumeLink, false);
                    g->SetLinkStandby(standbyLink, false);
                }
            }
        }
    }
}
