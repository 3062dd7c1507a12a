// The thumbnail resampler (Lanczos-3) on three sizes, beside Qt's smooth
// scaling (a cheaper box filter) and, when Magick++ was found at configure
// time, ImageMagick's Lanczos resize of the same picture to the same exact
// size. Everything runs on one thread. Prints each time ratio and the mean
// difference from ImageMagick's result.
#include "bench/RatioReporter.h"
#include "platform/Memory.h"
#include "platform/Resample.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifdef TAVEX_BENCH_HAVE_MAGICK
#include <Magick++.h>
#endif

namespace {

// One resampling case: `tag` ends the benchmarks' names, `sw`×`sh` is the source picture's size
// and `dw`×`dh` the size it is resampled to.
struct TCase {
    const char* tag;
    int sw, sh, dw, dh;
};
// Reductions by about 8.3 (800 to 96), 20 (1920 to 96) and 4 on both sides (800×480 to 200×120).
// The benchmarks keep pointers to these entries, so the array must outlive the run.
const TCase kCases[] = {{"800to96", 800, 800, 96, 96}, {"1920to96", 1920, 1920, 96, 96}, {"800x480to200x120", 800, 480, 200, 120}};

// A photo-like picture: gradients, curves and hard edges.
QImage Picture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 60, 160));
    g.setColorAt(1, QColor(250, 200, 40));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QRadialGradient r(w * (0.1 + 0.07 * i), h * (0.2 + 0.05 * (i % 5)), w * 0.12);
        r.setColorAt(0, QColor::fromHsv(i * 30, 200, 255));
        r.setColorAt(1, QColor::fromHsv(i * 30, 255, 60));
        p.setBrush(r);
        // The outline widens with the picture but is never below 1 pixel: 800 wide gives 4, 1920
        // wide gives 9 (integer division).
        p.setPen(QPen(Qt::black, std::max(1, w / 200)));
        p.drawEllipse(QPointF(w * (0.1 + 0.07 * i), h * (0.2 + 0.05 * (i % 5))), w * 0.1, h * 0.08);
    }
    // Hard, unsmoothed edges: white diagonals every 5 pixels across the bottom fifth, each
    // reaching h/5 to the right, so that ringing near sharp edges shows in the results.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::white);
    for (int x = 0; x < w; x += 5) p.drawLine(x, h * 4 / 5, x + h / 5, h - 1);
    return img;
}

// Builds each case's picture on its first request and keeps it, keyed by the entry's address, so
// the benchmarks and the comparison at the end all use the same pixels and no timed loop pays for
// drawing.
const QImage& Source(const TCase& c) {
    static std::map<const TCase*, QImage> cache;
    QImage& img = cache[&c];
    if (img.isNull()) img = Picture(c.sw, c.sh);
    return img;
}

void BM_Ours(benchmark::State& state, const TCase* c) {
    const QImage& src = Source(*c);
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResampleLanczos3(src, QSize(c->dw, c->dh)).constBits());
}

void BM_Qt(benchmark::State& state, const TCase* c) {
    const QImage& src = Source(*c);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            src.scaled(c->dw, c->dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).constBits());
}

#ifdef TAVEX_BENCH_HAVE_MAGICK
// Format_ARGB32 rows have no padding and, on a little-endian machine, store their bytes as blue,
// green, red, alpha, which is what the "BGRA" map reads.
Magick::Image ToMagick(const QImage& img) {
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    return Magick::Image(size_t(argb.width()), size_t(argb.height()), "BGRA", MagickCore::CharPixel,
                         argb.constBits());
}

// Resizes a copy, so each call starts from the unchanged source. `aspect(true)` forces exactly w×h
// instead of fitting inside it, which matches the other two scalers' IgnoreAspectRatio.
QImage MagickResize(const Magick::Image& src, int w, int h) {
    Magick::Image img(src);
    img.filterType(MagickCore::LanczosFilter);
    Magick::Geometry g{size_t(w), size_t(h)};
    g.aspect(true);  // exactly that size
    img.resize(g);
    QImage out(w, h, QImage::Format_ARGB32);
    img.write(0, 0, size_t(w), size_t(h), "BGRA", MagickCore::CharPixel, out.bits());
    return out;
}

void BM_Magick(benchmark::State& state, const TCase* c) {
    // The conversion is done once, outside the loop: each iteration times the copy and the resize
    // only.
    const Magick::Image src = ToMagick(Source(*c));
    for (auto _ : state) benchmark::DoNotOptimize(MagickResize(src, c->dw, c->dh).constBits());
}

// Mean absolute difference per colour channel in levels 0..255, ignoring alpha; both images must
// have the same size. For example, 96×96 pixels each off by 3 in red only give 3·9216/(3·9216) =
// 1.0.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double total = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, r), q = y.pixel(col, r);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return total / (3.0 * x.width() * x.height());
}
#endif

}  // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    // Keeps any work handed to Qt's global pool on one thread, matching ImageMagick's limit below.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#ifdef TAVEX_BENCH_HAVE_MAGICK
    Magick::InitializeMagick(argv[0]);
    Magick::ResourceLimits::thread(1);
#endif
    // Each registration gets the entry's address; the names hold no '/', so RatioReporter keys
    // their times by the full name.
    for (const TCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_Ours_") + c.tag).c_str(), BM_Ours, &c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Qt_") + c.tag).c_str(), BM_Qt, &c)
            ->Unit(benchmark::kMillisecond);
#ifdef TAVEX_BENCH_HAVE_MAGICK
        benchmark::RegisterBenchmark((std::string("BM_Magick_") + c.tag).c_str(), BM_Magick, &c)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    std::printf("\nLanczos-3 resampler time / Qt smooth scaling time:\n");
    for (const TCase& c : kCases) {
        const std::string ours = std::string("BM_Ours_") + c.tag, qt = std::string("BM_Qt_") + c.tag;
        // Printed only when both ran (a filtered-out benchmark reads 0 from `times`).
        if (t[ours] > 0 && t[qt] > 0) PrintGoal(("  " + std::string(c.tag)).c_str(), t[ours] / t[qt], Goal::AtMost, 10);
    }
#ifdef TAVEX_BENCH_HAVE_MAGICK
    std::printf("\nLanczos-3 resampler time / ImageMagick Lanczos resize time, mean difference in levels:\n");
    for (const TCase& c : kCases) {
        const std::string ours = std::string("BM_Ours_") + c.tag, im = std::string("BM_Magick_") + c.tag;
        const QImage& src = Source(c);
        // Fresh results, computed untimed after every benchmark, from the same cached source.
        const double diff = MeanDifference(platform::ResampleLanczos3(src, QSize(c.dw, c.dh)),
                                           MagickResize(ToMagick(src), c.dw, c.dh));
        if (t[ours] > 0 && t[im] > 0) {
            PrintGoal(("  " + std::string(c.tag) + " time").c_str(), t[ours] / t[im], Goal::AtMost, 0.5);
            std::printf("  %s difference: %.2f (goal below 1: %s)\n", c.tag, diff, diff < 1 ? "met" : "NOT met");
        }
    }
#else
    std::printf("\nMagick++ was not found when configuring: comparison with ImageMagick skipped.\n");
#endif
    benchmark::Shutdown();
    return 0;
}
