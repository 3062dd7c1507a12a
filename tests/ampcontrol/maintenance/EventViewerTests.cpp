/*
 * Tests the event viewer, which reads one unit's event log over the simulated link and fills a
 * three-column table (number, date/time, text) until an end marker row. Bus-only models ask for
 * entries one at a time; digital models ask for blocks of 32 with two-byte entry numbers. Replies
 * for another zone, unit or command, or too short to hold an event, add no row, and bad records
 * still leave readable rows. The stand-alone EventText and EventDateTimeText functions are tested
 * directly.
 */
#include "ampcontrol/forms/maintenance/EventLogRecord.h"
#include "ampcontrol/forms/maintenance/EventViewerFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QDate>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

using zcs::TfrmLog;

using namespace mainttest;
using zcs::zcsmaint::EventDateTimeText;
using zcs::zcsmaint::EventText;

namespace {

class EventViewer : public MaintTest {
protected:
    // Collects column c of every top-level row, in row order.
    static QStringList Column(QTreeWidget* t, int c) {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(c);
        return out;
    }
    // The viewer the Tools menu opened for the only amplifier.
    TfrmLog* OpenViewer() {
        form->mnuEventViewer->trigger();
        Settle();
        // Searches the main form's children, so it returns null unless exactly one viewer was
        // opened.
        const auto viewers = form->findChildren<TfrmLog*>();
        return viewers.size() == 1 ? viewers[0] : nullptr;
    }
};

// Serial 0x1234 shows as 4660 in the title. The viewer uses zone 4, the unit's lowest zone. Three
// records plus the end marker take four 0x22 requests, numbered 0 to 3.
TEST_F(EventViewer, BusOnlyLogReadEntryByEntryUntilTheEndMarker) {
    auto amp = UseAmp(Unit(0x1234, Model4860, {4, 5}));
    amp->SetEventLog(
        {{4, 10, 20, 30, 3, 15, 6, 22}, {12, 8, 0, 0, 1, 0, 0, 0}, {9, 23, 59, 59, 6, 31, 12, 24}});
    Start();
    TfrmLog* w = OpenViewer();
    ASSERT_NE(w, nullptr);
    // The QPointer turns null when the viewer is deleted, so self-deletion can be checked without
    // touching freed memory.
    QPointer<TfrmLog> guard(w);
    EXPECT_EQ(w->windowTitle(), "Event Viewer, unit ID: 4660");
    const std::vector<Packet> expected = {{0x22, 4, {0x12, 0x34, 0, 0}},
                                          {0x22, 4, {0x12, 0x34, 1}},
                                          {0x22, 4, {0x12, 0x34, 2}},
                                          {0x22, 4, {0x12, 0x34, 3}}};
    EXPECT_EQ(Written(0x22), expected);
    EXPECT_EQ(Column(w->lvLog, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Column(w->lvLog, 2),
              QStringList({"Setup locked", "Zone changed", "Program restart caused by error", "End of log"}));
    // 15 June 2022 was a Wednesday (3): known date; no date bytes: weekday
    // (Monday) and time only; 31 December 2024 was a Tuesday, not Saturday.
    EXPECT_EQ(Column(w->lvLog, 1),
              QStringList({"Wed 15/06/2022 10:20:30", "Mon 08:00:00", "Tue 23:59:59", ""}));
    EXPECT_EQ(w->mBusComms, nullptr) << "the viewer leaves the link at the end of the log";
    EXPECT_EQ(w->lvLog->headerItem()->text(1), "Date / Time");
    // The date column shows every entry's date and time whole (text and margins).
    const int margins = 2 * (w->lvLog->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->lvLog) + 1);
    for (int i = 0; i < w->lvLog->topLevelItemCount(); ++i)
        EXPECT_GE(w->lvLog->columnWidth(1),
                  w->lvLog->fontMetrics().horizontalAdvance(w->lvLog->topLevelItem(i)->text(1)) + margins)
            << i;
    EXPECT_GE(w->lvLog->columnWidth(1), 150);
    testsupport::SaveScreenshot(w, "EventViewer");
    // Escape in the table (where the focus is) closes the viewer, which frees itself.
    w->activateWindow();
    w->lvLog->setFocus();
    // Shift+Escape must leave the viewer open.
    QTest::keyClick(w->lvLog, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(w->isVisible()) << "only a plain Escape closes";
    QTest::keyClick(w->lvLog, Qt::Key_Escape);
    EXPECT_FALSE(guard && guard->isVisible());
    // A deleteLater only takes effect once deferred deletes are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the viewer frees itself when closed";
}

// Serial 300 is sent as bytes 1, 44, since 300 = 1*256 + 44. After the first request, blocks start
// at 1, 33 and so on up to 289, giving ten block requests. Entry 257, for example, goes out as 1,
// 1, then 32. The rows are the 300 records plus "End of log".
TEST_F(EventViewer, DigitalModelsAreReadInBlocksOf32) {
    auto amp = UseAmp(Unit(300, Model620MV, {0}));
    std::vector<peers::SimEventRecord> log;
    for (int n = 0; n < 300; ++n)
        log.push_back({3, 1, 2, 3, 0, 0, 0, 0, 61});
    amp->SetEventLog(log);
    Start();
    TfrmLog* w = OpenViewer();
    ASSERT_NE(w, nullptr);
    // Entry 0 asks for 1..32, entry 32 for 33..64, and so on: requests go
    // beyond entry 255 with two-byte numbers; entries in between ask nothing.
    std::vector<Packet> expected{{0x22, 0, {1, 44, 0, 0}}};
    for (int first = 1; first <= 289; first += 32)
        expected.push_back({0x22, 0, {1, 44, first & 0xFF, first >> 8, 32}});
    EXPECT_EQ(Written(0x22), expected);
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 301);
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(2),
              QStringLiteral("Temperature stabilized. Peak temperature 61\u00B0C"));
    EXPECT_EQ(w->lvLog->topLevelItem(300)->text(2), "End of log");
}

// The viewer is built directly on zone 2. The simulated amplifier is silent first, so only the
// injected replies reach it, and each differs in one way from what it waits for. After the
// amplifier speaks again, the four records (hour 24, 31 February, all 255, cut short) still give
// four rows, each with an empty date, plus the end marker.
TEST_F(EventViewer, RepliesOfOtherUnitsZonesOrBadRecordsAreHarmless) {
    auto amp = UseAmp(Unit(7, Model4860, {2, 3}));
    // Out-of-range time or date bytes, an entry cut short.
    amp->SetEventLog({{1, 24, 0, 0, 0, 1, 1, 20},
                      {2, 10, 0, 0, 0, 31, 2, 20},
                      {6, 255, 255, 255, 255, 255, 255, 255},
                      {5, 1, 2}});
    Start();
    auto w = std::make_unique<TfrmLog>(nullptr, Link());
    w->SetZone(2);
    sim.state->silent = true;
    w->DisplayLog(7, vx4860);
    Inject(0xA2, 3, {0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other zone
    Inject(0xA2, 2, {0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other serial number
    Inject(0x22, 2, {0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other command
    Inject(0xA2, 2, {0, 7, 0});                         // too short to hold an event
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 0);

    sim.state->silent = false;
    w->lvLog->clear();
    w->DisplayLog(7, vx4860);
    Settle();
    ASSERT_EQ(w->lvLog->topLevelItemCount(), 5) << "reading goes on after a bad entry";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lvLog->topLevelItem(i)->text(1), "") << i;
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(2), "Temperature threshold 1 exceeded");
    EXPECT_EQ(w->lvLog->topLevelItem(3)->text(2), "Setup unlocked");
    EXPECT_EQ(w->lvLog->topLevelItem(4)->text(2), "End of log");
}

// The same code can map to different texts for the digital and the older models. For example, code
// 9 with detail 1 is a program restart on older models, while digital detail 4 is a brownout.
// Codes without a text fall back to "Unknown event: n".
TEST(EventLogTexts, CodesByGeneration) {
    struct Case {
        int code, detail;
        bool digital;
        const char* text;
    } cases[] = {
        {0, 0, true, "Set date"},
        {3, 0, false, "Temperature stabilized"},
        {9, 4, true, "Brownout reset"},
        {9, 7, true, "Unknown reset"},
        {9, 1, false, "Program restart caused by error"},
        {11, 5, true, "Loaded default IR route settings"},
        {11, 6, true, "Loaded default settings (unknown type)"},
        {11, 0, false, "Loaded default settings"},
        {12, 8, true, "Zone change commanded by expansion port"},
        {12, 6, true, "Zone change commanded by infra-red port"},
        {12, 9, true, "Zone change commanded by Ethernet bus"},
        {12, 0, true, "Zone changed"},
        {13, 0, false, "Unknown event: 13"},
        {254, 0, true, "Unknown event: 254"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventText(c.code, c.detail, c.digital), QString::fromUtf8(c.text))
            << c.code << "/" << c.detail;
}

// The locale fixes the English weekday names. The at() helper puts four header bytes before hour,
// minute, second, weekday, day, month and year. A year byte below 5 leaves only weekday and time.
// A minute of 60 or a month of 13 gives an empty text. 29/02/2024 is accepted as a leap day.
TEST(EventLogTexts, DateColumn) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    auto at = [](Bytes tail) {
        TCommandData d{0, 1, 0, 1};
        d.insert(d.end(), tail.begin(), tail.end());
        return EventDateTimeText(d);
    };
    EXPECT_EQ(at({7, 5, 9, 0, 2, 1, 5}), "Sun 02/01/2005 07:05:09");
    EXPECT_EQ(at({7, 5, 9, 0, 2, 1, 4}), "Sun 07:05:09") << "a year byte below 5 means no date";
    EXPECT_EQ(at({7, 5, 9, 7, 0, 0, 0}), "Sun 07:05:09") << "weekday 7 falls on a Sunday as well";
    EXPECT_EQ(at({7, 60, 9, 0, 0, 0, 0}), "");
    EXPECT_EQ(at({7, 5, 9, 0, 2, 13, 20}), "");
    EXPECT_EQ(at({23, 59, 59, 4, 29, 2, 24}), "Thu 29/02/2024 23:59:59");
}

} // namespace
