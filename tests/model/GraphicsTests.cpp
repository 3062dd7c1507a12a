// Graphic container: pictures keep the bytes they were read with, data
// strings round-trip, unknown classes are never decoded; the PNG structure
// check never calls good what does not decode.
#include "model/Exceptions.h"
#include "model/Utils.h"
#include "model/ZDMGraphics.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

namespace {
// Writes the image into an in-memory buffer with Qt's writer for the named format and returns the
// bytes; where Qt has no writer for the format, nothing is written and the bytes stay empty, which
// is why the GIF case below is read from a fixed string instead.
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 7 x 5 ARGB picture filled with one half-transparent colour (alpha 128) and a single opaque red
// pixel at (3, 2); several tests compare widths and sizes against its 7.
QImage Sample() {
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setPixel(3, 2, qRgba(255, 0, 0, 255));
    return image;
}
} // namespace

// For each format, the bytes that were loaded must come back from SaveToBytes unchanged, even
// after GetGraphic decoded them and a flag was set. A second container fed only the data string
// must give the same text, bytes and decoded size, without having to decode before it answers.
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
        // The class follows the format name; BMP is the only case left over and falls to gcBitmap.
        const TGraphicClass cls = qstrcmp(format, "PNG") == 0    ? gcPNG
                                  : qstrcmp(format, "JPEG") == 0 ? gcJPEG
                                  : qstrcmp(format, "GIF") == 0  ? gcGIF
                                                                 : gcBitmap;
        c.LoadFromBytes(cls, bytes);
        const QByteArray data = c.GetDataString();
        // The written text is the class's name, then '=', then the encoded bytes, whatever
        // spelling the class was read under.
        EXPECT_TRUE(data.startsWith(TGraphicContainer::ClassName(cls).toLatin1() + '='));
        ASSERT_FALSE(c.GetGraphic().isNull());
        EXPECT_GT(c.GetWidth(), 0);
        // SetTransparent only sets a flag: it must not lead SaveToBytes to encode the picture
        // again from pixels.
        c.SetTransparent(true);
        EXPECT_EQ(c.SaveToBytes(), bytes) << "decoding and flags keep the bytes";

        TGraphicContainer d;
        d.SetDataString(data);
        // Reading a data string leaves the picture undecoded; the text and the bytes are answered
        // from what was read.
        EXPECT_FALSE(d.HasLivePicture());
        EXPECT_EQ(d.GetDataString(), data) << "no decoding needed";
        EXPECT_EQ(d.SaveToBytes(), bytes);
        // Only GetGraphic decodes d here, and the size it gives must equal the one decoded from
        // the original bytes.
        EXPECT_EQ(d.GetGraphic().size(), c.GetGraphic().size());
    }
}

TEST(GraphicContainer, ClassNamesReadInAnyCaseAndTheHexForm) {
    const QByteArray png = Encode(Sample(), "PNG");
    TGraphicContainer c;
    // Class names are matched without regard to case, and two spellings map to gcPNG; the name
    // written back is the one ClassName gives, so a lowercase name read in comes back as
    // TPNGObject.
    c.SetDataString("tpngimage=" + Base64Encode(png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_TRUE(c.GetDataString().startsWith("TPNGObject="));
    c.SetDataString("TPNGOBJECT=" + Base64Encode(png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_FALSE(c.GetGraphic().isNull());

    // A colon in place of '=' marks the body as hexadecimal rather than Base64; the same PNG bytes
    // come out, 7 pixels wide.
    c.SetDataString("TPngImage:" + png.toHex());
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_EQ(c.SaveToBytes(), png);
    EXPECT_EQ(c.GetGraphic().width(), 7);

    // An empty data string clears the container: nothing assigned, and an empty text written back.
    c.SetDataString("");
    EXPECT_FALSE(c.GraphicAssigned());
    EXPECT_TRUE(c.GetDataString().isEmpty());
}

TEST(GraphicContainer, UnknownClassKeepsBytesAndNameAndGivesNoPicture) {
    const QByteArray png = Encode(Sample(), "PNG");
    TGraphicContainer c;
    // The container first holds a decodable PNG, so that an unknown class set afterwards cannot
    // pass for PNG only because a PNG was there before.
    c.SetDataString("TPNGObject=" + Base64Encode(png));
    ASSERT_FALSE(c.GetGraphic().isNull());
    // Previously PNG: an unknown class must not be decoded with the PNG codec.
    const QByteArray unknown = "TWebPImage=" + Base64Encode(png);
    c.SetDataString(unknown);
    // An unknown class keeps its name and bytes, so the text is written back as read and the
    // container counts as assigned, yet GetGraphic gives a null image.
    EXPECT_EQ(c.GraphicClass(), gcUnknown);
    EXPECT_TRUE(c.GetGraphic().isNull());
    EXPECT_EQ(c.GetDataString(), unknown);
    EXPECT_TRUE(c.GraphicAssigned());

    // Text with neither '=' nor ':' assigns nothing and leaves no picture behind.
    c.SetDataString("no separator");
    EXPECT_FALSE(c.GraphicAssigned());
    EXPECT_TRUE(c.GetGraphic().isNull());
}

TEST(GraphicContainer, DataStringsWhoseTextDoesNotReadAreWrittenBackAsRead) {
    const QByteArray png = Encode(Sample(), "PNG");
    const QByteArray base64 = Base64Encode(png);
    // Each case pairs a data string with whether its body fails to read: a character Base64 does
    // not allow, a trailing blank, letters outside hex, and an odd count of hex digits (5) are
    // unreadable, while the plain Base64 and hex forms are not.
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
        // Unreadable text still counts as assigned, so the container is never taken for empty when
        // its text is what it holds.
        EXPECT_EQ(container.HasUnreadableDataString(), c.unreadable);
        EXPECT_TRUE(container.GraphicAssigned());
        // Readable cases stop after the flag; only unreadable ones go on to the write-back checks.
        if (!c.unreadable) continue;
        // The text is written back exactly as read, and Assign passes the same text to the copy,
        // so saving loses nothing that could not be decoded.
        EXPECT_EQ(container.GetDataString(), c.text);
        TGraphicContainer copy;
        copy.Assign(&container);
        EXPECT_EQ(copy.GetDataString(), c.text);
        // A new picture in its place is written as it is.
        container.SetGraphic(Sample(), gcPNG);
        // Setting a real picture replaces the unreadable text and clears the flag; the new text is
        // written from the PNG bytes.
        EXPECT_FALSE(container.HasUnreadableDataString());
        EXPECT_TRUE(container.GetDataString().startsWith("TPNGObject=iVBOR"));
    }
}

// A data string is decoded by the first use of its bytes: whatever comes
// first, a copy, a replacement or a question, gives what it gives on a
// container whose text was decoded at once.
TEST(GraphicContainer, DataStringsReadAlikeWhateverTouchesThemFirst) {
    const QByteArray png = Encode(Sample(), "PNG");
    const QByteArray base64 = Base64Encode(png);
    // The texts reach each way of reading: a good PNG, a body Base64 refuses, Base64 without its
    // padding, an empty body and an unknown class.
    const QByteArray texts[] = {
        "TPNGObject=" + base64,
        "TPNGObject=" + base64.left(8) + "*" + base64.mid(8), // no Base64: written back as read
        "TBitmap=YWI",                                         // padding left out
        "TPNGObject=",
        "TWebPImage=" + base64,
    };
    using TStep = std::function<void(TGraphicContainer & c, TGraphicContainer & copy)>;
    const struct {
        const char* name;
        TStep step;
    } steps[] = {
        {"nothing", [](TGraphicContainer&, TGraphicContainer&) {}},
        {"copied", [](TGraphicContainer& c, TGraphicContainer& copy) { copy.Assign(&c); }},
        {"copied, then replaced",
         [](TGraphicContainer& c, TGraphicContainer& copy) {
             copy.Assign(&c);
             c.SetGraphic(QImage(3, 3, QImage::Format_RGB32), gcBitmap);
         }},
        {"replaced by a picture",
         [](TGraphicContainer& c, TGraphicContainer&) { c.SetGraphic(QImage(2, 2, QImage::Format_RGB32)); }},
        {"replaced by bytes", [&](TGraphicContainer& c, TGraphicContainer&) { c.LoadFromBytes(gcPNG, png); }},
        {"replaced by another text",
         [](TGraphicContainer& c, TGraphicContainer&) { c.SetDataString("TBitmap:" + QByteArray("424D")); }},
        {"cleared", [](TGraphicContainer& c, TGraphicContainer&) { c.Clear(); }},
        {"made dormant", [](TGraphicContainer& c, TGraphicContainer&) { c.Dormant(); }},
        {"drawn", [](TGraphicContainer& c, TGraphicContainer&) { c.GetGraphic(); }},
        {"checked", [](TGraphicContainer& c, TGraphicContainer&) { c.Decodes(); }},
    };
    // Gathers everything a caller can observe, from the written text and bytes through the flags
    // and class to the decoded size, into one tuple, so that a single comparison catches any
    // difference between two containers.
    const auto state = [](TGraphicContainer& c) {
        return std::make_tuple(c.GetDataString(), c.SaveToBytes(), c.HasUnreadableDataString(), c.GraphicAssigned(),
                               c.HasBytes(), int(c.GraphicClass()), c.GraphicClassName(), c.GetGraphic().size());
    };
    for (const QByteArray& text : texts) {
        for (const auto& s : steps) {
            SCOPED_TRACE(text.left(16).toStdString() + ", " + s.name);
            // Every container gets the same text: lazy is left undecoded, eager is decoded by
            // SaveToBytes before the step, and ahead reads it inside a checks-ahead scope; each
            // has its own copy target.
            TGraphicContainer lazy, lazyCopy, eager, eagerCopy, ahead, aheadCopy;
            lazy.SetDataString(text);
            eager.SetDataString(text);
            eager.SaveToBytes(); // decoded before the step
            {
                // The scope ends at the closing brace, so the step runs after it has ended.
                const TPictureChecksAhead checks; // decodes as it reads
                ahead.SetDataString(text);
            }
            s.step(lazy, lazyCopy);
            s.step(eager, eagerCopy);
            s.step(ahead, aheadCopy);
            // Lazy and ahead must match eager whatever the step, and so must their copies, so when
            // a data string gets decoded makes no difference to what a caller sees.
            EXPECT_EQ(state(lazy), state(eager));
            EXPECT_EQ(state(lazyCopy), state(eagerCopy));
            EXPECT_EQ(state(ahead), state(eager));
            EXPECT_EQ(state(aheadCopy), state(eagerCopy));
        }
    }
    // Two results are checked outright and not only by agreement: the bad Base64 text comes back
    // as read, and the unpadded body still gives the bytes "ab".
    TGraphicContainer bad;
    bad.SetDataString(texts[1]);
    EXPECT_TRUE(bad.HasUnreadableDataString());
    EXPECT_EQ(bad.GetDataString(), texts[1]);
    TGraphicContainer unpadded;
    unpadded.SetDataString(texts[2]);
    EXPECT_EQ(unpadded.SaveToBytes(), "ab");
}

TEST(GraphicContainer, LivePicturesDormantAndAssign) {
    TGraphicContainer c;
    // A picture set from an image is live and has no bytes until Dormant encodes it and lets the
    // live picture go.
    c.SetGraphic(Sample(), gcPNG);
    EXPECT_TRUE(c.HasLivePicture());
    EXPECT_FALSE(c.HasBytes());
    // The sample has an alpha channel, and the container reports it as transparent.
    EXPECT_TRUE(c.GetTransparent());
    c.Dormant();
    EXPECT_FALSE(c.HasLivePicture());
    EXPECT_TRUE(c.HasBytes());
    // Dormant keeps the size, so GetWidth answers 7 from it and the picture stays undecoded, as
    // the next line checks.
    EXPECT_EQ(c.GetWidth(), 7) << "cached size answers without decoding";
    EXPECT_FALSE(c.HasLivePicture());

    TGraphicContainer d;
    // Assign copies the bytes without decoding them, and both containers then save the same bytes;
    // Assign(nullptr) empties the target.
    d.Assign(&c);
    EXPECT_FALSE(d.HasLivePicture()) << "bytes are copied, not decoded";
    EXPECT_EQ(d.SaveToBytes(), c.SaveToBytes());
    d.Assign(nullptr);
    EXPECT_FALSE(d.GraphicAssigned());

    c.SetGraphic(Sample(), gcGIF); // Qt cannot write GIF: stored as PNG
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    // A null image clears the container instead of storing an empty picture.
    c.SetGraphic(QImage());
    EXPECT_FALSE(c.GraphicAssigned());
}

// Files are loaded and saved as their bytes: the JPEG written out equals the one read in, a file
// that does not read throws and leaves the previous picture, and a file without a known extension
// is recognised by its content.
TEST(GraphicContainer, FilesKeepTheirBytes) {
    QTemporaryDir dir;
    // Writes Bytes to a file named Name in the temporary folder and returns its path; a failed
    // write fails the test but still returns the path.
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
    // The failed load threw before anything was replaced, so the class is still the JPEG's.
    EXPECT_EQ(c.GraphicClass(), gcJPEG) << "a failed load changes nothing";

    // Without a known extension the content names the format.
    const QByteArray png = Encode(Sample(), "PNG");
    c.LoadFromFile(write("picture", png));
    EXPECT_EQ(c.GraphicClass(), gcPNG);
    EXPECT_EQ(c.SaveToBytes(), png);
    // A .txt name with no picture inside throws too, and the PNG loaded before stays.
    EXPECT_THROW(c.LoadFromFile(write("notes.txt", "not a picture")), std::exception);
    EXPECT_EQ(c.GraphicClass(), gcPNG);
}

// Pictures larger than any device display can use by far are refused at
// import, with the limit in the message, whatever their format.
TEST(GraphicContainer, OverLargePicturesAreRefusedWithTheLimit) {
    QTemporaryDir dir;
    // Each case goes one pixel past MaxImportPictureSide on one side in a different format, except
    // the last: exactly MaxImportPictureSide wide and 1/512 of it high, which must still load.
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
        // Every target first holds the 7-pixel-wide sample, so a refused load shows in its width
        // still being the sample's.
        picture.SetGraphic(Sample(), gcPNG);
        QString message;
        // Only ETavexError is caught and its message kept; an empty message means the load was
        // accepted.
        try {
            picture.LoadFromFile(path);
        } catch (const ETavexError& e) {
            message = e.Message();
        }
        if (c.ok) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(picture.GetWidth(), c.width);
        } else {
            // The message names the file and its measured size, with the limit written into the
            // text.
            EXPECT_EQ(message, QStringLiteral("The picture %1 is %2 x %3 pixels; a picture may be at most 4096 x 4096 pixels.")
                                   .arg(path)
                                   .arg(c.width)
                                   .arg(c.height));
            EXPECT_EQ(picture.GetWidth(), Sample().width()) << "a refused picture changes nothing";
        }
    }
}

// ---------------------------------------------------------------------------
// The PNG structure check: whatever it calls good, Qt's reader decodes; the
// pictures Qt writes, and sound ones of every kind, it calls good without
// decoding them.

namespace {
// The CRC-32 that PNG chunks carry, worked bit by bit with the reflected polynomial 0xEDB88320:
// start at all ones, xor each byte in, shift eight times while xoring in the polynomial whenever
// the low bit was 1, and invert at the end. The mask 0u - (crc & 1u) is all ones or zero, so no
// branch is needed.
uint32_t Crc32(QByteArrayView Bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : Bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, most significant first, as PNG writes lengths, sizes and CRCs.
QByteArray BigEndian32(uint32_t Value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(Value, bytes.data());
    return bytes;
}

// A chunk with its length and CRC.
QByteArray Chunk(const char* Type, const QByteArray& Body) {
    // The CRC covers the type and the body but not the length; an empty IEND, for example, is four
    // zero bytes, the type, then the CRC of the four type letters alone.
    const QByteArray typed = QByteArray(Type, 4) + Body;
    return BigEndian32(uint32_t(Body.size())) + typed + BigEndian32(Crc32(typed));
}

// Builds the 13-byte IHDR body: width, height, bit depth, colour type, compression, a filter
// method of 0, and interlace. The parameters take Interlace before Compression, while the body
// stores them the other way round.
QByteArray Header(uint32_t Width, uint32_t Height, uint8_t Depth, uint8_t ColourType, uint8_t Interlace = 0,
                  uint8_t Compression = 0) {
    QByteArray body = BigEndian32(Width) + BigEndian32(Height);
    body += char(Depth);
    body += char(ColourType);
    body += char(Compression);
    body += '\0';
    body += char(Interlace);
    return Chunk("IHDR", body);
}

QByteArray Zlib(const QByteArray& Raw) {
    // qCompress puts the uncompressed size in four big-endian bytes before a zlib stream; mid(4)
    // leaves the bare zlib stream that IDAT holds.
    return qCompress(Raw).mid(4); // without Qt's size prefix
}

// The filtered rows of an image (or of each pass of an interlaced one), of
// filter type Filter and bytes of a pattern.
QByteArray Rows(uint32_t Width, uint32_t Height, uint32_t Bits, bool Interlaced, char Filter = 0) {
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    // The seven Adam7 passes as start column, start row and steps in x and y; an image that is not
    // interlaced is one pass starting at 0 with steps of 1.
    const QList<Pass> passes = Interlaced ? QList<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                          : QList<Pass>{{0, 0, 1, 1}};
    QByteArray raw;
    for (const Pass& p : passes) {
        // Columns of the pass, rounded up: a width of 13 in the pass starting at 4 with step 8
        // gives (13 - 4 + 7) / 8 = 2, columns 4 and 12.
        const uint32_t w = Width > p.x0 ? (Width - p.x0 + p.dx - 1) / p.dx : 0;
        const uint32_t h = Height > p.y0 ? (Height - p.y0 + p.dy - 1) / p.dy : 0;
        // A pass with no columns adds no rows at all, not even filter bytes, as PNG leaves such
        // passes out.
        if (w == 0) continue;
        for (uint32_t y = 0; y < h; ++y) {
            raw += Filter;
            // Each row is one filter byte followed by ceil(w * Bits / 8) bytes of a pattern below
            // 0x80; 10 pixels of 32 bits give 40 bytes, 41 with the filter byte, the row length
            // the damage test counts in.
            for (uint32_t i = 0; i < (w * Bits + 7) / 8; ++i) raw += char((i * 7 + y) & 0x7F);
        }
    }
    return raw;
}

const QByteArray PNGSignature("\x89PNG\r\n\x1A\n", 8);

QByteArray Png(const QByteArrayList& Chunks) {
    // Signature, the given chunks in order, then an empty IEND.
    return PNGSignature + Chunks.join() + Chunk("IEND", {});
}

// A palette of Entries grey levels.
QByteArray Palette(int Entries) {
    QByteArray body;
    // Grey levels spread evenly from 0 to 255, four entries giving 0, 85, 170 and 255; std::max
    // keeps a one-entry palette from dividing by zero.
    for (int i = 0; i < Entries; ++i) body += QByteArray(3, char(i * 255 / std::max(1, Entries - 1)));
    return Chunk("PLTE", body);
}

// The reference for every test below: Qt's own PNG reader.
bool QtDecodes(const QByteArray& Bytes) {
    return !QImage::fromData(Bytes, "PNG").isNull();
}

// The chunks of a PNG as they stand, to damage one of them.
QByteArrayList Chunks(const QByteArray& Png) {
    QByteArrayList chunks;
    // Walks from just after the 8-byte signature, each chunk taking its length plus 12 bytes
    // (length, type, CRC), and stops once fewer than 12 bytes remain; it is used only on PNGs the
    // tests built whole.
    for (qsizetype pos = 8; pos + 12 <= Png.size();) {
        const qsizetype length = qFromBigEndian<uint32_t>(Png.constData() + pos);
        chunks << Png.mid(pos, 12 + length);
        pos += 12 + length;
    }
    return chunks;
}

// The chunk's CRC computed again after its body was changed.
QByteArray Recrc(QByteArray Chunk) {
    // Drops the old CRC and appends one computed over type and body, skipping the four length
    // bytes, which the CRC does not cover.
    Chunk.chop(4);
    return Chunk + BigEndian32(Crc32(QByteArrayView(Chunk).sliced(4)));
}
} // namespace

TEST(PNGCheck, SoundPicturesAreGoodWithoutDecoding) {
    // Sound PNGs of many kinds, written by Qt from seven pixel formats or built by hand, must each
    // decode in Qt and be called Decodes by the check.
    QList<std::pair<const char*, QByteArray>> good;
    for (const auto& [name, format] : {std::pair{"ARGB32", QImage::Format_ARGB32}, {"RGB32", QImage::Format_RGB32},
                                       {"Indexed8", QImage::Format_Indexed8}, {"Mono", QImage::Format_Mono},
                                       {"Grayscale8", QImage::Format_Grayscale8},
                                       {"Grayscale16", QImage::Format_Grayscale16},
                                       {"RGBA64", QImage::Format_RGBA64}}) {
        QImage image = Sample().convertToFormat(format);
        good.append({name, Encode(image, "PNG")});
    }
    // Nine by eleven RGB pixels of 8 bits each, split below over four IDAT chunks, one of them
    // empty, to show the stream is read across chunk borders.
    const QByteArray rgb = Zlib(Rows(9, 11, 24, false));
    good.append({"several IDAT chunks, one empty",
                 Png({Header(9, 11, 8, 2), Chunk("IDAT", rgb.left(10)), Chunk("IDAT", {}),
                      Chunk("IDAT", rgb.mid(10, 5)), Chunk("IDAT", rgb.mid(15))})});
    // Sides of 1, 5, 8 and 13 leave some interlace passes empty and others partial; every row uses
    // filter 1, with RGBA of 8 bits, 32 bits a pixel.
    for (const uint32_t side : {1u, 5u, 8u, 13u})
        good.append({"interlaced", Png({Header(side, side + 2, 8, 6, 1), Chunk("pHYs", QByteArray(9, '\0')),
                                        Chunk("IDAT", Zlib(Rows(side, side + 2, 32, true, 1)))})});
    good.append({"palette of 2 bits with transparency",
                 Png({Header(6, 3, 2, 3), Palette(4), Chunk("tRNS", QByteArray(2, '\x80')),
                      Chunk("IDAT", Zlib(Rows(6, 3, 2, false, 4)))})});
    good.append({"grey of 16 bits with a transparent level",
                 Png({Header(3, 3, 16, 0), Chunk("tRNS", QByteArray("\x01\x02", 2)),
                      Chunk("IDAT", Zlib(Rows(3, 3, 16, false, 2)))})});
    for (const auto& [name, bytes] : good) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QtDecodes(bytes));
        EXPECT_EQ(CheckPNGStructure(bytes), TPNGCheck::Decodes);
    }

    // Decodes() takes the check's word for a PNG and keeps no picture; other
    // kinds are decoded, and a damaged PNG is decoded to be sure.
    TGraphicContainer png;
    // A checked PNG answers Decodes from the check alone and keeps no decoded picture; the loop
    // then covers a whole JPEG, a cut JPEG, a cut PNG and an unknown class, which must answer
    // true, false, false and false.
    png.LoadFromBytes(gcPNG, good[0].second);
    EXPECT_TRUE(png.Decodes());
    EXPECT_FALSE(png.HasLivePicture());
    for (const auto& [cls, bytes, decodes] : {std::tuple{gcJPEG, Encode(Sample(), "JPEG"), true},
                                              {gcJPEG, Encode(Sample(), "JPEG").left(100), false},
                                              {gcPNG, good[0].second.left(good[0].second.size() - 20), false},
                                              {gcUnknown, good[0].second, false}}) {
        TGraphicContainer c;
        c.LoadFromBytes(cls, bytes);
        EXPECT_EQ(c.Decodes(), decodes) << TGraphicContainer::ClassName(cls).toStdString() << bytes.size();
    }
}

TEST(PNGCheck, DamagedPicturesAreLeftToTheDecoder) {
    // Six rows of 41 bytes; each damaged case below differs from this sound picture in one
    // respect.
    const QByteArray rows = Rows(10, 6, 32, false);
    const QByteArray stream = Zlib(rows);
    const QByteArray sound = Png({Header(10, 6, 8, 6), Chunk("IDAT", stream)});
    ASSERT_EQ(CheckPNGStructure(sound), TPNGCheck::Decodes);
    const QByteArrayList chunks = Chunks(sound);
    ASSERT_EQ(chunks.size(), 3);
    const auto withData = [&](const QByteArray& Stream) { return Png({Header(10, 6, 8, 6), Chunk("IDAT", Stream)}); };
    // Returns a copy of the bytes with bit 0x10 of the byte at At changed.
    const auto flipped = [](QByteArray Bytes, qsizetype At) {
        Bytes[At] = char(Bytes[At] ^ 0x10);
        return Bytes;
    };
    QByteArray badFilter = rows;
    // Rows are 41 bytes long, so the middle rounded down to a multiple of 41 is a filter byte: 246
    // / 2 / 41 * 41 = 123, the filter of row 3; 5 lies past the PNG filter types 0 to 4.
    badFilter[rows.size() / 2 / 41 * 41] = 5; // a row's filter type
    QByteArray idatBadCrc = chunks[1];
    // A byte of the IDAT body changes while its CRC stays as it was.
    idatBadCrc[12] = char(idatBadCrc[12] ^ 1);

    const QList<std::pair<const char*, QByteArray>> damaged = {
        {"empty", {}},
        {"signature only", PNGSignature},
        {"cut in the header", sound.left(20)},
        {"cut in the image data", sound.left(8 + 25 + 8 + stream.size() / 2)},
        {"cut before the end chunk", sound.left(sound.size() - 12)},
        {"header CRC wrong", PNGSignature + flipped(chunks[0], 16) + chunks[1] + chunks[2]},
        {"image data CRC wrong", PNGSignature + chunks[0] + idatBadCrc + chunks[2]},
        {"zlib stream damaged", withData(flipped(stream, stream.size() / 2))},
        {"zlib header damaged", withData(flipped(stream, 0))},
        {"adler32 wrong", withData(flipped(stream, stream.size() - 1))},
        {"too few bytes", withData(Zlib(rows.left(rows.size() - 41)))},
        {"a row cut short", withData(Zlib(rows.left(rows.size() - 1)))},
        {"too many bytes", withData(Zlib(rows + QByteArray(41, '\0')))},
        {"bad filter type", withData(Zlib(badFilter))},
        {"bytes after the stream", withData(stream + QByteArray(4, '\0'))},
        {"no image data", Png({Header(10, 6, 8, 6)})},
        {"RGB of 4 bits", Png({Header(10, 6, 4, 2), Chunk("IDAT", Zlib(Rows(10, 6, 12, false)))})},
        {"colour type 5", Png({Header(10, 6, 8, 5), Chunk("IDAT", stream)})},
        {"no width", Png({Header(0, 6, 8, 6), Chunk("IDAT", stream)})},
        {"interlace method 2", Png({Header(10, 6, 8, 6, 2), Chunk("IDAT", stream)})},
        {"compression method 1", Png({Header(10, 6, 8, 6, 0, 1), Chunk("IDAT", stream)})},
        {"header too short", Png({Recrc(chunks[0].left(20) + QByteArray(4, '\0')), chunks[1]})},
        {"larger than the reader allocates",
         Png({Header(60000, 60000, 8, 6), Chunk("IDAT", Zlib(Rows(60000, 1, 32, false)))})},
        {"palette missing", Png({Header(6, 3, 2, 3), Chunk("IDAT", Zlib(Rows(6, 3, 2, false)))})},
        {"palette after the data", Png({Header(6, 3, 2, 3), Chunk("IDAT", Zlib(Rows(6, 3, 2, false))), Palette(4)})},
        {"palette larger than the bit depth",
         Png({Header(6, 3, 1, 3), Palette(4), Chunk("IDAT", Zlib(Rows(6, 3, 1, false)))})},
        {"transparency for more entries than the palette",
         Png({Header(6, 3, 2, 3), Palette(2), Chunk("tRNS", QByteArray(3, '\0')),
              Chunk("IDAT", Zlib(Rows(6, 3, 2, false)))})},
        {"image data split by another chunk",
         Png({chunks[0], Chunk("IDAT", stream.left(8)), Chunk("pHYs", QByteArray(9, '\0')),
              Chunk("IDAT", stream.mid(8))})},
        {"an unknown critical chunk", Png({chunks[0], Chunk("ZZZZ", "x"), chunks[1]})},
        {"a chunk length beyond the data", PNGSignature + chunks[0] + BigEndian32(0x7FFFFFF0u) + chunks[1].mid(4)},
        {"bytes after the end chunk", sound + "trailing"},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckPNGStructure(bytes), TPNGCheck::Unsure);
    }
}

// Every cut and every single changed byte of a sound PNG (its CRC made right
// again, so that the damage reaches the parts behind it): the check never
// calls good what Qt does not decode.
TEST(PNGCheck, NeverGoodWhereQtFails) {
    // Two sound pictures: one from Qt's writer, and an interlaced 2-bit palette picture with tRNS
    // built by hand.
    for (const QByteArray& sound :
         {Encode(Sample(), "PNG"),
          Png({Header(5, 4, 2, 3, 1), Palette(3), Chunk("tRNS", "\x10"), Chunk("IDAT", Zlib(Rows(5, 4, 2, true)))})}) {
        ASSERT_TRUE(QtDecodes(sound));
        ASSERT_EQ(CheckPNGStructure(sound), TPNGCheck::Decodes);
        const QByteArrayList chunks = Chunks(sound);
        int good = 0, goodButFailing = 0;
        // Counts every variant the check calls good, and the ones among them that Qt then fails to
        // decode.
        const auto expectAgrees = [&](const QByteArray& bytes) {
            if (CheckPNGStructure(bytes) != TPNGCheck::Decodes) return;
            ++good;
            if (!QtDecodes(bytes)) ++goodButFailing;
        };
        // Every prefix of the file, from empty to one byte short.
        for (qsizetype n = 0; n < sound.size(); ++n) expectAgrees(sound.left(n));
        qsizetype start = 8;
        for (const QByteArray& chunk : chunks) {
            // Every byte of every chunk except its CRC, changed by three masks; a change in the
            // length bytes keeps the old CRC, as the CRC does not cover the length.
            for (qsizetype i = 0; i < chunk.size() - 4; ++i)
                for (const char mask : {'\x01', '\x80', '\xFF'}) {
                    QByteArray changed = chunk;
                    changed[i] = char(changed[i] ^ mask);
                    expectAgrees(sound.left(start) + (i < 4 ? changed : Recrc(changed)) +
                                 sound.mid(start + chunk.size()));
                }
            start += chunk.size();
        }
        // None may be good while failing in Qt; good above zero shows the check does not just
        // answer Unsure to every change.
        EXPECT_EQ(goodButFailing, 0);
        EXPECT_GT(good, 0) << "changes the decoder takes (colours, pixel sizes) are called good";
    }
}

// ---------------------------------------------------------------------------
// A picture owned by a model object is snapshotted whole by undo.

#include "model/ZDMGlobal.h"

namespace {
// A model object with one picture property; the setter brackets Assign with Updating and Updated,
// so undo sees the picture change as a change of the property.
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
        // Updating comes before the picture changes, so the old picture is still there to be
        // recorded.
        Updating("Picture");
        mPicture.Assign(Value);
        Updated();
    }

private:
    TGraphicContainer mPicture;
};
} // namespace

TEST(GraphicContainer, UndoRestoresAPictureProperty) {
    // Undo is switched on here and emptied and switched off at the end, so that no change leaks
    // into the next test.
    EnableUndo(true);
    TPictureHolder holder;
    const QByteArray first = "TPNGObject=" + Base64Encode(Encode(Sample(), "PNG"));
    holder.GetPicture()->SetDataString(first);
    TGraphicContainer other;
    other.SetGraphic(QImage(2, 2, QImage::Format_RGB32), gcBitmap);
    holder.SetPicture(&other);
    EXPECT_EQ(holder.GetPicture()->GraphicClass(), gcBitmap);
    // The change is recorded as a changed sub-object property, and Revert brings back the first
    // data string to the byte.
    ASSERT_TRUE(dynamic_cast<TChangedSubObjectProperty*>(Undo->LastChange()));
    Undo->Revert();
    EXPECT_EQ(holder.GetPicture()->GetDataString(), first);
    Undo->Empty();
    Redo->Empty();
    DisableUndo();
}

#include "GraphicsTests.moc"

// Pictures read inside a checks-ahead scope are checked on a worker thread;
// each keeps the answer only while it holds the bytes that were checked.
TEST(PNGCheck, ChecksAheadKeepTheirAnswerOnlyForTheBytesChecked) {
    const QByteArray sound = Encode(Sample(), "PNG");
    const QByteArray damaged = sound.left(sound.size() - 20);
    const auto dataString = [](const QByteArray& Bytes) { return "TPNGObject=" + Bytes.toBase64(); };
    ASSERT_TRUE(QtDecodes(sound));
    ASSERT_FALSE(QtDecodes(damaged));

    // Each container stands for one case: kept stays sound, bad stays damaged, two are replaced
    // while their checks may run, jpeg is not a PNG, freed is destroyed inside the scope, and many
    // puts 40 checks in flight at once.
    TGraphicContainer kept, bad, replacedByBad, replacedByGood, jpeg;
    auto freed = std::make_unique<TGraphicContainer>();
    std::vector<std::unique_ptr<TGraphicContainer>> many;
    {
        const TPictureChecksAhead checks;
        kept.LoadDataString(dataString(sound));
        bad.LoadDataString(dataString(damaged));
        replacedByBad.LoadDataString(dataString(sound));
        replacedByGood.LoadDataString(dataString(damaged));
        jpeg.LoadDataString("TJPEGImage=" + Encode(Sample(), "JPEG").toBase64());
        freed->LoadDataString(dataString(sound));
        for (int i = 0; i < 40; ++i) {
            many.push_back(std::make_unique<TGraphicContainer>());
            // Odd indices get the sound PNG and even ones the damaged one.
            many.back()->LoadDataString(dataString(i % 2 ? sound : damaged));
        }
        // Changed (here without a check of the new bytes) or freed while
        // their checks may be running.
        replacedByBad.LoadFromBytes(gcPNG, damaged);
        replacedByGood.LoadFromBytes(gcPNG, sound);
        // Freeing a container while its check may be running must leave the answers of the others
        // as they would otherwise be.
        freed.reset();
    }
    // Kept answers from the check: checked ahead, decodes, and no picture decoded.
    EXPECT_TRUE(kept.CheckedAhead());
    EXPECT_TRUE(kept.Decodes());
    EXPECT_FALSE(kept.HasLivePicture());
    // The damaged picture keeps no answer from the check and falls back on decoding, which fails.
    EXPECT_FALSE(bad.CheckedAhead());
    EXPECT_FALSE(bad.Decodes());
    EXPECT_FALSE(replacedByBad.CheckedAhead());
    EXPECT_FALSE(replacedByBad.Decodes());
    EXPECT_FALSE(replacedByGood.CheckedAhead()); // its bytes now were not checked
    EXPECT_TRUE(replacedByGood.Decodes());
    EXPECT_FALSE(jpeg.CheckedAhead()); // only PNGs are checked so
    EXPECT_TRUE(jpeg.Decodes());
    for (size_t i = 0; i < many.size(); ++i) {
        // Only the sound ones, the odd indices, keep a checked answer, and only they decode.
        EXPECT_EQ(many[i]->CheckedAhead(), i % 2 == 1) << i;
        EXPECT_EQ(many[i]->Decodes(), i % 2 == 1) << i;
    }

    // A later change of the bytes drops the answer; outside a scope nothing
    // is checked ahead.
    kept.LoadDataString(dataString(damaged));
    EXPECT_FALSE(kept.CheckedAhead());
    EXPECT_FALSE(kept.Decodes());
    kept.LoadDataString(dataString(sound));
    EXPECT_FALSE(kept.CheckedAhead());
    EXPECT_TRUE(kept.Decodes());

    // A scope left by an exception drops what it had not begun, and leaves
    // every picture to answer for itself.
    TGraphicContainer unwound;
    // The scope is left by the throw right after the picture was read, so its check may never
    // start.
    try {
        const TPictureChecksAhead checks;
        unwound.LoadDataString(dataString(damaged));
        throw std::runtime_error("load failed");
    } catch (const std::runtime_error&) {
    }
    // The picture answers for itself by decoding: not checked ahead, and it does not decode.
    EXPECT_FALSE(unwound.CheckedAhead());
    EXPECT_FALSE(unwound.Decodes());
}
