#pragma once
// The headless rules of the command editor windows: numbers as the user's
// locale shows and reads them, the IR stream's displayed units and entry
// limits, the waveform's geometry, grid and hover hints, and the data text of
// serial and network commands (C-style escapes, hexadecimal view, wrap).
#include "model/IRTiming.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zdm::cmdedit {

// --- numbers (one locale for showing and reading: QLocale())

// `value` with `decimals` decimals (halves to even), no group separators.
QString FormatFixed(double value, int decimals);
// A decimal number; nullopt for anything else (blanks around are allowed).
std::optional<double> ReadDecimal(const QString& text);
// A decimal integer; nullopt for anything else.
std::optional<long long> ReadInteger(const QString& text);

// --- IR stream fields

// The modulation field: the period in µs with one decimal, empty when undefined.
QString ModulationPeriodText(uint16_t period);
// "(undefined)", "(unmodulated)" or "(n kHz)".
QString FrequencyText(uint16_t period);
// The modulation period of an entry in µs; nullopt when it is refused.
std::optional<uint16_t> ReadModulationPeriod(const QString& text);
// Highest accepted modulation entry in µs.
inline constexpr int ModulationPeriodLimit = 5461;

// Whether period `id` is a word-end gap (its length in units of 256/3 µs).
inline bool IsLongPeriod(int id) {
    return id >= 14;
}
// A period length as shown: µs for 0..13, ms for 14 and 15, "0" for 0.
QString PeriodLengthText(int id, uint16_t raw, bool withUnit);
// A period-length entry (µs, or ms for 14 and 15); nullopt when refused.
std::optional<uint16_t> ReadPeriodLength(int id, const QString& text);
// The highest entry of period `id` in its unit: 21845 (µs) or 5592 (ms).
int PeriodLengthLimit(int id);
// A period ID entry: 0..13 for the on column, 0..15 for the off column.
std::optional<int> ReadPeriodID(const QString& text, bool onColumn);
// "Only numeric values between 0 and <limit> are permitted."
QString RangeMessage(int limit);

// --- waveform (times in units of 1/3 µs, 64 bits: a full stream passes 2^31)

// A rectangle with exclusive right and bottom edges.
struct TBand {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// The widest paint box Qt allows.
inline constexpr int MaxWaveformWidth = 16777215;

int64_t GetPeriodDuration(const TIRTiming& t, int pair, bool isOn);
int64_t GetTotalStreamLength(const TIRTiming& t);
// The band the signal is drawn in, for a paint box of that client size.
TBand GetWaveformRect(int clientWidth, int clientHeight);
// The column of time `t`.
int WaveformX(const TBand& band, int64_t t, int64_t total);
// The paint box width for a scroll box of `clientWidth`: widened until the
// shortest element is 10 pixels wide, never beyond MaxWaveformWidth.
int SizeWaveformWidth(int clientWidth, const TIRTiming& t);
// The grid step in µs for a paint box of `width` (100, 200, 500, 1000 ...).
int64_t WaveformGridStep(int width, int64_t total);
// The label of grid line `k` of step `stepUs`.
QString WaveformGridLabel(int64_t k, int64_t stepUs);
// A time ("%.1f ms"), or a duration ("n µs" below 1 ms, else in ms).
QString FormatWaveformTime(int64_t units, bool duration);

struct TWaveformHint {
    int Key = -1; // 4i rising edge, 4i+1 top, 4i+2 falling edge, 4i+3 pause of pair i
    QString Text;
};
// The element under the mouse (the last one that matches); Key -1 for none.
TWaveformHint WaveformHintAt(const TIRTiming& t, int clientWidth, int clientHeight, int x, int y);

// --- serial and network command data

// The ASCII view of one byte: itself, or its escape ("\r", "\xC8" ...).
QString EscapeDataByte(uint8_t byte);
// The data as the memo shows it: ASCII with escapes, or hex pairs with single spaces.
QString DataText(const QByteArray& data, bool hexView);
// Reads the ASCII view's text (characters beyond 7 bits become '?'). Raises
// EConvertError for an incomplete or non-hexadecimal "\x" escape.
QByteArray ParseDataText(const QString& text);
// The hex view's text without blanks (spaces, tabs, line breaks), as the
// command's data string takes it. Raises EConvertError for a character that is
// not a hexadecimal digit or an odd number of digits.
QString HexViewDataString(const QString& text);
// A decimal field clamped to 0..max (anything that is no integer counts as 0).
int ReadClampedField(const QString& text, int max);
// The "\xHH" text for an answer of the hexadecimal input box; nullopt when the
// answer is no hexadecimal number of 0..FF.
std::optional<QString> HexEscapeFor(const QString& answer);
// The data behind the 16-byte network-receiver header.
QByteArray WrapDorodav(const QByteArray& data);

struct TCtrlCharItem {
    const char* name;
    const char* caption; // the inserted text, "#", the description
};
extern const std::vector<TCtrlCharItem> CtrlCharItems;
// The caption as the menu shows it: the first "#" becomes a TAB.
QString CtrlCharMenuText(const char* caption);
// The text an item inserts: the part before the first "#".
QString CtrlCharInsertText(const char* caption);

} // namespace zdm::cmdedit
