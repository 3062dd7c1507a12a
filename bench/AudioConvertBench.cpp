// Audio clip converter on one minute of 44.1 kHz stereo 16-bit input, beside a
// plain copy of the same samples. Prints the time ratio of each conversion.
#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "bench/RatioReporter.h"
#include <benchmark/benchmark.h>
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

BENCHMARK(BM_Reference_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_22k8Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_8k8Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_48k16Stereo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const double ref = t["BM_Reference_Copy"];
    if (ref > 0) {
        std::printf("\nConversion time / plain copy time (one minute of 44.1 kHz stereo 16-bit):\n");
        for (const char* name : {"BM_Convert_22k8Mono", "BM_Convert_8k8Mono", "BM_Convert_48k16Stereo"})
            if (t[name] > 0) std::printf("  %-24s %.1f\n", name, t[name] / ref);
    }
    benchmark::Shutdown();
    return 0;
}
