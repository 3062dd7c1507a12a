/*
 * Draws the 96 × 96 icons of the image gallery list, for page items and for pictures.
 * GalleryThumbnail returns an object's cached icon when it has that size. Otherwise it picks a
 * drawer by the object's class and stores any non-null result back on the object. An object no
 * larger than 96 on either side is centred unscaled. A larger one is drawn on a square of its
 * longer side and then resampled with Lanczos-3.
 */
#include "designer/galleries/GalleryThumbnails.h"

#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelPageItems.h"
#include "platform/Resample.h"

#include <QPainter>
#include <algorithm>

namespace zdm {

namespace {

const QSize IconSize(GalleryIconSize, GalleryIconSize);

QImage Filled(QSize Size, QRgb Colour) {
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Colour);
    return image;
}

} // namespace

void DrawClipHatch(QImage& Bitmap, QRgb Background, const TTouchPanelGraphic& Graphic, QPoint Offset) {
    const auto* image = qobject_cast<const TTouchPanelImage*>(&Graphic);
    if (!image) return;
    const QRegion region = image->GetClippingRegion();
    if (region.isEmpty()) return;
    // Bitmap is filled with Background and the hatch first, then only the region, moved by Offset
    // to where the picture lands, with Background again, so the hatch shows outside it.
    const int grey = Background == GalleryDarkColour ? 96 : 192;
    QPainter painter(&Bitmap);
    painter.fillRect(Bitmap.rect(), QColor::fromRgb(Background));
    painter.fillRect(Bitmap.rect(), QBrush(QColor(grey, grey, grey), Qt::DiagCrossPattern));
    painter.setClipRegion(region.translated(Offset));
    painter.fillRect(Bitmap.rect(), QColor::fromRgb(Background));
}

QRgb PictureThumbnailBackground(const TTouchPanelGraphic& Graphic, QRgb ListColour, ITouchPanelObjectContainer* Panel) {
    // A picture that suits Panel as background keeps the list colour, however bright it is.
    if (const auto* image = qobject_cast<const TTouchPanelImage*>(&Graphic); image && Panel &&
        image->IsSuitableBackground(Panel))
        return ListColour;
    return Graphic.GetBrightness() > 128 ? GalleryDarkColour : ListColour;
}

QImage DrawPageItemThumbnail(const TTouchPanelPageItem& Item, QRgb ListColour) {
    const int width = Item.GetWidth();
    const int height = Item.GetHeight();
    if (width <= 0 || height <= 0) return {};
    // The item sits centred on a square of its longer side: 40 × 20 gives side 40, with the item
    // at (0, 10).
    const int side = std::max(width, height);
    QImage square = Filled(QSize(side, side), ListColour);
    {
        QPainter painter(&square);
        Item.Draw(painter, (side - width) / 2, (side - height) / 2, true);
    }
    if (width <= GalleryIconSize && height <= GalleryIconSize) {
        QImage icon = Filled(IconSize, ListColour);
        QPainter painter(&icon);
        // The square itself is centred unscaled, so the 40 square lands at (28, 28).
        painter.drawImage((GalleryIconSize - side) / 2, (GalleryIconSize - side) / 2, square);
        return icon;
    }
    return platform::ResampleLanczos3(square, IconSize).convertToFormat(QImage::Format_RGB32);
}

QImage DrawPictureThumbnail(const TTouchPanelGraphic& Graphic, QRgb ListColour, ITouchPanelObjectContainer* Panel) {
    const int width = Graphic.GetWidth();
    const int height = Graphic.GetHeight();
    if (width <= 0 || height <= 0) return {};
    const QRgb background = PictureThumbnailBackground(Graphic, ListColour, Panel);
    if (width <= GalleryIconSize && height <= GalleryIconSize) {
        QImage icon = Filled(IconSize, background);
        const QPoint at((GalleryIconSize - width) / 2, (GalleryIconSize - height) / 2);
        // The hatch goes down before the picture, so the picture covers it.
        DrawClipHatch(icon, background, Graphic, at);
        QPainter painter(&icon);
        Graphic.Draw(painter, at.x(), at.y(), false);
        return icon;
    }
    const int side = std::max(width, height);
    // Only the shorter side is centred: 200 × 100 gives side 200 and offset (0, 50).
    const QPoint at = width > height ? QPoint(0, (side - height) / 2) : QPoint((side - width) / 2, 0);
    QImage square = Filled(QSize(side, side), background);
    DrawClipHatch(square, background, Graphic, at);
    {
        QPainter painter(&square);
        Graphic.Draw(painter, at.x(), at.y(), false);
    }
    return platform::ResampleLanczos3(square, IconSize).convertToFormat(QImage::Format_RGB32);
}

QImage GalleryThumbnail(TTouchPanelObject* Object, QRgb ListColour, ITouchPanelObjectContainer* Panel) {
    if (!Object) return {};
    const QImage cached = Object->GetThumbnail();
    // A cached icon of another size is drawn again, not scaled.
    if (!cached.isNull() && cached.size() == IconSize) return cached;
    QImage drawn;
    // Page items are tried before pictures.
    if (auto* item = qobject_cast<TTouchPanelPageItem*>(Object))
        drawn = DrawPageItemThumbnail(*item, ListColour);
    else if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(Object))
        drawn = DrawPictureThumbnail(*graphic, ListColour, Panel);
    // A null result is not cached, so that object is tried again on the next call.
    if (!drawn.isNull()) Object->SetThumbnail(drawn);
    return drawn;
}

} // namespace zdm
