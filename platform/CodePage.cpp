/*
 * Converts between QString and Windows-1252 bytes through a 256-entry table decoded once through
 * iconv, plus a reverse hash built from that table. After that, every conversion is one table
 * lookup per character.
 */
#include "platform/CodePage.h"

#include <QHash>
#include <array>
#include <iconv.h>
#include <stdexcept>

namespace platform {
namespace {

struct TCodePageTable {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uint8_t> fromUnicode;
};

// Decodes each byte alone; a byte iconv refuses keeps its own number.
TCodePageTable BuildTable() {
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("The Windows-1252 code page is not available (glibc gconv modules missing)");
    TCodePageTable t;
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        unsigned char out[4] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Each byte is decoded from a clean state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the shift state
        // Exactly two bytes written means one UTF-16 code unit; any other outcome counts as
        // refused.
        const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 2;
        t.toUnicode[b] = ok ? char16_t(out[0] | (out[1] << 8)) : char16_t(b);
        t.fromUnicode.insert(t.toUnicode[b], uint8_t(b));
    }
    iconv_close(cd);
    return t;
}

const TCodePageTable& Table() {
    // A static local is built once, even when the first calls are concurrent; if BuildTable
    // throws, the next call tries again.
    static const TCodePageTable table = BuildTable();
    return table;
}

} // namespace

std::optional<QByteArray> ToSingleByteCodePage(const QString& text) {
    const TCodePageTable& t = Table();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) { // a surrogate half has no byte either
        const auto it = t.fromUnicode.constFind(char16_t(c.unicode()));
        // One character without a byte fails the whole text.
        if (it == t.fromUnicode.constEnd()) return std::nullopt;
        out.append(char(*it));
    }
    return out;
}

QByteArray ToSingleByteCodePageLossy(const QString& text, char replacement) {
    const TCodePageTable& t = Table();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const auto it = t.fromUnicode.constFind(char16_t(c.unicode()));
        if (it != t.fromUnicode.constEnd()) {
            out.append(char(*it));
            continue;
        }
        // Skips the low half, so a pair gets one replacement: "a", then an emoji, then "b" gives
        // "a?b".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        out.append(replacement);
    }
    return out;
}

QString FromSingleByteCodePage(const QByteArray& bytes) {
    const TCodePageTable& t = Table();
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(QChar(t.toUnicode[uint8_t(b)]));
    return out;
}

} // namespace platform
