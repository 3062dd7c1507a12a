// Amplifier models, device-information parsing and per-zone rules.
#include "AmpTestSupport.h"

#include "ampcontrol/settings/UnitSettings.h"

namespace {

using namespace amptest;

// Every test here starts with an empty Amplifiers list and LockCode and no cached labels, and uses
// a model whose outgoing packets collect in sent.
class AmpModels : public ModelTest {};

// Builds an extended device-information reply. Bytes 0-3 hold the unit ID high byte first, 4-6 the
// firmware major, minor and beta, 9-12 the IP address, 13-18 the MAC bytes 0x10 to 0x15, and 19-21
// the manufacture fields. Bytes 7 and 8 stay zero. Indexes up to 21 are written every time, so
// count must be at least 22.
TCommandData ExtInfo(uint32_t unitId, std::array<int, 4> ip, int count = 22, int lockByte = 0) {
    TCommandData d(static_cast<size_t>(count), 0);
    d[0] = (unitId >> 24) & 0xFF;
    d[1] = (unitId >> 16) & 0xFF;
    d[2] = (unitId >> 8) & 0xFF;
    d[3] = unitId & 0xFF;
    d[4] = 1; // firmware 1.9 beta 2
    d[5] = 9;
    d[6] = 2;
    for (int i = 0; i < 4; ++i)
        d[9 + i] = ip[i];
    for (int i = 0; i < 6; ++i)
        d[13 + i] = 0x10 + i;
    // These read back as manufacture_year 24 and manufacture_day 17; the value 5 in d[20] is not
    // checked by these tests.
    d[19] = 24;
    d[20] = 5;
    d[21] = 17;
    // Only a 23-byte reply carries the lock flag. At the default count of 22 there is no lock
    // byte, so locked keeps its previous value.
    if (count > 22) d[22] = lockByte;
    return d;
}

// A basic reply is {0, version, model byte, serial high, serial low}, so 0x12, 0x34 gives serial
// 0x1234. The zone comes from the zone byte argument. Unit ID and firmware fields stay zero until
// an extended reply arrives.
TEST_F(AmpModels, DeviceInformationAppendsAndAccumulatesZones) {
    EXPECT_TRUE(ProcessDeviceInformation(5, {0, 23, 0x84, 0x12, 0x34}));
    ASSERT_EQ(Amplifiers.size(), 1u);
    const TAmplifierInformation& a = Amplifiers[0];
    EXPECT_EQ(a.SerialNumber, 0x1234);
    EXPECT_EQ(a.Version, 23);
    EXPECT_EQ(a.AmpSubType, vx_620MV);
    EXPECT_EQ(a.Zones, TZoneSet{5});
    EXPECT_EQ(a.UnitID_32, 0u);
    EXPECT_EQ(a.FirmwareMajor, 0);
    // The same serial reported from another zone merges into the existing entry instead of
    // appending a second amplifier.
    EXPECT_TRUE(ProcessDeviceInformation(6, {0, 23, 0x84, 0x12, 0x34}));
    ASSERT_EQ(Amplifiers.size(), 1u);
    EXPECT_EQ(Amplifiers[0].Zones, (TZoneSet{5, 6}));
    // A zone byte that is no zone registers the amplifier but adds no zone.
    EXPECT_TRUE(ProcessDeviceInformation(0xFF, {0, 23, 0x84, 0x12, 0x34}));
    EXPECT_EQ(Amplifiers[0].Zones, (TZoneSet{5, 6}));
    // Zone bytes with marks decode to their zone.
    EXPECT_TRUE(ProcessDeviceInformation(0xC1, {0, 23, 0x84, 0x12, 0x34}));
    EXPECT_TRUE(Amplifiers[0].Zones.Contains(65));
}

TEST_F(AmpModels, ModelBytes) {
    const struct {
        int byte;
        TAmpSubType type;
    } cases[] = {{0x00, vx16e},    {0x01, vx26e},           {0x02, vx46e},   {0x06, vx48k},
                 {0x80, vx4860},   {0x81, vx4862},          {0x82, qzb_3_6}, {0x83, vx461_462},
                 {0x84, vx_620MV}, {0x85, Vantage_740M_DA}, {0x86, vx_310M}, {0x87, unknown_amp_type}};
    for (const auto& c : cases) {
        // Clearing before each case makes every reply create a fresh entry at index 0, so no case
        // merges into the previous case's entry.
        Amplifiers.clear();
        ProcessDeviceInformation(1, {0, 1, c.byte, 0, 7});
        EXPECT_EQ(Amplifiers.at(0).AmpSubType, c.type) << c.byte;
    }
    // Model byte 3 keeps the model an existing entry had.
    ProcessDeviceInformation(1, {0, 1, 0x03, 0, 7});
    EXPECT_EQ(Amplifiers.at(0).AmpSubType, unknown_amp_type);
    Amplifiers.clear();
    ProcessDeviceInformation(1, {0, 1, 0x06, 0, 7});
    ProcessDeviceInformation(1, {0, 1, 0x03, 0, 7});
    EXPECT_EQ(Amplifiers.at(0).AmpSubType, vx48k);
}

// Basic replies are refused when the first byte is not 0, when only four bytes arrive, or when a
// value does not fit a byte. None of them adds an amplifier. With no amplifier registered, the
// well-formed extended reply is refused too, as is one of only 21 bytes.
TEST_F(AmpModels, ForeignOrShortRepliesAreIgnored) {
    EXPECT_FALSE(ProcessDeviceInformation(1, {1, 23, 0x84, 0x12, 0x34}));
    EXPECT_FALSE(ProcessDeviceInformation(1, {0, 23, 0x84, 0x12}));
    EXPECT_FALSE(ProcessDeviceInformation(1, {0, 23, 0x84, 0x12, 300}));
    EXPECT_TRUE(Amplifiers.empty());
    EXPECT_FALSE(ProcessExtDeviceInformation(ExtInfo(0x1234, {1, 2, 3, 4}), &model));
    EXPECT_FALSE(ProcessExtDeviceInformation(TCommandData(21, 0), &model));
}

TEST_F(AmpModels, ExtendedInformationUpdatesLockAndRequestsNetwork) {
    // One amplifier serves zones 2 and 3, so a lock change is reported for both zones.
    ProcessDeviceInformation(2, {0, 23, 0x84, 0x12, 0x34});
    ProcessDeviceInformation(3, {0, 23, 0x84, 0x12, 0x34});
    // The recorder is attached after the basic replies, so it counts only signals from the
    // extended replies.
    ChangeRecorder rec(model);
    // 22 values: everything but the lock flag.
    EXPECT_TRUE(ProcessExtDeviceInformation(ExtInfo(70196, {192, 168, 1, 20}), &model));
    const TAmplifierInformation& a = Amplifiers[0];
    EXPECT_EQ(a.UnitID_32, 70196u);
    EXPECT_EQ(a.FirmwareMajor, 1);
    EXPECT_EQ(a.FirmwareMinor, 9);
    EXPECT_EQ(a.FirmwareBeta, 2);
    EXPECT_EQ(a.ip_address, (std::array<uint8_t, 4>{192, 168, 1, 20}));
    // The MAC bytes are 0x10 plus their index, so byte 5 is 0x15.
    EXPECT_EQ(a.mac_address[5], 0x15);
    EXPECT_EQ(a.manufacture_year, 24);
    EXPECT_EQ(a.manufacture_day, 17);
    EXPECT_FALSE(a.locked);
    EXPECT_EQ(rec.CountZone(LockedSetting), 0);
    // The first address asks the unit (serial 0x1234, the low half of 70196) for its network settings.
    const std::vector<Sent> request = {{0x3A, 0xFF, {0x12, 0x34, 0x81}},
                                       {0x3A, 0xFF, {0x12, 0x34, 0x82}},
                                       {0x3A, 0xFF, {0x12, 0x34, 0x83}},
                                       {0x3A, 0xFF, {0x12, 0x34, 0x84}}};
    EXPECT_EQ(sent, request);
    sent.clear();
    // The same reply again asks nothing; with the lock byte it locks and reports.
    EXPECT_TRUE(ProcessExtDeviceInformation(ExtInfo(70196, {192, 168, 1, 20}, 23, 1), &model));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Amplifiers[0].locked);
    EXPECT_EQ(rec.CountZone(LockedSetting, 2), 1);
    EXPECT_EQ(rec.CountZone(LockedSetting, 3), 1);
    EXPECT_EQ(rec.CountZone(LockedSetting), 2);
    EXPECT_TRUE(model.GetZoneSettings(2)->GetLocked());

    // Once extended information is present, the description shows the 32-bit unit ID, major.minor
    // with the beta number, and the IP address.
    EXPECT_EQ(AmplifierDescription(Amplifiers[0]),
              QStringLiteral("VX-620MV, unit ID: 70196, firmware v1.9 beta 2, IP address 192.168.1.20"));
}

// Without extended information, the unit ID shown is SerialNumber and the firmware text comes from
// Version: 5 prints as "v-5", while 12 prints as "v12". A nonzero FirmwareMajor switches to the
// major.minor form.
TEST_F(AmpModels, Descriptions) {
    TAmplifierInformation a;
    a.AmpSubType = qzb_3_6;
    a.SerialNumber = 77;
    a.Version = 5;
    EXPECT_EQ(AmplifierDescription(a), QStringLiteral("QZB-3.6, unit ID: 77, firmware v-5"));
    a.AmpSubType = vx_310M;
    a.Version = 12;
    EXPECT_EQ(AmplifierDescription(a), QStringLiteral("VX-310M, unit ID: 77, firmware v12"));
    a.FirmwareMajor = 2;
    EXPECT_EQ(AmplifierDescription(a), QStringLiteral("VX-310M, unit ID: 77, firmware v2.0"));
}

TEST_F(AmpModels, ZoneRules) {
    AddAmplifier(1, vx16e, {0});
    // A zone served only by a vx16e gets no labels and no presets, and four sources (mask 0x0F).
    EXPECT_EQ(ZoneMaxLabelLength(0), 0);
    EXPECT_EQ(ZonePresetCount(0), 0);
    EXPECT_EQ(ZoneSourceMask(0), 0x0Fu);
    EXPECT_EQ(ZoneSourceMask(1), 0xFFu); // no amplifier
    EXPECT_FALSE(ZoneHasPreampOutputs(0));

    // A vx_310M at firmware 1.8 and a vx_620MV both serve zone 4, so the zone rules answer for
    // both amplifiers together.
    AddAmplifier(2, vx_310M, {4}, 1, 8);
    AddAmplifier(3, vx_620MV, {4});
    EXPECT_EQ(ZoneSourceGainCount(4), 6);
    // 0xEB lies entirely inside 0xFF, so the expected mask equals 0x400FF.
    EXPECT_EQ(ZoneSourceMask(4), 0x400FFu | 0xEBu);
    EXPECT_EQ(ZonePresetCount(4), 14);
    EXPECT_EQ(ZoneMaxLabelLength(4), 15);
    EXPECT_TRUE(ZoneHasAudioDelay(4));
    // Gain stays off while the vx_310M (Amplifiers[1]) is at firmware 1.8. It turns on at 1.9 and
    // stays on at 2.0.
    EXPECT_FALSE(ZoneHasGain(4));
    Amplifiers[1].FirmwareMinor = 9;
    EXPECT_TRUE(ZoneHasGain(4));
    Amplifiers[1].FirmwareMajor = 2;
    Amplifiers[1].FirmwareMinor = 0;
    EXPECT_TRUE(ZoneHasGain(4));

    AddAmplifier(4, vx4860, {7});
    EXPECT_TRUE(ZoneHasPreampOutputs(7));
    EXPECT_EQ(ZoneMaxLabelLength(7), 10);
    // The result is the union of every amplifier's zones. Zone 4 appears once even though two
    // amplifiers serve it.
    EXPECT_EQ(AllAmplifierZones(), (TZoneSet{0, 4, 7}));
    EXPECT_TRUE(AllAmpSubTypes().test(vx4860));
    // Amplifiers[3] is the vx4860 and Amplifiers[2] the vx_620MV.
    EXPECT_EQ(AmplifierMaxZone(Amplifiers[3]), 31);
    EXPECT_EQ(AmplifierMaxZone(Amplifiers[2]), 95);
    // Amplifiers[1] is the vx_310M. Amplifiers[0], the vx16e, has 4 sources, matching the four
    // bits of its 0x0F mask.
    EXPECT_EQ(IRRoutingInputCount(Amplifiers[1]), 6);
    EXPECT_EQ(IRRoutingOutputCount(Amplifiers[1]), 8);
    EXPECT_EQ(AmplifierSourceCount(Amplifiers[0]), 4);
    EXPECT_EQ(AmpSubTypeName(Vantage_740M_DA), QStringLiteral("Vantage 740M-DA"));
}

} // namespace
