// The PC's time zone from a fuzzer: the bytes as a zoneinfo file whose
// footer rule is then mapped, and as a POSIX TZ rule on its own (the TZ
// variable's text). No crash, no read past the end, no unbounded work.
#include "platform/TimeZoneSource.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
    if (const std::optional<QByteArray> rule = platform::ZoneInfoFooterRule(bytes))
        (void)platform::TimeZoneFromPosixRule(*rule, now);
    (void)platform::TimeZoneFromPosixRule(bytes, now);
    return 0;
}
