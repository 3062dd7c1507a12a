// Zone and source labels with their per-user cache, presets, unit settings.
#include "AmpTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

using namespace amptest;

// Turns a C string into one int per byte, stopping before the NUL; the uint8_t cast keeps bytes of
// 0x80 and above positive, so 0xC3 stays 195 rather than going negative.
std::vector<int> Utf8(const char* text) {
    std::vector<int> out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<uint8_t>(*p));
    return out;
}

// Appends b to a copy of a; the tests use it to build expected payloads from fixed header bytes
// followed by text.
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- labels -----------------------------------------------------------------

class ZoneLabelsTest : public ModelTest {};

// The vx4860 keeps only 10 characters of a zone label. A report of "Living roo", the first 10
// characters of the stored label, is taken as that label cut short and leaves the longer text in
// place, though it still records one change of LabelAmpSetting on zone 2. A report that differs,
// "Kitchen", replaces it.
TEST_F(ZoneLabelsTest, ReportCutToTheAmplifiersLengthKeepsTheLongerLabel) {
    AddAmplifier(1, vx4860, {2}); // stores 10 characters
    TZoneLabels* labels = model.GetZoneLabels(2);
    labels->SetLabelAmp(QStringLiteral("Living room East"));
    EXPECT_EQ(labels->mLabelAmp, QStringLiteral("Living room East"));
    ChangeRecorder rec(model);
    Receive(0x1C, 0x02, Utf8("Living roo"));
    EXPECT_EQ(labels->mLabelAmp, QStringLiteral("Living room East"));
    EXPECT_EQ(rec.CountZone(LabelAmpSetting, 2), 1);
    Receive(0x1C, 0x02, Utf8("Kitchen"));
    EXPECT_EQ(labels->mLabelAmp, QStringLiteral("Kitchen"));
    // The cache holds the new label and a new model shows it without it being available.
    TTavexAmpSettings other;
    // A second model reads the label from the per-user cache, yet LabelAmpSetting is not marked
    // available, since no amplifier has reported it to that model.
    EXPECT_EQ(other.GetZoneLabels(2)->mLabelAmp, QStringLiteral("Kitchen"));
    EXPECT_FALSE(other.GetZoneLabels(2)->mAvailableSettings.test(LabelAmpSetting));
    // The cache lives under the current user's Zone2 key; after this write it holds source label
    // values up to SourceLabel18 and none named SourceLabel19.
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                               QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Zone2"));
    EXPECT_EQ(key.ReadString(QStringLiteral("LabelA")), QStringLiteral("Kitchen"));
    EXPECT_TRUE(key.ValueExists(QStringLiteral("SourceLabel18")));
    EXPECT_FALSE(key.ValueExists(QStringLiteral("SourceLabel19")));
    // The cache reaches the disk once the event loop runs.
    const QString conf = testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/ZCS.conf");
    // WaitFor keeps reopening the settings file under the test settings root until the line
    // LabelA=Kitchen appears or it gives up.
    EXPECT_TRUE(testsupport::WaitFor([&conf] {
        QFile f(conf);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("LabelA=Kitchen");
    }));
}

// Zone 4 has no amplifier added, so SetLabelAmp keeps no text, yet the setting is still flagged
// available.
TEST_F(ZoneLabelsTest, NoAmplifierStoresNoLabel) {
    TZoneLabels* labels = model.GetZoneLabels(4);
    labels->SetLabelAmp(QStringLiteral("Hall"));
    EXPECT_TRUE(labels->mLabelAmp.isEmpty());
    EXPECT_TRUE(labels->mAvailableSettings.test(LabelAmpSetting));
}

// On the vx_620MV zone, setting the amplifier label empties a preamp label that was written
// straight into the field.
TEST_F(ZoneLabelsTest, AmplifierLabelClearsPreampLabelWithoutPreampOutputs) {
    AddAmplifier(1, vx_620MV, {5});
    TZoneLabels* labels = model.GetZoneLabels(5);
    labels->mLabelPreamp = QStringLiteral("Old");
    labels->SetLabelAmp(QStringLiteral("Study"));
    EXPECT_TRUE(labels->mLabelPreamp.isEmpty());
}

// Zone 1 sits on a vx4860 and zone 2 on a vx_620MV. Both get the short label TV and the long label
// Television for S1 before the same source label report reaches each of them.
TEST_F(ZoneLabelsTest, SourceLabels) {
    AddAmplifier(1, vx4860, {1});
    AddAmplifier(2, vx_620MV, {2});
    for (int z : {1, 2})
        model.GetZoneLabels(z)->SetSourceLabels(S1, QStringLiteral("TV"), QStringLiteral("Television"),
                                                false);
    // The leading 5 is the ordinal that Encoding shows going out for S1; the text TV and its NUL
    // follow.
    Receive(0x29, 0x01, {5, 0x54, 0x56, 0x00});
    Receive(0x29, 0x02, {5, 0x54, 0x56, 0x00});
    EXPECT_EQ(model.GetZoneLabels(1)->mSourceLabels[S1], QStringLiteral("Television"));
    // After the report the vx_620MV zone holds no long label while the vx4860 zone keeps
    // Television, so GetSourceLabel falls back to the short label.
    EXPECT_TRUE(model.GetZoneLabels(2)->mSourceLabels[S1].isEmpty());
    EXPECT_EQ(model.GetZoneLabels(2)->GetSourceLabel(S1), QStringLiteral("TV"));
    // With nothing set, the short label of a source is its own name.
    EXPECT_EQ(model.GetZoneLabels(2)->GetShortSourceLabel(S3), QStringLiteral("S3"));
    // Too short or foreign source numbers change nothing.
    Receive(0x29, 0x02, {5, 'A', 'B'});
    Receive(0x29, 0x02, {19, 'A', 'B', 'C'});
    EXPECT_EQ(model.GetZoneLabels(2)->mShortSourceLabels[S1], QStringLiteral("TV"));

    // Zone 3 has no amplifier. Given the same text for both fields, only the short one is filled,
    // and GetSourceLabel returns it.
    TZoneLabels* l = model.GetZoneLabels(3);
    l->SetSourceLabels(S1, QStringLiteral("DVD"), QStringLiteral("DVD"), false);
    EXPECT_EQ(l->mShortSourceLabels[S1], QStringLiteral("DVD"));
    EXPECT_TRUE(l->mSourceLabels[S1].isEmpty());
    EXPECT_EQ(l->GetSourceLabel(S1), QStringLiteral("DVD"));
}

// A source label packet goes to zone 0xFF as ordinal, short text, NUL, long text; zone labels go
// to their own zone as UTF-8 with no terminator.
TEST_F(ZoneLabelsTest, Encoding) {
    AddAmplifier(1, vx4860, {2});
    TZoneLabels* l = model.GetZoneLabels(2);
    l->SendSetting(LabelAmpSetting); // not available yet
    EXPECT_TRUE(sent.empty());
    l->SetSourceLabels(S1, QStringLiteral("TV"), QStringLiteral("Tele"), false);
    l->SendSetting(SourceLabelSetting6);
    // é is encoded as the two bytes 0xC3 0xA9, as the second expected packet shows.
    l->SetLabelAmp(QStringLiteral("Caf\u00E9"));
    l->SendSetting(LabelAmpSetting);
    l->SetLabelPreamp(QStringLiteral("Sub"));
    // The preamp label of zone 2 goes out with zone byte 0x42, not 0x02.
    l->SendSetting(LabelPreampSetting);
    // Empty labels are sent as the source's own name, S5 in both fields.
    l->SetSourceLabels(S5, QString(), QString(), false);
    l->SendSetting(SourceLabelSetting1); // S5, ordinal 0
    const std::vector<Sent> expected = {
        {0x29, 0xFF, Cat({5, 'T', 'V', 0}, Utf8("Tele"))},
        {0x1C, 0x02, {'C', 'a', 'f', 0xC3, 0xA9}},
        {0x1C, 0x42, Utf8("Sub")},
        {0x29, 0xFF, Cat({0, 'S', '5', 0}, Utf8("S5"))},
    };
    EXPECT_EQ(sent, expected);
}

// --- presets ----------------------------------------------------------------

class PresetsTest : public ModelTest {};

// A fresh preset sends no DND block. Once a substitute preset is set, the whole preset block goes
// out to zone 0xFF, led by the preset's own value.
TEST_F(PresetsTest, DndBlockOfAFreshPreset) {
    TPresetSettings* p = model.GetPresetSettings(Preset5);
    p->SendSetting(PresetDNDSetting);
    EXPECT_TRUE(sent.empty());
    p->SetDNDSubstitutePreset(Preset3);
    p->SendSetting(PresetDNDSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x1B, 0xFF, {Preset5, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0,       0, 4, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0}}}));
}

// Sending PresetAlarmEnableSetting sends the whole preset block, so every field set above appears
// in the one packet.
TEST_F(PresetsTest, BlockRoundTrip) {
    TPresetSettings* p = model.GetPresetSettings(Preset2);
    p->SetAlarmTime(QTime(6, 45));
    p->SetAlarmDays(TDaySet(0b1000001));
    p->SetAlarmEnable(true);
    p->SetEnabledZonesAmp(TZoneSet{0, 9, 31, 32, 95});
    p->SetEnabledZonesPreamp(TZoneSet{1, 24});
    p->SetDNDTimeFrom(QTime(22, 30));
    p->SetDNDTimeTo(QTime(6, 15));
    p->SetSoundSelection(2);
    p->SetEnableSoundLooping(true);
    p->AddMacroKeypress(1, false, 0, 1, false);
    p->SendSetting(PresetAlarmEnableSetting);
    ASSERT_EQ(sent.size(), 1u);
    // 6 and 45 are the alarm hour and minute, and 0x41 is the day set 0b1000001. 90 and 25 are DND
    // times in quarter hours: 90 × 15 min = 22:30 and 25 × 15 min = 6:15.
    const std::vector<int> block = {Preset2, 6,  45, 0x41, 0x01, 0, 0, 0x02, 0x80, 0, 0x02, 0x01,
                                    90,      25, 0,  0x1E, 0x80, 0, 0, 0,    0,    0, 0,    0x01};
    EXPECT_EQ(sent[0], (Sent{0x1B, 0xFF, block}));
    // Decoding the block into another preset gives the same values.
    Receive(0x1B, 0xFF, Cat({Preset7}, std::vector<int>(block.begin() + 1, block.end())));
    TPresetSettings* q = model.GetPresetSettings(Preset7);
    EXPECT_EQ(q->mAlarmTime, QTime(6, 45));
    EXPECT_EQ(q->mAlarmDays, TDaySet(0b1000001));
    EXPECT_TRUE(q->mAlarmEnable);
    EXPECT_EQ(q->mEnabledZonesAmp, p->mEnabledZonesAmp);
    EXPECT_EQ(q->mEnabledZonesPreamp, p->mEnabledZonesPreamp);
    EXPECT_EQ(q->mDNDTime_from, QTime(22, 30));
    EXPECT_EQ(q->mDNDTime_to, QTime(6, 15));
    EXPECT_EQ(q->mSoundSelection, 2);
    EXPECT_TRUE(q->mEnableSoundLooping);
}

// A short block decodes only the fields it reaches. The leading 5 lands in Preset4, 7 and 30 give
// the alarm, and 0x3E gives the days 0b0111110. 0x01 and 0x03 give preamp zone 0 and amp zones 0
// and 1. 0x1A and 0x1C are 26 and 28 quarter hours, which is 6:30 and 7:00. The block ends before
// a substitute preset, which stays PresetDefault.
TEST_F(PresetsTest, ShortBlocks) {
    Receive(0x1B, 0xFF, {5, 7, 30, 0x3E, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0x1A, 0x1C, 0});
    TPresetSettings* p = model.GetPresetSettings(Preset4);
    EXPECT_EQ(p->mAlarmTime, QTime(7, 30));
    EXPECT_EQ(p->mAlarmDays, TDaySet(0b0111110));
    EXPECT_TRUE(p->mAlarmEnable);
    EXPECT_EQ(p->mEnabledZonesPreamp, TZoneSet{0});
    EXPECT_EQ(p->mEnabledZonesAmp, (TZoneSet{0, 1}));
    EXPECT_EQ(p->mDNDTime_from, QTime(6, 30));
    EXPECT_EQ(p->mDNDTime_to, QTime(7, 0));
    EXPECT_EQ(p->mDNDSubstitutePreset, PresetDefault);

    p->SetEnabledZonesAmp(TZoneSet{0, 40});
    p->SetSoundSelection(3);
    // This 12-byte block ends at the amp zone byte, so zone 40 is dropped, while the sound
    // selection and DND times beyond its end keep their values.
    Receive(0x1B, 0xFF, {5, 24, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x01});
    EXPECT_EQ(p->mEnabledZonesAmp, TZoneSet{0});
    EXPECT_EQ(p->mSoundSelection, 3);
    EXPECT_EQ(p->mDNDTime_from, QTime(6, 30));
    EXPECT_EQ(p->mAlarmTime, QTime(7, 30)); // hour 24 leaves the alarm alone
    EXPECT_TRUE(p->mAlarmEnable);
    // DND codes above 95 stand for no time of day.
    Receive(0x1B, 0xFF, {5, 7, 30, 0x3E, 0, 0, 0, 0, 0, 0, 0, 0, 96, 4, 7});
    EXPECT_EQ(p->mDNDTime_from, QTime(6, 30));
    // Code 4 is 4 quarter hours, 1:00; the next byte, 7, decodes as Preset6.
    EXPECT_EQ(p->mDNDTime_to, QTime(1, 0));
    EXPECT_EQ(p->mDNDSubstitutePreset, Preset6);
    ChangeRecorder rec(model);
    // An 11-byte block, one byte shorter than the shortest one decoded above, records no zone
    // change.
    Receive(0x1B, 0xFF, {5, 7, 30, 0x3E, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(rec.Zone.empty());
}

// With mPresetMode set to Preset1, each 0x1F report from zones 0 to 3 is recorded into that preset
// as a keypress.
TEST_F(PresetsTest, MacroRecording) {
    TPresetSettings* p = model.GetPresetSettings(Preset1);
    model.mPresetMode = Preset1;
    for (int i = 0; i < 4; ++i)
        Receive(0x1F, i, {0x21});
    ASSERT_EQ(p->GetMacroCount(), 4);
    // This call leaves a count of 1, so the four recorded keypresses are not kept.
    p->AddMacroKeypress(3, false, 2, 5, true);
    ASSERT_EQ(p->GetMacroCount(), 1);
    p->AddMacroKeypress(40, false, 0, 1, true);
    ASSERT_EQ(p->GetMacroCount(), 2);
    p->SendSetting(PresetMacroSetting);
    // The keypress byte packs the third argument into the top three bits and the fourth into the
    // low five. For zone 3 that is 2 × 32 + 5 = 0x45; for zone 40, 0 and 1 give 0x01, sent with
    // zone byte 0x88.
    EXPECT_EQ(sent, (std::vector<Sent>{{0x0B, 0x03, {0x45}}, {0x0B, 0x88, {0x01}}}));

    ChangeRecorder rec(model);
    // The default preset stores no keypress, yet the call records a PresetMacroSetting change for
    // each of 96 zones.
    TPresetSettings* def = model.GetPresetSettings(PresetDefault);
    def->AddMacroKeypress(3, false, 2, 5, true);
    EXPECT_EQ(def->GetMacroCount(), 0);
    EXPECT_EQ(rec.CountZone(PresetMacroSetting), 96);
    // Keypresses that do not fit the keypress byte are not stored.
    p->AddMacroKeypress(3, false, 8, 5, true);
    // 8 needs more than the three top bits, and 32 more than the five low bits.
    p->AddMacroKeypress(3, false, 1, 32, true);
    EXPECT_EQ(p->GetMacroCount(), 2);
}

// The label goes out led by byte 2 for Preset1 and followed by the UTF-8 text; the party mode
// selection is the single byte 1.
TEST_F(PresetsTest, NameAndPartyMode) {
    TPresetSettings* p = model.GetPresetSettings(Preset1);
    p->SetPresetLabel(QStringLiteral("Morning"));
    p->SendSetting(PresetLabelSetting);
    p->SetPartyModeSelection(true);
    p->SendSetting(PartyModeSelectSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x2A, 0xFF, Cat({2}, Utf8("Morning"))}, {0x36, 0xFF, {1}}}));
}

// --- unit settings ----------------------------------------------------------

class UnitSettingsTest : public ModelTest {};

// The unit ID 0x1234 travels big-endian as 0x12, 0x34 at the head of every unit payload.
TEST_F(UnitSettingsTest, ZoneAssignmentsAndRequests) {
    TUnitSettings* u = model.GetUnitSettings(0x1234);
    // GetUnitSettings creates the unit on first use and returns the same object afterwards.
    EXPECT_EQ(model.GetUnitSettings(0x1234), u);
    // With no assignments set yet, sending them produces no packet.
    u->SendSetting(ZoneAssignmentsSetting);
    EXPECT_TRUE(sent.empty());
    u->SetZoneAssignments({3, 3, 7});
    u->SendSetting(ZoneAssignmentsSetting);
    u->SendSetting(IRRoutingSetting);
    u->RequestSetting(IRRoutingSetting);
    u->RequestSetting(ZoneAssignmentsSetting);
    u->RequestSetting(MediaServersSetting);
    u->RequestSetting(UserAccountsSetting);
    // Six calls give four packets: the assignments, one 0x2F request carrying only the unit ID,
    // and the media server and user account requests, each ending in 0xFF.
    EXPECT_EQ(sent, (std::vector<Sent>{{0x2E, 0xFF, {0x12, 0x34, 3, 3, 7}},
                                       {0x2F, 0xFF, {0x12, 0x34}},
                                       {0x3B, 0xFF, {0x12, 0x34, 0xFF}},
                                       {0x45, 0xFF, {0x12, 0x34, 0xFF}}}));
    ChangeRecorder rec(model);
    // A reply for the unit replaces its assignments and records one unit change naming the setting
    // and the unit.
    Receive(0xAF, 0xFF, {0x12, 0x34, 1, 2});
    EXPECT_EQ(u->mZoneAssignments, (TUnitSettings::TZoneAssignments{1, 2}));
    EXPECT_EQ(rec.Unit, (std::vector<std::pair<int, int>>{{ZoneAssignmentsSetting, 0x1234}}));
    // Zone 96 lies past the last zone, 95, so this reply is dropped; the replies for unit 0x1235
    // and for zone byte 0x01 change nothing either.
    Receive(0xAF, 0xFF, {0x12, 0x34, 1, 96});
    Receive(0xAF, 0xFF, {0x12, 0x35, 4});
    Receive(0xAF, 0x01, {0x12, 0x34, 4}); // unit packets come to all zones only
    EXPECT_EQ(u->mZoneAssignments, (TUnitSettings::TZoneAssignments{1, 2}));
    EXPECT_EQ(rec.Unit.size(), 1u);
    // A unit that is not in the list gets nothing, and none is created.
    Receive(0xAF, 0xFF, {0x00, 0x01, 4});
    // FindUnitSettings only looks the unit up and, unlike GetUnitSettings, creates none.
    EXPECT_EQ(model.FindUnitSettings(1), nullptr);
}

TEST_F(UnitSettingsTest, NetworkSettings) {
    TUnitSettings* u = model.GetUnitSettings(0x0102);
    // One request becomes four packets, for indices 1 to 4 with the high bit set.
    u->RequestSetting(NetworkSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x3A, 0xFF, {1, 2, 0x81}},
                                       {0x3A, 0xFF, {1, 2, 0x82}},
                                       {0x3A, 0xFF, {1, 2, 0x83}},
                                       {0x3A, 0xFF, {1, 2, 0x84}}}));
    sent.clear();
    ChangeRecorder rec(model);
    // Each reply carries the unit ID and then an index. Index 1 holds the NUL-terminated host
    // name, index 3 a flag byte and four four-byte addresses, and index 4 the KNX address and
    // interface type.
    Receive(0x3A, 0xFF, Cat({1, 2, 1}, Cat(Utf8("amp-1"), {0})));
    Receive(0x3A, 0xFF, {1, 2, 3, 1, 192, 168, 1, 20, 255, 255, 255, 0, 8, 8, 8, 8, 192, 168, 1, 1});
    Receive(0x3A, 0xFF, {1, 2, 4, 10, 0, 0, 9, 2});
    const TUnitSettings::TNetworkSettings& s = u->mNetworkSettings;
    EXPECT_EQ(s.HostName, QStringLiteral("amp-1"));
    // The flag byte 1 gives StaticIP true and GetInternetTime false.
    EXPECT_TRUE(s.StaticIP);
    EXPECT_FALSE(s.GetInternetTime);
    EXPECT_EQ(s.IPAddress, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(s.SubnetMask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(s.DefaultRouter, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(s.KNXIPAddress, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.KNXInterfaceType, 2);
    const auto before = u->mNetworkSettings;
    // This index 3 reply is one byte shorter than the one above, and the settings stay as they
    // were.
    Receive(0x3A, 0xFF, {1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    EXPECT_EQ(u->mNetworkSettings, before);
    EXPECT_EQ(rec.Unit.size(), 4u);

    auto edited = before;
    edited.TimeServerName = QStringLiteral("ntp");
    edited.DNS = QStringLiteral("10.x.3.4");
    edited.DefaultRouter = QString();
    // Sending writes the host name without its NUL and the time server at index 2. The DNS text
    // "10.x.3.4" becomes 10, 0, 0, 0, and the empty router becomes four zeros.
    u->SetNetworkSettings(edited);
    u->SendSetting(NetworkSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x3A, 0xFF, Cat({1, 2, 1}, Utf8("amp-1"))},
                                       {0x3A, 0xFF, Cat({1, 2, 2}, Utf8("ntp"))},
                                       {0x3A, 0xFF, {1,   2, 3,  1, 192, 168, 1, 20, 255, 255,
                                                     255, 0, 10, 0, 0,   0,   0, 0,  0,   0}},
                                       {0x3A, 0xFF, {1, 2, 4, 10, 0, 0, 9, 2}}}));
    // Parsing stops at the first part that is not a byte value, so 300 and every part after it
    // become 0.
    EXPECT_EQ(DottedQuadToBytes(QStringLiteral("1.2.300.4")), (std::vector<int>{1, 2, 0, 0}));
}

// Each server goes out as its index and then path, user and password, each followed by a NUL.
// Index 2, equal to the count and with no fields, ends the list.
TEST_F(UnitSettingsTest, MediaServers) {
    TUnitSettings* u = model.GetUnitSettings(0x0102);
    u->SetMediaServers({{QStringLiteral("\\\\nas\\music"), QStringLiteral("bob"), QStringLiteral("pw")},
                        {QStringLiteral("\\\\pc\\m"), QString(), QString()}});
    u->SendSetting(MediaServersSetting);
    EXPECT_EQ(sent,
              (std::vector<Sent>{{0x3B, 0xFF,
                                  Cat(Cat(Cat({1, 2, 0}, Utf8("\\\\nas\\music")), Cat({0}, Utf8("bob"))),
                                      Cat({0}, Cat(Utf8("pw"), {0})))},
                                 {0x3B, 0xFF, Cat(Cat({1, 2, 1}, Utf8("\\\\pc\\m")), {0, 0, 0})},
                                 {0x3B, 0xFF, {1, 2, 2}}}));
    // Decoding what was sent rebuilds the list.
    TTavexAmpSettings other;
    TUnitSettings* v = other.GetUnitSettings(0x0102);
    // Feeding the sent packets to a fresh model's ProcessCommand rebuilds the same list.
    for (const Sent& s : sent)
        other.ProcessCommand(s.Cmd, s.Zone, TCommandData(s.Data.begin(), s.Data.end()));
    EXPECT_EQ(v->mMediaServers, u->mMediaServers);
    other.ProcessCommand(0x3B, 0xFF, {1, 2, 5, 'x', 0, 'y'}); // no second separator
    EXPECT_EQ(v->mMediaServers.size(), 2u);
    // A bare index 0 clears the list and still marks the setting available.
    other.ProcessCommand(0x3B, 0xFF, {1, 2, 0});
    EXPECT_TRUE(v->mMediaServers.empty());
    EXPECT_TRUE(v->mAvailableSettings.test(MediaServersSetting));
}

// An item holds the unit ID, index 0, the username and password each ending in NUL, then the byte
// 1 and the fields for zones, sources, presets and settings page access. Index 1, equal to the
// count, ends the list.
TEST_F(UnitSettingsTest, UserAccounts) {
    TUnitSettings* u = model.GetUnitSettings(0x0102);
    TUnitSettings::TUserAccount a;
    a.Username = QStringLiteral("ann");
    a.Password = QStringLiteral("pw");
    a.Zones = TZoneSet{0, 9, 95};
    a.Sources = TSourceSet{S1, SourceMediaPlayer};
    a.Presets = TPresetSet{Preset1, Preset14};
    a.SettingsPageAccess = true;
    u->SetUserAccounts({a});
    u->SendSetting(UserAccountsSetting);
    const std::vector<int> item =
        Cat(Cat({1, 2, 0}, Utf8("ann")), Cat({0, 'p', 'w', 0, 1, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01},
                                             {0x04, 0x00, 0x01, 0x20, 0x01, 0x01}));
    EXPECT_EQ(sent, (std::vector<Sent>{{0x45, 0xFF, item}, {0x45, 0xFF, {1, 2, 1}}}));

    TTavexAmpSettings other;
    TUnitSettings* v = other.GetUnitSettings(0x0102);
    // Decoding the same bytes gives back an account equal to a.
    other.ProcessCommand(0x45, 0xFF, TCommandData(item.begin(), item.end()));
    ASSERT_EQ(v->mUserAccounts.size(), 1u);
    EXPECT_EQ(v->mUserAccounts[0], a);
    // An item of another layout sets only name, password and an empty zone set.
    other.ProcessCommand(0x45, 0xFF, {1, 2, 0, 'b', 'o', 'b', 0, 'x', 0, 2, 0xFF, 0xFF});
    EXPECT_EQ(v->mUserAccounts[0].Username, QStringLiteral("bob"));
    EXPECT_TRUE(v->mUserAccounts[0].Zones.IsEmpty());
    // Fields this layout lacks keep the values of the account decoded before it.
    EXPECT_EQ(v->mUserAccounts[0].Sources, a.Sources);
    EXPECT_TRUE(v->mUserAccounts[0].SettingsPageAccess);
}

} // namespace
