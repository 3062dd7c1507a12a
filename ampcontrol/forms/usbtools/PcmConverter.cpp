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

// Channel c of the target from one source frame: mono takes the mean of all
// source channels, stereo takes the first two (a mono source feeds both).
inline float MixSample(const float* frame, int inCh, int outCh, int c) {
    if (inCh == outCh) return frame[c];
    if (outCh == 1) {
        float sum = 0;
        for (int k = 0; k < inCh; ++k)
            sum += frame[k];
        return sum / float(inCh);
    }
    return frame[std::min(c, inCh - 1)];
}

// Low-pass design of the resampler, relative to the lower of the two Nyquist
// frequencies: the transition band lies wholly below it, so the pass band is
// flat to 0.9 of it (within 0.02 dB) and everything from it on is at least
// 94 dB down and cannot fold back into the clip.
constexpr double kPassEdge = 0.89;
constexpr double kStopEdge = 1.0;
constexpr double kStopDb = 96.0;

// Zeroth-order modified Bessel function of the first kind (Kaiser window).
double BesselI0(double x) {
    double sum = 1, term = 1;
    const double q = x * x / 4;
    for (int k = 1; k < 60 && term > sum * 1e-17; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

// The Kaiser-windowed sinc, t in input samples from the output position.
class TSincKernel {
public:
    explicit TSincKernel(double ratio) {
        const double nyquist = 0.5 / std::max(1.0, ratio); // cycles per input sample
        const double width = (kStopEdge - kPassEdge) * nyquist;
        mFc = 0.5 * (kPassEdge + kStopEdge) * nyquist;
        mBeta = 0.1102 * (kStopDb - 8.7);
        const double length = (kStopDb - 7.95) / (2.285 * 2 * kPi * width);
        Half = int(std::ceil(length / 2));
        mI0Beta = BesselI0(mBeta);
    }
    double operator()(double t) const {
        if (std::abs(t) >= Half) return 0;
        const double x = 2 * mFc * t;
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double r = t / Half;
        return sinc * BesselI0(mBeta * std::sqrt(1 - r * r)) / mI0Beta;
    }
    int Half = 0;

private:
    double mFc = 0, mBeta = 0, mI0Beta = 1;
};

// Where the compiler can, the filter loop is built twice, for AVX2 with FMA
// and for the baseline, and the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define TAVEX_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TAVEX_SIMD_CLONES
#endif

// Dot product in 32 independent sums, so that the compiler vectorises it and
// the additions do not wait on each other; n is a multiple of 32.
inline float Dot32(const float* h, const float* x, int n) {
    float a[32] = {};
    for (int k = 0; k < n; k += 32)
        for (int j = 0; j < 32; ++j)
            a[j] += h[k + j] * x[k + j];
    for (int w = 16; w > 0; w /= 2)
        for (int j = 0; j < w; ++j)
            a[j] += a[j + w];
    return a[0];
}

// The coefficient rows and the step of a resampler by L/M: output n sits at
// input position n * M / L. With exact rows there is one per phase;
// otherwise rows + 1 rows span one input sample and an output interpolates
// between its two neighbours. Row k weighs input base - half + 1 + k.
struct TFilterPlan {
    std::vector<float> coeffs;
    int rowLen = 0, half = 0;
    int64_t L = 1, M = 1, rows = 1;
    bool exact = true;
};

// Filters count outputs of one channel, the first at input position
// base + phase / L; x holds that channel's input from index first on. out is
// strided by ch.
TAVEX_SIMD_CLONES
void FilterBlock(const TFilterPlan& p, const float* x, int64_t first, int64_t base, int64_t phase,
                 int64_t count, float* out, int ch) {
    // The position advances by M / L without dividing.
    const int64_t step = p.M / p.L, stepPhase = p.M % p.L;
    const float* coeffs = p.coeffs.data();
    for (int64_t n = 0; n < count; ++n) {
        const float* src = x + (base - p.half + 1 - first);
        float y;
        if (p.exact) {
            y = Dot32(coeffs + phase * p.rowLen, src, p.rowLen);
        } else {
            const double at = double(phase) * double(p.rows) / double(p.L);
            const int64_t i = std::min<int64_t>(int64_t(at), p.rows - 1);
            const float a = float(at - double(i));
            const float y0 = Dot32(coeffs + i * p.rowLen, src, p.rowLen);
            const float y1 = Dot32(coeffs + (i + 1) * p.rowLen, src, p.rowLen);
            y = y0 + a * (y1 - y0);
        }
        out[n * ch] = y;
        base += step;
        phase += stepPhase;
        if (phase >= p.L) {
            phase -= p.L;
            ++base;
        }
    }
}

// The polyphase low-pass resampler by L/M. The coefficient rows are computed
// once: one row per phase when the phases are few, otherwise a finer table of
// kSubPhases rows per input sample.
TFilterPlan MakeFilterPlan(int inRate, int outRate) {
    TFilterPlan p;
    const int64_t g = std::gcd(inRate, outRate);
    p.L = outRate / g;
    p.M = inRate / g;
    const TSincKernel kernel(double(p.M) / double(p.L));
    p.half = kernel.Half;
    // Taps for 0..2*half (the last one serves fractional positions), padded to a multiple of 32.
    p.rowLen = (2 * p.half + 1 + 31) / 32 * 32;
    constexpr int64_t kSubPhases = 1024;
    p.exact = p.L <= kSubPhases || p.L * p.rowLen <= (int64_t(1) << 21);
    p.rows = p.exact ? p.L : kSubPhases;
    p.coeffs.assign(size_t((p.rows + 1) * p.rowLen), 0.0f);
    std::vector<double> v(static_cast<size_t>(p.rowLen));
    for (int64_t r = 0; r <= p.rows; ++r) {
        const double frac = double(r) / double(p.rows);
        double sum = 0;
        for (int k = 0; k < p.rowLen; ++k) {
            v[size_t(k)] = kernel(double(k - p.half + 1) - frac);
            sum += v[size_t(k)];
        }
        float* row = p.coeffs.data() + r * p.rowLen;
        for (int k = 0; k < p.rowLen; ++k) // unity gain at DC in every phase
            row[k] = float(v[size_t(k)] / sum);
    }
    return p;
}

// Number of frames the conversion from inRate to outRate makes of frames.
int64_t ConvertedFrames(int64_t frames, int inRate, int outRate) {
    if (inRate == outRate) return frames;
    const int64_t g = std::gcd(inRate, outRate);
    const int64_t L = outRate / g, M = inRate / g;
    return (frames * L + M - 1) / M;
}

// Mixes interleaved frames to outCh channels and resamples them, handing the
// result to sink(block, frames) in blocks of interleaved frames, so that no
// copy of the whole clip is made on the way.
template <class Sink>
void StreamConverted(const float* in, int inCh, int64_t frames, int outCh, int inRate, int outRate,
                     Sink&& sink) {
    constexpr int64_t kBlock = 4096;
    std::vector<float> block(size_t(kBlock * outCh));
    if (inRate == outRate) {
        for (int64_t f0 = 0; f0 < frames; f0 += kBlock) {
            const int64_t count = std::min(kBlock, frames - f0);
            for (int64_t i = 0; i < count; ++i)
                for (int c = 0; c < outCh; ++c)
                    block[size_t(i * outCh + c)] = MixSample(in + (f0 + i) * inCh, inCh, outCh, c);
            sink(block.data(), count);
        }
        return;
    }
    const TFilterPlan plan = MakeFilterPlan(inRate, outRate);
    const int64_t outFrames = ConvertedFrames(frames, inRate, outRate);
    std::vector<float> x; // one channel of the input a block needs, zeros outside the clip
    for (int64_t n0 = 0; n0 < outFrames; n0 += kBlock) {
        const int64_t count = std::min(kBlock, outFrames - n0);
        const int64_t base = n0 * plan.M / plan.L, phase = n0 * plan.M % plan.L;
        const int64_t lastBase = (n0 + count - 1) * plan.M / plan.L;
        const int64_t first = base - plan.half + 1;
        const int64_t end = lastBase - plan.half + 1 + plan.rowLen;
        x.resize(size_t(end - first));
        for (int c = 0; c < outCh; ++c) {
            for (int64_t i = first; i < end; ++i)
                x[size_t(i - first)] = i >= 0 && i < frames ? MixSample(in + i * inCh, inCh, outCh, c) : 0.0f;
            FilterBlock(plan, x.data(), first, base, phase, count, block.data() + c, outCh);
        }
        sink(block.data(), count);
    }
}

// Triangular (TPDF) dither of one LSB peak from a fixed seed, so that the
// same input always gives the same bytes.
class TTpdfDither {
public:
    double Next() { return Uniform() - Uniform(); }

private:
    double Uniform() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return double(mState >> 8) * (1.0 / 16777216.0);
    }
    uint32_t mState = 0x6D2B79F5u;
};

} // namespace

std::vector<float> ResamplePcm(const std::vector<float>& samples, int channels, int fromRate, int toRate) {
    if (channels <= 0 || fromRate <= 0 || toRate <= 0) return {};
    const int64_t frames = int64_t(samples.size()) / channels;
    std::vector<float> out;
    out.reserve(size_t(ConvertedFrames(frames, fromRate, toRate) * channels));
    StreamConverted(samples.data(), channels, frames, channels, fromRate, toRate,
                    [&](const float* block, int64_t n) { out.insert(out.end(), block, block + n * channels); });
    return out;
}

const TPcmFormat* PcmFormat(int code) {
    return code >= 1 && code < kPcmFormatCount ? &kFormats[code] : nullptr;
}

QString PcmFormatName(int code) {
    return code >= 0 && code < kPcmFormatCount ? QString::fromLatin1(kFormats[code].Name) : QString();
}

QByteArray ConvertPcm(const std::vector<float>& samples, int channels, int rate, const TPcmFormat& target) {
    if (channels <= 0 || rate <= 0) return QByteArray();
    const int64_t frames = int64_t(samples.size()) / channels;
    const int64_t values = ConvertedFrames(frames, rate, target.Rate) * target.Channels;
    QByteArray out;
    out.resize(qsizetype(values * (target.Bits == 8 ? 1 : 2)));
    char* d = out.data();
    // Rounding to 8 bits correlates its error with the signal, which makes
    // quiet passages distort; triangular dither turns that error into a
    // steady noise. Samples that 8 bits hold exactly (digital silence) are
    // kept, so silence stays silent and leading silence can be trimmed.
    TTpdfDither dither;
    auto to8 = [&](const float* block, int64_t n) {
        for (int64_t i = 0; i < n * target.Channels; ++i) {
            const double s = double(block[i]) * 128.0;
            const double dithered = s == std::nearbyint(s) ? s : s + dither.Next();
            *d++ = char(std::clamp<long>(std::lrint(dithered) + 128, 0, 255));
        }
    };
    auto to16 = [&](const float* block, int64_t n) {
        for (int64_t i = 0; i < n * target.Channels; ++i) {
            const long v = std::clamp<long>(std::lrint(double(block[i]) * 32768.0), -32768, 32767);
            *d++ = char(v & 0xFF);
            *d++ = char((v >> 8) & 0xFF);
        }
    };
    if (target.Bits == 8)
        StreamConverted(samples.data(), channels, frames, target.Channels, rate, target.Rate, to8);
    else
        StreamConverted(samples.data(), channels, frames, target.Channels, rate, target.Rate, to16);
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
