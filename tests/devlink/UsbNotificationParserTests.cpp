// Cutting the notification pipe's byte stream into records, fed the way USB
// reads deliver it: several records in one read, or one record over several.
#include "devlink/UsbNotificationParser.h"
#include "platform/DebugOutput.h"
#include "platform/TickCount.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the users were given, as text: "log:<hex>", "ir:<hex>", "cmd:<cmd>,<zone>,<data hex>".
struct Feed {
    QByteArray buffer;
    std::vector<std::string> events;
    TNotificationParseEnd last = TNotificationParseEnd::Empty;

    void Read(const QByteArray& bytes) {
        buffer.append(bytes);
        std::vector<TCommandPacket> cmds;
        last = ParseUSBNotifications(
            buffer,
            [&](TUSBNotification n, const QByteArray& data) {
                events.push_back((n == usb_log_event        ? "log:"
                                  : n == usb_ir_learn_event ? "ir:"
                                                            : "?:") +
                                 data.toHex().toStdString());
            },
            cmds);
        for (const TCommandPacket& p : cmds)
            events.push_back("cmd:" + QByteArray(1, char(p.Cmd)).toHex().toStdString() + "," +
                             QByteArray(1, char(p.Zone)).toHex().toStdString() + "," +
                             p.GetDataBytes().toHex().toStdString());
    }
};

QByteArray H(const char* hex) {
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(UsbNotificationParser, RecordsAcrossReads) {
    struct Case {
        const char* name;
        std::vector<QByteArray> reads;
        std::vector<std::string> events;
        QByteArray left;
    };
    const std::vector<Case> cases = {
        // Log then command in one read: the log at once, the command after the parse.
        {"log and command", {H("0541420004031003 07")}, {"log:414200", "cmd:10,03,07"}, {}},
        {"log split", {H("054142"), H("4300")}, {"log:41424300"}, {}},
        {"old log then IR learn", {H("02787903 0102")}, {"log:7879", "ir:0102"}, {}},
        {"old log ends with its 0", {H("0278 00 0561 00")}, {"log:7800", "log:6100"}, {}},
        {"old log takes the rest", {H("026162")}, {"log:6162"}, {}},
        {"IR learn waits for two bytes", {H("0301"), H("02")}, {"ir:0102"}, {}},
        // A command record cut after its kind byte or its length byte waits for the rest.
        {"command cut after kind", {H("04"), H("0310 0307")}, {"cmd:10,03,07"}, {}},
        {"command cut after length", {H("0405"), H("1403 0a0b0c")}, {"cmd:14,03,0a0b0c"}, {}},
        {"command cut inside data", {H("040514 03"), H("0a0b0c")}, {"cmd:14,03,0a0b0c"}, {}},
        {"two commands, one read", {H("04021403 04031503 09")}, {"cmd:14,03,", "cmd:15,03,09"}, {}},
        // Records too short for a command and a zone are skipped; what follows still parses.
        {"length 0 skipped", {H("0400 056100")}, {"log:6100"}, {}},
        {"length 1 skipped", {H("040199 056100")}, {"log:6100"}, {}},
        // A byte that opens no record stalls the stream: later records wait behind it.
        {"old command stalls", {H("01 10 0561 00"), H("056200")}, {}, H("0110056100056200")},
        {"stall after a record", {H("056100 09 056200")}, {"log:6100"}, H("09056200")},
        {"log with control byte waits", {H("0561 02 62 00")}, {}, H("0561026200")},
    };
    for (const Case& c : cases) {
        Feed f;
        for (const QByteArray& r : c.reads)
            f.Read(r);
        EXPECT_EQ(f.events, c.events) << c.name;
        EXPECT_EQ(f.buffer, c.left) << c.name;
    }
}

TEST(UsbNotificationParser, CommandPacketCarriesTimeStampAndEndState) {
    platform::ManualClock clock(4242);
    QByteArray buf = H("04031003 07 0561");
    std::vector<TCommandPacket> cmds;
    EXPECT_EQ(ParseUSBNotifications(buf, {}, cmds), TNotificationParseEnd::Incomplete);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].Timestamp, 4242u);
    EXPECT_EQ(cmds[0].Data, (TCommandData{7}));
    buf = H("ff");
    EXPECT_EQ(ParseUSBNotifications(buf, {}, cmds), TNotificationParseEnd::Stalled);
    buf = H("056100");
    EXPECT_EQ(ParseUSBNotifications(buf, {}, cmds), TNotificationParseEnd::Empty);
}

TEST(UsbNotificationParser, StalledBacklogBeyondLimitIsDiscardedAndTracedOnce) {
    std::vector<QString> traces;
    platform::SetDebugSink([&](const QString& t) { traces.push_back(t); });
    Feed f;
    f.Read(H("01")); // stalls
    const QByteArray block(4096, 'z');
    int reads = 0;
    while (f.last != TNotificationParseEnd::Discarded && reads < 100) {
        f.Read(block);
        ++reads;
        EXPECT_LE(f.buffer.size(), MaxNotificationBacklog);
    }
    EXPECT_EQ(f.last, TNotificationParseEnd::Discarded);
    EXPECT_TRUE(f.buffer.isEmpty());
    EXPECT_EQ(traces.size(), 1u);
    // After the discard the stream flows again.
    f.Read(H("056100"));
    EXPECT_EQ(f.events, (std::vector<std::string>{"log:6100"}));
    // An endless log record is bounded the same way.
    f.Read(H("05"));
    for (int i = 0; i < 20; ++i)
        f.Read(block);
    EXPECT_LE(f.buffer.size(), MaxNotificationBacklog);
    platform::SetDebugSink({});
}
