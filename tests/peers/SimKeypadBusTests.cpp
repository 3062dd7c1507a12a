// The simulated keypad bus, driven as a host would drive the keypad
// interface: raw command lines written to its pseudo-terminal and the bytes
// that come back read from it.
#include "tests/peers/SimKeypadBus.h"
#include "tests/support/TestSupport.h"

#include "platform/DeviceDiscovery.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The host's end of the line: opened raw, read without blocking.
class HostLine {
public:
    explicit HostLine(const QString& path) {
        mFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (mFd < 0) return;
        termios tio{};
        ::tcgetattr(mFd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(mFd, TCSANOW, &tio);
    }
    ~HostLine() {
        if (mFd >= 0) ::close(mFd);
    }
    bool IsOpen() const { return mFd >= 0; }

    void Write(const QByteArray& bytes) {
        ASSERT_EQ(::write(mFd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    // Reads what has arrived; false once the line has hung up.
    bool Pump() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(mFd, buf, sizeof buf);
            if (n > 0) {
                mIn.append(buf, n);
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                pollfd p{mFd, POLLIN, 0};
                ::poll(&p, 1, 0);
                return !(p.revents & POLLHUP);
            }
            return false; // end of file or EIO: no device behind the line
        }
    }
    // Waits until as many bytes as `text` has have arrived; true when they
    // are `text` (then consumed; otherwise left for Pending).
    bool Expect(const QByteArray& text) {
        testsupport::WaitFor([&] {
            Pump();
            return mIn.size() >= text.size();
        });
        if (!mIn.startsWith(text)) return false;
        mIn.remove(0, text.size());
        return true;
    }
    QByteArray Pending() {
        Pump();
        return mIn;
    }
    bool WaitForHangUp() {
        return testsupport::WaitFor([&] { return !Pump(); });
    }

private:
    int mFd = -1;
    QByteArray mIn;
};

class SimKeypadBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 1201 (0x04B1): zone 3, amplifier. 1202 (0x04B2): zone 3 preamplifier,
        // controlling both. 40000 (0x9C40): no zone.
        bus.AddKeypad({1201, 3, 0x03, 0x25, 0x00});
        bus.AddKeypad({1202, 5, 0x43, 0x0A, 0x04});
        bus.AddKeypad({40000, 0, 0xFF, 0x00, 0x00});
        ASSERT_TRUE(bus.Plug());
    }
    peers::SimKeypadBus bus;
};

} // namespace

TEST_F(SimKeypadBusTest, ListedAsKeypadInterfaceUntilUnplugged) {
    const auto listed = [&] {
        for (const platform::UsbSerialPort& port : platform::SimulatedSerialDevices())
            if (port.portName == bus.PtyPath()) return port.hardwareId;
        return QString();
    };
    EXPECT_EQ(listed(), QStringLiteral("USB\\VID_1781&PID_07DB"));

    HostLine host(bus.PtyPath());
    ASSERT_TRUE(host.IsOpen());
    host.Write("14FF\r\n");
    ASSERT_TRUE(host.Expect("14FF\r\n"));
    bus.Unplug();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(host.WaitForHangUp());
}

TEST_F(SimKeypadBusTest, BroadcastGetsOneDeviceInformationReplyPerKeypad) {
    HostLine host(bus.PtyPath());
    ASSERT_TRUE(host.IsOpen());
    host.Write("14FF\r\n");
    // The echo first, then each keypad: [1, 0, 0x1v, serial high, serial low].
    EXPECT_TRUE(host.Expect("14FF\r\n94FF01001304B1\r\n94FF01001504B2\r\n94FF0100109C40\r\n"))
        << host.Pending().toStdString();

    // A request to one zone is no broadcast: only the echo.
    bus.RemoveKeypad(40000);
    host.Write("1403\r\n14FF\r\n");
    EXPECT_TRUE(host.Expect("1403\r\n14FF\r\n94FF01001304B1\r\n94FF01001504B2\r\n"))
        << host.Pending().toStdString();
    ASSERT_TRUE(bus.WaitForLines(3));
    const std::vector<peers::SimLine> lines = bus.Lines();
    EXPECT_EQ(lines[1].zone, 0x03);
    EXPECT_EQ(lines[2].cmd, 0x14);
}

TEST_F(SimKeypadBusTest, SetupRequestIsAnsweredByTheAddressedKeypad) {
    struct Case {
        const char* request;
        const char* answer; // after the echo; empty: none
    };
    const Case cases[] = {
        {"19FF04B1", "18FF04B1032500"},
        {"19FF04B2", "18FF04B2430A04"},
        {"19FF9C40", "18FF9C40FF0000"},
        {"19FF1234", ""}, // no such keypad
        {"19FF04", ""},   // too short to name one
    };
    HostLine host(bus.PtyPath());
    ASSERT_TRUE(host.IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const QByteArray request = QByteArray(c.request) + "\r\n";
        host.Write(request);
        // A marker request after each one: nothing may come between the
        // echo and the marker's echo but the answer.
        host.Write("1403\r\n");
        QByteArray expected = request;
        if (*c.answer) expected += QByteArray(c.answer) + "\r\n";
        expected += "1403\r\n";
        EXPECT_TRUE(host.Expect(expected)) << host.Pending().toStdString();
    }
}

TEST_F(SimKeypadBusTest, ErrorPacketSilenceAndOwnHandlers) {
    HostLine host(bus.PtyPath());
    ASSERT_TRUE(host.IsOpen());
    bus.SendError(26);
    bus.SendError(18, 3);
    bus.SendError(1, 0x12, 0x0304);
    EXPECT_TRUE(host.Expect("0AFF1A\r\n0AFF1203\r\n0AFF01120304\r\n")) << host.Pending().toStdString();

    // Silent: the request is heard but neither echoed nor answered. The bus
    // sends its next packet only after it has handled the request, so that
    // packet must come first.
    bus.SetSilent(true);
    host.Write("14FF\r\n");
    ASSERT_TRUE(bus.WaitForLines(1));
    bus.SendError(26);
    EXPECT_TRUE(host.Expect("0AFF1A\r\n")) << host.Pending().toStdString();
    bus.SetSilent(false);
    host.Write("19FF04B1\r\n");
    EXPECT_TRUE(host.Expect("19FF04B1\r\n18FF04B1032500\r\n")) << host.Pending().toStdString();

    // A handler of a later protocol sees and changes the keypads.
    bus.SetHandler(0x77, [this](const peers::SimLine& line) -> std::vector<QByteArray> {
        bus.WithKeypads(
            [&](std::vector<peers::SimKeypad>& keypads) { keypads[0].zoneByte = uint8_t(line.data[0]); });
        return {"F7FF00"};
    });
    host.Write("77FF05\r\n19FF04B1\r\n");
    EXPECT_TRUE(host.Expect("77FF05\r\nF7FF00\r\n19FF04B1\r\n18FF04B1052500\r\n"))
        << host.Pending().toStdString();
}

TEST(SimKeypadBusStack, AmplifierStackAnswersFirstAndShortSetupsAndChatterGoOut) {
    peers::SimKeypadBus stack;
    stack.SetInterfaceType(TavexAmp);
    // 2301 (0x08FD) answers its setup with three bytes only.
    stack.AddKeypad({2301, 1, 0x02, 0x11, 0x04, 3});
    ASSERT_TRUE(stack.Plug());
    bool listed = false;
    for (const platform::UsbSerialPort& port : platform::SimulatedSerialDevices())
        listed |= port.portName == stack.PtyPath() && port.hardwareId == QStringLiteral("USB\\VID_1781&PID_07DA");
    EXPECT_TRUE(listed);

    HostLine host(stack.PtyPath());
    ASSERT_TRUE(host.IsOpen());
    host.Write("14FF\r\n");
    // The amplifier (device type 0) first, then its keypads.
    EXPECT_TRUE(host.Expect("14FF\r\n94FF0001200301\r\n94FF01001108FD\r\n")) << host.Pending().toStdString();
    host.Write("19FF08FD\r\n");
    EXPECT_TRUE(host.Expect("19FF08FD\r\n18FF08FD02\r\n")) << host.Pending().toStdString();

    // Chatter on a clock of the test's own: one line per period passed.
    std::atomic<uint64_t> now{0};
    stack.StartChatter("2301FF", 200, [&] { return now.load(); });
    now = 400;
    EXPECT_TRUE(host.Expect("2301FF\r\n2301FF\r\n")) << host.Pending().toStdString();
    EXPECT_TRUE(testsupport::WaitFor([&] { return stack.ChatterCount() == 2; }));
    stack.StopChatter();
    now = 1000;
    host.Write("1403\r\n");
    EXPECT_TRUE(host.Expect("1403\r\n")) << host.Pending().toStdString();
    EXPECT_EQ(stack.ChatterCount(), 2);
}
