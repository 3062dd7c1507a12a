/*
 * Works out the PC's time zone record for the device clocks, reading files and environment afresh
 * on every query. Query takes the fixed or process environment, finds a zoneinfo file from TZ and
 * TZDIR or the local-time path, and lets ZoneInfoFooterRule walk both data blocks to the footer's
 * POSIX rule. TimeZoneFromPosixRule then parses that rule with TRuleReader into the record. When
 * no usable rule turns up, Fallback builds the record from QTimeZone's transitions in the current
 * year. The process-wide source is an atomic pointer that FakeTimeZoneSource swaps in and
 * restores; when it is null, a static system source answers.
 */
#include "platform/TimeZoneSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cctype>

namespace platform {

namespace {

// ---- zoneinfo files ----

// Zoneinfo files are a few kilobytes; anything far larger is not one.
constexpr qint64 MaxZoneInfoSize = 1 << 20;
// The header holds the "TZif" magic, a version byte, 15 reserved bytes, then six 32-bit counts at
// offsets 20 to 40.
constexpr qsizetype HeaderSize = 44;

// Callers must ensure four bytes exist at At. Going through uint8_t stops bytes above 0x7F from
// sign-extending into the upper bits.
quint32 BigEndian32(const QByteArray& Bytes, qsizetype At) {
    const auto b = [&](qsizetype i) { return quint32(uint8_t(Bytes[At + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The length of the data block behind a header at At (TimeSize 4 for the
// first block, 8 for the second); none when the header does not fit or is
// no zoneinfo header.
std::optional<quint64> DataBlockLength(const QByteArray& File, qsizetype At, int TimeSize) {
    // Subtracting instead of adding At avoids overflow. An At past the end gives a negative
    // difference and fails the test.
    if (At < 0 || File.size() - At < HeaderSize) return std::nullopt;
    if (File.mid(At, 4) != "TZif") return std::nullopt;
    // The header stores the counts in the order isutcnt, isstdcnt, leapcnt, timecnt, typecnt,
    // charcnt.
    const quint64 isutcnt = BigEndian32(File, At + 20);
    const quint64 isstdcnt = BigEndian32(File, At + 24);
    const quint64 leapcnt = BigEndian32(File, At + 28);
    const quint64 timecnt = BigEndian32(File, At + 32);
    const quint64 typecnt = BigEndian32(File, At + 36);
    const quint64 charcnt = BigEndian32(File, At + 40);
    // Counts are 32 bits: the sum cannot overflow 64.
    return timecnt * quint64(TimeSize) + timecnt + typecnt * 6 + charcnt + leapcnt * quint64(TimeSize + 4) +
           isstdcnt + isutcnt;
}

// Reading one byte past the limit shows an oversized file without reading all of it. A file that
// will not open (for example a missing one) gives none.
std::optional<QByteArray> ReadZoneInfoRule(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(MaxZoneInfoSize + 1);
    if (bytes.size() > MaxZoneInfoSize) return std::nullopt;
    return ZoneInfoFooterRule(bytes);
}

// ---- POSIX rules ----

class TRuleReader {
public:
    // Only a reference is kept, so the text must outlive the reader. Failed reads may leave the
    // cursor advanced, but every caller gives up on the whole rule at the first failure.
    explicit TRuleReader(const QByteArray& Text) : mText(Text) {}
    bool AtEnd() const { return mPos >= mText.size(); }
    // At the end this returns '\0', which no Take and no character class matches, so every loop
    // stops there.
    char Peek() const { return AtEnd() ? '\0' : mText[mPos]; }
    bool Take(char C) {
        if (Peek() != C) return false;
        ++mPos;
        return true;
    }
    // A zone name: three or more letters, or <...> of letters, digits, + and -.
    bool Name() {
        // Only the characters inside the brackets count: "<+01>" has three and passes, while
        // "<+1>" fails, as does the unbracketed "UT".
        if (Take('<')) {
            int count = 0;
            while (!AtEnd() && (std::isalnum(uint8_t(Peek())) || Peek() == '+' || Peek() == '-')) {
                ++mPos;
                ++count;
            }
            return count >= 3 && Take('>');
        }
        int count = 0;
        while (!AtEnd() && std::isalpha(uint8_t(Peek()))) {
            ++mPos;
            ++count;
        }
        return count >= 3;
    }
    // The offset after the daylight name is optional, so this test decides whether to read one,
    // e.g. the '-' after "CET" in "CET-1CEST".
    bool IsOffsetStart() const {
        const char c = Peek();
        return c == '+' || c == '-' || std::isdigit(uint8_t(c));
    }
    // [+-]h[:mm[:ss]] in seconds, hours up to MaxHours.
    std::optional<int> Time(int MaxHours) {
        // The sign covers the whole value: "-1:30" gives -5400 and "2:30" gives 9000. Up to three
        // hour digits allow 167.
        int sign = 1;
        if (Take('-'))
            sign = -1;
        else
            Take('+');
        const std::optional<int> hours = Number(3);
        if (!hours || *hours > MaxHours) return std::nullopt;
        int seconds = *hours * 3600;
        if (Take(':')) {
            const std::optional<int> minutes = Number(2);
            if (!minutes || *minutes > 59) return std::nullopt;
            seconds += *minutes * 60;
            if (Take(':')) {
                const std::optional<int> secs = Number(2);
                if (!secs || *secs > 59) return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }
    std::optional<int> Number(int MaxDigits) {
        int digits = 0;
        int value = 0;
        // After MaxDigits, another digit makes the read fail instead of splitting the number, so
        // "1234" with MaxDigits 3 is rejected. Zero digits also fail.
        while (digits < MaxDigits && !AtEnd() && std::isdigit(uint8_t(Peek()))) {
            value = value * 10 + (Peek() - '0');
            ++mPos;
            ++digits;
        }
        if (digits == 0 || (!AtEnd() && std::isdigit(uint8_t(Peek())))) return std::nullopt;
        return value;
    }

private:
    const QByteArray& mText;
    qsizetype mPos = 0;
};

// Mm.w.d[/time]; Seconds is the time as written (default 02:00).
struct TPosixDate {
    int Month = 0;
    int Week = 0;
    int DayOfWeek = 0;
    int Seconds = 2 * 3600;
};

// Accepts months 1..12, weeks 1..5 and weekdays 0..6 with Sunday as 0, plus a time of up to ±167
// hours.
std::optional<TPosixDate> ReadDate(TRuleReader& Reader) {
    // The Julian forms Jn and n name a day of the year, which the record cannot carry.
    if (!Reader.Take('M')) return std::nullopt;
    TPosixDate date;
    const std::optional<int> month = Reader.Number(2);
    if (!month || *month < 1 || *month > 12 || !Reader.Take('.')) return std::nullopt;
    const std::optional<int> week = Reader.Number(1);
    if (!week || *week < 1 || *week > 5 || !Reader.Take('.')) return std::nullopt;
    const std::optional<int> day = Reader.Number(1);
    if (!day || *day > 6) return std::nullopt;
    date.Month = *month;
    date.Week = *week;
    date.DayOfWeek = *day;
    if (Reader.Take('/')) {
        const std::optional<int> time = Reader.Time(167);
        if (!time) return std::nullopt;
        date.Seconds = *time;
    }
    return date;
}

int FloorDiv(int A, int B) {
    // Rounds toward negative infinity: FloorDiv(-3600, 86400) is -1, where C++ division gives 0.
    return A / B - ((A % B != 0) && ((A < 0) != (B < 0)) ? 1 : 0);
}

// The record's form: hours outside 0..23 move the day of the week by whole days.
TTimeZoneDate RecordDate(const TPosixDate& Date) {
    // For "/-1" (Seconds -3600): days is -1 and rest is 82800, so Hour is 23 and Sunday (0)
    // becomes ((0-1)%7+7)%7 = 6. For 25 hours (90000): Hour is 1 on the next weekday.
    const int days = FloorDiv(Date.Seconds, 86400);
    const int rest = Date.Seconds - days * 86400;
    TTimeZoneDate d;
    d.Month = Date.Month;
    d.Day = Date.Week;
    d.DayOfWeek = ((Date.DayOfWeek + days) % 7 + 7) % 7;
    d.Hour = rest / 3600;
    d.Minute = rest % 3600 / 60;
    return d;
}

// The day of Year the rule names (week 5: the last such day of the month).
QDate DayOf(const TPosixDate& Date, int Year) {
    // Example: March 2024 starts on a Friday (firstDay 5). A Sunday rule gives 1+(0-5+7)%7 = 3,
    // and week 5 adds 28 to reach 31, which fits. Had it passed the month's end, stepping back 7
    // would give the last such day.
    const QDate first(Year, Date.Month, 1);
    const int firstDay = first.dayOfWeek() % 7; // Qt: 7 = Sunday
    int day = 1 + (Date.DayOfWeek - firstDay + 7) % 7 + (Date.Week - 1) * 7;
    if (day > first.daysInMonth()) day -= 7;
    return QDate(Year, Date.Month, day);
}

// The moment of a change given in local time with the offset in force before it.
qint64 ChangeAtUtc(const TPosixDate& Date, int Year, int WestSeconds) {
    // The local seconds are added onto a UTC midnight, and then the west offset is added because
    // UTC = local + west. For CET (west -3600) at 02:00 this gives 7200-3600, that is 01:00 UTC.
    const QDateTime midnight(DayOf(Date, Year), QTime(0, 0), Qt::UTC);
    return midnight.toSecsSinceEpoch() + Date.Seconds + WestSeconds;
}

int Minutes(int Seconds) {
    // POSIX west offsets share the record's sign (UTC = local + bias), so only the unit changes.
    // "CET-1" gives -60, and truncation goes toward zero.
    return Seconds / 60;
}

// Qt: 1 = Monday .. 7 = Sunday.
int DayOfWeek0(const QDate& Date) {
    return Date.dayOfWeek() % 7;
}

// Transition at AtUtc, written in the local time that was in force before it.
TTimeZoneDate TransitionDate(const QTimeZone& Zone, const QDateTime& AtUtc) {
    // The offset one second before the change is the one in force before it, and the record states
    // times in that offset.
    const int before = Zone.offsetFromUtc(AtUtc.addSecs(-1));
    // The result keeps UTC as its spec, but its fields show the local wall time.
    const QDateTime local = AtUtc.toUTC().addSecs(before);
    const QDate d = local.date();
    TTimeZoneDate t;
    t.Month = d.month();
    t.DayOfWeek = DayOfWeek0(d);
    // A day within the last seven of the month is reported as week 5. Example: 27 October gives 34
    // > 31, so week 5; 20 October gives 27 ≤ 31, so (19)/7+1 = 3.
    t.Day = d.day() + 7 > d.daysInMonth() ? 5 : (d.day() - 1) / 7 + 1;
    t.Hour = local.time().hour();
    t.Minute = local.time().minute();
    return t;
}

const SystemTimeZoneSource& SystemSource() {
    // Built on first use; C++ makes this static's initialisation thread-safe.
    static const SystemTimeZoneSource source;
    return source;
}

// Null means the system source answers. FakeTimeZoneSource stores itself here.
std::atomic<const TimeZoneSource*> Installed{nullptr};

} // namespace

std::optional<QByteArray> ZoneInfoFooterRule(const QByteArray& File) {
    // The file holds a version-1 header and 32-bit block, a second header and 64-bit block, then
    // '\n', the rule and '\n'.
    const std::optional<quint64> first = DataBlockLength(File, 0, 4);
    if (!first) return std::nullopt;
    // Version 1 files end with their first block and have no footer.
    const char version = File[4];
    if (version < '2') return std::nullopt;
    // Rejecting a length beyond the file first keeps the conversion to qsizetype and the addition
    // below in range.
    if (*first > quint64(File.size())) return std::nullopt;
    const qsizetype secondHeader = HeaderSize + qsizetype(*first);
    const std::optional<quint64> second = DataBlockLength(File, secondHeader, 8);
    if (!second || *second > quint64(File.size())) return std::nullopt;
    const quint64 footer = quint64(secondHeader) + HeaderSize + *second;
    // The footer must start strictly inside the file so that File[start] can be read.
    if (footer >= quint64(File.size())) return std::nullopt;
    const qsizetype start = qsizetype(footer);
    if (File[start] != '\n') return std::nullopt;
    const qsizetype end = File.indexOf('\n', start + 1);
    // A missing closing newline marks a damaged file. Two adjacent newlines give an empty rule.
    if (end < 0) return std::nullopt;
    return File.mid(start + 1, end - start - 1);
}

std::optional<TTimeZoneInformation> TimeZoneFromPosixRule(const QByteArray& Rule, const QDateTime& UtcNow) {
    TRuleReader reader(Rule);
    // Trace for "CET-1CEST,M3.5.0,M10.5.0/3": the standard offset -3600 gives Bias -60. CEST has
    // no offset, so it becomes -7200, and DaylightBias is -60. The start is M3.5.0 at 02:00 and
    // the end M10.5.0 at 03:00.
    if (!reader.Name() || !reader.IsOffsetStart()) return std::nullopt;
    const std::optional<int> standardWest = reader.Time(24);
    if (!standardWest) return std::nullopt;
    TTimeZoneInformation tzi;
    tzi.Bias = Minutes(*standardWest);
    // A standard-only rule leaves both dates empty and Result at TIME_ZONE_ID_UNKNOWN.
    if (reader.AtEnd()) return tzi; // no daylight saving
    if (!reader.Name()) return std::nullopt;
    // Without an explicit offset, daylight time is one hour ahead of standard time.
    int daylightWest = *standardWest - 3600;
    if (reader.IsOffsetStart()) {
        const std::optional<int> west = reader.Time(24);
        if (!west) return std::nullopt;
        daylightWest = *west;
    }
    // A daylight name without rules leaves the dates to the C library's default.
    if (!reader.Take(',')) return std::nullopt;
    const std::optional<TPosixDate> start = ReadDate(reader);
    if (!start || !reader.Take(',')) return std::nullopt;
    const std::optional<TPosixDate> end = ReadDate(reader);
    if (!end || !reader.AtEnd()) return std::nullopt;

    tzi.DaylightBias = Minutes(daylightWest - *standardWest);
    tzi.DaylightDate = RecordDate(*start);
    tzi.StandardDate = RecordDate(*end);

    // Daylight time runs from the start (in standard time) to the end (in
    // daylight time); in the southern hemisphere across the turn of the year.
    const qint64 now = UtcNow.toSecsSinceEpoch();
    // The year follows the standard local calendar: with west -3600, 2024-12-31 23:30 UTC is local
    // 2025-01-01 00:30, so the year is 2025.
    const int year = UtcNow.toUTC().addSecs(-*standardWest).date().year();
    // The start is written in standard time and the end in daylight time, so each converts with
    // its own offset.
    const qint64 daylightFrom = ChangeAtUtc(*start, year, *standardWest);
    const qint64 daylightTo = ChangeAtUtc(*end, year, daylightWest);
    // When the start falls later in the year than the end, as in a southern zone, daylight time
    // holds after the start or before the end.
    const bool daylight = daylightFrom < daylightTo ? now >= daylightFrom && now < daylightTo
                                                    : now >= daylightFrom || now < daylightTo;
    tzi.Result = daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    return tzi;
}

TTimeZoneInformation TimeZoneFromQTimeZone(const QTimeZone& Zone, const QDateTime& UtcNow) {
    TTimeZoneInformation tzi;
    if (!Zone.isValid()) return tzi;
    // Qt gives seconds east, and negating turns them into minutes west: UTC+1 becomes -60.
    tzi.Bias = -Zone.standardTimeOffset(UtcNow) / 60;
    if (!Zone.hasDaylightTime()) return tzi;
    const int year = UtcNow.toUTC().date().year();
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
    // Later transitions of the same kind overwrite earlier ones, so the year's last change of each
    // kind is kept.
    for (const auto& tr : Zone.transitions(from, to)) {
        if (tr.daylightTimeOffset > 0) {
            tzi.DaylightDate = TransitionDate(Zone, tr.atUtc);
            tzi.DaylightBias = -tr.daylightTimeOffset / 60;
        } else {
            tzi.StandardDate = TransitionDate(Zone, tr.atUtc);
        }
    }
    // With only one kind of change in the year, such as a zone that left daylight saving, the
    // record drops to no daylight rules and Result stays TIME_ZONE_ID_UNKNOWN.
    if (tzi.StandardDate.Month == 0 || tzi.DaylightDate.Month == 0) {
        tzi.StandardDate = {};
        tzi.DaylightDate = {};
        tzi.DaylightBias = 0;
        return tzi;
    }
    tzi.Result = Zone.isDaylightTime(UtcNow) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    return tzi;
}

TTimeZoneInformation SystemTimeZoneSource::Query(const QDateTime& UtcNow) const {
    TEnvironment env;
    if (mEnvironment) {
        env = *mEnvironment;
    } else {
        // The environment is read once per query, so a change takes effect on the next call.
        if (qEnvironmentVariableIsSet("TZ")) env.TZ = qgetenv("TZ");
        if (qEnvironmentVariableIsSet("TZDIR")) env.TZDIR = qgetenv("TZDIR");
    }
    auto fromRule = [&](const std::optional<QByteArray>& Rule) -> std::optional<TTimeZoneInformation> {
        if (!Rule || Rule->isEmpty()) return std::nullopt;
        return TimeZoneFromPosixRule(*Rule, UtcNow);
    };

    if (!env.TZ) {
        // Without TZ, the local-time file's rule is used. Otherwise the empty ZoneId selects Qt's
        // system zone.
        if (auto tzi = fromRule(ReadZoneInfoRule(env.LocalTime))) return *tzi;
        return Fallback({}, UtcNow);
    }
    // A leading ':' makes TZ a name only, never parsed as a rule.
    const bool nameOnly = env.TZ->startsWith(':');
    const QByteArray name = nameOnly ? env.TZ->mid(1) : *env.TZ;
    if (!name.isEmpty()) {
        const QString path = QString::fromLocal8Bit(name);
        // An empty TZDIR counts as unset and falls back to ZoneInfo. For example, TZ
        // "Europe/Berlin" reads ZoneInfo + "/Europe/Berlin".
        const QString dir = env.TZDIR && !env.TZDIR->isEmpty() ? QString::fromLocal8Bit(*env.TZDIR) : env.ZoneInfo;
        const QString file = QDir::isAbsolutePath(path) ? path : dir + QLatin1Char('/') + path;
        // An existing file without a usable footer goes to Qt under the same name rather than
        // being parsed as a rule.
        if (QFileInfo(file).isFile()) {
            if (auto tzi = fromRule(ReadZoneInfoRule(file))) return *tzi;
            return Fallback(name, UtcNow);
        }
    }
    // Here TZ was no file and had no colon, so its text itself may be a POSIX rule. An empty TZ
    // fails this and reaches the system zone.
    if (!nameOnly)
        if (auto tzi = fromRule(name)) return *tzi;
    return Fallback(name, UtcNow);
}

TTimeZoneInformation SystemTimeZoneSource::Fallback(const QByteArray& ZoneId, const QDateTime& UtcNow) const {
    // A name Qt does not know yields an invalid zone, and so a zeroed record.
    const QTimeZone zone = ZoneId.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(ZoneId);
    return TimeZoneFromQTimeZone(zone, UtcNow);
}

const TimeZoneSource& CurrentTimeZoneSource() {
    const TimeZoneSource* installed = Installed.load();
    return installed ? *installed : SystemSource();
}

TTimeZoneInformation GetTimeZoneInformation(const QDateTime& UtcNow) {
    return CurrentTimeZoneSource().Query(UtcNow);
}

FakeTimeZoneSource::FakeTimeZoneSource(const TTimeZoneInformation& Information)
    : mInformation(Information), mPrevious(Installed.exchange(this)) {}

FakeTimeZoneSource::~FakeTimeZoneSource() {
    Installed.store(mPrevious);
}

TTimeZoneInformation FakeTimeZoneSource::Query(const QDateTime&) const {
    // mQueries is mutable so that the const Query can count.
    ++mQueries;
    return mInformation;
}

} // namespace platform
