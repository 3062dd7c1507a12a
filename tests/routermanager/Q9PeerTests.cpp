// The router's request protocol against the simulated router, exchanged over
// the pseudo-terminal without the device link.
#include "routermanager/Q9Defs.h"
#include "routermanager/Q9Protocol.h"
#include "routermanager/Q9Settings.h"
#include "tests/peers/RouterPeer.h"

#include <QElapsedTimer>
#include <QStringList>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace q9 {
namespace {

// The program's side of the terminal, driven by the reply decoder.
struct Host : TQ9DecoderSink {
    // Stays -1 when open fails; the first test asserts it before use, and the destructor closes it
    // only when non-negative.
    int fd = -1;
    // The decoder reports through this Host's overrides, so its callbacks fill the recording
    // fields below.
    TQ9ReplyDecoder decoder{*this};
    // Bytes kept between reads: Drain keeps them while ProcessRawData returns true and clears them
    // when it returns false, as the link does.
    QByteArray buffer;
    // Number of non-empty reads Drain has done.
    int reads = 0;
    QStringList statuses, errors, fragments;
    QByteArray file, settings, log;
    struct Item {
        uint8_t type;
        uint16_t id;
        uint32_t size;
    };
    std::vector<Item> items;
    std::vector<bool> finished;

    explicit Host(const QString& path) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            termios t{};
            tcgetattr(fd, &t);
            // Raw mode turns off echo, line editing and byte translation, so binary frames pass
            // unchanged in both directions.
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~Host() override {
        if (fd >= 0) ::close(fd);
    }
    // A short write fails the test, but a fatal assertion in a void helper only returns from the
    // helper, so the caller keeps running.
    void Send(const QByteArray& b) { ASSERT_EQ(::write(fd, b.constData(), size_t(b.size())), b.size()); }
    // Sends all kConnectTokenLength bytes; the first test shows that a 16-byte prefix gets no
    // answer.
    void Connect() { Send(QByteArray(kConnectToken, kConnectTokenLength)); }
    // Reads blocks into the decoder until the exchange ends or `ms` of silence.
    bool Run(TTPCommsCommand state, const QByteArray& request, int ms = 1000) {
        // The expected exchange is set before the request goes out, so no reply byte reaches a
        // decoder that is still idle, which would discard it.
        decoder.SetCommsCommand(state);
        Send(request);
        return Drain(ms);
    }
    bool Drain(int ms = 1000) {
        // Each poll waits up to ms, so a reply that stops short returns false after that much
        // silence instead of hanging.
        while (decoder.CommsCommand() != NoCommsCommand) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            char buf[1024];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return false;
            ++reads;
            buffer += QByteArray(buf, int(n));
            if (!decoder.ProcessRawData(buffer)) buffer.clear();
        }
        return true;
    }
    // Bytes that arrive within `ms` (for silence checks).
    QByteArray Collect(int ms) {
        QByteArray out;
        pollfd p{fd, POLLIN, 0};
        // The loop goes on while each new read arrives within ms of the last, so a steady stream
        // keeps it reading and the first quiet gap ends it.
        while (poll(&p, 1, ms) > 0) {
            char buf[1024];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            out += QByteArray(buf, int(n));
        }
        return out;
    }

    // The validity flag is dropped; these tests check only type, id and size.
    void AddObjectItem(uint8_t t, uint16_t i, uint32_t s, bool) override { items.push_back({t, i, s}); }
    void AppendFragmentLine(const QString& l) override { fragments << l; }
    void ReportStatus(const QString& t) override { statuses << t; }
    void ShowRouterError(const QString& t) override { errors << t; }
    void SetBusyCursor(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgress(int) override {}
    // Always reports success, so downloads here never fail because of the file.
    bool WriteDownloadData(const QByteArray& d) override {
        file += d;
        return true;
    }
    void DownloadFinished(bool ok) override { finished.push_back(ok); }
    void SettingsReceived(const QByteArray& o) override { settings = o; }
    void LogTextReceived(const QByteArray& t) override { log += t; }
};

} // namespace

// Without the full connect token the router neither answers nor counts requests; after the token,
// the same system-info request completes with firmware major 2 and 0x200000 bytes of memory.
TEST(Q9Peer, NothingIsAnsweredBeforeTheToken) {
    peers::RouterPeer peer;
    Host host(peer.DevicePath());
    ASSERT_GE(host.fd, 0);
    host.Send(BuildRequest(usb_fetch_system_info));
    EXPECT_TRUE(host.Collect(150).isEmpty());
    // 0x07 is the command byte of the system-info frame ("123407" in the frame tests).
    EXPECT_EQ(peer.RequestCount(0x07), 0);
    host.Send(QByteArray(kConnectToken, 16)); // half a token is no token
    EXPECT_TRUE(host.Collect(50).isEmpty());
    EXPECT_FALSE(peer.Ready());
    host.Connect();
    EXPECT_TRUE(host.Run(FetchingDeviceInfo, BuildRequest(usb_fetch_system_info)));
    EXPECT_EQ(host.decoder.FirmwareVerMajor(), 2);
    EXPECT_EQ(host.decoder.MemorySize(), 0x200000);
    EXPECT_GE(peer.TokensSeen(), 1);
}

TEST(Q9Peer, UploadListDownloadDeleteRoundTrip) {
    peers::RouterPeer peer;
    Host host(peer.DevicePath());
    host.Connect();
    QByteArray object;
    for (int i = 0; i < 300; ++i)
        object.append(char(i * 7));
    ASSERT_TRUE(host.Run(UploadingObject, BuildUploadHeader(0x1234, 7, object) + object));
    EXPECT_EQ(host.decoder.CommsStatus(), Comm_Success);
    ASSERT_TRUE(peer.Object(0x1234));
    EXPECT_EQ(peer.Object(0x1234)->data, object);

    ASSERT_TRUE(host.Run(EnumeratingObjects, BuildRequest(usb_enumerate_objects)));
    ASSERT_EQ(host.items.size(), 1u);
    EXPECT_EQ(host.items[0].id, 0x1234);
    EXPECT_EQ(host.items[0].type, 7);
    EXPECT_EQ(host.items[0].size, 300u);

    ASSERT_TRUE(host.Run(DownloadObject_status, BuildDownloadRequest(0x1234)));
    EXPECT_EQ(host.finished, std::vector<bool>{true});
    EXPECT_EQ(host.file, object);

    ASSERT_TRUE(host.Run(DeletingObject, BuildDeleteRequest(0x1234)));
    EXPECT_EQ(host.decoder.CommsStatus(), Comm_Success);
    EXPECT_FALSE(peer.Object(0x1234));
    // A second delete of the same id gets status 3, which RouterStatusText turns into the message
    // checked below.
    ASSERT_TRUE(host.Run(DeletingObject, BuildDeleteRequest(0x1234)));
    EXPECT_EQ(host.errors, QStringList{"Object non-existant error"});

    // A damaged upload (wrong checksum) is refused by the router.
    QByteArray bad = BuildUploadHeader(0x0001, 7, object);
    // Index 9 is the checksum, the last byte of the 10-byte header: 2 sync bytes, command, 2 id
    // bytes, type, 3 length bytes, checksum.
    bad[9] = char(bad[9] + 1);
    ASSERT_TRUE(host.Run(UploadingObject, bad + object));
    EXPECT_EQ(host.decoder.CommsStatus(), Comm_Failure);
    EXPECT_FALSE(peer.Object(0x0001));
}

TEST(Q9Peer, SplitAnswersAreDecodedWhole) {
    peers::RouterPeer peer;
    peer.SetSplitAnswers(3, 10);
    peer.PutObject(0xFF01, 10, QByteArray(40, 'x'));
    // 0xFF00 is the id the settings download request carries ("123402 00FF"), so the settings
    // download below returns these 20 bytes.
    peer.PutObject(0xFF00, 3, QByteArray(20, 'y'), false);
    Host host(peer.DevicePath());
    host.Connect();
    const int chunksBefore = peer.ChunksWritten();
    ASSERT_TRUE(host.Run(EnumeratingObjects, BuildRequest(usb_enumerate_objects)));
    EXPECT_EQ(host.items.size(), 2u);
    // The answer went out in pieces; how many reads the host needed depends on timing.
    EXPECT_GT(peer.ChunksWritten() - chunksBefore, 3);
    ASSERT_TRUE(host.Run(EnumeratingFragments, BuildRequest(usb_enumerate_fragments)));
    EXPECT_EQ(host.fragments.size(), 2);
    EXPECT_EQ(host.statuses.last(), "Fragment listing has been copied to the clipboard");
    ASSERT_TRUE(host.Run(DownloadSettings_status, BuildDownloadRequest(kSettingsObjectID)));
    EXPECT_EQ(host.settings, QByteArray(20, 'y'));
    ASSERT_TRUE(host.Run(MemoryTest, BuildRequest(usb_memory_test)));
    EXPECT_EQ(host.statuses.last(), "All free sectors passed test");
    // A bulk erase removes every stored object, including the settings object.
    ASSERT_TRUE(host.Run(ErasingAll, BuildBulkEraseRequest()));
    EXPECT_EQ(host.statuses.last(), "Memory erased.");
    EXPECT_TRUE(peer.Objects().empty());
}

TEST(Q9Peer, LogAndLoggingOptions) {
    peers::RouterPeer peer;
    Host host(peer.DevicePath());
    host.Connect();
    ASSERT_TRUE(host.Run(ReadingLogHeader, BuildRequest(usb_read_log)));
    // The router sends a zero length, so no log text reaches the sink.
    EXPECT_TRUE(host.log.isEmpty()); // nothing to report: length 0
    host.Send(BuildLogControlRequest(LogEnableComms));
    host.Send(BuildLogControlRequest(LogMemoryUsage));
    // Both log-control requests get nothing the host waits for, so this confirms the router has
    // handled them before more log text is added.
    ASSERT_TRUE(peer.WaitForRequests(0x0E, 2));
    peer.AppendLog(QByteArray(300, 'L'));
    ASSERT_TRUE(host.Run(ReadingLogHeader, BuildRequest(usb_read_log)));
    EXPECT_TRUE(host.log.startsWith("Communications logging enabled\r\nMemory used: 0 of 2097152 bytes\r\n"));
    // The two option lines are 32 and 33 bytes, so the log holds 365 bytes. The first read returns
    // 255 and the second the other 110, giving the total checked below.
    EXPECT_EQ(host.log.size(), 255); // one read gives at most 255 bytes
    ASSERT_TRUE(host.Run(ReadingLogHeader, BuildRequest(usb_read_log)));
    EXPECT_EQ(host.log.size(), 32 + 33 + 300);
}

TEST(Q9Peer, RestartsAfterFirmwareAndNeedsTheTokenAgain) {
    peers::RouterPeer peer;
    Host host(peer.DevicePath());
    host.Connect();
    const QByteArray fw = QByteArray::fromHex("04965AA5") + QByteArray(100, 'f');
    ASSERT_TRUE(
        host.Run(UploadingObject, BuildUploadHeader(kFirmwareObjectID, kFirmwareObjectType, fw) + fw));
    EXPECT_EQ(host.decoder.CommsStatus(), Comm_Success);
    // A firmware upload restarts the router once and leaves it waiting for the token again.
    EXPECT_EQ(peer.Restarts(), 1);
    EXPECT_FALSE(peer.Ready());
    host.Send(BuildRequest(usb_fetch_system_info));
    EXPECT_TRUE(host.Collect(100).isEmpty());
    host.Connect();
    EXPECT_TRUE(host.Run(FetchingDeviceInfo, BuildRequest(usb_fetch_system_info)));

    // Settings restart the router only from firmware 2 on.
    peer.SetFirmwareVersion(1, 9);
    const QByteArray settings = BuildSettingsObject(TQ9Settings{});
    ASSERT_TRUE(host.Run(UploadingObject,
                         BuildUploadHeader(kSettingsObjectID, kSettingsObjectType, settings) + settings));
    // At firmware 1.9 a settings upload leaves the restart count at 1; at 2.0 it goes up to 2.
    EXPECT_EQ(peer.Restarts(), 1);
    peer.SetFirmwareVersion(2, 0);
    ASSERT_TRUE(host.Run(UploadingObject,
                         BuildUploadHeader(kSettingsObjectID, kSettingsObjectType, settings) + settings));
    EXPECT_EQ(peer.Restarts(), 2);
}

TEST(Q9Peer, FaultsSilenceErrorCodesAndGuard) {
    peers::RouterPeer peer;
    Host host(peer.DevicePath());
    host.Connect();
    // A reformat without the right guard bytes is refused.
    ASSERT_TRUE(host.Run(ErasingAll, BuildRequest(usb_bulk_erase, QByteArray(4, 0))));
    EXPECT_EQ(host.errors.last(), "Unknown command");
    // 0x05 is the enumerate-objects command byte; the decoder puts the error code 2 into its
    // status text.
    peer.FailNext(0x05, 2);
    ASSERT_TRUE(host.Run(EnumeratingObjects, BuildRequest(usb_enumerate_objects)));
    EXPECT_EQ(host.statuses.last(), "Error listing objects 2");
    // 0x0102 is 258, the sector number in the expected text.
    peer.SetMemoryTestFailure(0x0102);
    ASSERT_TRUE(host.Run(MemoryTest, BuildRequest(usb_memory_test)));
    EXPECT_EQ(host.statuses.last(), "Test failed on sector 258");
    // A device-info answer needs 16 bytes; after 15 the decoder keeps waiting, so Run returns
    // false after 200 ms of silence.
    peer.SetNextAnswer(0x07, QByteArray(15, 1));
    EXPECT_FALSE(
        host.Run(FetchingDeviceInfo, BuildRequest(usb_fetch_system_info), 200)); // short: never completes
    // Clearing the 15 leftover bytes keeps them from being read as the start of the next answer.
    host.buffer.clear();
    peer.SilenceAfter(0x07);
    EXPECT_FALSE(host.Run(FetchingDeviceInfo, BuildRequest(usb_fetch_system_info), 200));
    // A count of 2 shows that the silenced request still reached the router.
    EXPECT_EQ(peer.RequestCount(0x07), 2);
    host.Send(BuildRequest(usb_enumerate_objects));
    EXPECT_TRUE(host.Collect(100).isEmpty()); // stays silent
}

} // namespace q9
