/*
 * Parses and writes the text values of XML command elements: range-checked decimal integers,
 * booleans, enumeration names and hexadecimal byte data. Each reader has two forms. The QString
 * form is the reference behaviour and raises EConvertError on a bad value. The UTF-8 form first
 * tries a narrow byte-level fast path and otherwise hands the text to the QString form, so both
 * forms give the same results and the same errors. XMLElementLine and AddXMLValuePlace add the
 * element name and the file line to such an error afterwards.
 */
#include "model/CommandValues.h"

#include "model/XMLHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// Optional sign followed by decimal digits, surrounding blanks allowed.
bool LooksLikeInteger(const QString& text) {
    // Trimming lets blanks around the number through: " -12 " is accepted.
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    // A text that is empty or only a sign, such as "" or "-", has no digits and is not an integer.
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

// Any character that is not a hexadecimal digit yields 0, so the pair "G1" reads as byte 0x01.
int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return 0;
}

} // namespace

int64_t ReadXmlInteger(const QString& text, int64_t fallback, int64_t min, int64_t max, const char* element) {
    // Only a text with no integer shape takes the fallback; for example "abc" with fallback 5
    // returns 5.
    if (!LooksLikeInteger(text)) return fallback;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    // toLongLong fails when the digits overflow 64 bits, so an over-long number gets the same
    // range message as "300" does for 0..255.
    if (!ok || value < min || value > max)
        throw EConvertError(QStringLiteral("'%1' is out of range for \"%2\" (%3 to %4)")
                                .arg(text.trimmed(), QString::fromLatin1(element))
                                .arg(min)
                                .arg(max));
    return value;
}

int64_t ReadXmlIntegerStrict(const QString& text, int64_t min, int64_t max, const char* element) {
    if (!LooksLikeInteger(text))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // The fallback 0 cannot be returned here, because the text has already passed
    // LooksLikeInteger.
    return ReadXmlInteger(text, 0, min, max, element);
}

bool ReadXmlBoolean(const QString& text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    // Any integer counts: "-1" and "2" give true and "0" gives false.
    if (ok && LooksLikeInteger(text)) return number != 0;
    // The word comparisons do not trim, so " True" with a blank raises the error.
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QString WriteXmlBoolean(bool value) {
    // -1 is the written form of true; ReadXmlBoolean reads it back as true because it is non-zero.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

int ReadXmlEnumeration(const QString& text, const QStringList& names, const char* element) {
    // With duplicate names, the first index in the list wins.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    throw EConvertError(
        QStringLiteral("'%1' is not a valid value for \"%2\"").arg(text, QString::fromLatin1(element)));
}

QByteArray BytesToHexLatin1(const QByteArray& bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    // Every one of the 2 × size characters is written below, so the array can start uninitialized.
    QByteArray text(bytes.size() * 2, Qt::Uninitialized);
    char* out = text.data();
    for (const char b : bytes) {
        *out++ = Digits[uint8_t(b) >> 4];
        *out++ = Digits[uint8_t(b) & 15];
    }
    return text;
}

QString BytesToHexText(const QByteArray& bytes) {
    return QString::fromLatin1(BytesToHexLatin1(bytes));
}

QByteArray HexTextToBytes(const QString& text) {
    // The result has size / 2 bytes, so "ABC" gives one byte, 0xAB, and the odd "C" is dropped.
    QByteArray bytes(text.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    return bytes;
}

namespace {

bool IsAsciiSpace(char c) {
    // The range '\t'..'\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A plain decimal number of up to 18 digits with an optional sign and
// blanks around it; false for anything else (which the QString readers judge).
bool ReadPlainInteger(const char* text, int64_t& value) {
    const char* p = text;
    while (IsAsciiSpace(*p))
        ++p;
    bool negative = false;
    // negative is set from the sign character, and p moves past it.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    const char* digits = p;
    int64_t v = 0;
    // Reading stops after 18 digits, and 10^18 − 1 fits in int64_t, so v cannot overflow. A 19th
    // digit leaves p on that digit, and the check below then returns false.
    while (*p >= '0' && *p <= '9' && p - digits < 18)
        v = v * 10 + (*p++ - '0');
    if (p == digits) return false;
    while (IsAsciiSpace(*p))
        ++p;
    // Any other trailing character, such as "12x" or "1.5", is left to the QString readers.
    if (*p) return false;
    value = negative ? -v : v;
    return true;
}

// Measures the string as strlen does and notes whether any byte has the high bit set.
bool IsAscii(const char* text, size_t& length) {
    const char* p = text;
    bool ascii = true;
    for (; *p; ++p)
        if (uint8_t(*p) >= 0x80) ascii = false;
    length = size_t(p - text);
    return ascii;
}

// text == name for ASCII text, inline: most names differ in their length or
// first letters.
bool EqualsAscii(const char* text, size_t length, const QString& name) {
    if (qsizetype(length) != name.size()) return false;
    const QChar* chars = name.constData();
    for (size_t i = 0; i < length; ++i)
        if (char16_t(uint8_t(text[i])) != chars[i].unicode()) return false;
    return true;
}

bool EqualsIgnoringAsciiCase(const char* text, size_t length, const QString& name) {
    if (qsizetype(length) != name.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        char16_t a = char16_t(uint8_t(text[i])), b = name[qsizetype(i)].unicode();
        // Only A..Z are folded to lower case; other characters must match exactly.
        if (a >= u'A' && a <= u'Z') a += 32;
        if (b >= u'A' && b <= u'Z') b += 32;
        if (a != b) return false;
    }
    return true;
}

} // namespace

int64_t ReadXmlIntegerUtf8(const char* text, int64_t fallback, int64_t min, int64_t max,
                           const char* element) {
    int64_t value;
    // A plain number outside min..max falls through as well, so the error comes from
    // ReadXmlInteger with its usual message.
    if (ReadPlainInteger(text, value) && value >= min && value <= max) return value;
    return ReadXmlInteger(QString::fromUtf8(text), fallback, min, max, element);
}

int64_t ReadXmlIntegerStrictUtf8(const char* text, int64_t min, int64_t max, const char* element) {
    int64_t value;
    if (ReadPlainInteger(text, value) && value >= min && value <= max) return value;
    return ReadXmlIntegerStrict(QString::fromUtf8(text), min, max, element);
}

bool ReadXmlBooleanUtf8(const char* text) {
    int64_t value;
    if (ReadPlainInteger(text, value)) return value != 0;
    return ReadXmlBoolean(QString::fromUtf8(text));
}

int ReadXmlEnumerationUtf8(const char* text, const QStringList& names, const char* element) {
    size_t length;
    // The byte comparisons below hold only for ASCII. Other text gets the full case-insensitive
    // QString comparison.
    if (IsAscii(text, length)) {
        // Files hold the names as written: an exact match is tried first.
        for (int i = 0; i < names.size(); ++i)
            if (EqualsAscii(text, length, names[i])) return i;
        for (int i = 0; i < names.size(); ++i)
            if (EqualsIgnoringAsciiCase(text, length, names[i])) return i;
    }
    return ReadXmlEnumeration(QString::fromUtf8(text), names, element);
}

QByteArray HexTextToBytesUtf8(const char* text) {
    size_t length;
    // In multi-byte UTF-8 text, byte positions differ from character positions, so the QString
    // path pairs the digits instead.
    if (!IsAscii(text, length)) return HexTextToBytes(QString::fromUtf8(text));
    QByteArray bytes(qsizetype(length / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(HexDigit(QChar(uchar(text[2 * i]))) * 16 + HexDigit(QChar(uchar(text[2 * i + 1]))));
    return bytes;
}

int XMLElementLine(pugi::xml_node Element) {
    // A parsed document keeps its text; the element's name stands in it at
    // offset_debug() from the start (pugixml answers -1 once that no longer holds).
    const ptrdiff_t offset = Element.offset_debug();
    const char* name = Element.name();
    if (offset <= 0 || !name || !*name) return 0;
    return 1 + int(std::count(name - offset, name, '\n'));
}

void AddXMLValuePlace(ETavexError& Error, pugi::xml_node Element, const char* ValueName) {
    QString message = Error.Message();
    const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(ValueName));
    if (!message.contains(quoted)) message += QStringLiteral(" for ") + quoted;
    if (const char* element = Element.name(); *element && !NameIs(element, ValueName))
        message += QStringLiteral(" in <%1>").arg(QString::fromUtf8(element));
    // A line of 0, meaning unknown, adds nothing.
    if (const int line = XMLElementLine(Element)) message += QStringLiteral(" in line %1").arg(line);
    Error.SetMessage(message);
}
