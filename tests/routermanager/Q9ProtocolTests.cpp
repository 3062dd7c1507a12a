/*
 * Checks the Q9 protocol layer in two groups: the request builders and text tables are compared
 * byte for byte, and the reply decoder is fed router answers cut into arbitrary blocks.
 * RecordingSink stores every callback the decoder makes, so each test can check the messages,
 * progress values and data that reached the window. DecoderTest::Feed follows the link's buffer
 * rule: bytes pile up while ProcessRawData returns true and are dropped when it returns false.
 * Each decoder test first sets the expected exchange with SetCommsCommand, then checks that the
 * decoder is back at NoCommsCommand.
 */
#include "routermanager/Q9Defs.h"
#include "routermanager/Q9Protocol.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

// Inside the namespace so that the window states win over the link's
// transfer statuses of the same names.
namespace q9 {

namespace {
// QByteArray::fromHex skips characters that are not hex digits, so spaces in the expected strings
// only group bytes for reading.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Records everything the decoder makes visible.
struct RecordingSink : TQ9DecoderSink {
    struct Item {
        uint8_t type;
        uint16_t id;
        uint32_t size;
        bool valid;
    };
    std::vector<Item> items;
    QStringList fragments, statuses, errors;
    std::vector<int> progress;
    int progressMax = -1;
    // Counts only SetBusyCursor(false), so a test sees how many exchanges turned off the busy
    // cursor.
    int busyOff = 0;
    QByteArray file;
    // When set, WriteDownloadData still stores the data but reports failure.
    bool writeFails = false;
    std::vector<bool> finished;
    std::vector<QByteArray> settings, logs;

    void AddObjectItem(uint8_t t, uint16_t i, uint32_t s, bool v) override { items.push_back({t, i, s, v}); }
    void AppendFragmentLine(const QString& l) override { fragments << l; }
    void ReportStatus(const QString& t) override { statuses << t; }
    void ShowRouterError(const QString& t) override { errors << t; }
    void SetBusyCursor(bool busy) override { busyOff += busy ? 0 : 1; }
    void SetProgressMax(int m) override { progressMax = m; }
    void SetProgress(int p) override { progress.push_back(p); }
    bool WriteDownloadData(const QByteArray& d) override {
        file += d;
        return !writeFails;
    }
    void DownloadFinished(bool ok) override { finished.push_back(ok); }
    void SettingsReceived(const QByteArray& o) override { settings.push_back(o); }
    void LogTextReceived(const QByteArray& t) override { logs.push_back(t); }
};

struct DecoderTest : ::testing::Test {
    RecordingSink sink;
    TQ9ReplyDecoder dec{sink};
    QByteArray buffer; // what the link keeps between blocks

    bool Feed(const QByteArray& block) {
        buffer += block;
        const bool taken = dec.ProcessRawData(buffer);
        // The buffer is cleared only when the decoder did not take the bytes, as the link does
        // between blocks.
        if (!taken) buffer.clear(); // nobody else takes router data
        return taken;
    }
};
} // namespace

TEST(Q9Frames, RequestsAreByteExact) {
    QByteArray hundred;
    // 100 bytes summing to 0x1234: 99 x 0x2F (0x122D) and 0x07.
    for (int i = 0; i < 99; ++i)
        hundred.append(char(0x2F));
    hundred.append(char(0x07));
    int sum = 0;
    for (char c : hundred)
        sum += uint8_t(c);
    // 0x34 + 0xCC = 0x100: the checksum is the byte that makes the low byte of the sum zero, so an
    // empty object gets 0x00.
    ASSERT_EQ(sum, 0x1234);
    // Bytes: sync 1234, command 01, id 0x0102 stored low byte first as 0201, type 07, length 100
    // as 640000, checksum CC.
    EXPECT_EQ(BuildUploadHeader(0x0102, 7, hundred), Hex("1234010201076400 00CC"));
    EXPECT_EQ(ObjectChecksum(hundred), 0xCC);
    EXPECT_EQ(ObjectChecksum(QByteArray()), 0x00);

    struct Case {
        QByteArray frame;
        const char* hex;
    } cases[] = {
        {BuildDownloadRequest(kSettingsObjectID), "123402 00FF"},
        {BuildDeleteRequest(0xFF01), "123403 01FF"},
        {BuildBulkEraseRequest(), "123404 A55AC33C"},
        {BuildRequest(usb_enumerate_objects), "123405"},
        {BuildRequest(usb_enumerate_fragments), "123406"},
        {BuildRequest(usb_fetch_system_info), "123407"},
        {BuildRequest(usb_memory_test), "12340B"},
        {BuildRequest(usb_read_log), "12340D"},
        {BuildLogControlRequest(LogMemoryUsage), "12340E00"},
        {BuildLogControlRequest(LogEnableComms), "12340E01"},
        {BuildLogControlRequest(LogDisableComms), "12340E02"},
        {BuildLogControlRequest(LogEnableCommsBinary), "12340E03"},
    };
    // Comparing space-separated hex makes a failure show which byte differs.
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), Hex(c.hex).toHex(' '));
    // The guard bytes are those the router checks.
    EXPECT_EQ(BuildBulkEraseRequest().mid(3),
              QByteArray(reinterpret_cast<const char*>(kBulkEraseGuard.data()), 4));
}

TEST(Q9Frames, LargeObjectLengthIsLittleEndian24Bit) {
    const QByteArray data(0x012345, '\x01');
    // The length 0x012345 is stored as 45 23 01, and the id 0xFFF5 as F5 FF.
    const QByteArray h = BuildUploadHeader(0xFFF5, 10, data);
    // 0x12345 bytes of 1 sum to 0x45 mod 256, so the checksum is 0xBB.
    EXPECT_EQ(h, Hex("123401 F5FF 0A 452301 BB"));
}

TEST(Q9Frames, StatusTextsAndTypeNames) {
    EXPECT_EQ(RouterStatusText(1), "Communications error");
    EXPECT_EQ(RouterStatusText(2), "Memory error");
    EXPECT_EQ(RouterStatusText(3), "Object non-existant error");
    EXPECT_EQ(RouterStatusText(4), "Timeout");
    EXPECT_EQ(RouterStatusText(5), "Unknown command");
    // Codes with no entry fall back to "Unknown error" plus the number, and type 7 falls back to "
    // - unknown".
    EXPECT_EQ(RouterStatusText(9), "Unknown error 9");
    EXPECT_EQ(ObjectTypeSuffix(1), " - LGA firmware");
    EXPECT_EQ(ObjectTypeSuffix(3), " - settings");
    EXPECT_EQ(ObjectTypeSuffix(10), " - firmware");
    EXPECT_EQ(ObjectTypeSuffix(7), " - unknown");
}

TEST_F(DecoderTest, IdleDiscardsEverything) {
    // While idle the decoder takes the bytes and removes them from the buffer itself, since Feed
    // returns true yet the buffer is empty.
    EXPECT_TRUE(Feed(Hex("0102030405")));
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
}

TEST_F(DecoderTest, ObjectListThenStatusInLaterBlock) {
    dec.SetCommsCommand(EnumeratingObjects);
    // One 7-byte record (id FF01 low byte first, type 0A, size 100000, flag 01), then seven zero
    // bytes that end the list.
    EXPECT_TRUE(Feed(Hex("01FF0A10000001 00000000000000")));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].type, 10);
    EXPECT_EQ(sink.items[0].id, 65281);
    EXPECT_EQ(sink.items[0].size, 16u);
    EXPECT_TRUE(sink.items[0].valid);
    EXPECT_EQ(dec.CommsCommand(), EndEnumeratingObjects);
    EXPECT_EQ(sink.busyOff, 0);    // hourglass stays until the status
    // Status 00 means success and adds no status text; returning false leaves the byte for the
    // link to drop.
    EXPECT_FALSE(Feed(Hex("00"))); // status left for the link to drop
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
    EXPECT_EQ(sink.busyOff, 1);
    EXPECT_TRUE(sink.statuses.isEmpty());
}

TEST_F(DecoderTest, ObjectListSplitAnywhereAndStatusInSameBlock) {
    dec.SetCommsCommand(EnumeratingObjects);
    // The first record's flag 00 marks it invalid; the final 02 is an error status that ends in
    // "Error listing objects 2".
    const QByteArray answer = Hex("00FF03950000 00"
                                  "C5FF01001000 01"
                                  "00000000000000"
                                  "02");
    for (char c : answer)
        Feed(QByteArray(1, c)); // one byte per block
    ASSERT_EQ(sink.items.size(), 2u);
    EXPECT_EQ(sink.items[0].id, 0xFF00);
    EXPECT_EQ(sink.items[0].size, 0x95u);
    EXPECT_FALSE(sink.items[0].valid);
    EXPECT_EQ(sink.items[1].id, 0xFFC5);
    EXPECT_EQ(sink.items[1].size, 0x1000u);
    EXPECT_EQ(sink.statuses, QStringList{"Error listing objects 2"});
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);

    // End record and status in one block: the status is decoded at once.
    RecordingSink s2;
    TQ9ReplyDecoder d2(s2);
    d2.SetCommsCommand(EnumeratingObjects);
    QByteArray b = Hex("00000000000000 00");
    // With the end record and the status in one block, the status is handled at once and the call
    // returns false.
    EXPECT_FALSE(d2.ProcessRawData(b));
    EXPECT_EQ(d2.CommsCommand(), NoCommsCommand);
    EXPECT_EQ(s2.busyOff, 1);
}

TEST_F(DecoderTest, FragmentListLines) {
    dec.SetCommsCommand(EnumeratingFragments);
    // Record: type 0A, id F5FF, address 3412, pages 0300 (each two-byte field low byte first),
    // fragment id 07, flag 01. Nine zero bytes end the list, then status 00.
    Feed(Hex("0A F5FF 3412 0300 07 01"
             "03 00FF 0001 1000 00 00"
             "000000000000000000"
             "00"));
    ASSERT_EQ(sink.fragments.size(), 2);
    EXPECT_EQ(sink.fragments[0],
              "Type: 0A, ID: FFF5, Addr: 1234, Pages: 3, Fragment ID: 7, Fragmented: 1\r\n");
    EXPECT_EQ(sink.fragments[1],
              "Type: 03, ID: FF00, Addr: 0100, Pages: 16, Fragment ID: 0, Fragmented: 0\r\n");
    EXPECT_EQ(sink.statuses, QStringList{"Fragment listing has been copied to the clipboard"});
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
}

TEST_F(DecoderTest, ObjectDownloadChecksumAndLength) {
    struct Case {
        const char* blocks[3];
        bool ok;
    } cases[] = {
        {{"00", "0305 0000F1", "0102030405"}, true},
        {{"00 0305 0000F1 0102", "030405", nullptr}, true},
        {{"00 0304 0000F1", "0102030405", nullptr}, false}, // one byte more than announced
        {{"00 0305 0000F2", "0102030405", nullptr}, false}, // checksum off by one
    };
    for (const auto& c : cases) {
        RecordingSink s;
        TQ9ReplyDecoder d(s);
        d.SetCommsCommand(DownloadObject_status);
        QByteArray buf;
        for (const char* b : c.blocks) {
            if (!b) break;
            buf += Hex(b);
            if (!d.ProcessRawData(buf)) buf.clear();
        }
        EXPECT_EQ(d.CommsCommand(), NoCommsCommand);
        ASSERT_EQ(s.finished.size(), 1u) << c.blocks[0];
        EXPECT_EQ(s.finished[0], c.ok) << c.blocks[0];
        EXPECT_EQ(s.statuses.last(), c.ok ? "Object successfully downloaded" : "Error downloading object");
        EXPECT_EQ(s.file, Hex("0102030405"));
        // Progress max follows the announced length: index 6 of the first block is the length
        // digit, which reads 4 only in the case with the short length.
        EXPECT_EQ(s.progressMax, c.ok ? 5 : (c.blocks[0][6] == '4' ? 4 : 5));
        EXPECT_EQ(s.progress.back(), 0);
    }
}

TEST_F(DecoderTest, ObjectDownloadRefusedOrUnwritable) {
    dec.SetCommsCommand(DownloadObject_status);
    Feed(Hex("03"));
    // A refusal prints the router's code and reports a failed download.
    EXPECT_EQ(sink.statuses, QStringList{"Error 3"});
    EXPECT_EQ(sink.finished, std::vector<bool>{false});
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);

    RecordingSink s;
    s.writeFails = true;
    TQ9ReplyDecoder d(s);
    d.SetCommsCommand(DownloadObject_status);
    // The checksum FD matches 01 02, so this download fails only because writing the file fails.
    QByteArray b = Hex("00 0302 0000FD 0102");
    d.ProcessRawData(b);
    EXPECT_EQ(s.finished, std::vector<bool>{false});
    EXPECT_EQ(d.CommsCommand(), NoCommsCommand);
}

TEST_F(DecoderTest, SettingsDownloadWaitsForWholeObject) {
    dec.SetCommsCommand(DownloadSettings_status);
    // After the header the state moves to DownloadSettings_data; the object goes to the sink only
    // once all 4 announced bytes have arrived.
    Feed(Hex("00 0304 0000F6 01"));
    EXPECT_EQ(dec.CommsCommand(), DownloadSettings_data);
    Feed(Hex("0203"));
    EXPECT_TRUE(sink.settings.empty());
    EXPECT_TRUE(Feed(Hex("04")));
    ASSERT_EQ(sink.settings.size(), 1u);
    EXPECT_EQ(sink.settings[0], Hex("01020304"));
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
    EXPECT_TRUE(buffer.isEmpty());

    // A refused settings download says nothing (the settings timer reports it);
    // a bad checksum reports "Error downloading settings".
    RecordingSink s;
    TQ9ReplyDecoder d(s);
    d.SetCommsCommand(DownloadSettings_status);
    QByteArray b = Hex("03");
    d.ProcessRawData(b);
    EXPECT_TRUE(s.statuses.isEmpty());
    EXPECT_TRUE(s.finished.empty());
    d.SetCommsCommand(DownloadSettings_status);
    // Checksum 00 does not match 01 02, which needs FD.
    b = Hex("00 0302 000000 0102");
    d.ProcessRawData(b);
    EXPECT_EQ(s.statuses, QStringList{"Error downloading settings"});
    EXPECT_TRUE(s.settings.empty());
}

TEST_F(DecoderTest, StatusExchangesWithProgress) {
    dec.SetCommsCommand(UploadingObject);
    // Starting from Comm_Failure shows that the final 00 sets Comm_Success.
    dec.SetCommsStatus(Comm_Failure);
    EXPECT_TRUE(Feed(Hex("FF")));
    EXPECT_EQ(dec.CommsCommand(), UploadingObject); // lone FF waits for the rest
    EXPECT_EQ(buffer, Hex("FF"));
    // FF FE 32 is a progress record (0x32 = 50), FF FE 64 gives 100, and status 00 resets the bar
    // to 0.
    Feed(Hex("FE32FFFE6400"));
    EXPECT_EQ(sink.progress, (std::vector<int>{50, 100, 0}));
    EXPECT_EQ(dec.CommsStatus(), Comm_Success);
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
    EXPECT_TRUE(sink.statuses.isEmpty());

    dec.SetCommsCommand(ErasingAll);
    Feed(Hex("00"));
    EXPECT_EQ(sink.statuses, QStringList{"Memory erased."});

    dec.SetCommsCommand(DeletingObject);
    Feed(Hex("03"));
    EXPECT_EQ(dec.CommsStatus(), Comm_Failure);
    EXPECT_EQ(sink.errors, QStringList{"Object non-existant error"});
    // One busy-off for each finished exchange: upload, erase and delete.
    EXPECT_EQ(sink.busyOff, 3);
}

TEST_F(DecoderTest, DeviceInformation) {
    dec.SetCommsCommand(FetchingDeviceInfo);
    dec.SetCommsStatus(Comm_Failure);
    // 16 bytes: 02 and 03 are the major and minor firmware version, and the memory size comes out
    // as 1048576 (0x100000).
    const QByteArray info = Hex("0203 0000000000 00100000 0000000000");
    ASSERT_EQ(info.size(), 16);
    EXPECT_TRUE(Feed(info.left(15)));
    EXPECT_EQ(dec.CommsCommand(), FetchingDeviceInfo); // waits for the 16th byte
    Feed(info.mid(15));
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
    EXPECT_EQ(dec.CommsStatus(), Comm_Success);
    EXPECT_EQ(dec.FirmwareVerMajor(), 2);
    EXPECT_EQ(dec.FirmwareVerMinor(), 3);
    EXPECT_EQ(dec.MemorySize(), 1048576);
    EXPECT_TRUE(buffer.isEmpty());
    // After the reset, -1 and 255 are the "unknown" values the getters return.
    dec.ResetDeviceInfo();
    EXPECT_EQ(dec.MemorySize(), -1);
    EXPECT_EQ(dec.FirmwareVerMajor(), 255);
}

TEST_F(DecoderTest, MemoryTestRecords) {
    struct Case {
        const char* answer;
        const char* text;
        std::vector<int> progress; // the result empties the bar for the next test
    } cases[] = {
        {"FFFE19 FFFE64 FFFF00", "All free sectors passed test", {25, 100, 0}},
        {"FFFE19 0102 00", "Test failed on sector 258", {25, 0}},
    };
    for (const auto& c : cases) {
        RecordingSink s;
        TQ9ReplyDecoder d(s);
        d.SetCommsCommand(MemoryTest);
        QByteArray b = Hex(c.answer);
        d.ProcessRawData(b);
        EXPECT_EQ(d.CommsCommand(), NoCommsCommand);
        EXPECT_EQ(s.statuses, QStringList{c.text});
        EXPECT_EQ(s.busyOff, 1);
        EXPECT_EQ(s.progress, c.progress);
    }
}

TEST_F(DecoderTest, LogHeaderAndText) {
    dec.SetCommsCommand(ReadingLogHeader);
    // 05 is the text length; the text reaches the sink only when all five bytes have arrived, as
    // one block.
    Feed(Hex("05 41"));
    EXPECT_EQ(dec.CommsCommand(), ReadingLog);
    Feed(Hex("070D0A"));
    EXPECT_TRUE(sink.logs.empty());
    Feed(Hex("42"));
    ASSERT_EQ(sink.logs.size(), 1u);
    EXPECT_EQ(sink.logs[0], Hex("41070D0A42"));
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);

    dec.SetCommsCommand(ReadingLogHeader);
    // A zero length ends the exchange at once, with no log callback.
    Feed(Hex("00"));
    EXPECT_EQ(dec.CommsCommand(), NoCommsCommand);
    EXPECT_EQ(sink.logs.size(), 1u);
}

} // namespace q9
