/*
 * Implements the panel model's pictures: a graphic base whose Render result drives both Draw and
 * GetBrightness, an image that applies its transparency mode and clipping polygon to a graphic
 * container, a text image that renders its picture from text and font, and an array that lays out
 * referenced graphics in a row or column. Every image accessor calls EnsurePicture first, so a
 * text image loaded without a stored picture renders it only on first use. Each object saves to
 * XML through tag elements read back one child at a time by LoadElement, and to a binary block
 * through GetData and SetData, which read fields in the same order. The only shared state is the
 * per-thread font cache used while loading.
 */
#include "panelkit/PanelGraphics.h"

#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelXml.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>

using namespace panelformat;

// ColorToRGB holds red in the low byte and blue in bits 16-23. Example: pure red gives (255*299 +
// 500) / 1000 = 76, white gives 255.
int CalcBrightness(TColor Color) {
    const uint32_t c = uint32_t(ColorToRGB(Color));
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    // The weights sum to 1000, and adding 500 rounds to the nearest integer instead of truncating.
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

namespace {

// Font applies the stored font text Text as QFont::fromString does. A
// gallery or configuration holds thousands of text images in a few fonts,
// and reading the text was most of loading such an image: the last result
// of each thread is kept and taken again for the same font and text.
void ApplyFontText(QFont& Font, const QString& Text) {
    // A hit needs the same text and a font equal both in its attributes and in its resolve mask,
    // so that After is exactly what fromString would have produced from Before.
    struct TLast {
        QFont Before, After;
        QString Text;
        bool Valid = false;
    };
    // Each thread, such as a loader and the GUI thread, has its own single entry, so no locking is
    // needed.
    thread_local TLast last;
    if (last.Valid && Text == last.Text && Font == last.Before && Font.resolveMask() == last.Before.resolveMask()) {
        Font = last.After;
        return;
    }
    // Valid is cleared while the entry is rewritten, so an entry whose Before and After do not
    // belong together is never matched.
    last.Valid = false;
    last.Before = Font;
    Font.fromString(Text);
    last.After = Font;
    last.Text = Text;
    last.Valid = true;
}

// Packs red into the low byte and blue into bits 16-23, the TColor layout that ColorToQRgb unpacks
// again.
TColor QRgbToColor(QRgb p) {
    return TColor(uint32_t(qRed(p)) | (uint32_t(qGreen(p)) << 8) | (uint32_t(qBlue(p)) << 16));
}

// ColorToRGB resolves the colour before it is split into channels; Alpha defaults to opaque.
QRgb ColorToQRgb(TColor Color, int Alpha = 255) {
    const uint32_t c = uint32_t(ColorToRGB(Color));
    return qRgba(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), Alpha);
}

// Alpha-weighted mean luma of an ARGB picture.
int MeanBrightness(const QImage& Image) {
    if (Image.isNull()) return 0;
    // The conversion guarantees 32-bit QRgb scanlines for the loop below.
    const QImage img = Image.convertToFormat(QImage::Format_ARGB32);
    uint64_t sum = 0, weight = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(line[x]);
            // Each pixel counts in proportion to its alpha. Example: a white pixel at alpha 255
            // and a black pixel at alpha 85 give (65025 + 170) / 340 = 191.
            if (a == 0) continue;
            sum += uint64_t(CalcBrightness(QRgbToColor(line[x]))) * uint64_t(a);
            weight += uint64_t(a);
        }
    }
    // A picture with no visible pixel has zero weight and yields 0 instead of dividing by zero.
    return weight ? int((sum + weight / 2) / weight) : 0;
}

// Writes the points as "x,y" pairs separated by single spaces, the form PolygonFromText reads.
QByteArray PolygonText(const QPolygon& Polygon) {
    QStringList points;
    for (const QPoint& p : Polygon) points << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return points.join(QLatin1Char(' ')).toUtf8();
}

// Repeated spaces are skipped and empty text gives an empty polygon. A point without exactly two
// integer parts, such as "3,4,5" or "a,4", aborts the whole read with EXMLError.
QPolygon PolygonFromText(const QString& Text) {
    QPolygon polygon;
    for (const QString& point : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = point.split(QLatin1Char(','));
        bool okX = false, okY = false;
        const int x = xy.value(0).toInt(&okX), y = xy.value(1).toInt(&okY);
        if (xy.size() != 2 || !okX || !okY) throw EXMLError(QStringLiteral("Invalid clipping polygon: ") + Text);
        polygon << QPoint(x, y);
    }
    return polygon;
}

// Save and LoadElement both use these names, so renaming one changes the stored format for both.
const char* const TagPicture = "picture";
const char* const TagTransparencyMode = "transparency_mode";
const char* const TagTransparentColour = "transparent_colour";
const char* const TagClip = "clip";
const char* const TagText = "text";
const char* const TagTextFont = "text_font";
const char* const TagFontColour = "font_colour";
const char* const TagWidthEnlargement = "width_enlargement";
const char* const TagHeightEnlargement = "height_enlargement";
const char* const TagAlignment = "alignment";
const char* const TagStoredPicture = "stored_picture";
const char* const TagOrientation = "orientation";
const char* const TagSeparation = "separation";
const char* const TagCenterImages = "center_images";
const char* const TagImage = "image";

} // namespace

// ---- TTouchPanelGraphic ----

TTouchPanelGraphic::TTouchPanelGraphic(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

// Draws the result of Render, so a subclass needs only to override Render to be drawn. The
// Designer flag is not used here.
void TTouchPanelGraphic::Draw(QPainter& Painter, int X, int Y, bool) const {
    const QImage image = Render();
    if (!image.isNull()) Painter.drawImage(X, Y, image);
}

// Measured on the rendered picture, so pixels made transparent or clipped away do not count.
int TTouchPanelGraphic::GetBrightness() const {
    return MeanBrightness(Render());
}

// The base has no picture. The null image makes Draw draw nothing and GetBrightness return 0.
QImage TTouchPanelGraphic::Render() const {
    return {};
}

// ---- TTouchPanelImage ----

TTouchPanelImage::TTouchPanelImage(TZDMObject* Owner) : TTouchPanelGraphic(Owner) {}

TTouchPanelImage::~TTouchPanelImage() = default;

// Copies the picture and the three image properties only when Dest is another image. The scope
// puts the setters inside one update of the destination. GetPicture renders a text source's
// picture before it is copied.
void TTouchPanelImage::AssignTo(QObject* Dest) const {
    TTouchPanelGraphic::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelImage*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetPicture(GetPicture());
    d->SetTransparencyMode(mTransparencyMode);
    d->SetTransparentColour(mTransparentColour);
    d->SetClippingPolygonValue(mClip);
}

void TTouchPanelImage::Save(pugi::xml_node Element) const {
    TTouchPanelGraphic::Save(Element);
    // Writes the picture only when SavesPicture allows it, so a text image without a stored
    // picture leaves it out and renders it again after loading.
    if (SavesPicture() && mPicture.GraphicAssigned()) {
        // A picture read under a class name but without bytes has no data to write.
        const QByteArray data = mPicture.GetDataString();
        if (!data.isEmpty()) AddXMLTextElement(Element, TagPicture, data.constData());
    }
    AddXMLTextElement(Element, TagTransparencyMode, mTransparencyMode);
    AddXMLTextElement(Element, TagTransparentColour, mTransparentColour);
    // An empty polygon is not written, and reading leaves mClip empty when the element is missing.
    if (!mClip.isEmpty()) AddXMLTextElement(Element, TagClip, PolygonText(mClip).constData());
}

void TTouchPanelImage::SaveState(TObjectSnapshot& State) const {
    // Renders a pending text picture first, so the snapshot holds the picture as it is shown.
    EnsurePicture();
    TTouchPanelGraphic::SaveState(State);
}

// The base reads its own tags first. Tags here set the fields directly without going through the
// recording setters; ReadInt is given the bounds of each value.
void TTouchPanelImage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelGraphic::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagPicture))
        mPicture.LoadDataString(GetElementTextUtf8(Child));
    else if (NameIs(tag, TagTransparencyMode))
        mTransparencyMode = uint8_t(panelxml::ReadInt(Child, tmNone, tmAlpha));
    else if (NameIs(tag, TagTransparentColour))
        mTransparentColour = panelxml::ReadInt(Child, 0, 0x00FFFFFF);
    else if (NameIs(tag, TagClip))
        mClip = PolygonFromText(GetElementText(Child));
}

void TTouchPanelImage::SetPicture(TGraphicContainer* Value) {
    // Passing the object's own container does nothing. A null Value replaces the picture with an
    // empty container, which clears it.
    if (Value == &mPicture) return;
    TGraphicContainer empty;
    ReplacePicture(Value ? *Value : empty);
}

void TTouchPanelImage::ReplacePicture(const TGraphicContainer& Source) {
    EnsurePicture(); // undo keeps the picture that is replaced
    // Updating before the change and TUndoSuspension around Assign together make the replacement
    // one undo entry for Picture.
    Updating("Picture");
    {
        TUndoSuspension suspension;
        mPicture.Assign(&Source);
    }
    Updated();
}

void TTouchPanelImage::ReplacePicture(const QImage& Graphic, TGraphicClass GraphicClass) {
    // Wraps the image in a temporary container so that both overloads share one path.
    TGraphicContainer picture;
    picture.SetGraphic(Graphic, GraphicClass);
    ReplacePicture(picture);
}

QImage TTouchPanelImage::GetGraphic() const {
    // A text image renders its pending picture before the graphic is read.
    EnsurePicture();
    return mPicture.GetGraphic();
}

void TTouchPanelImage::SetGraphic(const QImage& Graphic, TGraphicClass GraphicClass) {
    ReplacePicture(Graphic, GraphicClass);
}

int TTouchPanelImage::GetWidth() const {
    EnsurePicture();
    // Reports 0 when no graphic is assigned.
    return mPicture.GraphicAssigned() ? mPicture.GetWidth() : 0;
}

int TTouchPanelImage::GetHeight() const {
    EnsurePicture();
    return mPicture.GraphicAssigned() ? mPicture.GetHeight() : 0;
}

// Works on an ARGB32 copy, so the stored picture is never changed by rendering.
QImage TTouchPanelImage::Render() const {
    EnsurePicture();
    const QImage graphic = mPicture.GetGraphic();
    if (graphic.isNull()) return {};
    QImage img = graphic.convertToFormat(QImage::Format_ARGB32);
    // The key is compared in RGB565, so any pixel whose RGB565 value equals the key's becomes
    // transparent.
    const uint16_t key = ColorToRGB565(mTransparentColour);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Mode tmNone forces every pixel opaque, and tmTransparentColour makes key pixels
            // fully transparent and the rest opaque. In tmAlpha the picture's own alpha is kept.
            if (mTransparencyMode == tmNone)
                line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255);
            else if (mTransparencyMode == tmTransparentColour)
                line[x] = ColorToRGB565(QRgbToColor(line[x])) == key
                              ? qRgba(0, 0, 0, 0)
                              : qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255);
        }
    }
    // The region is empty when the polygon has fewer than 3 vertices, and then nothing is clipped.
    // Otherwise pixels outside the region end up transparent.
    const QRegion clip = GetClippingRegion();
    if (!clip.isEmpty()) {
        QImage clipped(img.size(), QImage::Format_ARGB32);
        clipped.fill(Qt::transparent);
        QPainter p(&clipped);
        p.setClipRegion(clip);
        p.drawImage(0, 0, img);
        p.end();
        img = clipped;
    }
    return img;
}

void TTouchPanelImage::LoadFromFile(const QString& FileName) {
    TGraphicContainer picture;
    // Loading into a temporary container means a failed read leaves the current picture untouched.
    // Container errors are raised as EInvalidGraphic.
    try {
        picture.LoadFromFile(FileName);
    } catch (const ETavexError& e) {
        throw EInvalidGraphic(e.Message());
    }
    if (picture.GetGraphic().isNull())
        throw EInvalidGraphic(FileName + QStringLiteral(" does not contain a picture."));
    // The container keeps only its encoded bytes before it becomes the picture.
    picture.Dormant();
    ReplacePicture(picture);
}

void TTouchPanelImage::SaveToFile(const QString& FileName) const {
    EnsurePicture();
    mPicture.SaveToFile(FileName);
}

void TTouchPanelImage::ConvertGraphic(TGraphicClass GraphicClass, int Quality) {
    EnsurePicture();
    const QImage graphic = mPicture.GetGraphic();
    if (graphic.isNull()) return;
    // Any class other than gcJPEG or gcBitmap is encoded as PNG, and the next line records that
    // choice.
    const char* format = GraphicClass == gcJPEG ? "JPEG" : GraphicClass == gcBitmap ? "BMP" : "PNG";
    if (GraphicClass != gcJPEG && GraphicClass != gcBitmap) GraphicClass = gcPNG;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A Quality of 0 or less selects the writer's default (-1), and values above 100 are clamped
    // to 100.
    if (GraphicClass == gcJPEG) writer.setQuality(Quality > 0 ? std::clamp(Quality, 1, 100) : -1);
    // The image is converted to RGB32 first because JPEG stores no alpha.
    const QImage source = GraphicClass == gcJPEG ? graphic.convertToFormat(QImage::Format_RGB32) : graphic;
    if (!writer.write(source)) throw EInvalidGraphic(QStringLiteral("Cannot convert the picture: ") + writer.errorString());
    TGraphicContainer picture;
    // The container is built from the newly encoded bytes, so it holds the new encoding rather
    // than only the decoded image.
    picture.LoadFromBytes(GraphicClass, bytes);
    ReplacePicture(picture);
}

void TTouchPanelImage::Dormant() {
    mPicture.Dormant();
}

void TTouchPanelImage::SetTransparencyMode(int Value) {
    // Out-of-range values are clamped to a valid mode. Example: 5 becomes tmAlpha and -1 becomes
    // tmNone.
    SetRecorded(mTransparencyMode, uint8_t(std::clamp(Value, 0, 2)), "TransparencyMode");
}

QList<int> TTouchPanelImage::AvailableTransparencyModes() const {
    EnsurePicture();
    QList<int> modes{tmNone, tmTransparentColour};
    const QImage graphic = mPicture.GetGraphic();
    // Alpha blending is offered only for a picture that carries an alpha channel.
    if (!graphic.isNull() && graphic.hasAlphaChannel()) modes << tmAlpha;
    return modes;
}

QImage TTouchPanelImage::CreateHelperBitmap(TColor Background) const {
    const QImage rendered = Render();
    // A Background of -1, or an empty picture, returns the render unchanged with its alpha.
    if (Background == -1 || rendered.isNull()) return rendered;
    // Otherwise the render is drawn over an opaque fill, so the result has no transparency.
    QImage result(rendered.size(), QImage::Format_RGB32);
    result.fill(ColorToQRgb(Background));
    QPainter p(&result);
    p.drawImage(0, 0, rendered);
    return result;
}

void TTouchPanelImage::SetClippingPolygonValue(const QPolygon& Value) {
    SetRecorded(mClip, Value, "ClippingPolygon");
}

QRegion TTouchPanelImage::GetClippingRegion() const {
    // Below 3 vertices there is no area, and the empty region means nothing is clipped.
    if (mClip.size() < 3) return {};
    return QRegion(mClip, Qt::OddEvenFill);
}

bool TTouchPanelImage::IsSuitableClippingPolygon(const TPolygon& Polygon) {
    // The vertex limit also keeps the count within the single byte GetData writes for it.
    if (Polygon.size() > MaxClipVertices) return false;
    if (Polygon.size() < 3) return true;
    int direction = 0, changes = 0;
    // Walks the closed outline, including the edge from the last vertex back to the first.
    // Horizontal edges leave the direction unchanged.
    for (int i = 0; i < Polygon.size(); ++i) {
        const int dy = Polygon[(i + 1) % Polygon.size()].y() - Polygon[i].y();
        if (dy > 0 && direction != 1) {
            direction = 1;
            ++changes;
        } else if (dy < 0 && direction != -1) {
            direction = -1;
            ++changes;
        }
    }
    // The walk starts at vertex 0, which may lie inside a rising run, so a y-monotone outline can
    // count 3 changes (rise, fall, rise to the start). A square counts 2, while an outline that
    // rises, falls, rises and falls counts 4 and fails.
    return changes < 4;
}

bool TTouchPanelImage::IsSuitableBackground(ITouchPanelObjectContainer* Container) const {
    // A null container never qualifies, and neither does an image without a picture.
    return Container && HasPicture() && GetWidth() == Container->GetLogicalDisplayWidth() &&
           GetHeight() == Container->GetLogicalDisplayHeight();
}

// Block: width, height (words), transparency mode, transparent colour
// (RGB565), the clipping polygon (count, then x and y words), then the pixels
// row by row as RGB565 words, each followed by its alpha byte in mode 2.

uint8_t TTouchPanelImage::GetObjectTypeID() const {
    // The type ID follows the mode: only alpha blending needs the block with per-pixel alpha.
    return mTransparencyMode == tmAlpha ? otRGBABitmap : otRGBBitmap;
}

int TTouchPanelImage::GetSize() const {
    EnsurePicture();
    const int pixel = mTransparencyMode == tmAlpha ? 3 : 2;
    // The header takes 2+2 bytes for width and height, 1 for the mode, 2 for the RGB565 colour and
    // 1 for the vertex count, plus 4 bytes per vertex. Example: a 10x5 alpha image with 4 vertices
    // needs 8 + 16 + 150 = 174 bytes.
    return 2 + 2 + 1 + 2 + 1 + 4 * int(mClip.size()) + GetWidth() * GetHeight() * pixel;
}

TBinData TTouchPanelImage::GetData() const {
    EnsurePicture();
    TBinData data;
    // The block carries the unrendered picture, with transparency and clip written as parameters
    // for the panel to apply.
    const QImage rendered = mPicture.GetGraphic().convertToFormat(QImage::Format_ARGB32);
    const int w = rendered.isNull() ? 0 : rendered.width(), h = rendered.isNull() ? 0 : rendered.height();
    data.put_word(uint16_t(w));
    data.put_word(uint16_t(h));
    data.put_byte(mTransparencyMode);
    data.put_RGB(mTransparentColour);
    // The vertex count is written as a single byte.
    data.put_byte(uint8_t(mClip.size()));
    for (const QPoint& p : mClip) {
        data.put_word(uint16_t(p.x()));
        data.put_word(uint16_t(p.y()));
    }
    const bool alpha = mTransparencyMode == tmAlpha;
    // The buffer is sized exactly, and each pixel word is written low byte first.
    QByteArray pixels(qsizetype(w) * h * (alpha ? 3 : 2), Qt::Uninitialized);
    char* out = pixels.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint16_t v = ColorToRGB565(QRgbToColor(line[x]));
            *out++ = char(v & 0xFF);
            *out++ = char(v >> 8);
            // The alpha byte follows each pixel only in mode 2, matching the 3-byte pixel in
            // GetSize.
            if (alpha) *out++ = char(qAlpha(line[x]));
        }
    }
    data.put_bytes(pixels.constData(), int(pixels.size()));
    return data;
}

// Reads the fields in the order GetData wrote them.
void TTouchPanelImage::SetData(TBinData& Data) {
    const int w = Data.get_word(), h = Data.get_word();
    const uint8_t mode = Data.get_byte();
    // An invalid mode throws before any property has changed.
    if (mode > tmAlpha) throw EReadError(QStringLiteral("Invalid transparency mode %1 in an image block").arg(mode));
    const TColor key = Data.get_RGB();
    const int vertices = Data.get_byte();
    QPolygon clip;
    for (int i = 0; i < vertices; ++i) {
        const int x = Data.get_word();
        clip << QPoint(x, Data.get_word());
    }
    const int pixel = mode == tmAlpha ? 3 : 2;
    // The remaining length is checked before decoding, so a truncated block throws and leaves the
    // image unchanged.
    if (Data.GetSize() - Data.Position() < w * h * pixel)
        throw EReadError(QStringLiteral("An image block ends inside its pixels"));
    QImage img;
    // A zero width or height leaves img null, and the picture is then cleared.
    if (w > 0 && h > 0) {
        img = QImage(w, h, mode == tmAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const uint16_t v = Data.get_word();
                const int alpha = mode == tmAlpha ? Data.get_byte() : 255;
                line[x] = ColorToQRgb(RGB565ToColor(v), alpha);
            }
        }
    }
    // All four properties change inside one update scope, and the decoded pixels are kept as a PNG
    // picture.
    TUpdateScope scope(this);
    ReplacePicture(img, gcPNG);
    SetTransparencyMode(mode);
    SetTransparentColour(key);
    SetClippingPolygonValue(clip);
}

// ---- TTouchPanelTextImage ----

TTouchPanelTextImage::TTouchPanelTextImage(TZDMObject* Owner) : TTouchPanelImage(Owner) {
    TInsertionContent content; // a new object's defaults are no change
    // A text image defaults to alpha blending for its transparent background.
    SetTransparencyMode(tmAlpha);
}

void TTouchPanelTextImage::AssignTo(QObject* Dest) const {
    auto* d = qobject_cast<TTouchPanelTextImage*>(Dest);
    // A destination that is not a text image receives only the plain image properties.
    if (!d || d == this) {
        TTouchPanelImage::AssignTo(Dest);
        return;
    }
    // The scope spans the base copy and the text properties alike.
    TUpdateScope scope(d);
    TTouchPanelImage::AssignTo(Dest);
    d->SetText(mText);
    d->SetFont(mFont);
    d->SetFontColour(mFontColour);
    d->SetWidthEnlargement(mWidthEnlargement);
    d->SetHeightEnlargement(mHeightEnlargement);
    d->SetAlignment(mAlignment);
    d->SetStoredPicture(mStoredPicture);
}

void TTouchPanelTextImage::Save(pugi::xml_node Element) const {
    // The type attribute is set before the base writes its elements.
    SetXMLAttribute(Element, AttrType, "text");
    TTouchPanelImage::Save(Element);
    AddXMLTextElement(Element, TagText, mText);
    AddXMLTextElement(Element, TagTextFont, mFont.toString());
    AddXMLTextElement(Element, TagFontColour, mFontColour);
    AddXMLTextElement(Element, TagWidthEnlargement, mWidthEnlargement);
    AddXMLTextElement(Element, TagHeightEnlargement, mHeightEnlargement);
    AddXMLTextElement(Element, TagAlignment, (long long)mAlignment);
    // The element is written only when the flag is true. Load resets the flag first, so a missing
    // element reads as false.
    if (mStoredPicture) AddXMLTextElement(Element, TagStoredPicture, YesNoString[1]);
}

void TTouchPanelTextImage::Load(pugi::xml_node Element, TGUIDReferences& References) {
    mStoredPicture = false; // only the element says it is
    TTouchPanelImage::Load(Element, References);
    // The picture is not stored: it is rendered from the text again when it
    // is first needed (a gallery loads many text images it never shows).
    // A stored picture was read with the element and is shown as it is.
    mPictureStale = !mStoredPicture;
}

void TTouchPanelTextImage::EnsurePicture() const {
    // The flag is cleared first, so the text is rendered once per load.
    if (!mPictureStale) return;
    mPictureStale = false;
    // Filling the cache is no change of the image.
    PictureField()->SetGraphic(RenderText(), gcPNG);
}

void TTouchPanelTextImage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelImage::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagText))
        mText = GetElementText(Child);
    else if (NameIs(tag, TagTextFont))
        ApplyFontText(mFont, GetElementText(Child));
    else if (NameIs(tag, TagFontColour))
        mFontColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagWidthEnlargement))
        mWidthEnlargement = panelxml::ReadInt(Child, 0, MaxWidthEnlargement);
    else if (NameIs(tag, TagHeightEnlargement))
        mHeightEnlargement = panelxml::ReadInt(Child, 0, MaxHeightEnlargement);
    else if (NameIs(tag, TagAlignment))
        mAlignment = uint(panelxml::ReadInt(Child, 0, int(textalign::VerticalCenter * 2 - 1)));
    else if (NameIs(tag, TagStoredPicture))
        mStoredPicture = panelxml::ReadBool(Child);
}

void TTouchPanelTextImage::SetWidthEnlargement(int Value) {
    // The value is clamped. Example: 300 becomes 240 and -4 becomes 0.
    SetRecorded(mWidthEnlargement, std::clamp(Value, 0, MaxWidthEnlargement), "WidthEnlargement");
}

void TTouchPanelTextImage::SetHeightEnlargement(int Value) {
    SetRecorded(mHeightEnlargement, std::clamp(Value, 0, MaxHeightEnlargement), "HeightEnlargement");
}

QSize TTouchPanelTextImage::TextSize() const {
    // Empty text measures 0x0, which makes RenderText return a null image.
    if (mText.isEmpty()) return {0, 0};
    return QFontMetrics(mFont).size(0, mText);
}

QImage TTouchPanelTextImage::RenderText() const {
    const QSize text = TextSize();
    if (text.isEmpty()) return {};
    // The enlargements add extra pixels to the measured text size, and the alignment below places
    // the text within that space.
    const QSize size(text.width() + mWidthEnlargement, text.height() + mHeightEnlargement);
    // Painting happens on a premultiplied image, and the result is converted back to ARGB32 so the
    // picture is stored unpremultiplied.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    int flags = 0;
    // Right wins over Center, and Center over the default left. The Left and Top bits are never
    // tested because they are the defaults. Example: the default Center|VerticalCenter becomes
    // AlignHCenter|AlignVCenter.
    flags |= (mAlignment & textalign::Right)    ? Qt::AlignRight
             : (mAlignment & textalign::Center) ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
    flags |= (mAlignment & textalign::Bottom)           ? Qt::AlignBottom
             : (mAlignment & textalign::VerticalCenter) ? Qt::AlignVCenter
                                                        : Qt::AlignTop;
    QPainter p(&img);
    p.setFont(mFont);
    p.setPen(QColor::fromRgb(ColorToQRgb(mFontColour)));
    p.drawText(QRect(QPoint(0, 0), size), flags, mText);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

void TTouchPanelTextImage::GenerateImage() {
    TUpdateScope scope(this);
    // The stale flag must be cleared before ReplacePicture, because that method calls
    // EnsurePicture first, which would otherwise render and store the old picture again.
    mPictureStale = false;
    ReplacePicture(RenderText(), gcPNG);
    // A freshly rendered picture follows the text again, so it is no longer stored.
    SetStoredPicture(false);
}

void TTouchPanelTextImage::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    TTouchPanelImage::SetData(Data);
    // The block carries pixels but no text, so the picture must stay as read.
    SetStoredPicture(true);
}

// ---- TTouchPanelGraphicArray ----

TTouchPanelGraphicArray::TTouchPanelGraphicArray(TZDMObject* Owner)
    : TTouchPanelGraphic(Owner), mImages(false, this) {}

void TTouchPanelGraphicArray::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelGraphic::ForEachChildList(Visit);
    // The referred images are included in the model's walks over child lists.
    Visit(const_cast<TZDMObjectList*>(&mImages));
}

void TTouchPanelGraphicArray::AssignTo(QObject* Dest) const {
    TTouchPanelGraphic::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelGraphicArray*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetOrientation(mOrientation);
    d->SetSeparation(mSeparation);
    d->SetCenterImages(mCenterImages);
    while (d->GetImageCount() > 0) d->RemoveImage(d->GetImageCount() - 1);
    for (int i = 0; i < GetImageCount(); ++i)
        if (auto* image = d->GetLocalCopyAs(GetImage(i))) d->AddImage(image);
}

void TTouchPanelGraphicArray::Save(pugi::xml_node Element) const {
    TTouchPanelGraphic::Save(Element);
    AddXMLTextElement(Element, TagOrientation, int(mOrientation));
    AddXMLTextElement(Element, TagSeparation, mSeparation);
    AddXMLTextElement(Element, TagCenterImages, YesNoString[mCenterImages]);
    // Images are saved in order as GUID strings, and null entries are skipped.
    for (int i = 0; i < GetImageCount(); ++i)
        if (TTouchPanelGraphic* image = GetImage(i)) AddXMLTextElement(Element, TagImage, image->GetGUIDString());
}

void TTouchPanelGraphicArray::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelGraphic::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagOrientation))
        mOrientation = TOrientation(panelxml::ReadInt(Child, Horizontal, Vertical));
    else if (NameIs(tag, TagSeparation))
        mSeparation = panelxml::ReadInt(Child, MinSeparation, MaxSeparation);
    else if (NameIs(tag, TagCenterImages))
        mCenterImages = IsYes(GetElementTextUtf8(Child));
    else if (NameIs(tag, TagImage))
        AddReference(References, GetElementTextUtf8(Child), 0);
}

void TTouchPanelGraphicArray::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelGraphic::SetReference(Object, Index);
    // References resolve in the order they were read: the images' order.
    if (auto* image = qobject_cast<TTouchPanelGraphic*>(Object); image && image != this) mImages.Add(image);
}

void TTouchPanelGraphicArray::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelGraphic::ReplaceReferencedObject(Original, New);
    auto* replacement = qobject_cast<TTouchPanelGraphic*>(New);
    // Walking backwards keeps the unvisited indices valid after a Delete. Each occurrence of
    // Original is replaced in place, or only removed when New is not a graphic or is this array.
    for (int i = mImages.Count() - 1; i >= 0; --i) {
        if (mImages.Get(i) != Original) continue;
        TUpdateScope scope(this);
        mImages.Delete(i);
        if (replacement && replacement != this) mImages.Insert(i, replacement);
    }
}

void TTouchPanelGraphicArray::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                   TTreeList* TreeList, int& Count) const {
    TTouchPanelGraphic::CountChildReferences(aObject, Visited, TreeList, Count);
    for (int i = 0; i < GetImageCount(); ++i)
        CountLink(GetImage(i), aObject, Visited, TreeList, Count);
}

void TTouchPanelGraphicArray::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelGraphic::LoadReferencedChildObjects(List);
    for (int i = 0; i < GetImageCount(); ++i)
        LoadLink(GetImage(i), List);
}

void TTouchPanelGraphicArray::AddImage(TTouchPanelGraphic* Image) {
    InsertImage(GetImageCount(), Image);
}

void TTouchPanelGraphicArray::InsertImage(int Index, TTouchPanelGraphic* Image) {
    // Null and the array itself are rejected. The index is clamped: -3 inserts at the front and a
    // too-large index appends.
    if (!Image || Image == this) return;
    TUpdateScope scope(this);
    mImages.Insert(std::clamp(Index, 0, GetImageCount()), Image);
}

void TTouchPanelGraphicArray::RemoveImage(int Index) {
    TUpdateScope scope(this);
    mImages.Delete(Index);
}

void TTouchPanelGraphicArray::SetSeparation(int Value) {
    // The range is that of the signed byte the binary block stores.
    SetRecorded(mSeparation, std::clamp(Value, MinSeparation, MaxSeparation), "Separation");
}

int TTouchPanelGraphicArray::GetWidth() const {
    int along = 0, across = 0, n = 0;
    for (int i = 0; i < GetImageCount(); ++i) {
        const TTouchPanelGraphic* image = GetImage(i);
        if (!image) continue;
        along += image->GetWidth();
        across = std::max(across, image->GetWidth());
        ++n;
    }
    if (mOrientation == Vertical) return across;
    // Null entries are skipped. The extents add up with separations between neighbours only, and a
    // negative separation overlaps them, never going below 0. Example: widths 10, 20, 30 with
    // separation -5 give 60 - 10 = 50.
    return n ? std::max(0, along + mSeparation * (n - 1)) : 0;
}

int TTouchPanelGraphicArray::GetHeight() const {
    int along = 0, across = 0, n = 0;
    for (int i = 0; i < GetImageCount(); ++i) {
        const TTouchPanelGraphic* image = GetImage(i);
        if (!image) continue;
        along += image->GetHeight();
        across = std::max(across, image->GetHeight());
        ++n;
    }
    // Horizontally the height is that of the tallest image; vertically the heights are summed like
    // the widths.
    if (mOrientation == Horizontal) return across;
    return n ? std::max(0, along + mSeparation * (n - 1)) : 0;
}

QPoint TTouchPanelGraphicArray::ImagePosition(int Index) const {
    int along = 0;
    // Each preceding image adds its extent along the axis plus one separation.
    for (int i = 0; i < Index && i < GetImageCount(); ++i) {
        const TTouchPanelGraphic* image = GetImage(i);
        along += (mOrientation == Horizontal ? image->GetWidth() : image->GetHeight()) + mSeparation;
    }
    const TTouchPanelGraphic* image = GetImage(Index);
    int across = 0;
    // Centering uses half the spare space across the axis. Example: a 10-pixel-high image in a
    // 30-pixel-high row lies at y = 10.
    if (mCenterImages && image)
        across = mOrientation == Horizontal ? (GetHeight() - image->GetHeight()) / 2
                                            : (GetWidth() - image->GetWidth()) / 2;
    return mOrientation == Horizontal ? QPoint(along, across) : QPoint(across, along);
}

void TTouchPanelGraphicArray::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    for (int i = 0; i < GetImageCount(); ++i) {
        const QPoint at = ImagePosition(i);
        // Each graphic draws at the array origin plus its computed offset.
        GetImage(i)->Draw(Painter, X + at.x(), Y + at.y(), Designer);
    }
}

QImage TTouchPanelGraphicArray::Render() const {
    // An array with no extent renders as a null image.
    if (GetWidth() <= 0 || GetHeight() <= 0) return {};
    QImage img(GetWidth(), GetHeight(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The array is drawn at the origin as the panel shows it, not as the designer does.
    Draw(p, 0, 0, false);
    p.end();
    return img;
}

// Block: orientation, separation (signed byte), centre flag, count, the
// images' object IDs.

int TTouchPanelGraphicArray::GetSize() const {
    // Four header bytes, then two bytes for each image's ID.
    return 4 + 2 * GetImageCount();
}

TBinData TTouchPanelGraphicArray::GetData() const {
    TBinData data;
    data.put_byte(mOrientation);
    // The separation is stored as a signed byte. Example: -1 is written as 0xFF.
    data.put_byte(uint8_t(int8_t(mSeparation)));
    data.put_byte(mCenterImages ? 1 : 0);
    data.put_byte(uint8_t(GetImageCount()));
    for (int i = 0; i < GetImageCount(); ++i) data.put_object(GetImage(i));
    return data;
}

void TTouchPanelGraphicArray::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    // Any orientation byte other than Vertical reads as Horizontal.
    SetOrientation(Data.get_byte() == Vertical ? Vertical : Horizontal);
    SetSeparation(int8_t(Data.get_byte()));
    SetCenterImages(Data.get_byte() != 0);
    while (GetImageCount() > 0) RemoveImage(GetImageCount() - 1);
    const int count = Data.get_byte();
    // Only the references are registered here. This method leaves the image list empty, having
    // cleared it above.
    for (int i = 0; i < count; ++i) Data.AddReference(this, i);
}
