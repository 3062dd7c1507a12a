#pragma once
// Signal measures shared by the converter tests and the audio benchmark: the
// rms of a signal and the least-squares fit of a sine of known frequency.
// Header only, no dependencies beyond the standard library.
#include <cmath>
#include <vector>

namespace testsupport {

inline constexpr double kPi = 3.14159265358979323846;

inline double Rms(const std::vector<double>& y) {
    double sum = 0;
    for (double v : y)
        sum += v * v;
    return y.empty() ? 0 : std::sqrt(sum / double(y.size()));
}

// Least-squares fit of a sine of freq Hz: its amplitude and the rms of what
// is left once it is removed.
struct SineFit {
    double amplitude, residual;
};
inline SineFit FitSine(const std::vector<double>& y, double freq, int rate) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double w = 2 * kPi * freq * double(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, ys += y[i] * s, yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    std::vector<double> rest(y.size());
    for (size_t i = 0; i < y.size(); ++i) {
        const double w = 2 * kPi * freq * double(i) / rate;
        rest[i] = y[i] - a * std::sin(w) - b * std::cos(w);
    }
    return {std::hypot(a, b), Rms(rest)};
}

} // namespace testsupport
