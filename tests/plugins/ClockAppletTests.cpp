// The clock applets: their download blocks against the byte layouts with the
// PC's time zone from a fixed record, the verification that accepts a
// different time-zone part, the firmware tests, the XML settings with the
// date font's fallback, and the preview's samples.
#include "tests/plugins/AppletTestSupport.h"

#include "platform/TimeZoneSource.h"
#include "plugins/core/ClockAppProperties.h"
#include "plugins/core/ClockApplets.h"

#include <QPainter>

using namespace applettest;
using platform::TTimeZoneDate;
using platform::TTimeZoneInformation;

namespace {

// The zone of the layout's example: five hours west, one hour of daylight
// saving from the second Sunday in March to the first in November.
TTimeZoneInformation EasternZone() {
    TTimeZoneInformation tzi;
    // With this result both rule dates are written in full; a result of 0 writes month 0 for the
    // standard change, as the last row of StandardChangeIsWrittenInStandardTime shows.
    tzi.Result = platform::TIME_ZONE_ID_STANDARD;
    // Minutes west of UTC; the block stores the negated value, -300 = 0xFED4, low byte first,
    // which is the D4 FE opening EasternBytes.
    tzi.Bias = 300;
    // The second word is -(Bias + DaylightBias) = -(300 - 60) = -240 = 0xFF10, written as 10 FF.
    tzi.DaylightBias = -60;
    // Month, week, weekday, hour, minute; only the first four reach the block, four bytes per rule
    // date, so the minute is never written.
    tzi.StandardDate = {11, 1, 0, 2, 0};
    // The daylight change goes out unshifted, as 3, 2, 0, 2.
    tzi.DaylightDate = {3, 2, 0, 2, 0};
    return tzi;
}

// Fixed short date format and time zone for every test.
class ClockApplets : public PanelFixture {
protected:
    // Every test builds applets whose default date format comes from the system's short format, so
    // it is pinned to dd/MM/yyyy, which the applets turn into w dd/mm/yyyy.
    void SetUp() override {
        PanelFixture::SetUp();
        // The hook is a settable function returned by reference; the previous one is kept so
        // TearDown can put it back and later tests see the hook as it was.
        mSavedFormat = clockapplets::SystemShortDateFormat();
        clockapplets::SystemShortDateFormat() = [] { return QStringLiteral("dd/MM/yyyy"); };
    }
    void TearDown() override {
        // Restored before the base teardown, the reverse of SetUp's order.
        clockapplets::SystemShortDateFormat() = mSavedFormat;
        PanelFixture::TearDown();
    }

    // A colour-keypad clock "Clock 1" with a time font (ID 0x0102) and a date font (ID 0x0506).
    TClockApplet* MakeClock(TPNC_2_8& Panel) {
        // Setup changes are made while undo recording is suspended, so they leave no undo entries
        // behind.
        TUndoSuspension quiet;
        mTimeFont = Panel.AddNewFont();
        // IDs are stored low byte first: 0x0102 opens the block as 02 01, and 0x0506 follows the
        // flags as 06 05.
        mTimeFont->SetObjectIDField(0x0102);
        mDateFont = Panel.AddNewFont();
        mDateFont->SetObjectIDField(0x0506);
        auto* clock = qobject_cast<TClockApplet*>(Panel.AddNewApplet(TClockApplet::StaticClass()));
        clock->SetNameField(QStringLiteral("Clock 1"));
        clock->SetFont(mTimeFont);
        clock->SetDateFont(mDateFont);
        clock->SetTextColour(0x00FFFFFF);
        // These two override the defaults (seconds on, 12-hour time), so the flag bytes show both
        // byte values.
        clock->SetDisplaySeconds(false);
        clock->SetHour24(true);
        return clock;
    }
    // The display-keypad clock has no fonts; its block opens with its name instead, so the two
    // helpers share only the option settings.
    TClockPNDApplet* MakePNDClock(TPND& Panel) {
        TUndoSuspension quiet;
        auto* clock = qobject_cast<TClockPNDApplet*>(Panel.AddNewApplet(TClockPNDApplet::StaticClass()));
        clock->SetNameField(QStringLiteral("Clock 1"));
        clock->SetDisplaySeconds(false);
        clock->SetHour24(true);
        return clock;
    }

    // The applets take their time zone from this fake, as the tests show: Set changes what it
    // answers and Queries counts the reads.
    platform::FakeTimeZoneSource mZone{EasternZone()};
    std::function<QString()> mSavedFormat;
    TTouchPanelFont* mTimeFont = nullptr;
    TTouchPanelFont* mDateFont = nullptr;
};

// The date format as text with one terminating zero byte, 13 bytes in all, closing both blocks.
const QByteArray FormatBytes = QByteArray("w dd/mm/yyyy") + '\0';

// Flags: screen saver on, seconds off, date on, 24-hour time on.
const QByteArray FlagBytes = Bytes({1, 0, 1, 1});
// -300 and -240 as words, then the rules: standard 11,1,0 at 02:00 daylight time = 01:00 standard time.
const QByteArray EasternBytes = Bytes({0xD4, 0xFE, 0x10, 0xFF, 11, 1, 0, 1, 3, 2, 0, 2});

} // namespace

TEST_F(ClockApplets, BlocksFollowTheLayoutWithThePCsTimeZone) {
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetDateFormat(), QStringLiteral("w dd/mm/yyyy"));
    // 43 = 12 base bytes + 4 flags + 2 date font ID + 12 time zone + 13 format.
    EXPECT_EQ(clock->GetSize(), 43);
    // time font, no device, port 0, opaque, black, white, no further object
    const QByteArray base = Bytes({0x02, 0x01, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    // The colour-keypad block: base, flags, the date font ID, then the time zone and the format.
    EXPECT_EQ(clock->GetData().Bytes(), base + FlagBytes + Bytes({0x06, 0x05}) + EasternBytes + FormatBytes);

    TPND pnd;
    TClockPNDApplet* pndClock = MakePNDClock(pnd);
    ASSERT_NE(pndClock, nullptr);
    // 75 = 40 name bytes + 6 further base bytes + 4 flags + 12 time zone + 13 format; there is no
    // date font ID.
    EXPECT_EQ(pndClock->GetSize(), 75);
    // The name is padded with zero bytes to 40 bytes.
    const QByteArray pndBase = QByteArray("Clock 1") + QByteArray(33, '\0') + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
    EXPECT_EQ(pndClock->GetData().Bytes(), pndBase + FlagBytes + EasternBytes + FormatBytes);

    // The zone is asked anew for every block.
    const int queries = mZone.Queries();
    TTimeZoneInformation east = EasternZone();
    // Twelve hours east: the words become 720 = 0x02D0 and -(-720 - 60) = 780 = 0x030C.
    east.Bias = -720;
    mZone.Set(east);
    // Offset 18 = 12 base + 4 flags + 2 date font ID, the start of the time-zone part.
    EXPECT_EQ(clock->GetData().Bytes().mid(18, 4), Bytes({0xD0, 0x02, 0x0C, 0x03})); // 720, 780
    // Offset 50 = 40 name + 6 base + 4 flags.
    EXPECT_EQ(pndClock->GetData().Bytes().mid(50, 4), Bytes({0xD0, 0x02, 0x0C, 0x03}));
    EXPECT_EQ(mZone.Queries(), queries + 2);
}

TEST_F(ClockApplets, StandardChangeIsWrittenInStandardTime) {
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    TPND pnd;
    TClockPNDApplet* pndClock = MakePNDClock(pnd);
    const struct {
        const char* what;
        int result;
        int daylightBias;
        TTimeZoneDate standard;
        QByteArray rules; // standard date, then daylight date
    } rows[] = {
        {"one hour back", 1, -60, {4, 1, 0, 3, 0}, Bytes({4, 1, 0, 2, 3, 2, 0, 2})},
        {"midnight is 24:00 the day before", 1, -60, {4, 1, 0, 0, 0}, Bytes({4, 1, 6, 23, 3, 2, 0, 2})},
        // 01:00 with two hours of daylight saving: 23:00 the day before, not hour 255.
        {"below midnight carries", 1, -120, {10, 5, 0, 1, 0}, Bytes({10, 5, 6, 23, 3, 2, 0, 2})},
        {"daylight behind standard: unchanged", 1, 60, {10, 5, 0, 1, 0}, Bytes({10, 5, 0, 1, 3, 2, 0, 2})},
        {"no daylight rules: month 0", 0, -60, {10, 5, 0, 3, 0}, Bytes({0, 5, 0, 2, 3, 2, 0, 2})},
    };
    // Each row changes only the result, the daylight bias and the standard date; the daylight date
    // 3, 2, 0, 2 is the same in every expected row. The standard hour is moved by the daylight
    // bias: 01:00 with a bias of -120 gives hour -1, which wraps to 23 and moves the weekday from
    // 0 back to 6. A positive bias leaves the hour as it is, and result 0 zeroes only the month
    // while still shifting hour 3 to 2.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TTimeZoneInformation tzi = EasternZone();
        tzi.Result = row.result;
        tzi.DaylightBias = row.daylightBias;
        tzi.StandardDate = row.standard;
        mZone.Set(tzi);
        // Offsets 22 and 54 skip the two bias words to the eight rule bytes, standard date first.
        EXPECT_EQ(clock->GetData().Bytes().mid(22, 8), row.rules);
        EXPECT_EQ(pndClock->GetData().Bytes().mid(54, 8), row.rules);
    }
}

TEST_F(ClockApplets, BlockReadsBackItsSettingsButNotTheTimeZone) {
    TClockApplet clock;
    // Flags: screen saver off, seconds on, date off, 24-hour on; date font 0x0506; any zone; "d/m/yy".
    TBinData data(QByteArray(12, '\0') + Bytes({0, 1, 0, 1, 0x06, 0x05}) + QByteArray(12, '\x7F') + "d/m/yy" +
                  '\0');
    clock.SetData(data);
    // Reading consumes every byte, the time-zone part included, though none of its values are
    // kept.
    EXPECT_EQ(data.Position(), data.GetSize());
    EXPECT_FALSE(clock.GetScreenSave());
    EXPECT_TRUE(clock.GetDisplaySeconds());
    EXPECT_FALSE(clock.GetDisplayDate());
    EXPECT_TRUE(clock.GetHour24());
    EXPECT_EQ(clock.GetDateFormat(), QStringLiteral("d/m/yy"));
    // The date font is not looked up while reading: its ID goes into the data's reference list,
    // here as the third entry with index 100.
    ASSERT_EQ(data.GetReferences().size(), 3);
    EXPECT_EQ(data.GetReferences()[2].ObjectID, 0x0506);
    EXPECT_EQ(data.GetReferences()[2].Index, 100);

    TClockPNDApplet pnd;
    // 46 zero bytes cover the 40-byte name and 6 base bytes; the display keypad's flags are
    // followed directly by the time zone, with no date font ID.
    TBinData pndData(QByteArray(46, '\0') + Bytes({1, 0, 1, 0}) + QByteArray(12, '\x7F') + "w d/m/yy" + '\0');
    pnd.SetData(pndData);
    EXPECT_EQ(pndData.Position(), pndData.GetSize());
    EXPECT_TRUE(pnd.GetScreenSave());
    EXPECT_FALSE(pnd.GetDisplaySeconds());
    EXPECT_TRUE(pnd.GetDisplayDate());
    EXPECT_FALSE(pnd.GetHour24());
    EXPECT_EQ(pnd.GetDateFormat(), QStringLiteral("w d/m/yy"));

    // A block cut in the time-zone part raises instead of reading past its end.
    TClockApplet shortened;
    // Only one byte of the 12-byte time-zone part is present, so SetData must stop with
    // EReadError.
    TBinData cut(QByteArray(12, '\0') + Bytes({0, 1, 0, 1, 0x06, 0x05, 0xD4}));
    EXPECT_THROW(shortened.SetData(cut), EReadError);
}

TEST_F(ClockApplets, VerificationAcceptsOnlyADifferentTimeZone) {
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    TPND pnd;
    TClockPNDApplet* pndClock = MakePNDClock(pnd);
    const QByteArray block = clock->GetData().Bytes();
    const QByteArray pndBlock = pndClock->GetData().Bytes();
    // XOR with 0x5A alters every byte in From..To inclusive, so each chosen byte is certain to
    // differ.
    auto changed = [](QByteArray Bytes, int From, int To) {
        for (int i = From; i <= To; ++i) Bytes[i] = char(Bytes[i] ^ 0x5A);
        return Bytes;
    };
    // Colour-keypad offsets: 18..29 time zone, 14 the date flag, 16 the low byte of the date font
    // ID, 41 the last format byte, 42 the terminator of a 43-byte block. Display-keypad offsets:
    // 50..61 time zone, 49 the 24-hour flag, 73 the last format byte. Only a differing time zone
    // still matches, and only it adds a note.
    const struct {
        const char* what;
        const TTouchPanelApplet* applet;
        QByteArray readBack;
        bool matches;
        bool noted;
    } rows[] = {
        {"same", clock, block, true, false},
        {"time zone part", clock, changed(block, 18, 29), true, true},
        {"a flag", clock, changed(block, 14, 14), false, false},
        {"the date font", clock, changed(block, 16, 16), false, false},
        {"the last format byte", clock, changed(block, 41, 41), false, false},
        {"the terminating byte", clock, changed(block, 42, 42), false, false},
        {"longer", clock, block + '\0', false, false},
        {"shorter", clock, block.left(42), false, false},
        {"display keypad: time zone part", pndClock, changed(pndBlock, 50, 61), true, true},
        {"display keypad: a flag", pndClock, changed(pndBlock, 49, 49), false, false},
        {"display keypad: the last format byte", pndClock, changed(pndBlock, 73, 73), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QStringList information;
        // A differing time zone is reported through the information list under the applet's name
        // and still counts as a match.
        EXPECT_EQ(row.applet->GetObjectHardwareLoader()->CompareData(row.applet, row.readBack, &information),
                  row.matches);
        EXPECT_EQ(information, row.noted ? QStringList{QStringLiteral("Clock 1: time zone differs.")} : QStringList());
        // Without an information list the answer is the same.
        EXPECT_EQ(row.applet->GetObjectHardwareLoader()->CompareData(row.applet, row.readBack, nullptr), row.matches);
    }
}

TEST_F(ClockApplets, VerificationChecksEveryByteOfAMultiByteDateFormat) {
    // A clock whose texts are UTF-8: three characters, six bytes.
    class TUtf8Clock : public TClockPNDApplet {
    public:
        // Overriding the encoding makes the date format go out as UTF-8, so its byte count differs
        // from its character count.
        TTextEncoding GetEncoding() const override { return panelformat::teUTF8; }
    } clock;
    clock.SetNameField(QStringLiteral("Clock 1"));
    clock.SetDateFormat(QStringLiteral("\u00E9\u00E9\u00E9"));
    const QByteArray block = clock.GetData().Bytes();
    // 62 bytes come before the format (40 name + 6 base + 4 flags + 12 time zone), then three
    // two-byte characters and the terminator.
    ASSERT_EQ(block.size(), 62 + 6 + 1);
    EXPECT_EQ(block.mid(62), QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9") + '\0');
    QByteArray tail = block;
    // Byte 67 = 62 + 5 is the sixth format byte; comparing only as many bytes as there are
    // characters would stop at byte 64.
    tail[67] = char(0xA8); // the last byte of the third character
    EXPECT_FALSE(clock.CompareData(tail, nullptr));
    QByteArray zone = block;
    // A change in the time-zone part still matches.
    zone[50] = char(zone[50] ^ 1);
    EXPECT_TRUE(clock.CompareData(zone, nullptr));
}

TEST_F(ClockApplets, FirmwareAndIdentity) {
    TClockApplet clock;
    TClockPNDApplet pnd;
    // The colour-keypad clock is compatible from firmware 4.0 for types 1 and 3 but not type 2;
    // the display-keypad clock from 1.1, with 0.255 showing that the major number decides before
    // the minor.
    const struct {
        const TTouchPanelApplet* applet;
        int major, minor, type;
        bool incompatible;
    } rows[] = {
        {&clock, 3, 9, 1, true}, {&clock, 4, 0, 1, false}, {&clock, 4, 0, 3, false}, {&clock, 4, 0, 2, true},
        {&pnd, 1, 0, 0, true},   {&pnd, 1, 1, 0, false},   {&pnd, 0, 255, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.applet->metaObject()->className() << " " << row.major << "."
                                        << row.minor << " type " << row.type);
        EXPECT_EQ(row.applet->IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.type)),
                  row.incompatible);
    }
    // The colour-keypad class offers three clock button classes and a settings note; the
    // display-keypad class has neither.
    const TTouchPanelPluginClass* colour = PluginClass(TClockApplet::StaticClass());
    const TTouchPanelPluginClass* display = PluginClass(TClockPNDApplet::StaticClass());
    EXPECT_EQ(colour->GetButtonClasses(),
              (TButtonClasses{TButtonClass(ClockClassGroup, ButtonClass_Clock_mode_select),
                              TButtonClass(ClockClassGroup, ButtonClass_Clock_increment),
                              TButtonClass(ClockClassGroup, ButtonClass_Clock_decrement)}));
    EXPECT_TRUE(display->GetButtonClasses().isEmpty());
    EXPECT_EQ(colour->GetSettingsInfo(),
              QStringLiteral("1. A VX-Q9 or VX-310M/620MV is required by this applet.\r\n2. On the PNC-2.8 OLED, "
                             "the panel will be shut down after five minutes despite the use of this applet as a "
                             "screen saver."));
    EXPECT_TRUE(display->GetSettingsInfo().isEmpty());
    EXPECT_EQ(colour->GetPropertyFrameClass(), &TFrameClockAppProperties::staticMetaObject);
    EXPECT_EQ(display->GetPropertyFrameClass(), &TFrameClockPNDAppProperties::staticMetaObject);
    // The defaults.
    EXPECT_TRUE(pnd.GetDisplaySeconds());
    EXPECT_TRUE(pnd.GetDisplayDate());
    EXPECT_FALSE(pnd.GetHour24());
    EXPECT_TRUE(pnd.GetScreenSave());
    EXPECT_EQ(pnd.GetDateFormat(), QStringLiteral("w dd/mm/yyyy"));
    // With neither a date font nor an applet font there is nothing to fall back to.
    EXPECT_EQ(clock.GetDateFont().Get(), nullptr);
}

TEST_F(ClockApplets, DefaultDateFormatIsTheSystemsShortFormatInLowerCase) {
    // The system format is lower-cased and prefixed with w and a space: M/d/yy becomes w m/d/yy.
    const struct {
        const char* system;
        const char* expected;
    } rows[] = {{"dd/MM/yyyy", "w dd/mm/yyyy"}, {"M/d/yy", "w m/d/yy"}, {"yyyy-MM-dd", "w yyyy-mm-dd"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.system);
        // The lambda captures the row by reference; it is only called during this iteration, and
        // TearDown restores the saved hook.
        clockapplets::SystemShortDateFormat() = [&] { return QString::fromLatin1(row.system); };
        // A new applet of either class takes its default format from the current hook.
        EXPECT_EQ(TClockApplet().GetDateFormat(), QString::fromLatin1(row.expected));
        EXPECT_EQ(TClockPNDApplet().GetDateFormat(), QString::fromLatin1(row.expected));
    }
}

TEST_F(ClockApplets, SettingsAsXmlElements) {
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("applet");
    clock->Save(element);
    QStringList tags;
    QStringList texts;
    // Only element children count; the applet's own six come last, after whatever the base class
    // writes.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) {
            tags << QString::fromUtf8(child.name());
            texts << QString::fromUtf8(child.text().get());
        }
    const QStringList own = {QStringLiteral("display_seconds"), QStringLiteral("display_date"),
                             QStringLiteral("screen_save"),     QStringLiteral("hour_24"),
                             QStringLiteral("date_format"),     QStringLiteral("date_font")};
    ASSERT_GE(tags.size(), own.size());
    EXPECT_EQ(tags.mid(tags.size() - own.size()), own);
    // MakeClock turned seconds off, so display_seconds is no; date_font holds the date font's GUID
    // string.
    EXPECT_EQ(texts.mid(texts.size() - own.size()),
              (QStringList{QStringLiteral("no"), QStringLiteral("yes"), QStringLiteral("yes"), QStringLiteral("yes"),
                           QStringLiteral("w dd/mm/yyyy"), mDateFont->GetGUIDString()}));

    // Without any font there is no date_font; the display keypad never writes one.
    TClockApplet bare;
    pugi::xml_node bareElement = document.append_child("bare");
    bare.Save(bareElement);
    EXPECT_FALSE(bareElement.child("date_font"));
    EXPECT_TRUE(bareElement.child("date_format"));
    TPND pnd;
    pugi::xml_node pndElement = document.append_child("pnd");
    MakePNDClock(pnd)->Save(pndElement);
    EXPECT_FALSE(pndElement.child("date_font"));
    // hour_24 is yes because MakePNDClock sets 24-hour time.
    EXPECT_STREQ(pndElement.child("hour_24").text().get(), "yes");

    // Only "yes" is true; the format is taken as it stands, an empty one too.
    TClockPNDApplet loaded;
    TGUIDReferences references;
    const struct {
        const char* tag;
        const char* text;
    } children[] = {{"display_seconds", "Yes"}, {"display_date", "yes"}, {"screen_save", "1"},
                    {"hour_24", "yes"},         {"date_format", ""},     {"unknown", "yes"}};
    // Each child is loaded on its own; the unknown tag is passed in too and changes nothing.
    for (const auto& c : children) loaded.LoadElement(TChild(c.tag, c.text).Node(), references);
    // Yes and 1 are both read as false, since only the exact text yes is true.
    EXPECT_FALSE(loaded.GetDisplaySeconds());
    EXPECT_TRUE(loaded.GetDisplayDate());
    EXPECT_FALSE(loaded.GetScreenSave());
    EXPECT_TRUE(loaded.GetHour24());
    EXPECT_EQ(loaded.GetDateFormat(), QString());
    // No GUID references were collected, as no date_font child was given.
    EXPECT_EQ(references.Count(), 0);
}

TEST_F(ClockApplets, DateFontFallsBackToTheAppletFont) {
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    TTouchPanelImage* image = nullptr;
    {
        TUndoSuspension quiet;
        // With no date font set, GetDateFont answers the applet font while the stored date font
        // stays null.
        clock->SetDateFont(nullptr);
        image = panel.AddNewImage();
    }
    EXPECT_EQ(clock->GetDateFont().Get(), mTimeFont);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), nullptr);
    // A file's date_font naming an image is ignored.
    clock->SetReference(image, TClockApplet::RefDateFont);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), nullptr);
    clock->SetReference(mDateFont, TClockApplet::RefDateFont);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), mDateFont);

    // A copy of a clock without date font gets the source's applet font as its date font.
    {
        TUndoSuspension quiet;
        clock->SetDateFont(nullptr);
    }
    // AddNewApplet with an existing applet adds a copy of it; the copy stores the source's applet
    // font as an explicit date font.
    auto* copy = qobject_cast<TClockApplet*>(panel.AddNewApplet(clock));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStoredDateFont().Get(), mTimeFont);
    EXPECT_EQ(copy->GetDateFormat(), clock->GetDateFormat());
    EXPECT_EQ(copy->GetHour24(), clock->GetHour24());

    // Replacing the applet font replaces the date font it stands for.
    clock->ReplaceReferencedObject(mTimeFont, mDateFont);
    EXPECT_EQ(clock->GetFont().Get(), mDateFont);
    EXPECT_EQ(clock->GetStoredDateFont().Get(), mDateFont);
    // A date font of its own is one of the clock's references.
    {
        TUndoSuspension quiet;
        clock->SetFont(mTimeFont);
        clock->SetDateFont(mDateFont);
    }
    // The copy's date font is the time font, so mDateFont is counted once, through this clock's
    // date font.
    EXPECT_EQ(panel.GetReferenceCount(mDateFont), 1);
    QList<TTouchPanelObject*> referenced;
    // LoadReferencedObjects lists the date font among the objects the clock refers to.
    clock->LoadReferencedObjects(referenced);
    EXPECT_TRUE(referenced.contains(mDateFont));
}

TEST_F(ClockApplets, PreviewShowsTheSampleTimeAndDate) {
    const struct {
        bool hour24, seconds;
        const char* time;
    } times[] = {{true, true, "17:12:34"}, {true, false, "17:12"}, {false, true, "5:12:34 p.m."}, {false, false, "5:12 p.m."}};
    // The sample moment is 17:12:34: 12-hour time shows 5 with p.m., and seconds off drops :34.
    for (const auto& t : times) EXPECT_EQ(clockapplets::PreviewTime(t.hour24, t.seconds), QString::fromLatin1(t.time));
    // The sample date is Saturday 28 February 2009. Only lower-case tokens are replaced, the w
    // only once, so the second w in dd.mm.yyyy w w stays; an upper-case format and an empty one
    // pass through as they are.
    const struct {
        const char* format;
        const char* date;
    } dates[] = {
        {"w dd/mm/yyyy", "Sat 28/02/2009"}, {"d/m/yy", "28/2/09"},      {"w d/mm/yy", "Sat 28/02/09"},
        {"dd.mm.yyyy w w", "28.02.2009 Sat w"}, {"DD/MM/YYYY", "DD/MM/YYYY"}, {"", ""},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.format);
        EXPECT_EQ(clockapplets::PreviewDate(QString::fromLatin1(d.format)), QString::fromLatin1(d.date));
    }

    // Drawn: the time at the top left, the date below it (screenshot for review).
    TPNC_2_8 panel;
    TClockApplet* clock = MakeClock(panel);
    QImage image(240, 80, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Lists each row with at least one bright pixel in columns 4 to 119, the left part where the
    // text is drawn.
    auto inkRows = [&](const QImage& Image) {
        QList<int> rows;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 4; x < 120; ++x)
                if (qGray(Image.pixel(x, y)) > 128) {
                    rows << y;
                    break;
                }
        return rows;
    };
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        clock->DrawGenericImage(nullptr, painter, QRect(0, 0, 240, 80), true);
    }
    image.save(QStringLiteral(TAVEX_SHOT_DIR "/clock-preview.png"));
    const QList<int> withDate = inkRows(image);
    ASSERT_FALSE(withDate.isEmpty());
    // The first lit row is at least 3 pixels down, so the text does not start at the very top
    // edge.
    EXPECT_GE(withDate.first(), 3);
    {
        TUndoSuspension quiet;
        // Drawing again without the date gives the time's lowest row to compare against.
        clock->SetDisplayDate(false);
    }
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        clock->DrawGenericImage(nullptr, painter, QRect(0, 0, 240, 80), true);
    }
    const QList<int> timeOnly = inkRows(image);
    ASSERT_FALSE(timeOnly.isEmpty());
    // A last lit row more than 5 rows below the time's shows a second line drawn under the time.
    EXPECT_GT(withDate.last(), timeOnly.last() + 5) << "the date line lies below the time";
}
