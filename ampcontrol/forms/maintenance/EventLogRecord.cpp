/*
 * Turns an amplifier event-log entry into display text. EventText maps an event code to its
 * message; for the digital models, the detail byte picks the wording through three per-code
 * helpers. EventDateTimeText decodes bytes 4 to 10 of the entry into the date/time column, falling
 * back to weekday and time when the date bytes do not form a full date that agrees with the
 * weekday.
 */
#include "ampcontrol/forms/maintenance/EventLogRecord.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace zcs {

namespace zcsmaint {

namespace {

// Details above 5, or negative ones, give "Unknown reset".
QString ResetText(int detail) {
    switch (detail) {
    case 0:
        return QStringLiteral("Power up reset");
    case 1:
        return QStringLiteral("Watchdog reset");
    case 2:
        return QStringLiteral("Software reset");
    case 3:
        return QStringLiteral("User reset");
    case 4:
        return QStringLiteral("Brownout reset");
    case 5:
        return QStringLiteral("Reset on firmware update");
    default:
        return QStringLiteral("Unknown reset");
    }
}

QString DefaultsText(int detail) {
    switch (detail) {
    case 0:
        return QStringLiteral("Loaded default zone settings");
    case 1:
        return QStringLiteral("Loaded default source settings");
    case 2:
        return QStringLiteral("Loaded default preset settings");
    case 3:
        return QStringLiteral("Loaded default flag settings");
    case 4:
        return QStringLiteral("Loaded default zone linking settings");
    case 5:
        return QStringLiteral("Loaded default IR route settings");
    default:
        return QStringLiteral("Loaded default settings (unknown type)");
    }
}

// Detail 0 and values above 9 give the generic text, the same one the other models show.
QString ZoneChangeText(int detail) {
    switch (detail) {
    case 1:
        return QStringLiteral("Zone changed locally (via GUI)");
    case 2:
        return QStringLiteral("Zone change commanded by RS-232 port");
    case 3:
    case 7:
    case 8:
        return QStringLiteral("Zone change commanded by expansion port");
    case 4:
        return QStringLiteral("Zone change commanded by USB port");
    case 5:
    case 6:
        return QStringLiteral("Zone change commanded by infra-red port");
    case 9:
        return QStringLiteral("Zone change commanded by Ethernet bus");
    default:
        return QStringLiteral("Zone changed");
    }
}

} // namespace

// Code 255, the end marker, is not treated here and would read "Unknown event: 255", so callers
// test EventLogEndCode first.
QString EventText(int code, int detail, bool digital) {
    switch (code) {
    case 0:
        return QStringLiteral("Set date");
    case 1:
        return QStringLiteral("Temperature threshold 1 exceeded");
    case 2:
        return QStringLiteral("Temperature threshold 2 exceeded");
    case 3:
        // For example, detail 63 gives "Temperature stabilized. Peak temperature 63°C".
        return digital ? QStringLiteral("Temperature stabilized. Peak temperature ") +
                             QString::number(detail) + QStringLiteral("\u00B0C")
                       : QStringLiteral("Temperature stabilized");
    case 4:
        return QStringLiteral("Setup locked");
    case 5:
        return QStringLiteral("Setup unlocked");
    case 6:
        return QStringLiteral("Reset configuration");
    case 7:
        return QStringLiteral("EEPROM write failure");
    case 8:
        return QStringLiteral("EEPROM write retry failure");
    case 9:
        return digital ? ResetText(detail) : QStringLiteral("Program restart caused by error");
    case 10:
        return QStringLiteral("Set serial number");
    case 11:
        return digital ? DefaultsText(detail) : QStringLiteral("Loaded default settings");
    case 12:
        return digital ? ZoneChangeText(detail) : QStringLiteral("Zone changed");
    default:
        return QStringLiteral("Unknown event: ") + QString::number(code);
    }
}

QString EventDateTimeText(const TCommandData& data) {
    // Index 10 is the last byte read, so at least 11 bytes are needed.
    if (data.size() < 11) return QString();
    // Masking with 0xFF keeps each byte in 0 to 255, whatever the signedness of the data elements.
    auto b = [&](int i) { return int(data[i] & 0xFF); };
    // Bytes 4, 5 and 6 are hour, minute and second; an hour of 25 makes the time invalid and the
    // text empty.
    const QTime time(b(4), b(5), b(6));
    if (!time.isValid()) return QString();
    // Only the low three bits count, giving 0 to 7.
    const int weekday = b(7) & 7;
    // Bytes 8, 9 and 10 are day, month and the year after 2000. A full date needs a nonzero day
    // and month and a year of 2005 or later.
    const bool fullDate = b(8) != 0 && b(9) != 0 && b(10) >= 5;
    QDate date;
    if (fullDate) {
        date = QDate(2000 + b(10), b(9), b(8));
        if (!date.isValid()) return QString();
    } else {
        // Weekday w lands w days after that Sunday, so its day name follows with 0 meaning Sunday.
        // For example, 6 gives Saturday 8 January.
        date = QDate(2005, 1, weekday + 2); // 2 January 2005 was a Sunday
    }
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), and % 7 turns Sunday into 0 to match byte 7.
    // For example, Friday 15 March 2024 gives 5, so a weekday byte of 5 makes the date known.
    const bool known = fullDate && date.dayOfWeek() % 7 == weekday;
    const QLocale loc;
    const QString timeText = time.toString(QStringLiteral("hh:mm:ss"));
    // With a full date, the day name comes from that date, even when byte 7 disagrees and the date
    // itself is left out.
    const QString dayText = loc.toString(date, QStringLiteral("ddd"));
    if (known) return dayText + u' ' + loc.toString(date, QLocale::ShortFormat) + u' ' + timeText;
    return dayText + u' ' + timeText;
}

} // namespace zcsmaint

} // namespace zcs
