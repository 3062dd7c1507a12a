#pragma once
// Hex code text of IR streams (learned remote-control notation: words of four
// hexadecimal digits) and the collector that turns measured on/off times into
// a stream's length table and ID pairs.
#include "model/IRTiming.h"

#include <utility>

// The longest length inside a word the stream's 16-bit period table holds
// (units of 1/3 µs: 21845 µs).
constexpr uint64_t MaxPeriodLength = 0xFFFF;

// Lengths inside a word that were longer than the period table holds and were
// kept at the longest it holds.
struct TShortenedPeriods {
    int Bursts = 0; // on times
    int Pauses = 0; // off times inside a word
    bool Any() const { return Bursts != 0 || Pauses != 0; }
};

// Collects on/off lengths (units of 1/3 µs) into period IDs. Lengths and
// sums are kept in 64 bits, whatever their size, and judged only where the
// stream stores them (GetPeriodLengths, LoadStream), after every step that
// may still move them (a merge into an average, FixFirstWordEnding): a length
// inside a word longer than the table holds is stored as the longest it holds
// (MaxPeriodLength); a word end the table cannot hold is refused.
struct TIRPeriodsLoadHelper {
    std::array<uint64_t, PeriodLengthCount> PeriodLengthTotals{};
    std::array<uint32_t, PeriodLengthCount> PeriodLengthRefs{};
    TPeriodIDPairs PeriodIDPairs{};
    // Each pair's own on and off lengths as added, before FindID merged them
    // into their IDs' averages (what the user entered).
    std::array<std::pair<uint64_t, uint64_t>, PeriodIDPairCount> PairLengths{};
    int32_t NumPeriodLengths = 0;
    int32_t NumPeriodIDPairs = 0;
    // How far past the longest length a length inside a word may lie and
    // still count as the longest, not as shortened (a hex code's rounding to
    // whole carrier periods). Clear keeps it.
    uint64_t ShorteningTolerance = 0;

    TIRPeriodsLoadHelper() { Clear(); }
    void Clear();
    uint64_t GetPeriodLength(int id) const;
    // True when the stream can hold the length of `id` as GetPeriodLengths
    // stores it: always inside a word; a word end (14, 15) in 16 bits in
    // units of 256.
    bool IsStorable(int id) const;
    // The 16 lengths as the stream stores them, those inside a word kept to
    // the longest it holds. Raises EIRTimingError naming the period when a
    // word end is longer than the stream holds.
    TPeriodLengths GetPeriodLengths() const;
    // The pairs whose own on time, or own off time inside a word, was longer
    // than the table holds (past the tolerance) as added: each is stored
    // shorter, whatever average its ID took in FindID's merge.
    TShortenedPeriods GetShortened() const;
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
// the whole conversion succeeded. A length inside a word longer than the
// period table holds is kept at the longest it holds and counted in
// `shortened` (when given), unless it lies within one carrier period of it
// (the code's own rounding, as GetHexCode writes a stream's longest length).
HexCodeResult SetHexCode(TIRTiming& t, const QString& text, TShortenedPeriods* shortened = nullptr);

// The words for the user on lengths that were shortened; empty when none.
QString ShortenedPeriodsText(const TShortenedPeriods& shortened);
// Says once, in an information box with the caption of the road the user
// took, what a read had to shorten; nothing when nothing was.
void TellShortenedPeriods(const TShortenedPeriods& shortened, const QString& caption);

// True when `text` has the shape of a hex code (the clipboard test).
bool LooksLikeHexCode(const QString& text);

// True when the clipboard offers plain text that looks like a hex code. On
// the GUI thread the answer is kept until the clipboard changes.
bool HexCodeInClipboard();

// `text` without leading and trailing blanks and control characters.
QString TrimControl(const QString& text);

} // namespace irtiming
