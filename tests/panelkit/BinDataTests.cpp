// Download blocks: exact bytes of every kind of field, reading them back,
// and reads at the end of the block.
#include "tests/panelkit/PanelFixture.h"

#include <functional>

namespace {

// Turns a hex literal into bytes, so each expected block reads as a dump: "3412" gives the bytes
// 0x34 then 0x12.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// One table row: Write puts a single field into an empty block, Bytes is the exact block it must
// produce, and ReadBack reads that field from a second block built over those bytes.
struct TFieldCase {
    const char* Name;
    std::function<void(TBinData&)> Write;
    QByteArray Bytes;
    std::function<void(TBinData&)> ReadBack; // checks what it reads
};

} // namespace

// Numbers are stored little-endian, so 0x1234 becomes 34 12. Colours are packed to RGB565: red,
// 0x0000FF here, becomes 0xF800, stored as 00 f8. Strings end with a zero byte, and fixed widths
// pad with zeros, so "ab" in 4 bytes is 61 62 00 00.
TEST(BinData, EveryFieldWritesItsExactBytesAndReadsBackAlike) {
    const QString eAcute = QString(QChar(0xE9));
    // Thirty-nine one-byte 'a's plus é, which takes two bytes in UTF-8, make 41 bytes. A 40-byte
    // field would split é, so that row expects 39 'a's and then a zero.
    const QString utf41 = QString(39, QLatin1Char('a')) + eAcute; // 41 UTF-8 bytes
    const std::vector<TFieldCase> cases = {
        {"word 0x1234", [](TBinData& d) { d.put_word(0x1234); }, Hex("3412"),
         [](TBinData& d) { EXPECT_EQ(d.get_word(), 0x1234); }},
        {"dword", [](TBinData& d) { d.put_dword(0x12345678); }, Hex("78563412"),
         [](TBinData& d) { EXPECT_EQ(d.get_dword(), 0x12345678u); }},
        {"byte", [](TBinData& d) { d.put_byte(0xA5); }, Hex("a5"),
         [](TBinData& d) { EXPECT_EQ(d.get_byte(), 0xA5); }},
        {"no object", [](TBinData& d) { d.put_object(nullptr); }, Hex("ffff"),
         [](TBinData& d) { EXPECT_EQ(d.get_object(), panelformat::NoObjectID); }},
        {"red as RGB565", [](TBinData& d) { d.put_RGB(0x0000FF); }, Hex("00f8"),
         [](TBinData& d) { EXPECT_EQ(d.get_RGB(), 0x0000FF); }},
        {"white as RGB565", [](TBinData& d) { d.put_RGB(0xFFFFFF); }, Hex("ffff"),
         [](TBinData& d) { EXPECT_EQ(d.get_RGB(), 0xFFFFFF); }},
        {"system colour (window text, black)", [](TBinData& d) { d.put_RGB(TColor(0xFF000008)); }, Hex("0000"),
         [](TBinData& d) { EXPECT_EQ(d.get_RGB(), 0); }},
        {"fixed 4 \"ab\"", [](TBinData& d) { d.put_string(QStringLiteral("ab"), panelformat::teWindows1252, 4); },
         Hex("61620000"),
         [](TBinData& d) { EXPECT_EQ(d.get_string(panelformat::teWindows1252, 4), QStringLiteral("ab")); }},
        {"e acute in the code page", [&](TBinData& d) { d.put_string(eAcute, panelformat::teWindows1252, 4); },
         Hex("e9000000"), [&](TBinData& d) { EXPECT_EQ(d.get_string(panelformat::teWindows1252, 4), eAcute); }},
        {"e acute in UTF-8, variable", [&](TBinData& d) { d.put_string(eAcute, panelformat::teUTF8); }, Hex("c3a900"),
         [&](TBinData& d) { EXPECT_EQ(d.get_string(panelformat::teUTF8), eAcute); }},
        {"unmappable character", [](TBinData& d) { d.put_string(QString(QChar(0x4E2D)), panelformat::teWindows1252); },
         Hex("3f00"), [](TBinData& d) { EXPECT_EQ(d.get_string(panelformat::teWindows1252), QStringLiteral("?")); }},
        {"41 UTF-8 bytes in 40: cut before the split character",
         [&](TBinData& d) { d.put_string(utf41, panelformat::teUTF8, 40); },
         QByteArray(39, 'a') + QByteArray(1, '\0'),
         [](TBinData& d) { EXPECT_EQ(d.get_string(panelformat::teUTF8, 40), QString(39, QLatin1Char('a'))); }},
    };
    // Each case reads from a fresh block made from the written bytes, so the read starts at
    // position 0 and cannot reuse the writer's position.
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBinData data;
        c.Write(data);
        EXPECT_EQ(data.Bytes().toHex(), c.Bytes.toHex());
        TBinData read(data.Bytes());
        c.ReadBack(read);
        // Position equal to size after ReadBack shows the read took the field's whole width,
        // padding and terminator included.
        EXPECT_EQ(read.Position(), read.GetSize()) << "the read consumed the whole field";
    }
}

TEST(BinData, ReadsPastTheEndRaiseExceptStringsWhichGiveEmptyText) {
    const std::vector<std::pair<const char*, std::function<void(TBinData&)>>> reads = {
        {"byte", [](TBinData& d) { d.get_byte(); }},
        {"word", [](TBinData& d) { d.get_word(); }},
        {"dword", [](TBinData& d) { d.get_dword(); }},
        {"RGB", [](TBinData& d) { d.get_RGB(); }},
        {"object", [](TBinData& d) { d.get_object(); }},
        {"reference", [](TBinData& d) { d.AddReference(nullptr, 0, false, false); }},
    };
    // Each read starts at the end of a one-byte block. Every numeric kind, and AddReference (which
    // reads an ID), must throw EReadError there.
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        TBinData data(Hex("01"));
        data.Seek(1);
        EXPECT_THROW(read(data), EReadError);
    }
    // At the end, both a variable string and a fixed-width string give empty text instead of
    // throwing. Seeking to 2 in a one-byte block still throws.
    TBinData data(Hex("01"));
    data.Seek(1);
    EXPECT_EQ(data.get_string(panelformat::teWindows1252), QString());
    EXPECT_EQ(data.get_string(panelformat::teUTF8, 4), QString());
    EXPECT_THROW(data.Seek(2), EReadError);
    // A fixed-width string that runs over the end is a damaged block.
    TBinData shortFixed(Hex("6162"));
    EXPECT_THROW(shortFixed.get_string(panelformat::teWindows1252, 4), EReadError);
}

// Each AddReference reads the next two bytes as an ID: 0x0005, 0xFFFF and 0x0009 in turn. The list
// keeps them in call order, each with its referrer and the Index passed, and 0xFFFF is kept as a
// plain ID.
TEST(BinData, PendingReferencesKeepIDReferrerAndIndexInOrder) {
    TBinData data(Hex("0500ffff0900"));
    TTouchPanelObject referrer;
    data.AddReference(&referrer, 0, false, false);
    data.AddReference(&referrer, 1, true, true); // the flags change nothing
    data.AddReference(&referrer, 100, false, false);
    ASSERT_EQ(data.GetReferences().size(), 3);
    const std::vector<std::pair<uint16_t, int>> expected = {{5, 0}, {0xFFFF, 1}, {9, 100}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.GetReferences()[i].ObjectID, expected[size_t(i)].first);
        EXPECT_EQ(data.GetReferences()[i].Index, expected[size_t(i)].second);
        EXPECT_EQ(data.GetReferences()[i].Referrer, &referrer);
    }
}

// SetSize(4) gives four zero bytes. After Seek(1), put_word overwrites bytes 1 and 2 with ef be
// and the block stays 4 bytes long: 00 ef be 00.
TEST(BinData, SetSizePadsWithZerosAndWritesOverwriteInPlace) {
    TBinData data;
    data.SetSize(4);
    EXPECT_EQ(data.Bytes().toHex(), QByteArray("00000000"));
    data.Seek(1);
    data.put_word(0xBEEF);
    EXPECT_EQ(data.Bytes().toHex(), QByteArray("00efbe00"));
}
