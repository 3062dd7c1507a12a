/*
 * Checks the converters that read integers, booleans and enumeration names from XML attribute
 * text, and those that turn bytes into hex text and back. The last test runs each UTF-8 byte
 * reader beside its QString reader on the same inputs and requires the same value or the same
 * error message. The tests share no state; each calls the free functions directly.
 */
#include "model/CommandValues.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// ReadXmlInteger takes the text, a default, a minimum, a maximum and a field name. Surrounding
// spaces are trimmed, so " 12 " gives 12, and a leading minus is read when the result lies in
// range.
TEST(CommandValues, Integers) {
    EXPECT_EQ(ReadXmlInteger("9600", 1, 0, 100000, "baud_rate"), 9600);
    EXPECT_EQ(ReadXmlInteger(" 12 ", 1, 0, 255, "x"), 12);
    EXPECT_EQ(ReadXmlInteger("-5", 1, -10, 10, "x"), -5);
    // Not an integer: the field's default.
    for (const char* text : {"", "abc", "12a", "1.5", "-", "0x10"}) {
        SCOPED_TRACE(text);
        // Text that does not parse as a decimal integer gives the default, 77 here, rather than
        // throwing. That includes hex "0x10", "1.5" and a lone "-".
        EXPECT_EQ(ReadXmlInteger(text, 77, 0, 255, "x"), 77);
    }
    // An integer outside the field never wraps into it.
    for (const char* text : {"256", "-1", "70000", "99999999999999999999999"}) {
        SCOPED_TRACE(text);
        // Text that parses but lies outside the bounds throws EConvertError. This includes a
        // number too long for any integer type, so a caller never receives a wrapped value.
        EXPECT_THROW(ReadXmlInteger(text, 0, 0, 255, "auto_repeat"), EConvertError);
    }
    try {
        ReadXmlInteger("65536", 0, 0, 65535, "port");
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the text, puts the field name in double quotes and gives the bounds
        // as "(min to max)".
        EXPECT_EQ(e.Message(), "'65536' is out of range for \"port\" (0 to 65535)");
    }
}

TEST(CommandValues, Booleans) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"-1", true},   {"0", false},   {"1", true},      {"7", true},
                 {"TRUE", true}, {"true", true}, {"False", false}, {"fAlSe", false}};
    // Any integer text is read as a number, nonzero meaning true, as "7" and "-1" show. The words
    // true and false match in any letter case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadXmlBoolean(c.text), c.value);
    }
    for (const char* text : {"", "yes", "no", "T", "-1x"}) {
        SCOPED_TRACE(text);
        // Anything else throws, including the empty string, "yes", "T" and "-1x" with trailing
        // characters.
        EXPECT_THROW(ReadXmlBoolean(text), EConvertError);
    }
    try {
        ReadXmlBoolean("maybe");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'maybe' is not a valid boolean value");
    }
    // True is written as "-1", which the reader maps back to true.
    EXPECT_EQ(WriteXmlBoolean(true), "-1");
    EXPECT_EQ(WriteXmlBoolean(false), "0");
}

TEST(CommandValues, Enumerations) {
    const QStringList names{"parity_none", "parity_odd", "parity_even"};
    // The result is the name's index in the list; case is ignored, so "PARITY_ODD" gives 1.
    EXPECT_EQ(ReadXmlEnumeration("parity_even", names, "parity"), 2);
    EXPECT_EQ(ReadXmlEnumeration("PARITY_ODD", names, "parity"), 1);
    try {
        // Part of a name, here "even", is not accepted, and the error names the field.
        ReadXmlEnumeration("even", names, "parity");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'even' is not a valid value for \"parity\"");
    }
}

TEST(CommandValues, HexData) {
    // Each byte becomes two uppercase hex digits, so 02 41 0D gives "02410D"; no bytes give empty
    // text.
    EXPECT_EQ(BytesToHexText(QByteArray("\x02\x41\x0D", 3)), "02410D");
    EXPECT_EQ(BytesToHexText(QByteArray()), "");
    EXPECT_EQ(HexTextToBytes("02410d"), QByteArray("\x02\x41\x0D", 3));
    // Lowercase digits are read, and a trailing unpaired digit is dropped.
    EXPECT_EQ(HexTextToBytes("0D1"), QByteArray("\x0D", 1)); // odd digit ignored
    // Each pair of characters makes one byte, and a character that is not a hex digit counts as
    // zero: "G1" gives 0x01 and "zz" gives 0x00.
    EXPECT_EQ(HexTextToBytes("G1zz"), QByteArray("\x01\x00", 2));
    EXPECT_EQ(HexTextToBytes("").size(), 0);
}

// The readers of a file's UTF-8 text give what the text readers give, errors
// and their messages included.
TEST(CommandValues, Utf8ReadersAgreeWithTextReaders) {
    // Turns a call into "value N" or "error <message>", so a return and a throw can be compared as
    // strings.
    const auto outcome = [](auto read) -> std::string {
        try {
            return "value " + std::to_string(read());
        } catch (const EConvertError& e) {
            return "error " + e.Message().toStdString();
        }
    };
    const char* texts[] = {"9600",
                           " 12 ",
                           "\t5\r\n",
                           "+7",
                           "-5",
                           "-0",
                           "",
                           " ",
                           "abc",
                           "12a",
                           "1.5",
                           "-",
                           "+",
                           "0x10",
                           "256",
                           "-1",
                           "123456789012345678",
                           "1234567890123456789",
                           "99999999999999999999999",
                           ("\xC2\xA0" "5"),
                           "5\xC2\xA0",
                           "\xD9\xA3",
                           "TRUE",
                           "fAlSe",
                           "yes",
                           "-1x",
                           "parity_even",
                           "PARITY_ODD",
                           "Parity_Odd ",
                           "even",
                           "\xC5\xBFtop_bits_1",
                           "stop_bits_1",
                           "\xE2\x84\xAA"};
    // Two full names in different cases and a one-letter name are included so that the
    // case-insensitive matching is exercised on both paths.
    const QStringList names{"parity_none", "parity_odd", "parity_even", "stop_bits_1", "k"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString qtext = QString::fromUtf8(text);
        // Two settings are compared. With default 77 and range 0 to 255, most bad texts fall back
        // to the default. With range -100 to 100000, "-1" and "256" fall inside the bounds.
        EXPECT_EQ(outcome([&] { return ReadXmlIntegerUtf8(text, 77, 0, 255, "x"); }),
                  outcome([&] { return ReadXmlInteger(qtext, 77, 0, 255, "x"); }));
        EXPECT_EQ(outcome([&] { return ReadXmlIntegerUtf8(text, 1, -100, 100000, "y"); }),
                  outcome([&] { return ReadXmlInteger(qtext, 1, -100, 100000, "y"); }));
        EXPECT_EQ(outcome([&] { return int(ReadXmlBooleanUtf8(text)); }),
                  outcome([&] { return int(ReadXmlBoolean(qtext)); }));
        EXPECT_EQ(outcome([&] { return ReadXmlEnumerationUtf8(text, names, "parity"); }),
                  outcome([&] { return ReadXmlEnumeration(qtext, names, "parity"); }));
    }
    // Non-hex multibyte characters before and after valid digits check that the byte reader pairs
    // digits as the QString reader does on the decoded text.
    for (const char* text : {"02410d", "0D1", "G1zz", "",
                             "\xC3\xA9"
                             "41",
                             "41\xC3\xA9"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HexTextToBytesUtf8(text), HexTextToBytes(QString::fromUtf8(text)));
    }
    // The Latin-1 writer gives the same uppercase digits, with 0xAB written as "AB".
    EXPECT_EQ(BytesToHexLatin1(QByteArray("\x02\xAB\x0D", 3)), "02AB0D");
}

} // namespace
