#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const TPcmFormat kFormats[kPcmFormatCount] = {
    {0, "none", 0, 0, 0},
    {1, "11 kHz, 8 bit mono PCM", 11025, 1, 8},
    {2, "8 kHz, 8 bit mono PCM", 8000, 1, 8},
    {3, "22 kHz, 8 bit mono PCM", 22050, 1, 8},
    {4, "16 kHz, 8 bit mono PCM", 16000, 1, 8},
    {5, "32 kHz, 8 bit mono PCM", 32000, 1, 8},
    {6, "44.1 kHz, 8 bit mono PCM", 44100, 1, 8},
    {7, "48 kHz, 8 bit mono PCM", 48000, 1, 8},
    {8, "32 kHz, 16 bit mono PCM", 32000, 1, 16},
    {9, "44.1 kHz, 16 bit mono PCM", 44100, 1, 16},
    {10, "48 kHz, 16 bit mono PCM", 48000, 1, 16},
    {11, "32 kHz, 16 bit stereo PCM", 32000, 2, 16},
    {12, "44.1 kHz, 16 bit stereo PCM", 44100, 2, 16},
    {13, "48 kHz, 16 bit stereo PCM", 48000, 2, 16},
};

constexpr double kPi = 3.14159265358979323846;

// Mixes the source channels into the target's: mono takes the mean of all,
// stereo takes the first two (a mono source feeds both).
std::vector<float> MixChannels(const std::vector<float>& in, int inCh, int outCh, int64_t frames) {
    if (inCh == outCh) return in;
    std::vector<float> out(size_t(frames) * size_t(outCh));
    for (int64_t f = 0; f < frames; ++f) {
        const float* s = in.data() + f * inCh;
        float* d = out.data() + f * outCh;
        if (outCh == 1) {
            float sum = 0;
            for (int c = 0; c < inCh; ++c)
                sum += s[c];
            d[0] = sum / float(inCh);
        } else {
            d[0] = s[0];
            d[1] = inCh > 1 ? s[1] : s[0];
        }
    }
    return out;
}

// Polyphase resampler by L/M with a Blackman-windowed sinc whose cut-off sits
// just below the lower of the two Nyquist frequencies.
std::vector<float> Resample(const std::vector<float>& in, int ch, int64_t frames, int inRate, int outRate) {
    if (inRate == outRate || frames == 0) return in;
    const int64_t g = std::gcd(inRate, outRate);
    int64_t L = outRate / g, M = inRate / g;
    const double ratio = double(M) / double(L);          // input samples per output sample
    const double fc = 0.5 * 0.92 / std::max(1.0, ratio); // cycles per input sample
    const int half = int(std::ceil(16.0 * std::max(1.0, ratio)));
    const int taps = 2 * half;
    const int64_t outFrames = (frames * L + M - 1) / M;
    std::vector<float> out(size_t(outFrames) * size_t(ch));

    auto kernel = [&](double t) {
        // t in input samples from the tap to the output position, |t| < half
        const double x = 2.0 * fc * t;
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double w = 0.42 + 0.5 * std::cos(kPi * t / half) + 0.08 * std::cos(2.0 * kPi * t / half);
        return 2.0 * fc * sinc * w;
    };
    // One table row per phase when the phases are few; otherwise coefficients per output.
    const bool table = L <= 4096;
    std::vector<float> coeffs;
    auto fill = [&](float* row, double frac) {
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            const double t = double(k - half + 1) - frac;
            row[k] = float(kernel(t));
            sum += row[k];
        }
        for (int k = 0; k < taps; ++k) // unity gain at DC
            row[k] = float(row[k] / sum);
    };
    if (table) {
        coeffs.resize(size_t(L) * size_t(taps));
        for (int64_t p = 0; p < L; ++p)
            fill(coeffs.data() + p * taps, double(p) / double(L));
    }
    std::vector<float> row(static_cast<size_t>(taps));
    for (int64_t n = 0; n < outFrames; ++n) {
        const int64_t pos = n * M;
        const int64_t base = pos / L;
        const int64_t phase = pos % L;
        const float* h;
        if (table) {
            h = coeffs.data() + phase * taps;
        } else {
            fill(row.data(), double(phase) / double(L));
            h = row.data();
        }
        const int64_t first = base - half + 1;
        const int kLo = int(std::max<int64_t>(0, -first));
        const int kHi = int(std::min<int64_t>(taps, frames - first));
        for (int c = 0; c < ch; ++c) {
            float acc = 0;
            const float* src = in.data() + first * ch + c;
            for (int k = kLo; k < kHi; ++k)
                acc += h[k] * src[int64_t(k) * ch];
            out[size_t(n * ch + c)] = acc;
        }
    }
    return out;
}

} // namespace

const TPcmFormat* PcmFormat(int code) {
    return code >= 1 && code < kPcmFormatCount ? &kFormats[code] : nullptr;
}

QString PcmFormatName(int code) {
    return code >= 0 && code < kPcmFormatCount ? QString::fromLatin1(kFormats[code].Name) : QString();
}

QByteArray ConvertPcm(const std::vector<float>& samples, int channels, int rate, const TPcmFormat& target) {
    if (channels <= 0 || rate <= 0) return QByteArray();
    const int64_t frames = int64_t(samples.size()) / channels;
    const std::vector<float> mixed = MixChannels(samples, channels, target.Channels, frames);
    const std::vector<float> res = Resample(mixed, target.Channels, frames, rate, target.Rate);
    QByteArray out;
    if (target.Bits == 8) {
        out.resize(qsizetype(res.size()));
        char* d = out.data();
        for (size_t i = 0; i < res.size(); ++i) {
            const long v = std::lrint(double(res[i]) * 128.0) + 128;
            d[i] = char(std::clamp<long>(v, 0, 255));
        }
    } else {
        out.resize(qsizetype(res.size() * 2));
        char* d = out.data();
        for (size_t i = 0; i < res.size(); ++i) {
            const long v = std::clamp<long>(std::lrint(double(res[i]) * 32768.0), -32768, 32767);
            d[2 * i] = char(v & 0xFF);
            d[2 * i + 1] = char((v >> 8) & 0xFF);
        }
    }
    return out;
}

QByteArray ConvertWaveToCode(const TWaveFile& wave, int code) {
    const TPcmFormat* f = PcmFormat(code);
    if (!f) return QByteArray();
    const TWaveFormat& s = wave.Format;
    if (s.FormatTag == kWaveFormatPcm && s.Channels == f->Channels && s.BitsPerSample == f->Bits &&
        int(s.SamplesPerSec) == f->Rate)
        return wave.Data;
    return ConvertPcm(wave.Samples, s.Channels, int(s.SamplesPerSec), *f);
}

QList<int> OfferedPcmCodes(const TWaveFormat& source, uint16_t amplifierFormats) {
    QList<int> offered;
    for (int code = 1; code < kPcmFormatCount; ++code) {
        if (!(amplifierFormats & (1u << code))) continue;
        const TPcmFormat& f = kFormats[code];
        if (source.Channels == 1 && f.Channels == 2) continue;
        if (source.FormatTag == kWaveFormatPcm && source.BitsPerSample == 8 && f.Bits == 16) continue;
        if (int64_t(source.SamplesPerSec) < f.Rate) continue;
        if (((source.SamplesPerSec + 500) / 1000) % uint32_t(f.Rate / 1000) != 0) continue;
        offered.append(code);
    }
    return offered;
}

int PreselectPcmCode(const QList<int>& offered) {
    int best = 0;
    for (int code : offered) {
        const TPcmFormat& n = kFormats[code];
        const TPcmFormat& b = kFormats[best];
        if (best == 0 || n.Rate > b.Rate ||
            (n.Rate <= b.Rate && ((b.Channels == 1 && n.Channels == 2) || (b.Bits == 8 && n.Bits == 16))))
            best = code;
    }
    return best;
}

void TrimLeadingConstant(QByteArray& clip) {
    if (clip.size() <= 10) return;
    qsizetype run = 1;
    while (run < clip.size() - 1 && clip[run] == clip[0])
        ++run;
    clip.remove(0, run - 1);
}

int CutAtZeroCrossing(const QByteArray& clip, int limit, int rate) {
    limit = std::min<int>(limit, int(clip.size()));
    const int window = rate / 40;
    const int lowest = std::max(1, limit - window);
    for (int i = limit - 1; i >= lowest; --i) {
        const int a = uint8_t(clip[i - 1]);
        const int b = uint8_t(clip[i]);
        if ((a >= 128 && b < 128) || (a <= 128 && b > 128)) {
            // Keep the sample nearer to mid level (the later one on a tie).
            return std::abs(b - 128) <= std::abs(a - 128) ? i + 1 : i;
        }
    }
    return limit;
}

bool ParseSoundCapabilities(const QList<int>& data, TSoundCapabilities& caps, QString& error) {
    if (data.size() < 10) {
        error = QStringLiteral("capability reply shorter than 10 bytes");
        return false;
    }
    TSoundCapabilities c;
    c.MemorySize = uint32_t(data[3] & 0xFF) << 24 | uint32_t(data[4] & 0xFF) << 16 |
                   uint32_t(data[5] & 0xFF) << 8 | uint32_t(data[6] & 0xFF);
    c.PacketSize = (data[7] & 0xFF) << 8 | (data[8] & 0xFF);
    if (c.PacketSize <= 8) {
        error = QStringLiteral("capability reply allows no clip bytes per packet");
        return false;
    }
    c.FormatsGiven = (data[9] & 0xFF) != 0;
    if (c.FormatsGiven) {
        for (qsizetype i = 9; i < data.size(); ++i) {
            const int code = data[i] & 0xFF;
            if (code >= 1 && code < kPcmFormatCount) // 0, 14, 15 and above name no usable format
                c.Formats |= uint16_t(1u << code);
        }
    }
    caps = c;
    return true;
}

QList<int> BuildSoundChunk(uint16_t serial, int slot, int code, const QByteArray& clip, int pos,
                           int packetSize) {
    QList<int> d{serial >> 8, serial & 0xFF, slot};
    const uint32_t word = pos == 0 ? uint32_t(clip.size()) : uint32_t(pos);
    d << (pos == 0 ? code : 0) << int(word >> 24) << int((word >> 16) & 0xFF) << int((word >> 8) & 0xFF)
      << int(word & 0xFF);
    const int n = std::min<int>(packetSize - 8, int(clip.size()) - pos);
    for (int i = 0; i < n; ++i)
        d << int(uint8_t(clip[pos + i]));
    return d;
}
