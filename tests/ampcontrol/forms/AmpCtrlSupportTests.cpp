/*
 * Unit tests for the amplifier-control helpers and one dialog: stored port names, the help file
 * path, clock command bytes built from a time and a time zone record, time zone records read from
 * the system zone database, device error texts, volume bar colours and the source name dialog.
 * Each test calls the helper directly with fixed inputs, so no test depends on another. The clock
 * tests share the fixture zone from CentralEurope.
 */
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainFormWidgets.h"
#include "ampcontrol/forms/SourceNameFrm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using zcs::TfrmSourceName;
using zcs::VolumeColumnColour;

using namespace ampctrl;

namespace {

// An empty or "0" port becomes "USB", a bare number N becomes "COMN", and any other name passes
// through unchanged.
TEST(ZcsOptions, StoredPortIsNormalised) {
    const struct {
        const char* stored;
        const char* port;
    } cases[] = {{"", "USB"},
                 {"0", "USB"},
                 {"5", "COM5"},
                 {"USB", "USB"},
                 {"Ethernet", "Ethernet"},
                 {"ttyUSB0", "ttyUSB0"},
                 {"COM3", "COM3"}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePort(QString::fromLatin1(c.stored)), QString::fromLatin1(c.port)) << c.stored;
}

// The last dot starts the extension only inside the file name, so "a.exe.d" in a directory is
// kept.
TEST(ZcsOptions, HelpFileSitsBesideTheExecutable) {
    EXPECT_EQ(HelpFilePath(QStringLiteral("/opt/tavex/bin/ZCS")),
              QStringLiteral("/opt/tavex/bin/ZCS Help.pdf"));
    EXPECT_EQ(HelpFilePath(QStringLiteral("/mnt/c/Tavex/ZCS.EXE")),
              QStringLiteral("/mnt/c/Tavex/ZCS Help.pdf"));
    EXPECT_EQ(HelpFilePath(QStringLiteral("/opt/a.exe.d/ZCS")), QStringLiteral("/opt/a.exe.d/ZCS Help.pdf"));
}

// Transition dates are listed as month, week-of-month (5 means last), weekday (0 is Sunday), hour,
// then a fifth field. Result defaults to standard time, which tests override.
TTimeZoneInformation CentralEurope() {
    TTimeZoneInformation tzi;
    tzi.Bias = -60;
    tzi.DaylightBias = -60;
    tzi.StandardDate = {10, 5, 0, 3, 0};
    tzi.DaylightDate = {3, 5, 0, 2, 0};
    tzi.Result = platform::TIME_ZONE_ID_STANDARD;
    return tzi;
}

// Bytes 0-1 are -Bias as big-endian 16 bits (-60 gives 0x003C). Bytes 2-3 are
// -(Bias+DaylightBias), which is 120. The standard transition hour 3 is sent as 2, shifted by the
// daylight bias. The current hour carries 0x80 while daylight time is in force.
TEST(ZcsClock, CommandsCarryTheTimeZoneTheDateAndTheTime) {
    // Thursday 16 July 2026, 14:05:09.200 in daylight time.
    const QDateTime now(QDate(2026, 7, 16), QTime(14, 5, 9, 200));
    TTimeZoneInformation summer = CentralEurope();
    summer.Result = platform::TIME_ZONE_ID_DAYLIGHT;
    const TClockCommands c = BuildClockCommands(now, summer);
    const TCommandData tz{0x00, 0x3C, 0x00, 0x78, 10, 5, 0, 2, 3, 5, 0, 2, 14 + 0x80, 5, 9, 4, 16, 7, 26};
    EXPECT_EQ(c.TimeZone, tz);
    EXPECT_EQ(c.Date, (TCommandData{16, 7, 26, 4}));
    EXPECT_EQ(c.Time, (TCommandData{14, 5, 9, 4}));
}

// At 500 ms or more the second rounds up, except that 59 stays 59 so the minute never carries.
TEST(ZcsClock, HalfSecondsRoundUpExceptAtSecond59) {
    const TTimeZoneInformation tzi = CentralEurope();
    EXPECT_EQ(BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(12, 34, 59, 700)), tzi).Time[2],
              59);
    EXPECT_EQ(BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(12, 34, 58, 700)), tzi).Time[2],
              59);
    EXPECT_EQ(BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(12, 34, 58, 499)), tzi).Time[2],
              58);
}

// The standard hour 0 plus a bias of -1 gives -1. It wraps to 23, and the weekday steps back from
// Sunday (0) to Saturday (6).
TEST(ZcsClock, StandardTransitionAtMidnightMovesToThePreviousDay) {
    TTimeZoneInformation tzi = CentralEurope();
    tzi.StandardDate = {10, 5, 0, 0, 0}; // 00:00 on Sunday
    auto c = BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(1, 0)), tzi);
    EXPECT_EQ(c.TimeZone[6], 6);  // Saturday
    EXPECT_EQ(c.TimeZone[7], 23); // 24 - 1
    // A daylight bias of two hours at 01:00 would go below zero: it stays a
    // valid hour on the day before.
    tzi.DaylightBias = -120;
    tzi.StandardDate = {10, 5, 3, 1, 0};
    c = BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(1, 0)), tzi);
    EXPECT_EQ(c.TimeZone[7], 23);
    EXPECT_EQ(c.TimeZone[6], 2);
    // No daylight rules: no transitions, hour without the daylight mark.
    TTimeZoneInformation plain;
    // With no transition dates the month byte stays 0. Bias 300 is sent as 0xFED4, which is -300
    // in 16 bits.
    plain.Bias = 300; // five hours west
    c = BuildClockCommands(QDateTime(QDate(2026, 1, 5), QTime(7, 0)), plain);
    EXPECT_EQ(c.TimeZone[0], 0xFE);
    EXPECT_EQ(c.TimeZone[1], 0xD4);
    EXPECT_EQ(c.TimeZone[4], 0);
    EXPECT_EQ(c.TimeZone[12], 7);
}

// This test needs the host's time zone database to hold these zones.
TEST(ZcsClock, TimeZoneRecordComesFromTheSystemZone) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    TTimeZoneInformation tzi =
        platform::TimeZoneFromQTimeZone(berlin, QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(tzi.Result, platform::TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(tzi.Bias, -60);
    EXPECT_EQ(tzi.DaylightBias, -60);
    EXPECT_EQ(tzi.DaylightDate.Month, 3);
    EXPECT_EQ(tzi.DaylightDate.Day, 5);
    EXPECT_EQ(tzi.DaylightDate.DayOfWeek, 0);
    EXPECT_EQ(tzi.DaylightDate.Hour, 2);
    EXPECT_EQ(tzi.StandardDate.Month, 10);
    EXPECT_EQ(tzi.StandardDate.Day, 5);
    EXPECT_EQ(tzi.StandardDate.Hour, 3);

    const QTimeZone tokyo("Asia/Tokyo");
    ASSERT_TRUE(tokyo.isValid());
    tzi = platform::TimeZoneFromQTimeZone(tokyo, QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(tzi.Result, platform::TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tzi.Bias, -540);
    EXPECT_EQ(tzi.StandardDate.Month, 0);
}

// The first byte picks the text, and the second is shown in brackets. A further pair is shown as
// one value, high byte first (1, 2 gives 258). A lone third byte, as in {8, 4, 1}, is not shown.
TEST(ZcsTexts, DeviceErrorsAndTransferStatusCodes) {
    EXPECT_EQ(DeviceErrorText({3, 7, 1, 2}), QStringLiteral("SDA line stuck low (7, 258)"));
    EXPECT_EQ(DeviceErrorText({1}), QStringLiteral("No acknowledge on expansion bus"));
    EXPECT_EQ(DeviceErrorText({0}), QStringLiteral("Unknown error 0"));
    EXPECT_EQ(DeviceErrorText({9, 4}), QStringLiteral("Unknown error 9 (4)"));
    EXPECT_EQ(DeviceErrorText({8, 4, 1}), QStringLiteral("Expansion bus receive error (4)"));
    EXPECT_EQ(USBStatusErrorText(3), QStringLiteral("Object non-existant error"));
    EXPECT_EQ(USBStatusErrorText(6), QStringLiteral("Unknown error 6"));
}

// Red rises from 60 to 192 over volumes 0 to 80 (40 gives 126), then green falls from 192 to 60 by
// 160. A non-zero second argument raises the channels, capped at 255.
TEST(ZcsVolumeBar, PermittedRangeColourFollowsTheVolume) {
    EXPECT_EQ(VolumeColumnColour(0, 0), QColor(60, 192, 0));
    EXPECT_EQ(VolumeColumnColour(80, 0), QColor(192, 192, 0));
    EXPECT_EQ(VolumeColumnColour(160, 0), QColor(192, 60, 0));
    EXPECT_EQ(VolumeColumnColour(40, 0), QColor(126, 192, 0));
    EXPECT_EQ(VolumeColumnColour(0, 3), QColor(70, 202, 8));
    EXPECT_EQ(VolumeColumnColour(80, 20), QColor(255, 255, 144));
}

TEST(ZcsSourceName, TypingAShortLabelDropsTheOldLabel) {
    TfrmSourceName dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Source select button"));
    dlg.SetShortLabel(QStringLiteral("TV"));
    dlg.SetLongLabel(QStringLiteral("Television"));
    EXPECT_EQ(dlg.LongLabel(), QStringLiteral("Television"));
    QTest::keyClicks(dlg.txtShortLabel, QStringLiteral("XYZ"));
    // Only "X" fits after "TV", because the short label holds three characters.
    EXPECT_EQ(dlg.ShortLabel(), QStringLiteral("TVX")); // at most three characters
    EXPECT_TRUE(dlg.LongLabel().isEmpty());
    QTest::keyClicks(dlg.txtLabel, QStringLiteral("Box"));
    EXPECT_EQ(dlg.LongLabel(), QStringLiteral("Box"));
    EXPECT_TRUE(dlg.btnOK->isDefault());
}

} // namespace
