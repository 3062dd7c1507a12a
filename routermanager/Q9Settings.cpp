/*
 * Converts the router's settings object between bytes and TQ9Settings, parses and prints
 * dotted-quad addresses, and turns preamble and postamble bytes into escape text and back.
 * BuildSettingsObject and ParseSettingsObject share one layout: the name in bytes 0..L-1, a zero
 * byte at L, four addresses at L+1, L+5, L+9 and L+13, then four 33-byte routing records from
 * L+17. Every multi-byte number in a routing record is little-endian. CharToText output decodes
 * back to the same byte through DecodeEscapes.
 */
#include "routermanager/Q9Settings.h"

#include "platform/CodePage.h"

#include <QStringList>

namespace q9 {
namespace {
// Reads the byte as unsigned, so a byte of 0x80 or more is not sign-extended when it is shifted
// into a wider value.
uint8_t At(const char* p, int i) {
    return static_cast<uint8_t>(p[i]);
}

void PutAddress(QByteArray& out, int offset, const TIPAddress& a) {
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char(a[i]);
}

// No bounds check: the caller guarantees that offset + 4 does not exceed the size.
TIPAddress GetAddress(const QByteArray& in, int offset) {
    TIPAddress a{};
    for (int i = 0; i < 4; ++i)
        a[i] = static_cast<uint8_t>(in[offset + i]);
    return a;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// TCPPort stays 0, so a default record leaves routing off; every field not set here is zero.
TRS232Routing DefaultRouting() {
    TRS232Routing r;
    r.DataBits = 8;
    r.MaxPacketLength = 255;
    r.PacketTimeout = 100;
    r.BaudRate = 9600;
    return r;
}

TRoutingRecords DefaultRoutingRecords() {
    TRoutingRecords records;
    records.fill(DefaultRouting());
    return records;
}

// Record layout: 0-1 port, 2-5 baud rate, 6 parity, 7 data bits, 8 stop bits, 9-10 preamble and
// postamble lengths, 11-18 preamble, 19-26 postamble, 27 timeout, 28-29 maximum length, 30 zero,
// 31-32 remove flags. For example, port 4001 (0x0FA1) is stored as A1 0F.
QByteArray EncodeRouting(const TRS232Routing& r) {
    QByteArray out(kRoutingRecordSize, 0);
    out[0] = char(r.TCPPort & 0xFF);
    out[1] = char(r.TCPPort >> 8);
    for (int i = 0; i < 4; ++i)
        out[2 + i] = char((r.BaudRate >> (8 * i)) & 0xFF);
    out[6] = char(r.Parity);
    out[7] = char(r.DataBits);
    out[8] = char(r.StopBits);
    out[9] = char(r.PreambleLength);
    out[10] = char(r.PostambleLength);
    for (int i = 0; i < 8; ++i) {
        out[11 + i] = char(r.Preamble[i]);
        out[19 + i] = char(r.Postamble[i]);
    }
    out[27] = char(r.PacketTimeout);
    out[28] = char(r.MaxPacketLength & 0xFF);
    out[29] = char(r.MaxPacketLength >> 8);
    out[30] = 0;
    out[31] = r.RemovePreamble ? 1 : 0;
    out[32] = r.RemovePostamble ? 1 : 0;
    return out;
}

// Reads 33 bytes from p without a size check, so the caller must supply a whole record; byte 30 is
// skipped.
TRS232Routing DecodeRouting(const char* p) {
    TRS232Routing r;
    r.TCPPort = uint16_t(At(p, 0) | (At(p, 1) << 8));
    r.BaudRate = uint32_t(At(p, 2)) | (uint32_t(At(p, 3)) << 8) | (uint32_t(At(p, 4)) << 16) |
                 (uint32_t(At(p, 5)) << 24);
    r.Parity = At(p, 6);
    r.DataBits = At(p, 7);
    r.StopBits = At(p, 8);
    r.PreambleLength = At(p, 9);
    r.PostambleLength = At(p, 10);
    for (int i = 0; i < 8; ++i) {
        r.Preamble[i] = At(p, 11 + i);
        r.Postamble[i] = At(p, 19 + i);
    }
    r.PacketTimeout = At(p, 27);
    r.MaxPacketLength = uint16_t(At(p, 28) | (At(p, 29) << 8));
    r.RemovePreamble = At(p, 31) != 0;
    r.RemovePostamble = At(p, 32) != 0;
    return r;
}

std::optional<TIPAddress> ParseIPAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    TIPAddress a{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p.size() > 3) return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const int v = p.toInt();
        if (v > 255) return std::nullopt;
        a[i] = uint8_t(v);
    }
    return a;
}

QString IPAddressText(const TIPAddress& a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

// A character with no byte in the code page gives nullopt from the converter, and that result is
// passed through unchanged.
std::optional<QByteArray> EncodeTimeServer(const QString& name) {
    auto bytes = platform::ToSingleByteCodePage(name);
    if (bytes && bytes->contains('\0')) return std::nullopt;
    return bytes;
}

// Encodes one character at a time, so a character that cannot be encoded becomes '?' while the
// rest of the name is kept. A character that encodes to the zero byte also becomes '?', because
// EncodeTimeServer refuses it.
QByteArray BuildSettingsObject(const TQ9Settings& s) {
    QByteArray name;
    for (QChar c : s.TimeServer)
        name += EncodeTimeServer(QString(c)).value_or(QByteArrayLiteral("?"));
    const int L = int(name.size());
    // The buffer is zero-filled, which supplies the end byte at offset L. Its size is L + 17 + 4 *
    // 33 = L + 149.
    QByteArray out(L + 17 + kRS232Ports * kRoutingRecordSize, 0);
    out.replace(0, L, name);
    PutAddress(out, L + 1, s.IPAddress);
    PutAddress(out, L + 5, s.SubnetMask);
    PutAddress(out, L + 9, s.DNSServer);
    PutAddress(out, L + 13, s.DefaultRouter);
    for (int port = 0; port < kRS232Ports; ++port)
        out.replace(L + 17 + port * kRoutingRecordSize, kRoutingRecordSize, EncodeRouting(s.Routing[port]));
    return out;
}

// The first zero byte ends the name. For "pool" (L = 4), at least 21 bytes are needed for the
// addresses and 153 for routing. With fewer than 153 bytes, HasRouting stays false and Routing
// keeps the defaults.
std::optional<TQ9Settings> ParseSettingsObject(const QByteArray& object) {
    const qsizetype zero = object.indexOf('\0');
    if (zero < 0) return std::nullopt; // no end of the name
    const int L = int(zero);
    if (object.size() < L + 17) return std::nullopt;
    TQ9Settings s;
    s.TimeServer = platform::FromSingleByteCodePage(object.left(L));
    s.IPAddress = GetAddress(object, L + 1);
    s.SubnetMask = GetAddress(object, L + 5);
    s.DNSServer = GetAddress(object, L + 9);
    s.DefaultRouter = GetAddress(object, L + 13);
    if (object.size() >= L + 17 + kRS232Ports * kRoutingRecordSize) {
        s.HasRouting = true;
        for (int port = 0; port < kRS232Ports; ++port)
            s.Routing[port] = DecodeRouting(object.constData() + L + 17 + port * kRoutingRecordSize);
    }
    return s;
}

// Control bytes, the backslash (92) and bytes from 127 up are shown as escapes, so every other
// byte stands for itself in the text.
bool IsEscapedByte(uint8_t b) {
    return b < 32 || b == 92 || b >= 127;
}

// Named escapes cover 0, 7 to 13 and the backslash. Every other byte becomes \x with two uppercase
// hex digits, for example 27 gives "\x1B".
QString CtrlCharToEscape(uint8_t b) {
    switch (b) {
    case 0:
        return QStringLiteral("\\0");
    case 7:
        return QStringLiteral("\\a");
    case 8:
        return QStringLiteral("\\b");
    case 9:
        return QStringLiteral("\\t");
    case 10:
        return QStringLiteral("\\n");
    case 11:
        return QStringLiteral("\\v");
    case 12:
        return QStringLiteral("\\f");
    case 13:
        return QStringLiteral("\\r");
    case 92:
        return QStringLiteral("\\\\");
    default:
        return QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
}

QString CharToText(uint8_t b) {
    return IsEscapedByte(b) ? CtrlCharToEscape(b) : QString(QChar(b));
}

QString BytesToText(const uint8_t* bytes, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += CharToText(bytes[i]);
    return out;
}

// Characters above ASCII become '?'. A trailing lone backslash is kept as is, and an unknown
// escape yields the character after the backslash ("\\" gives one backslash). "\x" without two hex
// digits yields 'x'. dest must hold `maximum` bytes, and decoding stops there. For example,
// "\x1Bab" gives 27, 'a', 'b' and returns 3.
int DecodeEscapes(const QString& text, uint8_t* dest, int maximum) {
    QByteArray in;
    in.reserve(text.size());
    for (QChar c : text)
        in.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    int count = 0;
    int i = 0;
    while (i < in.size() && count < maximum) {
        const char c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            dest[count++] = uint8_t(c);
            ++i;
            continue;
        }
        const char e = in[i + 1];
        i += 2;
        switch (e) {
        case '0':
            dest[count++] = 0;
            break;
        case 'a':
            dest[count++] = 7;
            break;
        case 'b':
            dest[count++] = 8;
            break;
        case 't':
            dest[count++] = 9;
            break;
        case 'n':
            dest[count++] = 10;
            break;
        case 'v':
            dest[count++] = 11;
            break;
        case 'f':
            dest[count++] = 12;
            break;
        case 'r':
            dest[count++] = 13;
            break;
        case 'x':
            // i already points past the 'x', so in[i] and in[i + 1] are the two hex digits.
            if (i + 1 < in.size() && HexDigit(in[i]) >= 0 && HexDigit(in[i + 1]) >= 0) {
                dest[count++] = uint8_t(HexDigit(in[i]) * 16 + HexDigit(in[i + 1]));
                i += 2;
            } else {
                dest[count++] = uint8_t('x');
            }
            break;
        default:
            dest[count++] = uint8_t(e);
            break;
        }
    }
    return count;
}

} // namespace q9
