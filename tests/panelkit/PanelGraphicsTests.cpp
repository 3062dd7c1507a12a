// Panel pictures: files in the four formats, refused files, text images,
// image arrays, transparency and clipping, and the colour keypad's file and
// blocks with every resource class.
#include "tests/panelkit/PanelFixture.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Returns an empty array when the file cannot be opened, so a missing golden file shows up as a
// byte mismatch in the comparison rather than as an error of its own.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the failure is still
// recorded, but the calling test goes on and later fails when it reads the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A GIF of one colour: a two-entry colour table and LZW data that clears the
// table before every pixel, so every code is 3 bits wide. Qt reads GIF but
// cannot write it.
QByteArray SolidGif(int width, int height, QRgb colour) {
    QByteArray gif("GIF89a");
    auto word = [&gif](int v) {
        gif.append(char(v & 0xFF));
        gif.append(char((v >> 8) & 0xFF));
    };
    word(width);
    word(height);
    gif.append(char(0x80)); // global colour table of 2 entries
    // Background colour index 0 and pixel aspect ratio 0 follow the screen descriptor.
    gif.append(char(0));
    gif.append(char(0));
    gif.append(char(qRed(colour)));
    gif.append(char(qGreen(colour)));
    gif.append(char(qBlue(colour)));
    // Entry 1 of the table is black and is never used, since every pixel is written as index 0.
    gif.append(3, char(0));
    // Image separator, then the frame's left, top, width and height; the zero after them means no
    // local colour table and no interlacing.
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append(char(0));
    // With code size 2 the clear code is 4 and the end code is 5, and codes start 3 bits wide.
    gif.append(char(2)); // minimum code size
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        // Codes are packed least significant bit first; at most 7 bits are left over before a put,
        // so at most 10 are pending and 32 bits are always enough.
        bits |= uint32_t(code) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        put(4); // clear
        put(0);
    }
    put(5); // end
    if (count > 0) data.append(char(bits & 0xFF));
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(';');
    return gif;
}

// The bytes Qt's writer produced for format; if saving fails the array stays empty.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

const QString GoldenFile = QStringLiteral(TAVEX_PANEL_TEST_DATA "/pnc_resources.keycfg");

class PanelGraphics : public PanelFixture {};
class PanelGraphicsFiles : public PanelFixture {};

} // namespace

// Each case writes a 9x5 solid file in its format and loads it into a new image of the same panel,
// so every case also checks that an earlier image does not affect the next.
TEST_F(PanelGraphics, PicturesInFourFormatsLoadWithTheirSizeAndBrightness) {
    QTemporaryDir dir;
    struct Case {
        const char* file;
        QRgb colour;
        int brightness;
    };
    const Case cases[] = {
        {"white.bmp", qRgb(255, 255, 255), 255}, {"black.bmp", qRgb(0, 0, 0), 0},
        {"white.png", qRgb(255, 255, 255), 255}, {"black.png", qRgb(0, 0, 0), 0},
        {"white.jpg", qRgb(255, 255, 255), 255}, {"black.jpeg", qRgb(0, 0, 0), 0},
        {"white.gif", qRgb(255, 255, 255), 255}, {"black.gif", qRgb(0, 0, 0), 0},
    };
    TPNC_2_8 panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // Converted to RGB32 so the BMP, PNG and JPEG writers get opaque pixels with no alpha
        // channel.
        const QImage picture = SolidImage(9, 5, c.colour).convertToFormat(QImage::Format_RGB32);
        const QString suffix = QFileInfo(path).suffix();
        // The suffix picks the encoder: "jpg" and "jpeg" both fall through to JPEG, and GIF uses
        // the hand-built file because Qt cannot write it.
        WriteFile(path, suffix == QLatin1String("gif") ? SolidGif(9, 5, c.colour)
                        : suffix == QLatin1String("bmp") ? Encoded(picture, "BMP")
                        : suffix == QLatin1String("png") ? Encoded(picture, "PNG")
                                                         : Encoded(picture, "JPEG"));
        TTouchPanelImage* image = panel.AddNewImage();
        image->LoadFromFile(path);
        EXPECT_TRUE(image->HasPicture());
        EXPECT_EQ(image->GetWidth(), 9);
        EXPECT_EQ(image->GetHeight(), 5);
        EXPECT_NEAR(image->GetBrightness(), c.brightness, 2);
        EXPECT_EQ(image->GetBrightness() > 128, c.brightness > 128);
    }
}

TEST_F(PanelGraphics, AFileWithoutAPictureIsRefusedAndTheImageKeepsItsPicture) {
    QTemporaryDir dir;
    TPNC_2_8 panel;
    TTouchPanelImage* image = panel.AddNewImage();
    image->SetGraphic(SolidImage(4, 3, qRgb(10, 20, 30)));
    // The block before any attempt, so each refused load can be shown to leave the stored bytes as
    // they were.
    const QByteArray before = image->GetData().Bytes();
    struct Case {
        const char* file;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"text.png", "this is not a picture"},
        {"cut.png", Encoded(SolidImage(20, 20, qRgb(1, 2, 3)), "PNG").left(30)},
        {"empty.bmp", QByteArray()},
        {"missing.gif", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // missing.gif is never written, so its case loads a path that does not exist.
        if (QLatin1String(c.file) != QLatin1String("missing.gif")) WriteFile(path, c.bytes);
        // The undo list is emptied before each attempt, so Count() afterwards holds only what that
        // one failed load recorded.
        Undo->Empty();
        EXPECT_THROW(image->LoadFromFile(path), EInvalidGraphic);
        EXPECT_EQ(image->GetWidth(), 4);
        EXPECT_EQ(image->GetData().Bytes(), before);
        EXPECT_EQ(Undo->Count(), 0) << "a refused file records nothing";
    }
}

TEST_F(PanelGraphics, ATextImageIsItsTextsSizePlusTheEnlargements) {
    TPNC_2_8 panel;
    TTouchPanelTextImage* text = panel.AddNewTextImage();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    struct Case {
        QString text;
        int width, height;
    };
    // Worked: for "Wide" the enlargements 400 and 500 are expected to add only 240 and 320 to the
    // text's width and height.
    const Case cases[] = {{QStringLiteral("Hello"), 0, 0},
                          {QStringLiteral("Two\nlines"), 10, 6},
                          {QStringLiteral("Wide"), 400, 500}}; // clamped to 240, 320
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        text->SetFont(font);
        text->SetText(c.text);
        text->SetWidthEnlargement(c.width);
        text->SetHeightEnlargement(c.height);
        text->GenerateImage();
        // QFontMetrics::size with no flags gives the bounding size of all lines, so "Two\nlines"
        // counts both lines in its height.
        const QSize textSize = QFontMetrics(font).size(0, c.text);
        EXPECT_EQ(text->GetWidth(), textSize.width() + std::min(c.width, 240));
        EXPECT_EQ(text->GetHeight(), textSize.height() + std::min(c.height, 320));
        EXPECT_GT(textSize.width(), 0);
    }
    // The text is drawn in its colour on a transparent ground.
    text->SetFontColour(0x00FFFFFF);
    // Enlargements back to zero so the image is the drawn text alone when its brightness is
    // checked.
    text->SetWidthEnlargement(0);
    text->SetHeightEnlargement(0);
    text->GenerateImage();
    EXPECT_EQ(text->GetTransparencyMode(), TTouchPanelImage::tmAlpha);
    // On a transparent ground only the text's colour counts, so a light text colour gives a
    // brightness above 128.
    EXPECT_GT(text->GetBrightness(), 128);
}

// Each text image reads its own font, whatever the images before it read: a
// font text applies to the font the image holds (a short text changes only
// the fields it names), as QFont::fromString does.
TEST_F(PanelGraphics, TextImagesReadTheirOwnFontsInAnyOrder) {
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(30);
    big.setBold(true);
    QFont small(QStringLiteral("DejaVu Serif"));
    small.setPointSize(7);
    small.setItalic(true);
    const QString a = big.toString(), b = small.toString(), familyOnly = QStringLiteral("DejaVu Sans Mono");
    // Each inner list is the text_font elements of one image in order; mixing full and family-only
    // texts in different orders checks that the result does not depend on the images loaded
    // before.
    const QList<QStringList> images = {{a}, {b}, {a}, {a}, {b, familyOnly}, {a, familyOnly}, {familyOnly}, {b}};
    for (const QStringList& fonts : images) {
        SCOPED_TRACE(fonts.join(QStringLiteral(" then ")).toStdString());
        QByteArray xml = "<image type=\"text\"><text>Hi</text>";
        for (const QString& f : fonts) xml += "<text_font>" + f.toUtf8() + "</text_font>";
        xml += "</image>";
        pugi::xml_document document;
        ASSERT_TRUE(ParseXMLDocument(document, xml).Ok);
        // A fresh image per case, so any font left over from the previous case would show up as a
        // mismatch.
        TTouchPanelTextImage image;
        // The expected font is built the same way: the new image's default font with each text
        // applied in turn, so a family-only text keeps the size and style set by the text before
        // it in the same image.
        QFont expected = image.GetFont();
        for (const QString& f : fonts) expected.fromString(f);
        TGUIDReferences refs;
        image.Load(document.document_element(), refs);
        EXPECT_EQ(image.GetFont().toString(), expected.toString());
    }
}

TEST_F(PanelGraphics, TransparencyAndClippingDecideWhichPixelsAreDrawn) {
    TPNC_2_8 panel;
    TTouchPanelImage* image = panel.AddNewImage();
    // A solid fill with two marked pixels: (0,0) opaque black and (3,3) black at alpha 100, so
    // each mode can be told apart by one pixel.
    QImage picture = SolidImage(4, 4, qRgb(255, 0, 255));
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(3, 3, qRgba(0, 0, 0, 100));
    image->SetGraphic(picture);
    struct Case {
        int mode;
        QPoint pixel;
        int alpha;
    };
    // Mode 0 draws every pixel, even the half-transparent one; mode 1 hides pixels of the
    // transparent colour only; mode 2 keeps each pixel's own alpha.
    const Case cases[] = {
        {0, {1, 1}, 255}, {0, {3, 3}, 255}, // opaque
        {1, {1, 1}, 0},   {1, {0, 0}, 255}, // the transparent colour is not drawn
        {2, {3, 3}, 100}, {2, {1, 1}, 255}, // alpha
    };
    // The transparent colour is set to the value of the fill, which is why (1,1) disappears in
    // mode 1 while the black (0,0) stays.
    image->SetTransparentColour(0x00FF00FF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        image->SetTransparencyMode(c.mode);
        EXPECT_EQ(qAlpha(image->Render().pixel(c.pixel)), c.alpha);
    }
    EXPECT_EQ(image->AvailableTransparencyModes(), (QList<int>{0, 1, 2}));
    // Over a colour: what is not drawn shows that colour.
    image->SetTransparencyMode(1);
    // In mode 1 the helper bitmap puts the given colour under the picture, so the hidden fill
    // pixel at (1,1) comes out as that colour.
    EXPECT_EQ(image->CreateHelperBitmap(0x0000FF00).pixel(1, 1), qRgb(0, 255, 0));
    // Outside a clipping triangle nothing is drawn.
    image->SetTransparencyMode(0);
    // The triangle's hypotenuse runs from (3,0) to (0,3): (0,0) is inside and (3,3) is outside it.
    image->SetClippingPolygon({{0, 0}, {3, 0}, {0, 3}});
    EXPECT_EQ(qAlpha(image->Render().pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(image->Render().pixel(3, 3)), 0);
}

TEST_F(PanelGraphics, ClippingPolygonsMustBeSmallAndMonotoneInY) {
    struct Case {
        const char* name;
        TPolygon polygon;
        bool suitable;
    };
    // The cases set the limits: an empty polygon or a two-point line is accepted; ten vertices
    // pass and eleven fail; the U shape fails because a row such as y = 4 crosses two separate
    // spans of it.
    const Case cases[] = {
        {"empty", {}, true},
        {"two points", {{0, 0}, {5, 5}}, true},
        {"triangle", {{0, 0}, {10, 0}, {5, 9}}, true},
        {"ten vertices", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {4, 9}}, true},
        {"eleven vertices",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {4, 9}},
         false},
        {"U shape", {{0, 0}, {2, 0}, {2, 8}, {4, 8}, {4, 0}, {6, 0}, {6, 10}, {0, 10}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTouchPanelImage::IsSuitableClippingPolygon(c.polygon), c.suitable);
    }
}

TEST_F(PanelGraphics, ConversionsKeepThePictureAndBackgroundsMatchTheDisplay) {
    TPNC_2_8 panel;
    TTouchPanelImage* image = panel.AddNewImage();
    image->SetGraphic(SolidImage(320, 240, qRgb(250, 250, 250)));
    EXPECT_TRUE(image->IsSuitableBackground(&panel));
    struct Case {
        TGraphicClass graphicClass;
        int quality;
    };
    // JPEG is visited twice, at quality 80 and at quality 0, and every conversion must keep the
    // size and the brightness.
    for (const Case& c : {Case{gcJPEG, 80}, Case{gcBitmap, 0}, Case{gcPNG, 0}, Case{gcJPEG, 0}}) {
        SCOPED_TRACE(int(c.graphicClass));
        // MaintainUndo before each conversion, so each one ends up as its own undo entry.
        MaintainUndo();
        image->ConvertGraphic(c.graphicClass, c.quality);
        EXPECT_EQ(image->GetPicture()->GraphicClass(), c.graphicClass);
        EXPECT_EQ(image->GetWidth(), 320);
        EXPECT_NEAR(image->GetBrightness(), 250, 2);
    }
    MaintainUndo();
    // Only the last conversion, PNG to JPEG at quality 0, is taken back, so the class returns to
    // PNG.
    Undo->Revert(); // one step per conversion
    EXPECT_EQ(image->GetPicture()->GraphicClass(), gcPNG);
    image->SetGraphic(SolidImage(100, 240, qRgb(0, 0, 0)));
    EXPECT_FALSE(image->IsSuitableBackground(&panel));
}

TEST_F(PanelGraphics, AnArrayLaysOutItsImagesAndFollowsTheirDeletion) {
    TPNC_2_8 panel;
    TTouchPanelImage* a = panel.AddNewImage();
    a->SetGraphic(SolidImage(10, 4, qRgb(255, 255, 255)));
    TTouchPanelImage* b = panel.AddNewImage();
    b->SetGraphic(SolidImage(6, 8, qRgb(0, 0, 0)));
    TTouchPanelGraphicArray* array = panel.AddNewGraphicArray(a);
    ASSERT_EQ(array->GetImageCount(), 1);
    EXPECT_EQ(array->GetImage(0), a) << "an array made from a picture holds it";
    array->AddImage(b);
    struct Case {
        TTouchPanelGraphicArray::TOrientation orientation;
        int separation;
        bool centre;
        QSize size;
        QPoint second;
    };
    // Worked with a 10x4 and a 6x8 image: horizontal with no gap gives 10+6 = 16 by 8 with b at x
    // 10; a gap of -3 gives 13 and x 7; vertical with a gap of 2 gives 4+2+8 = 14 high, and
    // centring puts b at x (10-6)/2 = 2, y 6; a gap of 300 is used as 127, giving 139 and y 131.
    const Case cases[] = {
        {TTouchPanelGraphicArray::Horizontal, 0, false, {16, 8}, {10, 0}},
        {TTouchPanelGraphicArray::Horizontal, -3, true, {13, 8}, {7, 0}},
        {TTouchPanelGraphicArray::Vertical, 2, true, {10, 14}, {2, 6}},
        {TTouchPanelGraphicArray::Vertical, 300, false, {10, 139}, {0, 131}}, // clamped to 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separation);
        array->SetOrientation(c.orientation);
        array->SetSeparation(c.separation);
        array->SetCenterImages(c.centre);
        EXPECT_EQ(QSize(array->GetWidth(), array->GetHeight()), c.size);
        EXPECT_EQ(array->ImagePosition(1), c.second);
    }
    // The array is the only user of b, so its reference count is 1 before the deletion.
    EXPECT_EQ(panel.GetReferenceCount(b), 1);
    MaintainUndo();
    b->Delete();
    EXPECT_EQ(array->GetImageCount(), 1) << "a deleted image leaves the array";
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(array->GetImageCount(), 2);
}

TEST_F(PanelGraphicsFiles, AColourKeypadWithEveryResourceSavesLoadsAndSavesTheGoldenBytes) {
    auto panel = MakePanel();
    AddResources(*panel);
    FixIdentities(*panel);
    const QByteArray saved = SaveBytes(*panel);
    // With TAVEX_WRITE_GOLDEN set, the golden file is rewritten from this save before the
    // comparison, so that run always matches.
    if (qEnvironmentVariableIsSet("TAVEX_WRITE_GOLDEN")) WriteFile(GoldenFile, saved);
    // Compared as std::string so that a failure prints both files as text.
    EXPECT_EQ(saved.toStdString(), ReadFile(GoldenFile).toStdString());
    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    // A save of the loaded document must give the same bytes again, so loading loses nothing that
    // saving writes.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), saved.toStdString());
    ASSERT_EQ(loaded.GetImageCount(), 3);
    EXPECT_TRUE(qobject_cast<TTouchPanelTextImage*>(loaded.GetImage(2)));
    EXPECT_EQ(loaded.GetImage(2)->GetWidth(), panel->GetImage(2)->GetWidth()) << "the text is rendered again";
    ASSERT_EQ(loaded.GetMacroCount(), 2);
    EXPECT_EQ(loaded.GetMacroFlags()->GetFlagName(0), QStringLiteral("Music on"));
    auto* settings = qobject_cast<TPNCSettings*>(loaded.GetSettings());
    ASSERT_TRUE(settings);
    // The settings' references must point to the loaded document's own sound, macro and font, not
    // to the objects of the source panel.
    EXPECT_EQ(settings->GetStandardButtonSound(), loaded.GetSound(0));
    EXPECT_EQ(settings->GetProgrammedAction(0), loaded.GetMacro(0));
    EXPECT_EQ(loaded.GetThemeFont(), loaded.GetFont(0));
}

TEST_F(PanelGraphicsFiles, EveryStoredObjectsBlockHasItsSizeAndReadsBackTheSame) {
    auto panel = MakePanel();
    AddResources(*panel);
    auto pnd = MakePND();
    auto webApp = MakeWebApp();
    QSet<QString> classes;
    for (TTouchPanel* document : {static_cast<TTouchPanel*>(panel.get()), static_cast<TTouchPanel*>(pnd.get()),
                                  static_cast<TTouchPanel*>(webApp.get())}) {
        QList<TTouchPanelStoredObject*> objects;
        // Objects are collected first and round-tripped afterwards, because BlockRoundTrip adds a
        // new object to the same document during the walk.
        document->ForEachStoredObject([&](TTouchPanelStoredObject* o) { objects << o; });
        for (TTouchPanelStoredObject* o : objects) {
            // Placeholder plugin objects are skipped.
            if (auto* p = qobject_cast<TTouchPanelPluginObject*>(o); p && p->IsPlaceholder()) continue;
            SCOPED_TRACE((o->GetClassName() + QLatin1Char(' ') + o->GetName()).toStdString());
            classes << o->GetClassName();
            const QByteArray block = o->GetData().Bytes();
            EXPECT_EQ(o->GetSize(), block.size());
            TTouchPanelStoredObject* copy = BlockRoundTrip(*document, o);
            // Compared in hex so that a differing block prints its bytes.
            EXPECT_EQ(copy->GetData().Bytes().toHex().toStdString(), block.toHex().toStdString());
            EXPECT_EQ(copy->GetObjectTypeID(), o->GetObjectTypeID());
        }
    }
    // Every listed class must have been met at least once, so a document that stopped holding one
    // of them fails here rather than passing with nothing checked.
    for (const char* name : {"TTouchPanelImage", "TTouchPanelTextImage", "TTouchPanelGraphicArray", "TTouchPanelSound",
                             "TTouchPanelMacro", "TPNCSettings", "TPNDSettings", "TPNDPage", "TPNDTavexCommand",
                             "TPNDTavexZone", "TAmpWebAppPage"})
        EXPECT_TRUE(classes.contains(QLatin1String(name))) << name;
}
// A panel keeps a text image's pixels, not its text, font or colour. One read
// from its block keeps that picture through a save and a load and in a copy,
// until its text is rendered again, which undo takes back.
TEST_F(PanelGraphicsFiles, ATextImageReadFromItsBlockKeepsItsPictureUntilItsTextIsRendered) {
    auto panel = MakePanel();
    AddResources(*panel);
    auto* caption = qobject_cast<TTouchPanelTextImage*>(panel->GetImage(2));
    ASSERT_NE(caption, nullptr);
    // A text image made in the designer renders its text and has no stored picture.
    EXPECT_FALSE(caption->GetStoredPicture());
    auto* read = qobject_cast<TTouchPanelTextImage*>(BlockRoundTrip(*panel, caption));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetStoredPicture());
    EXPECT_TRUE(read->GetText().isEmpty()) << "the block carries no text";
    const QImage picture = read->Render();
    ASSERT_FALSE(picture.isNull());
    const QByteArray block = read->GetData().Bytes();
    EXPECT_EQ(block, caption->GetData().Bytes());

    const QByteArray file = SaveBytes(*panel);
    TPNC_2_8 loaded;
    LoadBytes(loaded, file);
    // The copy read from the block was added to the panel, so the save holds it and the loaded
    // document finds it by the same object ID.
    auto* again = qobject_cast<TTouchPanelTextImage*>(loaded.GetObjectByID(read->GetObjectID()));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetStoredPicture());
    EXPECT_TRUE(again->Render() == picture);
    EXPECT_EQ(again->GetData().Bytes(), block);
    // The original caption is looked up too, to show that loading keeps the two kinds apart.
    auto* rendering = qobject_cast<TTouchPanelTextImage*>(loaded.GetObjectByID(caption->GetObjectID()));
    ASSERT_NE(rendering, nullptr);
    EXPECT_FALSE(rendering->GetStoredPicture()) << "a text image of the designer still renders its text";
    EXPECT_EQ(rendering->GetText(), caption->GetText());
    // Saving the loaded document gives the same bytes, so the stored picture and the rendered text
    // both survive another round.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), file.toStdString());

    // Rendering the text ends it, as one step that undo takes back.
    MaintainUndo();
    {
        // The text change and the rendering are made inside one update scope on the image; the
        // checks below expect a single Revert to undo both.
        TUpdateScope scope(again);
        again->SetText(QStringLiteral("Now"));
        again->GenerateImage();
    }
    MaintainUndo();
    EXPECT_FALSE(again->GetStoredPicture());
    EXPECT_FALSE(again->Render() == picture);
    Undo->Revert();
    MaintainUndo();
    EXPECT_TRUE(again->GetStoredPicture());
    EXPECT_TRUE(again->Render() == picture);
    // After the undo the file is the same as before the edit, so undo also brings back the stored
    // picture's bytes.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), file.toStdString());

    // A copy keeps the picture as it stands.
    TTouchPanelTextImage* copy = loaded.AddNewTextImage(again);
    EXPECT_TRUE(copy->GetStoredPicture());
    EXPECT_TRUE(copy->Render() == picture);
}

TEST_F(PanelGraphicsFiles, PictureTextsThatHoldNoPictureSaveAndLoadAlike) {
    // Found by fuzzing: a picture text under a class name without bytes was
    // written as an empty element and then read as no picture at all.
    const QByteArray texts[] = {"TPNG\xff\xff\xff\xff=AAAA", "TPNGObject=", "=", "TUnknownGraphic=AAECAw==",
                                "TPNGObject=not base64 at all"};
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray file = "<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel</keypad_type>"
                                "<image guid=\"{00000000-0000-4000-8000-000000000007}\" id=\"8\"><picture>" +
                                text + "</picture></image></keypad_configuration>";
        TPNC_2_8 first;
        LoadBytes(first, file);
        const QByteArray once = SaveBytes(first);
        TPNC_2_8 second;
        LoadBytes(second, once);
        EXPECT_EQ(SaveBytes(second).toStdString(), once.toStdString());
    }
}
