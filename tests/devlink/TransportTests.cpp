// The serial and TCP transports driven against the simulated amplifier: a
// pseudo-terminal for the serial port, loopback TCP for the network link.
#include "devlink/CommThreads.h"
#include "devlink/SerialTransport.h"
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "devlink/TcpTransport.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/devlink/MemoryTransport.h"
#include "tests/peers/SimAmplifier.h"
#include "tests/peers/SimAmplifierWire.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SerialPortGroup.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using devlinktest::RecordingForm;
using testsupport::WaitFor;

namespace {

// A bus form that is a widget, as the programs' forms are.
class WidgetForm : public QWidget, public RecordingForm {
public:
    WidgetForm() = default;
    explicit WidgetForm(TTavexBusComms* link) : RecordingForm(link) {}
};

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

class Transports : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDebugSink([this](const QString& s) {
            std::lock_guard lock(mTraceMutex);
            mTrace.push_back(s);
        });
    }
    void TearDown() override {
        owner.reset();
        TComTXEventHandler::SetWriteObserver({});
        TTcpTransport::SetPort(17037);
        TTcpTransport::SetReconnectDelayMs(1000);
        platform::SetSleepHook({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetDebugSink({});
    }
    std::vector<QString> Trace() {
        std::lock_guard lock(mTraceMutex);
        return mTrace;
    }
    int TraceCount(const QString& part) {
        int n = 0;
        for (const auto& t : Trace())
            n += t.contains(part);
        return n;
    }
    TTavexBusComms* OpenPtyLink() {
        EXPECT_TRUE(peer.OpenPty());
        owner = std::make_unique<WidgetForm>();
        auto* link = new TTavexBusComms(peer.PtyPath(), owner.get());
        EXPECT_TRUE(link->GetConnected());
        return link;
    }
    // A link for `owner` to the listed keypad interfaces; its error texts go to `errors`.
    TTavexBusComms* OpenKeypadInterfaceLink(std::vector<QString>& errors) {
        owner = std::make_unique<WidgetForm>();
        auto* link = new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), owner.get());
        link->SetOnError([&errors](const QString& msg, bool& handled) {
            errors.push_back(msg);
            handled = true;
        });
        return link;
    }
    TTavexBusComms* OpenTcpLink() {
        EXPECT_TRUE(peer.ListenTcp(0));
        TTcpTransport::SetPort(peer.TcpPort());
        owner = std::make_unique<WidgetForm>();
        return new TTavexBusComms(EthernetInterface, TCommsDeviceTypes{TavexAmp_620MV}, "127.0.0.1",
                                  owner.get());
    }

    peers::SimAmplifierWire peer;
    platform::RecordingAnswerer boxes;
    std::unique_ptr<WidgetForm> owner;
    std::mutex mTraceMutex;
    std::vector<QString> mTrace;
};

TEST_F(Transports, SerialLineEchoAndReplyOnTheGuiThread) {
    auto* link = OpenPtyLink();
    EXPECT_EQ(link->mConnectedCommsInterface, RS232Interface);
    EXPECT_GE(TraceCount("Created TComRXEventHandle thread."), 1);
    EXPECT_GE(TraceCount("Created TComTXEventHandler thread."), 1);

    QThread* gui = QThread::currentThread();
    bool offThread = false;
    owner->onCommand = [&](const TCommandPacket&) { offThread |= QThread::currentThread() != gui; };

    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    ASSERT_TRUE(peer.WaitForLines(1));
    EXPECT_EQ(peer.ReceivedBytes(), QByteArray("020101\r\n"));
    EXPECT_TRUE(link->WaitUntilEchoReceived(3000));
    ASSERT_TRUE(WaitFor([&] { return owner->packets.size() == 1; }));
    EXPECT_TRUE(owner->echoes[0]);

    // The device-information request: our echo, then the amplifier's reply, even
    // with garbage before it and the reply split across writes.
    peer.SetSplitReplies(true);
    peer.SendRaw(QByteArray("\x01\x7f\xfe noise\r\n", 11));
    link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
    ASSERT_TRUE(WaitFor([&] { return owner->packets.size() == 3; }));
    EXPECT_EQ(owner->packets[1].Cmd, 0x14);
    EXPECT_TRUE(owner->echoes[1]);
    EXPECT_EQ(owner->packets[2].Cmd, 0x94);
    EXPECT_EQ(owner->packets[2].Zone, 0xFF);
    EXPECT_EQ(owner->packets[2].GetDataBytes(), QByteArray::fromHex("0001200301"));
    EXPECT_FALSE(owner->echoes[2]);
    EXPECT_FALSE(offThread);
}

TEST_F(Transports, SerialPortSettingsByInterface) {
    auto* link = OpenPtyLink();
    auto* serial = dynamic_cast<TSerialTransport*>(link->Transport());
    ASSERT_NE(serial, nullptr);
    termios tio{};
    ASSERT_EQ(tcgetattr(serial->Fd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_TRUE(tio.c_iflag & IXOFF);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    owner.reset();

    // A USB-serial keypad on the same port: no flow control.
    const QString path = peer.PtyPath();
    TTavexBusComms::SetUSBDeviceSearch([path](const TCommsDeviceTypes&) {
        return TUSBDeviceList{{path, TavexPNB}};
    });
    owner = std::make_unique<WidgetForm>();
    auto* usb = new TTavexBusComms(TCommsDeviceTypes{TavexPNB}, owner.get());
    TTavexBusComms::SetUSBDeviceSearch({});
    ASSERT_TRUE(usb->GetConnected());
    EXPECT_EQ(usb->mConnectedCommsInterface, USBInterface);
    EXPECT_EQ(usb->mConnectedDeviceType, TavexPNB);
    serial = dynamic_cast<TSerialTransport*>(usb->Transport());
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(tcgetattr(serial->Fd(), &tio), 0);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
}

TEST_F(Transports, LargeRawItemInChunksAndUsbCommandsDropped) {
    std::mutex m;
    std::vector<qsizetype> writes;
    TComTXEventHandler::SetWriteObserver([&](qsizetype n) {
        std::lock_guard lock(m);
        writes.push_back(n);
    });
    peer.SetEcho(false);
    auto* link = OpenPtyLink();

    // A vendor request has no meaning on a serial port: dropped, the next item goes.
    link->Send(TTXItem{usb_send_object, 1, 2, "REQUEST"});
    QByteArray payload(200000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char('A' + i % 26);
    link->SendRaw(payload);
    ASSERT_TRUE(peer.WaitForBytes(payload.size(), 10000));
    EXPECT_EQ(peer.ReceivedBytes(), payload);

    std::lock_guard lock(m);
    ASSERT_FALSE(writes.empty());
    for (qsizetype n : writes)
        EXPECT_LE(n, 65536);
    EXPECT_EQ(writes.front(), 65536);
    EXPECT_TRUE(WaitFor([&] { return !link->Sending(); }));
}

TEST_F(Transports, MissingPortReportsThroughOnError) {
    owner = std::make_unique<WidgetForm>();
    auto* link = new TTavexBusComms(QString(), owner.get());
    std::vector<QString> errors;
    link->SetOnError([&](const QString& msg, bool& handled) {
        errors.push_back(msg);
        handled = true;
    });
    EXPECT_FALSE(link->SetDevicePath("/dev/tavex-no-such-port", true));
    EXPECT_FALSE(link->SetDevicePath("ttyTAVEXNONE", true));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Cannot open port /dev/tavex-no-such-port\r\n\r\nError: " + SystemErrorText(ENOENT) +
                             " (" + QString::number(ENOENT) + ")");
    EXPECT_TRUE(errors[1].startsWith("Cannot open port ttyTAVEXNONE\r\n\r\nError: "));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(link->GetConnected());
}

TEST_F(Transports, ClosingWithAReceiveHandOverPendingDoesNotHang) {
    auto* link = OpenPtyLink();
    (void)link;
    // The peer talks; the GUI thread does not look at its events.
    peer.SendLine("0201");
    peer.SendLine("0202");
    QThread::msleep(150);
    QElapsedTimer t;
    t.start();
    owner.reset(); // the last user leaves: the link closes its threads
    EXPECT_LT(t.elapsed(), 2000);
    Pump(50); // stale events of the closed link go nowhere
}

// A user that moves the link to another device while the first device's
// line is unfinished: the rest of that line is the old device's and must not
// run into the new device's first line (0B03 + 14FF01 would read as command
// 0x0B to zone 3 with the data 14 FF 01).
TEST_F(Transports, ReopeningInsideADeliveryDropsTheOldDevicesPartialLine) {
    for (const bool newDeviceTalksInside : {true, false}) {
        SCOPED_TRACE(newDeviceTalksInside ? "new device's line arrives inside the handler"
                                          : "new device's line arrives afterwards");
        peers::SimAmplifierWire first, second;
        ASSERT_TRUE(first.OpenPty());
        ASSERT_TRUE(second.OpenPty());
        auto form = std::make_unique<WidgetForm>();
        auto* link = new TTavexBusComms(first.PtyPath(), form.get());
        ASSERT_TRUE(link->GetConnected());
        bool moved = false;
        form->onCommand = [&](const TCommandPacket& p) {
            if (p.Cmd != 0x02 || moved) return;
            moved = true;
            link->SetDevicePath(second.PtyPath());
            ASSERT_TRUE(link->GetConnected());
            if (newDeviceTalksInside) {
                second.SendLine("14FF01");
                // Handled by this delivery's receive loop once the handler returns.
                EXPECT_TRUE(WaitFor([&] { return !link->mRawData.isEmpty(); }));
            }
        };
        first.SendRaw("0201\r\n0B03");
        ASSERT_TRUE(WaitFor([&] { return moved; }));
        if (!newDeviceTalksInside) second.SendLine("14FF01");
        ASSERT_TRUE(WaitFor([&] { return form->packets.size() >= 2; }));
        Pump(50);
        ASSERT_EQ(form->packets.size(), 2u);
        const TCommandPacket& p = form->packets[1];
        EXPECT_EQ(p.Cmd, 0x14);
        EXPECT_EQ(p.Zone, 0xFF);
        EXPECT_EQ(p.GetDataBytes(), QByteArray::fromHex("01"));
        EXPECT_TRUE(link->mRawData.isEmpty());
        form.reset();
    }
}

TEST_F(Transports, OwnerLeavingWhileAnotherFormKeepsTheLink) {
    auto* link = OpenPtyLink();
    auto second = std::make_unique<WidgetForm>(link);
    second->SetConnected(true);
    peer.SendLine("0201");
    ASSERT_TRUE(WaitFor([&] { return second->packets.size() == 1; }));

    owner.reset();
    EXPECT_EQ(link->mUsers.size(), 1);
    EXPECT_EQ(second->disconnects, 0);
    // Receive events still go to the departed owner: they reach nobody.
    peer.SendLine("0202");
    peer.SendLine("0203");
    Pump(300);
    EXPECT_EQ(second->packets.size(), 1u);
    EXPECT_TRUE(link->GetConnected());
    // Sending still works.
    link->SendCmd(BuildCommandPacket(0x05, 0x02, {3}));
    EXPECT_TRUE(peer.WaitForLines(1));
    second.reset(); // the last user: the link goes
}

TEST_F(Transports, TwoFormsOnOneLink) {
    auto* link = OpenPtyLink();
    auto second = std::make_unique<WidgetForm>(link);
    peer.SendLine("0301");
    ASSERT_TRUE(WaitFor([&] { return owner->packets.size() == 1 && second->packets.size() == 1; }));
    second.reset(); // the first to leave: the link stays
    EXPECT_TRUE(link->GetConnected());
    EXPECT_EQ(link->mUsers.size(), 1);
    RecordingForm* o = owner.get();
    o->Disconnect();
    EXPECT_EQ(o->disconnects, 1);
    EXPECT_EQ(o->mBusComms, nullptr);
    o->Disconnect(); // no link: nothing, no second Disconnected
    EXPECT_EQ(o->disconnects, 1);
}

TEST_F(Transports, UnpluggedSerialDeviceFailsThroughTheWriteAndTheRecheck) {
    auto* link = OpenPtyLink();
    std::vector<QString> errors;
    link->SetOnError([&](const QString& msg, bool& handled) {
        errors.push_back(msg);
        handled = true;
    });
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    ASSERT_TRUE(peer.WaitForLines(1));

    peer.ClosePty(); // the device is pulled out
    Pump(400);
    // One trace of the hang-up, no busy loop of failures, no crash.
    EXPECT_EQ(TraceCount("WaitCommEvent: ") + TraceCount("ReadFile: "), 1);
    EXPECT_TRUE(link->GetConnected()); // read failures never reach the user

    // The next write fails: the thread failure is posted, re-checked for 1.5 s
    // (test clock), then the link is closed and the error reported.
    platform::ManualClock clock(5000);
    platform::SetSleepHook([&](int ms) { clock.Advance(uint32_t(ms)); });
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {2}));
    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }, 5000));
    EXPECT_EQ(errors[0], SystemErrorText(EIO));
    EXPECT_FALSE(link->GetConnected());
    EXPECT_GE(clock.Now() - 5000, 1500u);
    EXPECT_TRUE(boxes.Boxes().empty()); // handled by the event
    EXPECT_TRUE(WaitFor([&] { return owner->rechecks == 1; }));
    EXPECT_GE(owner->connectionChanges, 1);
}

TEST_F(Transports, ThreadFailureWithoutHandlerShowsCommunicationsError) {
    auto* link = OpenPtyLink();
    platform::ManualClock clock(5000);
    platform::SetSleepHook([&](int ms) { clock.Advance(uint32_t(ms)); });
    PostBusEvent(link->EventReceiver(), BusEvent_ThreadCrash, EIO, link->TransportGeneration());
    ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Communications error");
    EXPECT_EQ(boxes.Boxes()[0].text, SystemErrorText(EIO));
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(link->GetConnected());
    // A failure of a transport that has been closed meanwhile is ignored.
    link->SetConnected(true);
    PostBusEvent(link->EventReceiver(), BusEvent_ThreadCrash, EIO, link->TransportGeneration() - 1);
    Pump(50);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(link->GetConnected());
}

TEST_F(Transports, TcpExchangesLinesWithoutEcho) {
    auto* link = OpenTcpLink();
    EXPECT_TRUE(link->GetConnected()); // connecting counts as active
    EXPECT_EQ(link->mConnectedCommsInterface, EthernetInterface);
    // Sent while the socket still connects: kept until it is connected.
    link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
    ASSERT_TRUE(WaitFor([&] { return owner->packets.size() == 1; }));
    EXPECT_EQ(owner->packets[0].Cmd, 0x94);
    EXPECT_FALSE(owner->echoes[0]);
    ASSERT_TRUE(WaitFor([&] { return peer.Lines().size() == 1; }));
    EXPECT_EQ(peer.Lines()[0].text, "14FF");
    EXPECT_TRUE(peer.Lines()[0].viaTcp);
    EXPECT_GE(owner->ethernetEvents, 1); // the connect event reached the owner

    peer.SendLine("0401");
    peer.SendLine("0402");
    ASSERT_TRUE(WaitFor([&] { return owner->packets.size() == 3; }));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Transports, PeerHandsUnhandledLinesToTheCommandLevelAmplifier) {
    peers::SimAmplifier amp;
    peer.SetAmplifier(&amp);
    peer.SetHandler(cmdDeviceInformation, {}); // the amplifier answers it itself
    auto* link = OpenTcpLink();
    link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& p : owner->packets)
            if (p.Cmd == 0x94) return true;
        return false;
    }));
    ASSERT_FALSE(amp.Received().empty());
    EXPECT_TRUE(amp.Received()[0].startsWith("14FF"));
}

TEST_F(Transports, TcpRefusedConnectRetriesSilentlyAboutOnceASecond) {
    ASSERT_TRUE(peer.ListenTcp(0));
    const uint16_t port = peer.TcpPort();
    peer.StopTcp(); // nothing listens there now
    TTcpTransport::SetPort(port);
    owner = std::make_unique<WidgetForm>();
    QElapsedTimer t;
    t.start();
    auto* link =
        new TTavexBusComms(EthernetInterface, TCommsDeviceTypes{TavexAmp_620MV}, "127.0.0.1", owner.get());
    (void)link;
    ASSERT_TRUE(WaitFor([&] { return TraceCount("Retrying Ethernet open") >= 3; }, 6000));
    // Three failed attempts: the first at once, then about one a second.
    EXPECT_GE(t.elapsed(), 1700);
    EXPECT_LE(t.elapsed(), 4000);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The amplifier appears: the next retry connects.
    ASSERT_TRUE(peer.ListenTcp(port));
    ASSERT_TRUE(WaitFor([&] { return peer.TcpClientConnected(); }, 4000));
}

TEST_F(Transports, TcpResetByPeerReportsAndReopens) {
    auto* link = OpenTcpLink();
    auto second = std::make_unique<WidgetForm>(link);
    ASSERT_TRUE(WaitFor([&] { return peer.TcpClientConnected(); }));
    ASSERT_TRUE(WaitFor([&] { return owner->ethernetEvents >= 1; }));

    peer.DropTcp(true);
    ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error disconnecting");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Warning);
    ASSERT_TRUE(WaitFor([&] { return owner->connectionChanges >= 1 && second->connectionChanges >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return peer.TcpConnections() == 2 && peer.TcpClientConnected(); }));
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    EXPECT_TRUE(WaitFor([&] { return peer.Lines().size() >= 1; }));
}

TEST_F(Transports, TcpOrderlyClosePostsTheConnectionEventAndReopensSilently) {
    auto* link = OpenTcpLink();
    ASSERT_TRUE(WaitFor([&] { return owner->ethernetEvents == 1; }));
    peer.DropTcp(false);
    ASSERT_TRUE(WaitFor([&] { return owner->ethernetEvents == 2; }));
    EXPECT_FALSE(link->GetConnected());
    // Paced like a refused connect: about a second later the link is back.
    ASSERT_TRUE(WaitFor([&] { return peer.TcpConnections() == 2 && peer.TcpClientConnected(); }, 3000));
    ASSERT_TRUE(WaitFor([&] { return owner->ethernetEvents == 3; }));
    EXPECT_TRUE(link->GetConnected());
    EXPECT_FALSE(link->IsOpening());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(owner->connectionChanges, 0); // the owner learns it from the events alone
    link->SendCmd(BuildCommandPacket(0x02, 0x01, {1}));
    EXPECT_TRUE(WaitFor([&] { return peer.Lines().size() >= 1; }));
}

TEST_F(Transports, SocketErrorCaptions) {
    const char* want[] = {"General error",    "Error sending",       "Error receiving",
                          "Error connecting", "Error disconnecting", "Error accepting connection",
                          "Error in lookup"};
    for (int k = seGeneral; k <= seLookup; ++k)
        EXPECT_EQ(SocketErrorCaption(TSocketErrorKind(k)), want[k]);
    EXPECT_EQ(TTcpTransport::Port(), 17037);
    EXPECT_EQ(TTcpTransport::ReconnectDelayMs(), 1000);
}

// The simulated amplifier's terminal listed as the port of a USB-serial
// keypad interface, as a port named in USB.conf is; the machine's own ports
// hidden. Undone at the end.
class UsbSerialListing {
public:
    explicit UsbSerialListing(const QString& path) {
        platform::SetRealSerialPortsHidden(true);
        platform::ClearDeviceNotes();
        List(path);
    }
    ~UsbSerialListing() {
        platform::RemoveAllSimulatedSerialDevices();
        platform::SetRealSerialPortsHidden(false);
        platform::ClearDeviceNotes();
    }
    void List(const QString& path) {
        platform::RemoveAllSimulatedSerialDevices();
        platform::AddSimulatedSerialDevice(path, platform::UsbHardwareId(0x1781, 0x07DB));
    }
};

int NotesAbout(const QString& path) {
    int n = 0;
    for (const QString& note : platform::DeviceNotes())
        n += note.contains(path);
    return n;
}

// A port is one program's at a time: held by another program or by another
// link, the port is not opened, the text names it and the device log says it
// once; once the holder lets go (a real port's last close: its mark cleared,
// then closed) the next check opens it by itself and the device answers.
// Another program holds it by its lock, by the exclusive mark alone (a
// terminal program that takes no lock; a lock in another namespace, which
// this process cannot see), or by both. Controls: nobody holds it; and as
// root, whom the kernel lets past a mark, the mark alone holds nothing.
TEST_F(Transports, UsbSerialPortHeldElsewhereIsLeftToItsHolder) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ASSERT_TRUE(peer.OpenPty());
    const QString pty = peer.PtyPath();
    UsbSerialListing listing(pty);
    const bool root = ::geteuid() == 0;
    enum Holder { Nobody, ItsLock, ItsMarkAlone, ItsMarkAndLock, AnotherLink };
    for (const Holder holder : {Nobody, ItsLock, ItsMarkAlone, ItsMarkAndLock, AnotherLink}) {
        SCOPED_TRACE(holder == Nobody           ? "nobody"
                     : holder == ItsLock        ? "another program by its lock"
                     : holder == ItsMarkAlone   ? "another program by the exclusive mark alone"
                     : holder == ItsMarkAndLock ? "another program by its mark and its lock"
                                                : "another link");
        platform::ClearDeviceNotes();
        peer.ClearReceived();
        int holderFd = -1;
        WidgetForm otherOwner;
        if (holder == ItsLock || holder == ItsMarkAlone || holder == ItsMarkAndLock) {
            holderFd = ::open(pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(holderFd, 0);
            if (holder != ItsMarkAlone) ASSERT_EQ(::flock(holderFd, LOCK_EX | LOCK_NB), 0);
            if (holder != ItsLock) ASSERT_EQ(::ioctl(holderFd, TIOCEXCL), 0);
        } else if (holder == AnotherLink) {
            new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), &otherOwner);
            ASSERT_TRUE(otherOwner.mBusComms->GetConnected());
        }
        auto letGo = [&] {
            if (holderFd >= 0) {
                ::ioctl(holderFd, TIOCNXCL);
                ::close(holderFd);
                holderFd = -1;
            }
            otherOwner.Disconnect();
        };

        std::vector<QString> errors;
        auto* link = OpenKeypadInterfaceLink(errors);
        if (holder == Nobody || (holder == ItsMarkAlone && root)) {
            EXPECT_TRUE(link->GetConnected());
            EXPECT_TRUE(link->PortHeldElsewhere().isEmpty());
            EXPECT_EQ(NotesAbout(pty), 0);
            owner.reset();
            letGo();
            continue;
        }
        EXPECT_FALSE(link->GetConnected());
        EXPECT_EQ(link->PortHeldElsewhere(), pty);
        EXPECT_TRUE(link->PortOpenFailure().isEmpty());
        // Tried again (a re-check, a retry): said again, noted once.
        EXPECT_TRUE(link->CheckConnections());
        EXPECT_FALSE(link->GetConnected());
        EXPECT_EQ(link->PortHeldElsewhere(), pty);
        ASSERT_FALSE(errors.empty());
        for (const QString& e : errors)
            EXPECT_EQ(e, QStringLiteral("Port %1 is in use by another program.").arg(pty));
        EXPECT_EQ(platform::DeviceNotes(),
                  QStringList{QStringLiteral("%1 is in use by another program: it is left to it").arg(pty)});
        EXPECT_TRUE(boxes.Boxes().empty());

        // The holder lets go: the next check opens the port.
        letGo();
        EXPECT_TRUE(link->CheckConnections());
        EXPECT_TRUE(link->GetConnected());
        EXPECT_TRUE(link->PortHeldElsewhere().isEmpty());
        link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
        ASSERT_TRUE(WaitFor([&] { return owner->packets.size() >= 2; })); // the echo and the reply
        owner.reset();
    }
}

// A port is free again for the next program, of any user, the moment its
// holder lets go of it: closed, let go where nothing answered, or its link
// gone. Nothing is left on the terminal: no exclusive mark (which the kernel
// keeps on a pseudo-terminal while its other side is open, and lets only root
// past) and no lock. While a link holds it, a pseudo-terminal is never marked
// (the mark would outlive a program that was killed); a real port is, which
// keeps out programs that take no lock, and its mark is cleared before every
// close (a test treats the terminal as a real port). Control: the port before
// any link held it.
TEST_F(Transports, UsbSerialPortIsFreeAgainOnceItsHolderLetsGo) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ASSERT_TRUE(peer.OpenPty());
    const QString pty = peer.PtyPath();
    const QByteArray node = pty.toLocal8Bit();
    UsbSerialListing listing(pty);
    const bool root = ::geteuid() == 0;
    struct RestoreTest {
        ~RestoreTest() { SetPseudoTerminalTest({}); }
    } restoreTest;
    auto expectFree = [&] {
        const int fd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "the terminal refuses an open: " << std::strerror(errno);
        int marked = -1;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &marked), 0);
        EXPECT_EQ(marked, 0) << "the terminal is left marked exclusive";
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the terminal is left locked";
        ::close(fd);
        // The next link opens it and is answered.
        peer.ClearReceived();
        owner = std::make_unique<WidgetForm>();
        auto* link = new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), owner.get());
        ASSERT_TRUE(link->GetConnected()) << "the next link cannot open the port";
        link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
        EXPECT_TRUE(WaitFor([&] { return owner->packets.size() >= 2; })); // the echo and the reply
        owner.reset();
    };
    for (const bool realPort : {false, true}) {
        SCOPED_TRACE(realPort ? "a real port" : "a pseudo-terminal");
        SetPseudoTerminalTest(realPort ? TPseudoTerminalTest([](int) { return false; })
                                       : TPseudoTerminalTest());
        enum HowItWent { NeverHeld, Closed, LetGo, LinkGone };
        for (const HowItWent how : {NeverHeld, Closed, LetGo, LinkGone}) {
            SCOPED_TRACE(how == NeverHeld ? "never held"
                         : how == Closed  ? "closed"
                         : how == LetGo   ? "let go"
                                          : "its link gone");
            if (how == NeverHeld) {
                expectFree();
                continue;
            }
            {
                // Opened before the link takes the port: it reads the mark
                // while the link holds it.
                const int watcher = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(watcher, 0);
                WidgetForm holder;
                auto* held =
                    new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), &holder);
                ASSERT_TRUE(held->GetConnected());
                int marked = -1;
                EXPECT_EQ(::ioctl(watcher, TIOCGEXCL, &marked), 0);
                EXPECT_EQ(marked, realPort ? 1 : 0) << "marked exclusive while the link holds it";
                ::close(watcher);
                // Marked, the port keeps out a program that takes no lock
                // (root passes a mark).
                const int other = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                const int openError = errno;
                if (realPort && !root) {
                    EXPECT_LT(other, 0);
                    EXPECT_EQ(openError, EBUSY);
                } else {
                    EXPECT_GE(other, 0) << std::strerror(openError);
                }
                if (other >= 0) ::close(other);
                if (how == Closed) held->SetConnected(false);
                if (how == LetGo) held->LetGoOfPort();
                if (how != LinkGone) {
                    ASSERT_FALSE(held->GetConnected());
                    expectFree();
                }
            }
            if (how == LinkGone) expectFree();
        }
    }
    EXPECT_TRUE(platform::DeviceNotes().filter(QStringLiteral("in use")).isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A port the user may not open (a terminal only its owner may open, as a
// serial port of root's is to a user not in its group) says why and names
// it: in the error text, in PortOpenFailure (which the programs show where
// their first attempt reached no error event) and once in the device log,
// with the group the user needs to be in. Tried again, the same; its
// permission given back, the next check opens it and the device answers.
// "In use by another program" is not said (a port marked exclusive is held:
// UsbSerialPortHeldElsewhereIsLeftToItsHolder). Control: root, whom the
// kernel lets past, opens it at once.
TEST_F(Transports, UsbSerialPortRefusedForAnotherReasonSaysWhy) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ASSERT_TRUE(peer.OpenPty());
    const QString pty = peer.PtyPath();
    UsbSerialListing listing(pty);
    const bool root = ::geteuid() == 0;
    testsupport::NodeModeKeeper mode(pty);
    ASSERT_TRUE(mode.IsRead());
    ASSERT_TRUE(mode.TakeAway());

    std::vector<QString> errors;
    auto* link = OpenKeypadInterfaceLink(errors);
    if (root) {
        EXPECT_TRUE(link->GetConnected());
        EXPECT_TRUE(link->PortOpenFailure().isEmpty());
        EXPECT_TRUE(platform::DeviceNotes().isEmpty()) << platform::DeviceNotes().join(u'\n').toStdString();
        return;
    }
    const QString want = testsupport::PortRefusedText(pty);
    EXPECT_FALSE(link->GetConnected());
    EXPECT_EQ(link->PortOpenFailure(), want);
    EXPECT_TRUE(link->PortHeldElsewhere().isEmpty());
    // Tried again: said again, noted once.
    link->CheckConnections();
    EXPECT_FALSE(link->GetConnected());
    EXPECT_EQ(link->PortOpenFailure(), want);
    ASSERT_FALSE(errors.empty());
    for (const QString& e : errors)
        EXPECT_EQ(e, want);
    EXPECT_EQ(platform::DeviceNotes(), QStringList{want.simplified()});
    EXPECT_TRUE(boxes.Boxes().empty());

    // Its permission given back: the next check opens it.
    mode.GiveBack();
    EXPECT_TRUE(link->CheckConnections());
    EXPECT_TRUE(link->GetConnected());
    EXPECT_TRUE(link->PortOpenFailure().isEmpty());
    link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
    EXPECT_TRUE(WaitFor([&] { return owner->packets.size() >= 2; })); // the echo and the reply
    EXPECT_EQ(platform::DeviceNotes(), QStringList{want.simplified()});
}

// What a port refused for lack of permission tells the user, from its node's
// owner, group and mode and the user's groups: a group to join only where
// joining it opens the port (the group may read and write it, the user is
// not its owner, and it is not root's group); otherwise who may open it. A
// user the mode lets in was refused for another reason: nothing more is said.
TEST_F(Transports, RefusedPortNamesAGroupOnlyWhereJoiningItOpensThePort) {
    constexpr uid_t user = 1000, alice = 1001;
    constexpr gid_t users = 1000, root = 0, tty = 5, uucp = 10, dialout = 20;
    const std::map<unsigned, QString> names{{root, "root"},       {tty, "tty"},  {uucp, "uucp"},
                                            {dialout, "dialout"}, {user, "pat"}, {alice, "alice"}};
    const QString join = QStringLiteral("Cannot open port /dev/ttyUSB0: the user needs to be in the group ");
    const QString who = QStringLiteral("Cannot open port /dev/ttyUSB0: its owner ");
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::vector<gid_t> userGroups;
        QString text;
    } cases[] = {
        // Joining the node's own group opens it.
        {"the serial ports' group", root, dialout, 0660, {users}, join + "dialout"},
        {"another group that may read and write it", root, uucp, 0660, {users}, join + "uucp"},
        {"a group that may read and write it, others only read", root, uucp, 0664, {users}, join + "uucp"},
        // Joining no group opens it.
        {"root's group",
         root,
         root,
         0660,
         {users},
         who + "root, group root and mode 0660 do not let the user open it"},
        {"only its owner",
         root,
         root,
         0600,
         {users},
         who + "root, group root and mode 0600 do not let the user open it"},
        {"only its owner, of the serial ports' group",
         root,
         dialout,
         0600,
         {users},
         who + "root, group dialout and mode 0600 do not let the user open it"},
        {"a terminal of another user",
         alice,
         tty,
         0620,
         {users},
         who + "alice, group tty and mode 0620 do not let the user open it"},
        {"a group that may only read it",
         root,
         dialout,
         0640,
         {users},
         who + "root, group dialout and mode 0640 do not let the user open it"},
        {"the user's own node, closed to its owner",
         user,
         dialout,
         0060,
         {users},
         who + "pat, group dialout and mode 0060 do not let the user open it"},
        {"the user's own node, closed to all",
         user,
         users,
         0000,
         {users},
         who + "pat, group pat and mode 0000 do not let the user open it"},
        // Let in by the mode: refused for another reason.
        {"in the group already", root, dialout, 0660, {users, dialout}, "Cannot open port /dev/ttyUSB0"},
        {"in the group by its own group", root, dialout, 0660, {dialout}, "Cannot open port /dev/ttyUSB0"},
        {"the user's own node", user, users, 0600, {users}, "Cannot open port /dev/ttyUSB0"},
        {"open to others", root, root, 0666, {users}, "Cannot open port /dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPortNodeAccess node{c.owner, c.group, c.mode, names.at(c.owner), names.at(c.group)};
        EXPECT_EQ(PortPermissionText(QStringLiteral("/dev/ttyUSB0"), node, TPortOpener{user, c.userGroups})
                      .toStdString(),
                  c.text.toStdString());
    }
}

// The line of a USB-serial device that hangs up is the device going away:
// a removal is reported, the link no longer counts as connected and the
// re-check closes it; the device back on a port opens again. (The line of an
// RS-232 link stays as it is: UnpluggedSerialDeviceFailsThroughTheWriteAndTheRecheck.)
TEST_F(Transports, UsbSerialLineThatHangsUpIsARemovalAndItsReturnAnArrival) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ASSERT_TRUE(peer.OpenPty());
    UsbSerialListing listing(peer.PtyPath());
    platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance();
    int changes = 0;
    owner = std::make_unique<WidgetForm>();
    QObject::connect(monitor, &platform::DeviceMonitor::DeviceChanged, owner.get(), [&] { ++changes; });
    auto* link = new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), owner.get());
    ASSERT_TRUE(link->GetConnected());
    Pump(100);
    changes = 0;

    peer.ClosePty(); // the interface is pulled out (its listing is still there)
    ASSERT_TRUE(WaitFor([&] { return changes >= 1; }, 3000));
    EXPECT_FALSE(link->GetConnected());
    platform::RemoveAllSimulatedSerialDevices(); // as a port that went stops being listed
    EXPECT_TRUE(link->CheckConnections());       // a change: the device went
    EXPECT_FALSE(link->GetConnected());
    EXPECT_EQ(link->Transport(), nullptr);
    EXPECT_FALSE(link->CheckConnections()); // nothing more to tell
    EXPECT_TRUE(boxes.Boxes().empty());

    // Back (on whichever terminal it gets): the re-check connects to it.
    ASSERT_TRUE(peer.OpenPty());
    listing.List(peer.PtyPath());
    EXPECT_TRUE(link->CheckConnections());
    ASSERT_TRUE(link->GetConnected());
    link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
    ASSERT_TRUE(WaitFor([&] { return !owner->packets.empty() && owner->packets.back().Cmd == 0x94; }));
}

// A port where nothing answers what the owner sent is no device of the
// owner's kind: the link lets go of it, tells its users, notes it once and
// does not open it again while it stays as it is; made again, it is tried
// again. Control: a device that answers keeps the port.
TEST_F(Transports, UsbSerialPortWhereNothingAnswersIsLetGo) {
    TAVEX_RUN_AS_ORDINARY_USER();
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the device answers" : "nothing answers");
        ASSERT_TRUE(peer.OpenPty());
        const QString pty = peer.PtyPath();
        UsbSerialListing listing(pty);
        peer.SetSilent(!answers);
        owner = std::make_unique<WidgetForm>();
        auto* link = new TTavexBusComms(USBInterface, TCommsDeviceTypes{TavexPNB}, QString(), owner.get());
        ASSERT_TRUE(link->GetConnected());
        link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF));
        link->ExpectAnswer(300);
        ASSERT_TRUE(peer.WaitForLines(1));
        Pump(600);
        if (answers) {
            EXPECT_TRUE(link->GetConnected());
            EXPECT_EQ(owner->connectionChanges, 0);
            EXPECT_EQ(NotesAbout(pty), 0);
            owner.reset();
            peer.ClosePty();
            continue;
        }
        EXPECT_FALSE(link->GetConnected());
        EXPECT_EQ(owner->connectionChanges, 1);
        EXPECT_EQ(platform::DeviceNotes(),
                  QStringList{QStringLiteral("%1: no device this program looks for answers there: the port is "
                                             "left to other programs")
                                  .arg(pty)});
        // Left alone by every later check and retry of the link: a retry at
        // once (its list still from before it let go), then a check.
        link->SetConnected(true);
        EXPECT_FALSE(link->GetConnected());
        EXPECT_FALSE(link->CheckConnections());
        link->SetConnected(true);
        EXPECT_FALSE(link->GetConnected());
        EXPECT_EQ(link->GetUSBDeviceCount(), 0);
        EXPECT_TRUE(boxes.Boxes().empty());

        // The port made again (another device on it): tried again.
        peer.ClosePty();
        Pump(50);
        ASSERT_TRUE(peer.OpenPty());
        peer.SetSilent(false);
        listing.List(peer.PtyPath());
        EXPECT_TRUE(link->CheckConnections());
        EXPECT_TRUE(link->GetConnected());
        owner.reset();
        peer.ClosePty();
    }
}

TEST_F(Transports, ComPortNamesAreSorted) {
    const QStringList ports = GetComPorts();
    QStringList sorted = ports;
    sorted.sort();
    EXPECT_EQ(ports, sorted);
    for (const auto& p : ports)
        EXPECT_FALSE(p.contains('/'));
    EXPECT_EQ(SerialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialDevicePath("/dev/pts/4"), "/dev/pts/4");
}

} // namespace
