#include "platform/Resample.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace platform {
namespace {

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x) {
    return std::abs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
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

inline int RoundClamp(float v, int max) {
    return std::clamp(int(std::lrint(v)), 0, max);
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
        for (int x = 0; x < sw; ++x) {
            const QRgb p = line[x];
            row[size_t(x)] = V4{float(qBlue(p)), float(qGreen(p)), float(qRed(p)), float(qAlpha(p))};
        }
        V4* out = &mid[size_t(y) * size_t(dw)];
        for (int x = 0; x < dw; ++x) {
            const Taps& t = fx.taps[size_t(x)];
            const float* w = &fx.weights[size_t(t.offset)];
            const V4* s = &row[size_t(t.first)];
            V4 a{0, 0, 0, 0};
            for (int k = 0; k < t.count; ++k) a += w[k] * s[k];
            out[x] = a;
        }
    }

    // Vertical pass: whole rows of the float picture weighted and summed.
    std::vector<V4> acc(static_cast<size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        const Taps& t = fy.taps[size_t(y)];
        const float* w = &fy.weights[size_t(t.offset)];
        std::fill(acc.begin(), acc.end(), V4{0, 0, 0, 0});
        for (int k = 0; k < t.count; ++k) {
            const V4* s = &mid[size_t(t.first + k) * size_t(dw)];
            const float wk = w[k];
            for (int x = 0; x < dw; ++x) acc[size_t(x)] += wk * s[x];
        }
        auto* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const V4& a = acc[size_t(x)];
            const int alpha = RoundClamp(a[3], 255);
            // Premultiplied colours never exceed their alpha.
            line[x] = qRgba(RoundClamp(a[2], alpha), RoundClamp(a[1], alpha), RoundClamp(a[0], alpha), alpha);
        }
    }
    return dst;
}

}  // namespace platform
