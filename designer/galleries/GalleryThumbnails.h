#pragma once
// Thumbnails of the image gallery list: 96 × 96 pictures of gallery and
// project pictures and of page items (buttons, groups, volume controls).
// Small objects are centred unscaled, larger ones drawn on a square and
// resampled with Lanczos-3. Each object caches its thumbnail (SetThumbnail)
// and a cached one of the icon size is used as it stands. Headless; GUI thread.
#include <QImage>
#include <QPoint>
#include <QRgb>

class ITouchPanelObjectContainer;
class TTouchPanelGraphic;
class TTouchPanelObject;
class TTouchPanelPageItem;

namespace zdm {

inline constexpr int GalleryIconSize = 96;
// The list's background colour and the background of light pictures.
inline constexpr QRgb GalleryListColour = qRgb(232, 232, 240);
inline constexpr QRgb GalleryDarkColour = qRgb(64, 64, 64);

// Fills Bitmap with a diagonal-cross hatch (light grey 192, or 96 on the dark
// grey background) on Background, then the inside of Graphic's clipping
// region, moved by Offset, with Background again. Nothing without a region.
void DrawClipHatch(QImage& Bitmap, QRgb Background, const TTouchPanelGraphic& Graphic, QPoint Offset);

// The background of a picture's thumbnail: dark grey for a light picture
// (brightness above 128) unless it suits Panel (may be null) as background.
QRgb PictureThumbnailBackground(const TTouchPanelGraphic& Graphic, QRgb ListColour, ITouchPanelObjectContainer* Panel);

// Draws a thumbnail; null for an object without a size (width or height 0),
// which gets no icon.
QImage DrawPageItemThumbnail(const TTouchPanelPageItem& Item, QRgb ListColour);
QImage DrawPictureThumbnail(const TTouchPanelGraphic& Graphic, QRgb ListColour, ITouchPanelObjectContainer* Panel);

// The object's cached thumbnail when it has the icon size, else a new one
// drawn and cached on the object. Null for objects without a thumbnail
// (missing, empty, or of another kind).
QImage GalleryThumbnail(TTouchPanelObject* Object, QRgb ListColour, ITouchPanelObjectContainer* Panel);

} // namespace zdm
