#include "model/IRHexCode.h"

#include "platform/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Carrier period of the hex code's frequency unit (0.241246 µs) in 1/12 µs.
constexpr long double HexFrequencyUnit = 2.894952L;
// The frequency unit in 1/3 µs, and the same per 256 (word-end lengths).
constexpr long double HexShortUnit = 0.723738L;
constexpr long double HexLongUnit = 0.0028271015625L;
// The frequency unit in µs.
constexpr long double HexMicroseconds = 0.241246L;
// Off times longer than this (µs) split a one-part code into two words.
constexpr long double WordGapMicroseconds = 8000;

QString Hex4(long double value) {
    if (!(value >= 0 && value <= 0xFFFF))
        throw EIRTimingError(QStringLiteral("Hex code unavailable: a value of the IR stream does not fit "
                                            "in four hexadecimal digits."));
    return QStringLiteral("%1").arg(uint(value), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Blank at every fifth position, hexadecimal digits elsewhere.
bool HasHexCodeShape(const QString& s) {
    for (qsizetype p = 0; p < s.size(); ++p) {
        if (p % 5 == 4 ? s[p] != QLatin1Char(' ') : !IsHexDigit(s[p])) return false;
    }
    return true;
}

} // namespace

void TIRPeriodsLoadHelper::Clear() {
    PeriodLengthTotals.fill(0);
    PeriodLengthRefs.fill(1);
    for (auto& p : PeriodIDPairs)
        p.Clear();
    PairLengths.fill({});
    NumPeriodLengths = 0;
    NumPeriodIDPairs = 0;
}

uint64_t TIRPeriodsLoadHelper::GetPeriodLength(int id) const {
    return PeriodLengthTotals[id] / PeriodLengthRefs[id];
}

bool TIRPeriodsLoadHelper::IsStorable(int id) const {
    return id < 14 || GetPeriodLength(id) <= MaxPeriodLength;
}

TPeriodLengths TIRPeriodsLoadHelper::GetPeriodLengths() const {
    TPeriodLengths lengths{};
    for (int id = 0; id < PeriodLengthCount; ++id) {
        if (!IsStorable(id)) {
            // In µs: the word ends count 256 units of 1/3 µs.
            const double us = 256 / 3.0;
            throw EIRTimingError(
                QStringLiteral("The infra-red stream cannot hold a period of %1 µs (at most %2 µs).")
                    .arg(double(GetPeriodLength(id)) * us, 0, 'f', 1)
                    .arg(double(MaxPeriodLength) * us, 0, 'f', 1));
        }
        // Inside a word a long pause stays the longest pause the table
        // holds instead of wrapping round to a short one.
        lengths[id] = uint16_t(std::min(GetPeriodLength(id), MaxPeriodLength));
    }
    return lengths;
}

TShortenedPeriods TIRPeriodsLoadHelper::GetShortened() const {
    // Judged on each pair's own lengths: a merge may take one past the table
    // into an average that is not, and one within it into an average that is.
    const auto shortened = [&](uint64_t length) { return length > MaxPeriodLength + ShorteningTolerance; };
    TShortenedPeriods result;
    for (int i = 0; i < NumPeriodIDPairs; ++i) {
        const TPeriodIDPair& p = PeriodIDPairs[size_t(i)];
        const auto& [on, off] = PairLengths[size_t(i)];
        if (shortened(on)) ++result.Bursts;
        // A word end (also one FixFirstWordEnding made) is held in units of 256.
        if (!p.IsWordEnd() && shortened(off)) ++result.Pauses;
    }
    return result;
}

int TIRPeriodsLoadHelper::FindID(uint64_t length) {
    const uint64_t tol = length / 16;
    for (int k = 0; k < NumPeriodLengths; ++k) {
        const uint64_t l = GetPeriodLength(k);
        if (l >= length - tol && l <= length + tol) {
            PeriodLengthTotals[k] += length;
            ++PeriodLengthRefs[k];
            return k;
        }
    }
    if (NumPeriodLengths == 14)
        throw EIRTimingError(QStringLiteral("Too many different period lengths in infra-red stream."));
    const int id = NumPeriodLengths++;
    PeriodLengthTotals[id] = length;
    PeriodLengthRefs[id] = 1;
    return id;
}

void TIRPeriodsLoadHelper::AddOnOffPeriod(uint64_t onLength, uint64_t offLength, bool wordEnd) {
    if (NumPeriodIDPairs == PeriodIDPairCount)
        throw EIRTimingError(QStringLiteral("Infra-red stream is too long."));
    TPeriodIDPair pair;
    pair.OnPeriodID = TPeriodID(FindID(onLength));
    if (wordEnd) {
        const uint64_t gap = offLength / 256;
        if (PeriodLengthTotals[14] == 0) {
            PeriodLengthTotals[14] = gap;
            pair.OffPeriodID = 14;
        } else {
            PeriodLengthTotals[15] = gap;
            pair.OffPeriodID = 15;
        }
    } else {
        pair.OffPeriodID = TPeriodID(FindID(offLength));
    }
    PairLengths[size_t(NumPeriodIDPairs)] = {onLength, offLength};
    PeriodIDPairs[NumPeriodIDPairs++] = pair;
}

void TIRPeriodsLoadHelper::FixFirstWordEnding() {
    if (GetPeriodLength(15) != 0 || GetPeriodLength(14) == 0) return;
    uint64_t longest = 0;
    int longestID = 0;
    for (int i = 1; i < NumPeriodIDPairs; ++i) {
        const TPeriodIDPair& p = PeriodIDPairs[i];
        if (p.IsWordEnd()) continue;
        const uint64_t l = GetPeriodLength(p.OffPeriodID);
        if (l > longest) {
            longest = l;
            longestID = p.OffPeriodID;
        }
    }
    if ((GetPeriodLength(14) * 256) / 2 > longest) return;
    PeriodLengthTotals[15] = PeriodLengthTotals[14];
    PeriodLengthTotals[14] = longest / 256;
    PeriodLengthTotals[longestID] = 0;
    for (int i = 0; i < NumPeriodIDPairs; ++i) {
        TPeriodIDPair& p = PeriodIDPairs[i];
        if (p.OffPeriodID == 14)
            p.OffPeriodID = 15;
        else if (p.OffPeriodID == longestID)
            p.OffPeriodID = 14;
    }
}

void TIRPeriodsLoadHelper::LoadStream(TIRTiming& t) const {
    t.PeriodLengths = GetPeriodLengths();
    t.PeriodIDPairs = PeriodIDPairs;
}

namespace irtiming {

QString TrimControl(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

bool LooksLikeHexCode(const QString& text) {
    const QString s = TrimControl(text);
    return s.size() >= 4 && HasHexCodeShape(s);
}

namespace {

bool ReadHexCodeInClipboard() {
    try {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText() && LooksLikeHexCode(data->text());
    } catch (...) {
        return false;
    }
}

} // namespace

bool HexCodeInClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return false;
    if (QThread::currentThread() != app->thread()) return ReadHexCodeInClipboard();
    // The action updates ask after every event, and reading another
    // program's clipboard can be slow: the answer is kept until the
    // clipboard changes (GUI thread only).
    static QPointer<QClipboard> watched;
    static bool known = false;
    static bool value = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (watched != clipboard) {
        watched = clipboard;
        known = false;
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { known = false; });
    }
    if (!known) {
        value = ReadHexCodeInClipboard();
        known = true;
    }
    return value;
}

QString GetHexCode(const TIRTiming& t) {
    if (t.IsEmpty()) return {};
    if (t.ModulationPeriod == 0)
        throw EIRTimingError(QStringLiteral("Hex code unavailable for non-modulated IR codes."));
    const long double f = RoundEven(t.ModulationPeriod / HexFrequencyUnit);
    if (f == 0)
        throw EIRTimingError(QStringLiteral("Hex code unavailable: the carrier frequency is too high for "
                                            "the hex code."));
    QString s = QStringLiteral("0000 ") + Hex4(f);
    const int end = t.GetEndPos(false);
    if (t.Format == RepeatWord1 || t.Format == RepeatBothWords) {
        s += QStringLiteral(" 0000 ") + Hex4(end + 1);
    } else {
        const int firstEnd = t.GetEndPos(true);
        s += QLatin1Char(' ') + Hex4(firstEnd + 1) + QLatin1Char(' ') + Hex4(end - firstEnd);
    }
    s.reserve(s.size() + 10 * (end + 1));
    for (int i = 0; i <= end; ++i) {
        const TPeriodIDPair& p = t.PeriodIDPairs[i];
        s += QLatin1Char(' ') + Hex4(RoundEven(t.PeriodLengths[p.OnPeriodID] / (f * HexShortUnit)));
        const long double unit = p.IsWordEnd() ? f * HexLongUnit : f * HexShortUnit;
        s += QLatin1Char(' ') + Hex4(RoundEven(t.PeriodLengths[p.OffPeriodID] / unit));
    }
    return s;
}

HexCodeResult SetHexCode(TIRTiming& t, const QString& text, TShortenedPeriods* shortened) {
    const QString s = TrimControl(text);
    if (!HasHexCodeShape(s)) throw EIRTimingError(QStringLiteral("Invalid hex code string."));
    const qsizetype n = (s.size() + 1) / 5;
    if (n < 5) return HexCodeResult::Ignored;
    std::vector<uint32_t> w(n);
    for (qsizetype k = 0; k < n; ++k)
        w[k] = QStringView(s).mid(5 * k, 4).toUInt(nullptr, 16);

    const uint32_t f = w[1], k1 = w[2], k2 = w[3];
    const qsizetype h = n - 1;
    if (k1 == 0 && k2 == 0) throw EIRTimingError(QStringLiteral("Stream has zero length"));
    TIRStreamFormat format;
    qsizetype e1, e2 = -1;
    if (k1 != 0 && k2 != 0) {
        e1 = 2 * qsizetype(k1) + 3;
        e2 = e1 + 2 * qsizetype(k2);
        if (h != e2) throw EIRTimingError(QStringLiteral("Invalid Total number of tokens detected."));
        if (e2 > 320) throw EIRTimingError(QStringLiteral("Hex code is too long."));
        format = RepeatWord2;
    } else {
        e1 = 2 * qsizetype(k1 != 0 ? k1 : k2) + 3;
        if (h != e1) throw EIRTimingError(QStringLiteral("Invalid Total number of tokens detected."));
        if (e1 > 320) throw EIRTimingError(QStringLiteral("Hex code is too long."));
        format = RepeatWord1;
        // An internal off time long enough to be a gap between words makes
        // this a two-word code; the last off time is never the split point.
        for (qsizetype i = 5; i <= h - 2; i += 2) {
            if (w[i] * HexMicroseconds * f > WordGapMicroseconds) {
                format = RepeatBothWords;
                e2 = e1;
                e1 = i;
                break;
            }
        }
    }

    // The carrier period must be a real carrier: 0 would read as unmodulated
    // and 0xFFFF or more as undefined or wrapped.
    const long double period = RoundEven(f * HexFrequencyUnit);
    if (f == 0 || period >= UndefinedModulationPeriod)
        throw EIRTimingError(QStringLiteral("The carrier frequency word %1 of the hex code cannot be "
                                            "represented.")
                                 .arg(QString::number(f, 16).toUpper().rightJustified(4, QLatin1Char('0'))));

    TIRPeriodsLoadHelper collector;
    // GetHexCode rounds a length to whole carrier periods: the longest length
    // may come back up to half a period longer. Within one period it is the
    // longest, and nothing was shortened.
    collector.ShorteningTolerance = uint64_t(std::ceil(f * HexShortUnit));
    uint64_t on = 0;
    for (qsizetype i = 4; i <= h; ++i) {
        const auto l = uint64_t(RoundEven(w[i] * HexShortUnit * f));
        if (i == e1 || i == e2)
            collector.AddOnOffPeriod(on, l, true);
        else if (i % 2 == 1)
            collector.AddOnOffPeriod(on, l, false);
        else
            on = l;
    }

    // The lengths first: a period the stream cannot hold leaves it unchanged.
    collector.LoadStream(t);
    t.ModulationPeriod = uint16_t(period);
    t.Format = format;
    if (shortened) *shortened = collector.GetShortened();
    return HexCodeResult::Loaded;
}

QString ShortenedPeriodsText(const TShortenedPeriods& shortened) {
    // The longest length in ms, as the user reads it.
    const QString longest = QString::number(double(MaxPeriodLength) / 3000, 'f', 1);
    const auto sentence = [&](int n, const char* one, const char* many) {
        return (
            n == 1
                ? QStringLiteral("1 %1 longer than %2 ms was shortened to %2 ms, the longest a word holds.")
                      .arg(QLatin1String(one), longest)
                : QStringLiteral("%1 %2 longer than %3 ms were shortened to %3 ms, the longest a word holds.")
                      .arg(n)
                      .arg(QLatin1String(many), longest));
    };
    QStringList text;
    if (shortened.Pauses) text << sentence(shortened.Pauses, "pause", "pauses");
    if (shortened.Bursts) text << sentence(shortened.Bursts, "burst", "bursts");
    return text.join(QLatin1Char(' '));
}

void TellShortenedPeriods(const TShortenedPeriods& shortened, const QString& caption) {
    if (shortened.Any())
        platform::ShowMessageBox(ShortenedPeriodsText(shortened), caption, platform::MsgIcon::Information,
                                 platform::MB_OK);
}

} // namespace irtiming
