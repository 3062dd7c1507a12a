// The diagnostics log: text over the amplifier's diagnostics port while the
// program is on Ethernet, log notifications and log requests over USB.
#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"
#include "platform/DeviceDiscovery.h"
#include "platform/InputBox.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"
#include "tests/peers/SimUsbDevices.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using zcs::frmDebugLog;
using zcs::TfrmDebugLog;

using namespace mainttest;
using testsupport::WaitFor;

namespace {

class DiagnosticsLog : public MaintTest {
protected:
    void TearDown() override {
        MaintTest::TearDown();
        // Runs after the base teardown: the diagnostics port is static, so a port picked by one
        // test would otherwise carry into the next test.
        TfrmDebugLog::SetDiagnosticsPort(TfrmDebugLog::DefaultDiagnosticsPort);
    }
    // The text box shows "\n" line breaks, while Text() keeps "\r\n", so the tests check both.
    static QString Shown(const TfrmDebugLog& w) { return w.txtLog->toPlainText(); }
    // Triggers the menu entry, then returns the global frmDebugLog pointer. That pointer is null
    // if the entry made no window.
    TfrmDebugLog* OpenLog() {
        form->mnuDiagnosticsLog->trigger();
        return frmDebugLog.data();
    }
};

// Append turns each "\n" or "\r\n" into exactly one "\r\n". A chunk that starts with "\r\n" after
// a chunk without a trailing break adds a single break. So "one\ntwo" plus "\r\nthree\r\n" gives
// "one\r\ntwo\r\nthree\r\n". Clearing empties both the stored and the shown text.
TEST_F(DiagnosticsLog, AppendKeepsOneLineBreakPerLine) {
    TfrmDebugLog w;
    w.Append("one\ntwo");
    w.Append("\r\nthree\r\n");
    w.Append("four\r\nfive");
    EXPECT_EQ(w.Text(), "one\r\ntwo\r\nthree\r\nfour\r\nfive");
    EXPECT_EQ(Shown(w), "one\ntwo\nthree\nfour\nfive");
    w.btnClearClick();
    EXPECT_EQ(Shown(w), "");
    EXPECT_EQ(w.Text(), "");
}

TEST_F(DiagnosticsLog, TextOverTheDiagnosticsPortFollowsTheConnection) {
    peers::SimAmpDiagnostics diag;
    // Port 0 lets the system pick a free port; a returned 0 means the listener failed.
    const quint16 port = diag.Listen(0);
    ASSERT_NE(port, 0);
    TfrmDebugLog::SetDiagnosticsPort(port);
    Start(QStringLiteral("Ethernet"));
    ASSERT_EQ(Link()->mSelectedCommsInterface, EthernetInterface);

    TfrmDebugLog* w = OpenLog();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The window connects when it opens; waiting for exactly one client makes sure the text below
    // reaches a connected window.
    ASSERT_TRUE(WaitFor([&] { return diag.ClientCount() == 1; }));
    diag.Write("Boot complete\nDHCP lease 10.0.0.7\r\n");
    // The written text ends with a line break, so a trailing "\r\n" in Text() means all of it has
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return w->Text().endsWith("\r\n"); }));
    EXPECT_EQ(Shown(*w), "Boot complete\nDHCP lease 10.0.0.7\n");
    EXPECT_FALSE(w->btnMemUsage->isEnabled()) << "resource usage is asked over USB only";
    EXPECT_TRUE(w->optEthernetBusLogging->isHidden());
    testsupport::SaveScreenshot(w, "DiagnosticsLog");

    // One window for the run: closing hides it, the menu shows it again.
    w->close();
    EXPECT_FALSE(w->isVisible());
    // Opening again returns the same pointer: the hidden window is shown, not rebuilt, and its
    // text is kept.
    EXPECT_EQ(OpenLog(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Shown(*w).startsWith("Boot complete"));

    // Another amplifier address: the diagnostics connection follows it.
    QTcpSocket* first = w->mTCPClient;
    platform::RecordingInputAnswerer answers;
    // The queued answer is what the address input box returns when the IP Address entry asks for
    // it.
    answers.QueueAnswer(QStringLiteral("localhost"));
    form->mnuIPAddress->trigger();
    ASSERT_TRUE(WaitFor([&] { return w->mTCPClient && w->mTCPClient != first; }));
    // Back to one client: the old connection dropped and the new one reached the same local
    // listener.
    ASSERT_TRUE(WaitFor([&] { return diag.ClientCount() == 1; }));

    // Switching the program to USB closes the diagnostics connection.
    form->mnuUSB->trigger();
    // The socket pointer is cleared at once on the switch; the listener only sees the disconnect
    // later, hence the wait.
    EXPECT_EQ(w->mTCPClient, nullptr);
    EXPECT_TRUE(WaitFor([&] { return diag.ClientCount() == 0; }));
}

// A port taken from a server that is then closed refuses connections. A refused connection must
// raise no message box and add no text.
TEST_F(DiagnosticsLog, RefusedDiagnosticsConnectionShowsNothing) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    TfrmDebugLog::SetDiagnosticsPort(closed.serverPort());
    closed.close();
    Start(QStringLiteral("Ethernet"));
    TfrmDebugLog* w = OpenLog();
    ASSERT_NE(w->mTCPClient, nullptr);
    EXPECT_TRUE(WaitFor([&] { return w->mTCPClient->state() == QAbstractSocket::UnconnectedState; }));
    // Lets any handling queued by the failed connect run before the checks.
    platform::PumpEvents();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Shown(*w), "");
}

// Each case plugs a simulated WinUSB device and starts on USB without waiting for amplifiers. It
// then checks the dropped early text, a log notification, the usage request, and (only where
// busLogging is set) toggling Ethernet bus logging. The case also checks the bus logging option's
// visibility.
TEST_F(DiagnosticsLog, UsbLogNotificationsAndRequests) {
    peers::SimUsbBus bus;
    platform::SetRealSerialPortsHidden(true);
    TTavexBusComms::SetUSBDeviceSearch({}); // the real search, over the simulated bus
    struct Case {
        TCommsDeviceType type;
        bool busLogging;
    } cases[] = {{TavexAmp_310M, false}, {VantageAmp_740M_DA, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto device = peers::MakeWinUsbDevice(c.type);
        peers::SimAmpDiagnostics diag;
        diag.AttachUsb(device);
        bus.Plug(device);
        Start(QStringLiteral("USB"), false);
        ASSERT_TRUE(Link()->GetConnected());
        ASSERT_EQ(Link()->mConnectedDeviceType, c.type);

        // Log text before the window exists is dropped.
        diag.Write("lost\n");
        // Once the link's reader waits on the empty pipe, all of it is in the event queue.
        ASSERT_TRUE(device->WaitUntilHostWaiting(0x83, 10000));
        // Settle handles the queued "lost" text while no window exists; the later exact text check
        // shows it was dropped.
        Settle();

        TfrmDebugLog* w = OpenLog();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->btnMemUsage->isEnabled());
        EXPECT_EQ(!w->optEthernetBusLogging->isHidden(), c.busLogging);
        diag.Write("Heap free 1234\n");
        ASSERT_TRUE(WaitFor([&] { return w->Text().endsWith("\r\n"); }));
        EXPECT_EQ(Shown(*w), "Heap free 1234\n");

        // Resource usage and Ethernet bus logging are requests on the USB link;
        // the amplifier's report arrives as log text.
        w->btnMemUsage->click();
        const QString report = QString::fromLatin1(peers::SimAmpDiagnostics::ResourceReport());
        ASSERT_TRUE(WaitFor([&] { return Shown(*w).endsWith(report); }));
        // The amplifier records each request in order: the usage button first, then one entry for
        // each bus logging click.
        std::vector<int> expected{0};
        if (c.busLogging) {
            w->optEthernetBusLogging->click();
            ASSERT_TRUE(WaitFor([&] { return diag.EthernetBusLogging(); }));
            w->optEthernetBusLogging->click();
            ASSERT_TRUE(WaitFor([&] { return !diag.EthernetBusLogging(); }));
            expected = {0, 1, 2};
        }
        EXPECT_EQ(diag.LogRequests(), expected);

        // Each case frees the log window and main form itself and nulls form, so TearDown does not
        // delete it twice. Deferred deletes are flushed before unplugging, and the next case
        // starts a fresh main window.
        delete frmDebugLog.data();
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bus.Unplug(device);
    }
    platform::SetRealSerialPortsHidden(false);
}

} // namespace
