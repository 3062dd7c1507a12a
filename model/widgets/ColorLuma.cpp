/*
 * Shifts a colour's lightness on a 0..240 scale, clamped, keeping hue, saturation and alpha. For
 * example, lightness 0.5 is 120; N = -20 gives 100, about 0.417.
 */
#include "model/widgets/ColorLuma.h"

#include <algorithm>
#include <cmath>

namespace {

// Lightness scale of the hue-lightness-saturation model the boxes use.
constexpr int HLSMax = 240;

} // namespace

QColor ColorAdjustLuma(const QColor& Colour, int N) {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 1;
    Colour.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    const long luma = std::clamp(std::lrint(lightness * HLSMax) + N, 0L, long(HLSMax));
    QColor adjusted = QColor::fromHslF(hue, saturation, float(luma) / HLSMax, alpha);
    return adjusted.toRgb();
}
