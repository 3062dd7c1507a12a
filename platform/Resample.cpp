#include "platform/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

double Lanczos3(double x) {
    if (std::abs(x) >= 3.0) return 0.0;
    if (x == 0.0) return 1.0;
    // sin(pi x) from sin(pi x / 3) (the triple-angle formula): one sine a tap.
    const double third = std::numbers::pi * x / 3.0;
    const double s = std::sin(third);
    return s * (3.0 - 4.0 * s * s) * s / (3.0 * third * third);
}

// The taps of one output pixel along one axis: the first source index and
// its normalised weights.
struct Taps {
    int first = 0;
    int count = 0;
    int offset = 0;  // into Filter::weights
};

struct Filter {
    std::vector<Taps> taps;
    std::vector<float> weights;
};

Filter MakeFilter(int src, int dst) {
    Filter f;
    f.taps.resize(size_t(dst));
    const double scale = double(dst) / double(src);
    // Shrinking widens the kernel so that it still covers three output pixels.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = 3.0 * stretch;
    std::vector<double> w;
    for (int i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) / scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(src - 1, int(std::ceil(centre + support)));
        w.clear();
        double sum = 0;
        int first = -1;
        for (int j = lo; j <= hi; ++j) {
            const double v = Lanczos3((j + 0.5 - centre) / stretch);
            if (v == 0.0 && first < 0) continue;
            if (first < 0) first = j;
            w.push_back(v);
            sum += v;
        }
        while (!w.empty() && w.back() == 0.0) w.pop_back();
        if (first < 0 || sum == 0.0) {
            // No tap reaches the picture (cannot happen for a centre inside
            // it): take the nearest pixel.
            first = std::clamp(int(centre), 0, src - 1);
            w.assign(1, 1.0);
            sum = 1.0;
        }
        Taps& t = f.taps[size_t(i)];
        t.first = first;
        t.count = int(w.size());
        t.offset = int(f.weights.size());
        for (double v : w) f.weights.push_back(float(v / sum));
    }
    return f;
}

// One pixel's four channels (B, G, R, A, the memory order of ARGB32) as one
// vector, so that each tap is one multiply-add on all of them.
typedef float V4 __attribute__((vector_size(16)));

#if defined(__SSE2__)
// Four pixels of ARGB32 as four float vectors.
inline void LoadPixels4(const QRgb* in, V4* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    const __m128 f[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)),
                         _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))};
    std::memcpy(out, f, sizeof f);
}
#endif

// The four channels rounded half to even (the processor's default rounding,
// as lrint) and clamped: alpha to 0..255, each colour to 0..alpha.
inline QRgb RoundPixel(V4 a) {
#if defined(__SSE2__)
    __m128 v;
    std::memcpy(&v, &a, sizeof v);
    alignas(16) int c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvtps_epi32(v));
#else
    const int c[4] = {int(std::lrint(a[0])), int(std::lrint(a[1])), int(std::lrint(a[2])), int(std::lrint(a[3]))};
#endif
    const int alpha = std::clamp(c[3], 0, 255);
    return qRgba(std::clamp(c[2], 0, alpha), std::clamp(c[1], 0, alpha), std::clamp(c[0], 0, alpha), alpha);
}

}  // namespace

QImage ResampleLanczos3(const QImage& image, const QSize& size) {
    if (image.isNull() || size.width() <= 0 || size.height() <= 0) return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const int dw = size.width(), dh = size.height();
    const Filter fx = MakeFilter(sw, dw);
    const Filter fy = MakeFilter(sh, dh);
    QImage dst(dw, dh, QImage::Format_ARGB32_Premultiplied);
    if (dst.isNull()) return {};  // too large to allocate

    // Horizontal pass into a float picture dw wide and sh high.
    // Left uninitialised: every element is written before it is read.
    const std::unique_ptr<V4[]> mid(new V4[size_t(dw) * size_t(sh)]);
    const std::unique_ptr<V4[]> row(new V4[size_t(sw)]);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= sw; x += 4) LoadPixels4(line + x, &row[size_t(x)]);
#endif
        for (; x < sw; ++x) {
            const QRgb p = line[x];
            row[size_t(x)] = V4{float(qBlue(p)), float(qGreen(p)), float(qRed(p)), float(qAlpha(p))};
        }
        V4* out = &mid[size_t(y) * size_t(dw)];
        for (int x = 0; x < dw; ++x) {
            const Taps& t = fx.taps[size_t(x)];
            const float* w = &fx.weights[size_t(t.offset)];
            const V4* s = &row[size_t(t.first)];
            // Four sums of every fourth tap: one running sum would make each
            // tap wait for the addition before it.
            V4 a0{0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
            int k = 0;
            for (; k + 4 <= t.count; k += 4) {
                a0 += w[k] * s[k];
                a1 += w[k + 1] * s[k + 1];
                a2 += w[k + 2] * s[k + 2];
                a3 += w[k + 3] * s[k + 3];
            }
            for (; k < t.count; ++k) a0 += w[k] * s[k];
            out[x] = (a0 + a1) + (a2 + a3);
        }
    }

    // Vertical pass: whole rows of the float picture weighted and summed.
    std::vector<V4> acc(static_cast<size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        const Taps& t = fy.taps[size_t(y)];
        const float* w = &fy.weights[size_t(t.offset)];
        std::fill(acc.begin(), acc.end(), V4{0, 0, 0, 0});
        const auto source = [&](int k) { return &mid[size_t(t.first + k) * size_t(dw)]; };
        int k = 0;
        // Four rows at a time: one pass over the sums instead of four.
        for (; k + 4 <= t.count; k += 4) {
            const V4 *s0 = source(k), *s1 = source(k + 1), *s2 = source(k + 2), *s3 = source(k + 3);
            const float w0 = w[k], w1 = w[k + 1], w2 = w[k + 2], w3 = w[k + 3];
            for (int x = 0; x < dw; ++x)
                acc[size_t(x)] += (w0 * s0[x] + w1 * s1[x]) + (w2 * s2[x] + w3 * s3[x]);
        }
        for (; k < t.count; ++k) {
            const V4* s = source(k);
            const float wk = w[k];
            for (int x = 0; x < dw; ++x) acc[size_t(x)] += wk * s[x];
        }
        // Premultiplied colours never exceed their alpha.
        auto* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dw; ++x) line[x] = RoundPixel(acc[size_t(x)]);
    }
    return dst;
}

}  // namespace platform
