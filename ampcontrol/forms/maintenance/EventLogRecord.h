#pragma once
// Entries of an amplifier's event log (the reply to cmdDeviceLogEntry): the text of each event
// code and the date/time column of a row.
#include "devlink/TavexGlobal.h"

#include <QString>

namespace zcs {

namespace zcsmaint {

constexpr uint8_t EventLogEndCode = 255;

// The event text of a code; `digital` selects the networked models' texts,
// which use the detail byte for events 3, 9, 11 and 12.
QString EventText(int code, int detail, bool digital);

// The date/time column of an entry (data bytes as received, serial number
// first). Time or date bytes outside the calendar give an empty text, as does
// an entry too short to hold them. A date counts as known only when it is a
// full date whose weekday matches byte 7; otherwise only the weekday and time
// are shown.
QString EventDateTimeText(const TCommandData& data);

} // namespace zcsmaint

} // namespace zcs
