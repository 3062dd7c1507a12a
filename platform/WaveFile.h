#pragma once
// WAV input, shared by the amplifier clip upload and the panel sounds: the
// RIFF layout is walked and checked here (so a damaged file gets a clear
// message), the samples are decoded with libsndfile into floats.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

constexpr uint16_t kWaveFormatPcm = 1;

struct TWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

struct TWaveFile {
    TWaveFormat Format;
    QByteArray FormatChunk;     // the "fmt " chunk as stored
    QByteArray Data;            // the bytes of the "data" chunk
    std::vector<float> Samples; // decoded, interleaved, -1..1
    int64_t Frames = 0;
};

// Reads and checks the file. On failure returns false with the message
// (the path followed by what is wrong) and leaves wave untouched.
bool ReadWaveFile(const QString& path, TWaveFile& wave, QString& error);
// The same for bytes already in memory (path only names the file in messages).
bool ParseWaveBytes(const QByteArray& bytes, const QString& path, TWaveFile& wave, QString& error);
