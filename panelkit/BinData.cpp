/*
 * Implements the colour conversions and TBinData's byte cursor. Every put_ goes through Write,
 * which overwrites at mPos or extends the array. Every fixed-size get_ first calls Need, which
 * throws EReadError when the bytes are missing. Numbers are built byte by byte, low byte first,
 * whatever the host's byte order. Colours pass through ColorToRGB before they are packed to
 * RGB565, so a round trip drops the low bits of each channel. EncodeText serves both string
 * layouts, and get_string reads the matching one back.
 */
#include "panelkit/BinData.h"

#include "model/Exceptions.h"
#include "panelkit/TouchPanelObject.h"
#include "platform/CodePage.h"

#include <array>

namespace {

// The desktop platform's default system colours (0x00BBGGRR), by index.
constexpr std::array<TColor, 31> SystemColours = {
    0xC8C8C8, // scroll bar
    0x000000, // background
    0xD1B499, // active caption
    0xDBCDBF, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xFCF7F4, // inactive border
    0xABABAB, // application workspace
    0xD77800, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xE1FFFF, // info background
    0xB5B5B5, // (unused index 25)
    0xCC6600, // hot light
    0xEAD1B9, // gradient active caption
    0xF2E4D7, // gradient inactive caption
    0xFF9933, // menu highlight
    0xF0F0F0, // menu bar
};

} // namespace

TColor ColorToRGB(TColor Color) {
    // A top byte of 0xFF marks a system colour, whose low byte indexes the table; an index past
    // the table gives 0 (black).
    if ((uint32_t(Color) & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = uint32_t(Color) & 0xFFu;
        return index < SystemColours.size() ? SystemColours[index] : 0;
    }
    // Any other colour keeps only its low three bytes: 0x12345678 gives 0x345678.
    return Color & 0x00FFFFFF;
}

uint16_t ColorToRGB565(TColor Color) {
    const uint32_t c = uint32_t(ColorToRGB(Color));
    // TColor keeps red in the low byte, while RGB565 puts red in the high bits: 0x0000FF (pure
    // red) packs to 0xF800.
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

TColor RGB565ToColor(uint16_t Value) {
    const uint32_t r5 = (Value >> 11) & 0x1F, g6 = (Value >> 5) & 0x3F, b5 = Value & 0x1F;
    // Each field is widened by repeating its top bits in the freed low bits, so full scale maps
    // back to 0xFF: r5 = 31 gives 248 | 7 = 255.
    const uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    return TColor(r | (g << 8) | (b << 16));
}

void TBinData::Need(int Count) const {
    // A negative Count is refused as well, so it cannot pass the bounds test and move the position
    // backwards.
    if (Count < 0 || mPos + Count > mData.size())
        throw EReadError(QStringLiteral("Read past the end of a download block (%1 bytes at %2 of %3)")
                             .arg(Count)
                             .arg(mPos)
                             .arg(mData.size()));
}

void TBinData::Write(const char* Bytes, int Count) {
    // Blocks are written front to back: at the end the bytes are appended
    // (the array grows by doubling, not by each write).
    if (mPos == mData.size()) {
        mData.append(Bytes, Count);
        mPos += Count;
        return;
    }
    // After a Seek back, bytes past the current end grow the array, and bytes within it are
    // overwritten in place.
    if (mPos + Count > mData.size()) mData.resize(mPos + Count);
    std::copy(Bytes, Bytes + Count, mData.begin() + mPos);
    mPos += Count;
}

void TBinData::put_bytes(const char* Bytes, int Count) {
    // A Count of 0 or less writes nothing and leaves the position where it is.
    if (Count > 0) Write(Bytes, Count);
}

void TBinData::put_byte(uint8_t Value) {
    const char b = char(Value);
    Write(&b, 1);
}

void TBinData::put_word(uint16_t Value) {
    const char b[2] = {char(Value & 0xFF), char(Value >> 8)};
    Write(b, 2);
}

void TBinData::put_dword(uint32_t Value) {
    const char b[4] = {char(Value & 0xFF), char((Value >> 8) & 0xFF), char((Value >> 16) & 0xFF),
                       char(Value >> 24)};
    Write(b, 4);
}

void TBinData::put_RGB(TColor Color) {
    put_word(ColorToRGB565(Color));
}

void TBinData::put_object(const TTouchPanelStoredObject* Object) {
    // A null object is written as NoObjectID, so readers can tell "no object" from an ID.
    put_word(Object ? Object->GetObjectID() : panelformat::NoObjectID);
}

QByteArray TBinData::EncodeText(const QString& Text, panelformat::TTextEncoding Encoding, int FixedWidth) {
    if (Encoding == panelformat::teUTF8) {
        QByteArray bytes = Text.toUtf8();
        if (FixedWidth < 0) return bytes;
        int cut = int(std::min<qsizetype>(bytes.size(), FixedWidth));
        // Back up over continuation bytes so that no character is split.
        if (cut < bytes.size())
            while (cut > 0 && (uint8_t(bytes[cut]) & 0xC0) == 0x80)
                --cut;
        bytes.truncate(cut);
        bytes.append(QByteArray(FixedWidth - cut, '\0'));
        return bytes;
    }
    // A single-byte code page gives one byte per character, so a plain truncation cannot split a
    // character.
    QByteArray bytes = platform::ToSingleByteCodePageLossy(Text);
    if (FixedWidth < 0) return bytes;
    bytes.truncate(FixedWidth);
    bytes.append(QByteArray(FixedWidth - bytes.size(), '\0'));
    return bytes;
}

void TBinData::put_string(const QString& Text, panelformat::TTextEncoding Encoding, int FixedWidth) {
    QByteArray bytes = EncodeText(Text, Encoding, FixedWidth);
    if (FixedWidth < 0) {
        // A 0 inside the text would end it early on the device.
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0) bytes.truncate(zero);
        bytes.append('\0');
    }
    Write(bytes.constData(), int(bytes.size()));
}

uint8_t TBinData::get_byte() {
    Need(1);
    return uint8_t(mData[mPos++]);
}

uint16_t TBinData::get_word() {
    Need(2);
    const uint16_t v = uint16_t(uint8_t(mData[mPos]) | (uint8_t(mData[mPos + 1]) << 8));
    mPos += 2;
    return v;
}

uint32_t TBinData::get_dword() {
    Need(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(mData[mPos + i]);
    mPos += 4;
    return v;
}

TColor TBinData::get_RGB() {
    return RGB565ToColor(get_word());
}

uint16_t TBinData::get_object() {
    return get_word();
}

QString TBinData::get_string(panelformat::TTextEncoding Encoding, int FixedWidth) {
    // At or past the end, this returns an empty string without throwing and leaves the position
    // where it is.
    if (mPos >= mData.size()) return {};
    QByteArray bytes;
    if (FixedWidth >= 0) {
        Need(FixedWidth);
        bytes = mData.mid(mPos, FixedWidth);
        mPos += FixedWidth;
        // The whole fixed field is consumed even when the text inside it ends at an earlier 0.
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0) bytes.truncate(zero);
    } else {
        const qsizetype zero = mData.indexOf('\0', mPos);
        const qsizetype end = zero < 0 ? mData.size() : zero;
        bytes = mData.mid(mPos, end - mPos);
        // The terminating 0 is consumed too. Without one, the position stops at the end, so the
        // next get_string returns "".
        mPos = int(zero < 0 ? end : end + 1);
    }
    return Encoding == panelformat::teUTF8 ? QString::fromUtf8(bytes) : platform::FromSingleByteCodePage(bytes);
}

void TBinData::AddReference(TTouchPanelObject* Referrer, int Index, bool, bool) {
    // This consumes two bytes as get_object does and appends in reading order, so GetReferences
    // lists the IDs in block order, duplicates included.
    const uint16_t id = get_word();
    mReferences.append({id, Referrer, Index});
}

void TBinData::SetSize(int Size) {
    // Growing pads with 0 bytes; shrinking pulls the position back to the new end, so later writes
    // append.
    if (Size < 0) Size = 0;
    const qsizetype old = mData.size();
    mData.resize(Size);
    if (Size > old) std::fill(mData.begin() + old, mData.end(), '\0');
    if (mPos > Size) mPos = Size;
}

void TBinData::Seek(int Position) {
    // Seeking exactly to the size is allowed; it is the append position.
    if (Position < 0 || Position > mData.size())
        throw EReadError(QStringLiteral("Seek to %1 outside a download block of %2 bytes").arg(Position).arg(mData.size()));
    mPos = Position;
}
