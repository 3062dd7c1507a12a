// Audio clip converter on one minute of 44.1 kHz stereo 16-bit input, beside a
// plain copy of the same samples. Prints the time ratio of each conversion,
// its quality (the level left of a tone at 1.05 x the target's Nyquist
// frequency, the THD+N of a 1 kHz tone at -40 dBFS) and, where sox is
// installed, its time against sox converting the same minute.
#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "bench/RatioReporter.h"
#include "platform/Memory.h"
#include "tests/support/SineFit.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

const std::vector<float>& Minute() {
    static const std::vector<float> s = [] {
        const int frames = 44100 * 60;
        std::vector<float> v(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            // quantised to 16 bits like the file's samples
            v[size_t(2 * i)] = float(std::lrint(16000 * std::sin(i * 0.0627)) / 32768.0);
            v[size_t(2 * i + 1)] = float(std::lrint(12000 * std::sin(i * 0.0211)) / 32768.0);
        }
        return v;
    }();
    return s;
}

void BM_Reference_Copy(benchmark::State& state) {
    const auto& in = Minute();
    QByteArray src(qsizetype(in.size() * 2), '\x11');
    for (auto _ : state) {
        QByteArray out(src.size(), Qt::Uninitialized);
        std::memcpy(out.data(), src.constData(), size_t(src.size()));
        benchmark::DoNotOptimize(out.data());
    }
}

void Convert(benchmark::State& state, int code) {
    const auto& in = Minute();
    for (auto _ : state) {
        QByteArray out = ConvertPcm(in, 2, 44100, *PcmFormat(code));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Convert_22k8Mono(benchmark::State& state) {
    Convert(state, 3);
}
void BM_Convert_8k8Mono(benchmark::State& state) {
    Convert(state, 2);
}
void BM_Convert_48k16Stereo(benchmark::State& state) {
    Convert(state, 13);
}

using testsupport::FitSine;
using testsupport::kPi;
using testsupport::Rms;
constexpr int kSourceRate = 44100;

struct TCase {
    const char* name;
    int code;
};
const TCase kCases[] = {{"BM_Convert_22k8Mono", 3}, {"BM_Convert_8k8Mono", 2}, {"BM_Convert_48k16Stereo", 13}};

std::vector<float> Tone(double freq, double amp, int channels, int frames) {
    std::vector<float> v(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = float(amp * std::sin(2 * kPi * freq * i / kSourceRate));
    return v;
}

// Level in dB, against the tone's own, of what the resampler leaves of a tone
// at 1.05 x the target's Nyquist frequency; NaN when the source cannot hold it.
double AliasDb(const TPcmFormat& f) {
    const double freq = 1.05 * f.Rate / 2;
    if (freq >= kSourceRate / 2.0) return std::nan("");
    const std::vector<float> out = ResamplePcm(Tone(freq, 0.5, 1, kSourceRate), 1, kSourceRate, f.Rate);
    std::vector<double> mid(out.begin() + qsizetype(out.size() / 4), out.end() - qsizetype(out.size() / 4));
    return 20 * std::log10(std::max(Rms(mid), 1e-30) / (0.5 / std::sqrt(2.0)));
}

// THD+N and THD in dB of a 1 kHz tone at -40 dBFS through the whole
// conversion: what is left once the best-fitting 1 kHz sine is removed, and
// the harmonics 2 to 10 below Nyquist alone, against that sine.
struct TDistortion {
    double thdN, thd;
};
TDistortion DistortionDb(const TPcmFormat& f) {
    std::vector<float> in = Tone(1000, 0.01, 2, kSourceRate);
    for (float& x : in) // 16-bit like the file's samples
        x = float(std::lrint(x * 32768.0) / 32768.0);
    const QByteArray pcm = ConvertPcm(in, 2, kSourceRate, f);
    std::vector<double> y;
    const int bytes = f.Bits / 8;
    for (qsizetype i = 0; i + bytes <= pcm.size(); i += bytes * f.Channels)
        y.push_back(f.Bits == 8 ? (uint8_t(pcm[i]) - 128) / 128.0
                                : qFromLittleEndian<int16_t>(pcm.constData() + i) / 32768.0);
    y = std::vector<double>(y.begin() + qsizetype(y.size() / 8), y.end() - qsizetype(y.size() / 8));
    const testsupport::SineFit fit = FitSine(y, 1000, f.Rate);
    const double fundamental = fit.amplitude;
    double harmonics = 0;
    for (int h = 2; h <= 10 && h * 1000 < 0.45 * f.Rate; ++h)
        harmonics += std::pow(FitSine(y, h * 1000.0, f.Rate).amplitude, 2);
    return {20 * std::log10(fit.residual / (fundamental / std::sqrt(2.0))),
            10 * std::log10(harmonics / (fundamental * fundamental))};
}

// The fastest of three runs of sox converting the minute (read, convert,
// write), in ms; 0 when sox is not installed or fails.
double SoxMs(const QString& sox, const QString& in, const QString& out, const TPcmFormat& f) {
    const QStringList args{"-q", in, "-b", QString::number(f.Bits), "-c", QString::number(f.Channels), out,
                           "rate", QString::number(f.Rate)};
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        const auto t0 = std::chrono::steady_clock::now();
        p.start(sox, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return 0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The minute as a 16-bit stereo WAV file.
bool WriteMinute(const QString& path) {
    const auto& in = Minute();
    QByteArray data(qsizetype(in.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < in.size(); ++i)
        qToLittleEndian<int16_t>(int16_t(std::lrint(in[i] * 32768.0)), data.data() + 2 * i);
    QByteArray h("RIFF");
    char b[4];
    auto u32 = [&](uint32_t v) { qToLittleEndian<uint32_t>(v, b), h.append(b, 4); };
    auto u16 = [&](uint16_t v) { qToLittleEndian<uint16_t>(v, b), h.append(b, 2); };
    u32(uint32_t(36 + data.size()));
    h += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(kSourceRate), u32(kSourceRate * 4), u16(4), u16(16);
    h += "data";
    u32(uint32_t(data.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(h + data) == h.size() + data.size();
}

BENCHMARK(BM_Reference_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_22k8Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_8k8Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_48k16Stereo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const double ref = t["BM_Reference_Copy"];
    if (ref > 0) {
        std::printf("\nConversion time / plain copy time (one minute of 44.1 kHz stereo 16-bit):\n");
        for (const TCase& c : kCases)
            if (t[c.name] > 0) std::printf("  %-24s %.1f (no goal)\n", c.name, t[c.name] / ref);
    }
    std::printf("\nQuality: tone at 1.05 x target Nyquist (resampler output), THD+N and THD of 1 kHz at -40 dBFS:\n");
    for (const TCase& c : kCases) {
        const TPcmFormat& f = *PcmFormat(c.code);
        const double alias = AliasDb(f);
        const TDistortion d = DistortionDb(f);
        char aliasText[48];
        if (std::isnan(alias))
            std::snprintf(aliasText, sizeof aliasText, "n/a (above the source's Nyquist)");
        else
            std::snprintf(aliasText, sizeof aliasText, "%.1f dB", alias);
        std::printf("  %-24s alias %s  THD+N %.1f dB (THD %.1f dB)\n", c.name, aliasText, d.thdN, d.thd);
    }
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    QTemporaryDir dir;
    if (sox.isEmpty()) {
        std::printf("\nsox is not installed: comparison with sox skipped.\n");
    } else if (!dir.isValid() || !WriteMinute(dir.filePath("minute.wav"))) {
        std::printf("\nCannot write the minute for sox: comparison with sox skipped.\n");
    } else {
        std::printf("\nConversion time / time of sox converting the same minute (file to file):\n");
        for (const TCase& c : kCases) {
            const double ours = t[c.name]; // ms, the benchmarks' unit
            if (ours <= 0) continue;       // not run (filtered out)
            const double soxMs = SoxMs(sox, dir.filePath("minute.wav"), dir.filePath("out.wav"), *PcmFormat(c.code));
            if (soxMs > 0)
                std::printf("  %-24s %.2f  (%.1f ms, sox %.1f ms; no goal)\n", c.name, ours / soxMs, ours, soxMs);
            else
                std::printf("  %-24s sox failed\n", c.name);
        }
    }
    benchmark::Shutdown();
    return 0;
}
