#pragma once
// The amplifier's PCM formats and the converter into them: channel mixing, a
// Kaiser-windowed-sinc low-pass resampler (polyphase, flat to 0.9 of the
// lower Nyquist frequency, at least 90 dB down from it on) and 8-bit unsigned
// (with triangular dither) / 16-bit signed little-endian output, rounded half
// to even. Plain functions, used on the GUI thread.
#include "platform/WaveFile.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

struct TPcmFormat {
    int Code;
    const char* Name;
    int Rate;
    int Channels;
    int Bits;
};

constexpr int kPcmFormatCount = 14; // codes 0..13
// The format of a code 1..13, or nullptr (code 0 "none" has no rate).
const TPcmFormat* PcmFormat(int code);
// The display name of code 0..13.
QString PcmFormatName(int code);

// Converts interleaved float frames to the format. Returns the sample bytes.
QByteArray ConvertPcm(const std::vector<float>& samples, int channels, int rate, const TPcmFormat& target);
// The low-pass resampler behind ConvertPcm, on interleaved float frames.
std::vector<float> ResamplePcm(const std::vector<float>& samples, int channels, int fromRate, int toRate);
// Converts a wave file to the code's format; when the file already is PCM in
// that format its data are returned unchanged.
QByteArray ConvertWaveToCode(const TWaveFile& wave, int code);

// Formats (set bit per code) that both the amplifier and the file allow.
QList<int> OfferedPcmCodes(const TWaveFormat& source, uint16_t amplifierFormats);
// The code chosen first: the highest rate, then stereo over mono, then 16 over 8 bits; 0 when none.
int PreselectPcmCode(const QList<int>& offered);

// Removes a leading run of bytes equal to the first one (kept once), when the clip is longer than 10 bytes.
void TrimLeadingConstant(QByteArray& clip);
// Where an 8-bit mono clip cut at limit ends: the sample nearer to 128 of the
// first crossing of mid level within rate/40 samples before the limit, searched backwards.
int CutAtZeroCrossing(const QByteArray& clip, int limit, int rate);

// Capability reply 0xA4 of the sound memory.
struct TSoundCapabilities {
    uint32_t MemorySize = 0;
    int PacketSize = 0;
    bool FormatsGiven = false; // byte 9 was not 0
    uint16_t Formats = 0;      // bit per usable code 1..13
};
// False with a reason for a reply too short or whose packets hold no clip bytes.
bool ParseSoundCapabilities(const QList<int>& data, TSoundCapabilities& caps, QString& error);

// Data bytes of one 0x25 chunk starting at pos, at most packetSize - 8 clip bytes.
QList<int> BuildSoundChunk(uint16_t serial, int slot, int code, const QByteArray& clip, int pos,
                           int packetSize);
