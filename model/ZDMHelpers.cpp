/*
 * Writes and reads length-prefixed UTF-16 strings on a QIODevice, turns device error codes into
 * message text, and shows communication errors in a warning box. SaveStringToStream and
 * LoadStringFromStream form a matched pair: the reader expects exactly the header and byte order
 * the writer produces.
 */
#include "model/ZDMHelpers.h"

#include "model/Exceptions.h"
#include "platform/MessageBox.h"

#include <QtEndian>

// Default members, so the separators are '.', ',', '/' and ':'.
const TFormatSettings XMLFormatSettings{};

void SaveStringToStream(const QString& S, QIODevice& Stream) {
    // The count is in bytes, two per UTF-16 code unit, so "ab" gives 4.
    const qint32 count = qint32(S.size() * 2);
    char header[4];
    qToLittleEndian<qint32>(count, header);
    Stream.write(header, 4);
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i)
        qToLittleEndian<quint16>(S[i].unicode(), bytes.data() + 2 * i);
    Stream.write(bytes);
}

QString LoadStringFromStream(QIODevice& Stream) {
    char header[4];
    if (Stream.read(header, 4) != 4) throw EReadError(QStringLiteral("Stream read error"));
    const qint32 count = qFromLittleEndian<qint32>(header);
    // The count is checked against what the device has before any buffer is allocated, so a
    // damaged header is refused instead of read.
    if (count < 0 || count % 2 != 0 || count > Stream.bytesAvailable())
        throw EReadError(QStringLiteral("Stream read error"));
    const QByteArray bytes = Stream.read(count);
    if (bytes.size() != count) throw EReadError(QStringLiteral("Stream read error"));
    QString s(count / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return s;
}

QString TavexErrorMsg(int Error, int First, int Second) {
    QString text;
    switch (Error) {
    case 4:
        text = QStringLiteral("Expansion bus is not free.");
        break;
    case 5:
        text = QStringLiteral("Internal overflow in amplifier.");
        break;
    case 6:
        text = QStringLiteral("Buffer overflow in amplifier.");
        break;
    case 7:
        text = QStringLiteral("Received packet on expansion bus was incomplete.");
        break;
    case 16:
        text = QStringLiteral("Inappropriate frequency in infra-red stream.");
        break;
    case 17:
        text = QStringLiteral("Too many different period lengths in infra-red stream.");
        break;
    case 18:
        text = QStringLiteral("Infra-red stream too long.");
        break;
    case 19:
        text = QStringLiteral("Compressed infra-red stream too long.");
        break;
    case 24:
        text = QStringLiteral("General EEPROM fault.");
        break;
    case 25:
        text = QStringLiteral("Error clearing memory.");
        break;
    case 26:
        text = QStringLiteral("Memory full.");
        break;
    default:
        // Codes not listed show as two or more upper-case hex digits: 10 gives "Error 0x0A", 300
        // gives "Error 0x12C".
        text = QStringLiteral("Error 0x") +
               QString::number(uint(Error), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        break;
    }
    // For example, TavexErrorMsg(26, 1, 2) gives "Memory full. (1, 2)".
    if (First >= 0 && Second >= 0) text += QStringLiteral(" (%1, %2)").arg(First).arg(Second);
    return text;
}

bool CommError(const QString& Msg) {
    // The box has only OK, and the result is true whatever the user does.
    platform::ShowMessageBox(Msg, QStringLiteral("Error"), platform::MsgIcon::Warning, platform::MB_OK);
    return true;
}
