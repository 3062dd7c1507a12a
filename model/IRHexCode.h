#pragma once
// Hex code text of IR streams (learned remote-control notation: words of four
// hexadecimal digits) and the collector that turns measured on/off times into
// a stream's length table and ID pairs.
#include "model/IRTiming.h"

// Collects on/off lengths (units of 1/3 µs) into period IDs. Lengths and
// sums are kept in 64 bits, whatever their size: a length is judged only
// where the stream stores it (LoadStream), after every step that may still
// move it (a merge into an average, FixFirstWordEnding).
struct TIRPeriodsLoadHelper {
    std::array<uint64_t, PeriodLengthCount> PeriodLengthTotals{};
    std::array<uint32_t, PeriodLengthCount> PeriodLengthRefs{};
    TPeriodIDPairs PeriodIDPairs{};
    int32_t NumPeriodLengths = 0;
    int32_t NumPeriodIDPairs = 0;

    TIRPeriodsLoadHelper() { Clear(); }
    void Clear();
    uint64_t GetPeriodLength(int id) const;
    // True when the stream can hold the length of `id` (16 bits; for the
    // word ends 14 and 15 in units of 256).
    bool IsStorable(int id) const;
    // The 16 lengths as the stream stores them. Raises EIRTimingError naming
    // the period when one is longer than the stream holds.
    TPeriodLengths GetPeriodLengths() const;
    // The ID whose average length lies within 1/16 of `length`, or a new ID.
    int FindID(uint64_t length);
    void AddOnOffPeriod(uint64_t onLength, uint64_t offLength, bool wordEnd);
    // Turns the longest inner gap into the first word end of a two-word
    // signal whose first word end was not recognised as such.
    void FixFirstWordEnding();
    // Copies the lengths and all 160 pairs into `t` (no report). Raises as
    // GetPeriodLengths does, leaving `t` unchanged.
    void LoadStream(TIRTiming& t) const;
};

namespace irtiming {

// The hex code of `t`; empty for an undefined stream. Raises EIRTimingError
// for an unmodulated stream and for a stream whose values do not fit the
// notation (a word of more than four digits, or a carrier too fast for it).
QString GetHexCode(const TIRTiming& t);

// Outcome of reading a hex code text.
enum class HexCodeResult { Ignored, Loaded };

// Reads a hex code into `t` (carrier period, format, lengths, pairs; the
// repeat count stays). A text of fewer than five words is ignored. Raises
// EIRTimingError with the user's text on errors; `t` is changed only when
// the whole conversion succeeded.
HexCodeResult SetHexCode(TIRTiming& t, const QString& text);

// True when `text` has the shape of a hex code (the clipboard test).
bool LooksLikeHexCode(const QString& text);

// True when the clipboard offers plain text that looks like a hex code. On
// the GUI thread the answer is kept until the clipboard changes.
bool HexCodeInClipboard();

// `text` without leading and trailing blanks and control characters.
QString TrimControl(const QString& text);

} // namespace irtiming
