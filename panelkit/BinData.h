#pragma once
// TBinData: a download block being written or read. Little-endian numbers;
// colours (TColor, 0x00BBGGRR, system colours by a fixed table) packed as
// RGB565; objects as their 2-byte ID, 0xFFFF for none; strings in the
// object's encoding, either variable (bytes and a 0) or in a fixed width (cut
// at a character boundary, padded with 0). A read past the end raises
// EReadError, except get_string, which gives "" there. Reading a block back,
// AddReference takes an object ID as a pending reference that the container
// resolves once the whole transfer is read. Plain value, any thread.
#include "panelkit/PanelFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class TTouchPanelObject;
class TTouchPanelStoredObject;

// A colour as the desktop platform keeps it: 0x00BBGGRR, or a system colour
// 0xFF0000nn (nn: the system colour index).
using TColor = int32_t;
// The RGB value of a colour (system colours through the fixed table).
TColor ColorToRGB(TColor Color);
uint16_t ColorToRGB565(TColor Color);
TColor RGB565ToColor(uint16_t Value);

// An object ID met while reading a block back: the referrer resolves it
// with SetReference(object, Index) once the objects are known.
struct TBinDataReference {
    uint16_t ObjectID = panelformat::NoObjectID;
    TTouchPanelObject* Referrer = nullptr;
    int Index = 0;
};

class TBinData {
public:
    TBinData() = default;
    explicit TBinData(const QByteArray& Bytes) : mData(Bytes) {}

    // Writing at the position (the block grows as needed).
    void put_byte(uint8_t Value);
    void put_word(uint16_t Value);
    void put_dword(uint32_t Value);
    void put_RGB(TColor Color);
    void put_object(const TTouchPanelStoredObject* Object);
    // Count bytes as they stand.
    void put_bytes(const char* Bytes, int Count);
    // FixedWidth < 0: the bytes and a terminating 0; else exactly FixedWidth bytes.
    void put_string(const QString& Text, panelformat::TTextEncoding Encoding, int FixedWidth = -1);

    // Reading at the position.
    uint8_t get_byte();
    uint16_t get_word();
    uint32_t get_dword();
    TColor get_RGB();
    uint16_t get_object();
    QString get_string(panelformat::TTextEncoding Encoding, int FixedWidth = -1);

    // Reads an object ID as a pending reference of Referrer with Index. The
    // two flags are kept for callers' sake and have no effect.
    void AddReference(TTouchPanelObject* Referrer, int Index, bool Flag1 = false, bool Flag2 = false);
    const QList<TBinDataReference>& GetReferences() const { return mReferences; }

    void SetSize(int Size);
    int GetSize() const { return int(mData.size()); }
    // Moves the position (0 .. size); outside raises EReadError.
    void Seek(int Position);
    int Position() const { return mPos; }
    const QByteArray& Bytes() const { return mData; }

    // The text as bytes of the encoding; in a fixed width, cut at a
    // character boundary and padded with 0.
    static QByteArray EncodeText(const QString& Text, panelformat::TTextEncoding Encoding, int FixedWidth = -1);

private:
    void Need(int Count) const;
    void Write(const char* Bytes, int Count);

    QByteArray mData;
    int mPos = 0;
    QList<TBinDataReference> mReferences;
};
