#include "model/IRHexCode.h"
#include "model/TavexIRCodes.h"
#include "tests/model/LearnedIRCaptures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace irtiming;

namespace {

QString ErrorOf(TIRTiming& t, const QString& text) {
    try {
        SetHexCode(t, text);
    } catch (const EIRTimingError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

QString HexErrorOf(const TIRTiming& t) {
    try {
        GetHexCode(t);
    } catch (const EIRTimingError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// A hex code of `pairs` pairs, all on 0x10 and off 0x20, the last off 0x200.
QString Code(int k1, int k2, int words) {
    QStringList w{QStringLiteral("0000"), QStringLiteral("006D"),
                  QStringLiteral("%1").arg(k1, 4, 16, QLatin1Char('0')),
                  QStringLiteral("%1").arg(k2, 4, 16, QLatin1Char('0'))};
    for (int i = 0; i < words; ++i)
        w << (i % 2 == 0 ? QStringLiteral("0010") : QStringLiteral("0020"));
    w.last() = QStringLiteral("0200");
    return w.join(QLatin1Char(' '));
}

} // namespace

// Real-world learned codes: what the import makes of them, and the text they
// give back. The expected values come from an independent model of the same
// arithmetic in 64-bit-mantissa floating point.
TEST(IRHexCode, RealWorldCodes) {
    struct Case {
        const char* name;
        const char* hex;
        int period;
        int format;
        const char* lengths;
        const char* pairs;
        const char* back;
    };
    const Case cases[] = {
        {"NEC, once part and repeat part",
         "0000 006D 0022 0002 0157 00AC 0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 0015 "
         "0016 0015 0016 0015 0041 0015 0041 0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 0015 0041 "
         "0015 0016 0015 0016 0015 0016 0015 0041 0015 0016 0015 0016 0015 0016 0015 0016 0015 0041 0015 "
         "0041 0015 0041 0015 0016 0015 0041 0015 0041 0015 0041 0015 0041 0015 0689 0157 0056 0015 0E94",
         316, 1, "27058,13569,1682,5128,6784,0,0,0,0,0,0,0,0,0,515,1150",
         "01,22,22,23,22,22,22,22,22,23,23,22,23,23,23,23,23,22,22,22,23,22,22,22,22,23,23,23,22,23,23,23,23,"
         "2E,04,2F",
         "0000 006D 0022 0002 0157 00AC 0015 0015 0015 0015 0015 0041 0015 0015 0015 0015 0015 0015 0015 "
         "0015 0015 0015 0015 0041 0015 0041 0015 0015 0015 0041 0015 0041 0015 0041 0015 0041 0015 0041 "
         "0015 0015 0015 0015 0015 0015 0015 0041 0015 0015 0015 0015 0015 0015 0015 0015 0015 0041 0015 "
         "0041 0015 0041 0015 0015 0015 0041 0015 0041 0015 0041 0015 0041 0015 0687 0157 0056 0015 0E94"},
        {"RC5, repeated part only",
         "0000 0073 0000 000B 0020 0020 0040 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0040 0040 "
         "0020 0020 0020 0020 0040 0020 0C8C",
         333, 0, "2663,5327,0,0,0,0,0,0,0,0,0,0,0,0,1044,0", "00,10,00,00,00,00,01,10,00,01,0E",
         "0000 0073 0000 000B 0020 0020 0040 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0040 0040 "
         "0020 0020 0020 0020 0040 0020 0C8B"},
        {"RC5, once part only",
         "0000 0073 000B 0000 0020 0020 0040 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0040 0040 "
         "0020 0020 0020 0020 0040 0020 0C8C",
         333, 0, "2663,5327,0,0,0,0,0,0,0,0,0,0,0,0,1044,0", "00,10,00,00,00,00,01,10,00,01,0E",
         "0000 0073 0000 000B 0020 0020 0040 0020 0020 0020 0020 0020 0020 0020 0020 0020 0020 0040 0040 "
         "0020 0020 0020 0020 0040 0020 0C8B"},
        {"worked example", "0000 006D 0000 0001 0010 0020", 316, 0, "1262,0,0,0,0,0,0,0,0,0,0,0,0,0,9,0", "0E",
         "0000 006D 0000 0001 0010 001D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRTiming t;
        t.Repeats = 3;
        ASSERT_EQ(SetHexCode(t, QString::fromLatin1(c.hex)), HexCodeResult::Loaded);
        EXPECT_EQ(t.ModulationPeriod, c.period);
        EXPECT_EQ(int(t.Format), c.format);
        EXPECT_EQ(t.Repeats, 3);
        EXPECT_EQ(PeriodLengthsString(t), c.lengths);
        EXPECT_EQ(PeriodIDPairsString(t), c.pairs);
        const QString back = GetHexCode(t);
        EXPECT_EQ(back, c.back);
        // A second trip keeps carrier, format and pairs.
        TIRTiming again;
        SetHexCode(again, back);
        EXPECT_EQ(again.ModulationPeriod, t.ModulationPeriod);
        EXPECT_EQ(again.Format, t.Format);
        EXPECT_EQ(PeriodIDPairsString(again), PeriodIDPairsString(t));
    }
}

// A gap inside a word that is longer than the 16-bit length table can hold
// is kept at the longest length the table holds (21.8 ms) and counted as
// shortened; it is not wrapped round to a short pause that would merge the
// frames.
TEST(IRHexCode, ALongInnerGapIsKeptAtTheLongestLengthAWordHolds) {
    // Three frames: the first gap becomes the first word end, the last the
    // second; the middle one stays inside the second word.
    const auto frames = [](const char* gap) {
        QStringList w{"0000", "0067", "0000", "0009"};
        for (int frame = 0; frame < 3; ++frame)
            w << "0060"
              << "0018"
              << "0030"
              << "0018"
              << "0018" << (frame == 2 ? "0400" : gap);
        return w.join(' ');
    };
    struct Case {
        const char* name;
        QString hex;
        int gap;
        int pausesShortened;
    } cases[] = {
        {"a gap of 21.5 ms", frames("0360"), 64407, 0},
        {"a gap of 23.9 ms", frames("03C0"), 65535, 1},
        {"a gap of 1.5 s", frames("F000"), 65535, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRTiming t;
        TShortenedPeriods shortened;
        try {
            ASSERT_EQ(SetHexCode(t, c.hex, &shortened), HexCodeResult::Loaded);
        } catch (const EIRTimingError& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        EXPECT_EQ(t.Format, RepeatBothWords);
        EXPECT_EQ(PeriodIDPairsString(t), "01,21,1E,01,21,13,01,21,1F");
        EXPECT_EQ(t.PeriodLengths[3], c.gap);
        EXPECT_EQ(shortened.Pauses, c.pausesShortened);
        EXPECT_EQ(shortened.Bursts, 0);
    }
}

// Learned captures (a frame and its repeats in one part) read as the stream
// stores them, their long gaps between frames kept at the longest length a
// word holds; the same codes as a library writes them are the controls.
TEST(IRHexCode, LearnedCapturesOfAFrameAndItsRepeatsRead) {
    for (const irtest::TLearnedCapture& c : irtest::LearnedCaptures) {
        SCOPED_TRACE(c.name);
        TIRTiming t;
        TShortenedPeriods shortened;
        try {
            ASSERT_EQ(SetHexCode(t, QString::fromLatin1(c.hex), &shortened), HexCodeResult::Loaded);
        } catch (const EIRTimingError& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        EXPECT_EQ(t.ModulationPeriod, c.period);
        EXPECT_EQ(int(t.Format), c.format);
        EXPECT_EQ(PeriodLengthsString(t), c.lengths);
        EXPECT_EQ(PeriodIDPairsString(t), c.pairs);
        EXPECT_EQ(Status(t), "OK");
        EXPECT_EQ(shortened.Pauses, c.pausesShortened);
        EXPECT_EQ(shortened.Bursts, 0);
    }
}

// The program's own hex code of a stream whose gap inside a word is at or
// near the longest length a word holds reads back: its rounding to whole
// carrier periods lands up to half a period above that length, which is
// taken as the longest without a word. A short gap is the control.
TEST(IRHexCode, TheProgramsOwnHexCodeOfALongInnerGapReadsBack) {
    for (const uint16_t word : {0x67, 0x68, 0x6D, 0x73})
        for (const uint16_t gap : {65520, 65535, 3000}) {
            SCOPED_TRACE(QStringLiteral("carrier word %1, gap %2").arg(word, 0, 16).arg(gap).toStdString());
            // Two words: a frame, then two frames with the gap between them.
            TIRTiming t;
            t.ModulationPeriod = uint16_t(RoundEven(word * 2.894952L));
            t.Format = RepeatBothWords;
            t.PeriodLengths = {1800, 3600, gap};
            t.PeriodLengths[14] = t.PeriodLengths[15] = 500;
            const char* pairs = "10,00,0E,10,00,02,10,00,0F";
            t.PeriodIDPairs = ParsePeriodIDPairs(QString::fromLatin1(pairs));
            ASSERT_EQ(Status(t), "OK");
            const QString code = GetHexCode(t);
            EXPECT_EQ(code.mid(5, 4), QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper());

            TIRTiming back;
            TShortenedPeriods shortened;
            try {
                ASSERT_EQ(SetHexCode(back, code, &shortened), HexCodeResult::Loaded);
            } catch (const EIRTimingError& e) {
                ADD_FAILURE() << e.Message().toStdString();
                continue;
            }
            EXPECT_FALSE(shortened.Any());
            EXPECT_EQ(back.ModulationPeriod, t.ModulationPeriod);
            EXPECT_EQ(back.Format, RepeatBothWords);
            EXPECT_EQ(back.GetEndPos(true), 2);
            EXPECT_EQ(back.GetEndPos(false), 8);
            // Every length inside a word within one carrier period (1/3 µs units).
            const double period = word * 0.723738;
            for (int i = 0; i <= 8; ++i) {
                const TPeriodIDPair p = back.PeriodIDPairs[size_t(i)], o = t.PeriodIDPairs[size_t(i)];
                EXPECT_NEAR(back.PeriodLengths[p.OnPeriodID], t.PeriodLengths[o.OnPeriodID], period) << i;
                if (!p.IsWordEnd())
                    EXPECT_NEAR(back.PeriodLengths[p.OffPeriodID], t.PeriodLengths[o.OffPeriodID], period)
                        << i;
            }
        }
}

// What was shortened, in the user's words: pauses and bursts, one or more.
TEST(IRHexCode, ShortenedPeriodsText) {
    struct Case {
        TShortenedPeriods shortened;
        const char* text;
    } cases[] = {
        {{0, 0}, ""},
        {{0, 1}, "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."},
        {{0, 3}, "3 pauses longer than 21.8 ms were shortened to 21.8 ms, the longest a word holds."},
        {{1, 2},
         "2 pauses longer than 21.8 ms were shortened to 21.8 ms, the longest a word holds. 1 burst longer "
         "than "
         "21.8 ms was shortened to 21.8 ms, the longest a word holds."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenedPeriodsText(c.shortened), c.text);
}

// The word counts the bursts and pauses the user entered past the longest
// length a word holds, each by its own length, not the lengths they share
// once FindID has merged them: three pauses past or near it that share one
// length past it are two past it; a pause past it merged into thirty at the
// longest is one, though their shared length stays within the code's
// rounding. Controls: a clean code says nothing, one pause past it is one.
TEST(IRHexCode, TheWordCountsWhatWasEnteredPastTheLongestLength) {
    // Carrier word 006D: a unit is 26.3 us. Two parts: the first of the
    // given pairs and a word end, the second one frame.
    const auto code = [](const QStringList& pairs) {
        QStringList w{"0000", "006D", QStringLiteral("%1").arg(pairs.size() + 1, 4, 16, QLatin1Char('0')),
                      "0001"};
        for (const QString& p : pairs)
            w << p;
        w << "0018 0400"
          << "0018 0400";
        return w.join(' ');
    };
    const QString longest = QStringLiteral("0018 033F"); // a pause of 21.85 ms, the longest as written
    QStringList thirtyAtTheLongest;
    for (int i = 0; i < 30; ++i)
        thirtyAtTheLongest << longest;
    struct Case {
        const char* name;
        QStringList pairs;
        TShortenedPeriods shortened;
        const char* text;
    } cases[] = {
        {"pauses of 23.3, 22.0 and 21.5 ms",
         {"0018 0376", "0018 0345", "0018 0332"},
         {0, 2},
         "2 pauses longer than 21.8 ms were shortened to 21.8 ms, the longest a word holds."},
        {"thirty pauses at the longest and one of 22.35 ms",
         thirtyAtTheLongest + QStringList{"0018 0352"},
         {0, 1},
         "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."},
        {"bursts of 23.3, 22.0 and 21.5 ms",
         {"0376 0018", "0345 0018", "0332 0018"},
         {2, 0},
         "2 bursts longer than 21.8 ms were shortened to 21.8 ms, the longest a word holds."},
        {"a clean code", {"0018 0018", "0018 0030", "0018 0018"}, {0, 0}, ""},
        {"thirty pauses at the longest", thirtyAtTheLongest, {0, 0}, ""},
        {"one pause of 23.3 ms",
         {"0018 0018", "0018 0376", "0018 0018"},
         {0, 1},
         "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRTiming t;
        TShortenedPeriods shortened;
        try {
            ASSERT_EQ(SetHexCode(t, code(c.pairs), &shortened), HexCodeResult::Loaded);
        } catch (const EIRTimingError& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        EXPECT_EQ(t.Format, RepeatWord2);
        EXPECT_EQ(shortened.Pauses, c.shortened.Pauses);
        EXPECT_EQ(shortened.Bursts, c.shortened.Bursts);
        EXPECT_EQ(ShortenedPeriodsText(shortened).toStdString(), c.text);
    }
}

TEST(IRHexCode, GeneratedCodesGiveTheirHexCode) {
    const TIRTiming standby = TavexCode(-1, vxStandbyCmd, AmpCommand);
    EXPECT_EQ(
        GetHexCode(standby),
        "0000 005E 0000 0025 002C 0084 002C 002C 002C 002C 002C 0058 002C 002C 002C 002C 002C 002C 002C 002C "
        "002C 002C 002C 002C 002C 002C 002C 0058 002C 0058 002C 0058 002C 0058 002C 0058 002C 0058 002C 0058 "
        "002C 0058 002C 0058 002C 002C 002C 002C 002C 002C 002C 002C 002C 002C 002C 0058 002C 002C 002C 002C "
        "002C 0058 002C 0058 002C 0058 002C 0058 002C 0058 002C 0058 002C 002C 002C 002C 002C 0296");
    const TIRTiming volUp = TavexCode(5, vxVolUpCmd, PreampCommand);
    EXPECT_EQ(GetHexCode(volUp),
              "0000 005E 0000 001D 002C 0084 002C 002C 002C 002C 002C 0058 002C 002C 002C 002C 002C 002C "
              "002C 0058 002C 002C 002C 002C 002C 002C 002C 0058 002C 002C 002C 0058 002C 002C 002C 002C "
              "002C 002C 002C 0058 002C 002C 002C 0058 002C 0058 002C 002C 002C 0058 002C 002C 002C 0058 "
              "002C 002C 002C 0058 002C 002C 002C 0DCA");
    // Read back, the generated code keeps its carrier and its shape.
    TIRTiming t;
    SetHexCode(t, GetHexCode(standby));
    EXPECT_EQ(t.ModulationPeriod, 272);
    EXPECT_EQ(t.GetEndPos(false), 36);
    EXPECT_EQ(Status(t), "OK");
}

TEST(IRHexCode, ShapeAndCountErrors) {
    TIRTiming t;
    // Fewer than five words: ignored, nothing changes.
    EXPECT_EQ(SetHexCode(t, QStringLiteral("0000 006D 0000 0001")), HexCodeResult::Ignored);
    EXPECT_TRUE(t.IsEmpty());
    // Lower-case digits and surrounding blanks and control characters are fine.
    EXPECT_EQ(SetHexCode(t, QStringLiteral("\t 0000 006d 0000 0001 0010 0020\r\n")), HexCodeResult::Loaded);
    EXPECT_EQ(t.ModulationPeriod, 316);
    EXPECT_EQ(t.PeriodLengths[0], 1262);
    EXPECT_EQ(t.PeriodLengths[14], 9);

    const TIRTiming before = t;
    struct Case {
        QString text;
        const char* error;
    };
    const Case cases[] = {
        {QStringLiteral("000 0006D 0000 0001 0010 0020"), "Invalid hex code string."},
        {QStringLiteral("0000 006D 0000 0001 0010 002G"), "Invalid hex code string."},
        {QStringLiteral("0000 006D  0000 0001 0010 0020"), "Invalid hex code string."},
        {QStringLiteral("0000 006D 0000 0000 0010 0020"), "Stream has zero length"},
        {QStringLiteral("0000 006D 0001 0001 0010 0020"), "Invalid Total number of tokens detected."},
        {QStringLiteral("0000 006D 0000 0002 0010 0020"), "Invalid Total number of tokens detected."},
        {Code(100, 59, 2 * 159), "Hex code is too long."},
        {Code(0, 159, 2 * 159), "Hex code is too long."},
        // A carrier word that gives no real carrier period.
        {QStringLiteral("0000 0000 0000 0001 0010 0020"),
         "The carrier frequency word 0000 of the hex code cannot be represented."},
        {QStringLiteral("0000 586E 0000 0001 0010 0020"),
         "The carrier frequency word 586E of the hex code cannot be represented."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(t, c.text), c.error) << c.text.toStdString();
        EXPECT_TRUE(Match(t, before));
    }
    // The limit allows 158 pairs; the highest carrier word still fits.
    EXPECT_EQ(SetHexCode(t, Code(100, 58, 2 * 158)), HexCodeResult::Loaded);
    EXPECT_EQ(t.Format, RepeatWord2);
    EXPECT_EQ(t.GetEndPos(true), 99);
    EXPECT_EQ(t.GetEndPos(false), 157);
    EXPECT_EQ(SetHexCode(t, QStringLiteral("0000 586D 0000 0001 0001 0020")), HexCodeResult::Loaded);
    EXPECT_EQ(t.ModulationPeriod, 65533);
}

TEST(IRHexCode, OnePartCodeSplitsAtALongInnerGap) {
    // With F = 0x6D a period is 26.3 µs: 304 periods are 7994 µs, 305 are 8020 µs.
    TIRTiming t;
    SetHexCode(t, QStringLiteral("0000 006D 0000 0003 0010 0130 0010 0020 0010 0400"));
    EXPECT_EQ(t.Format, RepeatWord1);
    EXPECT_EQ(PeriodIDPairsString(t), "01,02,0E");
    SetHexCode(t, QStringLiteral("0000 006D 0000 0003 0010 0131 0010 0020 0010 0400"));
    EXPECT_EQ(t.Format, RepeatBothWords);
    EXPECT_EQ(PeriodIDPairsString(t), "0E,01,0F");
    EXPECT_EQ(t.PeriodLengths[14], 24061 / 256); // round(305 × 0.723738 × 109) div 256
    // The last off time is never the split point.
    SetHexCode(t, QStringLiteral("0000 006D 0003 0000 0010 0020 0010 0020 0010 4000"));
    EXPECT_EQ(t.Format, RepeatWord1);
    EXPECT_EQ(t.GetEndPos(false), 2);
}

TEST(IRHexCode, CarrierWordRounding) {
    struct Case {
        uint16_t period;
        const char* word;
    };
    // Periods whose quotient by 2.894952 lies closest to a half.
    const Case cases[] = {
        {316, "006D"},   {272, "005E"},  {31513, "2A86"}, {15226, "148B"},
        {47800, "4080"}, {1061, "016F"}, {65534, "586D"},
    };
    for (const Case& c : cases) {
        TIRTiming t;
        t.ModulationPeriod = c.period;
        t.PeriodLengths[14] = 1;
        EXPECT_EQ(GetHexCode(t).mid(5, 4), c.word) << c.period;
    }
}

TEST(IRHexCode, StreamsTheTextCannotHold) {
    TIRTiming t;
    EXPECT_EQ(GetHexCode(t), "");
    t.ModulationPeriod = 0;
    t.PeriodLengths = {10, 20};
    t.PeriodIDPairs[0] = {0, 1};
    EXPECT_EQ(HexErrorOf(t), "Hex code unavailable for non-modulated IR codes.");
    // Period 1 gives carrier word 0: no division by it.
    t.ModulationPeriod = 1;
    EXPECT_EQ(HexErrorOf(t), "Hex code unavailable: the carrier frequency is too high for the hex code.");
    // A burst of 21.8 ms at carrier word 1 needs five digits.
    t.ModulationPeriod = 3;
    t.PeriodLengths[1] = 65535;
    t.PeriodIDPairs[1] = {0, 14};
    t.PeriodLengths[14] = 1;
    const QString tooWide = QStringLiteral(
        "Hex code unavailable: a value of the IR stream does not fit in four hexadecimal digits.");
    EXPECT_EQ(HexErrorOf(t), tooWide);
    t.PeriodLengths[1] = 20;
    EXPECT_EQ(GetHexCode(t), "0000 0001 0000 0002 000E 001C 000E 0162");
    // A two-word format whose second word never ends: the repeated count
    // would be negative.
    t.Format = RepeatWord2;
    EXPECT_EQ(HexErrorOf(t), tooWide);
}

TEST(IRPeriodsLoadHelper, FindIDTolerance) {
    TIRPeriodsLoadHelper c;
    EXPECT_EQ(c.FindID(1000), 0);
    EXPECT_EQ(c.FindID(1060), 0); // 1060 - 1060 div 16 = 994
    EXPECT_EQ(c.GetPeriodLength(0), 1030u);
    TIRPeriodsLoadHelper d;
    EXPECT_EQ(d.FindID(1000), 0);
    EXPECT_EQ(d.FindID(1070), 1); // 1070 - 1070 div 16 = 1004
    // Fourteen distinct lengths fit; the fifteenth does not.
    TIRPeriodsLoadHelper e;
    uint32_t l = 100;
    for (int i = 0; i < 14; ++i, l = l * 3 / 2)
        EXPECT_EQ(e.FindID(l), i);
    try {
        e.FindID(l);
        ADD_FAILURE();
    } catch (const EIRTimingError& err) {
        EXPECT_EQ(err.Message(), "Too many different period lengths in infra-red stream.");
    }
    // No more than 160 pairs.
    TIRPeriodsLoadHelper f;
    for (int i = 0; i < 160; ++i)
        f.AddOnOffPeriod(100, 200, false);
    EXPECT_THROW(f.AddOnOffPeriod(100, 200, false), EIRTimingError);
}

TEST(IRPeriodsLoadHelper, WordEnds) {
    TIRPeriodsLoadHelper c;
    c.AddOnOffPeriod(100, 200, false);
    c.AddOnOffPeriod(100, 60000, true);
    c.AddOnOffPeriod(100, 200, false);
    c.AddOnOffPeriod(100, 90000, true);
    EXPECT_EQ(c.PeriodIDPairs[1].OffPeriodID, 14);
    EXPECT_EQ(c.PeriodIDPairs[3].OffPeriodID, 15);
    EXPECT_EQ(c.GetPeriodLength(14), 60000u / 256);
    EXPECT_EQ(c.GetPeriodLength(15), 90000u / 256);
}

// A length is judged where the stream stores it, after the steps that may
// still move it: the collector keeps every length as it is; LoadStream keeps
// one inside a word past the longest the table holds at the longest, and
// refuses a word end the stream cannot hold (16 bits in units of 256),
// leaving the stream unchanged. A pause entered past the longest is counted
// as shortened unless it lies within the collector's tolerance, also where
// its merge into a shorter average stores it within the table.
TEST(IRPeriodsLoadHelper, ALengthIsKeptOrJudgedWhereTheStreamStoresIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, bool>> offs; // off length, word end
        uint64_t tolerance;
        int id;          // the period looked at
        uint64_t length; // its length in the collector
        uint16_t stored; // as the stream stores it
        int pausesShortened;
        // The error; none: stored as `stored`.
        const char* error;
    } cases[] = {
        {"the longest length inside a word", {{65535, false}, {600, true}}, 0, 1, 65535, 65535, 0, nullptr},
        {"one past it", {{65536, false}, {600, true}}, 0, 1, 65536, 65535, 1, nullptr},
        {"one past it, within the tolerance", {{65536, false}, {600, true}}, 80, 1, 65536, 65535, 0, nullptr},
        {"past the tolerance", {{65616, false}, {600, true}}, 80, 1, 65616, 65535, 1, nullptr},
        {"a length past it merged into a shorter average",
         {{62000, false}, {62000, false}, {66000, false}, {600, true}},
         0,
         1,
         63333,
         63333,
         1,
         nullptr},
        {"a length past it twice",
         {{70000, false}, {70000, false}, {600, true}},
         0,
         1,
         70000,
         65535,
         2,
         nullptr},
        {"the longest word end", {{600, false}, {16777215, true}}, 0, 14, 65535, 65535, 0, nullptr},
        {"one past it",
         {{600, false}, {16777216, true}},
         0,
         14,
         65536,
         0,
         0,
         "The infra-red stream cannot hold a period of 5592405.3 µs (at most 5592320.0 µs)."},
        {"a word end far past it",
         {{600, false}, {20000000, true}},
         0,
         14,
         78125,
         0,
         0,
         "The infra-red stream cannot hold a period of 6666666.7 µs (at most 5592320.0 µs)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRPeriodsLoadHelper h;
        h.ShorteningTolerance = c.tolerance;
        for (const auto& [off, wordEnd] : c.offs)
            h.AddOnOffPeriod(100, off, wordEnd);
        EXPECT_EQ(h.GetPeriodLength(c.id), c.length);
        EXPECT_EQ(h.GetShortened().Pauses, c.pausesShortened);
        EXPECT_EQ(h.GetShortened().Bursts, 0);
        TIRTiming t;
        const TIRTiming before = t;
        try {
            h.LoadStream(t);
            EXPECT_FALSE(c.error) << "loaded";
            EXPECT_EQ(t.PeriodLengths[size_t(c.id)], c.stored);
        } catch (const EIRTimingError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.error ? c.error : "(stored)");
            EXPECT_EQ(t.PeriodLengths, before.PeriodLengths);
        }
    }
    // An on time past the longest is kept at it too, counted as a burst.
    TIRPeriodsLoadHelper h;
    h.AddOnOffPeriod(70000, 600, false);
    h.AddOnOffPeriod(600, 600, true);
    TIRTiming t;
    h.LoadStream(t);
    EXPECT_EQ(t.PeriodLengths[h.PeriodIDPairs[0].OnPeriodID], 65535);
    EXPECT_EQ(h.GetShortened().Bursts, 1);
    EXPECT_EQ(h.GetShortened().Pauses, 0);
}

TEST(IRPeriodsLoadHelper, FixFirstWordEnding) {
    // Two words of which only the final gap was recognised: the longest inner
    // gap becomes the first word end when it is at least half the final one.
    auto collect = [](uint32_t innerGap) {
        TIRPeriodsLoadHelper c;
        for (int i = 0; i < 3; ++i)
            c.AddOnOffPeriod(100, 200, false);
        c.AddOnOffPeriod(100, innerGap, false);
        for (int i = 0; i < 3; ++i)
            c.AddOnOffPeriod(100, 200, false);
        c.AddOnOffPeriod(100, 60000, true);
        c.FixFirstWordEnding();
        return c;
    };
    TIRPeriodsLoadHelper c = collect(30000);
    EXPECT_EQ(c.GetPeriodLength(15), 234u);
    EXPECT_EQ(c.GetPeriodLength(14), 30000u / 256);
    EXPECT_EQ(c.PeriodIDPairs[3].OffPeriodID, 14);
    EXPECT_EQ(c.PeriodIDPairs[7].OffPeriodID, 15);
    EXPECT_EQ(c.GetPeriodLength(2), 0u);
    TIRTiming t;
    t.ModulationPeriod = 316;
    t.Format = RepeatBothWords;
    c.LoadStream(t);
    EXPECT_EQ(t.GetEndPos(true), 3);
    EXPECT_EQ(t.GetEndPos(false), 7);

    c = collect(29000); // shorter than half of 234 × 256
    EXPECT_EQ(c.GetPeriodLength(15), 0u);
    EXPECT_EQ(c.PeriodIDPairs[3].OffPeriodID, 2);

    // An inner gap past the longest length a word holds that becomes the
    // first word end is held as a word end: nothing was shortened. Control:
    // the same gap left inside the word (a final gap more than twice as long).
    c = collect(70000);
    EXPECT_EQ(c.PeriodIDPairs[3].OffPeriodID, 14);
    EXPECT_FALSE(c.GetShortened().Any());
    TIRPeriodsLoadHelper inside;
    for (int i = 0; i < 3; ++i)
        inside.AddOnOffPeriod(100, 200, false);
    inside.AddOnOffPeriod(100, 70000, false);
    inside.AddOnOffPeriod(100, 160000, true);
    inside.FixFirstWordEnding();
    EXPECT_EQ(inside.PeriodIDPairs[3].OffPeriodID, 2);
    EXPECT_EQ(inside.GetShortened().Pauses, 1);
}

TEST(IRHexCode, ClipboardShape) {
    EXPECT_TRUE(LooksLikeHexCode(QStringLiteral(" 0000 006D\r\n")));
    EXPECT_TRUE(LooksLikeHexCode(QStringLiteral("abcd")));
    EXPECT_FALSE(LooksLikeHexCode(QStringLiteral("abc")));
    EXPECT_FALSE(LooksLikeHexCode(QStringLiteral("0000-006D")));
    EXPECT_FALSE(LooksLikeHexCode(QStringLiteral("Hello world")));
}

TEST(IRHexCode, ClipboardOffersAHexCode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("0000 006D 0000 0001 0010 0020\n"));
    EXPECT_TRUE(HexCodeInClipboard());
    clipboard->setText(QStringLiteral("Standby"));
    EXPECT_FALSE(HexCodeInClipboard());
    clipboard->clear();
    EXPECT_FALSE(HexCodeInClipboard());
}
