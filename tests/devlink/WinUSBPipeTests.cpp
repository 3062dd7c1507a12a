// Device search, the WinUSB open sequence and the pipe transfers, against
// simulated devices on a simulated bus.
#include "devlink/USBDeviceSearch.h"
#include "devlink/WinUSBPipes.h"
#include "tests/peers/SimUsbDevices.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using peers::SimUsbBus;
using peers::SimUsbDevice;

namespace {

// Real serial ports stay hidden for the fixture's life, so FindUSBDevices sees only what each test
// plugs; the destructor removes the simulated serial devices before showing real ports again.
struct SearchFixture : ::testing::Test {
    SearchFixture() { platform::SetRealSerialPortsHidden(true); }
    ~SearchFixture() override {
        platform::RemoveAllSimulatedSerialDevices();
        platform::SetRealSerialPortsHidden(false);
    }
    SimUsbBus bus;
};

// Each found device becomes "path=type", with the type as its integer, so one EXPECT_EQ checks
// paths, kinds and their order together, e.g. "/dev/pts/34=3".
QStringList Describe(const QList<TFoundUSBDevice>& found) {
    QStringList out;
    for (const TFoundUSBDevice& f : found)
        out.append(QStringLiteral("%1=%2").arg(f.Path).arg(int(f.Type)));
    return out;
}

// Stop predicate that never asks to end, so a call runs until it gets data, completes or fails.
bool Never() {
    return false;
}

} // namespace

// Serial ports come back in plug order, not request order: {TavexPNB, DorodavKey} yields
// /dev/pts/31 (DorodavKey) before /dev/pts/34 (TavexPNB). WinUSB devices come before any serial
// port.
TEST_F(SearchFixture, OrderWinUSBByKindThenSerialPortsInEnumerationOrder) {
    const QString pnd = bus.Plug(peers::MakeWinUsbDevice(TavexPND), QStringLiteral("usb:1-1"));
    const QString pnc = bus.Plug(peers::MakeWinUsbDevice(TavexPNC), QStringLiteral("usb:1-2"));
    peers::PlugUsbSerial(QStringLiteral("/dev/pts/31"), DorodavKey);
    peers::PlugUsbSerial(QStringLiteral("/dev/pts/32"), TavexPNC_legacy);
    peers::PlugUsbSerial(QStringLiteral("/dev/pts/33"), TavexAmp);
    peers::PlugUsbSerial(QStringLiteral("/dev/pts/34"), TavexPNB);

    EXPECT_EQ(Describe(FindUSBDevices({TavexPNB, DorodavKey})),
              (QStringList{QStringLiteral("/dev/pts/31=5"), QStringLiteral("/dev/pts/34=3")}));
    // pnc is listed before pnd although it was plugged second, and the legacy serial port follows
    // both.
    EXPECT_EQ(Describe(FindUSBDevices({TavexPNC, TavexPNC_legacy, TavexPND})),
              (QStringList{pnc + QStringLiteral("=7"), pnd + QStringLiteral("=11"),
                           QStringLiteral("/dev/pts/32=6")}));
    // An empty kind set finds nothing, and so does a kind with no device plugged.
    EXPECT_TRUE(FindUSBDevices({}).isEmpty());
    EXPECT_TRUE(FindUSBDevices({TavexAmp_620MV}).isEmpty());

    // Unplugged devices leave the list.
    peers::UnplugUsbSerial(QStringLiteral("/dev/pts/31"));
    // Once /dev/pts/31 is unplugged, only /dev/pts/34 is found.
    EXPECT_EQ(Describe(FindUSBDevices({TavexPNB, DorodavKey})),
              (QStringList{QStringLiteral("/dev/pts/34=3")}));
}

// Ids are upper-cased before comparing, so a lower-case id matches. Only the prefix is compared,
// so "&rev_0100" and "&MI_00" tails still match. A shorter id ("PID_07D") or another product
// matches nothing, and so does an empty id.
TEST_F(SearchFixture, HardwareIdsCompareUpperCasedOnTheirPrefix) {
    struct Case {
        const char* id;
        TCommsDeviceType type;
    };
    const TCommsDeviceTypes all{TavexAmp,        TavexPNB,       DorodavAmp, DorodavKey,
                                TavexPNC_legacy, VideoSwitch_V8, Router_Q9};
    for (const Case& c :
         {Case{"usb\\vid_1781&pid_07db&rev_0100", TavexPNB}, Case{"USB\\VID_1781&PID_07DC", TavexAmp},
          Case{"USB\\VID_0746&PID_4700&MI_00", DorodavAmp}, Case{"USB\\VID_1781&PID_07E0", Router_Q9},
          Case{"USB\\VID_1781&PID_07D", NoCommsDevice}, Case{"USB\\VID_1781&PID_0800", NoCommsDevice},
          Case{"", NoCommsDevice}})
        EXPECT_EQ(USBSerialTypeOfHardwareId(QString::fromLatin1(c.id), all), c.type) << c.id;
    // An id that matches still gives NoCommsDevice when its kind is outside the allowed set.
    EXPECT_EQ(USBSerialTypeOfHardwareId(QStringLiteral("USB\\VID_1781&PID_07DB"), {TavexAmp}), NoCommsDevice);

    // A lower-case id registered for a simulated port is also found by the full search.
    platform::AddSimulatedSerialDevice(QStringLiteral("/dev/pts/40"),
                                       QStringLiteral("usb\\vid_1781&pid_07db&rev_0100"));
    EXPECT_EQ(Describe(FindUSBDevices({TavexPNB})), (QStringList{QStringLiteral("/dev/pts/40=3")}));
}

// An empty message means the open succeeded. The two flags tell which optional pipes were found
// beside the two data pipes.
TEST(WinUSBOpen, PipeChecksAndFailureTexts) {
    SimUsbBus bus;
    using E = QList<platform::UsbEndpoint>;
    struct Case {
        const char* name;
        E endpoints;
        QString message; // empty: opens
        bool notify, command;
    };
    // Bulk IN 0x81 and bulk OUT 0x02 are each rejected with their own text. An interrupt endpoint
    // at 0x81 is skipped, not rejected, so 0x82 and 0x01 still open the device.
    const std::vector<Case> cases = {
        {"all four pipes", SimUsbDevice::StandardEndpoints(true), {}, true, true},
        {"data pipes only", SimUsbDevice::StandardEndpoints(false), {}, false, false},
        {"IN pipe 0x81", E{{0x81, platform::UsbBulk, 64}, {0x01, platform::UsbBulk, 64}},
         QStringLiteral("Error: In pipe ID incorrect"), false, false},
        {"OUT pipe 0x02", E{{0x82, platform::UsbBulk, 64}, {0x02, platform::UsbBulk, 64}},
         QStringLiteral("Error: Out pipe ID incorrect"), false, false},
        {"interrupt pipe skipped",
         E{{0x82, platform::UsbBulk, 64}, {0x81, platform::UsbInterrupt, 8}, {0x01, platform::UsbBulk, 512}},
         {},
         false,
         false},
    };
    for (const Case& c : cases) {
        auto dev =
            std::make_shared<SimUsbDevice>(0x1781, 0x0900, peers::WinUsbInterfaceGuid(TavexPND), c.endpoints);
        const TWinUSBOpenResult r = OpenWinUSBDevice(bus.Plug(dev));
        EXPECT_EQ(r.Message, c.message) << c.name;
        // A device handle is present exactly when no failure text was set.
        EXPECT_EQ(r.Device.Device != nullptr, c.message.isEmpty()) << c.name;
        EXPECT_EQ(r.Device.HasNotifyPipe, c.notify) << c.name;
        EXPECT_EQ(r.Device.HasCommandPipe, c.command) << c.name;
    }

    // A path not on the bus fails before the WinUSB step, with ENOENT kept as the code.
    TWinUSBOpenResult r = OpenWinUSBDevice(QStringLiteral("usb:7-7"));
    EXPECT_EQ(r.Message, QStringLiteral("Cannot open device usb:7-7"));
    EXPECT_EQ(r.ErrorCode, ENOENT);
    const QString path = bus.Plug(peers::MakeWinUsbDevice(TavexPND));
    // The injected EBUSY is passed through as ErrorCode, under the WinUSB open text.
    bus.FailOpen(2, EBUSY);
    r = OpenWinUSBDevice(path);
    EXPECT_EQ(r.Message, QStringLiteral("Error opening WinUSB device"));
    EXPECT_EQ(r.ErrorCode, EBUSY);
    bus.FailOpen(0, 0);
    // With the bus unavailable, LibraryMissing is set and no handle is returned.
    bus.SetAvailable(false);
    r = OpenWinUSBDevice(path);
    EXPECT_TRUE(r.LibraryMissing);
    EXPECT_EQ(r.Device.Device, nullptr);
}

TEST(WinUSBPipes, TransmitItemsControlAndBulk) {
    SimUsbBus bus;
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    TWinUSBOpenResult open = OpenWinUSBDevice(bus.Plug(dev));
    ASSERT_TRUE(open.Device.Device);
    platform::IUsbDevice& h = *open.Device.Device;
    int code = 0;

    // A control item carrying 12 bytes sends only the first 8.
    TTXItem control{usb_write_setting, 0x0102, 0x0304, QByteArray("ABCDEFGHIJKL")};
    // Only the first 8 bytes go with the vendor request; value and index pass through unchanged.
    EXPECT_TRUE(WinUSBTransmitItem(h, PipeDataOut, 64, control, Never, code));
    ASSERT_EQ(dev->VendorRequests().size(), 1);
    EXPECT_EQ(dev->VendorRequests()[0].request, usb_write_setting);
    EXPECT_EQ(dev->VendorRequests()[0].value, 0x0102);
    EXPECT_EQ(dev->VendorRequests()[0].index, 0x0304);
    EXPECT_EQ(dev->VendorRequests()[0].data, QByteArray("ABCDEFGH"));

    // 200 000 bytes go as 64 KiB chunks, each closed by a zero-length packet when it fills its packets.
    QByteArray big(200000, 0);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    // 200000 bytes split as 65536 × 3 plus 3392. Each piece, 3392 = 53 × 64 included, fills whole
    // 64-byte packets, so each is followed by a zero-length transfer.
    EXPECT_TRUE(WinUSBTransmitItem(h, PipeDataOut, 64, TTXItem{usb_no_command, 0, 0, big}, Never, code));
    EXPECT_EQ(dev->Received(PipeDataOut), big);
    EXPECT_EQ(dev->TransferSizes(PipeDataOut), (QList<int>{65536, 0, 65536, 0, 65536, 0, 3392, 0}));

    // A stalled pipe is cleared; the item ends without a report.
    dev->ClearRecords();
    // The stalled write clears the halt once and still returns true. Its 'x' bytes never reach the
    // device, so the next item's 'y' bytes arrive alone.
    dev->Stall(PipeDataOut);
    EXPECT_TRUE(WinUSBTransmitItem(h, PipeDataOut, 64, TTXItem{usb_no_command, 0, 0, QByteArray(10, 'x')},
                                   Never, code));
    EXPECT_EQ(dev->ClearHaltCount(PipeDataOut), 1);
    EXPECT_TRUE(WinUSBTransmitItem(h, PipeDataOut, 64, TTXItem{usb_no_command, 0, 0, QByteArray(10, 'y')},
                                   Never, code));
    EXPECT_EQ(dev->Received(PipeDataOut), QByteArray(10, 'y'));

    // A failing vendor request is reported.
    dev->SetControlFails(true);
    // A failing control transfer returns false and leaves EPIPE in code.
    EXPECT_FALSE(WinUSBTransmitItem(h, PipeDataOut, 64, control, Never, code));
    EXPECT_EQ(code, EPIPE);
    dev->SetControlFails(false);

    // The closing notice is a vendor request with no data.
    WinUSBSendClosing(h);
    ASSERT_FALSE(dev->VendorRequests().isEmpty());
    EXPECT_EQ(dev->VendorRequests().last().request, usb_closing);
    EXPECT_TRUE(dev->VendorRequests().last().data.isEmpty());

    // A device that takes nothing: a thread told to end stops waiting at once.
    dev->SetWritesBlocked(PipeDataOut, true);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop = true;
    });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(WinUSBTransmitItem(
        h, PipeDataOut, 64, TTXItem{usb_no_command, 0, 0, QByteArray(10, 'z')}, [&] { return stop.load(); },
        code));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

    // The device disappearing in the middle of a write is reported.
    dev->Disappear();
    // A device gone in mid-write gives false with ENODEV.
    EXPECT_FALSE(WinUSBTransmitItem(h, PipeDataOut, 64, TTXItem{usb_no_command, 0, 0, big}, Never, code));
    EXPECT_EQ(code, ENODEV);
}

TEST(WinUSBPipes, ReadBlockKeepsBytesEndsOnRequestAndReportsFailure) {
    SimUsbBus bus;
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    TWinUSBOpenResult open = OpenWinUSBDevice(bus.Plug(dev));
    ASSERT_TRUE(open.Device.Device);
    platform::IUsbDevice& h = *open.Device.Device;
    char buf[WinUSBReadBlockSize];
    int len = 0, code = 0;

    // Reads on the notify pipe time out once data has come, yet the bytes already read are kept.
    // 1500 queued bytes come back as 1024, then the remaining 476.
    dev->SetReadsTimeOutAfterData(PipeNotifyIn, true);
    dev->SendNotification(QByteArray(1500, 'n'));
    EXPECT_EQ(WinUSBReadBlock(h, PipeNotifyIn, buf, sizeof buf, len, Never, code), TWinUSBReadEnd::Data);
    EXPECT_EQ(len, 1024);
    EXPECT_EQ(WinUSBReadBlock(h, PipeNotifyIn, buf, sizeof buf, len, Never, code), TWinUSBReadEnd::Data);
    EXPECT_EQ(len, 476);

    // The data pipe stays silent, so only the predicate set after 120 ms ends the read, as
    // Terminated.
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        stop = true;
    });
    EXPECT_EQ(WinUSBReadBlock(
                  h, PipeDataIn, buf, sizeof buf, len, [&] { return stop.load(); }, code),
              TWinUSBReadEnd::Terminated);
    stopper.join();

    // A stalled IN pipe is cleared and the read still returns the "ok" sent after it.
    dev->Stall(PipeDataIn);
    dev->SendData("ok");
    EXPECT_EQ(WinUSBReadBlock(h, PipeDataIn, buf, sizeof buf, len, Never, code), TWinUSBReadEnd::Data);
    EXPECT_EQ(QByteArray(buf, len), "ok");

    dev->Disappear();
    // Reading from a vanished device gives Failed with ENODEV.
    EXPECT_EQ(WinUSBReadBlock(h, PipeDataIn, buf, sizeof buf, len, Never, code), TWinUSBReadEnd::Failed);
    EXPECT_EQ(code, ENODEV);
}

TEST(UdevRules, CoverEveryUsbSerialIdAndVendor) {
    QFile f(QStringLiteral(TAVEX_SOURCE_DIR "/packaging/udev/70-tavex-usb.rules"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // True when some line not starting with '#' contains every given part.
    const auto has = [&](const QStringList& parts) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
            return !l.startsWith(QLatin1Char('#')) &&
                   std::all_of(parts.cbegin(), parts.cend(), [&](const QString& p) { return l.contains(p); });
        });
    };
    for (int t = 0; t < CommsDeviceTypeCount; ++t)
        for (const QString& prefix : USBHardwareIdPrefixes(TCommsDeviceType(t))) {
            // For "USB\VID_1781&PID_07DC", characters 8–11 are "1781" and 17–20 are "07DC". They
            // are lower-cased to match the rules file.
            const QString vid = prefix.mid(8, 4).toLower(), pid = prefix.mid(17, 4).toLower();
            // Each prefix needs a tty rule that names its vendor and product and sets the
            // ModemManager ignore flag.
            EXPECT_TRUE(
                has({QStringLiteral("SUBSYSTEM==\"tty\""), QStringLiteral("ATTRS{idVendor}==\"%1\"").arg(vid),
                     QStringLiteral("ATTRS{idProduct}==\"%1\"").arg(pid),
                     QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}=\"1\"")}))
                << prefix.toStdString();
        }
    // Each vendor id needs a device rule tagged uaccess.
    for (const char* vendor : {"1781", "0746"})
        EXPECT_TRUE(has({QStringLiteral("ATTR{idVendor}==\"%1\"").arg(QLatin1String(vendor)),
                         QStringLiteral("TAG+=\"uaccess\"")}))
            << vendor;
}
