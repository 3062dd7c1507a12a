#pragma once
// Timing model of an infra-red command as the keypads store and replay it:
// a carrier period in ticks of 12 MHz, 16 period lengths and up to 160
// (on, off) pairs of indexes into the length table.
//
// Everything here is plain data and arithmetic, so the IR stream objects,
// the keypad model and the importers share one exact implementation.
// Floating-point steps use long double (x87 80-bit) in the same order of
// operations everywhere and round half to even, so hex codes and
// frequencies come out identical to the stored files' producers.
#include "model/Exceptions.h"
#include "model/Utils.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Raised where timing data cannot be converted (a hex code that cannot be
// read or written, a carrier or length that cannot be represented); carries
// the text the user sees.
TAVEX_DECLARE_ERROR(EIRTimingError, EUserError)

using TPeriodID = uint8_t; // 0..15

struct TPeriodIDPair {
    TPeriodID OnPeriodID = 0;
    TPeriodID OffPeriodID = 0;

    void Clear() { OnPeriodID = OffPeriodID = 0; }
    bool Equal(const TPeriodIDPair& other) const {
        return OnPeriodID == other.OnPeriodID && OffPeriodID == other.OffPeriodID;
    }
    bool IsWordEnd() const { return OffPeriodID >= 14; }
};

constexpr int PeriodLengthCount = 16;
constexpr int PeriodIDPairCount = 160;

using TPeriodLengths = std::array<uint16_t, PeriodLengthCount>;
using TPeriodIDPairs = std::array<TPeriodIDPair, PeriodIDPairCount>;

enum TIRStreamFormat : uint8_t { RepeatWord1, RepeatWord2, RepeatBothWords, NoRepeat };

// Carrier period value of an undefined stream.
constexpr uint16_t UndefinedModulationPeriod = 0xFFFF;

// The timing of one IR stream.
struct TIRTiming {
    uint16_t ModulationPeriod = UndefinedModulationPeriod;
    TIRStreamFormat Format = RepeatWord1;
    uint8_t Repeats = 0;
    TPeriodLengths PeriodLengths{};
    TPeriodIDPairs PeriodIDPairs{};

    bool IsEmpty() const { return ModulationPeriod == UndefinedModulationPeriod; }
    bool OneWord() const { return Format == RepeatWord1 || Format == NoRepeat; }
    void ClearIDPairs();
    // Index of the pair that ends the signal (of the first word only when
    // `firstWord`); -1 when there is none.
    int GetEndPos(bool firstWord) const;
    bool IsPeriodUsed(int id, int endPos) const;
};

namespace irtiming {

// Carrier period tick (1/12 MHz), and the two period-length units in seconds.
constexpr long double TickSeconds = 8.333333333333334e-08L;
constexpr long double ShortUnitSeconds = 3.3333333333333335e-07L;
constexpr long double LongUnitSeconds = 8.533333333333334e-05L;

// Round half to even in the default rounding mode.
long double RoundEven(long double v);

// 0 for an unmodulated stream, else 1 / (period × tick), in Hz.
long double ModulationFrequency(uint16_t period);
// The carrier period for `hz` (0 gives 0, unmodulated). Raises EIRTimingError
// when the period cannot be held in 16 bits, would be 0 for a non-zero
// frequency, or would hit the undefined marker.
uint16_t ModulationPeriodForFrequency(long double hz);

// Length of period `id` in seconds.
long double PeriodLengthSeconds(int id, uint16_t raw);
// Raw length for `seconds`; raises EIRTimingError when it does not fit 16 bits.
uint16_t PeriodLengthRaw(int id, long double seconds);

QString PeriodLengthsString(const TIRTiming& t);
QByteArray PeriodLengthsLatin1(const TIRTiming& t);
// The lengths as their text shows them (unused ones as 0): what reading that
// text gives back.
TPeriodLengths ShownPeriodLengths(const TIRTiming& t);
// Reads 16 comma-separated decimal lengths; raises EConvertError with the
// integer conversion text when a value is missing or not an integer. Values
// are kept to 16 bits; values after the 16th are ignored.
TPeriodLengths ParsePeriodLengths(const QString& s);

QString PeriodIDPairsString(const TIRTiming& t);
QByteArray PeriodIDPairsLatin1(const TIRTiming& t);
// The pairs as their text shows them (none after the end of the signal).
TPeriodIDPairs ShownPeriodIDPairs(const TIRTiming& t);
// Pairs from their text form; at most 160 are read.
TPeriodIDPairs ParsePeriodIDPairs(const QString& s);

// One-line plausibility check ("OK" when the stream is usable).
QString Status(const TIRTiming& t);

// Equality of what the stream sends: carrier, format, used lengths and the
// pairs up to the end of the signal.
bool Match(const TIRTiming& a, const TIRTiming& b);

// The shared integer conversions (model/Utils.h).
using ::StrToInt;
using ::StrToIntDef;

} // namespace irtiming
