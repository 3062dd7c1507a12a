#pragma once
// Plain helpers of the amplifier control program: the stored options, the
// help file's path and the clock commands pushed to the amplifiers.
#include "devlink/TavexGlobal.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/Shell.h"
#include "platform/TimeZoneSource.h"

#include <QDateTime>
#include <QString>

namespace ampctrl {

// Registry key of the program's options (per user).
inline const QString OptionsKey = QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Options");

// The stored Port value as the program uses it: an empty value or "0" is
// "USB"; an older one-character value names a serial port "COM<c>".
QString NormalisePort(const QString& stored);

// The help file beside the executable (shared with the designer).
using platform::HelpFilePath;

// The time-zone record the clock push sends: the system's, from the same
// source as the designer's clock applets (biases in minutes, UTC = local +
// bias; result 2 while daylight time is in force).
using TTransitionDate = platform::TTimeZoneDate;
using TTimeZoneInformation = platform::TTimeZoneInformation;

struct TClockCommands {
    TCommandData TimeZone; // cmdTimeZone, 19 bytes
    TCommandData Date;     // cmdDate, 4 bytes
    TCommandData Time;     // cmdTime, 4 bytes
};

// The three clock commands for the local time `localNow` (with milliseconds).
TClockCommands BuildClockCommands(const QDateTime& localNow, const TTimeZoneInformation& tzi);

// Text of the amplifier's error reports (0x0A); the status bytes of USB
// transfers are the transfer client's.
QString DeviceErrorText(const TCommandData& data);
using usbxfer::USBStatusErrorText;

} // namespace ampctrl
