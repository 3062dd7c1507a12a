/*
 * Tests the free functions of irtiming on plain TIRTiming values: status checks, word end
 * positions, pair and length text, Match, carrier period and length-unit conversions, and integer
 * parsing. Make builds a timing from the two text forms with a default period of 316, so each case
 * reads as the text a user would see. The last test checks Match against a comparison of the text
 * forms on 2000 streams made by a fixed-seed generator, so every run sees the same cases.
 */
#include "model/IRTiming.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace irtiming;

namespace {

// Parsing goes through the same functions the tests check, so a parse fault shows up in several
// tests at once.
TIRTiming Make(TIRStreamFormat format, const char* lengths, const char* pairs, uint16_t period = 316) {
    TIRTiming t;
    t.ModulationPeriod = period;
    t.Format = format;
    t.PeriodLengths = ParsePeriodLengths(QString::fromLatin1(lengths));
    t.PeriodIDPairs = ParsePeriodIDPairs(QString::fromLatin1(pairs));
    return t;
}

// `n` pairs (0, 1) followed by the given tail.
QString Pairs(int n, const QString& tail) {
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("01");
    l << tail;
    return l.join(QLatin1Char(','));
}

} // namespace

// A default timing has no word end, so GetEndPos gives -1.
TEST(IRTiming, NewStreamIsUndefined) {
    TIRTiming t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(Status(t), "Undefined");
    EXPECT_EQ(PeriodIDPairsString(t), "");
    EXPECT_EQ(t.GetEndPos(false), -1);
}

// Forty pairs print as 40 × 2 hex digits plus 39 commas, which is 3 × 39 + 2 = 119 characters.
TEST(IRTiming, OneWordStreamOfFortyPairs) {
    TIRTiming t = Make(RepeatWord1, "100,200,0,0,0,0,0,0,0,0,0,0,0,0,500,0", "");
    t.PeriodIDPairs = ParsePeriodIDPairs(Pairs(39, QStringLiteral("0E")));
    EXPECT_EQ(t.GetEndPos(false), 39);
    EXPECT_EQ(Status(t), "OK");
    EXPECT_EQ(PeriodIDPairsString(t).size(), 3 * 39 + 2);
    t.Format = RepeatWord2;
    EXPECT_EQ(Status(t), "One word found but format specifies two");
}

TEST(IRTiming, StatusMessages) {
    struct Case {
        TIRStreamFormat format;
        const char* lengths;
        const char* pairs;
        const char* status;
    };
    // Cycle numbers in the messages count from 1: in "01,0E,01,0E" the second 0E is the fourth
    // pair, hence cycle 4.
    const char* all = "10,20,30,0,0,0,0,0,0,0,0,0,0,0,40,50";
    const Case cases[] = {
        {RepeatWord1, all, "E1,01,01,0E", "Cycle 1: ID 14 or 15 cannot be used for on time"},
        {RepeatWord1, "10,20,30,0,0,0,0,0,0,0,0,0,0,0,0,50", "E1,01,01,0E",
         "Cycle 1: on time has zero length"},
        {RepeatWord1, all, "01,03,01,0E", "Cycle 2: off time has zero length"},
        {RepeatWord1, all, "01,0E,01,0E", "Cycle 4: ID 14 already used"},
        {RepeatWord2, all, "01,0F,01,0E", "Cycle 2: ID 14 must be used before 15"},
        {RepeatWord2, all, "01,0E,0F,01,0F", "Cycle 5: ID 15 already used"},
        {RepeatWord1, all, "01,0E,01,02,0F", "Two words found but format specifies one"},
        {NoRepeat, all, "01,01,02,01", "No word endings (ID 14 or 15)"},
        {RepeatBothWords, all, "01,02,01,0E", "One word found but format specifies two"},
        {RepeatWord1, all, "01,02,0E", "Too short to have meaning"},
        {RepeatWord1, all, "01,02,01,0E", "OK"},
        // Pairs after the end of the signal are (0, 0) and need a length of ID 0.
        {RepeatWord1, "0,20,30,0,0,0,0,0,0,0,0,0,0,0,40,0", "11,12,11,1E",
         "Cycle 5: on time has zero length"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Status(Make(c.format, c.lengths, c.pairs)), c.status) << c.pairs;
}

// For two-word formats GetEndPos(true) gives the end of the first word and GetEndPos(false) the
// last; "01,0E,0F" ends at pairs 1 and 2 yet has too few pairs to be valid.
TEST(IRTiming, EndPositionsOfTwoWordStreams) {
    const char* lengths = "10,20,30,0,0,0,0,0,0,0,0,0,0,0,40,50";
    TIRTiming t = Make(RepeatWord2, lengths, "01,0E,0F");
    EXPECT_EQ(t.GetEndPos(true), 1);
    EXPECT_EQ(t.GetEndPos(false), 2);
    EXPECT_EQ(Status(t), "Too short to have meaning");
    t = Make(RepeatWord2, lengths, "01,02,0E,0F");
    EXPECT_EQ(t.GetEndPos(true), 2);
    EXPECT_EQ(t.GetEndPos(false), 3);
    EXPECT_EQ(Status(t), "OK");
    // A pair whose on ID is 15 is passed over together with the two after it.
    t = Make(RepeatWord1, lengths, "F1,0E,0E,01,0E");
    EXPECT_EQ(t.GetEndPos(false), 4);
    // Near the end of the table the skip runs out of pairs.
    t.PeriodIDPairs = {};
    // The table holds 160 pairs; the skip from pair 159 needs pairs 160 and 161, which do not
    // exist.
    t.PeriodIDPairs[159] = {15, 14};
    EXPECT_EQ(t.GetEndPos(false), -1);
}

TEST(IRTiming, PairText) {
    // Hex digits are read in either case but written in upper case.
    TIRTiming t = Make(RepeatWord1, "1,2,3,0,0,0,0,0,0,0,0,0,0,0,9,0", "01,02,0e");
    EXPECT_EQ(t.PeriodIDPairs[2].OffPeriodID, 14);
    EXPECT_EQ(PeriodIDPairsString(t), "01,02,0E");
    // Unknown characters read as 0; the text ends the pairs, the rest are cleared.
    const TPeriodIDPairs p = ParsePeriodIDPairs(QStringLiteral("x1,A"));
    EXPECT_EQ(p[0].OnPeriodID, 0);
    EXPECT_EQ(p[0].OffPeriodID, 1);
    EXPECT_EQ(p[1].OnPeriodID, 0); // a lone trailing digit is not a pair
    // More than 160 pairs stop at the table's end.
    const TPeriodIDPairs many = ParsePeriodIDPairs(Pairs(200, QStringLiteral("0E")));
    EXPECT_EQ(many[159].OffPeriodID, 1);
}

TEST(IRTiming, LengthText) {
    // Only lengths of IDs used up to the end of the signal are written.
    TIRTiming t = Make(RepeatWord1, "10,20,30,40,0,0,0,0,0,0,0,0,0,0,50,60", "01,02,0E,03");
    // ID 3 is used only by the pair after the end, so its length is written as 0, like ID 15.
    EXPECT_EQ(PeriodLengthsString(t), "10,20,30,0,0,0,0,0,0,0,0,0,0,0,50,0");
    // Values are kept to 16 bits; values after the 16th are ignored.
    const TPeriodLengths l =
        ParsePeriodLengths(QStringLiteral("70000,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"));
    // 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(l[0], 70000 - 65536);
    EXPECT_EQ(l[15], 16);
    // Missing values and non-integers raise the integer conversion error.
    for (const char* bad : {"1,2,3", "1,2,x,4,5,6,7,8,9,10,11,12,13,14,15,16", ""}) {
        try {
            ParsePeriodLengths(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("is not a valid integer value"))) << e.what();
        }
    }
}

// Match ignores the length of an unused ID, pairs after the end and repeats; period, format and
// used lengths all count.
TEST(IRTiming, MatchComparesWhatIsSent) {
    TIRTiming a = Make(RepeatWord1, "10,20,30,40,0,0,0,0,0,0,0,0,0,0,50,60", "01,02,0E,03");
    TIRTiming b = a;
    b.PeriodLengths[3] = 99;     // unused ID
    b.PeriodIDPairs[3] = {2, 2}; // after the end
    b.Repeats = 5;
    EXPECT_TRUE(Match(a, b));
    b.PeriodLengths[2] = 31;
    EXPECT_FALSE(Match(a, b));
    b = a;
    b.ModulationPeriod = 317;
    EXPECT_FALSE(Match(a, b));
    b = a;
    b.Format = NoRepeat;
    EXPECT_FALSE(Match(a, b));
}

TEST(IRTiming, CarrierFrequency) {
    EXPECT_EQ(ModulationFrequency(0), 0);
    // The period counts 12 MHz ticks: 12000000 / 272 = 44117.647 Hz, and 12000000 / 65535 =
    // 183.108 Hz.
    EXPECT_NEAR(double(ModulationFrequency(272)), 44117.647, 1e-3);
    EXPECT_NEAR(double(ModulationFrequency(0xFFFF)), 183.108, 1e-3);
    struct Case {
        long double hz;
        int period;
    };
    // Each case rounds 12 MHz / hz: 183.2 Hz gives 65502.2, stored as 65502.
    const Case cases[] = {
        {0, 0},
        {38000, 316},
        {24000, 500},
        // 12 MHz / 64 kHz is 187.5 exactly; the tick constant lies slightly above
        // 1/12 MHz, so the quotient lies below the tie and rounds down.
        {64000, 187},
        {183.2L, 65502},
        {12e6L, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModulationPeriodForFrequency(c.hz), c.period) << double(c.hz);
    // Periods 0 (unmodulated), 0xFFFF (undefined) and above 16 bits are refused.
    for (long double hz : {30e6L, 183.1082L, 183.0L, 100.0L, -38000.0L}) {
        EXPECT_THROW(ModulationPeriodForFrequency(hz), EIRTimingError) << double(hz);
    }
    try {
        ModulationPeriodForFrequency(100);
    } catch (const EIRTimingError& e) {
        EXPECT_EQ(e.Message(), "A carrier frequency of 100.0 Hz cannot be represented "
                               "(possible range 183.1 Hz to 12000000 Hz).");
    }
}

TEST(IRTiming, PeriodLengthUnits) {
    // 3000 units of ID 0 make 1 ms, so one unit is 1/3 µs; ID 14 uses 256 times that unit, so 176
    // units are 15.0187 ms.
    EXPECT_NEAR(double(PeriodLengthSeconds(0, 3000)), 1e-3, 1e-12);
    EXPECT_NEAR(double(PeriodLengthSeconds(14, 176)), 0.0150186667, 1e-9);
    EXPECT_EQ(PeriodLengthRaw(0, 1e-3L), 3000);
    EXPECT_EQ(PeriodLengthRaw(13, 0.0218L), 65400);
    EXPECT_EQ(PeriodLengthRaw(15, 0.08004L), 938);
    EXPECT_EQ(PeriodLengthRaw(0, 0), 0);
    // 22 ms needs 66000 units of 1/3 µs, above 16 bits; negative times are refused as well.
    EXPECT_THROW(PeriodLengthRaw(0, 0.022L), EIRTimingError);
    EXPECT_THROW(PeriodLengthRaw(14, -1e-3L), EIRTimingError);
}

TEST(IRTiming, IntegerConversion) {
    EXPECT_EQ(StrToInt(QStringLiteral("  42")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    // A leading "$" reads the rest as hex, so "$1F" is 31.
    EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
    EXPECT_EQ(StrToIntDef(QStringLiteral("4 2"), -1), -1);
    // A value outside int gives the default, while int's minimum itself still parses.
    EXPECT_EQ(StrToIntDef(QStringLiteral("99999999999"), -1), -1);
    EXPECT_EQ(StrToIntDef(QStringLiteral("-2147483648"), 0), std::numeric_limits<int>::min());
}

// Match compares what the text forms hold; check it against them on streams
// that differ in a few places.
TEST(IRTiming, MatchAgreesWithTheTextForms) {
    // A fixed-seed linear congruential generator makes the 2000 rounds the same on every run;
    // next(n) takes the upper bits of the state modulo n.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int matches = 0;
    for (int round = 0; round < 2000; ++round) {
        TIRTiming a;
        // Lengths of 0 to 2 and IDs of 0 to 3 make equal values, zero lengths and unused IDs
        // common, so both results turn up often.
        a.ModulationPeriod = next(4) == 0 ? 0xFFFF : 316;
        a.Format = TIRStreamFormat(next(4));
        for (auto& l : a.PeriodLengths)
            l = uint16_t(next(3));
        const int n = int(next(12));
        for (int i = 0; i < n; ++i)
            a.PeriodIDPairs[i] = {TPeriodID(next(4)), TPeriodID(next(5) == 0 ? 14 + next(2) : next(4))};
        TIRTiming b = a;
        // b gets zero to two random changes, to a length, an off ID in the first 12 pairs or the
        // format, which may or may not be visible in the texts.
        for (int k = int(next(3)); k > 0; --k) {
            switch (next(3)) {
            case 0:
                b.PeriodLengths[next(16)] = uint16_t(next(3));
                break;
            case 1:
                b.PeriodIDPairs[next(12)].OffPeriodID = TPeriodID(next(16));
                break;
            default:
                b.Format = TIRStreamFormat(next(4));
                break;
            }
        }
        const bool texts = a.ModulationPeriod == b.ModulationPeriod && a.Format == b.Format &&
                           PeriodLengthsString(a) == PeriodLengthsString(b) &&
                           PeriodIDPairsString(a) == PeriodIDPairsString(b);
        ASSERT_EQ(Match(a, b), texts) << round;
        matches += texts;
    }
    // Both bounds make sure the rounds hold enough matches and enough mismatches for the
    // comparison to test anything.
    EXPECT_GT(matches, 100);
    EXPECT_LT(matches, 1900);
}
