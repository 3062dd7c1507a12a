/*
 * Pins the shared device-link vocabulary: how a zone number and its two marks pack into one byte,
 * the numeric codes and names of sources and other enumerations, the per-device-type rules, the
 * bit-set types and how a command packet is built from a clock and data values. Each test checks
 * the values against literal tables, so a changed code or packing shows up as a mismatch.
 */
#include "devlink/TavexGlobal.h"
#include "platform/TickCount.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// One row of the zone table: the inputs to EncodeZone, the byte it must produce and what the three
// readers must report for that byte.
struct ZoneCase {
    int zone;
    bool preamp;
    bool pagePreset;
    uint8_t byte;
    int decoded; // zone number read back from the byte
    bool isPreamp;
    bool isPagePreset;
};

// Going by the table, zones 0..31 keep the zone in the low five bits with 0x40 for preamp and 0x20
// for page preset; 32..63 start at 0x80 and 64..95 at 0xC0, where only the page-preset mark fits.
// For example, zone 94 with page preset is 0xC0 + 30 + 0x20 = 0xFE.
TEST(Vocabulary, ZoneByteEncodeDecodeTable) {
    const ZoneCase cases[] = {
        {-1, true, true, 0xFF, -1, false, false}, // flags ignored for "all zones"
        {-1, false, false, 0xFF, -1, false, false},
        {0, false, false, 0x00, 0, false, false},
        {5, true, true, 0x65, 5, true, true},
        {5, false, true, 0x25, 5, false, true},
        {31, true, false, 0x5F, 31, true, false},
        {32, false, false, 0x80, 32, false, false},
        {40, true, false, 0x88, 40, false, false}, // preamp flag ignored above 31
        {63, false, true, 0xBF, 63, false, true},
        {64, false, false, 0xC0, 64, false, false},
        {70, false, false, 0xC6, 70, false, false},
        {94, false, true, 0xFE, 94, false, true},
        {95, false, false, 0xDF, 95, false, false},
        {95, false, true, 0xFF, -1, false, false}, // collides with "all zones"
    };
    for (const auto& c : cases) {
        // Names the failing row, since every row runs under the same assertions.
        SCOPED_TRACE(testing::Message()
                     << "zone " << c.zone << " preamp " << c.preamp << " pp " << c.pagePreset);
        const uint8_t b = EncodeZone(c.zone, c.preamp, c.pagePreset);
        EXPECT_EQ(b, c.byte);
        EXPECT_EQ(GetDecodedZone(b), c.decoded);
        EXPECT_EQ(IsPreampZone(b), c.isPreamp);
        EXPECT_EQ(IsPagePresetZone(b), c.isPagePreset);
    }
}

TEST(Vocabulary, EveryZoneRoundTripsAndMarksNeverChangeTheNumber) {
    for (int z = 0; z <= 95; ++z) {
        for (int flags = 0; flags < 4; ++flags) {
            const bool pre = flags & 1, pp = flags & 2;
            const uint8_t b = EncodeZone(z, pre, pp);
            // Zone 95 with the page-preset mark encodes to 0xFF, which decodes as "all zones"
            // (-1), so it cannot round-trip and is skipped.
            if (z == 95 && pp) continue; // 0xFF: all zones
            EXPECT_EQ(GetDecodedZone(b), z) << z << " " << flags;
            EXPECT_EQ(IsPreampZone(b), pre && z < 32);
            EXPECT_EQ(IsPagePresetZone(b), pp);
        }
    }
    // Every byte decodes to -1..95.
    for (int b = 0; b < 256; ++b) {
        // No byte may decode outside -1..95, including bytes EncodeZone never produces.
        const int z = GetDecodedZone(static_cast<uint8_t>(b));
        EXPECT_GE(z, -1);
        EXPECT_LE(z, 95);
    }
}

TEST(Vocabulary, SourcesAndWireCodes) {
    EXPECT_EQ(S5, 0);
    EXPECT_EQ(S4, 3);
    EXPECT_EQ(S1, 5);
    EXPECT_EQ(S3, 7);
    EXPECT_EQ(S9, 8);
    EXPECT_EQ(S16, 15);
    EXPECT_EQ(SourceMediaPlayer, 18);
    EXPECT_EQ(SourceUnknown, 19);
    EXPECT_EQ(sizeof(TSource), 1u);

    EXPECT_EQ(SourceNames[S5], "S5");
    EXPECT_EQ(SourceNames[S1], "S1");
    EXPECT_EQ(SourceNames[SourceReserved1], "USB");
    EXPECT_EQ(SourceNames[SourceReserved2], "iRadio");
    EXPECT_EQ(SourceNames[SourceMediaPlayer], "Media");
    EXPECT_TRUE(SourceNames[SourceUnknown].isEmpty());
    // Each display name matches its enumerator's numeric label for S1..S16.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SourceNames[i].startsWith('S'));

    // SortedSources lists S1..S16 in display order and then SourceMediaPlayer (18): 17 entries,
    // none of them reserved or unknown.
    ASSERT_EQ(SortedSources.size(), 17u);
    const int expected[] = {5, 6, 7, 3, 0, 1, 2, 4, 8, 9, 10, 11, 12, 13, 14, 15, 18};
    std::set<int> seen;
    for (std::size_t i = 0; i < SortedSources.size(); ++i) {
        EXPECT_EQ(SortedSources[i], expected[i]);
        EXPECT_NE(SortedSources[i], SourceReserved1);
        EXPECT_NE(SortedSources[i], SourceReserved2);
        EXPECT_NE(SortedSources[i], SourceUnknown);
        seen.insert(SortedSources[i]);
        if (i < 16) {
            EXPECT_EQ(SourceNames[SortedSources[i]], QStringLiteral("S%1").arg(i + 1));
        }
    }
    // A set of 17 distinct values shows that SortedSources holds no source twice.
    EXPECT_EQ(seen.size(), 17u);

    // PhysicalSources is exactly the codes 0..11, checked against every code below SourceCount.
    EXPECT_EQ(PhysicalSources.Count(), 12u);
    for (int s = 0; s < SourceCount; ++s)
        EXPECT_EQ(PhysicalSources.Contains(TSource(s)), s <= 11);
}

// These numbers and the one-byte sizes are pinned, so renumbering or widening an enumeration fails
// here rather than silently changing the bytes exchanged with devices.
TEST(Vocabulary, WireCodesOfEnumerations) {
    EXPECT_EQ(Preset14, 15);
    EXPECT_EQ(errBusReceiveError, 8);
    EXPECT_EQ(errFrequencyError, 16);
    EXPECT_EQ(errCompressedStreamTooLong, 19);
    EXPECT_EQ(errEEPROMFault, 24);
    EXPECT_EQ(errEEPROMFull, 26);
    EXPECT_EQ(usb_set_usb_mode, 12);
    EXPECT_EQ(usb_tavex_cmd_num_bytes, 16);
    EXPECT_EQ(usb_closing, 23);
    EXPECT_EQ(ImageDownloadNext, 21);
    EXPECT_EQ(SelectingIRLearnMode, 15);
    EXPECT_EQ(usb_log_event, 5);
    EXPECT_EQ(cmdDeviceInformation, 0x14);
    EXPECT_EQ(cmdLinkZones, 0x30);
    EXPECT_EQ(cmdClipNotification, 0x34);
    EXPECT_EQ(VantageAmp_740M_DA, 13);
    EXPECT_EQ(RouterDevice, Router_Q9);
    EXPECT_EQ(Router_Q9, 10);
    EXPECT_EQ(EthernetInterface, 3);
    EXPECT_EQ(sizeof(TCommsDeviceType), 1u);
    EXPECT_EQ(sizeof(TCommand), 1u);
    EXPECT_EQ(sizeof(TUSBCommandStatus), 1u);
}

TEST(Vocabulary, DeviceTypeRules) {
    // Codes 0..8 echo on USB, 9..13 do not.
    for (int t = 0; t < CommsDeviceTypeCount; ++t)
        EXPECT_EQ(DeviceTypeEchoesOnUSB(TCommsDeviceType(t)), t <= 8) << t;
    // The expected sets are written out in full and compared for every device code, so adding a
    // code to a rule must also change one of these lists.
    const TCommsDeviceTypes parsed{RS232Device, TavexAmp,       TavexPNB,       DorodavAmp,
                                   DorodavKey,  VideoSwitch_V8, TavexAmp_620MV, TavexAmp_310M};
    const TCommsDeviceTypes serial{RS232Device, TavexAmp,        TavexPNB,       DorodavAmp,
                                   DorodavKey,  TavexPNC_legacy, VideoSwitch_V8, Router_Q9};
    for (int t = 0; t < CommsDeviceTypeCount; ++t) {
        EXPECT_EQ(DeviceTypeParsesCommandLines(TCommsDeviceType(t)), parsed.Contains(TCommsDeviceType(t)))
            << t;
        EXPECT_EQ(DeviceTypeIsSerial(TCommsDeviceType(t)), serial.Contains(TCommsDeviceType(t))) << t;
    }
    EXPECT_FALSE(DeviceTypeIsUSBSerial(RS232Device));
}

TEST(Vocabulary, SetsIncludeExcludeAndMasks) {
    TCommsDeviceTypes t{TavexPNB, DorodavKey};
    EXPECT_TRUE(t.Contains(TavexPNB));
    EXPECT_FALSE(t.Contains(TavexAmp));
    // TavexPNB maps to bit 3 and DorodavKey to bit 5, so the mask is 0x28.
    EXPECT_EQ(t.ToBits(), (1u << 3) | (1u << 5));
    // Include and Exclude return the set, so calls chain.
    t.Include(TavexAmp).Exclude(TavexPNB);
    EXPECT_EQ(t.Members(), (std::vector<TCommsDeviceType>{TavexAmp, DorodavKey}));
    EXPECT_EQ(TCommsDeviceTypes::FromBits(t.ToBits()), t);
    // + is union and * intersection: adding TavexPND makes three members, and intersecting with it
    // leaves nothing.
    EXPECT_EQ((t + TCommsDeviceTypes{TavexPND}).Count(), 3u);
    EXPECT_TRUE((t * TCommsDeviceTypes{TavexPND}).IsEmpty());
    TZoneSet zones;
    // TZoneSet only holds 0..95, so 96 and -1 are dropped and only 95 counts.
    zones.Include(95).Include(96).Include(-1); // out of range values are ignored
    EXPECT_EQ(zones.Count(), 1u);
    EXPECT_TRUE(zones.Contains(95));
    EXPECT_FALSE(zones.Contains(96));
}

TEST(Vocabulary, BuildCommandPacketAndDataBytes) {
    platform::ManualClock clock(4242);
    // The timestamp is taken from the manual clock at build time, hence 4242.
    const TCommandPacket p = BuildCommandPacket(cmdVolume, 0x65, {-1, 300, 0, 255, -256});
    EXPECT_EQ(p.Cmd, 0x04);
    EXPECT_EQ(p.Zone, 0x65);
    EXPECT_EQ(p.Timestamp, 4242u);
    // Data keeps 300 as given but wraps the negatives: -1 becomes 255 and -256 becomes 0.
    EXPECT_EQ(p.Data, (TCommandData{255, 300, 0, 255, 0}));
    // The wire bytes take the low eight bits, so 300 becomes 0x2C.
    EXPECT_EQ(p.GetDataBytes(), QByteArray::fromHex("ff2c00ff00"));

    TCommandPacket q;
    // Bytes are read back unsigned: 0x80 is 128 and 0xFF is 255.
    q.SetDataBytes(QByteArray::fromHex("0080ff"));
    EXPECT_EQ(q.Data, (TCommandData{0, 128, 255}));
    EXPECT_TRUE(BuildCommandPacket(cmdDeviceInformation, 0xFF).Data.empty());
}

} // namespace
