// Folder paths, wildcard matching, text splitting, Base64 and geometry helpers.
#include "model/Exceptions.h"
#include "model/Utils.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

// The table pins the wildcard rules as its rows show them. "*" matches any run, including none.
// "+" matches a run of at least one character. "?" matches one character and "#" one digit. A
// backslash makes the next character literal, and a lone trailing backslash matches itself. For
// example, "ABC" against "AB+" matches, but "AB" fails because nothing is left for "+".
TEST(Utils, PatternMatchTable) {
    struct Case {
        const char* text;
        const char* pattern;
        // Case folding also covers letters outside ASCII, as the row with the UTF-8 a-umlaut
        // against its capital shows.
        bool ignoreCase;
        bool match;
    } cases[] = {
        {"AB", "AB*", false, true},     {"ABC", "AB*", false, true},
        {"ABC", "AB+", false, true},    {"AB", "AB+", false, false},
        {"7x", "#?", false, true},      {"x7", "#?", false, false},
        {"*", "\\*", false, true},      {"a", "\\*", false, false},
        {"ABC", "ab?", true, true},     {"ABC", "ab?", false, false},
        {"", "", false, true},          {"a", "", false, false},
        {"", "*", false, true},         {"", "**", false, true},
        {"", "+", false, false},        {"", "*+", false, false},
        {"ABC", "A*C", false, true},    {"ABCD", "A*C", false, false},
        {"ABC", "*", false, true},      {"Vol Up", "vol*up", true, true},
        {"ab", "a", false, false},      {"a", "ab", false, false},
        {"Mute", "M?te*", false, true}, {"12", "##", false, true},
        {"1a", "##", false, false},     {"AXXB", "A+B", false, true},
        {"AB", "A+B", false, false},    {"\xC3\xA4x", "\xC3\x84?", true, true},
        // Going back to the latest "*" only.
        {"ABXBC", "A*BC", false, true}, {"AXBYBZ", "A*B*Z", false, true},
        {"AXBYB", "A*B*Z", false, false}, {"a/b/c/close", "A*/*close", true, true},
        {"x+y+", "*\\+", false, true}, {"x+y", "*\\+", false, false},
        {"ab", "a+", false, true},      {"a", "*+", false, true},
        {"ac", "a*+c", false, false},   {"abxc", "a*+c", false, true},
        {"1a2", "*#", false, true},     {"12a", "*#", false, false},
        {"a\\", "a\\", false, true},     {"ab", "a**b", false, true},
    };
    // Each failure prints its text and pattern, so the broken row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(PatternMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.ignoreCase),
                  c.match)
            << c.text << " / " << c.pattern;
}

// Long names (as found in library files) take time in proportion to their length.
TEST(Utils, PatternMatchOnLongNames) {
    // Each appended piece is 17 characters, so the loop stops after roughly 940 pieces, once the
    // name holds at least 16000 characters.
    QString name = QStringLiteral("open");
    while (name.size() < 16000)
        name += QStringLiteral(" / track - skip +");
    // The name holds hundreds of "/" characters that the second "*" could start after, yet it
    // never ends in "close", so the match must fail without stalling.
    EXPECT_FALSE(PatternMatch(name, QStringLiteral("open*/*close"), true));
    EXPECT_TRUE(PatternMatch(name + QStringLiteral("close"), QStringLiteral("open*/*close"), true));
    // The escaped "+" must meet the literal "+" that ends the name, and the pattern is upper case,
    // so only ignoreCase lets it match.
    EXPECT_TRUE(PatternMatch(name, QStringLiteral("OPEN*SKIP \\+"), true));
}

// SplitString returns the text before the first separator and leaves the text after it in its
// argument. With no separator it returns the whole string and empties the argument.
TEST(Utils, SplittingHelpers) {
    QString s = QStringLiteral("key=value=x");
    EXPECT_EQ(SplitString(s, QStringLiteral("=")), QStringLiteral("key"));
    EXPECT_EQ(s, QStringLiteral("value=x"));
    s = QStringLiteral("plain");
    EXPECT_EQ(SplitString(s, QStringLiteral("=")), QStringLiteral("plain"));
    EXPECT_TRUE(s.isEmpty());

    const QString abc = QStringLiteral("a;b;c");
    // Pieces are counted from zero. An index past the last piece, or an empty source, gives an
    // empty string.
    EXPECT_EQ(SelectSubString(abc, QStringLiteral(";"), 0), QStringLiteral("a"));
    EXPECT_EQ(SelectSubString(abc, QStringLiteral(";"), 1), QStringLiteral("b"));
    EXPECT_EQ(SelectSubString(abc, QStringLiteral(";"), 2), QStringLiteral("c"));
    EXPECT_EQ(SelectSubString(abc, QStringLiteral(";"), 3), QString());
    EXPECT_EQ(SelectSubString(QString(), QStringLiteral(";"), 0), QString());

    // The cut is at the first dot, not the last, so "my.file.keycfg" loses both extensions; a name
    // without a dot comes back unchanged.
    EXPECT_EQ(RemoveExtension(QStringLiteral("my.file.keycfg")), QStringLiteral("my"));
    EXPECT_EQ(RemoveExtension(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(Utils, Base64) {
    // Output is padded to a multiple of four characters: 3 bytes give no "=", 2 bytes give one and
    // 1 byte gives two.
    EXPECT_EQ(Base64Encode(QByteArray("abc")), QByteArray("YWJj"));
    EXPECT_EQ(Base64Encode(QByteArray("ab")), QByteArray("YWI="));
    EXPECT_EQ(Base64Encode(QByteArray("a")), QByteArray("YQ=="));
    QByteArray out;
    EXPECT_TRUE(Base64Decode(QByteArray("YWI="), out));
    EXPECT_EQ(out, QByteArray("ab"));
    out.clear();
    EXPECT_TRUE(Base64Decode(QByteArray("YWI"), out)) << "a missing pad still decodes right";
    EXPECT_EQ(out, QByteArray("ab"));
    out.clear();
    // This decoder does not skip line breaks. It stops at the CR and returns false, but keeps the
    // "abc" it decoded before it in out.
    EXPECT_FALSE(Base64Decode(QByteArray("YWJj\r\nYWJj"), out));
    EXPECT_EQ(out, QByteArray("abc")) << "what was decoded stays";
    out.clear();
    EXPECT_FALSE(Base64Decode(QByteArray("YWJjY"), out)) << "dangling single character";
    // A blank inside a group fails in the same way.
    EXPECT_FALSE(Base64Decode(QByteArray("YW J"), out));

    // Binary round trip, every length mod 3, through the stream forms too.
    QByteArray binary(1000, Qt::Uninitialized);
    // Random bytes let every byte value occur, so the round trip is not limited to text.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(QRandomGenerator::global()->bounded(256));
    // Lengths 0 to 3 cover the empty input and each remainder mod 3; 254, 255 and 1000 leave
    // remainders 2, 0 and 1 on longer inputs.
    for (int len : {0, 1, 2, 3, 254, 255, 1000}) {
        const QByteArray part = binary.left(len);
        const QByteArray text = Base64Encode(part);
        EXPECT_EQ(text, part.toBase64());
        QByteArray back;
        ASSERT_TRUE(Base64Decode(text, back));
        EXPECT_EQ(back, part);
        // The device form reads text from a device open for reading and writes bytes to one open
        // for writing, so both buffers are opened before the call.
        QBuffer in, decoded;
        in.setData(text);
        in.open(QIODevice::ReadOnly);
        decoded.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Base64Decode(in, decoded));
        EXPECT_EQ(decoded.data(), part);
    }
}

// Stored picture texts are decoded as they stand; whatever a text gives is
// appended to what Output held, also when a bad character ends it, and odd
// padding gives the same bytes on every run of the decoder.
TEST(Utils, Base64DecodeAppendsAndKeepsDamagedTextResults) {
    struct Case {
        const char* text;
        bool ok;
        QByteArray bytes;
    };
    // These expected bytes are pinned as the decoder gives them, not derived; a change in how
    // stray "=" signs are handled shows up here.
    const Case cases[] = {
        {"YWJjYQ", true, QByteArray("abca")},
        {"YQ=", true, QByteArray("a")},
        {"YWJjY===", false, QByteArray("abc")},
        {"YWJj!YQ", false, QByteArray("abc")},
        {"YQ==YWJj", true, QByteArray("\x00\x06\x16\x26", 4)},
        {"Y=WJj", true, QByteArray("\x01\x62\x63", 3)},
        {"YW=Jj", true, QByteArray("\x58\x02\x63", 3)},
        {"YWJ=j", true, QByteArray("\x58\x90\x23", 3)},
        {"=YWJ", true, QByteArray("\x01\x85", 2)},
        {"", true, QByteArray()},
    };
    for (const Case& c : cases) {
        // Starting out with "pre:" proves the decoder appends; a decoder that reset its output
        // would lose the prefix. For example, "YWJj!YQ" returns false but still leaves "pre:abc".
        QByteArray out("pre:");
        EXPECT_EQ(Base64Decode(QByteArray(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, QByteArray("pre:") + c.bytes) << c.text;
    }
}

// Wrapped and indented text decodes as the same text without its blanks, tabs
// and line breaks; anything else outside the alphabet still fails.
TEST(Utils, Base64DecodeSkippingWhiteSpaceReadsWrappedText) {
    struct Case {
        const char* text;
        bool ok;
        QByteArray bytes;
    };
    // Form feed and vertical tab are skipped like blanks, tabs, CR and LF. A "-" still fails, and
    // a lone "Y" left after skipping fails as a dangling character. Text made of white space alone
    // decodes to nothing and succeeds.
    const Case cases[] = {
        {"YWJj", true, QByteArray("abc")},
        {"YWJj\r\nYWJj", true, QByteArray("abcabc")},
        {"\r\n\t\tYWJj\r\n\t\tYQ==\r\n\t", true, QByteArray("abca")},
        {" Y W\tJ\fj\v", true, QByteArray("abc")},
        {"YWJj\nY", false, QByteArray("abc")},
        {"YWJj\n-YQ", false, QByteArray("abc")},
        {" \r\n ", true, QByteArray()},
    };
    for (const Case& c : cases) {
        // The EXPECTs below carry no message of their own, so the trace labels each failure with
        // its case text.
        SCOPED_TRACE(c.text);
        QByteArray out("pre:");
        EXPECT_EQ(Base64DecodeSkippingWhiteSpace(QByteArrayView(c.text), out), c.ok);
        EXPECT_EQ(out, QByteArray("pre:") + c.bytes);
    }
}

TEST(Utils, GeometryAndArithmetic) {
    // 46340 squared is 2147395600, the largest square below INT_MAX (2147483647). 46341 squared is
    // 2147488281, which overflows, so SqrInt throws rather than wraps. A negative input gives the
    // same square as its absolute value.
    EXPECT_EQ(SqrInt(-46340), 2147395600);
    EXPECT_THROW(SqrInt(46341), EIntOverflow);
    const QRect outer(0, 0, 10, 10);
    EXPECT_TRUE(RectInRect(QRect(0, 0, 10, 10), outer)) << "right and bottom edges count as inside";
    EXPECT_TRUE(RectInRect(QRect(2, 2, 3, 3), outer));
    // QRect(2, 2, 9, 3) has right() = 2 + 9 - 1 = 10, one past the outer rectangle's right() of 9.
    EXPECT_FALSE(RectInRect(QRect(2, 2, 9, 3), outer));
    EXPECT_FALSE(RectInRect(QRect(-1, 2, 3, 3), outer));
    EXPECT_EQ(OffsetPoint(QPoint(1, 2), 3, 4), QPoint(4, 6));
    // OffsetPoint also takes a QPoint as the offset; (1, 2) moved by (-1, -2) lands on the origin.
    EXPECT_TRUE(EqualPoint(OffsetPoint(QPoint(1, 2), QPoint(-1, -2)), QPoint()));
    EXPECT_TRUE(CreateEmptyRegion().isEmpty());
    // An absolute path comes back unchanged.
    EXPECT_EQ(GetLongPathName(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}

TEST(Utils, FoldersFollowTheStandardLocations) {
    // The variable is saved and put back so later tests see the environment as it was.
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "/opt/first:/opt/shared");
    // Of the two entries, the path is built on /opt/shared, the last one, not the first, and ends
    // with "/".
    EXPECT_EQ(GetCommonAppDataPath(), QStringLiteral("/opt/shared/Tavex/Tavex Vovure Vozozuz/"));
    qputenv("XDG_DATA_DIRS", saved);
    EXPECT_TRUE(GetFirmwarePath().endsWith(QStringLiteral("/Tavex Firmwares/")));
    EXPECT_TRUE(GetAppPath().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(GetRecentPath().isEmpty());
}

// A default TGraphicInterface has no handlers: it reports empty, zero width and height, and Draw
// paints nothing.
TEST(Utils, GraphicInterfaceUsesItsCallbacks) {
    TGraphicInterface g;
    EXPECT_TRUE(g.GetEmpty());
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_EQ(g.GetHeight(), 0);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    g.Draw(painter, image.rect()); // nothing
    int draws = 0;
    // The counter shows that Draw goes through DrawHandler.
    g.DrawHandler = [&](QPainter&, const QRect&) { ++draws; };
    g.GetWidthHandler = [] { return 12; };
    TGraphicInterface copy;
    // Assign carries the handlers over, so the copy draws through g's lambda and raises the same
    // counter. Once handlers are set, it no longer reports empty.
    copy.Assign(g);
    copy.Draw(painter, image.rect());
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(copy.GetWidth(), 12);
    EXPECT_FALSE(copy.GetEmpty());
}
