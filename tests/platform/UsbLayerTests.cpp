// The USB layer against the simulated device: interface GUIDs from the
// device's descriptors or the settings table, the pipe rules, vendor
// requests, USB-serial discovery and the device monitor.
#include "devlink/USBDeviceSearch.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/Settings.h"
#include "platform/UsbDevice.h"
#include "platform/UsbSocketBackend.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/peers/SimUsbSocketServer.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <cerrno>
#include <gtest/gtest.h>

using namespace platform;
using peers::SimUsbBus;
using peers::SimUsbDevice;

namespace {

// The braced upper-case form; the listing tests expect every announced or configured GUID back in
// this form, whatever form the device or table gave.
const QString kGuid = QStringLiteral("{ABA7D289-5497-46C9-8452-DA47F96D471E}");

// Opens a device on the simulated bus; if that fails it records a test failure showing the stage
// and error code the open reported, and the result is then empty.
std::unique_ptr<IUsbDevice> OpenOnly(SimUsbBus& bus, const QString& path) {
    int stage = 0, code = 0;
    auto d = bus.Open(path, stage, code);
    EXPECT_TRUE(d) << stage << " " << code;
    return d;
}

} // namespace

TEST(UsbLayer, InterfaceGuidsFromDescriptorsOrSettingsTable) {
    SimUsbBus bus;
    auto v2 = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid.toLower());
    auto v1 = std::make_shared<SimUsbDevice>(0x1781, 0x0801,
                                             QStringLiteral("C9D99810-D54D-4506-A7C4-A7BE4B8DB164"));
    v1->SetDescriptorStyle(SimUsbDevice::Descriptors::MsOs10);
    auto none = std::make_shared<SimUsbDevice>(0x1781, 0x0802, QString());
    auto other = std::make_shared<SimUsbDevice>(0x046D, 0xC077, QString());
    bus.Plug(v2);
    bus.Plug(v1);
    bus.Plug(none);
    bus.Plug(other);
    {
        // The block closes the key before the listing reads the table; the entry is written
        // without braces and in lower case.
        TRegistryKey key(RegistryScope::LocalMachine, UsbGuidTableKey());
        key.WriteString(QStringLiteral("1781:0802"), QStringLiteral("4adeb158-e69d-4b67-83ca-0f9ab11b3a73"));
    }

    QList<UsbDeviceInfo> list;
    int code = -1;
    ASSERT_TRUE(ListUsbDevices(list, code));
    ASSERT_EQ(list.size(), 4);
    // The list follows the order the devices were plugged in, and every GUID comes back braced and
    // in upper case.
    EXPECT_EQ(list[0].interfaceGuids, QStringList{kGuid});
    EXPECT_EQ(list[1].interfaceGuids, QStringList{QStringLiteral("{C9D99810-D54D-4506-A7C4-A7BE4B8DB164}")});
    EXPECT_EQ(list[2].interfaceGuids, QStringList{QStringLiteral("{4ADEB158-E69D-4B67-83CA-0F9AB11B3A73}")});
    EXPECT_TRUE(list[3].interfaceGuids.isEmpty());
    EXPECT_EQ(list[0].vid, 0x1781);
    EXPECT_EQ(list[0].pid, 0x0800);

    // Announced GUIDs are read once per device; a second scan asks nobody.
    const int opens = bus.QueryOpens();
    ASSERT_TRUE(ListUsbDevices(list, code));
    EXPECT_EQ(bus.QueryOpens(), opens);

    // Removes the table entry so later tests do not see it.
    TRegistryKey(RegistryScope::LocalMachine, UsbGuidTableKey()).DeleteValue(QStringLiteral("1781:0802"));
}

TEST(UsbLayer, UnusableBusListsNothingAndListingFailureIsReported) {
    SimUsbBus bus;
    bus.Plug(std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid));
    QList<UsbDeviceInfo> list;
    int code = 0;
    bus.SetAvailable(false);
    // An unavailable bus is not an error: the call succeeds with an empty list.
    EXPECT_TRUE(ListUsbDevices(list, code));
    EXPECT_TRUE(list.isEmpty());
    bus.SetAvailable(true);
    bus.FailListing(EIO);
    // A failing listing returns false and hands back the errno value as the code.
    EXPECT_FALSE(ListUsbDevices(list, code));
    EXPECT_EQ(code, EIO);
}

TEST(UsbLayer, DescriptorParsersRejectDamagedInput) {
    // A well-formed set, then damaged copies: none may crash or read outside.
    SimUsbBus bus;
    auto dev = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid);
    auto h = OpenOnly(bus, bus.Plug(dev));
    QByteArray bos(64, 0), set(512, 0);
    // A standard GET_DESCRIPTOR request (type 0x80, request 6) for the BOS descriptor, whose type
    // 0x0F sits in the high byte of the value; the buffer is then cut to what actually arrived.
    UsbResult r = h->ControlTransfer(0x80, 6, 0x0F00, 0, bos.data(), 64, 100);
    ASSERT_TRUE(r.ok());
    bos.truncate(r.transferred);
    MsOs20Info info;
    ASSERT_TRUE(ParseBosForMsOs20(bos, info));
    // A device-to-host vendor request with the vendor code the BOS named, index 7 for the MS OS
    // 2.0 descriptor set, and the total length the BOS gave.
    r = h->ControlTransfer(0xC0, info.vendorCode, 0, 7, set.data(), info.totalLength, 100);
    ASSERT_TRUE(r.ok());
    set.truncate(r.transferred);
    EXPECT_EQ(ParseMsOs20DescriptorSet(set), QStringList{kGuid});

    // Every prefix of the valid set, from empty up to one byte short, must parse without a fatal
    // failure.
    for (int cut = 0; cut < set.size(); ++cut)
        EXPECT_NO_FATAL_FAILURE(ParseMsOs20DescriptorSet(set.left(cut)));
    // The same for every prefix of the BOS; the result is ignored, only that the parser returns
    // matters.
    for (int cut = 0; cut < bos.size(); ++cut) {
        MsOs20Info i2;
        ParseBosForMsOs20(bos.left(cut), i2);
    }
    QByteArray badLen = set;
    badLen[30] = char(0xFF); // registry property claiming far more than the set holds
    badLen[31] = char(0xFF);
    // A broken set yields no GUIDs at all rather than a partial list.
    EXPECT_TRUE(ParseMsOs20DescriptorSet(badLen).isEmpty());
    QByteArray zeroLen = set;
    zeroLen[10] = 0; // a descriptor of length 0 would loop forever
    zeroLen[11] = 0;
    EXPECT_TRUE(ParseMsOs20DescriptorSet(zeroLen).isEmpty());
    QByteArray ext(10, 0);
    ext[0] = 10, ext[6] = 5, ext[8] = char(0xFF); // 255 sections announced, none present
    EXPECT_TRUE(ParseMsOs10ExtendedProperties(ext).isEmpty());
    // Surrounding spaces are dropped, letters upper-cased and braces added; a GUID with a group
    // missing gives an empty string.
    EXPECT_EQ(NormaliseGuid(QStringLiteral(" aba7d289-5497-46c9-8452-da47f96d471e ")), kGuid);
    EXPECT_TRUE(NormaliseGuid(QStringLiteral("{ABA7D289-5497-46C9-8452}")).isEmpty());
}

TEST(UsbLayer, ReadPipeKeepsBytesOfTimedOutTransferAndClearsStall) {
    SimUsbBus bus;
    auto dev = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid);
    auto h = OpenOnly(bus, bus.Plug(dev));
    char buf[1024];

    // With no data pending the read times out having moved nothing.
    UsbResult r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    EXPECT_EQ(r.transferred, 0);

    dev->SetReadsTimeOutAfterData(0x82, true);
    dev->SendData("abc");
    // The device hands over three bytes and then lets the transfer time out; the status is
    // Timeout, yet transferred and the buffer hold the bytes, so callers must use them even on a
    // time-out.
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    ASSERT_EQ(r.transferred, 3);
    EXPECT_EQ(QByteArray(buf, 3), "abc");

    dev->SetReadsTimeOutAfterData(0x82, false);
    dev->Stall(0x82);
    // A stall is cleared by exactly one clear-halt and reported as a time-out, after which the
    // next read gets the data.
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout); // cleared, the caller just reads again
    EXPECT_EQ(dev->ClearHaltCount(0x82), 1);
    dev->SendData("xy");
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.transferred, 2);

    dev->FailNext(0x82, EIO);
    // An injected failure comes back as Error with its errno value in errorCode.
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Error);
    EXPECT_EQ(r.errorCode, EIO);
    dev->Disappear();
    // Once the device has gone, the open handle reports NoDevice.
    EXPECT_EQ(ReadPipe(*h, 0x82, buf, sizeof buf, 20).status, UsbStatus::NoDevice);
}

TEST(UsbLayer, WritePipeTerminatesFullPacketsAndHonoursLimits) {
    SimUsbBus bus;
    auto dev = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid);
    auto h = OpenOnly(bus, bus.Plug(dev));
    const QByteArray full(128, 'a'), part(100, 'b');

    // With a packet size of 64 the 128-byte write fills exactly two packets, so a zero-length
    // packet follows to end the transfer; the 100-byte write ends with a short packet and needs
    // none.
    EXPECT_TRUE(WritePipe(*h, 0x01, full.constData(), full.size(), 64, 1000).ok());
    EXPECT_TRUE(WritePipe(*h, 0x01, part.constData(), part.size(), 64, 1000).ok());
    EXPECT_EQ(dev->TransferSizes(0x01), (QList<int>{128, 0, 100})); // zero-length packet after 128 only
    EXPECT_EQ(dev->Received(0x01), full + part);

    // A device that takes nothing: the write ends at its limit, or at once when told to stop.
    dev->SetWritesBlocked(0x01, true);
    // With writes blocked and a 60 ms limit, the write ends as a time-out having moved nothing.
    UsbResult r = WritePipe(*h, 0x01, part.constData(), part.size(), 64, 60, {}, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    EXPECT_EQ(r.transferred, 0);
    bool stop = true;
    // The stop callback already returns true, so the write ends long before its 100000 ms limit,
    // and it still reports a time-out.
    r = WritePipe(
        *h, 0x01, part.constData(), part.size(), 64, 100000, [&] { return stop; }, 10);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    dev->SetWritesBlocked(0x01, false);

    dev->Stall(0x01);
    // Unlike a read, a stalled write reports Stall; the halt is still cleared once, so the next
    // write goes through.
    r = WritePipe(*h, 0x01, part.constData(), part.size(), 64, 1000);
    EXPECT_EQ(r.status, UsbStatus::Stall);
    EXPECT_EQ(dev->ClearHaltCount(0x01), 1);
    EXPECT_TRUE(WritePipe(*h, 0x01, part.constData(), part.size(), 64, 1000).ok());
}

TEST(UsbLayer, VendorRequestSendsAtMostEightBytes) {
    SimUsbBus bus;
    auto dev = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid);
    auto h = OpenOnly(bus, bus.Plug(dev));
    // Of the twelve bytes given, the device records only the first eight; an empty payload is sent
    // as a request without data.
    EXPECT_TRUE(VendorRequestOut(*h, 0x15, 0x1234, 0x0002, QByteArray("0123456789AB")).ok());
    EXPECT_TRUE(VendorRequestOut(*h, 0x17, 0, 0, QByteArray()).ok());
    const auto reqs = dev->VendorRequests();
    ASSERT_EQ(reqs.size(), 2);
    // 0x40 is the standard request type for host to device, vendor request, addressed to the
    // device.
    EXPECT_EQ(reqs[0].requestType, 0x40);
    EXPECT_EQ(reqs[0].request, 0x15);
    EXPECT_EQ(reqs[0].value, 0x1234);
    EXPECT_EQ(reqs[0].index, 0x0002);
    EXPECT_EQ(reqs[0].data, QByteArray("01234567"));
    EXPECT_TRUE(reqs[1].data.isEmpty());
    dev->SetControlFails(true);
    EXPECT_FALSE(VendorRequestOut(*h, 0x15, 0, 0, QByteArray()).ok());
}

TEST(UsbLayer, SimulatedSerialPortsAreListedAndMonitorReportsArrivalTwice) {
    DeviceMonitor* monitor = DeviceMonitor::Instance();
    ASSERT_NE(monitor, nullptr);
    // A short re-check delay lets the second arrival signal come well within the wait below; the
    // value is set to 1000 at the end.
    monitor->SetRecheckDelayMs(50);
    QSignalSpy spy(monitor, &DeviceMonitor::DeviceChanged);

    // The IDs are formatted as four upper-case hex digits each, whatever case the caller passes.
    EXPECT_EQ(UsbHardwareId(0x1781, 0x07db), QStringLiteral("USB\\VID_1781&PID_07DB"));
    // Hiding the real ports leaves only the simulated one, so the counts below do not depend on
    // the machine.
    SetRealSerialPortsHidden(true);
    AddSimulatedSerialDevice(QStringLiteral("/dev/pts/77"), UsbHardwareId(0x1781, 0x07DB));
    const auto ports = ListUsbSerialPorts();
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].portName, QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(ports[0].hardwareId, QStringLiteral("USB\\VID_1781&PID_07DB"));
    EXPECT_EQ(ListSerialPortNames(), QStringList{QStringLiteral("/dev/pts/77")});

    // The arrival comes at once and once more after the re-check delay.
    ASSERT_TRUE(testsupport::WaitFor([&] { return spy.count() >= 2; }, 3000));
    RemoveSimulatedSerialDevice(QStringLiteral("/dev/pts/77"));
    // The removal gives one more signal, the third in all.
    ASSERT_TRUE(testsupport::WaitFor([&] { return spy.count() >= 3; }, 3000));
    EXPECT_TRUE(ListUsbSerialPorts().isEmpty());
    SetRealSerialPortsHidden(false);
    monitor->SetRecheckDelayMs(1000);
}

// Each name maps to a normalised hardware ID, or to an empty string when refused: a VID:PID pair
// may carry spaces and short numbers are padded to four digits, a hardware ID is upper-cased and
// loses a REV suffix, and numbers of the wrong length, a lone VID, an empty name or a device path
// are refused.
TEST(UsbLayer, HardwareIdsOfConfiguredPorts) {
    const struct {
        const char* name;
        const char* id; // empty: refused
    } cases[] = {
        {"1781:07DB", "USB\\VID_1781&PID_07DB"},
        {" 746 : 4737 ", "USB\\VID_0746&PID_4737"},
        {"USB\\VID_1781&PID_07da", "USB\\VID_1781&PID_07DA"},
        {"USB\\VID_1781&PID_07DB&REV_0100", "USB\\VID_1781&PID_07DB"},
        {"1781:107DB", ""},
        {"1781", ""},
        {"", ""},
        {"/dev/ttyS0", ""},
        {"USB\\VID_17&PID_07DB", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseConfiguredHardwareId(QString::fromLatin1(c.name)), QString::fromLatin1(c.id)) << c.name;
}

TEST(UsbLayer, PortsNamedInUsbConfAreListedAndMissingOnesNotedOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bus = dir.filePath(QStringLiteral("bus"));     // stands for a pseudo-terminal
    const QString plain = dir.filePath(QStringLiteral("ttyS0")); // a plain RS-232 port
    // Never created, so it is configured but absent.
    const QString missing = dir.filePath(QStringLiteral("gone"));
    // Exists as a file but is named under a key that is no hardware ID.
    const QString bad = dir.filePath(QStringLiteral("bad"));
    for (const QString& f : {bus, plain, bad}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The user's file as a person writes it, the machine-wide one as Qt
    // writes it; a path named in both scopes is the user's.
    const QString userFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavex"), QStringLiteral("USB"))
            .fileName();
    QDir().mkpath(QFileInfo(userFile).path());
    {
        QFile f(userFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Keys appear both as a person types them and with the colon percent-encoded as %3A, the
        // way QSettings stores it; one value names two paths separated by a comma.
        f.write("[InterfaceGUIDs]\n1781%3A0802={4ADEB158-E69D-4B67-83CA-0F9AB11B3A73}\n[SerialPorts]\n1781:07DB=" +
                bus.toUtf8() + "\n1781%3A07DA=" + missing.toUtf8() + ", /nowhere/x\nkeypad=" + bad.toUtf8() + "\n");
    }
    {
        TRegistryKey machine(RegistryScope::LocalMachine, SerialPortTableKey());
        // The machine table also names bus, for another ID; the expected list below holds bus only
        // for the user's ID.
        machine.WriteString(QStringLiteral("0746:4737"), plain);
        machine.WriteString(QStringLiteral("1781:07E0"), bus);
    }
    QStringList debug;
    SetDebugSink([&](const QString& line) { debug.append(line); });
    SetRealSerialPortsHidden(true);
    ClearDeviceNotes();

    QStringList refused;
    // Returns every configured path, existing or not, the user's entries before the machine's, and
    // puts the keys that are no hardware ID into refused.
    const QList<UsbSerialPort> configured = ConfiguredSerialPorts(&refused);
    QStringList names;
    for (const UsbSerialPort& p : configured)
        names.append(p.portName + QLatin1Char('=') + p.hardwareId);
    EXPECT_EQ(names, (QStringList{missing + QStringLiteral("=USB\\VID_1781&PID_07DA"),
                                  QStringLiteral("/nowhere/x=USB\\VID_1781&PID_07DA"),
                                  bus + QStringLiteral("=USB\\VID_1781&PID_07DB"),
                                  plain + QStringLiteral("=USB\\VID_0746&PID_4737")}));
    EXPECT_EQ(refused, QStringList{QStringLiteral("keypad")});

    // The listing keeps only paths that exist, so the missing path, /nowhere/x and the refused key
    // drop out; two rounds show the result is stable.
    for (int round = 0; round < 2; ++round) {
        const QList<UsbSerialPort> ports = ListUsbSerialPorts();
        ASSERT_EQ(ports.size(), 2);
        EXPECT_EQ(ports[0].portName, bus);
        EXPECT_EQ(ports[0].hardwareId, UsbHardwareId(0x1781, 0x07DB));
        EXPECT_EQ(ports[1].portName, plain);
        EXPECT_EQ(ports[1].hardwareId, UsbHardwareId(0x0746, 0x4737));
        EXPECT_EQ(ListSerialPortNames(), (QStringList{bus, plain}));
    }
    // The device search takes them as it takes recognised adapters.
    TCommsDeviceTypes types;
    types.Include(TavexPNB);
    types.Include(DorodavKey);
    // Two types are searched; the two ports come back in listing order, bus first and taken as the
    // first type.
    const QList<TFoundUSBDevice> found = FindUSBDevices(types);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].Path, bus);
    EXPECT_EQ(found[0].Type, TavexPNB);
    EXPECT_EQ(found[1].Type, DorodavKey);

    // One line for each skipped port, however often the ports are listed.
    const QStringList notes = DeviceNotes();
    // Three notes: the missing path, /nowhere/x and the refused key; the debug sink has received
    // exactly the same lines.
    ASSERT_EQ(notes.size(), 3) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notes[0], QStringLiteral("USB.conf [SerialPorts]: %1 is skipped: it does not exist").arg(missing));
    EXPECT_TRUE(notes[1].contains(QLatin1String("/nowhere/x")) && notes[1].contains(QLatin1String("does not exist")));
    EXPECT_EQ(notes[2], QStringLiteral("USB.conf [SerialPorts]: keypad is skipped: it is no hardware id"));
    EXPECT_EQ(debug, notes);

    // A port that comes is listed; when it goes again it is noted again.
    {
        QFile file(missing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The created path is listed now, and once it goes again a fourth note is added even though it
    // was noted before.
    EXPECT_EQ(ListUsbSerialPorts().size(), 3);
    QFile::remove(missing);
    EXPECT_EQ(ListUsbSerialPorts().size(), 2);
    EXPECT_EQ(DeviceNotes().size(), 4);

    // Resets the global state this test changed and removes the machine table's SerialPorts key.
    SetDebugSink({});
    SetRealSerialPortsHidden(false);
    ClearDeviceNotes();
    QFile::remove(userFile);
    TRegistryKey(RegistryScope::LocalMachine, QStringLiteral("\\SOFTWARE\\Tavex\\USB")).DeleteKey(QStringLiteral("SerialPorts"));
}

// One terminal named for two devices, as the lines of two simulators appended
// one after the other leave it: each program's search finds it for its own
// device, and the device log says once that it is named twice.
TEST(UsbLayer, APortNamedForSeveralIdsIsListedForEachAndNotedOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pty = dir.filePath(QStringLiteral("pts1"));
    {
        QFile file(pty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString userFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavex"), QStringLiteral("USB"))
            .fileName();
    QDir().mkpath(QFileInfo(userFile).path());
    QStringList debug;
    SetDebugSink([&](const QString& line) { debug.append(line); });
    SetRealSerialPortsHidden(true);
    // Restores the shared state even when an assertion leaves the test early.
    const auto restore = qScopeGuard([&] {
        SetDebugSink({});
        SetRealSerialPortsHidden(false);
        ClearDeviceNotes();
        QFile::remove(userFile);
    });
    const QString keypadId = UsbHardwareId(0x1781, 0x07DB), routerId = UsbHardwareId(0x1781, 0x07E0);

    const struct {
        const char* what;
        QByteArray conf; // "%1" stands for the terminal
        QStringList ids; // what the terminal is listed for, in order
        QString note;    // the one device-log line, or none
    } cases[] = {
        {"the router's line alone", "[SerialPorts]\n1781:07E0=%1\n", {routerId}, {}},
        {"the same id twice in one value", "[SerialPorts]\n1781:07E0=%1,%1\n", {routerId}, {}},
        {"the keypad interface's line, then the router's",
         "[SerialPorts]\n1781:07DB=%1\n[SerialPorts]\n1781:07E0=%1\n",
         {keypadId, routerId},
         QStringLiteral("USB.conf [SerialPorts]: %1 is named twice: it is listed for each of 1781:07DB, 1781:07E0")
             .arg(pty)},
        {"three ids", "[SerialPorts]\n1781:07DA=%1\n1781:07DB=%1\n1781:07E0=%1\n",
         {UsbHardwareId(0x1781, 0x07DA), keypadId, routerId},
         QStringLiteral(
             "USB.conf [SerialPorts]: %1 is named 3 times: it is listed for each of 1781:07DA, 1781:07DB, 1781:07E0")
             .arg(pty)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Notes and debug lines are cleared so each case is checked against its own note.
        ClearDeviceNotes();
        debug.clear();
        {
            QFile f(userFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // QString::arg fills every %1, so a value naming the terminal twice gets it twice.
            f.write(QString::fromUtf8(c.conf).arg(pty).toUtf8());
        }
        QStringList listed;
        // The terminal is listed once per ID, in key order; the same ID twice in one value gives
        // one entry and no note.
        for (const UsbSerialPort& p : ConfiguredSerialPorts())
            listed.append(p.portName + QLatin1Char('=') + p.hardwareId);
        QStringList expected;
        for (const QString& id : c.ids)
            expected.append(pty + QLatin1Char('=') + id);
        EXPECT_EQ(listed, expected);

        // Two rounds: the result stays the same and the note is not written again.
        for (int round = 0; round < 2; ++round) {
            QStringList ids;
            for (const UsbSerialPort& p : ListUsbSerialPorts()) {
                EXPECT_EQ(p.portName, pty);
                ids.append(p.hardwareId);
            }
            EXPECT_EQ(ids, c.ids);
            EXPECT_EQ(ListSerialPortNames(), QStringList{pty});
        }
        // Each program's search finds the terminal for the device it looks for.
        TCommsDeviceTypes router;
        router.Include(Router_Q9);
        const QList<TFoundUSBDevice> found = FindUSBDevices(router);
        // Every case names the terminal for the router's ID, so this search finds exactly one port
        // each time.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].Path, pty);
        EXPECT_EQ(found[0].Type, Router_Q9);
        TCommsDeviceTypes keypads;
        keypads.Include(TavexPNB);
        // The keypad search finds the terminal only in cases that name the keypad's ID.
        EXPECT_EQ(FindUSBDevices(keypads).size(), c.ids.contains(keypadId) ? 1 : 0);

        // One line, however often the ports are listed.
        const QStringList expectedNotes = c.note.isEmpty() ? QStringList{} : QStringList{c.note};
        EXPECT_EQ(DeviceNotes(), expectedNotes);
        EXPECT_EQ(debug, expectedNotes);
    }
}

// The socket backend carries every call of the USB interface to a bus in
// another process (here: the same one, through a real socket) unchanged.
TEST(UsbLayer, SocketBackendCarriesTheInterfaceCalls) {
    // Unix-domain socket addresses have a small length limit, hence the runtime directory.
    const QString path = testsupport::RuntimeDir() + QStringLiteral("/usb"); // a short socket path
    SimUsbBus bus;
    peers::SimUsbSocketServer server(bus);
    SocketUsbBackend client(path);
    QString reason;
    EXPECT_FALSE(client.Available(&reason)); // nobody listens yet
    EXPECT_TRUE(reason.contains(path));
    ASSERT_TRUE(server.Listen(path));
    EXPECT_FALSE(peers::SimUsbSocketServer(bus).Listen(path)); // one server per socket
    EXPECT_TRUE(client.Available());

    auto dev = std::make_shared<SimUsbDevice>(0x1781, 0x0800, kGuid);
    auto other = std::make_shared<SimUsbDevice>(0x1781, 0x0801, QStringLiteral("C9D99810-D54D-4506-A7C4-A7BE4B8DB164"));
    other->SetDescriptorStyle(SimUsbDevice::Descriptors::MsOs10);
    const QString devPath = bus.Plug(dev);
    bus.Plug(other);

    // Listing with the GUIDs the devices announce (control transfers device to host).
    IUsbBackend* previous = SetUsbBackend(&client);
    ClearUsbGuidCache();
    QList<UsbDeviceInfo> list;
    int code = 0;
    ASSERT_TRUE(ListUsbDevices(list, code));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].path, devPath);
    EXPECT_EQ(list[0].pid, 0x0800);
    EXPECT_EQ(list[0].interfaceGuids, QStringList{kGuid});
    EXPECT_EQ(list[1].interfaceGuids, QStringList{QStringLiteral("{C9D99810-D54D-4506-A7C4-A7BE4B8DB164}")});
    SetUsbBackend(previous);
    ClearUsbGuidCache();

    int stage = -1;
    // An unknown path fails at stage 1 with ENOENT; FailOpen injects a failure at stage 2 with
    // EBUSY, FailOpen(0, 0) removes it again, and a good open reports stage 0.
    EXPECT_EQ(client.Open(QStringLiteral("usb:nowhere"), stage, code), nullptr);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(code, ENOENT);
    bus.FailOpen(2, EBUSY);
    EXPECT_EQ(client.Open(devPath, stage, code), nullptr);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(code, EBUSY);
    bus.FailOpen(0, 0);
    auto h = client.Open(devPath, stage, code);
    ASSERT_TRUE(h);
    EXPECT_EQ(stage, 0);
    // The open reached the simulated device exactly once.
    EXPECT_EQ(dev->OpenCount(), 1);
    QList<UsbEndpoint> eps;
    ASSERT_TRUE(h->QueryEndpoints(eps, code));
    ASSERT_EQ(eps.size(), 4);
    EXPECT_EQ(eps[0].address, 0x82);
    EXPECT_EQ(eps[0].type, UsbBulk);
    EXPECT_EQ(eps[0].maxPacketSize, 64);

    // Vendor requests with their data; writes with their packet rule.
    ASSERT_TRUE(VendorRequestOut(*h, 0x07, 0x1234, 0x0005, QByteArray("\x01\x02\x03", 3)).ok());
    // Waits for the device side to have recorded the request before reading it back.
    ASSERT_TRUE(dev->WaitForVendorRequests(1, 5000));
    const peers::SimVendorRequest req = dev->VendorRequests().value(0);
    EXPECT_EQ(req.request, 0x07);
    EXPECT_EQ(req.value, 0x1234);
    EXPECT_EQ(req.index, 5);
    EXPECT_EQ(req.data, QByteArray("\x01\x02\x03", 3));
    const QByteArray block(128, 'b');
    UsbResult r = WritePipe(*h, 0x01, block.constData(), int(block.size()), 64, 5000);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.transferred, 128);
    EXPECT_EQ(dev->Received(0x01), block);
    // The zero-length packet after the full 128 bytes crosses the socket as a transfer of its own.
    EXPECT_EQ(dev->TransferSizes(0x01), (QList<int>{128, 0}));

    // Reads: a time-out that moved nothing, the bytes of a cut transfer, a
    // stall cleared through the socket, an error code as it was.
    char buf[256];
    // The same read rules as on the local bus, now through the socket.
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    EXPECT_EQ(r.transferred, 0);
    dev->SetReadsTimeOutAfterData(0x82, true);
    dev->SendData("abc");
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    ASSERT_EQ(r.transferred, 3);
    EXPECT_EQ(QByteArray(buf, 3), "abc");
    dev->SetReadsTimeOutAfterData(0x82, false);
    dev->Stall(0x82);
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Timeout);
    EXPECT_EQ(dev->ClearHaltCount(0x82), 1);
    dev->FailNext(0x82, EIO);
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::Error);
    EXPECT_EQ(r.errorCode, EIO);

    // A read waiting on one pipe does not hold up the other pipes.
    std::atomic<bool> readDone{false};
    // Reads on 0x83 with a 2 s limit while the main thread writes to 0x04; the write and its check
    // must finish while the read is still waiting, and only then are the two bytes sent that let
    // it end.
    std::thread reader([&] {
        char in[64];
        const UsbResult rr = h->BulkRead(0x83, in, sizeof in, 2000);
        // Atomic because it is written on the reader thread and read after the join.
        readDone = rr.ok() && rr.transferred == 2;
    });
    EXPECT_TRUE(h->BulkWrite(0x04, "go", 2, 1000).ok());
    EXPECT_EQ(dev->Received(0x04), QByteArray("go"));
    dev->SendNotification("nn");
    reader.join();
    EXPECT_TRUE(readDone);

    // Arrivals and removals reach the watcher.
    std::mutex eventsMutex;
    QList<bool> events;
    // The callback runs on the watch's own thread, hence the mutex around the list.
    client.StartWatch([&](bool arrived) {
        std::lock_guard lock(eventsMutex);
        events.append(arrived);
    });
    // The watch's thread must not outlive the list it fills, whatever fails.
    const auto stopWatch = qScopeGuard([&] { client.StopWatch(); });
    auto eventCount = [&] {
        std::lock_guard lock(eventsMutex);
        return events.size();
    };
    // The first event, an arrival, comes when the watch connects; unplugging and plugging back
    // then give a removal and an arrival.
    ASSERT_TRUE(testsupport::WaitFor([&] { return eventCount() >= 1; }, 5000)); // connected
    bus.Unplug(other);
    ASSERT_TRUE(testsupport::WaitFor([&] { return eventCount() >= 2; }, 5000));
    bus.Plug(other);
    ASSERT_TRUE(testsupport::WaitFor([&] { return eventCount() >= 3; }, 5000));
    {
        std::lock_guard lock(eventsMutex);
        EXPECT_EQ(events, (QList<bool>{true, false, true}));
    }

    // A device that has gone says so; the handle is closed with the client's.
    dev->Disappear();
    r = ReadPipe(*h, 0x82, buf, sizeof buf, 20);
    EXPECT_EQ(r.status, UsbStatus::NoDevice);
    // The server still holds the handle after the device has gone; only resetting the client's
    // handle closes it there.
    EXPECT_EQ(server.OpenHandles(), 1);
    h.reset();
    EXPECT_TRUE(testsupport::WaitFor([&] { return server.OpenHandles() == 0; }, 5000));

    // The server going is a removal, and every call then fails.
    auto third = std::make_shared<SimUsbDevice>(0x1781, 0x0802, kGuid);
    auto h2 = client.Open(bus.Plug(third), stage, code);
    ASSERT_TRUE(h2);
    // Closing the server must show up as a removal, the last event in the list.
    server.Close();
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            std::lock_guard lock(eventsMutex);
            return !events.isEmpty() && !events.last();
        },
        5000));
    client.StopWatch();
    // With the server gone, an open handle, the availability check and the device listing all
    // fail.
    EXPECT_EQ(h2->BulkWrite(0x01, "x", 1, 100).status, UsbStatus::NoDevice);
    EXPECT_FALSE(client.Available());
    QList<UsbDeviceId> ids;
    EXPECT_FALSE(client.ListDevices(ids, code));
}

TEST(UsbLayer, LibUsbBackendAnswersWithoutDevices) {
    // On a machine without a USB bus the backend says so and lists nothing.
    IUsbBackend& real = LibUsbBackend();
    QList<UsbDeviceId> ids;
    int code = 0;
    // Either branch is accepted: with a usable bus the listing succeeds, without one it fails.
    if (real.Available()) {
        EXPECT_TRUE(real.ListDevices(ids, code));
    } else {
        EXPECT_FALSE(real.ListDevices(ids, code));
    }
    int stage = 0;
    // A made-up path fails at stage 1 whether or not a bus is there.
    EXPECT_EQ(real.Open(QStringLiteral("usb:250-9.9.9"), stage, code), nullptr);
    EXPECT_EQ(stage, 1);
}
