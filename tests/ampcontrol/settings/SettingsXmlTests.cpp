// XML helpers, label bytes and list texts of the settings unit.
#include "ampcontrol/settings/SettingsXml.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Prints the node without pugixml's own formatting, so the output shows exactly the line breaks
// and tabs that the helpers add as text.
std::string Raw(const pugi::xml_node& node) {
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
    } w;
    node.print(w, "", pugi::format_raw);
    return w.s;
}

// Each child gets CRLF and one tab per level of depth before it. Closing tags follow with no
// break, false is written as off, and an empty text gives an empty element.
TEST(SettingsXml, NestedElementsAreIndentedByDepth) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    pugi::xml_node a = AddElement(root, "a");
    pugi::xml_node b = AddElement(a, "b");
    AddTextElement(b, "c", QStringLiteral("x"));
    AddIntegerElement(root, "n", -12);
    AddBooleanElement(root, "f", false);
    AddTextElement(root, "e", QString());
    EXPECT_EQ(Raw(root),
              "<root>\r\n\t<a>\r\n\t\t<b>\r\n\t\t\t<c>x</c></b></a>\r\n\t<n>-12</n>\r\n\t<f>off</f>"
              "\r\n\t<e/></root>");
}

// FindElement searches every descendant, not only children: the zone under macro/item makes the
// name ambiguous, and x is found two levels down.
TEST(SettingsXml, FindElementSearchesAllDescendants) {
    pugi::xml_document doc;
    doc.load_string("<preset><zone index='1'><x/></zone><macro><item><zone>3</zone></item></macro>"
                    "<label>L</label></preset>");
    pugi::xml_node preset = doc.document_element();
    try {
        FindElement(preset, "zone", true);
        FAIL() << "no error for two zone elements";
    } catch (const ESettingsError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("zone ambiguous"));
    }
    try {
        FindElement(preset, "nothing", true);
        FAIL() << "no error for a missing element";
    } catch (const ESettingsError& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("nothing element not found"));
    }
    // With required set to false, a missing element gives a null node instead of an exception.
    EXPECT_FALSE(FindElement(preset, "nothing", false));
    QString text = QStringLiteral("kept");
    // GetElementText leaves its output untouched when the element is missing.
    EXPECT_FALSE(GetElementText(preset, "nothing", false, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_TRUE(GetElementText(preset, "label", true, text));
    EXPECT_EQ(text, QStringLiteral("L"));
    EXPECT_EQ(NodeName(FindElement(preset, "x", true)), QStringLiteral("x"));
}

TEST(SettingsXml, LabelBytes) {
    // Reading starts at the offset given first and takes at most the count given second: from
    // offset 1, {5,'T','V',0} gives TV, and from offset 4 nothing is left.
    EXPECT_EQ(BytesToLabel(1, 3, {5, 0x54, 0x56, 0x00}), QStringLiteral("TV"));
    EXPECT_EQ(BytesToLabel(4, 3, {5, 0x54, 0x56, 0x00}), QString());
    // Only the first four bytes are read, and " a b" is trimmed to "a b".
    EXPECT_EQ(BytesToLabel(0, 4, {' ', 'a', ' ', 'b', 0x01}), QStringLiteral("a b"));
    EXPECT_THROW(BytesToLabel(0, 4, {1, 2}), ESettingsError);
    // 256 is not a byte value.
    EXPECT_THROW(BytesToLabel(0, 0, {256}), ESettingsError);
    // Invalid UTF-8 still gives a label.
    EXPECT_FALSE(BytesToLabel(0, 1, {'A', 0xFF}).isEmpty());

    TCommandData data{9, 9};
    // LabelToBytes replaces the previous content, so 9, 9 is gone, and ü becomes 0xC3 0xBC.
    LabelToBytes(QStringLiteral("K\u00FCche"), data);
    EXPECT_EQ(data, (TCommandData{'K', 0xC3, 0xBC, 'c', 'h', 'e'}));
    // 0xFD is 253, which read as a signed byte is 253 − 256 = −3.
    EXPECT_EQ(SignedByte(0xFD), -3);
    EXPECT_EQ(SignedByte(127), 127);
}

TEST(SettingsXml, SourcesAndGainSettings) {
    // Names are case-sensitive, so s1 is unknown.
    EXPECT_EQ(SourceFromName(QStringLiteral("Media")), SourceMediaPlayer);
    EXPECT_EQ(SourceFromName(QStringLiteral("s1")), SourceUnknown);
    EXPECT_EQ(SourceFromName(QStringLiteral("S1")), S1);
    // The media player shares SourceGainSetting1 with S1, and that setting maps back to S1.
    EXPECT_EQ(GainSettingOfSource(SourceMediaPlayer), SourceGainSetting1);
    const TSource order[12] = {S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12};
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(GainSettingOfSource(order[n]), SourceGainSetting1 + n) << n;
        EXPECT_EQ(SourceOfGainSetting(static_cast<TSetting>(SourceGainSetting1 + n)), order[n]) << n;
    }
}

TEST(SettingsXml, ListTexts) {
    // The zone text is sorted ascending whatever the insertion order; 96 lies past the last zone
    // and throws.
    TZoneSet zones{3, 0, 95};
    EXPECT_EQ(ZoneSetToText(zones), QStringLiteral("0,3,95"));
    EXPECT_EQ(TextToZoneSet(QStringLiteral("0,3,95")), zones);
    EXPECT_TRUE(TextToZoneSet(QString()).IsEmpty());
    EXPECT_THROW(TextToZoneSet(QStringLiteral("96")), ESettingsError);
    EXPECT_THROW(TextToZoneSet(QStringLiteral("1,x")), ESettingsError);

    TPresetSet presets{PresetDefault, Preset2};
    EXPECT_EQ(PresetSetToText(presets), QStringLiteral("-1,2"));
    EXPECT_EQ(TextToPresetSet(QStringLiteral("-1,2")), presets);
    // An out-of-range preset number is dropped rather than thrown, while PresetDefault is written
    // and read as -1.
    EXPECT_TRUE(TextToPresetSet(QStringLiteral("15")).IsEmpty());
    EXPECT_EQ(TextToPresetSet(QStringLiteral("1,14")), (TPresetSet{Preset1, Preset14}));

    TSourceSet sources{S1, SourceMediaPlayer, S5};
    // The source text follows its own order, S5 before S1 before Media, and unknown names are
    // skipped when reading.
    EXPECT_EQ(SourceSetToText(sources), QStringLiteral("S5,S1,Media"));
    EXPECT_EQ(TextToSourceSet(QStringLiteral("S5,bogus,S1,Media")), sources);

    // Unknown day names are skipped; mon is bit 1 and fri is bit 5, giving 0b0100010.
    TDaySet days = TextToDaySet(QStringLiteral("mon,fri,xyz"));
    EXPECT_EQ(days, TDaySet(0b0100010));
    EXPECT_EQ(DaySetToText(days), QStringLiteral("mon,fri"));

    QString rest = QStringLiteral("a,b");
    QString token;
    // SplitFirst moves the text before the first separator into token and keeps the rest. Without
    // a separator the whole text becomes the token and rest is left empty.
    SplitFirst(rest, QLatin1Char(','), token);
    EXPECT_EQ(token, QStringLiteral("a"));
    EXPECT_EQ(rest, QStringLiteral("b"));
    SplitFirst(rest, QLatin1Char(','), token);
    EXPECT_EQ(token, QStringLiteral("b"));
    EXPECT_TRUE(rest.isEmpty());
}

// A German default locale must not change the fixed hh:mm format; the saved locale is restored
// afterwards.
TEST(SettingsXml, NumbersAndTimesIgnoreTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TimeToText(QTime(7, 5)), QStringLiteral("07:05"));
    // A single-digit hour is accepted, and so are trailing seconds.
    EXPECT_EQ(TextToTime(QStringLiteral("7:30")), QTime(7, 30));
    EXPECT_EQ(TextToTime(QStringLiteral("23:59:00")), QTime(23, 59));
    for (const char* bad : {"24:00", "7.30", "", "12:60", "ab:cd"})
        EXPECT_THROW(TextToTime(QString::fromLatin1(bad)), ESettingsError) << bad;
    QLocale::setDefault(saved);

    EXPECT_EQ(StrToInt(QStringLiteral("-42")), -42);
    // StrToInt rejects empty text, fractions, leading spaces, hex, exponents and a doubled sign.
    for (const char* bad : {"", "1.0", " 1", "0x10", "1e3", "--1"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(bad)), ESettingsError) << bad;
    // StrToIntDef returns the default instead of throwing.
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 160), 160);
}

} // namespace
