#pragma once
// Image resampling for thumbnails and previews: separable Lanczos-3.
#include <QImage>
#include <QSize>

namespace platform {

// The picture resampled to exactly `size` with a Lanczos-3 filter: kernel
// sinc(x)·sinc(x/3) for |x| < 3, widened by the scale factor when shrinking,
// pixel centres at +0.5; taps that fall outside the picture are left out and
// the remaining weights renormalised. Colours are filtered premultiplied by
// alpha and rounded (half to even) and clamped once, at the end. The result is
// ARGB32 premultiplied; a null picture, an empty size or a size too large to
// allocate gives a null image.
QImage ResampleLanczos3(const QImage& image, const QSize& size);

}  // namespace platform
