// The PC's time zone as the device clocks take it: POSIX rules (from TZ or
// a zoneinfo file's footer) mapped to the record, the fallback to QTimeZone
// where no rule is usable, and the fixed record tests install.
#include "platform/TimeZoneSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QDateTime Utc(int Year, int Month, int Day, int Hour = 12, int Minute = 0, int Second = 0) {
    return QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second), Qt::UTC);
}

// A source whose fallback only records that it was asked, and for which zone.
class TRecordingSource : public SystemTimeZoneSource {
public:
    using SystemTimeZoneSource::SystemTimeZoneSource;
    static TTimeZoneInformation Marker() {
        TTimeZoneInformation tzi;
        tzi.Bias = 4242;
        return tzi;
    }
    mutable QList<QByteArray> FallbackZones;

protected:
    TTimeZoneInformation Fallback(const QByteArray& ZoneId, const QDateTime&) const override {
        FallbackZones << ZoneId;
        return Marker();
    }
};

// Big-endian 32 bits.
QByteArray Be32(quint32 V) {
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char((V >> shift) & 0xFF));
    return b;
}

// A zoneinfo file after the format's description: one local time type
// (CET, +1 h), no transitions, no leap seconds; from version '2' on a
// second header and block with 64-bit times, then the footer.
QByteArray ZoneInfoFile(char Version, const QByteArray& Footer) {
    auto header = [&] {
        QByteArray h("TZif");
        h.append(Version);
        h.append(QByteArray(15, '\0'));
        h += Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(1) + Be32(4); // isut isstd leap time type char
        return h;
    };
    // ttinfo: utoff 3600, isdst 0, desigidx 0; then the designation "CET\0".
    const QByteArray block = Be32(3600) + QByteArray("\x00\x00", 2) + QByteArray("CET\0", 4);
    QByteArray file = header() + block;
    if (Version != '\0') file += header() + block + "\n" + Footer + "\n";
    return file;
}

class TimeZoneSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    // A source reading TZ (none: unset) with TZDIR at the test's own folder.
    TRecordingSource Source(std::optional<QByteArray> TZ) const {
        SystemTimeZoneSource::TEnvironment env;
        env.TZ = std::move(TZ);
        env.TZDIR = QFile::encodeName(mDir.path());
        env.LocalTime = mDir.filePath(QStringLiteral("localtime"));
        return TRecordingSource(env);
    }

    void Write(const QString& Name, const QByteArray& Bytes) const {
        const QString path = mDir.filePath(Name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }

    QTemporaryDir mDir;
};

TTimeZoneInformation Record(int Result, int Bias, int DaylightBias, TTimeZoneDate Standard, TTimeZoneDate Daylight) {
    TTimeZoneInformation tzi;
    tzi.Result = Result;
    tzi.Bias = Bias;
    tzi.DaylightBias = DaylightBias;
    tzi.StandardDate = Standard;
    tzi.DaylightDate = Daylight;
    return tzi;
}

} // namespace

TEST_F(TimeZoneSourceTest, PosixRulesMapToTheRecord) {
    // Mid-January: standard time in the north, daylight time in the south.
    const QDateTime january = Utc(2026, 1, 15);
    const struct {
        const char* rule;
        TTimeZoneInformation expected;
    } rows[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", Record(1, -60, -60, {10, 5, 0, 3, 0}, {3, 5, 0, 2, 0})},
        {"EST5EDT,M3.2.0,M11.1.0", Record(1, 300, -60, {11, 1, 0, 2, 0}, {3, 2, 0, 2, 0})},
        {"JST-9", Record(0, -540, 0, {}, {})},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", Record(2, -600, -60, {4, 1, 0, 3, 0}, {10, 1, 0, 2, 0})},
        {"<+0330>-3:30", Record(0, -210, 0, {}, {})},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", Record(1, 120, -60, {10, 5, 0, 0, 0}, {3, 5, 6, 23, 0})},
        {"IST-2IDT,M3.4.4/26,M10.5.0", Record(1, -120, -60, {10, 5, 0, 2, 0}, {3, 4, 5, 2, 0})},
        // An explicit daylight offset, minutes in a rule's time.
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", Record(2, -630, -30, {4, 1, 0, 2, 0}, {10, 1, 0, 2, 0})},
        {"XXX3YYY,M3.2.0/2:30,M11.1.0/-25", Record(1, 180, -60, {11, 1, 5, 23, 0}, {3, 2, 0, 2, 30})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        const TRecordingSource source = Source(QByteArray(row.rule));
        EXPECT_EQ(source.Query(january), row.expected);
        EXPECT_TRUE(source.FallbackZones.isEmpty());
    }
}

TEST_F(TimeZoneSourceTest, RulesThatTheRecordCannotCarryFallBack) {
    const char* const rules[] = {
        "CET-1CEST,M13.5.0,M10.5.0", // month 13
        "",                          // set but empty
        "CET-1CEST",                 // daylight name without rules
        "EST5EDT,J60,J300",          // Julian days
        "EST5EDT,60,300",
        "CET-1CEST,M3.6.0,M10.5.0",  // week 6
        "CET-1CEST,M3.5.7,M10.5.0",  // day 7
        "CET-1CEST,M3.5.0/168,M10.5.0",
        "CET-1CEST,M3.5.0,M10.5.0/3x",
        "CE-1",                      // name too short
        "<CE-1",
        "CET25",
        "CET-1:60",
        "CET",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        const TRecordingSource source = Source(QByteArray(rule));
        EXPECT_EQ(source.Query(Utc(2026, 1, 15)), TRecordingSource::Marker());
        EXPECT_EQ(source.FallbackZones, QList<QByteArray>{QByteArray(rule)});
    }
}

TEST_F(TimeZoneSourceTest, ResultTellsStandardFromDaylightAroundTheChanges) {
    const TRecordingSource europe = Source(QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"));
    const TRecordingSource australia = Source(QByteArray("AEST-10AEDT,M10.1.0,M4.1.0/3"));
    const struct {
        const TRecordingSource* source;
        QDateTime at;
        int result;
    } rows[] = {
        // 29 March 2026, 02:00 CET is 01:00 UTC; 25 October, 03:00 CEST is 01:00 UTC.
        {&europe, Utc(2026, 3, 29, 0, 59, 59), TIME_ZONE_ID_STANDARD},
        {&europe, Utc(2026, 3, 29, 1, 0, 0), TIME_ZONE_ID_DAYLIGHT},
        {&europe, Utc(2026, 10, 25, 0, 59, 59), TIME_ZONE_ID_DAYLIGHT},
        {&europe, Utc(2026, 10, 25, 1, 0, 0), TIME_ZONE_ID_STANDARD},
        // 5 April 2026, 03:00 AEDT is 16:00 UTC the day before; 4 October, 02:00 AEST is 16:00 UTC on the 3rd.
        {&australia, Utc(2026, 4, 4, 15, 59, 59), TIME_ZONE_ID_DAYLIGHT},
        {&australia, Utc(2026, 4, 4, 16, 0, 0), TIME_ZONE_ID_STANDARD},
        {&australia, Utc(2026, 10, 3, 15, 59, 59), TIME_ZONE_ID_STANDARD},
        {&australia, Utc(2026, 10, 3, 16, 0, 0), TIME_ZONE_ID_DAYLIGHT},
        {&australia, Utc(2026, 12, 31, 23, 0, 0), TIME_ZONE_ID_DAYLIGHT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(row.source->Query(row.at).Result, row.result);
    }
}

TEST_F(TimeZoneSourceTest, ZoneInfoFooterGivesTheRule) {
    const QByteArray rule("CET-1CEST,M3.5.0,M10.5.0/3");
    const TTimeZoneInformation cet = Record(1, -60, -60, {10, 5, 0, 3, 0}, {3, 5, 0, 2, 0});
    Write(QStringLiteral("Europe/Test"), ZoneInfoFile('2', rule));
    Write(QStringLiteral("localtime"), ZoneInfoFile('3', rule));
    // A name, with or without ':', under TZDIR; an absolute path; /etc/localtime without TZ.
    const std::optional<QByteArray> settings[] = {QByteArray("Europe/Test"), QByteArray(":Europe/Test"),
                                                  QFile::encodeName(mDir.filePath(QStringLiteral("Europe/Test"))),
                                                  std::nullopt};
    for (const auto& tz : settings) {
        SCOPED_TRACE(tz ? tz->toStdString() : "unset");
        const TRecordingSource source = Source(tz);
        EXPECT_EQ(source.Query(Utc(2026, 1, 15)), cet);
        EXPECT_TRUE(source.FallbackZones.isEmpty());
    }
    EXPECT_EQ(ZoneInfoFooterRule(ZoneInfoFile('2', rule)), rule);
}

TEST_F(TimeZoneSourceTest, ZoneInfoWithoutUsableFooterFallsBackToTheZone) {
    const QByteArray good = ZoneInfoFile('2', "CET-1CEST,M3.5.0,M10.5.0/3");
    QByteArray hugeCounts = good;
    hugeCounts.replace(32, 4, Be32(0xFFFFFFFF)); // timecnt of the first header
    QByteArray noNewline = good;
    noNewline.chop(1);
    const struct {
        const char* name;
        QByteArray file;
        std::optional<QByteArray> footer; // what the file's footer reads as
    } rows[] = {
        {"version1", ZoneInfoFile('\0', {}), std::nullopt},
        {"emptyfooter", ZoneInfoFile('2', {}), QByteArray()},
        {"julian", ZoneInfoFile('2', "EST5EDT,J60,J300"), QByteArray("EST5EDT,J60,J300")},
        {"cutinheader", good.left(30), std::nullopt},
        {"cutinfirstblock", good.left(50), std::nullopt},
        {"cutinsecondheader", good.left(80), std::nullopt},
        {"cutinsecondblock", good.left(103), std::nullopt},
        {"footerunended", noNewline, std::nullopt},
        {"hugecounts", hugeCounts, std::nullopt},
        {"notzif", QByteArray("not a zone file at all, but long enough to pass the header size"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write(QString::fromLatin1(row.name), row.file);
        const TRecordingSource source = Source(QByteArray(row.name));
        EXPECT_EQ(source.Query(Utc(2026, 1, 15)), TRecordingSource::Marker());
        EXPECT_EQ(source.FallbackZones, QList<QByteArray>{QByteArray(row.name)});
        // Straight from the bytes (the sanitizers watch that nothing past the end is read).
        EXPECT_EQ(ZoneInfoFooterRule(row.file), row.footer);
    }
    // No TZ and no /etc/localtime: the system zone.
    const TRecordingSource unset = Source(std::nullopt);
    EXPECT_EQ(unset.Query(Utc(2026, 1, 15)), TRecordingSource::Marker());
    EXPECT_EQ(unset.FallbackZones, QList<QByteArray>{QByteArray()});
}

TEST_F(TimeZoneSourceTest, MachineZoneNameGivesItsRules) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        GTEST_SKIP() << "no Europe/Berlin on this machine";
    SystemTimeZoneSource::TEnvironment env;
    env.TZ = QByteArray("Europe/Berlin");
    const SystemTimeZoneSource source(env);
    EXPECT_EQ(source.Query(Utc(2026, 7, 1)), Record(2, -60, -60, {10, 5, 0, 3, 0}, {3, 5, 0, 2, 0}));
}

TEST(TimeZoneSourceFallback, QTimeZoneTransitionsOfTheYear) {
    const QTimeZone newYork("America/New_York");
    ASSERT_TRUE(newYork.isValid());
    EXPECT_EQ(TimeZoneFromQTimeZone(newYork, Utc(2026, 1, 15)),
              Record(1, 300, -60, {11, 1, 0, 2, 0}, {3, 2, 0, 2, 0}));
    // Qt does not know the zone: no daylight saving.
    EXPECT_EQ(TimeZoneFromQTimeZone(QTimeZone("No/Such_Zone"), Utc(2026, 1, 15)), TTimeZoneInformation());
}

TEST(TimeZoneSourceFake, InstallsItselfAndCountsTheQueries) {
    const TimeZoneSource* system = &CurrentTimeZoneSource();
    TTimeZoneInformation fixed;
    fixed.Bias = 300;
    {
        FakeTimeZoneSource fake(fixed);
        EXPECT_EQ(&CurrentTimeZoneSource(), &fake);
        EXPECT_EQ(GetTimeZoneInformation(), fixed);
        EXPECT_EQ(GetTimeZoneInformation(), fixed);
        EXPECT_EQ(fake.Queries(), 2);
    }
    EXPECT_EQ(&CurrentTimeZoneSource(), system);
}
