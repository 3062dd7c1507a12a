/*
 * Converts an IR stream's timing between its stored form and its text, frequency and seconds
 * forms, and checks it. GetEndPos finds the pair that ends the signal. The text writers, the Shown
 * functions and Match use only the pairs up to that end and the lengths those pairs use.
 * Conversions to raw values round half to even through RoundEven. The parsers read the writers'
 * formats: 16 comma-separated decimal lengths, and pairs as two hex digits each, three characters
 * apart.
 */
#include "model/IRTiming.h"

#include <QStringList>
#include <cmath>
#include <limits>

// Resets all 160 pairs to (0, 0); the carrier, format and length table are left as they are.
void TIRTiming::ClearIDPairs() {
    for (auto& p : PeriodIDPairs)
        p.Clear();
}

// Scans the pairs from the first. In a one-word format, or when only the first word is asked for,
// an off ID of 14 or 15 ends the scan; otherwise only 15 does. Example: off ID 14 at pair 3 and 15
// at pair 7 under RepeatBothWords gives 7, or 3 with firstWord.
int TIRTiming::GetEndPos(bool firstWord) const {
    int i = 0;
    while (i < PeriodIDPairCount) {
        const TPeriodIDPair& p = PeriodIDPairs[i];
        if (p.OnPeriodID == 15) {
            // An on time can never use a word-end ID: this pair and the two
            // after it are passed over.
            i += 2;
            // The skip can run past the table, which counts as having no end.
            if (i > PeriodIDPairCount) return -1;
        } else if (OneWord() || firstWord) {
            if (p.IsWordEnd()) return i;
        } else if (p.OffPeriodID == 15) {
            return i;
        }
        ++i;
    }
    return -1;
}

// An endPos of -1 checks no pair and gives false.
bool TIRTiming::IsPeriodUsed(int id, int endPos) const {
    for (int i = 0; i <= endPos && i < PeriodIDPairCount; ++i) {
        if (PeriodIDPairs[i].OnPeriodID == id || PeriodIDPairs[i].OffPeriodID == id) return true;
    }
    return false;
}

namespace irtiming {

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long double RoundEven(long double v) {
    return std::nearbyint(v);
}

long double ModulationFrequency(uint16_t period) {
    if (period == 0) return 0;
    // With a 12 MHz tick, period 316 gives 12e6 / 316 ≈ 37974.7 Hz.
    return 1.0L / (period * TickSeconds);
}

uint16_t ModulationPeriodForFrequency(long double hz) {
    if (hz == 0) return 0;
    if (!std::isfinite(hz) || hz < 0) throw EIRTimingError(QStringLiteral("Invalid carrier frequency."));
    // 38000 Hz gives 1 / (38000 × 1/12e6) ≈ 315.79, which rounds to 316.
    const long double period = RoundEven(1.0L / (hz * TickSeconds));
    // 0 would mean "unmodulated" and 0xFFFF "undefined": neither can stand
    // for a real carrier.
    if (period < 1 || period >= UndefinedModulationPeriod)
        throw EIRTimingError(QStringLiteral("A carrier frequency of %1 Hz cannot be represented "
                                            "(possible range %2 Hz to %3 Hz).")
                                 .arg(double(hz), 0, 'f', 1)
                                 .arg(double(ModulationFrequency(UndefinedModulationPeriod - 1)), 0, 'f', 1)
                                 .arg(double(ModulationFrequency(1)), 0, 'f', 0));
    return uint16_t(period);
}

static long double UnitSeconds(int id) {
    // Word-end IDs 14 and 15 count in the long unit and all others in the short one, so raw 100 is
    // 8.53 ms for ID 14 but 33.3 µs for ID 0.
    return id >= 14 ? LongUnitSeconds : ShortUnitSeconds;
}

long double PeriodLengthSeconds(int id, uint16_t raw) {
    return raw * UnitSeconds(id);
}

uint16_t PeriodLengthRaw(int id, long double seconds) {
    // A negative, infinite or NaN seconds value fails the test below and raises.
    const long double raw = RoundEven(seconds / UnitSeconds(id));
    if (!std::isfinite(raw) || raw < 0 || raw > 0xFFFF)
        throw EIRTimingError(
            QStringLiteral("A period length of %1 s cannot be represented.").arg(double(seconds)));
    return uint16_t(raw);
}

TPeriodLengths ShownPeriodLengths(const TIRTiming& t) {
    // With no end (-1) no ID is marked, so every shown length is 0.
    const int e = t.GetEndPos(false);
    // Which IDs the pairs up to the end use.
    bool used[PeriodLengthCount] = {};
    for (int i = 0; i <= e && i < PeriodIDPairCount; ++i) {
        const TPeriodIDPair& p = t.PeriodIDPairs[i];
        if (p.OnPeriodID < PeriodLengthCount) used[p.OnPeriodID] = true;
        if (p.OffPeriodID < PeriodLengthCount) used[p.OffPeriodID] = true;
    }
    TPeriodLengths shown{};
    for (int id = 0; id < PeriodLengthCount; ++id)
        if (used[id]) shown[id] = t.PeriodLengths[id];
    return shown;
}

QString PeriodLengthsString(const TIRTiming& t) {
    return QString::fromLatin1(PeriodLengthsLatin1(t));
}

QByteArray PeriodLengthsLatin1(const TIRTiming& t) {
    const TPeriodLengths shown = ShownPeriodLengths(t);
    // Each value takes at most five digits (65535) plus one comma, so 16 × 6 bytes always suffice.
    char buffer[PeriodLengthCount * 6];
    char* out = buffer;
    for (int id = 0; id < PeriodLengthCount; ++id) {
        if (id > 0) *out++ = ',';
        char digits[5];
        int n = 0;
        unsigned v = shown[id];
        // The do-while writes a single "0" for zero; the digits come out last first and are copied
        // back in reverse.
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n)
            *out++ = digits[--n];
    }
    return QByteArray(buffer, out - buffer);
}

TPeriodLengths ParsePeriodLengths(const QString& s) {
    TPeriodLengths lengths{};
    const QStringView text(s);
    qsizetype start = 0;
    for (int id = 0; id < PeriodLengthCount; ++id) {
        QStringView value;
        // Once the last value has been read, start lies past the text, so the value stays empty
        // and the integer test raises. "1,2" fails at the third value.
        if (start <= text.size()) {
            qsizetype comma = text.indexOf(QLatin1Char(','), start);
            if (comma < 0) comma = text.size();
            value = text.mid(start, comma - start);
            start = comma + 1;
        }
        // A missing value is an empty text, which is not an integer.
        int v = 0;
        if (!TryStrToInt(value, v))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        // The cast keeps only the low 16 bits of the integer.
        lengths[id] = uint16_t(v);
    }
    return lengths;
}

QString PeriodIDPairsString(const TIRTiming& t) {
    return QString::fromLatin1(PeriodIDPairsLatin1(t));
}

QByteArray PeriodIDPairsLatin1(const TIRTiming& t) {
    if (t.IsEmpty()) return {};
    const int e = t.GetEndPos(false);
    if (e < 0) return {};
    static const char digits[] = "0123456789ABCDEF";
    // e + 1 pairs of two digits with a comma between each: 2(e + 1) + e = 3e + 2 characters. The
    // string starts as all commas, and the digits overwrite positions 3i and 3i + 1.
    QByteArray s(3 * e + 2, ',');
    for (int i = 0; i <= e; ++i) {
        s[3 * i] = digits[t.PeriodIDPairs[i].OnPeriodID & 15];
        s[3 * i + 1] = digits[t.PeriodIDPairs[i].OffPeriodID & 15];
    }
    return s;
}

TPeriodIDPairs ShownPeriodIDPairs(const TIRTiming& t) {
    TPeriodIDPairs shown{};
    if (t.IsEmpty()) return shown;
    const int e = t.GetEndPos(false);
    // With no end (-1) nothing is copied and all pairs stay (0, 0).
    for (int i = 0; i <= e; ++i)
        shown[i] = {TPeriodID(t.PeriodIDPairs[i].OnPeriodID & 15),
                    TPeriodID(t.PeriodIDPairs[i].OffPeriodID & 15)};
    return shown;
}

static TPeriodID HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return TPeriodID(u - '0');
    if (u >= 'A' && u <= 'F') return TPeriodID(u - 'A' + 10);
    if (u >= 'a' && u <= 'f') return TPeriodID(u - 'a' + 10);
    // Any other character reads as ID 0 without an error.
    return 0;
}

TPeriodIDPairs ParsePeriodIDPairs(const QString& s) {
    TPeriodIDPairs pairs{};
    // p is the 0-based position of a pair's on digit.
    for (qsizetype p = 0, k = 0; s.size() > p + 1 && k < PeriodIDPairCount; p += 3, ++k) {
        pairs[k].OnPeriodID = HexDigit(s[p]);
        pairs[k].OffPeriodID = HexDigit(s[p + 1]);
    }
    return pairs;
}

QString Status(const TIRTiming& t) {
    try {
        if (t.IsEmpty()) return QStringLiteral("Undefined");
        bool used14 = false, used15 = false;
        // Goes through all 160 pairs in order and reports the first rule that fails, numbering
        // cycles from 1.
        for (int i = 0; i < PeriodIDPairCount; ++i) {
            const TPeriodIDPair& p = t.PeriodIDPairs[i];
            const auto fail = [i](const char* msg) {
                return QStringLiteral("Cycle ") + QString::number(i + 1) + QLatin1String(msg);
            };
            if (t.PeriodLengths[p.OnPeriodID & 15] == 0) return fail(": on time has zero length");
            if (p.OnPeriodID == 14 || p.OnPeriodID == 15)
                return fail(": ID 14 or 15 cannot be used for on time");
            if (t.PeriodLengths[p.OffPeriodID & 15] == 0) return fail(": off time has zero length");
            if (p.OffPeriodID == 14) {
                if (used14) return fail(": ID 14 already used");
                used14 = true;
            }
            // ID 15 ends the second word: it needs an earlier 14 and may appear only once.
            if (p.OffPeriodID == 15) {
                if (!used14) return fail(": ID 14 must be used before 15");
                if (used15) return fail(": ID 15 already used");
                used15 = true;
            }
        }
        // The words found must match OneWord: 15 means two words, and 14 alone means one.
        if (used15 && t.OneWord()) return QStringLiteral("Two words found but format specifies one");
        if (!used15) {
            if (!used14) return QStringLiteral("No word endings (ID 14 or 15)");
            if (!t.OneWord()) return QStringLiteral("One word found but format specifies two");
        }
        // An end below 3 means fewer than four pairs.
        if (t.GetEndPos(false) < 3) return QStringLiteral("Too short to have meaning");
        return QStringLiteral("OK");
    } catch (const std::exception& e) {
        return QStringLiteral("Error evaluating status: ") + ExceptionMessage(e);
    }
}

bool Match(const TIRTiming& a, const TIRTiming& b) {
    if (a.ModulationPeriod != b.ModulationPeriod || a.Format != b.Format) return false;
    // Equal carriers mean b is empty too; only the length texts can still differ.
    if (a.IsEmpty()) // no pair text: only the length texts count
        return PeriodLengthsString(a) == PeriodLengthsString(b);
    // The same as comparing the text forms of lengths and pairs, without
    // building them (the library compares thousands of streams).
    const int end = a.GetEndPos(false);
    if (end != b.GetEndPos(false)) return false;
    // Bit n is set when ID n appears in a pair up to the end.
    uint32_t usedA = 0, usedB = 0;
    for (int i = 0; i <= end; ++i) {
        const TPeriodIDPair pa = a.PeriodIDPairs[i], pb = b.PeriodIDPairs[i];
        if ((pa.OnPeriodID & 15) != (pb.OnPeriodID & 15) || (pa.OffPeriodID & 15) != (pb.OffPeriodID & 15))
            return false;
        usedA |= (1u << (pa.OnPeriodID & 15)) | (1u << (pa.OffPeriodID & 15));
        usedB |= (1u << (pb.OnPeriodID & 15)) | (1u << (pb.OffPeriodID & 15));
    }
    // Unused lengths compare as 0, as in ShownPeriodLengths.
    for (int id = 0; id < PeriodLengthCount; ++id) {
        const uint16_t la = (usedA >> id & 1) ? a.PeriodLengths[id] : 0;
        const uint16_t lb = (usedB >> id & 1) ? b.PeriodLengths[id] : 0;
        if (la != lb) return false;
    }
    return true;
}

} // namespace irtiming
