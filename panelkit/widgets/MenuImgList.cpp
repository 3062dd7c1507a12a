/*
 * Keeps two parallel lists of normal and disabled pixmaps. Add appends to both together, so they
 * stay the same length and index i names one pair. The getters and Icon check the index and return
 * empty values outside it.
 */
#include "panelkit/widgets/MenuImgList.h"

#include <QImage>

int TMenuImgList::Add(const QPixmap& image, const QPixmap& disabled) {
    mImages.append(image);
    mDisabled.append(disabled.isNull() ? MakeDisabled(image) : disabled);
    // The new pair's index is the count minus one; the first Add returns 0.
    return int(mImages.size()) - 1;
}

QPixmap TMenuImgList::GetImage(int index) const {
    return index >= 0 && index < mImages.size() ? mImages[index] : QPixmap();
}

QPixmap TMenuImgList::GetDisabledImage(int index) const {
    return index >= 0 && index < mDisabled.size() ? mDisabled[index] : QPixmap();
}

QIcon TMenuImgList::Icon(int index) const {
    if (index < 0 || index >= mImages.size()) return {};
    QIcon icon;
    icon.addPixmap(mImages[index], QIcon::Normal);
    icon.addPixmap(mDisabled[index], QIcon::Disabled);
    return icon;
}

QPixmap TMenuImgList::MakeDisabled(const QPixmap& image) {
    if (image.isNull()) return {};
    QImage img = image.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int grey = qGray(line[x]);
            // Example: opaque (200,100,50) becomes grey 126 with alpha 127, because qGray weights
            // the channels 11:16:5 and integer division rounds down.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(img);
}
