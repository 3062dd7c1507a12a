#pragma once
// Plain helpers of the amplifier control program: the stored options, the
// help file's path and the clock commands pushed to the amplifiers.
#include "devlink/TavexGlobal.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace ampctrl {

// Registry key of the program's options (per user).
inline const QString OptionsKey = QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Options");

// The stored Port value as the program uses it: an empty value or "0" is
// "USB"; an older one-character value names a serial port "COM<c>".
QString NormalisePort(const QString& stored);

// The help file beside the executable (shared with the designer).
using platform::HelpFilePath;

// A transition date of a time zone, after the system's time-zone record:
// month 0 = none; day is the occurrence in the month (1..5, 5 = the last).
struct TTransitionDate {
    int Month = 0;
    int Day = 0;
    int DayOfWeek = 0; // 0 = Sunday
    int Hour = 0;
    int Minute = 0;
};

// The time-zone record the clock push sends (biases in minutes, UTC = local + bias).
struct TTimeZoneInformation {
    int Bias = 0;
    int StandardBias = 0;
    int DaylightBias = 0;
    TTransitionDate StandardDate; // change to standard time
    TTransitionDate DaylightDate; // change to daylight time
    bool Known = false;           // false: the zone has no daylight rules
};

// The record of `zone` for the year of `utcNow`, and whether daylight time is in effect.
TTimeZoneInformation TimeZoneInformation(const QTimeZone& zone, const QDateTime& utcNow, bool& daylightNow);

struct TClockCommands {
    TCommandData TimeZone; // cmdTimeZone, 19 bytes
    TCommandData Date;     // cmdDate, 4 bytes
    TCommandData Time;     // cmdTime, 4 bytes
};

// The three clock commands for the local time `localNow` (with milliseconds).
TClockCommands BuildClockCommands(const QDateTime& localNow, const TTimeZoneInformation& tzi,
                                  bool daylightNow);

// Text of the amplifier's error reports (0x0A); the status bytes of USB
// transfers are the transfer client's.
QString DeviceErrorText(const TCommandData& data);
using usbxfer::USBStatusErrorText;

} // namespace ampctrl
