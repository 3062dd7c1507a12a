/*
 * Checks platform::ResampleLanczos3 against a slow reference that applies the windowed-sinc filter
 * directly, then checks properties the filter must keep: constant colour at any size, a linear
 * ramp's values, premultiplied transparency without dark fringes, and a null image for null input
 * or a non-positive size. Weights builds one normalised weight table per axis. Reference
 * multiplies the two tables into a full two-dimensional sum over premultiplied source pixels.
 * TestPicture supplies gradients, hard edges and one-pixel lines to resample.
 */
#include "platform/Resample.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

// The filter as written down, in double precision and in two dimensions at
// once, without the separable passes or the float arithmetic of the code
// under test.
double Kernel(double x) {
    // Normalised sinc; the v == 0 branch avoids 0/0 at the centre, where the limit is 1.
    auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v); };
    // The product of sinc(x) and the wider sinc(x/3), cut to zero outside |x| < 3, so the kernel
    // spans six units.
    return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
}

// Row i holds the weight of every source pixel for output pixel i; most entries are zero outside
// the kernel's reach.
std::vector<std::vector<double>> Weights(int src, int dst) {
    // Output pixels per source pixel: below 1 when shrinking, above 1 when enlarging.
    const double scale = double(dst) / src;
    // When shrinking, the kernel is stretched by 1/scale so it averages over more source pixels;
    // for 200 to 37, scale is 0.185, widen is about 5.41, and the reach is about ±16.2 source
    // pixels.
    const double widen = scale < 1 ? 1 / scale : 1;
    std::vector<std::vector<double>> w(size_t(dst), std::vector<double>(size_t(src), 0.0));
    for (int i = 0; i < dst; ++i) {
        // The centre of output pixel i in source coordinates, with pixel centres at +0.5; for 20
        // to 57, scale 2.85, pixel 0 maps to 0.5 / 2.85 ≈ 0.175.
        const double centre = (i + 0.5) / scale;
        double sum = 0;
        for (int j = 0; j < src; ++j) sum += w[size_t(i)][size_t(j)] = Kernel((j + 0.5 - centre) / widen);
        // Normalising each row to sum 1 keeps a flat picture flat, including near the borders,
        // where part of the kernel falls outside the picture.
        for (double& v : w[size_t(i)]) v /= sum;
    }
    return w;
}

// Premultiplied channel values (B, G, R, A) of the reference result.
std::vector<double> Reference(const QImage& image, QSize size) {
    // The sum runs on premultiplied values so transparent pixels add no colour, the same domain
    // the resampler's output is in.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto wx = Weights(src.width(), size.width());
    const auto wy = Weights(src.height(), size.height());
    // Zero-initialised accumulators in B, G, R, A order; the negative lobes can push totals below
    // 0 or above 255, and the test clamps them later.
    std::vector<double> out(size_t(size.width() * size.height() * 4));
    for (int oy = 0; oy < size.height(); ++oy)
        for (int ox = 0; ox < size.width(); ++ox)
            for (int y = 0; y < src.height(); ++y) {
                const double wyv = wy[size_t(oy)][size_t(y)];
                // Rows outside the vertical reach are skipped.
                if (wyv == 0) continue;
                for (int x = 0; x < src.width(); ++x) {
                    const double w = wyv * wx[size_t(ox)][size_t(x)];
                    if (w == 0) continue;
                    const QRgb p = src.pixel(x, y);
                    double* o = &out[size_t((oy * size.width() + ox) * 4)];
                    o[0] += w * qBlue(p);
                    o[1] += w * qGreen(p);
                    o[2] += w * qRed(p);
                    o[3] += w * qAlpha(p);
                }
            }
    return out;
}

QImage TestPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(30, 140, 200));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, Qt::yellow);
    g.setColorAt(1, Qt::darkMagenta);
    p.fillRect(QRectF(w * 0.1, h * 0.1, w * 0.5, h * 0.6), g);
    QRadialGradient r(w * 0.7, h * 0.4, w * 0.25);
    r.setColorAt(0, Qt::white);
    r.setColorAt(1, Qt::darkGreen);
    p.setBrush(r);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(w * 0.7, h * 0.4), w * 0.25, h * 0.3);
    // Hard edges and single-pixel lines are where ringing shows.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::red);
    // Red vertical lines every 7 pixels in the lower quarter, drawn without antialiasing.
    for (int x = 2; x < w; x += 7) p.drawLine(x, h * 3 / 4, x, h - 2);
    p.fillRect(QRect(w / 2, h / 2, w / 8, h / 8), Qt::black);
    return img;
}

TEST(LanczosResample, MatchesADirectEvaluationOfTheFilter) {
    struct Case {
        QSize from, to;
    } cases[] = {
        {{200, 150}, {37, 23}},  // shrinking, different factors per axis
        {{120, 120}, {96, 96}},  // slight shrink
        {{20, 15}, {57, 41}},    // enlarging
        {{90, 30}, {30, 60}},    // shrink one axis, enlarge the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " -> " << c.to.width() << "x"
                                        << c.to.height());
        const QImage in = TestPicture(c.from.width(), c.from.height());
        const QImage out = platform::ResampleLanczos3(in, c.to);
        // An ASSERT failure returns from the whole test, so later cases are not run after a size
        // mismatch.
        ASSERT_EQ(out.size(), c.to);
        const std::vector<double> ref = Reference(in, c.to);
        double total = 0, worst = 0;
        for (int y = 0; y < c.to.height(); ++y)
            for (int x = 0; x < c.to.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                const int got[4] = {qBlue(p), qGreen(p), qRed(p), qAlpha(p)};
                for (int ch = 0; ch < 4; ++ch) {
                    // The reference is clamped because the 8-bit output cannot hold the overshoot
                    // that ringing gives near hard edges.
                    const double want = std::clamp(ref[size_t((y * c.to.width() + x) * 4 + ch)], 0.0, 255.0);
                    const double d = std::abs(got[ch] - want);
                    total += d;
                    worst = std::max(worst, d);
                }
            }
        EXPECT_LE(total / (c.to.width() * c.to.height() * 4), 0.5);
        EXPECT_LE(worst, 2.0);
    }
}

// The 1×1 and very thin cases leave the kernel almost entirely outside the picture, so only the
// normalisation keeps the colour.
TEST(LanczosResample, ConstantPicturesKeepTheirColourAtAnySize) {
    struct Case {
        QSize from, to;
    } cases[] = {
        {{300, 200}, {96, 64}}, {{300, 200}, {1, 1}}, {{1, 1}, {1, 1}}, {{1, 1}, {7, 3}},
        {{3, 2}, {50, 40}},     {{5, 400}, {96, 96}}, {{1920, 3}, {96, 1}},
    };
    const QColor colour(90, 200, 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " -> " << c.to.width() << "x"
                                        << c.to.height());
        QImage in(c.from, QImage::Format_RGB32);
        in.fill(colour);
        const QImage out = platform::ResampleLanczos3(in, c.to);
        ASSERT_EQ(out.size(), c.to);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = out.pixel(x, y);
                ASSERT_NEAR(qRed(p), colour.red(), 1) << x << "," << y;
                ASSERT_NEAR(qGreen(p), colour.green(), 1) << x << "," << y;
                ASSERT_NEAR(qBlue(p), colour.blue(), 1) << x << "," << y;
                // Format_RGB32 input is opaque, so alpha must stay exactly 255, while each colour
                // channel may be off by one level from rounding.
                ASSERT_EQ(qAlpha(p), 255);
            }
    }
}

TEST(LanczosResample, ARampKeepsItsValuesAndItsSlope) {
    // 0..255 across 256 pixels, resampled to 64 and to 400: every value stays
    // inside the ramp's range, and away from the ends (where the kernel is cut
    // off) each pixel has the ramp's value at its centre.
    QImage in(256, 8, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 8; ++y) in.setPixel(x, y, qRgb(x, x, x));
    for (int width : {64, 400}) {
        SCOPED_TRACE(width);
        const QImage out = platform::ResampleLanczos3(in, QSize(width, 3));
        const double scale = double(width) / 256;
        // The kernel's reach in output pixels, plus one: for width 64, max(1, 0.25) gives ceil(3 +
        // 1) = 4; for width 400, scale 1.5625 gives ceil(5.6875) = 6.
        const int margin = int(std::ceil(3 * std::max(1.0, scale) + 1));
        for (int x = 0; x < width; ++x) {
            const int v = qRed(out.pixel(x, 1));
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 255);
            if (x >= margin && x < width - margin) {
                // Source pixel j has value j at coordinate j + 0.5, so output pixel x should read
                // (x + 0.5) / scale - 0.5; for width 64 and x = 10, that is 10.5 × 4 - 0.5 = 41.5.
                EXPECT_NEAR(v, (x + 0.5) / scale - 0.5, 1.0) << x;
            }
        }
    }
}

TEST(LanczosResample, TransparencyStaysPremultipliedAndColourDoesNotLeak) {
    // An opaque white square on a transparent picture: transparent pixels do
    // not darken the square's edge, and no colour exceeds its alpha.
    QImage in(64, 64, QImage::Format_ARGB32);
    in.fill(Qt::transparent);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) in.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QImage out = platform::ResampleLanczos3(in, QSize(24, 24));
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb raw = out.pixel(x, y);
            // In premultiplied form no channel can exceed alpha; raw is read without converting.
            ASSERT_LE(qRed(raw), qAlpha(raw)) << x << "," << y;
            const QRgb p = qUnpremultiply(raw);
            // Low-alpha pixels are left out, because unpremultiplying them magnifies rounding by
            // up to 255 / alpha.
            if (qAlpha(p) >= 16) {
                EXPECT_GE(qRed(p), 240) << x << "," << y;
            }
        }
    // Output pixel 0 centres at source 1.33 and reaches ±8 source pixels, to about 9.3, short of
    // the square at 16, so it stays fully transparent. Pixel 12 centres at 33.3 and reaches 25 to
    // 41, all inside the square, so it is fully opaque.
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(12, 12)), 255);
}

TEST(LanczosResample, NullPictureOrEmptySizeGivesANullImage) {
    QImage in(10, 10, QImage::Format_RGB32);
    in.fill(Qt::red);
    EXPECT_TRUE(platform::ResampleLanczos3(QImage(), QSize(5, 5)).isNull());
    EXPECT_TRUE(platform::ResampleLanczos3(in, QSize(0, 5)).isNull());
    EXPECT_TRUE(platform::ResampleLanczos3(in, QSize(5, -1)).isNull());
}

}  // namespace
