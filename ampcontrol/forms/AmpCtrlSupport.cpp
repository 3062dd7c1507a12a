/*
 * Turns stored and system values into the forms the amplifier link takes. NormalisePort maps the
 * stored port option onto a port-menu caption. BuildClockCommands packs the local time and the
 * system time-zone record into the three clock command payloads. DeviceErrorText turns the bytes
 * of an amplifier error report into one line of text. The functions keep no state and depend on
 * none of each other's results, so they can be called in any order.
 */
#include "ampcontrol/forms/AmpCtrlSupport.h"

namespace ampctrl {

// Example: "" or "0" gives "USB", "3" gives "COM3", and "Ethernet" or "COM12" come back unchanged.
QString NormalisePort(const QString& stored) {
    if (stored.isEmpty() || stored == QLatin1String("0")) return QStringLiteral("USB");
    if (stored.size() == 1) return QStringLiteral("COM") + stored;
    return stored;
}

namespace {

// Maps Qt's 1..7 onto 0..6 with Sunday as 0: 7 % 7 = 0 and 1 % 7 = 1.
int DayOfWeek0(const QDate& d) {
    return d.dayOfWeek() % 7;
} // Qt: 1 = Monday .. 7 = Sunday

} // namespace

TClockCommands BuildClockCommands(const QDateTime& localNow, const TTimeZoneInformation& tzi) {
    const bool daylightNow = tzi.Result == platform::TIME_ZONE_ID_DAYLIGHT;
    const QDate date = localNow.date();
    const QTime time = localNow.time();
    int hour = time.hour();
    const int minute = time.minute();
    int second = time.second();
    const int dow = DayOfWeek0(date);
    // Rounds up from 500 ms but never past 59, so minute and hour need no carry: 12:00:59.700
    // keeps second 59.
    if (time.msec() >= 500 && second != 59) ++second;

    TTransitionDate std = tzi.StandardDate;
    // An unknown zone result sends month 0, which also skips the transition adjustment below.
    if (tzi.Result == platform::TIME_ZONE_ID_UNKNOWN) std.Month = 0;
    // Biases are the minutes to add to local time, so the offsets are their negation: a bias of
    // -60 with a standard bias of 0 gives +60.
    const int stdOffset = -(tzi.Bias + tzi.StandardBias);
    const int dstOffset = -(tzi.Bias + tzi.DaylightBias);
    if (std.Month != 0) {
        // A transition at hour 0 becomes hour 24 of the day before, so the bias correction can
        // subtract from it: Sunday (0) 00:00 becomes Saturday (6) 24:00.
        if (std.Hour == 0) {
            std.Hour = 24;
            std.DayOfWeek = (std.DayOfWeek == 0 ? 7 : std.DayOfWeek) - 1;
        }
        std.Hour += tzi.DaylightBias / 60;
        // A daylight bias of two hours or more can pass midnight: keep the hour
        // a valid byte on the previous day rather than a wrapped value.
        while (std.Hour < 0) {
            std.Hour += 24;
            std.DayOfWeek = (std.DayOfWeek + 6) % 7;
        }
    }
    const TTransitionDate& dst = tzi.DaylightDate;
    // Splits a signed 16-bit offset into high and low bytes: +60 gives 0x00, 0x3C and -60 gives
    // 0xFF, 0xC4.
    auto hi = [](int v) { return (v >> 8) & 0xFF; };
    auto lo = [](int v) { return v & 0xFF; };
    const int year = date.year() - 2000;

    TClockCommands c;
    // The 19 bytes are the two offsets, the standard and daylight transitions, then the hour (with
    // 0x80 added while daylight time is in force), minute, second, weekday, day, month and year.
    c.TimeZone = {hi(stdOffset),
                  lo(stdOffset),
                  hi(dstOffset),
                  lo(dstOffset),
                  std.Month,
                  std.Day,
                  std.DayOfWeek,
                  std.Hour & 0xFF,
                  dst.Month,
                  dst.Day,
                  dst.DayOfWeek,
                  dst.Hour,
                  hour + (daylightNow ? 0x80 : 0),
                  minute,
                  second,
                  dow,
                  date.day(),
                  date.month(),
                  year & 0xFF};
    c.Date = {date.day(), date.month(), year & 0xFF, dow};
    // The hour is masked to five bits, which holds 0..23.
    c.Time = {hour & 0x1F, minute, second, dow};
    return c;
}

QString DeviceErrorText(const TCommandData& data) {
    static const char* const texts[] = {nullptr,
                                        "No acknowledge on expansion bus",
                                        "SCL line stuck low",
                                        "SDA line stuck low",
                                        "Expansion bus is not free",
                                        "Internal overflow in amplifier",
                                        "Buffer overflow in amplifier",
                                        "Receive aborted",
                                        "Expansion bus receive error"};
    if (data.empty()) return QString();
    const int code = data[0] & 0xFF;
    // Codes 1..8 index the table. Any other code, 0 included, is reported by its number.
    QString s = (code >= 1 && code <= 8) ? QString::fromLatin1(texts[code])
                                         : QStringLiteral("Unknown error ") + QString::number(code);
    // With two bytes, the second follows in parentheses. With four bytes, the third and fourth are
    // added as a big-endian value: 1, 5, 0x01, 0x02 gives "No acknowledge on expansion bus (5,
    // 258)".
    if (data.size() >= 2) {
        s += QStringLiteral(" (") + QString::number(data[1] & 0xFF);
        if (data.size() >= 4)
            s += QStringLiteral(", ") + QString::number((data[2] & 0xFF) * 256 + (data[3] & 0xFF));
        s += QLatin1Char(')');
    }
    return s;
}

} // namespace ampctrl
