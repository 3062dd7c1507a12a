#include "ampcontrol/forms/maintenance/EventLogRecord.h"
#include "ampcontrol/forms/maintenance/EventViewerFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QDate>
#include <QPointer>
#include <QTreeWidget>

using namespace mainttest;
using zcsmaint::EventDateTimeText;
using zcsmaint::EventText;

namespace {

// An amplifier's event log as the amplifier keeps it: it answers 0x22 requests
// with one 0xA2 packet per entry (single entries on bus-only models, blocks of
// up to 32 on the networked ones) and the end marker after the last entry.
struct SimEventLog {
    int serial = 0;
    int zoneByte = 0;
    bool digital = false;
    std::vector<Bytes> entries; // bytes 3.. of each entry (code, h, m, s, wd, d, mo, y[, detail])

    std::vector<Bytes> Answer(const Packet& request) const {
        std::vector<Bytes> out;
        if (request.Cmd != 0x22 || request.Data.size() < 3) return out;
        if ((request.Data[0] << 8 | request.Data[1]) != serial) return out;
        int first = 0, count = 1;
        if (request.Data.size() == 4 && request.Data[2] == 0 && request.Data[3] == 0) {
            first = 0; // the first request
        } else if (digital && request.Data.size() >= 5) {
            first = request.Data[2] | request.Data[3] << 8;
            count = request.Data[4];
        } else {
            first = request.Data[2];
        }
        for (int n = first; n < first + count; ++n) {
            Bytes b{serial >> 8, serial & 0xFF, n & 0xFF};
            if (n < int(entries.size())) {
                b.insert(b.end(), entries[n].begin(), entries[n].end());
            } else {
                b.insert(b.end(), {255, 0, 0, 0, 0, 0, 0, 0});
                out.push_back(b);
                break;
            }
            out.push_back(b);
        }
        return out;
    }
};

class EventViewer : public MaintTest {
protected:
    // Answers what the viewer asks until it asks nothing more.
    void Serve(const SimEventLog& log, std::vector<Packet>* requests = nullptr) {
        for (int guard = 0; guard < 100; ++guard) {
            auto written = TakeWritten();
            if (written.empty()) return;
            for (const auto& p : written) {
                if (requests) requests->push_back(p);
                for (const auto& r : log.Answer(p))
                    Receive(0xA2, log.zoneByte, r);
            }
        }
    }
    static QStringList Column(QTreeWidget* t, int c) {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(c);
        return out;
    }
};

TEST_F(EventViewer, BusOnlyLogReadEntryByEntryUntilTheEndMarker) {
    OpenLink();
    auto* w = new TfrmLog(nullptr, link);
    QPointer<TfrmLog> guard(w);
    w->SetZone(4);
    SimEventLog log{
        0x1234,
        4,
        false,
        {{4, 10, 20, 30, 3, 15, 6, 22}, {12, 8, 0, 0, 1, 0, 0, 0}, {9, 23, 59, 59, 6, 31, 12, 24}}};
    w->DisplayLog(0x1234, vx4860);
    EXPECT_EQ(w->windowTitle(), "Event Viewer, unit ID: 4660");
    std::vector<Packet> requests;
    Serve(log, &requests);

    const std::vector<Packet> expected = {{0x22, 4, {0x12, 0x34, 0, 0}},
                                          {0x22, 4, {0x12, 0x34, 1}},
                                          {0x22, 4, {0x12, 0x34, 2}},
                                          {0x22, 4, {0x12, 0x34, 3}}};
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(Column(w->lvLog, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(Column(w->lvLog, 2),
              QStringList({"Setup locked", "Zone changed", "Program restart caused by error", "End of log"}));
    // 15 June 2022 was a Wednesday (3): known date; no date bytes: weekday
    // (Monday) and time only; 31 December 2024 was a Tuesday, not Saturday.
    EXPECT_EQ(Column(w->lvLog, 1),
              QStringList({"Wed 15/06/2022 10:20:30", "Mon 08:00:00", "Tue 23:59:59", ""}));
    EXPECT_EQ(w->mBusComms, nullptr) << "the viewer leaves the link at the end of the log";
    EXPECT_EQ(w->lvLog->headerItem()->text(1), "Date / Time");
    SaveShot(w, "EventViewer");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the viewer frees itself when closed";
}

TEST_F(EventViewer, DigitalModelsAreReadInBlocksOf32) {
    OpenLink();
    auto w = std::make_unique<TfrmLog>(nullptr, link);
    w->SetZone(-1);
    w->DisplayLog(300, vx_620MV);
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x22, 0xFF, {1, 44, 0, 0}}}));

    auto entry = [](int n) { return Bytes{1, 44, n & 0xFF, 1, 12, 0, 0, 0, 0, 0, 0, 0}; };
    Receive(0xA2, 0xFF, entry(0));
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x22, 0xFF, {1, 44, 1, 0, 32}}}));
    for (int n = 1; n < 32; ++n)
        Receive(0xA2, 0xFF, entry(n));
    EXPECT_TRUE(TakeWritten().empty()) << "entries 1..31 ask for nothing";
    Receive(0xA2, 0xFF, entry(32));
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x22, 0xFF, {1, 44, 33, 0, 32}}}));
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 33);

    // The full serve of a long log: requests go beyond entry 255 (two-byte numbers).
    SimEventLog log{300, 0xFF, true, {}};
    for (int n = 0; n < 300; ++n)
        log.entries.push_back({3, 1, 2, 3, 0, 0, 0, 0, 61});
    w->lvLog->clear();
    w->DisplayLog(300, vx_620MV);
    std::vector<Packet> requests;
    Serve(log, &requests);
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 301);
    EXPECT_EQ(requests.back(), (Packet{0x22, 0xFF, {1, 44, 289 & 0xFF, 289 >> 8, 32}}));
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(2),
              QStringLiteral("Temperature stabilized. Peak temperature 61\u00B0C"));
}

TEST_F(EventViewer, RepliesOfOtherUnitsZonesOrBadRecordsAreHarmless) {
    OpenLink();
    auto w = std::make_unique<TfrmLog>(nullptr, link);
    w->SetZone(2);
    w->DisplayLog(7, vx4860);
    TakeWritten();
    Receive(0xA2, 3, {0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other zone
    Receive(0xA2, 2, {0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other serial number
    Receive(0x22, 2, {0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // other command
    Receive(0xA2, 2, {0, 7, 0});                         // too short to hold an event
    EXPECT_EQ(w->lvLog->topLevelItemCount(), 0);
    EXPECT_TRUE(TakeWritten().empty());

    // Out-of-range time or date bytes: the row shows its event with empty date and time.
    Receive(0xA2, 2, {0, 7, 0, 1, 24, 0, 0, 0, 1, 1, 20});  // hour 24
    Receive(0xA2, 2, {0, 7, 1, 2, 10, 0, 0, 0, 31, 2, 20}); // 31 February
    Receive(0xA2, 2, {0, 7, 2, 6, 255, 255, 255, 255, 255, 255, 255});
    Receive(0xA2, 2, {0, 7, 3, 5, 1, 2}); // entry cut short
    ASSERT_EQ(w->lvLog->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->lvLog->topLevelItem(i)->text(1), "") << i;
    EXPECT_EQ(w->lvLog->topLevelItem(0)->text(2), "Temperature threshold 1 exceeded");
    EXPECT_EQ(w->lvLog->topLevelItem(3)->text(2), "Setup unlocked");
    EXPECT_EQ(TakeWritten().size(), 4u) << "reading goes on after a bad entry";
}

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
