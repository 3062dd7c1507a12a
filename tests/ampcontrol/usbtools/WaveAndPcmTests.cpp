#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "platform/WaveFile.h"
#include "tests/support/SineFit.h"
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

using testsupport::FitSine;
using testsupport::kPi;
using testsupport::SineFit;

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

// A sine of freq Hz at rate, amplitude amp, on one channel.
std::vector<float> Sine(double freq, int rate, int frames, double amp) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = float(amp * std::sin(2 * kPi * freq * i / rate));
    return s;
}

// The middle half of a signal, away from the filter's run-in and run-out.
std::vector<double> Middle(const std::vector<double>& y) {
    return {y.begin() + qsizetype(y.size() / 4), y.end() - qsizetype(y.size() / 4)};
}

double Db(double ratio) {
    return 20 * std::log10(std::max(ratio, 1e-12));
}

// Total harmonic distortion in dB: harmonics 2 to 10 below 0.9 x Nyquist
// against the fundamental, each read from a Blackman-Harris windowed DFT at
// its exact frequency.
double ThdDb(const std::vector<double>& y, double freq, int rate) {
    const size_t n = y.size();
    auto level = [&](double f) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = 2 * kPi * double(i) / double(n - 1);
            const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            re += w * y[i] * std::cos(2 * kPi * f * double(i) / rate);
            im += w * y[i] * std::sin(2 * kPi * f * double(i) / rate);
        }
        return re * re + im * im;
    };
    double harmonics = 0;
    for (int h = 2; h <= 10 && h * freq < 0.45 * rate; ++h)
        harmonics += level(h * freq);
    return 10 * std::log10(harmonics / level(freq));
}

std::vector<double> Decode(const QByteArray& pcm, int bits) {
    std::vector<double> y;
    if (bits == 8) {
        for (char c : pcm)
            y.push_back((uint8_t(c) - 128) / 128.0);
    } else {
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            y.push_back(qFromLittleEndian<int16_t>(pcm.constData() + i) / 32768.0);
    }
    return y;
}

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

// A file found by fuzzing: 30721 channels and a chunk list that libsndfile's
// own parser never finished with. Only the checked chunks reach it now, so
// the file is refused at once.
TEST(WaveFile, DamagedChunkListIsRefusedInsteadOfHanging) {
    const QByteArray bytes = QByteArray::fromHex(
        "524946466400000057415645666d74201000000001000178803e0000007d0000020010e24c49535404000000494e464f"
        "6461746140000000001600171c2c343dd048ed4d144c7043c5346321ae64f306460b6e00000057b32db2acb7a1c3fbd4"
        "2cea500156183000007d0000020010e24c49535404000000494e464f6461ffffffffffffffffffffffffffffffffffff"
        "ffffffffefffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffff746140000000001600171cb909");
    TWaveFile w;
    QString error;
    EXPECT_FALSE(ParseWaveBytes(bytes, "x.wav", w, error));
    EXPECT_EQ(error, QString("x.wav holds sound data in a format that cannot be read."));
}

// A file found by fuzzing: its format chunk says one channel, while the
// MPEG data it holds decodes to another number of them. Samples laid out for
// other channels than the wave's own would be played wrongly (or read past
// their end), so such a file is refused; plain files of one and of two
// channels read as before.
TEST(WaveFile, SoundDataThatDecodesToOtherChannelsThanItsFormatSaysIsRefused) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
    };
    const Case cases[] = {
        {"MPEG data of other channels",
         QByteArray::fromHex("524946466408000057415645666d74202300000055000100080100010000be00016d7420100000000100040000"
                             "0000000000000083401f00646174611000000000000000ffffffff000009edffff0200ffff5fd0005c2a80"),
         false},
        {"one channel", Riff(Chunk("fmt ", Fmt16(8000, 1, 8)) + Chunk("data", QByteArray(4, char(0x80)))), true},
        {"two channels", Riff(Chunk("fmt ", Fmt16(8000, 2, 16)) + Chunk("data", QByteArray(16, 0))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWaveFile w;
        QString error;
        EXPECT_EQ(ParseWaveBytes(c.bytes, "x.wav", w, error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error, QString("x.wav holds sound data in a format that cannot be read."));
            continue;
        }
        EXPECT_EQ(w.Samples.size(), size_t(w.Frames) * w.Format.Channels);
        EXPECT_EQ(w.Frames, 4);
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

TEST(PcmConverter, PassBandFlatToNinetyPercentAndStopBandFromNyquistOn) {
    // Tones relative to the lower Nyquist frequency of each conversion, at
    // half scale; the level is read from the resampler's float output, so
    // that the stop band is measured below any output word's noise.
    struct Case {
        int from, to;
    };
    const Case cases[] = {
        {44100, 22050}, {44100, 11025}, {48000, 8000}, {48000, 16000}, {48000, 32000},
        {96000, 44100}, {44100, 48000}, // upsampling: the source's Nyquist frequency counts
        {44101, 22050},                 // phases too many for a table of their own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " Hz to " << c.to << " Hz");
        const double nyquist = std::min(c.from, c.to) / 2.0;
        const int frames = c.from / 2;
        auto through = [&](double freq) {
            const std::vector<float> out = ResamplePcm(Sine(freq, c.from, frames, 0.5), 1, c.from, c.to);
            return Middle(std::vector<double>(out.begin(), out.end()));
        };
        for (double at : {0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << at << " x Nyquist");
            const SineFit fit = FitSine(through(at * nyquist), at * nyquist, c.to);
            EXPECT_NEAR(Db(fit.amplitude / 0.5), 0.0, 0.1);
            // Nothing but the tone comes out: no seams between blocks, no phase wobble.
            EXPECT_LT(Db(fit.residual / (0.5 / std::sqrt(2.0))), -80.0);
        }
        for (double at : {1.0, 1.02, 1.05, 1.2, 1.5, 2.5}) {
            const double freq = at * nyquist;
            if (freq >= 0.98 * c.from / 2.0) continue; // the source cannot hold it
            SCOPED_TRACE(testing::Message() << at << " x Nyquist");
            EXPECT_LT(Db(testsupport::Rms(through(freq)) / (0.5 / std::sqrt(2.0))), -90.0);
        }
    }
}

TEST(PcmConverter, DitherKeepsQuietEightBitTonesFreeOfDistortion) {
    // A 1 kHz tone at -40 dBFS is about 1.3 steps of 8 bits: rounded plainly
    // it comes out as a distorted staircase; dithered, its harmonics sink
    // into a steady noise.
    for (int code = 1; code <= 7; ++code) {
        const TPcmFormat& f = *PcmFormat(code);
        SCOPED_TRACE(f.Name);
        ASSERT_EQ(f.Bits, 8);
        const int from = f.Rate % 11025 == 0 ? 44100 : 48000;
        const std::vector<float> tone = Sine(1000, from, 2 * from, 0.01);

        const QByteArray dithered = ConvertPcm(tone, 1, from, f);
        const double withDither = ThdDb(Middle(Decode(dithered, 8)), 1000, f.Rate);
        // The same conversion rounded to 8 bits without dither.
        const TPcmFormat wide = {0, "", f.Rate, 1, 16};
        std::vector<double> plain = Decode(ConvertPcm(tone, 1, from, wide), 16);
        for (double& v : plain)
            v = std::nearbyint(v * 128) / 128;
        const double withoutDither = ThdDb(Middle(plain), 1000, f.Rate);

        EXPECT_GT(withoutDither, -20.0); // the fault the dither mends shows here
        EXPECT_LT(withDither, -28.0);
        EXPECT_LT(withDither, withoutDither - 12.0);
        // The fundamental keeps its level.
        EXPECT_NEAR(Db(FitSine(Middle(Decode(dithered, 8)), 1000, f.Rate).amplitude / 0.01), 0.0, 0.5);

        // The dither is repeatable, and digital silence stays silent.
        EXPECT_EQ(ConvertPcm(tone, 1, from, f), dithered);
        const QByteArray silence = ConvertPcm(std::vector<float>(4000, 0.0f), 1, from, f);
        EXPECT_EQ(silence, QByteArray(silence.size(), char(0x80)));
    }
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
