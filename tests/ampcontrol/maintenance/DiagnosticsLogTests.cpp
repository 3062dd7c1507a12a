#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using namespace mainttest;

namespace {

// The amplifier's diagnostics port: accepts connections and writes text.
class SimDiagnosticsPort {
public:
    SimDiagnosticsPort() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                clients.push_back(s);
        });
    }
    void Write(const QByteArray& text) {
        for (QTcpSocket* c : clients)
            if (c->state() == QAbstractSocket::ConnectedState) c->write(text);
    }
    int Connected() const {
        int n = 0;
        for (QTcpSocket* c : clients)
            n += c->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    QTcpServer server;
    std::vector<QTcpSocket*> clients;
};

class DiagnosticsLog : public MaintTest {
protected:
    void TearDown() override {
        TfrmDebugLog::SetDiagnosticsPort(TfrmDebugLog::DefaultDiagnosticsPort);
        MaintTest::TearDown();
    }
    static QString Shown(TfrmDebugLog& w) { return w.txtLog->toPlainText(); }
};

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

TEST_F(DiagnosticsLog, TextOverTheDiagnosticsPortFollowsTheLinkAddress) {
    SimDiagnosticsPort amp;
    TfrmDebugLog::SetDiagnosticsPort(amp.server.serverPort());
    OpenLink();
    link->mSelectedCommsInterface = EthernetInterface;
    link->mDevicePath = "127.0.0.1";
    link->mConnectedDeviceType = TavexAmp_620MV;

    TfrmDebugLog w;
    w.ConnectionChange(link);
    ASSERT_NE(w.mTCPClient, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return amp.Connected() == 1; }, 5000));
    amp.Write("Boot complete\nDHCP lease 10.0.0.7\r\n");
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.Text().endsWith("\r\n"); }, 5000));
    EXPECT_EQ(Shown(w), "Boot complete\nDHCP lease 10.0.0.7\n");
    EXPECT_FALSE(w.btnMemUsage->isEnabled()) << "resource usage is asked over USB only";
    SaveShot(&w, "DiagnosticsLog");

    // The same address keeps the connection; another one rebuilds it.
    QTcpSocket* first = w.mTCPClient;
    w.ConnectionChange(link);
    EXPECT_EQ(w.mTCPClient, first);
    link->mDevicePath = "localhost";
    w.ConnectionChange(link);
    EXPECT_NE(w.mTCPClient, first);
    ASSERT_TRUE(testsupport::WaitFor([&] { return amp.Connected() == 1 && amp.clients.size() == 2; }, 5000));

    // Switching to USB closes the diagnostics connection.
    link->mSelectedCommsInterface = USBInterface;
    w.ConnectionChange(link);
    EXPECT_EQ(w.mTCPClient, nullptr);
    EXPECT_TRUE(testsupport::WaitFor([&] { return amp.Connected() == 0; }, 5000));
}

TEST_F(DiagnosticsLog, RefusedDiagnosticsConnectionShowsNothing) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    TfrmDebugLog::SetDiagnosticsPort(port);
    OpenLink();
    link->mSelectedCommsInterface = EthernetInterface;
    link->mDevicePath = "127.0.0.1";
    TfrmDebugLog w;
    w.ConnectionChange(link);
    ASSERT_NE(w.mTCPClient, nullptr);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return w.mTCPClient->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Shown(w), "");
}

TEST_F(DiagnosticsLog, UsbLogNotificationsAndRequests) {
    OpenLink();
    link->mSelectedCommsInterface = USBInterface;
    link->mConnectedDeviceType = TavexAmp_310M;

    // Log text before the window exists is dropped.
    ASSERT_TRUE(frmDebugLog.isNull());
    EXPECT_TRUE(DebugLogNotification(usb_log_event, QByteArray("lost\n", 6)));

    auto* w = new TfrmDebugLog;
    frmDebugLog = w;
    w->ConnectionChange(link);
    EXPECT_TRUE(w->btnMemUsage->isEnabled());
    EXPECT_TRUE(w->optEthernetBusLogging->isHidden());

    // The notification pipe's bytes as the amplifier sends them, through the
    // link to its owner, which hands log events on as the main window does.
    struct MainWindowStandIn : TTavexBusForm {
        bool ProcessNotification(TUSBNotification n, const QByteArray& d) override {
            return DebugLogNotification(n, d);
        }
    } mainWindow;
    auto* usbLink = new TTavexBusComms(QStringLiteral("ttyS8"), &mainWindow);
    QByteArray pipe;
    pipe.append(char(usb_log_event)).append("Heap free 1234\n").append('\0');
    pipe.append(char(usb_log_event)).append("Tas");
    mem.Deliver(usbLink, pipe, PipeUSBNotify);
    mem.Deliver(usbLink, QByteArray("ks 7\r\n").append('\0'), PipeUSBNotify);
    EXPECT_EQ(Shown(*w), "Heap free 1234\nTasks 7\n");
    mainWindow.Disconnect();
    EXPECT_FALSE(DebugLogNotification(usb_ir_learn_event, QByteArray("xx")));

    // Resource usage and Ethernet bus logging go out as usb_log_data requests.
    auto requests = [&] {
        std::vector<int> values;
        for (const auto& i : mem.state->sent)
            if (i.USBCommand == usb_log_data) values.push_back(i.wValue);
        return values;
    };
    w->btnMemUsage->click();
    link->mConnectedDeviceType = VantageAmp_740M_DA;
    w->ConnectionChange(link);
    EXPECT_FALSE(w->optEthernetBusLogging->isHidden());
    w->optEthernetBusLogging->click();
    w->optEthernetBusLogging->click();
    EXPECT_EQ(requests(), (std::vector<int>{0, 1, 2}));

    link->mSelectedCommsInterface = RS232Interface;
    w->ConnectionChange(link);
    EXPECT_FALSE(w->btnMemUsage->isEnabled());
    delete w;
    EXPECT_TRUE(frmDebugLog.isNull());
}

} // namespace
