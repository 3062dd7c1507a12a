/*
 * Keeps a picture as a decoded QImage, as encoded bytes, or as Base64 text still to be decoded,
 * and decodes only when a caller asks for the image or its size. LoadDataString reads the
 * "ClassName=Base64" and "ClassName:hex" forms, and GetDataString writes the first form back.
 * While a TPictureChecksAhead scope is open on the thread, PNG bytes are decoded at once and
 * queued to one worker thread that runs CheckPNGStructure. When the scope closes, each passing
 * result is recorded in the picture that still holds those bytes. Decodes then tries the cheap
 * answers before a full decode.
 */
#include "model/ZDMGraphics.h"

#include "model/Exceptions.h"
#include "model/Utils.h"
#include "platform/FileIO.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {
// Qt codec name of a class; nullptr for gcNone and gcUnknown, which GetGraphic therefore never
// decodes.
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

// Maps a file suffix or a sniffed format name, in any case, to a class: "JPE" lowers to "jpe" and
// gives gcJPEG; anything unlisted gives gcNone, which LoadFromFile refuses.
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
// Folds only A to Z, then needs both texts to end together: "TBitmap" matches "tbitmap", while
// "TBitmaps" fails because Name still has a byte when Lower ends.
bool EqualsIgnoringAsciiCase(QByteArrayView Name, const char* Lower) {
    qsizetype i = 0;
    for (; i < Name.size() && Lower[i]; ++i) {
        char c = Name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != Lower[i]) return false;
    }
    return i == Name.size() && !Lower[i];
}

// The graphic class of a class name as a data string holds it (Latin-1),
// compared without regard to ASCII case: letters outside ASCII never
// lower-case into the names below.
TGraphicClass ClassFromLatin1(QByteArrayView Name) {
    // An unlisted name gives gcUnknown, not gcNone, so LoadDataString keeps the name for
    // GraphicClassName to write back.
    if (EqualsIgnoringAsciiCase(Name, "tbitmap")) return gcBitmap;
    if (EqualsIgnoringAsciiCase(Name, "tpngimage") || EqualsIgnoringAsciiCase(Name, "tpngobject")) return gcPNG;
    if (EqualsIgnoringAsciiCase(Name, "tjpegimage")) return gcJPEG;
    if (EqualsIgnoringAsciiCase(Name, "tgifimage")) return gcGIF;
    return gcUnknown;
}
} // namespace

namespace {
// Walks the inflated image data of a PNG row by row: each row starts with
// its filter type (0 to 4), then the row's bytes; the passes of an
// interlaced image follow each other, a pass of no pixels having no rows.
class TPNGRows {
public:
    // Starting at pass -1 lets NextPass's pre-increment begin at pass 0; a plain image has only
    // that pass.
    TPNGRows(uint32_t Width, uint32_t Height, uint32_t BitsPerPixel, bool Interlaced)
        : mWidth(Width), mHeight(Height), mBits(BitsPerPixel), mInterlaced(Interlaced) {
        mPass = -1;
        NextPass();
    }
    // Takes the next inflated bytes; false when they hold a bad filter type or
    // more than the image needs.
    bool Take(const uint8_t* Data, size_t Size) {
        // A row may arrive split across calls, and mInRow keeps the place. The filter byte is
        // checked only at a row's start, and bytes after the last row of the last pass are refused
        // because mRowsLeft stays 0.
        while (Size > 0) {
            if (mInRow == 0) {
                if (mRowsLeft == 0) return false;
                if (Data[0] > 4) return false;
            }
            // The step never crosses a row end, so the next iteration sees the next row's filter
            // byte.
            const uint64_t step = std::min<uint64_t>(Size, mRowSize - mInRow);
            Data += step;
            Size -= size_t(step);
            mInRow += step;
            if (mInRow == mRowSize) {
                mInRow = 0;
                if (--mRowsLeft == 0) NextPass();
            }
        }
        return true;
    }
    // True only when every pass was used up exactly, with no partial row left.
    bool Complete() const { return mRowsLeft == 0 && mInRow == 0; }

private:
    // Skips passes with no columns or no rows. After the last pass mRowsLeft stays 0, so Take
    // refuses any further data.
    void NextPass() {
        // Adam7: the first column and row of each pass, and its steps.
        static constexpr uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
        static constexpr uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        mRowsLeft = 0;
        while (mRowsLeft == 0 && ++mPass < (mInterlaced ? 7 : 1)) {
            uint64_t width = mWidth, height = mHeight;
            if (mInterlaced) {
                // Width 10 in pass 1 (first column 4, step 8) gives (10-4+7)/8 = 1 column; width 3
                // gives 0 columns and the pass is skipped.
                width = mWidth > x0[mPass] ? (mWidth - x0[mPass] + dx[mPass] - 1) / dx[mPass] : 0;
                height = mHeight > y0[mPass] ? (mHeight - y0[mPass] + dy[mPass] - 1) / dy[mPass] : 0;
            }
            if (width == 0) continue;
            // One filter byte plus whole bytes of pixels: 10 RGB pixels of 24 bits give 1+30 = 31
            // bytes; 5 one-bit grey pixels give 1+1 = 2.
            mRowSize = 1 + (width * mBits + 7) / 8;
            mRowsLeft = height;
        }
    }

    uint32_t mWidth, mHeight, mBits;
    bool mInterlaced;
    int mPass;
    uint64_t mRowsLeft = 0, mRowSize = 0, mInRow = 0;
};

// Bits per pixel of a valid bit depth and colour type pair; 0 for a pair
// that PNG does not allow.
uint32_t PNGBitsPerPixel(uint8_t Depth, uint8_t ColourType) {
    // Depth 16 with colour type 2 gives 48 bits; depth 4 with type 2 gives 0, and the header is
    // refused.
    const auto depthIn = [&](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), Depth) != depths.end();
    };
    switch (ColourType) {
    case 0: // grey
        return depthIn({1, 2, 4, 8, 16}) ? Depth : 0;
    case 2: // RGB
        return depthIn({8, 16}) ? 3u * Depth : 0;
    case 3: // palette
        return depthIn({1, 2, 4, 8}) ? Depth : 0;
    case 4: // grey and alpha
        return depthIn({8, 16}) ? 2u * Depth : 0;
    case 6: // RGBA
        return depthIn({8, 16}) ? 4u * Depth : 0;
    default:
        return 0;
    }
}

// Owns one zlib inflate stream. Ready is false when inflateInit fails, and inflateEnd is then
// skipped. Copying is barred so no two objects end the same stream.
struct TInflater {
    z_stream Stream{};
    bool Ready = false;
    TInflater() { Ready = inflateInit(&Stream) == Z_OK; }
    ~TInflater() {
        if (Ready) inflateEnd(&Stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};
} // namespace

namespace {
// The innermost open TPictureChecksAhead scope of this thread; LoadDataString consults it, and
// scopes nest through mOuter.
thread_local TPictureChecksAhead* tChecksAhead = nullptr;
} // namespace

// The pictures handed in, in order; the worker and the closing thread take
// them from Next on. Items only grow while the scope is open.
struct TPictureChecksAhead::TQueue {
    // Picture is a QPointer, so the closing scope sees null for a container deleted meanwhile;
    // Bytes is the copy that was checked.
    struct TItem {
        QPointer<TGraphicContainer> Picture; // touched on the scope's thread only
        QByteArray Bytes;
        bool Good = false;
    };
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<TItem> Items;
    // Index of the first item no thread has taken yet.
    size_t Next = 0;
    bool Closing = false;
    // Set when no worker thread could be started, so Submit does not try again for each picture.
    bool NoWorker = false;
    // The worker waits for more; woken a batch at a time, since a wake-up
    // is a system call.
    bool Idle = false;
    // Submit wakes an idle worker only after 16 untaken items have gathered; fewer are left to the
    // closing thread.
    static constexpr size_t Batch = 16;
    std::thread Worker;

    // Checks the next picture not yet taken; false when none is left.
    // Waits for more while Wait and the scope is open.
    bool CheckNext(bool Wait) {
        // Takes an index rather than a reference, because Submit may grow Items while the check
        // runs without the lock. The check runs unlocked so submitting goes on; only the result is
        // stored under the lock.
        size_t index;
        QByteArray bytes;
        {
            std::unique_lock<std::mutex> hold(Lock);
            // Waits only when nothing is left to take. The predicate holds once Submit or the
            // destructor clears Idle, which also covers spurious wake-ups.
            if (Wait && Next >= Items.size() && !Closing) {
                Idle = true;
                Wake.wait(hold, [&] { return !Idle; });
            }
            // Reached after a wake at close with nothing left: false ends the worker's loop.
            if (Next >= Items.size()) return false;
            index = Next++;
            bytes = Items[index].Bytes;
        }
        const bool good = CheckPNGStructure(bytes) == TPNGCheck::Decodes;
        std::lock_guard<std::mutex> hold(Lock);
        Items[index].Good = good;
        return true;
    }
};

// Makes this scope the thread's current one and remembers the outer one. The uncaught-exception
// count lets the destructor tell normal closing from unwinding.
TPictureChecksAhead::TPictureChecksAhead()
    : mQueue(std::make_unique<TQueue>()), mOuter(tChecksAhead), mExceptions(std::uncaught_exceptions()) {
    tChecksAhead = this;
}

// Restores the outer scope first so no later load submits here. It then closes the queue, wakes
// the worker, checks what remains on this thread too, and joins. Results are applied only on a
// normal close; when unwinding, untaken items are dropped and only checks in progress finish.
TPictureChecksAhead::~TPictureChecksAhead() {
    tChecksAhead = mOuter;
    const bool dropping = std::uncaught_exceptions() > mExceptions;
    {
        std::lock_guard<std::mutex> hold(mQueue->Lock);
        mQueue->Closing = true;
        mQueue->Idle = false;
        if (dropping) mQueue->Next = mQueue->Items.size();
    }
    mQueue->Wake.notify_all();
    // CheckNext(false) never waits, so this ends once every item is taken.
    while (mQueue->CheckNext(false)) {
    }
    if (mQueue->Worker.joinable()) mQueue->Worker.join();
    if (dropping) return;
    for (const TQueue::TItem& item : mQueue->Items) {
        TGraphicContainer* picture = item.Picture.data();
        // Records a result only for a passing check on a container still alive that HoldsBytes
        // says holds the checked bytes.
        if (item.Good && picture && picture->HoldsBytes(item.Bytes)) picture->mCheckedBytes = item.Bytes;
    }
}

// Starts the worker on the first submission; later ones only wake an idle worker once a batch is
// ready.
void TPictureChecksAhead::Submit(TGraphicContainer* Picture, const QByteArray& Bytes) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(mQueue->Lock);
        mQueue->Items.push_back({Picture, Bytes});
        // With the worker idle at Next = 40, the wake comes when Items reaches 56.
        if (mQueue->Idle && mQueue->Items.size() - mQueue->Next >= TQueue::Batch) {
            mQueue->Idle = false;
            wake = true;
        }
    }
    if (!mQueue->Worker.joinable() && !mQueue->NoWorker) {
        TQueue* queue = mQueue.get();
        try {
            // The raw queue pointer stays valid because the destructor joins this thread before
            // mQueue is destroyed.
            mQueue->Worker = std::thread([queue] {
                while (queue->CheckNext(true)) {
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the closing scope checks them all.
            mQueue->NoWorker = true;
        }
    } else if (wake) {
        mQueue->Wake.notify_one();
    }
}

// Answers Decodes only when every chunk is one it covers and the header, chunk order, CRCs,
// palette and transparency limits and inflated row layout all agree. Anything else gives Unsure,
// meaning only a real decode can tell. No pixel value is computed.
TPNGCheck CheckPNGStructure(QByteArrayView Bytes) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
    const size_t size = size_t(Bytes.size());
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return TPNGCheck::Unsure;
    const auto be32 = [](const uint8_t* p) { return qFromBigEndian<uint32_t>(p); };

    // Where the chunks stand; the image data must be one run of IDAT chunks.
    enum { BeforeData, InData, AfterData } stage = BeforeData;
    bool haveHeader = false, havePalette = false, haveTransparency = false, ended = false;
    uint32_t width = 0, height = 0, paletteEntries = 0;
    uint8_t depth = 0, colourType = 0;
    std::optional<TPNGRows> rows;
    TInflater inflater;
    // Without an inflater nothing can be said, so the answer is Unsure.
    if (!inflater.Ready) return TPNGCheck::Unsure;
    bool streamEnded = false;
    // Inflated output is only counted by rows, never kept, so one buffer serves every call.
    std::array<uint8_t, 32768> out;

    size_t pos = 8;
    while (pos < size) {
        // Each chunk needs 12 bytes of length, type and CRC; any chunk after IEND gives Unsure.
        if (ended || size - pos < 12) return TPNGCheck::Unsure;
        const uint32_t length = be32(data + pos);
        // The subtraction form cannot overflow: with size 100 and pos 80, 100-80-12 = 8, so a
        // length of 9 is refused.
        if (length > 0x7FFFFFFFu || size - pos - 12 < length) return TPNGCheck::Unsure;
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return TPNGCheck::Unsure;
        // The CRC covers type and body, and is stored right after the body.
        if (crc32(0, type, 4 + length) != be32(body + length)) return TPNGCheck::Unsure;
        pos += 12 + size_t(length);
        const auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };

        // The first chunk must be a 13-byte IHDR.
        if (!haveHeader) {
            if (!is("IHDR") || length != 13) return TPNGCheck::Unsure;
            width = be32(body);
            height = be32(body + 4);
            depth = body[8];
            colourType = body[9];
            const uint32_t bits = PNGBitsPerPixel(depth, colourType);
            // Compression and filter method must be 0, and the interlace flag must be 0 or 1.
            if (bits == 0 || body[10] != 0 || body[11] != 0 || body[12] > 1) return TPNGCheck::Unsure;
            // A size the reader allocates: at most 8 bytes a pixel (16-bit
            // pictures are read so) within its allocation limit.
            if (width == 0 || height == 0 || width > 65535 || height > 65535) return TPNGCheck::Unsure;
            // The allocation limit is in megabytes, and 0 means none. A limit of 256 gives
            // 268435456 bytes, and 8192 x 8192 x 8 = 536870912 exceeds it.
            const quint64 limit = quint64(std::max(0, QImageReader::allocationLimit())) << 20;
            if (limit && quint64(width) * height * 8 > limit) return TPNGCheck::Unsure;
            rows.emplace(width, height, bits, body[12] == 1);
            haveHeader = true;
        } else if (is("IDAT")) {
            // Data must form one unbroken run, and a palette picture needs its PLTE first.
            if (stage == AfterData || (colourType == 3 && !havePalette)) return TPNGCheck::Unsure;
            stage = InData;
            // An empty IDAT gives zlib nothing, yet it still counts as part of the run.
            if (length == 0) continue;
            if (streamEnded) return TPNGCheck::Unsure; // data after the stream's end
            z_stream& z = inflater.Stream;
            z.next_in = const_cast<Bytef*>(body);
            z.avail_in = length;
            for (;;) {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                // Z_FINISH: where the stream ends within this call, the
                // inflater does not copy the output into its window.
                const int result = inflate(&z, Z_FINISH);
                // Every output batch, even an empty one, passes through the row walk, which
                // refuses a bad filter byte or surplus rows.
                if (!rows->Take(out.data(), out.size() - z.avail_out)) return TPNGCheck::Unsure;
                if (result == Z_STREAM_END) {
                    // Bytes left in the chunk after the stream's end give Unsure.
                    if (z.avail_in != 0) return TPNGCheck::Unsure;
                    streamEnded = true;
                    break;
                }
                // Z_BUF_ERROR only means no progress for now; the avail_out test below tells
                // whether input ran out.
                if (result != Z_OK && result != Z_BUF_ERROR) return TPNGCheck::Unsure;
                // A full buffer loops again with fresh space; a partly filled one means this
                // chunk's input is used up.
                if (z.avail_out != 0) {
                    // All the input taken: the next IDAT chunk goes on.
                    if (z.avail_in != 0) return TPNGCheck::Unsure;
                    break;
                }
            }
        } else {
            // Any other chunk after data closes the run, so a later IDAT is refused.
            if (stage == InData) stage = AfterData;
            if (is("IEND")) {
                if (length != 0) return TPNGCheck::Unsure;
                ended = true;
            } else if (is("PLTE")) {
                // Only where a palette is used or suggested, before the data.
                if (stage != BeforeData || havePalette || haveTransparency || colourType == 0 || colourType == 4)
                    return TPNGCheck::Unsure;
                if (length == 0 || length % 3 != 0 || length > 768) return TPNGCheck::Unsure;
                paletteEntries = length / 3;
                // Palette size is bounded by the depth: at depth 2 at most 4 entries.
                if (colourType == 3 && paletteEntries > (1u << depth)) return TPNGCheck::Unsure;
                havePalette = true;
            } else if (is("tRNS")) {
                if (stage != BeforeData || haveTransparency) return TPNGCheck::Unsure;
                // A grey or RGB transparent sample must fit the depth: below 16 at depth 4, below
                // 65536 at depth 16.
                const uint32_t sampleLimit = depth == 16 ? 0x10000u : (1u << depth);
                if (colourType == 0) {
                    if (length != 2 || qFromBigEndian<uint16_t>(body) >= sampleLimit) return TPNGCheck::Unsure;
                } else if (colourType == 2) {
                    if (length != 6) return TPNGCheck::Unsure;
                    for (int i = 0; i < 3; ++i)
                        if (qFromBigEndian<uint16_t>(body + 2 * i) >= sampleLimit) return TPNGCheck::Unsure;
                } else if (colourType == 3) {
                    if (!havePalette || length == 0 || length > paletteEntries) return TPNGCheck::Unsure;
                } else {
                    // Colour types 4 and 6 carry alpha already, so tRNS there gives Unsure.
                    return TPNGCheck::Unsure;
                }
                haveTransparency = true;
            } else if (is("pHYs")) {
                if (stage != BeforeData || length != 9 || body[8] > 1) return TPNGCheck::Unsure;
            } else {
                return TPNGCheck::Unsure; // a chunk the check does not cover
            }
        }
    }
    // rows is set here, because ended needs a chunk after the header.
    if (!ended || !streamEnded || !rows->Complete()) return TPNGCheck::Unsure;
    return TPNGCheck::Decodes;
}

TGraphicClass TGraphicContainer::ClassFromName(const QString& Name) {
    // A letter outside Latin-1 turns into "?", which no name holds.
    return ClassFromLatin1(Name.toLatin1());
}

// PNG is always written as "TPNGObject", though "TPNGImage" is read too; gcNone and gcUnknown give
// empty text.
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

// An unknown class keeps the name as read, so saving writes it back unchanged.
QString TGraphicContainer::GraphicClassName() const {
    return mGraphicClass == gcUnknown ? mUnknownClassName : ClassName(mGraphicClass);
}

// Resets every field, transparency too; callers that keep mTransparent save it around this call.
void TGraphicContainer::Clear() {
    mGraphic = QImage();
    mBytes.clear();
    mHasBytes = false;
    mWidth = mHeight = 0;
    mGraphicClass = gcNone;
    mUnknownClassName.clear();
    mTransparent = false;
    mUnreadText.clear();
    mCheckedBytes.clear();
    mPendingText.clear();
    mPendingOffset = 0;
}

// On a Base64 failure the whole text is kept, so GetDataString can return it as it was.
void TGraphicContainer::DecodeDataString(QByteArrayView Text, qsizetype Offset) const {
    if (!Base64Decode(Text.sliced(Offset), mBytes)) mUnreadText = Text.toByteArray();
}

// Empties mPendingText before decoding, so the text is decoded once and its memory released.
void TGraphicContainer::DecodePendingText() const {
    const QByteArray text = std::exchange(mPendingText, QByteArray());
    DecodeDataString(text, mPendingOffset);
}

void TGraphicContainer::RefreshFromLive() {
    mWidth = mGraphic.width();
    mHeight = mGraphic.height();
}

// Decodes once, with the class's own codec. On failure the image stays null and the size stays 0,
// so GetWidth tries again on each call.
QImage TGraphicContainer::GetGraphic() {
    if (mGraphic.isNull() && mHasBytes) {
        DecodePending();
        // Only a known class is decoded, and only with its own codec.
        if (const char* format = FormatOf(mGraphicClass)) {
            mGraphic = QImage::fromData(mBytes, format);
            if (!mGraphic.isNull()) RefreshFromLive();
        }
    }
    return mGraphic;
}

// The class is kept unless it is GIF, gcNone or gcUnknown, which become PNG. Transparency carries
// over from the old picture, and no bytes are kept, so saving encodes the image.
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

// Stored bytes take precedence over encoding the image, so a picture that was read saves byte for
// byte the same.
QByteArray TGraphicContainer::SaveToBytes() const {
    DecodePending();
    return mHasBytes ? mBytes : EncodeLive();
}

// Text that could not be read earlier goes back unchanged; otherwise the form is "Class=Base64",
// never hex.
QByteArray TGraphicContainer::GetDataString() const {
    DecodePending();
    if (!mUnreadText.isEmpty()) return mUnreadText;
    const QByteArray bytes = SaveToBytes();
    if (bytes.isEmpty()) return {};
    return GraphicClassName().toLatin1() + '=' + Base64Encode(bytes);
}

// "TBitmap:0A0B" gives two bytes. In the hex form "ABC" gives one byte, and 1*2 != 3 keeps the
// text as unread.
void TGraphicContainer::LoadDataString(QByteArrayView Value) {
    const bool transparent = mTransparent;
    Clear();
    mTransparent = transparent;
    if (Value.isEmpty()) return;
    mHasBytes = true;
    QByteArrayView className;
    const qsizetype eq = Value.indexOf('=');
    // The hex form only when there is no "=": a Base64 text is not searched twice.
    const qsizetype colon = eq >= 0 ? -1 : Value.indexOf(':');
    if (eq >= 0) {
        className = Value.first(eq);
        // With a scope open the bytes are needed at once for Submit; otherwise only the text and
        // the offset past "=" are kept.
        if (tChecksAhead) {
            // A reader that checks its pictures ahead needs the bytes now.
            DecodeDataString(Value, eq + 1);
        } else {
            mPendingText = Value.toByteArray();
            mPendingOffset = eq + 1;
        }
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
    // Only PNG bytes that were read and are non-empty are queued.
    if (tChecksAhead && mGraphicClass == gcPNG && mUnreadText.isEmpty() && !mBytes.isEmpty())
        tChecksAhead->Submit(this, mBytes);
}

// Cheapest answers come first: nothing held or already decoded, then a check-ahead result, then
// the PNG structure check, and last a full decode that also keeps the image.
bool TGraphicContainer::Decodes() {
    if (!mHasBytes || !mGraphic.isNull()) return true;
    if (CheckedAhead()) return true;
    DecodePending();
    if (mGraphicClass == gcPNG && CheckPNGStructure(mBytes) == TPNGCheck::Decodes) return true;
    return !GetGraphic().isNull();
}

// Frees the decoded image but keeps its size, and encodes it first when there are no bytes to fall
// back on.
void TGraphicContainer::Dormant() {
    if (mGraphic.isNull()) return;
    RefreshFromLive();
    if (!mHasBytes) {
        mBytes = EncodeLive();
        mHasBytes = true;
    }
    mGraphic = QImage();
}

// A width below 1 means no decode has set it yet.
int TGraphicContainer::GetWidth() {
    if (mWidth < 1) GetGraphic();
    return mWidth;
}

int TGraphicContainer::GetHeight() {
    if (mHeight < 1) GetGraphic();
    return mHeight;
}

// The class comes from the extension, or else from the content. The size is checked from the
// header and again after decoding. The container changes only once every check has passed, so a
// throw leaves the old picture as it was.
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
    // A header that gives no size yields an invalid size that passes here, hence the second check
    // on the decoded image.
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

// Takes the class and bytes as given, without checking them; GetGraphic decodes later.
void TGraphicContainer::LoadFromBytes(TGraphicClass GraphicClass, const QByteArray& Bytes) {
    const bool transparent = mTransparent;
    Clear();
    mTransparent = transparent;
    mGraphicClass = GraphicClass;
    mBytes = Bytes;
    mHasBytes = true;
}

// Copies the stored state, pending text included, without decoding. Assigning to itself does
// nothing, and a null source or one without a picture clears this container.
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
    mPendingText = Source->mPendingText;
    mPendingOffset = Source->mPendingOffset;
}
