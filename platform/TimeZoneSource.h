#pragma once
// The PC's time zone as the device clocks take it: the two offsets from UTC
// and the two daylight-saving transition rules (month, week of the month,
// day of the week, time). The designer's clock applets put it into their
// download blocks and ZCS pushes it to the amplifiers, both through the
// process-wide source, which is asked anew every time (the zone may change
// while a program runs).
//
// The system source reads the zone the C library would use: TZ when set (a
// POSIX rule, or a zone name, with or without ':', under TZDIR or
// /usr/share/zoneinfo), else /etc/localtime; from a zoneinfo file it takes
// the POSIX rule of the footer (version 2 and up). A POSIX rule keeps "last
// Sunday" as week 5 in every year, which one year's transition dates cannot,
// so it comes first; without a usable rule (no footer, the Julian day forms,
// bad text) the zone's transitions of the current year come from QTimeZone,
// or there is no daylight saving. Any thread; tests install a fixed record.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace platform {

// A transition rule: Month 0 means none; Day is the week of the month (1..5,
// 5 = the last); DayOfWeek 0 is Sunday; Hour and Minute the local time of
// the change (in the time in force before it).
struct TTimeZoneDate {
    int Month = 0;
    int Day = 0;
    int DayOfWeek = 0;
    int Hour = 0;
    int Minute = 0;
    bool operator==(const TTimeZoneDate&) const = default;
};

// What the query reports besides the record.
enum : int { TIME_ZONE_ID_UNKNOWN = 0, TIME_ZONE_ID_STANDARD = 1, TIME_ZONE_ID_DAYLIGHT = 2 };

// The zone's record. Biases in minutes, UTC = local time + bias: Bias is the
// standard offset, StandardBias 0, DaylightBias the daylight offset minus the
// standard one (-60 for one hour of daylight saving).
struct TTimeZoneInformation {
    // TIME_ZONE_ID_UNKNOWN: the zone has no daylight rules (both dates
    // empty); else whether standard or daylight time is in force at the
    // moment asked about.
    int Result = TIME_ZONE_ID_UNKNOWN;
    int Bias = 0;
    int StandardBias = 0;
    int DaylightBias = 0;
    TTimeZoneDate StandardDate; // change to standard time
    TTimeZoneDate DaylightDate; // change to daylight time
    bool operator==(const TTimeZoneInformation&) const = default;
};

class TimeZoneSource {
public:
    virtual ~TimeZoneSource() = default;
    // The zone's record, with the result for the moment UtcNow.
    virtual TTimeZoneInformation Query(const QDateTime& UtcNow) const = 0;
};

// The system's zone, read anew on every query.
class SystemTimeZoneSource : public TimeZoneSource {
public:
    // Where the zone comes from; unset values are absent from the environment.
    struct TEnvironment {
        std::optional<QByteArray> TZ;
        std::optional<QByteArray> TZDIR;
        QString LocalTime = QStringLiteral("/etc/localtime");
        QString ZoneInfo = QStringLiteral("/usr/share/zoneinfo");
    };

    // The process environment at each query.
    SystemTimeZoneSource() = default;
    // A fixed environment (tests).
    explicit SystemTimeZoneSource(TEnvironment Environment) : mEnvironment(std::move(Environment)) {}

    TTimeZoneInformation Query(const QDateTime& UtcNow) const override;

protected:
    // Without a usable rule: the transitions of ZoneId (empty: the system
    // zone) from QTimeZone, or no daylight saving when Qt does not know it.
    virtual TTimeZoneInformation Fallback(const QByteArray& ZoneId, const QDateTime& UtcNow) const;

private:
    std::optional<TEnvironment> mEnvironment;
};

// The source every caller asks: the system's unless a test installed another.
const TimeZoneSource& CurrentTimeZoneSource();
// CurrentTimeZoneSource().Query(UtcNow).
TTimeZoneInformation GetTimeZoneInformation(const QDateTime& UtcNow = QDateTime::currentDateTimeUtc());

// A fixed record for tests: installs itself on construction, restores the
// previous source on destruction; counts the queries.
class FakeTimeZoneSource : public TimeZoneSource {
public:
    explicit FakeTimeZoneSource(const TTimeZoneInformation& Information = {});
    ~FakeTimeZoneSource() override;
    FakeTimeZoneSource(const FakeTimeZoneSource&) = delete;
    FakeTimeZoneSource& operator=(const FakeTimeZoneSource&) = delete;

    void Set(const TTimeZoneInformation& Information) { mInformation = Information; }
    TTimeZoneInformation Query(const QDateTime& UtcNow) const override;
    int Queries() const { return mQueries; }

private:
    TTimeZoneInformation mInformation;
    const TimeZoneSource* mPrevious;
    mutable int mQueries = 0;
};

// The pieces of the system source (tests and fuzzing).

// The POSIX rule in the footer of a zoneinfo file (version 2 and up; it may
// be empty); none for version 1, another format or a damaged file. Every
// length is checked; nothing past the end is read.
std::optional<QByteArray> ZoneInfoFooterRule(const QByteArray& File);

// A POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3") as the record, the result
// for UtcNow; none for text the record cannot carry (the Julian day forms,
// a daylight name without rules) or that is no rule. Times outside 0..23
// hours (-167..167 are allowed) move the day of the week by whole days.
std::optional<TTimeZoneInformation> TimeZoneFromPosixRule(const QByteArray& Rule, const QDateTime& UtcNow);

// The record of Zone from its transitions in the year of UtcNow; no
// daylight rules unless both transitions fall in that year.
TTimeZoneInformation TimeZoneFromQTimeZone(const QTimeZone& Zone, const QDateTime& UtcNow);

} // namespace platform
