#pragma once
// A picture of the model held as encoded bytes, as a live QImage, or both;
// decoded only when first drawn. The bytes a picture was read with are kept,
// so it saves back unchanged. In XML a picture is its data string: the class
// name, "=", and the Base64 of the encoded bytes.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

// Picture kinds. gcUnknown: bytes under a class name the system does not
// know, kept as read and never decoded.
enum TGraphicClass : uint8_t { gcNone, gcBitmap, gcPNG, gcJPEG, gcGIF, gcUnknown };

// The largest picture a file may bring in. The largest device display is
// 1024 x 768; four times that on each side leaves room for pictures that are
// cut or scaled down on the device, while a decoded picture stays within
// 64 MB and its download block within what a panel can take.
constexpr int MaxImportPictureSide = 4096;
// A picture file larger than this is refused before it is read.
constexpr qint64 MaxImportPictureFileSize = qint64(64) << 20;

// What a check of a PNG's structure says about its decoding.
enum class TPNGCheck {
    Decodes, // every chunk, the compressed image data and its size are sound
    Unsure,  // damaged, or of a kind the check does not cover: decode it to know
};
// Checks a PNG without decoding it: the signature, the header (a bit depth
// and colour type pair, and a size that Qt's reader allocates), every chunk's
// length and CRC, the chunk order, and the image data inflated to its end
// with its checksum, its row filters and exactly the bytes the image size
// needs (interlaced or not). Decodes only when all of that holds and every
// chunk is one the check knows; Unsure for anything else, so that it never
// calls good a picture that Qt's reader refuses.
TPNGCheck CheckPNGStructure(QByteArrayView Bytes);

class TGraphicContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray DataString READ GetDataString WRITE SetDataString)
    Q_PROPERTY(bool Transparent READ GetTransparent WRITE SetTransparent)

public:
    Q_INVOKABLE TGraphicContainer() = default;

    // The live picture, decoded from the bytes when needed; a null image for
    // an empty container, an unknown class or bytes that do not decode.
    QImage GetGraphic();
    // Replaces the content by Graphic as a picture of the given class (a null
    // image empties the container). GIF pictures are encoded as PNG, which Qt
    // can write.
    void SetGraphic(const QImage& Graphic, TGraphicClass GraphicClass = gcPNG);
    QByteArray GetDataString() const;
    void SetDataString(const QByteArray& Value) { LoadDataString(Value); }
    // The same for a data string read in place (a loader's element text).
    void LoadDataString(QByteArrayView Value);
    // Whether the picture shows: no bytes, or bytes that decode. A PNG whose
    // structure is checked whole (CheckPNGStructure) is not decoded; any other
    // picture is, and keeps its decoded image for the first paint.
    bool Decodes();
    // Whether a check ahead (TPictureChecksAhead) found the bytes held now
    // decoding, so that Decodes() answers at once.
    bool CheckedAhead() const { return !mCheckedBytes.isNull() && HoldsBytes(mCheckedBytes); }
    // Keeps only the bytes.
    void Dormant();
    int GetWidth();
    int GetHeight();
    TGraphicClass GraphicClass() const { return mGraphicClass; }
    // The class name written into data strings ("TPNGObject" for PNG).
    QString GraphicClassName() const;
    bool GraphicAssigned() const { return mHasBytes || !mGraphic.isNull(); }
    bool HasLivePicture() const { return !mGraphic.isNull(); }
    bool HasBytes() const { return mHasBytes; }
    // The data string was read but its text is no Base64 (or hex): the text
    // is kept as it was and is what GetDataString gives, until the picture
    // is replaced.
    bool HasUnreadableDataString() const {
        DecodePending();
        return !mUnreadText.isEmpty();
    }
    bool GetTransparent() const { return mTransparent; }
    void SetTransparent(bool Value) { mTransparent = Value; }

    // Reads a BMP, PNG, JPEG or GIF file (kind by extension, else by content)
    // and keeps its bytes. Raises ETavexError when the file cannot be read,
    // does not decode, or is larger than MaxImportPictureSide on a side (or
    // MaxImportPictureFileSize in bytes).
    void LoadFromFile(const QString& FileName);
    // Writes the encoded picture (its original bytes when it has them)
    // through platform::TAtomicFile. Raises ETavexError naming the file and
    // the system's reason when that fails; the file is then as it was.
    void SaveToFile(const QString& FileName);
    // Takes Bytes as the encoded picture of GraphicClass; nothing is decoded.
    void LoadFromBytes(TGraphicClass GraphicClass, const QByteArray& Bytes);
    // The encoded picture: the bytes, or the live picture encoded.
    QByteArray SaveToBytes() const;

    void Clear();
    void Assign(const TGraphicContainer* Source);

    static TGraphicClass ClassFromName(const QString& Name); // gcUnknown when not in the table
    static QString ClassName(TGraphicClass GraphicClass);

private:
    QByteArray EncodeLive() const;
    void RefreshFromLive();
    // Whether the picture's bytes are Bytes' very buffer (so the same bytes).
    bool HoldsBytes(const QByteArray& Bytes) const {
        return mHasBytes && mBytes.constData() == Bytes.constData() && mBytes.size() == Bytes.size();
    }
    // Reads the Base64 of a data string, from Offset on, as the bytes; text
    // that is no Base64 keeps what was decoded as the bytes, and the text
    // itself to be written back unchanged.
    void DecodeDataString(QByteArrayView Text, qsizetype Offset) const;
    // A data string read by LoadDataString is kept as text and decoded by
    // the first use of its bytes: a gallery reads thousands of pictures
    // most of which are never drawn, saved or looked at (a reader that checks
    // its pictures ahead has them decoded at once). Like the decoded
    // picture, this is a cache of a single-thread object.
    void DecodePending() const {
        if (!mPendingText.isEmpty()) DecodePendingText();
    }
    void DecodePendingText() const;

    QImage mGraphic;
    int mWidth = 0;
    int mHeight = 0;
    TGraphicClass mGraphicClass = gcNone;
    QString mUnknownClassName; // as read, for gcUnknown
    mutable QByteArray mBytes;
    bool mHasBytes = false;
    bool mTransparent = false;
    mutable QByteArray mUnreadText; // a data string whose bytes did not read, as read
    // The data string not decoded yet (never empty: it holds at least its
    // "="), and where its Base64 starts.
    mutable QByteArray mPendingText;
    qsizetype mPendingOffset = 0;
    // Bytes a structure check ahead found decoding (TPictureChecksAhead). It
    // holds their buffer, so it is this picture's when it still shares
    // mBytes' buffer: any change of the bytes is a new buffer.
    QByteArray mCheckedBytes;
    friend class TPictureChecksAhead;
};

// While a scope is open on a thread, each PNG picture read there from a data
// string (LoadDataString) has its structure checked on a worker thread, while
// the reader goes on with the rest of the file. When the scope closes, this
// thread helps with what is left and waits for the worker; each picture still
// holding the bytes that were checked keeps the answer, so that Decodes()
// later does not check them again. A picture changed or freed meanwhile is
// simply not told. A scope closed by an exception drops the checks not begun.
class TPictureChecksAhead {
public:
    TPictureChecksAhead();
    ~TPictureChecksAhead();
    TPictureChecksAhead(const TPictureChecksAhead&) = delete;
    TPictureChecksAhead& operator=(const TPictureChecksAhead&) = delete;

private:
    friend class TGraphicContainer;
    struct TQueue;
    void Submit(TGraphicContainer* Picture, const QByteArray& Bytes);
    std::unique_ptr<TQueue> mQueue;
    TPictureChecksAhead* mOuter;
    int mExceptions;
};
