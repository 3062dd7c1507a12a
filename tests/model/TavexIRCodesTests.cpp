/*
 * Checks the Tavex infrared code generator from the command side and from the timing side.
 * TavexCodeBytes gives a zone's command bytes, and TavexCode turns the same triple into a
 * TIRTiming. The tests read that timing back through Status, TavexStr, the period tables and a
 * bit-by-bit checksum rebuild. TavexFunctionName, TavexCategory and TavexCommandClassID supply the
 * texts and ids a designer would show. TavexFunctionUseful decides which combinations are offered,
 * and TavexCodeOld builds the separate relay code.
 */
#include "model/TavexIRCodes.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace irtiming;

namespace {

// Upper-case hex with single spaces, the form the expected byte strings use.
QString HexBytes(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

} // namespace

TEST(TavexIRCodes, GeneratedCodes) {
    struct Case {
        int zone;
        TTavexCommand command;
        TTavexCommandType type;
        const char* bytes; // header, zone, command bytes
        int checksum;
        int endPos;
        int wordGap;
        const char* name;
        const char* category;
        int classID;
    };
    // Each row gives the listed bytes without their checksum, the checksum separately, the timing
    // length and word gap, and the texts and class id.
    const Case cases[] = {
        {-1, vxStandbyCmd, AmpCommand, "01 FF 04", 0xFC, 36, 176, "Standby", "Tavex, all zones", 1},
        {5, vxVolUpCmd, PreampCommand, "11 45", 0xAA, 28, 938, "Vol Up", "Tavex, zone 5 (preamp)", 3},
        {40, vxSrc3Cmd, AmpCommand, "03 88 07", 0x6E, 36, 176, "Source 3", "Tavex, zone 40", 7},
        {70, vxSrc9Cmd, AmpCommand, "03 C6 08", 0x2F, 36, 176, "Source 9", "Tavex, zone 70", 40},
        {2, vxOnCmd, VideoSwitcherCommand, "01 02 01", 0xFC, 36, 176, "On", "Tavex, zone 2", 0},
        {2, vxOffCmd, Swt7Command, "01 02 00", 0xFD, 36, 176, "Off", "Tavex, zone 2", 22},
        {2, vxOffCmd, AmpCommand, "01 02 06", 0xF7, 36, 176, "Off", "Tavex, zone 2 (amp)", 22},
        {3, vxMuteCmd, DorodavAmpCommand, "02 03 02", 0xF9, 36, 176, "Mute", "QZB-3.6, zone 3 (amp)", 2},
        {31, vxVolDownCmd, DorodavPreampCommand, "12 5F", 0x8F, 28, 938, "Vol Down",
         "QZB-3.6, zone 31 (preamp)", 4},
        {-1, vxAlarmSleep, DorodavAmpCommand, "23 FF FF 02", 0xDD, 44, 176, "Alarm sleep",
         "QZB-3.6, all zones", 21},
        {-1, vxSelectPreset14Cmd, AmpCommand, "1E FF 8F", 0x54, 36, 176, "Select preset 14",
         "Tavex, all zones", 67},
        {0, vxSrcMediaAudioCmd, PreampCommand, "03 40 52", 0x6B, 36, 176, "Audio source Media",
         "Tavex, zone 0 (preamp)", 0},
        {9, vxOnSrc16Cmd, AmpCommand, "03 09 8F", 0x65, 36, 176, "On and Source 16", "Tavex, zone 9 (amp)",
         0},
        {95, vxSrc8VideoCmd, VideoSwitcherCommand, "28 DF 04", 0xF5, 36, 176, "Video source 8",
         "Tavex, zone 95", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexBytes(TavexCodeBytes(c.zone, c.command, c.type)), c.bytes);
        const TIRTiming t = TavexCode(c.zone, c.command, c.type);
        EXPECT_EQ(t.ModulationPeriod, 272);
        EXPECT_EQ(t.Format, RepeatWord1);
        EXPECT_EQ(t.GetEndPos(false), c.endPos);
        EXPECT_EQ(t.PeriodLengths[14], c.wordGap);
        // Status checks the whole timing, and TavexStr must give the same bytes back from it.
        EXPECT_EQ(Status(t), "OK");
        EXPECT_EQ(TavexStr(t), c.bytes);
        // The checksum is the byte after the listed ones.
        int sum = 0;
        for (int i = 4; i < c.endPos; ++i) {
            // A pair whose off period has ID 3 is read as a one bit, anything else as a zero.
            sum = (sum << 1) | (t.PeriodIDPairs[i].OffPeriodID == 3 ? 1 : 0);
        }
        // Only the last eight bits shifted in survive the mask. An end of 36 gives 32 bits, three
        // listed bytes plus the checksum; 28 gives two plus it, 44 gives four plus it.
        EXPECT_EQ(sum & 0xFF, c.checksum);
        EXPECT_EQ(TavexFunctionName(c.command), c.name);
        EXPECT_EQ(TavexCategory(c.zone, c.type), c.category);
        EXPECT_EQ(TavexCommandClassID(c.command), c.classID);
    }
}

TEST(TavexIRCodes, StandbyPairsExactly) {
    const TIRTiming t = TavexCode(-1, vxStandbyCmd, AmpCommand);
    // Only a few period lengths are filled in, and slot 14 holds the word gap, here 176.
    EXPECT_EQ(PeriodLengthsString(t), "3000,9000,3000,6000,0,0,0,0,0,0,0,0,0,0,176,0");
    EXPECT_EQ(PeriodIDPairsString(t),
              "01,02,02,03,02,02,02,02,02,02,02,03,03,03,03,03,03,03,03,03,02,02,02,02,02,03,"
              "02,02,03,03,03,03,03,03,02,02,0E");
    // A learnt copy with one tick of difference does not match.
    TIRTiming learnt = t;
    EXPECT_TRUE(Match(t, learnt));
    learnt.PeriodLengths[3] = 6001;
    // One tick of difference in a period length is enough to fail the match.
    EXPECT_FALSE(Match(t, learnt));
}

TEST(TavexIRCodes, EveryCodeAddsUpToZero) {
    // Covers every type, every zone from -1 (all zones) to 95 and every command, including
    // combinations that are never offered.
    for (int type = 0; type < TavexCommandTypeCount; ++type)
        for (int zone = -1; zone <= 95; ++zone)
            for (int cmd = 0; cmd < TavexCommandCount; ++cmd) {
                const TIRTiming t = TavexCode(zone, TTavexCommand(cmd), TTavexCommandType(type));
                const int end = t.GetEndPos(false);
                // After the four lead-in pairs, the code must hold whole bytes.
                ASSERT_EQ((end - 4) % 8, 0);
                int sum = 0;
                for (int i = 4; i < end; i += 8) {
                    int b = 0;
                    for (int k = 0; k < 8; ++k)
                        b = (b << 1) | (t.PeriodIDPairs[i + k].OffPeriodID == 3 ? 1 : 0);
                    sum += b;
                }
                // The checksum makes all bytes add to a multiple of 256. For standby that is 0x01
                // + 0xFF + 0x04 + 0xFC = 512, and for "11 45" with 0xAA it is 256.
                ASSERT_EQ(sum % 256, 0) << type << " " << zone << " " << cmd;
            }
}

TEST(TavexIRCodes, OfferedCombinations) {
    struct Case {
        TTavexCommand command;
        int zone;
        TTavexCommandType type;
        bool useful;
    };
    const Case cases[] = {
        {vxSelectPreset7Cmd, -1, DorodavAmpCommand, false},
        {vxSelectPreset6Cmd, -1, DorodavAmpCommand, true},
        {vxSelectPreset7Cmd, -1, AmpCommand, true},
        {vxSelectPreset7Cmd, 3, AmpCommand, false},
        {vxMuteCmd, 40, PreampCommand, false},
        {vxMuteCmd, 40, AmpCommand, true},
        {vxMuteCmd, 31, PreampCommand, true},
        {vxVolUpCmd, -1, AmpCommand, false},
        {vxVolUpCmd, 0, AmpCommand, true},
        {vxOnCmd, 2, VideoSwitcherCommand, false},
        {vxSrc16Cmd, 2, VideoSwitcherCommand, true},
        {vxSrc1VideoCmd, 95, VideoSwitcherCommand, true},
        {vxSrcMediaCmd, 2, VideoSwitcherCommand, false},
        {vxSrc9Cmd, 2, DorodavAmpCommand, false},
        {vxOnSrc8Cmd, 2, DorodavPreampCommand, true},
        {vxOnSrc9Cmd, 2, DorodavPreampCommand, false},
        {vxStandbyCmd, 40, DorodavAmpCommand, false},
        {vxAlarmOn, -1, DorodavPreampCommand, true},
        {vxStandbyCmd, 0, Swt7Command, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavexFunctionUseful(c.command, c.zone, c.type), c.useful)
            << int(c.command) << " " << c.zone << " " << int(c.type);
    // Counts every useful command for one zone and type, so an offered combination added or lost
    // anywhere changes the total.
    auto count = [](int zone, TTavexCommandType type) {
        int n = 0;
        for (int cmd = 0; cmd < TavexCommandCount; ++cmd)
            n += TavexFunctionUseful(TTavexCommand(cmd), zone, type);
        return n;
    };
    EXPECT_EQ(count(0, PreampCommand), 90 - 17);
    EXPECT_EQ(count(-1, AmpCommand), 88);
    EXPECT_EQ(count(7, VideoSwitcherCommand), 32);
    EXPECT_EQ(count(-1, DorodavAmpCommand), 10 + 10 + 6 + 3);
}

TEST(TavexIRCodes, Names) {
    EXPECT_EQ(TavexFunctionName(vxSrc7Cmd), "Source 7");
    EXPECT_EQ(TavexFunctionName(vxSrc9VideoCmd), "Video source 9");
    EXPECT_EQ(TavexFunctionName(vxSelectPreset9Cmd), "Select preset 9");
    EXPECT_EQ(TavexFunctionName(vxOnSrcMediaCmd), "On and Source Media");
    EXPECT_EQ(TavexFunctionName(vxAlarmOff), "Alarms off");
    // Command number 90 has no name and gives an empty string.
    EXPECT_EQ(TavexFunctionName(TTavexCommand(90)), "");
    EXPECT_EQ(TavexCommandClassID(vxSrc16Cmd), 47);
    EXPECT_EQ(TavexCommandClassID(vxSrcMediaCmd), 50);
    EXPECT_EQ(TavexCommandClassID(vxSelectPreset6Cmd), 18);
    EXPECT_EQ(TavexCommandClassID(vxSelectPreset7Cmd), 60);
    EXPECT_EQ(TavexCommandClassID(vxSrc1AudioCmd), 0);
    // A command outside the table gives header 0 and no command bytes.
    EXPECT_EQ(HexBytes(TavexCodeBytes(1, TTavexCommand(200), AmpCommand)), "00 01");
    const char* relays[] = {"Relay 1 off",       "Relay 6 off",       "Relay 1 on",     "Relay 6 on",
                            "Relay 1 toggle",    "Relay 6 toggle",    "All relays off", "All relays on",
                            "Relay 1 on, 2 off", "Relay 6 on, 5 off", "Relay 5/6 +1",   "Relay 5/6 -1"};
    // Parallel to relays, one code per text; both arrays and the loop bound must stay at 12.
    const int codes[] = {65, 70, 71, 76, 77, 82, 83, 84, 85, 90, 91, 92};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Swt7CommandName(codes[i]), relays[i]);
}

TEST(TavexIRCodes, RelayCode) {
    const TIRTiming t = TavexCodeOld(3, 71);
    EXPECT_EQ(Swt7CommandName(71), "Relay 1 on");
    EXPECT_EQ(Swt7Category(3), "Tavex Swt7, zone 3");
    // This relay code fills slot 14 with 973, not the 176 word gap of the generated codes.
    EXPECT_EQ(PeriodLengthsString(t), "3000,9000,15000,0,0,0,0,0,0,0,0,0,0,0,973,0");
    // Lead-in, zone 00011, command 01000111, end.
    EXPECT_EQ(PeriodIDPairsString(t), "02,00,01,01,01,02,02,01,02,01,01,01,02,02,02,0E");
    EXPECT_EQ(t.ModulationPeriod, 272);
    EXPECT_EQ(Status(t), "OK");
}
