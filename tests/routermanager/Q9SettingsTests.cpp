#include "routermanager/Q9Settings.h"

#include <gtest/gtest.h>
#include <optional>

using namespace q9;

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}
} // namespace

TEST(Q9Settings, StaticObjectLayout) {
    TQ9Settings s;
    s.IPAddress = *ParseIPAddress("192.168.0.20");
    s.SubnetMask = *ParseIPAddress("255.255.255.0");
    s.DNSServer = *ParseIPAddress("192.168.0.1");
    s.DefaultRouter = *ParseIPAddress("192.168.0.1");
    TRS232Routing r = DefaultRouting();
    r.TCPPort = 0x1234;
    r.BaudRate = 115200;
    r.Parity = 2;
    r.StopBits = 3;
    r.PreambleLength = 2;
    r.Preamble = {0x02, 0x5C};
    r.PostambleLength = 1;
    r.Postamble = {0x0D};
    r.MaxPacketLength = 1500;
    r.RemovePostamble = true;
    s.Routing[1] = r;
    const QByteArray o = BuildSettingsObject(s);
    ASSERT_EQ(o.size(), 149);
    EXPECT_EQ(o.left(17), Hex("00 C0A80014 FFFFFF00 C0A80001 C0A80001"));
    // Port 1 keeps the defaults: 9600 baud, 8 data bits, 100 ms, 255 bytes.
    EXPECT_EQ(o.mid(17, 33),
              Hex("0000 80250000 00 08 00 00 00 0000000000000000 0000000000000000 64 FF00 00 00 00"));
    EXPECT_EQ(o.mid(50, 33),
              Hex("3412 00C20100 02 08 03 02 01 025C000000000000 0D00000000000000 64 DC05 00 00 01"));

    s.TimeServer = "pool.ntp.org";
    const QByteArray named = BuildSettingsObject(s);
    EXPECT_EQ(named.size(), 12 + 149);
    EXPECT_EQ(named.left(13), QByteArray("pool.ntp.org", 13)); // name and its zero
    const auto back = ParseSettingsObject(named);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TimeServer, "pool.ntp.org");
    EXPECT_EQ(IPAddressText(back->IPAddress), "192.168.0.20");
    EXPECT_TRUE(back->HasRouting);
    EXPECT_EQ(back->Routing, s.Routing);
}

TEST(Q9Settings, ShortObjects) {
    // Name "ab", zero, four addresses: routing stays unknown.
    QByteArray o = QByteArray("ab", 3) + Hex("0A000001 FFFF0000 00000000 0A0000FE");
    auto s = ParseSettingsObject(o);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasRouting);
    EXPECT_EQ(s->Routing, DefaultRoutingRecords());
    EXPECT_EQ(IPAddressText(s->DefaultRouter), "10.0.0.254");
    // One record byte short of all four: routing still unknown.
    o += QByteArray(4 * 33 - 1, '\x01');
    s = ParseSettingsObject(o);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->HasRouting);
    o += '\x01';
    EXPECT_TRUE(ParseSettingsObject(o)->HasRouting);
    // Too short for the addresses, or no end of the name: a failed read.
    EXPECT_FALSE(ParseSettingsObject(QByteArray("ab", 3) + Hex("0A000001 FFFF0000 00000000 0A0000")));
    EXPECT_FALSE(ParseSettingsObject(QByteArray("abcdefghijklmnopqrstuvwxyz")));
    EXPECT_FALSE(ParseSettingsObject(QByteArray()));
}

TEST(Q9Settings, TimeServerNamesTakeOneCodePageBytePerCharacter) {
    struct Case {
        QString name;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"pool.ntp.org", QByteArray("pool.ntp.org")},
        {QString::fromUtf8("zeit.caf\u00e9\u20ac.de"), QByteArray("zeit.caf\xE9\x80.de")},
        {QString::fromUtf8("\u0178"), Hex("9F")}, // code page byte, not the low byte of U+0178
        {"", QByteArray()},
        // A low byte of 0 (U+0100) or the zero itself would end the name early.
        {QString::fromUtf8("time\u0100.example"), std::nullopt},
        {QString("a") + QChar(0) + "b", std::nullopt},
        {QString::fromUtf8("\u4e2d.example"), std::nullopt},
        {QString::fromUtf8("\U0001F600"), std::nullopt}, // a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(EncodeTimeServer(c.name), c.bytes);
    }
}

TEST(Q9Settings, TimeServerNameRoundTripsAndNeverShiftsTheAddresses) {
    TQ9Settings s;
    s.IPAddress = {10, 1, 2, 3};
    s.TimeServer = QString::fromUtf8("caf\u00e9\u20ac");
    QByteArray o = BuildSettingsObject(s);
    EXPECT_EQ(o.left(6), Hex("636166E98000"));
    EXPECT_EQ(ParseSettingsObject(o)->TimeServer, s.TimeServer);
    // A name the window refuses still keeps its length here: no zero inside.
    s.TimeServer = QString::fromUtf8("a\u0100b");
    o = BuildSettingsObject(s);
    ASSERT_EQ(o.size(), 3 + 149);
    EXPECT_EQ(o.left(8), Hex("613F6200 0A010203"));
    // Bytes the code page leaves undefined read back as they came.
    o = Hex("819D00") + QByteArray(16, 0);
    const auto back = ParseSettingsObject(o);
    ASSERT_TRUE(back);
    EXPECT_EQ(EncodeTimeServer(back->TimeServer), Hex("819D"));
}

TEST(Q9Settings, AddressTexts) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"192.168.0.2", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192.168.0", false},
        {"192.168.0.256", false},
        {"1.2.3.4.5", false},
        {"a.b.c.d", false},
        {"1..2.3", false},
        {" 1.2.3.4", false},
        {"1.2.3.-4", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIPAddress(c.text).has_value(), c.ok) << c.text;
    EXPECT_EQ(IPAddressText(*ParseIPAddress("10.20.30.40")), "10.20.30.40");
}

TEST(Q9Settings, EscapesDecodeAndShow) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"\\x02AB\\r", "0241420D"},
        {"abcdefghij", "6162636465666768"}, // cut to eight bytes
        {"\\0\\a\\b\\t\\n\\v\\f\\r", "000708090A0B0C0D"},
        {"\\\\", "5C"},
        {"a\\", "615C"},     // a final backslash stands for itself
        {"\\q", "71"},       // an unknown escape gives the character
        {"\\xZ1", "785A31"}, // \x without two hex digits gives x
        {"\\xc8", "C8"},
        {"\xC3\xA9", "3F"}, // non-ASCII becomes '?'
    };
    for (const auto& c : cases) {
        uint8_t out[8] = {};
        const int n = DecodeEscapes(QString::fromUtf8(c.text), out, 8);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), n).toHex(), Hex(c.hex).toHex()) << c.text;
    }
    EXPECT_EQ(CharToText(0xC8), "\\xC8");
    EXPECT_EQ(CharToText(0x5C), "\\\\");
    EXPECT_EQ(CharToText(0x7F), "\\x7F");
    EXPECT_EQ(CharToText(0x01), "\\x01");
    EXPECT_EQ(CharToText('A'), "A");
    const uint8_t bytes[] = {0x02, 'A', 'B', 0x0D, 0x00, 0x09};
    const QString shown = BytesToText(bytes, 6);
    EXPECT_EQ(shown, "\\x02AB\\r\\0\\t");
    uint8_t back[8];
    ASSERT_EQ(DecodeEscapes(shown, back, 8), 6);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), 6),
              QByteArray(reinterpret_cast<const char*>(bytes), 6));
}
