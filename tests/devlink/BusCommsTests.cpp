#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "platform/DebugOutput.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/devlink/MemoryTransport.h"

#include <QCoreApplication>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace devlinktest;

namespace {

class BusComms : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDebugSink([this](const QString& s) { trace.push_back(s); });
        TTavexBusComms::SetTraceEnabled(false);
    }
    void TearDown() override {
        owner.reset();
        platform::SetDebugSink({});
        platform::SetSleepHook({});
        TTavexBusComms::SetTraceEnabled(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A serial link on a memory port, owned by `owner`.
    TTavexBusComms* OpenSerial(const QString& port = QStringLiteral("ttyS9")) {
        owner = std::make_unique<RecordingForm>();
        auto* link = new TTavexBusComms(port, owner.get());
        EXPECT_EQ(owner->mBusComms, link);
        return link;
    }
    static QList<TCommandPacket> Packets(std::initializer_list<std::pair<int, int>> cz) {
        QList<TCommandPacket> out;
        for (auto [c, z] : cz)
            out.append(BuildCommandPacket(uint8_t(c), uint8_t(z), {z}));
        return out;
    }

    MemoryTransportScope mem;
    platform::RecordingAnswerer boxes;
    std::vector<QString> trace;
    std::unique_ptr<RecordingForm> owner;
};

TEST_F(BusComms, CommandLineBytesOnSerialLink) {
    auto* link = OpenSerial();
    ASSERT_TRUE(link->GetConnected());
    EXPECT_EQ(link->mConnectedCommsInterface, RS232Interface);
    EXPECT_EQ(link->mConnectedDeviceType, RS232Device);

    link->SendCmd(BuildCommandPacket(0x0B, 0x03, {0x45}));
    link->SendCmd(BuildCommandPacket(0x14, 0xFF));
    link->SendCmd(BuildCommandPacket(0x2A, 0x00, {-1, 300}));
    EXPECT_EQ(mem.Written(), QByteArray("0B0345\r\n14FF\r\n2A00FF2C\r\n"));
    // Each line is announced by a byte-count request (dropped by serial ports).
    ASSERT_EQ(mem.state->sent.size(), 6u);
    EXPECT_EQ(mem.state->sent[0].USBCommand, usb_tavex_cmd_num_bytes);
    EXPECT_EQ(mem.state->sent[0].wValue, 8);
    EXPECT_EQ(mem.state->sent[2].wValue, 6);
    EXPECT_EQ(QByteArray("14FF\r\n").toHex(), QByteArray("31344646") + "0d0a");
    // Newest first in the recent list, with the time stamp it was built with.
    EXPECT_EQ(link->mCommandsRecentlySent[0].Cmd, 0x2A);
    EXPECT_EQ(link->mCommandsRecentlySent[1].Cmd, 0x14);
    EXPECT_EQ(link->mCommandsRecentlySent[2].Cmd, 0x0B);

    link->AckCmd(BuildCommandPacket(0x94, 0x01, {1}));
    EXPECT_TRUE(mem.Written().endsWith("140101\r\n"));
    link->SendKeypress(0x05, 3, 2);
    EXPECT_TRUE(mem.Written().endsWith("0B0543\r\n"));
    link->SendXON();
    link->SendXOFF();
    link->SendRaw(QByteArray());
    EXPECT_TRUE(mem.Written().endsWith("\x11\x13"));

    // A closed link writes and records nothing.
    link->SetConnected(false);
    const auto sentBefore = mem.state->sent.size();
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    EXPECT_EQ(mem.state->sent.size(), sentBefore);
    EXPECT_EQ(link->mCommandsRecentlySent[0].Cmd, 0x0B);
}

TEST_F(BusComms, CommandLinesOnCommandPipeAndTcp) {
    mem.state->hasCommandPipe = true;
    auto* link = OpenSerial();
    link->SendCmd(BuildCommandPacket(0x14, 0xFF));
    ASSERT_EQ(mem.state->commandPipe.size(), 1u);
    EXPECT_EQ(mem.state->commandPipe[0].RawData, QByteArray("14FF\r\n"));
    EXPECT_TRUE(mem.state->sent.empty());

    // TCP: written to the stream, never recorded, no echo expected.
    RecordingForm tcpOwner;
    auto* tcp =
        new TTavexBusComms(EthernetInterface, TCommsDeviceTypes{TavexAmp_620MV}, "127.0.0.1", &tcpOwner);
    EXPECT_EQ(tcp->mConnectedCommsInterface, EthernetInterface);
    EXPECT_FALSE(tcp->ExpectEcho());
    EXPECT_TRUE(tcp->WaitUntilEchoReceived(100));
    tcp->SendCmd(BuildCommandPacket(0x04, 0x01, {20}));
    EXPECT_EQ(mem.state->stream, QByteArray("040114\r\n"));
    EXPECT_EQ(tcp->mCommandsRecentlySent[0].Cmd, 0);
    tcp->Send(TTXItem{usb_no_command, 0, 0, "x"}); // no transmit queue on TCP
    EXPECT_EQ(mem.state->commandPipe.size(), 1u);
    // TCP data is parsed as command lines whatever the device type.
    tcp->StreamDataReceived("940101\r\n");
    ASSERT_EQ(tcpOwner.packets.size(), 1u);
    EXPECT_FALSE(tcpOwner.echoes[0]);
}

struct ParseCase {
    const char* name;
    std::vector<QByteArray> deliveries;
    std::vector<QByteArray> expected; // hex of cmd, zone, data for each packet
    QByteArray remainder;
};

QByteArray Hex(const TCommandPacket& p) {
    QByteArray h = QByteArray(1, char(p.Cmd)) + QByteArray(1, char(p.Zone)) + p.GetDataBytes();
    return h.toHex().toUpper();
}

TEST_F(BusComms, ParsesSplitAndMalformedLines) {
    const ParseCase cases[] = {
        {"reply", {"94FF0100123039\r\n"}, {"94FF0100123039"}, ""},
        {"lower case", {"94ff0a\r\n"}, {"94FF0A"}, ""},
        {"no CR", {"0B0345\n"}, {"0B0345"}, ""},
        {"odd digit ignored", {"0B03451\n"}, {"0B0345"}, ""},
        {"odd digit and CR", {"0B03451\r\n"}, {}, ""},
        {"three characters dropped", {"0B0\r\n14FF\r\n"}, {"14FF"}, ""},
        {"non-hex dropped", {"ZZ01\r\n0203\r\n"}, {"0203"}, ""},
        {"sign in field", {"04-1\r\n04+1FF\r\n0401 5\r\n040105\r\n"}, {"040105"}, ""},
        {"blank in data", {"0401 A\r\n"}, {}, ""},
        {"empty lines", {"\n\r\n\n"}, {}, ""},
        {"split across deliveries", {"94FF01", "0012", "3039\r", "\n14"}, {"94FF0100123039"}, "14"},
        {"byte by byte", {"0", "2", "0", "3", "0", "1", "\r", "\n"}, {"020301"}, ""},
        {"several in one", {"0201\r\n0301\r\n0401\r\n05"}, {"0201", "0301", "0401"}, "05"},
        {"no line feed", {"0B0345"}, {}, "0B0345"},
        {"binary", {QByteArray("\x00\xff\n0201\n", 8)}, {"0201"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* link = OpenSerial();
        for (const auto& d : c.deliveries)
            mem.Deliver(link, d);
        std::vector<QByteArray> got;
        for (const auto& p : owner->packets)
            got.push_back(Hex(p));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(link->mRawData, c.remainder);
        owner.reset();
    }
}

// The line rules written out plainly: the characters before each line feed,
// taken in pairs (an odd last one ignored), all hex digits, at least command
// and zone; anything else drops the line.
std::vector<QByteArray> ReferenceLines(const QByteArray& text) {
    const auto digit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    std::vector<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf('\n'); lf >= 0; start = lf + 1, lf = text.indexOf('\n', start)) {
        const QByteArray line = text.mid(start, lf - start);
        const qsizetype used = line.size() / 2 * 2;
        if (used < 4) continue;
        bool ok = true;
        for (qsizetype i = 0; i < used && ok; ++i)
            ok = digit(line[i]);
        if (ok) out.push_back(line.left(used).toUpper());
    }
    return out;
}

// Random lines of every length up to 90 characters (short, block-sized and
// longer ones), with CR, odd characters and single bad characters of every
// kind at every place, parsed whole, in random pieces and by
// ProcessRawTavexCommandString: always the lines the rules give.
TEST_F(BusComms, ParsedLinesMatchTheLineRules) {
    std::mt19937 rng(2024);
    const char hexDigits[] = "0123456789ABCDEFabcdef";
    const char bad[] = {'/', ':', '@', 'G', '`', 'g', ' ', '-', '\r', '\0', '\x7f', '\x80', '\xb0', '\xff'};
    QByteArray text;
    for (int n = 0; n < 3000; ++n) {
        QByteArray line;
        const int pairs = int(rng() % 46);
        for (int i = 0; i < pairs; ++i) {
            // No volume, bass, treble or balance command: a batch keeps only
            // the last of those per zone, which the plain rules leave out.
            char first = hexDigits[rng() % 22];
            if (i == 0 && first == '0') first = '1';
            line.append(first).append(hexDigits[rng() % 22]);
        }
        switch (rng() % 6) {
        case 0:
            line.append('\r');
            break;
        case 1:
            line.append(hexDigits[rng() % 22]);
            break;
        case 2:
            line.append(bad[rng() % sizeof bad]);
            break;
        case 3:
            if (!line.isEmpty()) line[int(rng() % line.size())] = bad[rng() % sizeof bad];
            break;
        default:
            break;
        }
        text.append(line).append('\n');
    }
    text.append("0102AB"); // an unfinished line stays pending
    const std::vector<QByteArray> expected = ReferenceLines(text);
    ASSERT_GT(expected.size(), 1000u);

    const auto received = [&] {
        std::vector<QByteArray> got;
        for (const auto& p : owner->packets)
            got.push_back(Hex(p));
        return got;
    };
    {
        SCOPED_TRACE("one buffer");
        auto* link = OpenSerial();
        mem.Deliver(link, text);
        EXPECT_EQ(received(), expected);
        EXPECT_EQ(link->mRawData, QByteArray("0102AB"));
    }
    {
        SCOPED_TRACE("random pieces");
        auto* link = OpenSerial();
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype n = std::min<qsizetype>(1 + qsizetype(rng() % 100), text.size() - at);
            mem.Deliver(link, text.mid(at, n));
            at += n;
        }
        EXPECT_EQ(received(), expected);
        EXPECT_EQ(link->mRawData, QByteArray("0102AB"));
    }
    {
        // Stream pieces (TCP): the caller keeps its bytes, so the link's
        // buffer is shared with them while they are parsed.
        SCOPED_TRACE("stream pieces");
        auto* link = OpenSerial();
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype n = std::min<qsizetype>(1 + qsizetype(rng() % 100), text.size() - at);
            const QByteArray piece = text.mid(at, n);
            link->StreamDataReceived(piece);
            at += n;
        }
        EXPECT_EQ(received(), expected);
        EXPECT_EQ(link->mRawData, QByteArray("0102AB"));
    }
    {
        // A user parsing text of its own while a batch is delivered: both
        // come out whole.
        SCOPED_TRACE("nested parse");
        auto* link = OpenSerial();
        bool nestedDone = false;
        owner->onCommand = [&](const TCommandPacket&) {
            if (nestedDone) return;
            nestedDone = true;
            link->ProcessRawTavexCommandString(QStringLiteral("7F01AABBCCDDEEFF00112233445566778899AABBCCDDEEFF\r\n"));
        };
        mem.Deliver(link, text);
        std::vector<QByteArray> withNested = expected;
        withNested.insert(withNested.begin() + 1, "7F01AABBCCDDEEFF00112233445566778899AABBCCDDEEFF");
        EXPECT_EQ(received(), withNested);
        owner->onCommand = nullptr;
    }
    {
        SCOPED_TRACE("command string");
        OpenSerial();
        EXPECT_EQ(owner->mBusComms->ProcessRawTavexCommandString(QString::fromLatin1(text)), text.size() - 6);
        EXPECT_EQ(received(), expected);
    }
}

TEST_F(BusComms, ProcessRawTavexCommandStringReturnsConsumedCharacters) {
    auto* link = OpenSerial();
    EXPECT_EQ(link->ProcessRawTavexCommandString("94FF0100123039\r\n14F"), 16);
    EXPECT_EQ(link->ProcessRawTavexCommandString("abc"), 0);
    EXPECT_EQ(link->ProcessRawTavexCommandString("0B0\n"), 4);
    ASSERT_EQ(owner->packets.size(), 1u);
    EXPECT_EQ(owner->packets[0].Data, (TCommandData{0x01, 0x00, 0x12, 0x30, 0x39}));
}

TEST_F(BusComms, OversizedRemainderIsDiscardedAndTracedOnce) {
    auto* link = OpenSerial();
    const QByteArray garbage(40 * 1024, 'G');
    mem.Deliver(link, garbage);
    EXPECT_EQ(link->mRawData.size(), garbage.size()); // still below the limit
    mem.Deliver(link, garbage);                       // 80 KiB without a line feed
    EXPECT_TRUE(link->mRawData.isEmpty());
    mem.Deliver(link, garbage);
    mem.Deliver(link, garbage);
    int notices = 0;
    for (const auto& t : trace)
        notices += t.contains("without a line feed");
    EXPECT_EQ(notices, 1);
    // The stream recovers at the next line.
    mem.Deliver(link, "GGG\r\n0203\r\n");
    ASSERT_EQ(owner->packets.size(), 1u);
    EXPECT_EQ(Hex(owner->packets[0]), "0203");
    EXPECT_TRUE(link->mRawData.isEmpty());
}

TEST_F(BusComms, CoalescesVolumeBassTrebleBalancePerZone) {
    auto* link = OpenSerial();
    // 04 zone 1 twice, 04 zone 2, 05 zone 1 twice, 03 zone 1 twice (not coalesced),
    // 07 zone 1, then 04 zone 1 again.
    link->ProcessCommands(
        Packets({{4, 1}, {4, 2}, {5, 1}, {3, 1}, {4, 1}, {5, 1}, {3, 1}, {7, 1}, {6, 9}, {4, 1}}));
    std::vector<std::pair<int, int>> got;
    for (const auto& p : owner->packets)
        got.push_back({p.Cmd, p.Zone});
    const std::vector<std::pair<int, int>> want = {{4, 2}, {3, 1}, {5, 1}, {3, 1}, {7, 1}, {6, 9}, {4, 1}};
    EXPECT_EQ(got, want);
    // Through the line parser too: one delivery is one batch.
    owner->packets.clear();
    mem.Deliver(link, "040110\r\n040120\r\n040230\r\n");
    ASSERT_EQ(owner->packets.size(), 2u);
    EXPECT_EQ(Hex(owner->packets[0]), "040120");
    EXPECT_EQ(Hex(owner->packets[1]), "040230");
}

TEST_F(BusComms, EchoWindowAndSecondReception) {
    platform::ManualClock clock(10000);
    auto* link = OpenSerial();
    ASSERT_TRUE(link->ExpectEcho());
    link->SendCmd(BuildCommandPacket(0x04, 0x01, {20}));
    clock.Advance(5000);
    mem.Deliver(link, "040114\r\n");
    mem.Deliver(link, "040114\r\n"); // the same again: a new command
    ASSERT_EQ(owner->echoes.size(), 2u);
    EXPECT_TRUE(owner->echoes[0]);
    EXPECT_FALSE(owner->echoes[1]);
    EXPECT_EQ(link->mCommandsRecentlySent[0].Cmd, 0); // cleared by its echo
    EXPECT_EQ(link->mTimeLastCommand, 15000u);

    link->SendCmd(BuildCommandPacket(0x04, 0x01, {21}));
    clock.Advance(5001);
    mem.Deliver(link, "040115\r\n");
    EXPECT_FALSE(owner->echoes[2]);
    EXPECT_EQ(link->mCommandsRecentlySent[0].Cmd, 0x04);

    // An element above 255 is compared as the byte on the wire.
    link->SendCmd(BuildCommandPacket(0x2A, 0x00, {-1, 300}));
    mem.Deliver(link, "2A00FF2C\r\n");
    EXPECT_TRUE(owner->echoes[3]);
    // Echoes are searched newest first among 80 entries, and older sends still match.
    for (int i = 0; i < 79; ++i)
        link->SendCmd(BuildCommandPacket(0x10, 0x00, {i}));
    mem.Deliver(link, "100000\r\n"); // the oldest of the 79, still within the list
    EXPECT_TRUE(owner->echoes[4]);
    // A received command 00 never matches an entry cleared by its echo.
    mem.Deliver(link, "0000\r\n");
    EXPECT_FALSE(owner->echoes[5]);
}

// The window is measured on a clock that does not wrap: a packet sent weeks
// ago is old, whatever the 32-bit tick count shows.
TEST_F(BusComms, EchoWindowHoldsOverLongRuns) {
    constexpr uint64_t kDay = 24ull * 60 * 60 * 1000;
    struct Case {
        const char* name;
        uint64_t age; // from sending to the identical line's arrival
        bool echo;
    };
    const Case cases[] = {
        {"at the end of the window", 5000, true},
        {"just after it", 5001, false},
        {"25 days: the signed 32-bit difference is negative", 25 * kDay, false},
        {"one 32-bit wrap and a second: the tick count shows one second", (1ull << 32) + 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock(10000);
        auto* link = OpenSerial();
        link->SendCmd(BuildCommandPacket(0x0B, 0x03, {0x45}));
        for (uint64_t left = c.age; left > 0;) {
            const uint32_t step = uint32_t(std::min<uint64_t>(left, 0x40000000));
            clock.Advance(step);
            left -= step;
        }
        mem.Deliver(link, "0B0345\r\n");
        ASSERT_EQ(owner->echoes.size(), 1u);
        EXPECT_EQ(owner->echoes[0], c.echo);
        // A command taken for an echo clears its entry; a new one leaves it.
        EXPECT_EQ(link->mCommandsRecentlySent[0].Cmd, c.echo ? 0 : 0x0B);
        EXPECT_EQ(link->mTimeLastCommand, c.echo ? 0u : clock.Now());
        owner.reset();
    }
}

TEST_F(BusComms, EchoRulesByInterfaceAndDeviceType) {
    TTavexBusComms::SetUSBDeviceSearch([](const TCommsDeviceTypes&) {
        return TUSBDeviceList{{"/dev/bus/usb/001/002", TavexAmp_620MV}};
    });
    RecordingForm f;
    auto* usb = new TTavexBusComms(TCommsDeviceTypes{TavexAmp_620MV}, &f);
    ASSERT_TRUE(usb->GetConnected());
    EXPECT_EQ(usb->mConnectedDeviceType, TavexAmp_620MV);
    EXPECT_FALSE(usb->ExpectEcho());
    usb->mConnectedDeviceType = VideoSwitch_V8;
    EXPECT_TRUE(usb->ExpectEcho());
}

TEST_F(BusComms, UsersLeavingDuringDeliveryDoNotMakeOthersMissPackets) {
    auto* link = OpenSerial();
    auto second = std::make_unique<RecordingForm>(link);
    auto third = std::make_unique<RecordingForm>(link);
    ASSERT_EQ(link->mUsers.size(), 3);
    second->onCommand = [&](const TCommandPacket&) { second->Disconnect(); };
    mem.Deliver(link, "0201\r\n0202\r\n");
    EXPECT_EQ(owner->packets.size(), 2u);
    EXPECT_EQ(second->packets.size(), 1u);
    EXPECT_EQ(third->packets.size(), 2u);
    EXPECT_EQ(second->disconnects, 1);

    // The last users leaving inside delivery: the link goes once the call returns.
    third->onCommand = [&](const TCommandPacket&) { third->Disconnect(); };
    owner->onCommand = [&](const TCommandPacket&) { owner->Disconnect(); };
    mem.Deliver(link, "0203\r\n0204\r\n");
    EXPECT_EQ(owner->mBusComms, nullptr);
    EXPECT_EQ(third->mBusComms, nullptr);
    EXPECT_EQ(third->packets.size(), 3u);
    EXPECT_EQ(mem.state->closes, 1); // the link closed its device when it went
}

TEST_F(BusComms, NestedReceptionIsProcessedByTheOuterCall) {
    auto* link = OpenSerial();
    bool nested = false;
    owner->onCommand = [&](const TCommandPacket& p) {
        if (p.Cmd == 0x02 && !nested) {
            nested = true;
            mem.Deliver(link, "0301\r\n04"); // arrives while the first batch is delivered
        }
    };
    mem.Deliver(link, "0201\r\n0202\r\n");
    std::vector<QByteArray> got;
    for (const auto& p : owner->packets)
        got.push_back(Hex(p));
    EXPECT_EQ(got, (std::vector<QByteArray>{"0201", "0202", "0301"}));
    EXPECT_EQ(link->mRawData, QByteArray("04"));
    mem.Deliver(link, "0107\r\n");
    EXPECT_EQ(Hex(owner->packets.back()), "040107");
}

TEST_F(BusComms, RawDataOfferedTakenOrDiscarded) {
    auto* link = OpenSerial();
    auto second = std::make_unique<RecordingForm>(link);
    link->mForceRawProcessing = true;
    platform::ManualClock clock(777);
    mem.Deliver(link, "ABCDEF");
    EXPECT_EQ(owner->raw.size(), 1u);
    EXPECT_EQ(second->raw.size(), 1u);
    EXPECT_TRUE(link->mRawData.isEmpty()); // nobody took it
    EXPECT_EQ(link->LastRX(), 777u);

    second->takeRaw = 2; // takes two bytes, leaves the rest
    mem.Deliver(link, "ABCDEF");
    EXPECT_EQ(link->mRawData, QByteArray("CDEF"));
    mem.Deliver(link, "G");
    EXPECT_EQ(second->raw.back(), QByteArray("CDEFG"));
    EXPECT_EQ(link->mRawData, QByteArray("EFG"));

    owner->takeRaw = 0; // the first user takes it and leaves it whole
    mem.Deliver(link, "H");
    EXPECT_EQ(second->raw.size(), 3u);
    EXPECT_EQ(link->mRawData, QByteArray("EFGH"));

    // USB data pipe bytes are always raw.
    link->mForceRawProcessing = false;
    link->FlushRawData();
    mem.Deliver(link, "0201\r\n", PipeUSBData);
    EXPECT_TRUE(owner->packets.empty());
    EXPECT_EQ(owner->raw.back(), QByteArray("0201\r\n"));
}

TEST_F(BusComms, NotificationsOfferedInTurn) {
    auto* link = OpenSerial();
    RecordingForm second(link);
    second.takeNotifications = true;
    EXPECT_TRUE(link->ProcessNotification(usb_log_event, "x"));
    EXPECT_EQ(owner->notifications.size(), 1u);
    EXPECT_EQ(second.notifications.size(), 1u);
    second.takeNotifications = false;
    EXPECT_FALSE(link->ProcessNotification(usb_ir_learn_event, "y"));
}

TEST_F(BusComms, WaitsDrivenByTheTestClock) {
    platform::ManualClock clock(50000);
    auto* link = OpenSerial();
    int sleeps = 0;
    std::function<void()> onSleep;
    platform::SetSleepHook([&](int ms) {
        EXPECT_EQ(ms, 10);
        ++sleeps;
        clock.Advance(uint32_t(ms));
        if (onSleep) onSleep();
    });

    // The echo comes back after 30 ms.
    link->SendCmd(BuildCommandPacket(0x14, 0xFF));
    onSleep = [&] {
        if (sleeps == 3) mem.Deliver(link, "14FF\r\n");
    };
    EXPECT_TRUE(link->WaitUntilEchoReceived(1000));
    EXPECT_EQ(sleeps, 3);

    // No echo: false after the time-out.
    sleeps = 0;
    onSleep = nullptr;
    link->SendCmd(BuildCommandPacket(0x14, 0xFF));
    EXPECT_FALSE(link->WaitUntilEchoReceived(200));
    EXPECT_GE(sleeps, 20);
    EXPECT_LE(sleeps, 21);

    // Each non-echo command pushes the end of WaitForCommands further out;
    // echoes do not.
    sleeps = 0;
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    onSleep = [&] {
        if (sleeps == 5) mem.Deliver(link, "820101\r\n"); // a reply at +50 ms
        if (sleeps == 8) mem.Deliver(link, "020101\r\n"); // the echo at +80 ms
    };
    const uint32_t start = clock.Now();
    link->WaitForCommands(100, true);
    EXPECT_EQ(clock.Now() - start, 150u); // quiet for 100 ms after the reply
}

TEST_F(BusComms, OpenErrorsReachTheEventThenTheBox) {
    mem.state->missing = {"ttyUSB7"};
    owner = std::make_unique<RecordingForm>();
    auto* link = new TTavexBusComms(QStringLiteral("ttyUSB7"), owner.get());
    // Without a handler bound yet (the constructor's open): the box.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const QString text = "Cannot open port ttyUSB7\r\n\r\nError: " + SystemErrorText(2) + " (2)";
    EXPECT_EQ(boxes.Boxes()[0].text, text);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(link->GetConnected());
    EXPECT_EQ(link->mDevicePath, "ttyUSB7");
    EXPECT_EQ(link->mConnectedCommsInterface, NoCommsInterface);

    // Handled by the event: no box.
    std::vector<QString> events;
    bool handle = true;
    link->SetOnError([&](const QString& msg, bool& handled) {
        events.push_back(msg);
        handled = handle;
    });
    EXPECT_FALSE(link->SetDevicePath("ttyUSB7", true));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], text);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // Unhandled and errors not shown: the event still hears of it, no box.
    handle = false;
    EXPECT_FALSE(link->SetDevicePath("ttyUSB7", false));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // Unhandled and shown.
    EXPECT_FALSE(link->SetDevicePath("ttyUSB7", true));
    EXPECT_EQ(boxes.Boxes().size(), 2u);

    // A device handle that does not close.
    EXPECT_TRUE(link->SetDevicePath("ttyUSB1", true));
    mem.state->closeFails = true;
    link->CloseDevice();
    EXPECT_EQ(boxes.Boxes().back().text, "Error closing device");
    EXPECT_FALSE(link->GetConnected());
    mem.state->closeFails = false;
}

TEST_F(BusComms, TraceOnlyWhenEnabledAndNeverWithSecrets) {
    auto* link = OpenSerial();
    link->SendCmd(BuildCommandPacket(0x14, 0xFF));
    EXPECT_TRUE(trace.empty());

    TTavexBusComms::SetTraceEnabled(true);
    platform::ManualClock clock(1234);
    link->SendCmd(BuildCommandPacket(0x04, 0x01, {20}));
    mem.Deliver(link, "040114\r\n0402FF\r\n");
    link->SendCmd(BuildCommandPacket(0x3B, 0x05, {'s', 'e', 'c', 'r', 'e', 't'}));
    mem.Deliver(link, "C50341424344\r\n"); // media server reply
    link->SendCmd(BuildCommandPacket(0x42, 0xFF, {0x31, 0x32}));
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0], "1234 Send: 04,01,14");
    EXPECT_EQ(trace[1], "1234 Receive: 04,01,14 (echo)");
    EXPECT_EQ(trace[2], "1234 Receive: 04,02,FF");
    EXPECT_EQ(trace[3], "1234 Send: 3B,05 (6 data bytes)");
    EXPECT_EQ(trace[4], "1234 Receive: C5,03 (4 data bytes)");
    EXPECT_EQ(trace[5], "1234 Send: 42,FF (2 data bytes)");
    for (const auto& t : trace)
        EXPECT_FALSE(t.contains("73,65") || t.contains("41,42") || t.contains("31,32"));
}

TEST_F(BusComms, UsbConnectionSearchAndReconnect) {
    TUSBDeviceList present = {{"/dev/usb/a", TavexPNC}, {"/dev/usb/b", TavexPND}};
    TTavexBusComms::SetUSBDeviceSearch([&](const TCommsDeviceTypes& types) {
        EXPECT_TRUE(types.Contains(TavexPNC));
        return present;
    });
    RecordingForm f;
    auto* link = new TTavexBusComms(TCommsDeviceTypes{TavexPNC, TavexPND}, &f);
    EXPECT_EQ(link->mDevicePath, "/dev/usb/a");
    EXPECT_EQ(link->GetConnectedUSBDeviceType(), TavexPNC);
    EXPECT_EQ(link->GetUSBDeviceCount(), 2);
    EXPECT_EQ(link->GetUSBDeviceIndex(), 0);

    // Remembered device is the second: SetConnected(True) ends on the first that opens.
    link->SetUSBDeviceIndex(1);
    EXPECT_EQ(link->mDevicePath, "/dev/usb/b");
    link->SetConnected(false);
    link->SetConnected(true);
    EXPECT_EQ(link->mDevicePath, "/dev/usb/a");
    // The first does not open: the second.
    link->SetConnected(false);
    mem.state->missing = {"/dev/usb/a"};
    link->SetConnected(true);
    EXPECT_EQ(link->mDevicePath, "/dev/usb/b");
    // The remembered device is tried with errors shown, the list with errors hidden.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith("Cannot open port /dev/usb/a"));

    // The connected device disappears: CheckConnections drops it and takes the other.
    mem.state->missing.clear();
    present = {{"/dev/usb/a", TavexPNC}};
    EXPECT_TRUE(link->CheckConnections());
    EXPECT_EQ(link->mDevicePath, "/dev/usb/a");
    EXPECT_TRUE(link->GetConnected());
    EXPECT_FALSE(link->CheckConnections()); // nothing changed
    present.clear();
    EXPECT_TRUE(link->CheckConnections());
    EXPECT_FALSE(link->GetConnected());
    EXPECT_FALSE(link->CheckConnections());

    // Device-type rules of the connected interface.
    struct Case {
        TCommsInterface itf;
        TCommsDeviceType type;
        bool allowed;
    } cases[] = {{RS232Interface, TavexAmp, true},          {RS232Interface, TavexPNB, false},
                 {RS232Interface, TavexAmp_310M, true},     {USBInterface, TavexAmp, true},
                 {USBInterface, TavexAmp_310M, true},       {USBInterface, RS232Device, false},
                 {USBInterface, VantageAmp_740M_DA, false}, {EthernetInterface, TavexAmp_620MV, true},
                 {EthernetInterface, TavexAmp, false},      {NoCommsInterface, TavexAmp, false}};
    for (const auto& c : cases) {
        link->mSelectedCommsInterface = c.itf;
        link->SetConnectedDeviceType(c.type);
        EXPECT_EQ(link->mConnectedDeviceType, c.allowed ? c.type : NoCommsDevice)
            << int(c.itf) << " " << int(c.type);
    }
}

TEST_F(BusComms, BytesReadBeforeAThreadFailureReachTheUsersBeforeTheLinkCloses) {
    // A device that restarts right after its last answer: one receive thread
    // reports the loss before the other has handed over the answer it read.
    platform::ManualClock clock(5000);
    platform::SetSleepHook([&](int ms) { clock.Advance(uint32_t(ms)); });
    struct Case {
        const char* what;
        bool stillListed; // the device stays in the list: forced disconnect and a box
    };
    const Case cases[] = {{"the device left the bus", false}, {"the device is still listed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUSBDeviceList present = {{"/dev/usb/a", TavexPNC}};
        TTavexBusComms::SetUSBDeviceSearch([&](const TCommsDeviceTypes&) { return present; });
        owner = std::make_unique<RecordingForm>();
        auto* link = new TTavexBusComms(TCommsDeviceTypes{TavexPNC}, owner.get());
        ASSERT_TRUE(link->GetConnected());
        boxes.Clear();
        if (!c.stillListed) present.clear();
        PostBusEvent(link->EventReceiver(), BusEvent_ThreadCrash, ENODEV, link->TransportGeneration());
        mem.state->pending[PipeUSBData] = QByteArray("\xFF\xFE\x64\x00", 4);
        PostBusEvent(link->EventReceiver(), BusEvent_Receive, PipeUSBData, link->TransportGeneration());
        platform::PumpEvents();
        ASSERT_EQ(owner->raw.size(), 1u);
        EXPECT_EQ(owner->raw[0], QByteArray("\xFF\xFE\x64\x00", 4));
        EXPECT_FALSE(link->GetConnected());
        EXPECT_EQ(boxes.Boxes().size(), c.stillListed ? 1u : 0u);
        owner.reset();
    }
}

TEST_F(BusComms, SerialAndTcpCheckConnections) {
    auto* link = OpenSerial();
    EXPECT_FALSE(link->CheckConnections()); // no device types selected
    link->mSelectedDeviceTypes = TCommsDeviceTypes{RS232Device};
    EXPECT_FALSE(link->CheckConnections()); // connected
    link->SetConnected(false);
    EXPECT_TRUE(link->CheckConnections()); // reopened
    EXPECT_TRUE(link->GetConnected());
    EXPECT_EQ(mem.state->opened.back(), "ttyS9");

    // Switching the interface closes, forgets the path and opens again.
    link->SetSelectedCommsInterface(EthernetInterface);
    EXPECT_TRUE(link->mDevicePath.isEmpty());
    EXPECT_FALSE(link->GetConnected());
}

TEST_F(BusComms, FormBaseConnectAndDisconnect) {
    RecordingForm lonely(nullptr);
    EXPECT_EQ(lonely.mBusComms, nullptr);
    EXPECT_FALSE(lonely.GetConnected());
    lonely.SetConnected(true);
    EXPECT_EQ(lonely.connectionChanges, 1);
    lonely.Disconnect();
    EXPECT_EQ(lonely.disconnects, 0);
    EXPECT_EQ(lonely.GetZone(), -1);
    EXPECT_EQ(lonely.GetSource(), SourceUnknown);

    auto* link = OpenSerial();
    auto second = std::make_unique<RecordingForm>(link);
    second->SetConnected(false);
    EXPECT_FALSE(link->GetConnected());
    EXPECT_EQ(second->connectionChanges, 1);
    owner->SetConnected(true);
    EXPECT_TRUE(link->GetConnected());
    // The owner leaves first; the link lives on with the second user.
    owner.reset();
    EXPECT_EQ(link->mUsers.size(), 1);
    EXPECT_EQ(link->mOwner, nullptr);
    EXPECT_TRUE(link->GetConnected());
    second.reset();
    EXPECT_EQ(mem.state->closes, 2); // closed by SetConnected(False) and by the link's end
}

} // namespace
