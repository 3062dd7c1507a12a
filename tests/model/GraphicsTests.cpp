// Graphic container: pictures keep the bytes they were read with, data
// strings round-trip, unknown classes are never decoded.
#include "model/Exceptions.h"
#include "model/Utils.h"
#include "model/ZDMGraphics.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Sample() {
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setPixel(3, 2, qRgba(255, 0, 0, 255));
    return image;
}
} // namespace

TEST(GraphicContainer, PngAndJpegBytesRoundTripUnchanged) {
    for (const char* format : {"PNG", "JPEG", "GIF", "BMP"}) {
        SCOPED_TRACE(format);
        QByteArray bytes = QByteArrayLiteral("");
        if (qstrcmp(format, "GIF") == 0) {
            // A 1x1 GIF (Qt reads GIF but does not write it).
            bytes = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
        } else {
            bytes = Encode(Sample(), format);
        }
        TGraphicContainer c;
        const TGraphicClass cls = qstrcmp(format, "PNG") == 0    ? gcPNG
                                  : qstrcmp(format, "JPEG") == 0 ? gcJPEG
                                  : qstrcmp(format, "GIF") == 0  ? gcGIF
                                                                 : gcBitmap;
        c.LoadFromBytes(cls, bytes);
        const QByteArray data = c.GetDataString();
        EXPECT_TRUE(data.startsWith(TGraphicContainer::ClassName(cls).toLatin1() + '='));
        ASSERT_FALSE(c.GetGraphic().isNull());
        EXPECT_GT(c.GetWidth(), 0);
        c.SetTransparent(true);
        EXPECT_EQ(c.SaveToBytes(), bytes) << "decoding and flags keep the bytes";

        TGraphicContainer d;
        d.SetDataString(data);
        EXPECT_FALSE(d.HasLivePicture());
        EXPECT_EQ(d.GetDataString(), data) << "no decoding needed";
        EXPECT_EQ(d.SaveToBytes(), bytes);
        EXPECT_EQ(d.GetGraphic().size(), c.GetGraphic().size());
    }
}

TEST(GraphicContainer, ClassNamesReadInAnyCaseAndTheHexForm) {
    const QByteArray png = Encode(Sample(), "PNG");
    TGraphicContainer c;
    c.SetDataString("tpngimage=" + Base64Encode(png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_TRUE(c.GetDataString().startsWith("TPNGObject="));
    c.SetDataString("TPNGOBJECT=" + Base64Encode(png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_FALSE(c.GetGraphic().isNull());

    c.SetDataString("TPngImage:" + png.toHex());
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_EQ(c.SaveToBytes(), png);
    EXPECT_EQ(c.GetGraphic().width(), 7);

    c.SetDataString("");
    EXPECT_FALSE(c.GraphicAssigned());
    EXPECT_TRUE(c.GetDataString().isEmpty());
}

TEST(GraphicContainer, UnknownClassKeepsBytesAndNameAndGivesNoPicture) {
    const QByteArray png = Encode(Sample(), "PNG");
    TGraphicContainer c;
    c.SetDataString("TPNGObject=" + Base64Encode(png));
    ASSERT_FALSE(c.GetGraphic().isNull());
    // Previously PNG: an unknown class must not be decoded with the PNG codec.
    const QByteArray unknown = "TWebPImage=" + Base64Encode(png);
    c.SetDataString(unknown);
    EXPECT_EQ(c.GraphicClass(), gcUnknown);
    EXPECT_TRUE(c.GetGraphic().isNull());
    EXPECT_EQ(c.GetDataString(), unknown);
    EXPECT_TRUE(c.GraphicAssigned());

    c.SetDataString("no separator");
    EXPECT_FALSE(c.GraphicAssigned());
    EXPECT_TRUE(c.GetGraphic().isNull());
}

TEST(GraphicContainer, DataStringsWhoseTextDoesNotReadAreWrittenBackAsRead) {
    const QByteArray png = Encode(Sample(), "PNG");
    const QByteArray base64 = Base64Encode(png);
    const struct {
        QByteArray text;
        bool unreadable;
    } cases[] = {
        {"TPNGObject=" + base64, false},
        {"TPngImage:" + png.toHex(), false},
        {"TPNGObject=" + base64.left(12) + "*&!" + base64.mid(12), true},
        {"TPNGObject=" + base64 + " ", true},
        {"TPngImage:" + png.toHex() + "zz", true},
        {"TPngImage:" + png.toHex().left(5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        TGraphicContainer container;
        container.SetDataString(c.text);
        EXPECT_EQ(container.HasUnreadableDataString(), c.unreadable);
        EXPECT_TRUE(container.GraphicAssigned());
        if (!c.unreadable) continue;
        EXPECT_EQ(container.GetDataString(), c.text);
        TGraphicContainer copy;
        copy.Assign(&container);
        EXPECT_EQ(copy.GetDataString(), c.text);
        // A new picture in its place is written as it is.
        container.SetGraphic(Sample(), gcPNG);
        EXPECT_FALSE(container.HasUnreadableDataString());
        EXPECT_TRUE(container.GetDataString().startsWith("TPNGObject=iVBOR"));
    }
}

TEST(GraphicContainer, LivePicturesDormantAndAssign) {
    TGraphicContainer c;
    c.SetGraphic(Sample(), gcPNG);
    EXPECT_TRUE(c.HasLivePicture());
    EXPECT_FALSE(c.HasBytes());
    EXPECT_TRUE(c.GetTransparent());
    c.Dormant();
    EXPECT_FALSE(c.HasLivePicture());
    EXPECT_TRUE(c.HasBytes());
    EXPECT_EQ(c.GetWidth(), 7) << "cached size answers without decoding";
    EXPECT_FALSE(c.HasLivePicture());

    TGraphicContainer d;
    d.Assign(&c);
    EXPECT_FALSE(d.HasLivePicture()) << "bytes are copied, not decoded";
    EXPECT_EQ(d.SaveToBytes(), c.SaveToBytes());
    d.Assign(nullptr);
    EXPECT_FALSE(d.GraphicAssigned());

    c.SetGraphic(Sample(), gcGIF); // Qt cannot write GIF: stored as PNG
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    c.SetGraphic(QImage());
    EXPECT_FALSE(c.GraphicAssigned());
}

TEST(GraphicContainer, FilesKeepTheirBytes) {
    QTemporaryDir dir;
    const auto write = [&](const char* Name, const QByteArray& Bytes) {
        const QString path = dir.filePath(QString::fromLatin1(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size());
        return path;
    };
    const QByteArray jpeg = Encode(Sample(), "JPEG");
    TGraphicContainer c;
    c.LoadFromFile(write("photo.jpg", jpeg));
    EXPECT_EQ(c.GraphicClass(), gcJPEG);
    const QString out = dir.filePath(QStringLiteral("copy.jpg"));
    c.SaveToFile(out);
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), jpeg);

    EXPECT_THROW(c.LoadFromFile(write("bad.png", "not a picture")), std::exception);
    EXPECT_EQ(c.GraphicClass(), gcJPEG) << "a failed load changes nothing";

    // Without a known extension the content names the format.
    const QByteArray png = Encode(Sample(), "PNG");
    c.LoadFromFile(write("picture", png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_EQ(c.SaveToBytes(), png);
    EXPECT_THROW(c.LoadFromFile(write("notes.txt", "not a picture")), std::exception);
    EXPECT_EQ(c.GraphicClass(), gcPNG);
}

// Pictures larger than any device display can use by far are refused at
// import, with the limit in the message, whatever their format.
TEST(GraphicContainer, OverLargePicturesAreRefusedWithTheLimit) {
    QTemporaryDir dir;
    struct Case {
        const char* file;
        int width, height;
        const char* format;
        bool ok;
    } cases[] = {
        {"wide.png", MaxImportPictureSide + 1, 2, "PNG", false},
        {"tall.bmp", 2, MaxImportPictureSide + 1, "BMP", false},
        {"tall.jpg", 8, MaxImportPictureSide + 8, "JPEG", false},
        {"largest.png", MaxImportPictureSide, MaxImportPictureSide / 512, "PNG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(image.save(path, c.format));
        TGraphicContainer picture;
        picture.SetGraphic(Sample(), gcPNG);
        QString message;
        try {
            picture.LoadFromFile(path);
        } catch (const ETavexError& e) {
            message = e.Message();
        }
        if (c.ok) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(picture.GetWidth(), c.width);
        } else {
            EXPECT_EQ(message, QStringLiteral("The picture %1 is %2 x %3 pixels; a picture may be at most 4096 x 4096 pixels.")
                                   .arg(path)
                                   .arg(c.width)
                                   .arg(c.height));
            EXPECT_EQ(picture.GetWidth(), Sample().width()) << "a refused picture changes nothing";
        }
    }
}

// ---------------------------------------------------------------------------
// A picture owned by a model object is snapshotted whole by undo.

#include "model/ZDMGlobal.h"

namespace {
class TPictureHolder : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPictureHolder)
    Q_PROPERTY(TGraphicContainer* Picture READ GetPicture WRITE SetPicture)

public:
    explicit TPictureHolder(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    TGraphicContainer* GetPicture() { return &mPicture; }
    void SetPicture(TGraphicContainer* Value) {
        Updating("Picture");
        mPicture.Assign(Value);
        Updated();
    }

private:
    TGraphicContainer mPicture;
};
} // namespace

TEST(GraphicContainer, UndoRestoresAPictureProperty) {
    EnableUndo(true);
    TPictureHolder holder;
    const QByteArray first = "TPNGObject=" + Base64Encode(Encode(Sample(), "PNG"));
    holder.GetPicture()->SetDataString(first);
    TGraphicContainer other;
    other.SetGraphic(QImage(2, 2, QImage::Format_RGB32), gcBitmap);
    holder.SetPicture(&other);
    EXPECT_EQ(holder.GetPicture()->GraphicClass(), gcBitmap);
    ASSERT_TRUE(dynamic_cast<TChangedSubObjectProperty*>(Undo->LastChange()));
    Undo->Revert();
    EXPECT_EQ(holder.GetPicture()->GetDataString(), first);
    Undo->Empty();
    Redo->Empty();
    DisableUndo();
}

#include "GraphicsTests.moc"
