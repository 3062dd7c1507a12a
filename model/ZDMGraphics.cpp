#include "model/ZDMGraphics.h"

#include "model/Exceptions.h"
#include "model/Utils.h"
#include "platform/FileIO.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {
const char* FormatOf(TGraphicClass c) {
    switch (c) {
    case gcBitmap:
        return "BMP";
    case gcPNG:
        return "PNG";
    case gcJPEG:
        return "JPEG";
    case gcGIF:
        return "GIF";
    default:
        return nullptr;
    }
}

TGraphicClass ClassFromFormat(const QByteArray& format) {
    const QByteArray f = format.toLower();
    if (f == "bmp" || f == "dib") return gcBitmap;
    if (f == "png") return gcPNG;
    if (f == "jpg" || f == "jpeg" || f == "jpe") return gcJPEG;
    if (f == "gif") return gcGIF;
    return gcNone;
}
} // namespace

namespace {
bool EqualsIgnoringAsciiCase(QByteArrayView Name, const char* Lower) {
    qsizetype i = 0;
    for (; i < Name.size() && Lower[i]; ++i) {
        char c = Name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != Lower[i]) return false;
    }
    return i == Name.size() && !Lower[i];
}

// ClassFromName for a class name as a data string holds it (Latin-1), without
// a QString: letters outside ASCII never lower-case into the names below.
TGraphicClass ClassFromLatin1(QByteArrayView Name) {
    if (EqualsIgnoringAsciiCase(Name, "tbitmap")) return gcBitmap;
    if (EqualsIgnoringAsciiCase(Name, "tpngimage") || EqualsIgnoringAsciiCase(Name, "tpngobject")) return gcPNG;
    if (EqualsIgnoringAsciiCase(Name, "tjpegimage")) return gcJPEG;
    if (EqualsIgnoringAsciiCase(Name, "tgifimage")) return gcGIF;
    return gcUnknown;
}
} // namespace

TGraphicClass TGraphicContainer::ClassFromName(const QString& Name) {
    const QString n = Name.toLower();
    if (n == QLatin1String("tbitmap")) return gcBitmap;
    if (n == QLatin1String("tpngimage") || n == QLatin1String("tpngobject")) return gcPNG;
    if (n == QLatin1String("tjpegimage")) return gcJPEG;
    if (n == QLatin1String("tgifimage")) return gcGIF;
    return gcUnknown;
}

QString TGraphicContainer::ClassName(TGraphicClass GraphicClass) {
    switch (GraphicClass) {
    case gcBitmap:
        return QStringLiteral("TBitmap");
    case gcPNG:
        return QStringLiteral("TPNGObject");
    case gcJPEG:
        return QStringLiteral("TJPEGImage");
    case gcGIF:
        return QStringLiteral("TGIFImage");
    default:
        return {};
    }
}

QString TGraphicContainer::GraphicClassName() const {
    return mGraphicClass == gcUnknown ? mUnknownClassName : ClassName(mGraphicClass);
}

void TGraphicContainer::Clear() {
    mGraphic = QImage();
    mBytes.clear();
    mHasBytes = false;
    mWidth = mHeight = 0;
    mGraphicClass = gcNone;
    mUnknownClassName.clear();
    mTransparent = false;
    mUnreadText.clear();
}

void TGraphicContainer::RefreshFromLive() {
    mWidth = mGraphic.width();
    mHeight = mGraphic.height();
}

QImage TGraphicContainer::GetGraphic() {
    if (mGraphic.isNull() && mHasBytes) {
        // Only a known class is decoded, and only with its own codec.
        if (const char* format = FormatOf(mGraphicClass)) {
            mGraphic = QImage::fromData(mBytes, format);
            if (!mGraphic.isNull()) RefreshFromLive();
        }
    }
    return mGraphic;
}

void TGraphicContainer::SetGraphic(const QImage& Graphic, TGraphicClass GraphicClass) {
    const bool transparent = mTransparent;
    Clear();
    if (Graphic.isNull()) return;
    mGraphicClass = GraphicClass == gcGIF || FormatOf(GraphicClass) == nullptr ? gcPNG : GraphicClass;
    mGraphic = Graphic;
    mTransparent = transparent || Graphic.hasAlphaChannel();
    RefreshFromLive();
}

QByteArray TGraphicContainer::EncodeLive() const {
    QByteArray bytes;
    if (mGraphic.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mGraphic.save(&buffer, FormatOf(mGraphicClass));
    return bytes;
}

QByteArray TGraphicContainer::SaveToBytes() const {
    return mHasBytes ? mBytes : EncodeLive();
}

QByteArray TGraphicContainer::GetDataString() const {
    if (!mUnreadText.isEmpty()) return mUnreadText;
    const QByteArray bytes = SaveToBytes();
    if (bytes.isEmpty()) return {};
    return GraphicClassName().toLatin1() + '=' + Base64Encode(bytes);
}

void TGraphicContainer::LoadDataString(QByteArrayView Value) {
    const bool transparent = mTransparent;
    Clear();
    mTransparent = transparent;
    if (Value.isEmpty()) return;
    mHasBytes = true;
    QByteArrayView className;
    const qsizetype eq = Value.indexOf('=');
    const qsizetype colon = Value.indexOf(':');
    if (eq >= 0) {
        className = Value.first(eq);
        // Text that is no Base64 keeps what was decoded as the picture's
        // bytes, and the text itself to be written back unchanged.
        if (!Base64Decode(Value.sliced(eq + 1), mBytes)) mUnreadText = Value.toByteArray();
    } else if (colon >= 0) {
        className = Value.first(colon);
        const QByteArray hex = Value.sliced(colon + 1).toByteArray().trimmed();
        mBytes = QByteArray::fromHex(hex);
        if (mBytes.size() * 2 != hex.size()) mUnreadText = Value.toByteArray();
    } else {
        // No class name at all: no picture (never the previous class's codec).
        Clear();
        mTransparent = transparent;
        return;
    }
    mGraphicClass = ClassFromLatin1(className);
    if (mGraphicClass == gcUnknown) mUnknownClassName = QString::fromLatin1(className);
}

void TGraphicContainer::Dormant() {
    if (mGraphic.isNull()) return;
    RefreshFromLive();
    if (!mHasBytes) {
        mBytes = EncodeLive();
        mHasBytes = true;
    }
    mGraphic = QImage();
}

int TGraphicContainer::GetWidth() {
    if (mWidth < 1) GetGraphic();
    return mWidth;
}

int TGraphicContainer::GetHeight() {
    if (mHeight < 1) GetGraphic();
    return mHeight;
}

void TGraphicContainer::LoadFromFile(const QString& FileName) {
    QByteArray bytes;
    QString error;
    if (!platform::ReadFileLimited(FileName, MaxImportPictureFileSize, bytes, error))
        throw ETavexError(QStringLiteral("Cannot read the file ") + FileName + QStringLiteral(": ") + error);
    TGraphicClass cls = ClassFromFormat(QFileInfo(FileName).suffix().toLatin1());
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        throw ETavexError(QStringLiteral("The picture cannot be read: ") + FileName);
    // The reader sniffs only an open device.
    if (cls == gcNone) cls = ClassFromFormat(QImageReader::imageFormat(&buffer));
    if (cls == gcNone) throw ETavexError(QStringLiteral("Unknown picture file extension: ") + FileName);
    // The size from the header, before anything is decoded; checked again on
    // the decoded picture for a header that does not say.
    const auto tooLarge = [&](QSize size) {
        if (size.width() <= MaxImportPictureSide && size.height() <= MaxImportPictureSide) return;
        throw ETavexError(QStringLiteral("The picture %1 is %2 x %3 pixels; a picture may be at most %4 x %4 pixels.")
                              .arg(FileName)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(MaxImportPictureSide));
    };
    QImageReader reader(&buffer, FormatOf(cls));
    tooLarge(reader.size());
    QImage image = reader.read();
    if (image.isNull()) throw ETavexError(QStringLiteral("The picture cannot be read: ") + FileName);
    tooLarge(image.size());
    Clear();
    mGraphicClass = cls;
    mBytes = bytes;
    mHasBytes = true;
    mGraphic = image;
    mTransparent = image.hasAlphaChannel();
    RefreshFromLive();
}

void TGraphicContainer::SaveToFile(const QString& FileName) {
    QString error;
    if (!platform::WriteFileAtomically(FileName, SaveToBytes(), error))
        throw ETavexError(error + QStringLiteral(": ") + FileName);
}

void TGraphicContainer::LoadFromBytes(TGraphicClass GraphicClass, const QByteArray& Bytes) {
    const bool transparent = mTransparent;
    Clear();
    mTransparent = transparent;
    mGraphicClass = GraphicClass;
    mBytes = Bytes;
    mHasBytes = true;
}

void TGraphicContainer::Assign(const TGraphicContainer* Source) {
    if (Source == this) return;
    if (!Source || !Source->GraphicAssigned()) {
        Clear();
        return;
    }
    // Bytes are copied as they are, without decoding.
    mGraphic = Source->mGraphic;
    mBytes = Source->mBytes;
    mHasBytes = Source->mHasBytes;
    mWidth = Source->mWidth;
    mHeight = Source->mHeight;
    mGraphicClass = Source->mGraphicClass;
    mUnknownClassName = Source->mUnknownClassName;
    mTransparent = Source->mTransparent;
    mUnreadText = Source->mUnreadText;
}
