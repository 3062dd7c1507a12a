#pragma once
// Pictures of the panel model: the graphic base (size, drawing, brightness),
// the image on a graphic container (files, conversions, transparency,
// clipping polygon, its RGB565 download block), the text image that renders
// itself from a text and a font, and the image array that lays out several
// graphics in a row or a column. Pictures are QImages, never QPixmaps, so a
// gallery loader thread can build them. Objects of these classes live on the
// GUI thread once their document or gallery is loaded.
#include "model/ZDMGraphics.h"
#include "panelkit/BinData.h"
#include "panelkit/TouchPanelObject.h"

#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRegion>

class QPainter;

// A file that holds no picture the panel can take.
TAVEX_DECLARE_ERROR(EInvalidGraphic, ETavexError)

// Brightness of a colour, 0 (black) to 255 (white): the luma of its red,
// green and blue (ITU-R BT.601 weights). Above 128 is a light colour.
int CalcBrightness(TColor Color);

// The clipping polygon of a panel image, in image pixels.
using TPolygon = QList<QPoint>;

class TTouchPanelGraphic : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F0B6A52-9C1E-4D27-8B35-6E1A2C4D5F81}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelGraphic)

public:
    explicit TTouchPanelGraphic(TZDMObject* Owner = nullptr);

    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    // Draws the graphic with its top left corner at (X, Y). Designer: drawn
    // for the designer's surface (hidden parts hinted), else as the panel shows it.
    virtual void Draw(QPainter& Painter, int X, int Y, bool Designer) const;
    // The mean brightness of the graphic's visible pixels, 0-255 (0 when empty).
    virtual int GetBrightness() const;
    // The graphic as an ARGB picture of its size (null when empty).
    virtual QImage Render() const;
};

class TTouchPanelImage : public TTouchPanelGraphic {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{8A4C2E71-5B3D-4F60-9E17-2C5B8D0A6F13}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelImage)
    Q_PROPERTY(TGraphicContainer* Picture READ PictureProperty WRITE SetPicture)
    Q_PROPERTY(int TransparencyMode READ GetTransparencyMode WRITE SetTransparencyMode)
    Q_PROPERTY(int TransparentColour READ GetTransparentColour WRITE SetTransparentColour)
    Q_PROPERTY(QPolygon ClippingPolygon READ GetClippingPolygonValue WRITE SetClippingPolygonValue)

public:
    // 0 opaque, 1 one transparent colour, 2 alpha blending.
    enum TTransparencyMode : uint8_t { tmNone, tmTransparentColour, tmAlpha };
    static constexpr int MaxClipVertices = 10;

    explicit TTouchPanelImage(TZDMObject* Owner = nullptr);
    ~TTouchPanelImage() override;

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    // A snapshot holds the picture as it is used (a text image renders it first).
    void SaveState(TObjectSnapshot& State) const override;

    TGraphicContainer* GetPicture() const {
        EnsurePicture();
        return &mPicture;
    }
    // Takes a copy of Value's picture (null: no picture); one undo entry.
    void SetPicture(TGraphicContainer* Value);
    // The live picture (decoded when needed; null when there is none).
    QImage GetGraphic() const;
    void SetGraphic(const QImage& Graphic, TGraphicClass GraphicClass = gcPNG);
    bool HasPicture() const {
        EnsurePicture();
        return mPicture.GraphicAssigned();
    }

    int GetWidth() const override;
    int GetHeight() const override;
    // The picture with its transparency and clipping applied.
    QImage Render() const override;

    // Reads a BMP, PNG, JPEG or GIF file. A file without a picture raises
    // EInvalidGraphic and changes nothing.
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName) const;
    // Re-encodes the picture as GraphicClass (gcBitmap, gcPNG, gcJPEG);
    // Quality is the JPEG quality 1-100, 0 for the default.
    void ConvertGraphic(TGraphicClass GraphicClass, int Quality);
    // Keeps only the encoded bytes (galleries release decoded pictures).
    void Dormant();

    int GetTransparencyMode() const { return mTransparencyMode; }
    void SetTransparencyMode(int Value);
    // Modes the picture can use: 0 and 1 always, 2 when it has an alpha channel.
    QList<int> AvailableTransparencyModes() const;
    TColor GetTransparentColour() const { return mTransparentColour; }
    void SetTransparentColour(TColor Value) { SetRecorded(mTransparentColour, Value & 0x00FFFFFF, "TransparentColour"); }

    // The picture drawn over Background (a colour), or, with -1, with its
    // transparency as an alpha channel.
    QImage CreateHelperBitmap(TColor Background) const;

    TPolygon GetClippingPolygon() const { return TPolygon(mClip.begin(), mClip.end()); }
    void SetClippingPolygon(const TPolygon& Value) { SetClippingPolygonValue(QPolygon(Value)); }
    QPolygon GetClippingPolygonValue() const { return mClip; }
    void SetClippingPolygonValue(const QPolygon& Value);
    // The region inside the polygon (empty without one: nothing is clipped).
    QRegion GetClippingRegion() const;
    // At most MaxClipVertices vertices, and monotone in y (the outline turns
    // between rising and falling at most twice): the panel fills such
    // polygons line by line. Fewer than 3 vertices always pass.
    static bool IsSuitableClippingPolygon(const TPolygon& Polygon);

    // A picture of exactly the container's logical display size.
    bool IsSuitableBackground(ITouchPanelObjectContainer* Container) const;

    uint8_t GetObjectTypeID() const override;
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

protected:
    // The container as it stands, for the model's walks over owned objects
    // (a loader handing its objects to another thread reads it for thousands
    // of pictures): a text image's picture is not rendered for them. Use
    // GetPicture for the picture itself; snapshots go through SaveState.
    TGraphicContainer* PictureProperty() const { return &mPicture; }
    // Stores a new picture after one undo entry for Picture.
    void ReplacePicture(const QImage& Graphic, TGraphicClass GraphicClass);
    void ReplacePicture(const TGraphicContainer& Source);
    // Pictures made on demand (text images) are made here before any use.
    virtual void EnsurePicture() const {}
    // Whether Save writes the picture (a text image renders its own).
    virtual bool SavesPicture() const { return true; }
    TGraphicContainer* PictureField() const { return &mPicture; }

private:
    // Part of the image (one allocation less per picture); its accessors
    // hand it out from const methods as the cache it partly is.
    mutable TGraphicContainer mPicture;
    uint8_t mTransparencyMode = tmNone;
    TColor mTransparentColour = 0xFFFFFF;
    QPolygon mClip;
};

// Alignment of a text image's text (the desktop platform's text-format flags).
namespace textalign {
inline constexpr uint32_t Bottom = 1u << 0;
inline constexpr uint32_t Center = 1u << 2;
inline constexpr uint32_t Left = 1u << 8;
inline constexpr uint32_t Right = 1u << 12;
inline constexpr uint32_t Top = 1u << 15;
inline constexpr uint32_t VerticalCenter = 1u << 16;
} // namespace textalign

class TTouchPanelTextImage : public TTouchPanelImage {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C51E7B93-2A6D-4F08-8D4E-9B3A1C7E5D26}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelTextImage)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QFont Font READ GetFont WRITE SetFont)
    Q_PROPERTY(int FontColour READ GetFontColour WRITE SetFontColour)
    Q_PROPERTY(int WidthEnlargement READ GetWidthEnlargement WRITE SetWidthEnlargement)
    Q_PROPERTY(int HeightEnlargement READ GetHeightEnlargement WRITE SetHeightEnlargement)
    Q_PROPERTY(uint Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(bool StoredPicture READ GetStoredPicture WRITE SetStoredPicture)

public:
    static constexpr int MaxWidthEnlargement = 240;
    static constexpr int MaxHeightEnlargement = 320;

    explicit TTouchPanelTextImage(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void Load(pugi::xml_node Element, TGUIDReferences& References) override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    QString GetText() const { return mText; }
    void SetText(const QString& Value) { SetRecorded(mText, Value, "Text"); }
    QFont GetFont() const { return mFont; }
    void SetFont(const QFont& Value) { SetRecorded(mFont, Value, "Font"); }
    TColor GetFontColour() const { return mFontColour; }
    void SetFontColour(TColor Value) { SetRecorded(mFontColour, Value, "FontColour"); }
    int GetWidthEnlargement() const { return mWidthEnlargement; }
    void SetWidthEnlargement(int Value);
    int GetHeightEnlargement() const { return mHeightEnlargement; }
    void SetHeightEnlargement(int Value);
    uint GetAlignment() const { return mAlignment; }
    void SetAlignment(uint Value) { SetRecorded(mAlignment, Value, "Alignment"); }

    // The picture is kept as it stands instead of being rendered from the
    // text: a text image read from a panel, whose block carries its pixels
    // but not its text, font or colour. Such an image saves its picture and
    // shows it after a reload; rendering the text (GenerateImage) ends it.
    bool GetStoredPicture() const { return mStoredPicture; }
    void SetStoredPicture(bool Value) { SetRecorded(mStoredPicture, Value, "StoredPicture"); }

    // The size the text takes in the font, lines included.
    QSize TextSize() const;
    // Renders the text into the picture: text size plus the enlargements,
    // transparent background, the text placed by the alignment.
    void GenerateImage();

    // The block holds the rendered pixels only: they become the stored picture.
    void SetData(TBinData& Data) override;

protected:
    // A loaded text image renders its picture when it is first needed,
    // unless its picture is stored.
    void EnsurePicture() const override;
    bool SavesPicture() const override { return mStoredPicture; }

private:
    QImage RenderText() const;

    mutable bool mPictureStale = false;
    bool mStoredPicture = false;
    QString mText;
    QFont mFont;
    TColor mFontColour = 0;
    int mWidthEnlargement = 0;
    int mHeightEnlargement = 0;
    uint mAlignment = textalign::Center | textalign::VerticalCenter;
};

class TTouchPanelGraphicArray : public TTouchPanelGraphic {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{E92D4A17-6C3B-4E85-A0F2-5D1B8C3E7A49}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelGraphicArray)
    Q_PROPERTY(TOrientation Orientation READ GetOrientation WRITE SetOrientation)
    Q_PROPERTY(int Separation READ GetSeparation WRITE SetSeparation)
    Q_PROPERTY(bool CenterImages READ GetCenterImages WRITE SetCenterImages)

public:
    enum TOrientation : uint8_t { Horizontal, Vertical };
    Q_ENUM(TOrientation)
    static constexpr int MinSeparation = -128;
    static constexpr int MaxSeparation = 127;

    explicit TTouchPanelGraphicArray(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;

    // The graphics of the array, in order (images of the same document).
    int GetImageCount() const { return mImages.Count(); }
    TTouchPanelGraphic* GetImage(int Index) const { return mImages.GetAs<TTouchPanelGraphic>(Index); }
    void AddImage(TTouchPanelGraphic* Image);
    void InsertImage(int Index, TTouchPanelGraphic* Image);
    void RemoveImage(int Index);

    TOrientation GetOrientation() const { return mOrientation; }
    void SetOrientation(TOrientation Value) { SetRecorded(mOrientation, Value, "Orientation"); }
    int GetSeparation() const { return mSeparation; }
    void SetSeparation(int Value);
    bool GetCenterImages() const { return mCenterImages; }
    void SetCenterImages(bool Value) { SetRecorded(mCenterImages, Value, "CenterImages"); }

    int GetWidth() const override;
    int GetHeight() const override;
    // Where graphic Index lies in the array.
    QPoint ImagePosition(int Index) const;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    QImage Render() const override;

    uint8_t GetObjectTypeID() const override { return panelformat::otBitmapArray; }
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    TZDMObjectList mImages; // referred, not owned
    TOrientation mOrientation = Horizontal;
    int mSeparation = 0;
    bool mCenterImages = false;
};
