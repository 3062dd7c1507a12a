/*
 * Converts between the values the command editors store and the text they show or read, always
 * through the user's locale with group separators neither written nor accepted. IR timing values
 * are kept in fixed units (twelfths of a microsecond for the modulation period, thirds of a
 * microsecond for period lengths), and the readers return nullopt rather than throwing. The
 * waveform helpers place each pulse and pause pair of a stream on a band of the client area,
 * choose the drawing width and grid step, and find the edge or level under the mouse. The serial
 * and network data helpers escape and unescape bytes, check hexadecimal input and prepend an
 * "ISCP" header; malformed data text throws EConvertError.
 */
#include "designer/library/CommandEditRules.h"

#include "model/Exceptions.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zdm::cmdedit {

namespace {

// Each call builds a fresh default locale. Because group separators are rejected, "1,000" in an
// English locale fails to read instead of becoming 1000.
QLocale UserLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// The escapes with a letter: the byte and the letter after the backslash.
constexpr std::pair<uint8_t, char> NamedEscapes[] = {{0, '0'},  {7, 'a'},  {8, 'b'},  {9, 't'},  {10, 'n'},
                                                     {11, 'v'}, {12, 'f'}, {13, 'r'}, {92, '\\'}};

// Two upper-case hexadecimal digits.
QString HexByte(uint8_t byte) {
    // The field width 2 with '0' fill pads single digits, so 10 gives "0a" and then "0A".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// A rounded value in 0..65535, or nullopt.
std::optional<uint16_t> RoundToWord(double v) {
    // The range check keeps the conversion to long defined. lrint rounds halves to even by
    // default, so 65535.5 becomes 65536 and the second check refuses it, while -0.5 becomes 0 and
    // passes.
    if (!std::isfinite(v) || v < -0.5 || v > 65535.5) return std::nullopt;
    const long r = std::lrint(v);
    if (r < 0 || r > 65535) return std::nullopt;
    return uint16_t(r);
}

} // namespace

QString FormatFixed(double value, int decimals) {
    // QLocale rounds halves away from zero; the shown value rounds them to even.
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the current rounding mode, by default half to even. For example, 0.25 with
    // one decimal scales to 2.5, rounds to 2 and shows as "0.2".
    return UserLocale().toString(std::nearbyint(value * scale) / scale, 'f', decimals);
}

std::optional<double> ReadDecimal(const QString& text) {
    bool ok = false;
    // The text is trimmed first, so surrounding spaces are accepted. Empty text fails to convert
    // and yields nullopt.
    const double v = UserLocale().toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<long long> ReadInteger(const QString& text) {
    bool ok = false;
    const long long v = UserLocale().toLongLong(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

// --- IR stream fields

QString ModulationPeriodText(uint16_t period) {
    // The undefined marker shows as empty text. Otherwise units become microseconds, for example
    // 456 gives "38.0".
    if (period == UndefinedModulationPeriod) return QString();
    return FormatFixed(period / 12.0, 1);
}

QString FrequencyText(uint16_t period) {
    if (period == UndefinedModulationPeriod) return QStringLiteral("(undefined)");
    if (period == 0) return QStringLiteral("(unmodulated)");
    const double kHz = double(irtiming::ModulationFrequency(period)) / 1000.0;
    return QStringLiteral("(") + QString::number(std::lrint(kHz)) + QStringLiteral(" kHz)");
}

std::optional<uint16_t> ReadModulationPeriod(const QString& text) {
    const std::optional<double> us = ReadDecimal(text);
    if (!us) return std::nullopt;
    // Microseconds are scaled back to twelfths, so "38" gives 456.
    return RoundToWord(*us * 12.0);
}

QString PeriodLengthText(int id, uint16_t raw, bool withUnit) {
    // Zero shows as a bare "0" with no unit, whatever the period kind.
    if (raw == 0) return QStringLiteral("0");
    // A long period is raw/3 µs times 0.256, shown in ms, so raw 300 gives "25.60 ms". A short
    // period gives "100.0 µs" for the same raw value.
    if (IsLongPeriod(id))
        return FormatFixed(raw / 3.0 * 0.256, 2) + (withUnit ? QStringLiteral(" ms") : QString());
    return FormatFixed(raw / 3.0, 1) + (withUnit ? QStringLiteral(" µs") : QString());
}

std::optional<uint16_t> ReadPeriodLength(int id, const QString& text) {
    std::optional<double> v = ReadDecimal(text);
    if (!v) return std::nullopt;
    // This inverts the long-period display, so "25.6" becomes 100 and then raw 300.
    if (IsLongPeriod(id)) *v = *v * 1000.0 / 256.0;
    return RoundToWord(*v * 3.0);
}

int PeriodLengthLimit(int id) {
    // 21845 µs is 65535 units divided by 3. The long limit uses integer arithmetic: 21845*256/1000
    // = 5592.
    return IsLongPeriod(id) ? 21845 * 256 / 1000 : 21845;
}

std::optional<int> ReadPeriodID(const QString& text, bool onColumn) {
    const std::optional<long long> v = ReadInteger(text);
    // IDs run from 0 to 15, or only up to 13 when onColumn is set.
    if (!v || *v < 0 || *v > (onColumn ? 13 : 15)) return std::nullopt;
    return int(*v);
}

QString RangeMessage(int limit) {
    return QStringLiteral("Only numeric values between 0 and %1 are permitted.").arg(limit);
}

// --- waveform

int64_t GetPeriodDuration(const TIRTiming& t, int pair, bool isOn) {
    // at() throws std::out_of_range for a bad pair index. The mask keeps each ID inside the 16
    // period lengths, and a word end lengthens the pause 256-fold.
    const TPeriodIDPair& p = t.PeriodIDPairs.at(size_t(pair));
    if (isOn) return t.PeriodLengths[p.OnPeriodID & 15];
    const int64_t off = t.PeriodLengths[p.OffPeriodID & 15];
    return p.IsWordEnd() ? off * 256 : off;
}

int64_t GetTotalStreamLength(const TIRTiming& t) {
    int64_t total = 0;
    // Pairs are summed up to the end position and never past PeriodIDPairCount.
    const int end = t.GetEndPos(false);
    for (int i = 0; i <= end && i < PeriodIDPairCount; ++i)
        total += GetPeriodDuration(t, i, true) + GetPeriodDuration(t, i, false);
    return total;
}

// The band keeps a 15 px margin at each side and a quarter of the height above and below. For
// height 300, dy is 75, giving 150 px, and the trim then cuts that to 100.
TBand GetWaveformRect(int clientWidth, int clientHeight) {
    TBand r{0, 0, clientWidth, clientHeight};
    const int dy = (clientHeight - clientHeight / 2) / 2;
    r.Left += 15;
    r.Right -= 15;
    r.Top += dy;
    r.Bottom -= dy;
    if (r.Height() > 100) {
        const int shrink = (r.Height() - 100) / 2;
        r.Top += shrink;
        r.Bottom -= shrink;
    }
    if (r.Height() < 50) {
        const int shortfall = 50 - r.Height();
        r.Top -= shortfall;
        r.Bottom -= shortfall;
    }
    return r;
}

int WaveformX(const TBand& band, int64_t t, int64_t total) {
    if (total <= 0) return band.Left;
    // Long double keeps the width times time product from overflowing int64. The result rounds to
    // the nearest pixel.
    const long double x = (long double)(band.Right - band.Left) * t / total + band.Left;
    return int(std::llrint(x));
}

int SizeWaveformWidth(int clientWidth, const TIRTiming& t) {
    // The starting width is clamped to 0..MaxWaveformWidth and returned unchanged when the stream
    // is empty.
    int64_t width = std::clamp(clientWidth, 0, MaxWaveformWidth);
    const int64_t total = GetTotalStreamLength(t);
    if (total <= 0) return int(width);
    int64_t shortest = std::numeric_limits<int64_t>::max();
    const int end = t.GetEndPos(false);
    for (int i = 0; i <= end && i < PeriodIDPairCount; ++i)
        shortest = std::min({shortest, GetPeriodDuration(t, i, true), GetPeriodDuration(t, i, false)});
    // When the shortest period is 10 units or less, the width is left as it is. Otherwise it grows
    // until the shortest period spans at least 10 px. A width of 0 or 1 cannot grow and stops the
    // loop.
    if (shortest <= 10) return int(width);
    // Grows by half each step; a width too small to grow or the cap ends it.
    while (width * shortest / total < 10 && width < MaxWaveformWidth) {
        const int64_t next = width * 15 / 10;
        if (next <= width) break;
        width = next;
    }
    return int(std::min<int64_t>(width, MaxWaveformWidth));
}

int64_t WaveformGridStep(int width, int64_t total) {
    int64_t s = 100;
    if (width <= 0 || total <= 0) return s;
    int phase = 0;
    // Steps run 100, 200, 500, 1000, 2000, 5000 µs and so on, until one step (3*s units) spans at
    // least 50 px.
    while (int64_t(width) * s * 3 / total < 50) {
        s = phase == 1 ? s * 5 / 2 : s * 2;
        phase = (phase + 1) % 3;
    }
    return s;
}

// For steps under 1 ms, labels show µs below 10000 and one-decimal ms above. Coarser steps show
// whole ms, truncated.
QString WaveformGridLabel(int64_t k, int64_t stepUs) {
    const int64_t us = k * stepUs;
    if (stepUs < 1000) {
        if (us < 10000) return QString::number(us) + QStringLiteral("µs");
        return FormatFixed(us / 1000.0, 1) + QStringLiteral("ms");
    }
    return QString::number(us / 1000) + QStringLiteral("ms");
}

// Durations under 1 ms show in whole µs. Positions, and durations of 1 ms or more, show in ms with
// one decimal.
QString FormatWaveformTime(int64_t units, bool duration) {
    const double us = units / 3.0;
    if (duration && us < 1000.0) return FormatFixed(us, 0) + QStringLiteral(" µs");
    return FormatFixed(us / 1000.0, 1) + QStringLiteral(" ms");
}

TWaveformHint WaveformHintAt(const TIRTiming& t, int clientWidth, int clientHeight, int x, int y) {
    TWaveformHint hint;
    const int64_t total = GetTotalStreamLength(t);
    if (total <= 0) return hint;
    const TBand band = GetWaveformRect(clientWidth, clientHeight);
    const int end = t.GetEndPos(false);
    int64_t time = 0;
    // Later matches overwrite earlier ones, so where targets overlap the last one found in stream
    // order wins. Keys 4i to 4i+3 mark the rise, the pulse top, the fall and the pause bottom of
    // pair i.
    auto match = [&](int key, const QString& text) {
        hint.Key = key;
        hint.Text = text;
    };
    for (int i = 0; i <= end && i < PeriodIDPairCount; ++i) {
        const int64_t on = GetPeriodDuration(t, i, true);
        const int64_t off = GetPeriodDuration(t, i, false);
        const int xRise = WaveformX(band, time, total);
        const int xFall = WaveformX(band, time + on, total);
        const int xNext = WaveformX(band, time + on + off, total);
        // Edges are hit within 4 px horizontally, and only away from the band's top and bottom
        // rows.
        const bool between = band.Top + 4 < y && y < band.Bottom - 4;
        if (std::abs(xRise - x) <= 4 && between)
            match(4 * i, QStringLiteral("Pulse begins @ ") + FormatWaveformTime(time, false));
        if (xRise <= x && x <= xFall && std::abs(y - band.Top) <= 4)
            match(4 * i + 1, QStringLiteral("Pulse length ") + FormatWaveformTime(on, true));
        if (std::abs(xFall - x) <= 4 && between)
            match(4 * i + 2, QStringLiteral("Pulse ends @ ") + FormatWaveformTime(time + on, false));
        if (xFall <= x && x <= xNext && std::abs(y - band.Bottom) <= 4)
            match(4 * i + 3, QStringLiteral("Pause length ") + FormatWaveformTime(off, true));
        time += on + off;
    }
    return hint;
}

// --- serial and network command data

QString EscapeDataByte(uint8_t byte) {
    // Named escapes are checked first, so a backslash shows as two backslashes and byte 0 as "\0".
    // Other control bytes and bytes from 127 upward become \xHH.
    for (const auto& [value, letter] : NamedEscapes)
        if (value == byte) return QStringLiteral("\\") + QLatin1Char(letter);
    if (byte < 32 || byte >= 127) return QStringLiteral("\\x") + HexByte(byte);
    return QString(QChar(byte));
}

QString DataText(const QByteArray& data, bool hexView) {
    QString text;
    if (hexView) {
        for (qsizetype i = 0; i < data.size(); ++i) {
            // The hex view separates bytes with single spaces, for example "0D 0A".
            if (i > 0) text += QLatin1Char(' ');
            text += HexByte(uint8_t(data[i]));
        }
        return text;
    }
    for (char c : data)
        text += EscapeDataByte(uint8_t(c));
    return text;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray ParseDataText(const QString& text) {
    QByteArray ascii;
    // Code points above 127 become '?' before parsing.
    for (char32_t cp : text.toUcs4())
        ascii += cp < 128 ? char(cp) : '?';
    QByteArray bytes;
    const qsizetype n = ascii.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = ascii[i];
        // A backslash at the very end is kept as a literal byte.
        if (c != '\\' || i + 1 >= n) {
            bytes += c;
            continue;
        }
        const char e = ascii[++i];
        if (e != 'x') {
            // A named escape, or the character itself ("\\" is one backslash).
            char byte = e;
            for (const auto& [value, letter] : NamedEscapes)
                if (letter == e) byte = char(value);
            bytes += byte;
            continue;
        }
        // "\x" and two hexadecimal digits; anything less is an error.
        const int hi = i + 1 < n ? HexDigit(ascii[i + 1]) : -1;
        const int lo = i + 2 < n ? HexDigit(ascii[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid escape: \\x needs two hexadecimal digits")
                                    .arg(QString::fromLatin1(ascii.mid(i - 1, 4))));
        // For example, "\x4A" gives byte 0x4A, and the loop then skips both digits.
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    return bytes;
}

QString HexViewDataString(const QString& text) {
    // Line breaks and tabs separate like spaces; anything else that is not a
    // digit pair would be read as 0 or dropped, so it is refused instead.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        // All whitespace is stripped, so "0d 0A\n1" leaves five digits and throws the odd-count
        // error.
        if (c.isSpace()) continue;
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(c))
            throw EConvertError(QStringLiteral("'%1' is not a hexadecimal digit").arg(c));
        s += c;
    }
    if (s.size() % 2)
        throw EConvertError(QStringLiteral("The hexadecimal data has an odd number of digits"));
    return s;
}

int ReadClampedField(const QString& text, int max) {
    const std::optional<long long> v = ReadInteger(text);
    // Unreadable text gives 0. Readable values are clamped, for example "-5" becomes 0 and "300"
    // with max 255 becomes 255.
    if (!v) return 0;
    return int(std::clamp<long long>(*v, 0, max));
}

std::optional<QString> HexEscapeFor(const QString& answer) {
    bool ok = false;
    // The answer is read in base 16, so "1b" gives "\x1B", while "100" or non-hex text gives
    // nullopt.
    const qulonglong v = answer.trimmed().toULongLong(&ok, 16);
    if (!ok || v > 0xFF) return std::nullopt;
    return QStringLiteral("\\x") + HexByte(uint8_t(v));
}

QByteArray WrapDorodav(const QByteArray& data) {
    // The header is 16 bytes: "ISCP", big-endian 16, the big-endian data length, byte 1 and three
    // zero bytes. Three data bytes therefore give 19 bytes in total.
    QByteArray out("ISCP", 4);
    auto be32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((v >> shift) & 0xFF);
    };
    be32(16);
    be32(uint32_t(data.size()));
    out += char(1);
    out += QByteArray(3, '\0');
    return out + data;
}

// Each caption holds the inserted text before '#' and its description after it.
const std::vector<TCtrlCharItem> CtrlCharItems{
    {"mnuNull", "\\0#Null (00h)"},      {"mnuBel", "\\a#Alert (07h)"},
    {"mnuBS", "\\b#Backspace (08h)"},   {"mnuTab", "\\t#Tab (09h)"},
    {"mnuLF", "\\n#Linefeed (0Ah)"},    {"mnuVT", "\\v#Vertical tab (0Bh)"},
    {"mnuFF", "\\f#Formfeed (0Ch)"},    {"mnuCR", "\\r#Carriage Return (0Dh)"},
    {"mnuBackslash", "\\\\#Backslash"}, {"mnuHex", "\\xhh#Hexadecimal code"},
};

QString CtrlCharMenuText(const char* caption) {
    QString s = QString::fromLatin1(caption);
    const qsizetype hash = s.indexOf(QLatin1Char('#'));
    // Only the first '#' becomes a tab, which QMenu uses to place the description in its shortcut
    // column.
    if (hash >= 0) s[hash] = QLatin1Char('\t');
    return s;
}

QString CtrlCharInsertText(const char* caption) {
    const QString s = QString::fromLatin1(caption);
    // With no '#', indexOf gives -1 and left() returns the whole caption. "\xhh#Hexadecimal code"
    // gives "\xhh".
    return s.left(s.indexOf(QLatin1Char('#')));
}

} // namespace zdm::cmdedit
