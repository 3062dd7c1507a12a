// The settings root: send path, dispatch of received packets, global settings
// and change reports; zone settings encoding and decoding; zone groups.
#include "AmpTestSupport.h"

#include "tests/support/TestSupport.h"

namespace {

using namespace amptest;

// Uses the shared model fixture, whose outgoing packets collect in sent.
class AmpSettingsRoot : public ModelTest {};

// A fresh model sends none of the settings that were never set except the preset mode, which goes
// out as command 0x1E with {0, 0xFF}. A PartyModeConfig request sends nothing, while a PresetMode
// request sends 0x37 with no data.
TEST_F(AmpSettingsRoot, FreshModelSendsOnlyThePresetMode) {
    model.SendSetting(PresetModeSetting);
    model.SendSetting(PresetPagePreset2Setting);
    for (int s = SourceGainSetting1; s <= SourceGainSetting12; ++s)
        model.SendSetting(static_cast<TSetting>(s));
    model.SendSetting(PresetStatusSetting);
    model.SendSetting(SourceClipState);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x1E, 0xFF, {0, 0xFF}}}));
    sent.clear();
    model.RequestSetting(PartyModeConfigSetting);
    model.RequestSetting(PresetModeSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x37, 0xFF, {}}}));
    sent.clear();
    model.SetPagePreset2(Preset3);
    model.SetSourceGain(S1, -3);
    model.SendSetting(PresetPagePreset2Setting);
    model.SendSetting(SourceGainSetting1);
    // Once set, both go out: Preset3 as 4, and S1 gain -3 as the byte 0xFD after the source code
    // 5.
    EXPECT_EQ(sent, (std::vector<Sent>{{0x33, 0xFF, {4}}, {0x32, 0xFF, {5, 0xFD}}}));
}

// In the page preset every zone byte carries the page-preset mark. Zone 3 goes out as 0x23, or
// 0x63 with the preamp flag; zone 40 goes out as 0xA8; and zone -1 with the flag goes out as 0xFF.
TEST_F(AmpSettingsRoot, ZoneBytesInThePagePreset) {
    model.mPresetMode = PresetPagePreset;
    model.SendAmpCommand(0x04, 3, false, {10});
    model.SendAmpCommand(0x04, 3, true, {10});
    model.SendAmpCommand(0x04, 40, false, {10});
    model.SendAmpCommand(0x04, -1, true, {10});
    // Zone 95 would code as the all-zones byte: nothing goes out.
    model.SendAmpCommand(0x04, 95, false, {10});
    // Values that do not fit a byte are refused.
    model.SendAmpCommand(0x04, 3, false, {256});
    // -129 is refused like 256, while -3 fits and goes out as 0xFD.
    model.SendAmpCommand(0x04, 3, false, {-129});
    EXPECT_EQ(sent, (std::vector<Sent>{
                        {0x04, 0x23, {10}}, {0x04, 0x63, {10}}, {0x04, 0xA8, {10}}, {0x04, 0xFF, {10}}}));
    sent.clear();
    // Without the page-preset mark, zone 95 codes as 0xDF and goes out normally.
    model.mPresetMode = PresetDefault;
    model.SendAmpCommand(0x04, 95, false, {10});
    EXPECT_EQ(sent, (std::vector<Sent>{{0x04, 0xDF, {10}}}));
    // Without a send event nothing happens.
    model.SetSendCommandEvent({});
    model.SendAmpCommand(0x04, 3, false, {10});
    EXPECT_EQ(sent.size(), 1u);
}

// Packet 0x1E carries {mode, status}. With page preset 2 set to 7, mode byte 0x10 gives mode 7.
// {0x85, 255} changes neither value, and {0x03, 16} takes mode 3 but keeps status 5.
TEST_F(AmpSettingsRoot, PresetSelectAndStatus) {
    model.SetPagePreset2(static_cast<TPreset>(7));
    Receive(0x1E, 0xFF, {0x10, 5});
    EXPECT_EQ(model.mPresetMode, 7);
    EXPECT_EQ(model.mPresetStatus, 5);
    Receive(0x1E, 0xFF, {0x85, 255});
    EXPECT_EQ(model.mPresetMode, 7);
    EXPECT_EQ(model.mPresetStatus, 5);
    Receive(0x1E, 0xFF, {0x03, 16});
    EXPECT_EQ(model.mPresetMode, 3);
    EXPECT_EQ(model.mPresetStatus, 5);
    // Page preset 2 values 0 and 16 are refused, and 15 is accepted.
    Receive(0x33, 0xFF, {0});
    Receive(0x33, 0xFF, {16});
    EXPECT_EQ(model.mPagePreset2, 7);
    Receive(0x33, 0xFF, {15});
    EXPECT_EQ(model.mPagePreset2, 15);
}

TEST_F(AmpSettingsRoot, GlobalSettingsAreReportedOncePerZone) {
    ChangeRecorder rec(model);
    // A global setting fans out to one report per zone, 0 through 95, in zone order.
    Receive(0x32, 0xFF, {5, 0xFD});
    EXPECT_EQ(model.GetSourceGain(S1), -3);
    ASSERT_EQ(rec.Zone.size(), 96u);
    for (int z = 0; z < 96; ++z)
        EXPECT_EQ(rec.Zone[z], std::make_pair(int(SourceGainSetting1), z));
    EXPECT_TRUE(model.mAvailableSettings.test(SourceGainSetting1));
    rec.Clear();
    Receive(0x32, 0xFF, {12, 1}); // no gain beyond S12
    EXPECT_TRUE(rec.Zone.empty());

    // The clip packet {1, 5} sets S1's clip state and reports it for all 96 zones. Repeating it,
    // and the packets {3, 5} and {1, 20}, produce no reports.
    Receive(0x34, 0xFF, {1, 5});
    EXPECT_TRUE(model.GetSourceClip(S1));
    EXPECT_EQ(rec.CountZone(SourceClipState), 96);
    rec.Clear();
    Receive(0x34, 0xFF, {1, 5});
    Receive(0x34, 0xFF, {3, 5});
    Receive(0x34, 0xFF, {1, 20});
    EXPECT_TRUE(rec.Zone.empty());
    // Disconnecting clears the clip state and reports that change for every zone.
    model.Disconnect();
    EXPECT_FALSE(model.GetSourceClip(S1));
    EXPECT_EQ(rec.CountZone(SourceClipState), 96);

    // A preset setting is reported once per zone too.
    rec.Clear();
    model.GetPresetSettings(Preset2)->SetPresetLabel(QStringLiteral("Evening"));
    EXPECT_EQ(rec.CountZone(PresetLabelSetting), 96);
    for (int z = 0; z < 96; ++z)
        EXPECT_EQ(rec.CountZone(PresetLabelSetting, z), 1);
}

// While mEnableCommandProcessing is false, received packets change nothing and emit nothing. The
// same volume packet applies once processing is on again.
TEST_F(AmpSettingsRoot, IgnoresEverythingWhileProcessingIsOff) {
    ChangeRecorder rec(model);
    model.mEnableCommandProcessing = false;
    Receive(0x04, 0x02, {50});
    Receive(0x32, 0xFF, {5, 3});
    Receive(0x1C, 0x02, {'A'});
    EXPECT_TRUE(rec.Zone.empty());
    model.mEnableCommandProcessing = true;
    Receive(0x04, 0x02, {50});
    EXPECT_EQ(model.GetZoneSettings(2)->mVolumeAmp, 50);
}

TEST_F(AmpSettingsRoot, PacketsForAllZonesAndThePagePreset) {
    // Zone byte 0xFF applies the packet to every zone.
    Receive(0x05, 0xFF, {2});
    for (int z : {0, 47, 95})
        EXPECT_EQ(model.GetZoneSettings(z)->mBass, 2) << z;
    // The page-preset mark targets the page preset's zone settings.
    Receive(0x05, 0x23, {0xFE});
    EXPECT_EQ(model.GetPresetZoneSettings(PresetPagePreset, 3)->mBass, -2);
    EXPECT_EQ(model.GetZoneSettings(3)->mBass, 2);
    // Preset parameters, names and party mode go to their presets.
    Receive(0x2A, 0xFF, {3, 'N', 'i', 'g', 'h', 't', 0});
    EXPECT_EQ(model.GetPresetSettings(Preset2)->mPresetLabel, QStringLiteral("Night"));
    Receive(0x2A, 0xFF, {16, 'X'});
    Receive(0x1B, 0xFF, {16, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    Receive(0x36, 0xFF, {1});
    EXPECT_TRUE(model.GetPartyModeSelect());
    // Packets with values outside a byte never come from the bus.
    Receive(0x05, 0xFF, {300});
    EXPECT_EQ(model.GetZoneSettings(0)->mBass, 2);
}

TEST_F(AmpSettingsRoot, LinkZonesPackets) {
    ChangeRecorder rec(model);
    // In the link packet {flags, zones...}, flags 0x03 links source and volume but not standby.
    Receive(0x30, 0xFF, {0x03, 4, 5, 6});
    TZoneGroup* g = model.FindZoneGroup(4);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mZones, (TZoneSet{4, 5, 6}));
    EXPECT_TRUE(g->mLinkSource);
    EXPECT_TRUE(g->mLinkVolume);
    EXPECT_FALSE(g->mLinkStandby);
    EXPECT_TRUE(model.GetZoneSettings(5)->mAvailableSettings.test(ZoneLinkSetting));
    EXPECT_GT(rec.CountZone(ZoneLinkSetting, 6), 0);

    // Flags 0 with zone 4 removes zone 4. Group g keeps zones 5 and 6, and zone 4 no longer
    // belongs to any group.
    Receive(0x30, 0xFF, {0x00, 4});
    EXPECT_EQ(g->mZones, (TZoneSet{5, 6}));
    EXPECT_EQ(model.FindZoneGroup(4), nullptr);

    // Only zones 7 and 8 join the new group, and it is a different object from g.
    Receive(0x30, 0xFF, {0x81, 1, 2, 3, 4, 7, 8});
    TZoneGroup* g2 = model.FindZoneGroup(7);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->mZones, (TZoneSet{7, 8}));
    EXPECT_NE(g2, g);

    // Zones above 95 are skipped.
    Receive(0x30, 0xFF, {0x01, 9, 200});
    EXPECT_EQ(model.FindZoneGroup(9), nullptr);
}

TEST_F(AmpSettingsRoot, MacroKeyReportsGoToTheCurrentPreset) {
    // The macro report is stored in the preset that is current when it arrives. Zone byte 0x43
    // with data 0x45 becomes the item {3, true, 5, 2}.
    model.mPresetMode = Preset1;
    Receive(0x1F, 0x43, {0x45});
    TPresetSettings* p = model.GetPresetSettings(Preset1);
    ASSERT_EQ(p->GetMacroCount(), 1);
    EXPECT_EQ(p->GetMacroItem(0), (TMacroItem{3, true, 5, 2}));
}

// --- zone settings ----------------------------------------------------------

class ZoneSettingsTest : public ModelTest {
protected:
    // Zone 3 of the current preset.
    TZoneSettings* zone() { return model.GetZoneSettings(3); }
};

// Each case checks that a setting never set sends nothing, then that one set value goes out as the
// expected packet. Preamp variants differ from amp variants only by zone byte 0x43 instead of 3.
// Mute is inverted on the wire: true sends 0 and false sends 1.
TEST_F(ZoneSettingsTest, EncodesEverySetting) {
    struct Case {
        TSetting setting;
        std::function<void(TZoneSettings*)> set;
        Sent expected;
    };
    const std::vector<Case> cases = {
        {TrackOffsetSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(TrackOffsetSetting, -4); },
         {0x1D, 3, {0xFC}}},
        {IndependentSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(IndependentSetting, true); },
         {0x1D, 3, {0x80}}},
        {SourceSetting, [](TZoneSettings* z) { z->SetSource(S1); }, {0x03, 3, {5}}},
        {BassSetting, [](TZoneSettings* z) { z->SetIntegerSetting(BassSetting, -2); }, {0x05, 3, {0xFE}}},
        {TrebleSetting, [](TZoneSettings* z) { z->SetIntegerSetting(TrebleSetting, 3); }, {0x06, 3, {3}}},
        {GainSetting, [](TZoneSettings* z) { z->SetIntegerSetting(GainSetting, -1); }, {0x44, 3, {0xFF}}},
        {BalanceAmpSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(BalanceAmpSetting, -5); },
         {0x07, 3, {0xFB}}},
        {BalancePreampSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(BalancePreampSetting, 7); },
         {0x07, 0x43, {7}}},
        {VolumeAmpSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(VolumeAmpSetting, 40); },
         {0x04, 3, {40}}},
        {VolumePreampSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(VolumePreampSetting, 36); },
         {0x04, 0x43, {36}}},
        {MaxVolumeAmpSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(MaxVolumeAmpSetting, 100); },
         {0x0D, 3, {100}}},
        {MaxVolumePreampSetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(MaxVolumePreampSetting, 90); },
         {0x0D, 0x43, {90}}},
        {LoudnessSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(LoudnessSetting, true); },
         {0x0C, 3, {0x21}}},
        {PreampDrivesAmpOnSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(PreampDrivesAmpOnSetting, true); },
         {0x0C, 3, {0x30}}},
        {StandbyOnAmpSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(StandbyOnAmpSetting, true); },
         {0x01, 3, {1}}},
        {StandbyOnPreampSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(StandbyOnPreampSetting, false); },
         {0x01, 0x43, {0}}},
        {MuteAmpSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(MuteAmpSetting, true); },
         {0x02, 3, {0}}},
        {MutePreampSetting,
         [](TZoneSettings* z) { z->SetBooleanSetting(MutePreampSetting, false); },
         {0x02, 0x43, {1}}},
        {AudioDelaySetting,
         [](TZoneSettings* z) { z->SetIntegerSetting(AudioDelaySetting, 12); },
         {0x31, 3, {12}}},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh model so the setting starts unset. The fixture model would carry
        // values between cases.
        TTavexAmpSettings fresh;
        std::vector<Sent> out;
        fresh.SetSendCommandEvent([&out](const TCommandPacket& p) {
            out.push_back(Sent{p.Cmd, p.Zone, std::vector<int>(p.Data.begin(), p.Data.end())});
        });
        TZoneSettings* z = fresh.GetZoneSettings(3);
        z->SendSetting(c.setting); // never set: nothing
        EXPECT_TRUE(out.empty()) << int(c.setting);
        c.set(z);
        z->SendSetting(c.setting);
        EXPECT_EQ(out, std::vector<Sent>{c.expected}) << int(c.setting);
    }
}

// Zone 3 first has no amplifier, so play sound goes out as 0x20. Once a vx4862 serves zone 3, the
// same setting goes out as 0xE0.
TEST_F(ZoneSettingsTest, PlaySoundBitOnlyForModelsThatKnowIt) {
    zone()->SetBooleanSetting(PlaySoundSetting, true);
    zone()->SendSetting(PlaySoundSetting);
    AddAmplifier(9, vx4862, {3});
    zone()->SendSetting(PlaySoundSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x0C, 3, {0x20}}, {0x0C, 3, {0xE0}}}));
}

// The setters accept these out-of-byte values, but SendSetting refuses to put them on the bus.
TEST_F(ZoneSettingsTest, RefusesValuesThatWouldWrap) {
    zone()->SetIntegerSetting(VolumeAmpSetting, 300);
    zone()->SetIntegerSetting(BassSetting, -129);
    zone()->SetIntegerSetting(TrackOffsetSetting, -128); // would read back as "independent"
    zone()->SendSetting(VolumeAmpSetting);
    zone()->SendSetting(BassSetting);
    zone()->SendSetting(TrackOffsetSetting);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ZoneSettingsTest, DecodesStandbyMuteAndSource) {
    TZoneSettings* z = zone();
    // Mute byte 0 means muted and 1 means unmuted. A dependent zone applies the value to both
    // outputs.
    Receive(0x02, 0x03, {0});
    EXPECT_TRUE(z->mMuteAmp);
    EXPECT_TRUE(z->mMutePreamp); // dependent zone: both outputs
    Receive(0x02, 0x03, {1});
    EXPECT_FALSE(z->mMuteAmp);
    EXPECT_FALSE(z->mMutePreamp);
    Receive(0x02, 0x03, {2});
    EXPECT_FALSE(z->mMuteAmp);
    // Once the zone is independent, preamp zone byte 0x43 affects only the preamp mute.
    z->SetBooleanSetting(IndependentSetting, true);
    Receive(0x02, 0x43, {0});
    EXPECT_FALSE(z->mMuteAmp);
    EXPECT_TRUE(z->mMutePreamp);

    // Standby byte 7 puts the amp in standby, while 6 and 3 clear it. The independent preamp is
    // not touched.
    Receive(0x01, 0x03, {7});
    EXPECT_TRUE(z->mStandbyOnAmp);
    EXPECT_FALSE(z->mStandbyOnPreamp);
    Receive(0x01, 0x03, {6});
    EXPECT_FALSE(z->mStandbyOnAmp);
    Receive(0x01, 0x03, {3});
    EXPECT_FALSE(z->mStandbyOnAmp);

    ChangeRecorder rec(model);
    // Source byte 0x85 selects S1 and also sets standby. 0x10 selects the media player, and 0x12
    // does too even when the source was S2.
    Receive(0x03, 0x03, {0x85});
    EXPECT_EQ(z->mSource, S1);
    EXPECT_TRUE(z->mStandbyOnAmp);
    Receive(0x03, 0x03, {0x10});
    EXPECT_EQ(z->mSource, SourceMediaPlayer);
    z->mSource = S2;
    Receive(0x03, 0x03, {0x12});
    EXPECT_EQ(z->mSource, SourceMediaPlayer);
    rec.Clear();
    // Byte 0x0D and an empty packet change nothing and emit no report.
    Receive(0x03, 0x03, {0x0D});
    EXPECT_EQ(z->mSource, SourceMediaPlayer);
    EXPECT_TRUE(rec.Zone.empty());
    Receive(0x03, 0x03, {});
    EXPECT_TRUE(rec.Zone.empty());
}

// An offset the amplifier reports can take the volume that follows past a
// byte; it stops at 0 and 255, so the saved configuration opens again.
TEST_F(ZoneSettingsTest, TrackedVolumesStayWithinAByte) {
    TZoneSettings* z = zone();
    // The preamp volume is the amp volume plus the offset, so 0 - 83 would be -83 and is clamped
    // to 0.
    Receive(0x1D, 0x03, {0xAD}); // offset -83
    Receive(0x04, 0x03, {0});
    EXPECT_EQ(z->mVolumeAmp, 0);
    EXPECT_EQ(z->mVolumePreamp, 0);
    Receive(0x1D, 0x03, {0x7F}); // offset 127
    z->SetIntegerSetting(MaxVolumeAmpSetting, 255);
    // 200 + 127 = 327 is clamped to 255. The other way, a preamp volume of 10 gives an amp volume
    // of 10 - 127 = -117, clamped to 0.
    Receive(0x04, 0x03, {200});
    EXPECT_EQ(z->mVolumePreamp, 255);
    Receive(0x04, 0x43, {10});
    EXPECT_EQ(z->mVolumeAmp, 0);
    EXPECT_EQ(z->mVolumePreamp, 10);
    // 150 + 120 = 270 is also clamped to 255 when the setters change volume or offset.
    z->SetIntegerSetting(VolumeAmpSetting, 150);
    z->SetIntegerSetting(TrackOffsetSetting, 120);
    EXPECT_EQ(z->mVolumePreamp, 255);

    const QString file = testsupport::SettingsRoot() + QStringLiteral("/tracked.ampcfg");
    // Saving and reopening checks that the clamped value survives the round trip.
    ASSERT_TRUE(model.FileSave(file));
    TTavexAmpSettings reopened;
    EXPECT_TRUE(reopened.FileOpen(file));
    EXPECT_EQ(reopened.GetZoneSettings(3)->mVolumePreamp, 255);
}

TEST_F(ZoneSettingsTest, DecodesVolumeWithTracking) {
    TZoneSettings* z = zone();
    // 0xFC decodes as offset -4 with the zone still dependent, so amp volume 40 gives preamp 36
    // and preamp 50 gives amp 54.
    Receive(0x1D, 0x03, {0xFC});
    EXPECT_FALSE(z->mIndependent);
    EXPECT_EQ(z->mTrackOffset, -4);
    Receive(0x04, 0x03, {40});
    EXPECT_EQ(z->mVolumeAmp, 40);
    EXPECT_EQ(z->mVolumePreamp, 36);
    z->mVolumePreamp = 10;
    // The value 200 is refused by the default maximum of 160, yet the preamp reads 36 again from
    // 40 - 4, not the 10 written directly.
    Receive(0x04, 0x03, {200}); // above the limit of 160
    EXPECT_EQ(z->mVolumeAmp, 40);
    EXPECT_EQ(z->mVolumePreamp, 36);
    Receive(0x04, 0x43, {50});
    EXPECT_EQ(z->mVolumePreamp, 50);
    EXPECT_EQ(z->mVolumeAmp, 54);

    // With the amp muted, a new offset packet also mutes the dependent preamp. Offset byte 0x80
    // makes the zone independent, and a two-byte packet leaves it independent.
    z->SetBooleanSetting(MuteAmpSetting, true);
    z->SetBooleanSetting(StandbyOnAmpSetting, false);
    Receive(0x1D, 0x03, {0xFC});
    EXPECT_TRUE(z->mMutePreamp);
    Receive(0x1D, 0x03, {0x80});
    EXPECT_TRUE(z->mIndependent);
    Receive(0x1D, 0x03, {0x02, 0x00});
    EXPECT_TRUE(z->mIndependent);
}

TEST_F(ZoneSettingsTest, DecodesToneBalanceFeaturesAndLimits) {
    TZoneSettings* z = zone();
    // Tone, gain and balance bytes are signed: 0xFE is -2, 0xF0 is -16 and 0xFB is -5. The preamp
    // limit of 90 leaves the amp limit at its default of 160.
    Receive(0x05, 0x03, {0xFE});
    Receive(0x06, 0x03, {0x05});
    Receive(0x44, 0x03, {0xF0});
    Receive(0x07, 0x03, {0xFB});
    Receive(0x07, 0x43, {0x03});
    Receive(0x0D, 0x43, {90});
    Receive(0x31, 0x03, {20});
    EXPECT_EQ(z->mBass, -2);
    EXPECT_EQ(z->mTreble, 5);
    EXPECT_EQ(z->mGain, -16);
    EXPECT_EQ(z->mBalanceAmp, -5);
    EXPECT_EQ(z->mBalancePreamp, 3);
    EXPECT_EQ(z->mMaxVolumePreamp, 90);
    EXPECT_EQ(z->mMaxVolumeAmp, 160);
    EXPECT_EQ(z->mAudioDelay, 20);

    Receive(0x0C, 0x03, {0x01 | 0x10 | 0x40}); // validity bits clear
    EXPECT_TRUE(z->mLoudness);
    EXPECT_FALSE(z->mPreampDrivesAmpOn);
    EXPECT_FALSE(z->mPlaySound);
    // Compare the encoded forms: loudness is sent as 0x21, preamp-drives-amp-on as 0x30 and play
    // sound as 0xE0.
    Receive(0x0C, 0x03, {0x20 | 0x10 | 0x80 | 0x40});
    EXPECT_FALSE(z->mLoudness);
    EXPECT_TRUE(z->mPreampDrivesAmpOn);
    EXPECT_TRUE(z->mPlaySound);
}

TEST_F(ZoneSettingsTest, StandbySetterClearsMuteFirst) {
    TZoneSettings* z = zone();
    z->SetBooleanSetting(MuteAmpSetting, true);
    ChangeRecorder rec(model);
    // Going into standby clears the mute first, and the mute report comes before the standby
    // report.
    z->SetBooleanSetting(StandbyOnAmpSetting, true);
    EXPECT_FALSE(z->mMuteAmp);
    ASSERT_EQ(rec.Zone.size(), 2u);
    EXPECT_EQ(rec.Zone[0].first, MuteAmpSetting);
    EXPECT_EQ(rec.Zone[1].first, StandbyOnAmpSetting);
    z->SetBooleanSetting(MuteAmpSetting, true);
    rec.Clear();
    // Setting standby again while it is already on keeps the mute and yields a single report.
    z->SetBooleanSetting(StandbyOnAmpSetting, true);
    EXPECT_TRUE(z->mMuteAmp);
    EXPECT_EQ(rec.Zone.size(), 1u);
}

TEST_F(ZoneSettingsTest, ZoneLinkAndLock) {
    // No group: the one-zone list and the older "no pair" form.
    TZoneSettings* z = zone();
    // With no group, zone 3 is described both as the one-zone list {0x00, 3} in 0x30 and as the
    // older pair form {0xFF} in 0x0F.
    z->NotifySetting(ZoneLinkSetting);
    z->SendSetting(ZoneLinkSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x30, 0xFF, {0x00, 3}}, {0x0F, 0x03, {0xFF}}}));
    sent.clear();
    // FindZoneGroup(-1) returns an unused group. After volume linking, the group goes out as
    // {0x03, 3, 7} and in the pair form as {7, 0x03}.
    TZoneGroup* g = model.FindZoneGroup(-1);
    g->SetLinkVolume(true);
    g->AddZone(3);
    g->AddZone(7);
    z->SendSetting(ZoneLinkSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x30, 0xFF, {0x03, 3, 7}}, {0x0F, 0x03, {7, 0x03}}}));
    sent.clear();

    // Lock: nothing without a code; lock command for a locked amplifier.
    AddAmplifier(0x0102, vx_620MV, {3});
    AddAmplifier(0x0304, vx_620MV, {3});
    z->SetLocked(false);
    z->SendSetting(LockedSetting);
    EXPECT_TRUE(sent.empty());
    LockCode = {1, 2, 3, 4};
    Amplifiers[0].locked = true;
    // With the code set, each amplifier gets a 0x42 packet that starts with its serial bytes, 0x01
    // 0x02 or 0x03 0x04. The locked amplifier gets 1 with no code, and the other gets 2 followed
    // by the code.
    z->SendSetting(LockedSetting);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x42, 0xFF, {1, 2, 1}}, {0x42, 0xFF, {3, 4, 2, 1, 2, 3, 4}}}));

    // A lock report for an amplifier of another zone changes nothing.
    Receive(0x42, 0x03, {3, 4, 1});
    EXPECT_TRUE(Amplifiers[1].locked);
    Receive(0x42, 0x05, {1, 2, 2});
    EXPECT_TRUE(Amplifiers[0].locked);
    Receive(0x42, 0x03, {1, 2, 2});
    EXPECT_FALSE(Amplifiers[0].locked);
}

TEST_F(ZoneSettingsTest, OlderPairForm) {
    // The older pair form {7, 0x06} on zone 3 groups zones 3 and 7 with volume and standby linked.
    // {0xFF} then dissolves the pair.
    Receive(0x0F, 0x03, {7, 0x06});
    TZoneGroup* g = model.FindZoneGroup(3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mZones, (TZoneSet{3, 7}));
    EXPECT_TRUE(g->mLinkVolume);
    EXPECT_TRUE(g->mLinkStandby);
    Receive(0x0F, 0x03, {0xFF});
    EXPECT_EQ(model.FindZoneGroup(3), nullptr);
    EXPECT_EQ(model.FindZoneGroup(7), nullptr);
    // All 48 groups in use: the request is not applied but still reported.
    for (int i = 0; i < 48; ++i)
        model.GetZoneGroup(i)->mZones = TZoneSet{95};
    ChangeRecorder rec(model);
    Receive(0x0F, 0x03, {7});
    EXPECT_EQ(model.FindZoneGroup(3), nullptr);
    EXPECT_EQ(rec.CountZone(ZoneLinkSetting, 3), 1);
}

// --- zone groups ------------------------------------------------------------

class ZoneGroupTest : public ModelTest {
protected:
    // Zone settings of the current preset.
    TZoneSettings* Z(int zone) { return model.GetZoneSettings(zone); }
};

TEST_F(ZoneGroupTest, AddingZonesLinksSources) {
    Z(4)->SetSource(S3);
    Z(4)->SetIntegerSetting(VolumeAmpSetting, 30);
    Z(9)->SetSource(S1);
    Z(9)->SetIntegerSetting(VolumeAmpSetting, 60);
    TZoneGroup* g = model.FindZoneGroup(-1);
    // Joining the group copies zone 4's source S3 to zone 9. Volume is not copied until volume
    // linking is turned on.
    g->AddZone(4);
    g->AddZone(9);
    EXPECT_EQ(Z(9)->mSource, S3);
    EXPECT_EQ(Z(9)->mVolumeAmp, 60);

    ChangeRecorder rec(model);
    Z(4)->SetBooleanSetting(MuteAmpSetting, true);
    // Turning on volume linking copies zone 4's volume 30 and its mute to zone 9, and emits
    // reports for zone 9's independence, volume and mute settings.
    g->SetLinkVolume(true);
    EXPECT_EQ(Z(9)->mVolumeAmp, 30);
    EXPECT_TRUE(Z(9)->mMuteAmp);
    for (int s :
         {IndependentSetting, VolumeAmpSetting, VolumePreampSetting, MuteAmpSetting, MutePreampSetting})
        EXPECT_GT(rec.CountZone(s, 9), 0) << s;

    // Selecting a source in one member selects it in all.
    Z(9)->SetSource(S7);
    EXPECT_EQ(Z(4)->mSource, S7);

    rec.Clear();
    // Removing zone 9 leaves zone 4 alone, and the group ends with no zones at all. Both zones get
    // one ZoneLinkSetting report. Removing zone 9 again reports nothing.
    g->RemoveZone(9);
    EXPECT_EQ(g->ZoneCount(), 0);
    EXPECT_EQ(rec.CountZone(ZoneLinkSetting, 4), 1);
    EXPECT_EQ(rec.CountZone(ZoneLinkSetting, 9), 1);
    rec.Clear();
    g->RemoveZone(9);
    EXPECT_TRUE(rec.Zone.empty());
}

TEST_F(ZoneGroupTest, ZoneMovesBetweenGroups) {
    TZoneGroup* first = model.GetZoneGroup(0);
    first->SetZones(TZoneSet{4, 9});
    TZoneGroup* second = model.GetZoneGroup(1);
    // Zone 4 moves from first to second. first, left with only zone 9, is emptied, so
    // FindZoneGroup(-1) returns it as unused.
    second->AddZone(4);
    EXPECT_TRUE(first->mZones.IsEmpty());
    EXPECT_EQ(second->mZones, TZoneSet{4});
    EXPECT_EQ(model.FindZoneGroup(-1), first);
    // A one-zone set leaves the group empty.
    second->SetZones(TZoneSet{7});
    EXPECT_TRUE(second->mZones.IsEmpty());
}

TEST_F(ZoneGroupTest, LinkedVolumeReachesEveryMemberOfTheCurrentPreset) {
    TZoneGroup* g = model.FindZoneGroup(-1);
    g->SetLinkVolume(true);
    g->SetZones(TZoneSet{2, 3, 5});
    ChangeRecorder rec(model);
    // A volume set in one member reaches every member and is reported for each of them.
    Z(3)->SetIntegerSetting(VolumeAmpSetting, 77);
    for (int z : {2, 3, 5}) {
        EXPECT_EQ(Z(z)->mVolumeAmp, 77) << z;
        EXPECT_GT(rec.CountZone(VolumeAmpSetting, z), 0) << z;
    }
    // A change made in another preset's zone settings lands in the current preset.
    model.GetPresetZoneSettings(Preset4, 3)->SetIntegerSetting(VolumeAmpSetting, 12);
    EXPECT_EQ(Z(2)->mVolumeAmp, 12);
    EXPECT_EQ(model.GetPresetZoneSettings(Preset4, 2)->mVolumeAmp, 0);
}

} // namespace
