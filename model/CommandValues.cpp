#include "model/CommandValues.h"

namespace {

// Optional sign followed by decimal digits, surrounding blanks allowed.
bool LooksLikeInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return 0;
}

} // namespace

int64_t ReadXmlInteger(const QString& text, int64_t fallback, int64_t min, int64_t max, const char* element) {
    if (!LooksLikeInteger(text)) return fallback;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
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
    return ReadXmlInteger(text, 0, min, max, element);
}

bool ReadXmlBoolean(const QString& text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (ok && LooksLikeInteger(text)) return number != 0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QString WriteXmlBoolean(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

int ReadXmlEnumeration(const QString& text, const QStringList& names, const char* element) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    throw EConvertError(
        QStringLiteral("'%1' is not a valid value for \"%2\"").arg(text, QString::fromLatin1(element)));
}

QString BytesToHexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexTextToBytes(const QString& text) {
    QByteArray bytes(text.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
    return bytes;
}
