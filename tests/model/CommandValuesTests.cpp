#include "model/CommandValues.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandValues, Integers) {
    EXPECT_EQ(ReadXmlInteger("9600", 1, 0, 100000, "baud_rate"), 9600);
    EXPECT_EQ(ReadXmlInteger(" 12 ", 1, 0, 255, "x"), 12);
    EXPECT_EQ(ReadXmlInteger("-5", 1, -10, 10, "x"), -5);
    // Not an integer: the field's default.
    for (const char* text : {"", "abc", "12a", "1.5", "-", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadXmlInteger(text, 77, 0, 255, "x"), 77);
    }
    // An integer outside the field never wraps into it.
    for (const char* text : {"256", "-1", "70000", "99999999999999999999999"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadXmlInteger(text, 0, 0, 255, "auto_repeat"), EConvertError);
    }
    try {
        ReadXmlInteger("65536", 0, 0, 65535, "port");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'65536' is out of range for \"port\" (0 to 65535)");
    }
}

TEST(CommandValues, Booleans) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"-1", true},   {"0", false},   {"1", true},      {"7", true},
                 {"TRUE", true}, {"true", true}, {"False", false}, {"fAlSe", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadXmlBoolean(c.text), c.value);
    }
    for (const char* text : {"", "yes", "no", "T", "-1x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadXmlBoolean(text), EConvertError);
    }
    try {
        ReadXmlBoolean("maybe");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'maybe' is not a valid boolean value");
    }
    EXPECT_EQ(WriteXmlBoolean(true), "-1");
    EXPECT_EQ(WriteXmlBoolean(false), "0");
}

TEST(CommandValues, Enumerations) {
    const QStringList names{"parity_none", "parity_odd", "parity_even"};
    EXPECT_EQ(ReadXmlEnumeration("parity_even", names, "parity"), 2);
    EXPECT_EQ(ReadXmlEnumeration("PARITY_ODD", names, "parity"), 1);
    try {
        ReadXmlEnumeration("even", names, "parity");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'even' is not a valid value for \"parity\"");
    }
}

TEST(CommandValues, HexData) {
    EXPECT_EQ(BytesToHexText(QByteArray("\x02\x41\x0D", 3)), "02410D");
    EXPECT_EQ(BytesToHexText(QByteArray()), "");
    EXPECT_EQ(HexTextToBytes("02410d"), QByteArray("\x02\x41\x0D", 3));
    EXPECT_EQ(HexTextToBytes("0D1"), QByteArray("\x0D", 1)); // odd digit ignored
    EXPECT_EQ(HexTextToBytes("G1zz"), QByteArray("\x01\x00", 2));
    EXPECT_EQ(HexTextToBytes("").size(), 0);
}

} // namespace
