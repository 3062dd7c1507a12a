#pragma once
// Small shared declarations of the model: the string stream format, device
// error texts, the number format of documents, the tri-state.
#include <QChar>
#include <QIODevice>
#include <QLocale>
#include <QString>
#include <cstdint>

enum TTriState : uint8_t { tristate_clear, tristate_set, tristate_none };

// 4-byte little-endian byte count, then the text in UTF-16LE.
void SaveStringToStream(const QString& S, QIODevice& Stream);
// Raises EReadError on a negative, odd or truncated count.
QString LoadStringFromStream(QIODevice& Stream);

// Text of a device error code; First and Second are details shown as
// " (First, Second)" when both are 0 or more.
QString TavexErrorMsg(int Error, int First = -1, int Second = -1);
// Shows Msg in a box "Error" with the exclamation icon; returns True.
bool CommError(const QString& Msg);

// Number format for document values other than plain integers, independent
// of the user's locale.
struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    // A locale that formats and reads numbers with those separators.
    QLocale Locale() const { return QLocale::c(); }
};
extern const TFormatSettings XMLFormatSettings;
