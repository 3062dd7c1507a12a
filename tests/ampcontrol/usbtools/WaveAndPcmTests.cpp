#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "ampcontrol/forms/usbtools/WaveFile.h"
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A WAV file written by libsndfile: a sine of freq Hz on every channel.
QByteArray MakeWav(const QString& path, int rate, int channels, int sfFormat, int frames, double freq,
                   double amp = 0.5) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | sfFormat;
    SNDFILE* sf = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    EXPECT_NE(sf, nullptr);
    std::vector<float> s(size_t(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[size_t(f * channels + c)] = float(amp * std::sin(2 * kPi * freq * f / rate));
    sf_writef_float(sf, s.data(), frames);
    sf_close(sf);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray Chunk(const char* id, const QByteArray& body) {
    QByteArray c(id, 4);
    char n[4];
    qToLittleEndian<uint32_t>(uint32_t(body.size()), n);
    c.append(n, 4);
    c.append(body);
    if (body.size() & 1) c.append('\0');
    return c;
}

QByteArray Riff(const QByteArray& chunks) {
    QByteArray r("RIFF");
    char n[4];
    qToLittleEndian<uint32_t>(uint32_t(chunks.size() + 4), n);
    r.append(n, 4);
    return r + "WAVE" + chunks;
}

QByteArray Fmt16(int rate, int ch, int bits) {
    QByteArray f(16, '\0');
    qToLittleEndian<uint16_t>(1, f.data());
    qToLittleEndian<uint16_t>(uint16_t(ch), f.data() + 2);
    qToLittleEndian<uint32_t>(uint32_t(rate), f.data() + 4);
    qToLittleEndian<uint32_t>(uint32_t(rate * ch * bits / 8), f.data() + 8);
    qToLittleEndian<uint16_t>(uint16_t(ch * bits / 8), f.data() + 12);
    qToLittleEndian<uint16_t>(uint16_t(bits), f.data() + 14);
    return f;
}

double Rms16(const QByteArray& pcm, int skip) {
    double sum = 0;
    int n = 0;
    for (qsizetype i = 2 * skip; i + 1 < pcm.size() - 2 * skip; i += 2, ++n) {
        const double v = qFromLittleEndian<int16_t>(pcm.constData() + i) / 32768.0;
        sum += v * v;
    }
    return n ? std::sqrt(sum / n) : 0;
}

TWaveFormat Fmt(int rate, int ch, int bits) {
    TWaveFormat f;
    f.FormatTag = 1;
    f.Channels = uint16_t(ch);
    f.SamplesPerSec = uint32_t(rate);
    f.BitsPerSample = uint16_t(bits);
    return f;
}

constexpr uint16_t kAllCodes = 0x3FFE; // codes 1..13

} // namespace

TEST(WaveFile, ChunkLayoutChecks) {
    const QByteArray data8 = QByteArray(7, char(0x80)); // odd size: padded
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"plain", Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("data", data8)), ""},
        {"LIST between",
         Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("LIST", "INFOabc") + Chunk("data", data8)), ""},
        {"odd chunk then data",
         Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("junk", QByteArray(3, 'j')) + Chunk("data", data8)),
         ""},
        {"no RIFF", QByteArray("RIFX0000WAVE"), " does not have a valid RIFF ID."},
        {"no WAVE", QByteArray("RIFF0000AVI fmt "), " is not a valid WAVE form-type."},
        {"no fmt", Riff(Chunk("data", data8)), " does not have a valid wave-form chunk ID."},
        {"no data", Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("LIST", "INFO")),
         " does not contain sound data."},
        {"short fmt", Riff(Chunk("fmt ", Fmt16(8000, 1, 8).left(14)) + Chunk("data", data8)),
         " has a wave-form chunk shorter than 16 bytes."},
        {"chunk past end", Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("data", data8)).left(48),
         " has a \"data\" chunk that runs past the end of the file."},
    };
    for (const Case& c : cases) {
        TWaveFile w;
        QString error;
        const bool ok = ParseWaveBytes(c.bytes, "x.wav", w, error);
        if (*c.message == 0) {
            EXPECT_TRUE(ok) << c.name << ": " << error.toStdString();
            EXPECT_EQ(w.Data, data8) << c.name;
            EXPECT_EQ(w.Frames, 7) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(error, QString("x.wav") + c.message) << c.name;
        }
    }
}

TEST(PcmFormats, OfferedAndPreselected) {
    EXPECT_EQ(OfferedPcmCodes(Fmt(8000, 1, 8), kAllCodes), QList<int>{2});
    EXPECT_EQ(OfferedPcmCodes(Fmt(11025, 1, 8), kAllCodes), QList<int>{1});
    const QList<int> stereo = OfferedPcmCodes(Fmt(44100, 2, 16), kAllCodes);
    EXPECT_EQ(PreselectPcmCode(stereo), 12);
    EXPECT_EQ(PcmFormatName(12), "44.1 kHz, 16 bit stereo PCM");
    EXPECT_EQ(PreselectPcmCode(OfferedPcmCodes(Fmt(48000, 1, 16), kAllCodes)), 10);
    EXPECT_EQ(PreselectPcmCode(OfferedPcmCodes(Fmt(48000, 1, 16), 1u << 4 | 1u << 2)), 4);
    EXPECT_EQ(PreselectPcmCode({}), 0);
}

TEST(PcmConverter, UnchangedWhenFormatsMatchAndConvertedOtherwise) {
    QTemporaryDir dir;
    struct Case {
        int rate, channels, sfFormat, code;
    };
    const Case cases[] = {
        {44100, 2, SF_FORMAT_PCM_16, 12}, {44100, 2, SF_FORMAT_PCM_16, 3}, {48000, 1, SF_FORMAT_FLOAT, 10},
        {32000, 2, SF_FORMAT_PCM_24, 11}, {22050, 1, SF_FORMAT_PCM_U8, 3}, {16000, 1, SF_FORMAT_PCM_16, 2},
    };
    for (const Case& c : cases) {
        const QString path =
            dir.filePath(QString("t%1_%2_%3.wav").arg(c.rate).arg(c.channels).arg(c.sfFormat));
        const int frames = c.rate / 10;
        const QByteArray bytes = MakeWav(path, c.rate, c.channels, c.sfFormat, frames, 440);
        TWaveFile w;
        QString error;
        ASSERT_TRUE(ReadWaveFile(path, w, error)) << error.toStdString();
        EXPECT_TRUE(OfferedPcmCodes(w.Format, kAllCodes).contains(c.code)) << path.toStdString();
        const QByteArray out = ConvertWaveToCode(w, c.code);
        const TPcmFormat* f = PcmFormat(c.code);
        const int64_t expectFrames = (int64_t(frames) * f->Rate + c.rate - 1) / c.rate;
        EXPECT_EQ(out.size(), expectFrames * f->Channels * f->Bits / 8) << path.toStdString();
        if (c.code == 12) {
            EXPECT_EQ(out, w.Data);
        }
    }
}

TEST(PcmConverter, ResamplerKeepsThePassBandAndRemovesAliases) {
    const int rate = 44100, frames = rate / 2;
    auto sine = [&](double freq) {
        std::vector<float> s(frames);
        for (int i = 0; i < frames; ++i)
            s[size_t(i)] = float(0.5 * std::sin(2 * kPi * freq * i / rate));
        return s;
    };
    const TPcmFormat& to8k16 = {0, "", 8000, 1, 16};
    const double inBand = Rms16(ConvertPcm(sine(1000), 1, rate, to8k16), 100);
    EXPECT_NEAR(inBand, 0.5 / std::sqrt(2.0), 0.01);
    // 6 kHz lies above the 4 kHz Nyquist limit of 8 kHz: it must not fold back to 2 kHz.
    const double alias = Rms16(ConvertPcm(sine(6000), 1, rate, to8k16), 100);
    EXPECT_LT(alias, 0.5 / std::sqrt(2.0) * 0.01);
    // Upsampling keeps the level too.
    const TPcmFormat& to48k = {0, "", 48000, 1, 16};
    EXPECT_NEAR(Rms16(ConvertPcm(sine(1000), 1, rate, to48k), 100), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(PcmConverter, SampleFormatsAndChannelMix) {
    const std::vector<float> stereo{1.0f, -1.0f, 0.5f, 0.5f, -1.0f, -1.0f};
    const TPcmFormat mono16 = {0, "", 8000, 1, 16};
    const QByteArray m = ConvertPcm(stereo, 2, 8000, mono16);
    ASSERT_EQ(m.size(), 6);
    EXPECT_EQ(qFromLittleEndian<int16_t>(m.constData()), 0);
    EXPECT_EQ(qFromLittleEndian<int16_t>(m.constData() + 2), 16384);
    EXPECT_EQ(qFromLittleEndian<int16_t>(m.constData() + 4), -32768);
    const TPcmFormat mono8 = {0, "", 8000, 1, 8};
    const QByteArray b = ConvertPcm({1.0f, 0.0f, -1.0f, 0.5f}, 1, 8000, mono8);
    EXPECT_EQ(b, QByteArray("\xFF\x80\x00\xC0", 4));
    const TPcmFormat st16 = {0, "", 8000, 2, 16};
    const QByteArray s = ConvertPcm({0.25f}, 1, 8000, st16);
    EXPECT_EQ(s, QByteArray("\x00\x20\x00\x20", 4));
}

TEST(SoundClip, TrimCutAndChunks) {
    QByteArray flat(12, char(0x80));
    TrimLeadingConstant(flat);
    EXPECT_EQ(flat.size(), 2);
    QByteArray lead = QByteArray(5, char(0x80)) + QByteArray("\x81\x82\x83\x84\x85\x86\x87", 7);
    TrimLeadingConstant(lead);
    EXPECT_EQ(lead, QByteArray("\x80\x81\x82\x83\x84\x85\x86\x87", 8));
    QByteArray shortClip(10, char(0x80));
    TrimLeadingConstant(shortClip);
    EXPECT_EQ(shortClip.size(), 10);

    // 8000 Hz: window of 200 samples before the limit.
    QByteArray clip = QByteArray(900, char(200)) + QByteArray(100, char(60));
    clip[899] = char(130); // pair (899, 900): 130 >= 128, 60 < 128; 130 nearer to mid
    clip[900] = char(60);
    EXPECT_EQ(CutAtZeroCrossing(clip, 950, 8000), 900);
    clip[900] = char(127); // later sample nearer: it is kept
    EXPECT_EQ(CutAtZeroCrossing(clip, 950, 8000), 901);
    EXPECT_EQ(CutAtZeroCrossing(clip, 1000, 400), 1000); // window of 10 holds no crossing

    const QByteArray hundred(100, 'a');
    const QList<int> first = BuildSoundChunk(0x1234, 2, 3, hundred, 0, 64);
    ASSERT_EQ(first.size(), 8 + 56);
    EXPECT_EQ(first.mid(0, 8), (QList<int>{0x12, 0x34, 2, 3, 0, 0, 0, 100}));
    const QList<int> second = BuildSoundChunk(0x1234, 2, 3, hundred, 56, 64);
    ASSERT_EQ(second.size(), 8 + 44);
    EXPECT_EQ(second.mid(0, 8), (QList<int>{0x12, 0x34, 2, 0, 0, 0, 0, 56}));
}

TEST(SoundClip, CapabilityReplies) {
    TSoundCapabilities caps;
    QString error;
    ASSERT_TRUE(ParseSoundCapabilities({0, 0, 0, 0, 1, 0, 0, 0, 64, 2, 0, 14, 15, 12, 200}, caps, error));
    EXPECT_EQ(caps.MemorySize, 65536u);
    EXPECT_EQ(caps.PacketSize, 64);
    EXPECT_TRUE(caps.FormatsGiven);
    EXPECT_EQ(caps.Formats, uint16_t(1u << 2 | 1u << 12));
    ASSERT_TRUE(ParseSoundCapabilities({0, 0, 0, 0, 0, 4, 0, 1, 0, 0}, caps, error));
    EXPECT_FALSE(caps.FormatsGiven);
    EXPECT_FALSE(ParseSoundCapabilities({0, 0, 0, 0, 0, 4, 0, 0, 8, 1}, caps, error)); // no clip bytes
    EXPECT_FALSE(ParseSoundCapabilities({0, 0, 0, 0, 0, 4, 0, 1, 0}, caps, error));    // too short
}
