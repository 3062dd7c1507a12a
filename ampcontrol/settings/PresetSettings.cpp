/*
 * Holds one preset's parameters and converts them to and from the amplifier's preset-parameter
 * block and the settings XML. It also owns the settings of up to 96 zones, each created on first
 * use. Every setter stores its value and then calls NotifyPresetSetting, which reports the change
 * to the root and marks the setting available. SendSetting and Save act only on available
 * settings, so a value that was never set, received or loaded is neither sent nor written. Load
 * clears the marks first, so after a load only what the file held is available. The root must be
 * set before any setter or send runs.
 */
#include "ampcontrol/settings/PresetSettings.h"

#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/DebugOutput.h"

#include <string_view>

namespace {

// Ranges of one macro keypress: zone 0..95, key 0..31 (five bits) and repeats 0..7 (three bits),
// so repeats * 32 + key always fits one byte; repeats 7 with key 31 gives 255.
bool ValidMacroItem(int zone, int key, int repeats) {
    return zone >= 0 && zone <= 95 && key >= 0 && key <= 31 && repeats >= 0 && repeats <= 7;
}

// Quarter-hour code of the DND window: hour * 4 + minute div 15.
int QuarterHours(const QTime& t) {
    // Minutes round down to the quarter, so 7:44 gives 28 + 2 = 30, and 23:59 gives 95, the top
    // valid code.
    return t.hour() * 4 + t.minute() / 15;
}

} // namespace

TPresetSettings::TPresetSettings(TTavexAmpSettings* root, TPreset presetMode)
    : mPresetMode(presetMode), mRoot(root) {
    // With false nothing is reported, so a new preset starts with no available settings.
    ClearMacro(false);
}

TPresetSettings::~TPresetSettings() = default;

void TPresetSettings::SetRoot(TTavexAmpSettings* root) {
    // Zone settings made so far get the same root; ones created later take it from mRoot in
    // ZoneSettingsOf.
    mRoot = root;
    for (auto& zs : mZoneSettings)
        if (zs) zs->SetRoot(root);
}

TZoneSettings* TPresetSettings::ZoneSettingsOf(int zone) {
    // at() throws std::out_of_range for a zone outside 0..95; an empty slot is filled here, with
    // this preset's mode and the current root.
    auto& zs = mZoneSettings.at(static_cast<size_t>(zone));
    if (!zs) zs = std::make_unique<TZoneSettings>(mRoot, mPresetMode, zone);
    return zs.get();
}

TZoneSettings* TPresetSettings::ExistingZoneSettings(int zone) const {
    // Never creates anything; a slot not yet filled gives null.
    return mZoneSettings.at(static_cast<size_t>(zone)).get();
}

void TPresetSettings::NotifyPresetSetting(TPresetSetting setting) {
    mRoot->NotifySettingChange(setting);
    // Marking makes SendSetting and Save act on this setting from now on; only Load clears the
    // marks.
    mAvailableSettings.set(setting);
}

void TPresetSettings::NotifyZoneSetting(TSetting setting, int zone) {
    mRoot->FireZoneSettingChange(setting, zone);
    // Zone settings share the preset's mark set, so a reported zone setting also counts as
    // available here.
    mAvailableSettings.set(setting);
}

void TPresetSettings::SetPresetLabel(const QString& label) {
    mPresetLabel = label;
    NotifyPresetSetting(PresetLabelSetting);
}
void TPresetSettings::SetAlarmEnable(bool value) {
    mAlarmEnable = value;
    NotifyPresetSetting(PresetAlarmEnableSetting);
}
void TPresetSettings::SetAlarmTime(const QTime& time) {
    mAlarmTime = time;
    NotifyPresetSetting(PresetAlarmTimeSetting);
}
void TPresetSettings::SetAlarmDays(const TDaySet& days) {
    mAlarmDays = days;
    NotifyPresetSetting(PresetAlarmDaysSetting);
}
void TPresetSettings::SetEnabledZonesAmp(const TZoneSet& zones) {
    mEnabledZonesAmp = zones;
    NotifyPresetSetting(PresetEnabledZonesAmpSetting);
}
void TPresetSettings::SetEnabledZonesPreamp(const TZoneSet& zones) {
    mEnabledZonesPreamp = zones;
    NotifyPresetSetting(PresetEnabledZonesPreampSetting);
}
void TPresetSettings::SetDNDTimeFrom(const QTime& time) {
    mDNDTime_from = time;
    // The three DND setters share PresetDNDSetting, so setting any one of them marks the whole
    // window and the substitute for sending and saving.
    NotifyPresetSetting(PresetDNDSetting);
}
void TPresetSettings::SetDNDTimeTo(const QTime& time) {
    mDNDTime_to = time;
    NotifyPresetSetting(PresetDNDSetting);
}
void TPresetSettings::SetDNDSubstitutePreset(TPreset preset) {
    mDNDSubstitutePreset = preset;
    NotifyPresetSetting(PresetDNDSetting);
}
void TPresetSettings::SetPlaySoundOnContactClosure(bool value) {
    mPlaySoundOnContactClosure = value;
    NotifyPresetSetting(PresetPlaySoundOnContactClosureSetting);
}
void TPresetSettings::SetEnableSoundOnCommand(bool value) {
    mEnableSoundOnCommand = value;
    NotifyPresetSetting(PresetEnableSoundOnCommandSetting);
}
void TPresetSettings::SetEnableSoundLooping(bool value) {
    mEnableSoundLooping = value;
    NotifyPresetSetting(PresetEnableSoundLoopingSetting);
}
void TPresetSettings::SetSoundSelection(TSoundSelection value) {
    mSoundSelection = value;
    NotifyPresetSetting(PresetSoundSelectionSetting);
}
void TPresetSettings::SetPartyModeSelection(bool value) {
    mPartyModeSelect = value;
    NotifyPresetSetting(PartyModeSelectSetting);
}

void TPresetSettings::ClearMacro(bool update) {
    // Resetting mNewKeypresses makes the next new keypress start a fresh macro instead of
    // appending.
    mMacro.clear();
    mNewKeypresses = false;
    // Only with update is the change reported, which marks PresetMacroEnableSetting available.
    if (update) NotifyPresetSetting(PresetMacroEnableSetting);
}

void TPresetSettings::AddMacroKeypress(int zone, bool preampZone, int repeats, int key, bool newKeypress) {
    // The default preset plays no macro; items that do not fit a keypress
    // byte are not stored.
    if (mPresetMode != PresetDefault && ValidMacroItem(zone, key, repeats)) {
        // The first keypress of a new run replaces the stored macro, and later ones in the run
        // append. For example, a loaded three-item macro followed by new keypresses A and B gives
        // [A, B]. Items added with newKeypress false always append and end a run.
        if (newKeypress && !mNewKeypresses) mMacro.clear();
        mNewKeypresses = newKeypress;
        mMacro.push_back(TMacroItem{zone, preampZone, key, repeats});
    }
    // This is reported even when the item was rejected, so the macro setting becomes available for
    // the default preset too.
    NotifyPresetSetting(PresetMacroSetting);
}

void TPresetSettings::ProcessPresetBlock(const TCommandData& data) {
    const int n = static_cast<int>(data.size());
    // Blocks under 12 bytes are ignored whole. Twelve bytes carry the alarm and zones 0..31, 15
    // add the DND window, and 24 add the sound flags and zones 32..95.
    if (n < 12) return;
    // An out-of-range hour or minute leaves the alarm time, days and enable flag as they were.
    if (data[1] <= 23 && data[2] <= 59) {
        SetAlarmTime(QTime(data[1], data[2]));
        // The low seven bits are days, with bit 0 for Sunday, and a set bit 7 means the alarm is
        // off; 0x85 gives Sunday and Tuesday with the alarm off.
        SetAlarmDays(TDaySet(static_cast<unsigned long>(data[3] & 0x7F)));
        SetAlarmEnable((data[3] & 0x80) == 0);
    }
    TZoneSet amp;
    TZoneSet preamp;
    // Zone bitmaps run from the last byte backwards: amp zones 0..31 in bytes 11 down to 8, preamp
    // zones in bytes 7 down to 4. Zone 10 is bit 2 of byte 10 for amp and bit 2 of byte 6 for
    // preamp.
    for (int z = 0; z < 32; ++z) {
        if (data[11 - z / 8] & (1 << (z % 8))) amp.Include(z);
        if (data[7 - z / 8] & (1 << (z % 8))) preamp.Include(z);
    }
    if (n >= 24) {
        // Zones 32..95 fill bytes 23 down to 16, so zone 40 is bit 0 of byte 22 and zone 95 is bit
        // 7 of byte 16.
        for (int z = 32; z <= 95; ++z)
            if (data[23 - (z - 32) / 8] & (1 << (z % 8))) amp.Include(z);
        const int sound = data[15];
        SetSoundSelection(sound & 0x03);
        SetPlaySoundOnContactClosure((sound & 0x04) != 0);
        SetEnableSoundOnCommand((sound & 0x08) != 0);
        SetEnableSoundLooping((sound & 0x10) != 0);
    }
    // Both zone sets are always replaced, so with fewer than 24 bytes the amp set holds no zone
    // above 31.
    SetEnabledZonesAmp(amp);
    SetEnabledZonesPreamp(preamp);
    if (n >= 15) {
        // A code above 95 stands for no time of day; that end stays as it was.
        if (data[12] <= 95) SetDNDTimeFrom(QTime(data[12] / 4, (data[12] % 4) * 15));
        if (data[13] <= 95) SetDNDTimeTo(QTime(data[13] / 4, (data[13] % 4) * 15));
        // Substitute codes outside 2..15 become PresetDefault.
        SetDNDSubstitutePreset(data[14] >= 2 && data[14] <= 15 ? static_cast<TPreset>(data[14])
                                                               : PresetDefault);
    }
}

void TPresetSettings::SendSetting(TPresetSetting setting) {
    // A setting never set, received or loaded is not sent.
    if (!mAvailableSettings.test(setting)) return;
    if (setting == PresetLabelSetting) {
        TCommandData data;
        // The preset's mode goes first as one character, then the label, all as UTF-8 bytes.
        LabelToBytes(QString(QChar(static_cast<char16_t>(mPresetMode))) + mPresetLabel, data);
        mRoot->SendAmpCommand(cmdPresetName, -1, false, data);
    } else if (setting == PresetMacroSetting) {
        // The loop runs over a copy, so it is unaffected if mMacro changes while the commands go
        // out.
        const std::vector<TMacroItem> macro = mMacro;
        for (const TMacroItem& item : macro) {
            if (!ValidMacroItem(item.Zone, item.Key, item.Repeats)) {
                platform::OutputDebugString(QStringLiteral("Macro keypress out of range, not sent"));
                continue;
            }
            // One keypress command goes to each item's zone; repeats 3 with key 5 gives 3 * 32 + 5
            // = 101.
            mRoot->SendAmpCommand(cmdDoKeypressOnKeypad, item.Zone, false,
                                  TCommandData{item.Repeats * 32 + (item.Key & 0x1F)});
        }
    } else if (setting >= PresetMacroEnableSetting && setting <= PresetEnableSoundLoopingSetting) {
        // Each setting from PresetMacroEnableSetting to PresetEnableSoundLoopingSetting sends the
        // whole 24-byte block, laid out as ProcessPresetBlock reads it, with byte 0 naming the
        // preset.
        TCommandData data(24, 0);
        data[0] = mPresetMode;
        data[1] = mAlarmTime.hour();
        data[2] = mAlarmTime.minute();
        // A set bit 7 means the alarm is off, the inverse of mAlarmEnable.
        data[3] = static_cast<int>(mAlarmDays.to_ulong()) | (mAlarmEnable ? 0 : 0x80);
        for (int z = 0; z < 32; ++z) {
            if (mEnabledZonesPreamp.Contains(z)) data[7 - z / 8] |= 1 << (z % 8);
            if (mEnabledZonesAmp.Contains(z)) data[11 - z / 8] |= 1 << (z % 8);
        }
        for (int z = 32; z <= 95; ++z)
            if (mEnabledZonesAmp.Contains(z)) data[23 - (z - 32) / 8] |= 1 << (z % 8);
        // Times go out as quarter-hour codes, so a window start of 7:44 is sent as 30 and reads
        // back as 7:30.
        data[12] = QuarterHours(mDNDTime_from);
        data[13] = QuarterHours(mDNDTime_to);
        data[14] = mDNDSubstitutePreset;
        // Bit 0x20 is set when the macro has no items; ProcessPresetBlock does not read it back.
        data[15] = (mSoundSelection & 0x03) | (mPlaySoundOnContactClosure ? 0x04 : 0) |
                   (mEnableSoundOnCommand ? 0x08 : 0) | (mEnableSoundLooping ? 0x10 : 0) |
                   (mMacro.empty() ? 0x20 : 0);
        mRoot->SendAmpCommand(cmdPresetParams, -1, false, data);
    } else if (setting == PartyModeSelectSetting) {
        mRoot->SendAmpCommand(cmdPartyModeSelect, -1, false, TCommandData{mPartyModeSelect ? 1 : 0});
    }
}

void TPresetSettings::Save(pugi::xml_node parent) const {
    // Only available settings are written, so a load followed by a save writes back what the file
    // held plus any later changes.
    const auto has = [this](TSetting s) { return mAvailableSettings.test(s); };
    // Numbered presets run from Preset1 on, and only they write the alarm and enabled zones. Every
    // preset except the default writes the DND and sound settings, and every preset writes party
    // mode.
    const bool numbered = mPresetMode >= Preset1;
    if (has(PresetLabelSetting)) AddTextElement(parent, "label", mPresetLabel);
    if (has(PresetMacroSetting)) {
        pugi::xml_node macro = AddElement(parent, "macro");
        for (size_t i = 0; i < mMacro.size(); ++i) {
            pugi::xml_node item = AddElement(macro, "item");
            // The index attribute also names the item in DescribeNode paths when a later load
            // fails.
            SetAttribute(item, "index", static_cast<qint64>(i));
            AddIntegerElement(item, "zone", mMacro[i].Zone);
            AddBooleanElement(item, "preamp_zone", mMacro[i].PreampZone);
            AddIntegerElement(item, "key", mMacro[i].Key);
            AddIntegerElement(item, "repeats", mMacro[i].Repeats);
        }
    }
    if (numbered) {
        if (has(PresetAlarmEnableSetting)) {
            pugi::xml_node alarm = AddElement(parent, "alarm");
            AddBooleanElement(alarm, "enable", mAlarmEnable);
            // Time and days are kept while the alarm is off, so switching it
            // on again after a load finds them.
            if (has(PresetAlarmTimeSetting)) AddTextElement(alarm, "time", TimeToText(mAlarmTime));
            if (has(PresetAlarmDaysSetting)) AddTextElement(alarm, "weekdays", DaySetToText(mAlarmDays));
        }
        if (has(PresetEnabledZonesAmpSetting))
            AddTextElement(parent, "enabled_zones_amp", ZoneSetToText(mEnabledZonesAmp));
        if (has(PresetEnabledZonesPreampSetting))
            AddTextElement(parent, "enabled_zones_preamp", ZoneSetToText(mEnabledZonesPreamp));
    }
    if (mPresetMode != PresetDefault) {
        if (has(PresetDNDSetting)) {
            pugi::xml_node dnd = AddElement(parent, "dnd");
            AddIntegerElement(dnd, "substitute_preset", mDNDSubstitutePreset);
            AddTextElement(dnd, "time_from", TimeToText(mDNDTime_from));
            AddTextElement(dnd, "time_to", TimeToText(mDNDTime_to));
        }
        if (has(PresetPlaySoundOnContactClosureSetting))
            AddBooleanElement(parent, "play_sound_on_contact_closure", mPlaySoundOnContactClosure);
        if (has(PresetEnableSoundOnCommandSetting))
            AddBooleanElement(parent, "enable_sound_on_command", mEnableSoundOnCommand);
        if (has(PresetEnableSoundLoopingSetting))
            AddBooleanElement(parent, "enable_sound_looping", mEnableSoundLooping);
        if (has(PresetSoundSelectionSetting)) AddIntegerElement(parent, "sound_selection", mSoundSelection);
    }
    if (has(PartyModeSelectSetting)) AddBooleanElement(parent, "party_mode_select", mPartyModeSelect);
}

void TPresetSettings::Load(pugi::xml_node parent) {
    // Clearing first means only settings found in this file, applied through their setters, end up
    // available.
    mAvailableSettings.reset();
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling()) {
        // Text, comments and other non-element nodes at this level are skipped, and so are unknown
        // element names.
        if (e.type() != pugi::node_element) continue;
        const QString name = NodeName(e);
        const QString text = ElementText(e);
        if (name == QLatin1String("label")) {
            SetPresetLabel(text);
        } else if (name == QLatin1String("macro")) {
            // Any macro in memory is replaced by the file's, even by an empty one.
            ClearMacro(true);
            for (pugi::xml_node item = e.first_child(); item; item = item.next_sibling()) {
                if (item.type() != pugi::node_element) {
                    // A non-element child inside macro fails the whole load, with the error
                    // pointing at the macro element.
                    NoteReadingNode(e);
                    throw ESettingsError(QStringLiteral("macro holds a child that is not an element"));
                }
                // Child elements other than item are skipped.
                if (std::string_view(item.name()) != "item") continue;
                // Each item needs exactly one zone, preamp_zone, key and repeats below it.
                // Missing, duplicate, non-numeric or out-of-range values throw ESettingsError.
                const int zone = static_cast<int>(
                    CheckRange(StrToInt(ElementText(FindElement(item, "zone", true))), 0, 95, "zone"));
                const bool preamp = TextToBool(ElementText(FindElement(item, "preamp_zone", true)));
                const int key = static_cast<int>(
                    CheckRange(StrToInt(ElementText(FindElement(item, "key", true))), 0, 31, "key"));
                const int repeats = static_cast<int>(
                    CheckRange(StrToInt(ElementText(FindElement(item, "repeats", true))), 0, 7, "repeats"));
                // With newKeypress false the item is appended without clearing; for the default
                // preset nothing is stored.
                AddMacroKeypress(zone, preamp, repeats, key, false);
            }
            // The macro was in the file, also when it has no items.
            NotifyPresetSetting(PresetMacroSetting);
        } else if (name == QLatin1String("alarm")) {
            // Alarm children may come in any order and each is optional; unknown names are
            // skipped.
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                const std::string_view cn = c.name();
                if (cn == "enable")
                    SetAlarmEnable(TextToBool(ElementText(c)));
                else if (cn == "time")
                    SetAlarmTime(TextToTime(ElementText(c)));
                else if (cn == "weekdays")
                    SetAlarmDays(TextToDaySet(ElementText(c)));
            }
        } else if (name == QLatin1String("enabled_zones_amp")) {
            SetEnabledZonesAmp(TextToZoneSet(text));
        } else if (name == QLatin1String("enabled_zones_preamp")) {
            SetEnabledZonesPreamp(TextToZoneSet(text));
        } else if (name == QLatin1String("dnd")) {
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                const std::string_view cn = c.name();
                if (cn == "substitute_preset")
                    SetDNDSubstitutePreset(static_cast<TPreset>(
                        CheckRange(StrToInt(ElementText(c)), 0, 15, "substitute_preset")));
                else if (cn == "time_from")
                    SetDNDTimeFrom(TextToTime(ElementText(c)));
                else if (cn == "time_to")
                    SetDNDTimeTo(TextToTime(ElementText(c)));
            }
        } else if (name == QLatin1String("play_sound_on_contact_closure")) {
            SetPlaySoundOnContactClosure(TextToBool(text));
            mContactClosureLoaded = true;
        } else if (name == QLatin1String("enable_sound_on_command")) {
            SetEnableSoundOnCommand(TextToBool(text));
        } else if (name == QLatin1String("enable_sound_looping")) {
            SetEnableSoundLooping(TextToBool(text));
        } else if (name == QLatin1String("sound_selection")) {
            // Non-numeric text falls back to 0, but a number outside 0..3 throws.
            SetSoundSelection(static_cast<int>(CheckRange(StrToIntDef(text, 0), 0, 3, "sound_selection")));
        } else if (name == QLatin1String("party_mode_select")) {
            SetPartyModeSelection(TextToBool(text));
        }
    }
}
