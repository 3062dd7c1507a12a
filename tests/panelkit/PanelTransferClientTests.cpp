// A panel document's transfer requests through the designer's client services
// and a real link to the simulated panel: objects sent with progress, listed,
// read back and deleted; learn mode and execution; the class test; error
// statuses, silence, a lost device and Cancel, each ending the wait.
#include "model/KeypadDevice.h"
#include "panelkit/PanelTransfer.h"
#include "panelkit/TouchPanelDefs.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using panelkit::TPanelTransfer;
using peers::SimPanel;
using testsupport::WaitFor;

namespace {

class PanelTransferClient : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetRealSerialPortsHidden(true);
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<SimPanel>(device, SimPanel::Kind::ColourKeypad);
        bus.Plug(device);
        client = std::make_unique<paneltest::PanelLinkClient>([](TCommsDeviceType type) {
            return type == TavexPNC ? TKeypadDevice::StaticClass() : TZDMObject::StaticClass();
        });
        ASSERT_TRUE(client->GetConnected());
        client->documentRawData = [this](QByteArray& d) { return xfer.ProcessRawData(d); };
        xfer.OnProgress = [this](int p) { progress.append(p); };
    }
    void TearDown() override {
        platform::SetSleepHook({});
        client.reset();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetRealSerialPortsHidden(false);
    }

    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<SimPanel> panel;
    std::unique_ptr<paneltest::PanelLinkClient> client;
    TPanelTransfer xfer{TKeypadDevice::StaticClass()};
    QList<int> progress;
    platform::RecordingAnswerer boxes;
};

QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * seed + (i >> 7));
    return b;
}

} // namespace

TEST_F(PanelTransferClient, ObjectsGoOutComeBackAndGo) {
    const QByteArray big = Pattern(40000, 7);
    ASSERT_EQ(xfer.SendObject(0x0010, 7, big, panelkit::kTransferInactivityMs), USBCommand_Success);
    ASSERT_EQ(xfer.SendObject(0x0011, 14, "dev", panelkit::kTransferInactivityMs), USBCommand_Success);
    ASSERT_EQ(xfer.SendObject(0x0012, 8, QByteArray(), panelkit::kTransferInactivityMs), USBCommand_Success);
    EXPECT_EQ(panel->Get(0x0010).data, big);
    EXPECT_EQ(panel->Get(0x0012).data, QByteArray());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);

    QList<usbxfer::TObjectRecord> records;
    ASSERT_EQ(xfer.ListObjects(records), USBCommand_Success);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].id, 0x0010);
    EXPECT_EQ(records[0].type, 7);
    EXPECT_EQ(records[0].size, 40000u);
    EXPECT_TRUE(records[0].valid);
    EXPECT_EQ(records[2].size, 0u);

    usbxfer::TObjectHeader header;
    QByteArray data;
    ASSERT_EQ(xfer.ReceiveObject(0x0010, header, data, panelkit::kTransferInactivityMs), USBCommand_Success);
    EXPECT_EQ(header.type, 7);
    EXPECT_EQ(data, big);
    ASSERT_EQ(xfer.ReceiveObject(0x0012, header, data, panelkit::kTransferInactivityMs), USBCommand_Success);
    EXPECT_TRUE(data.isEmpty());

    EXPECT_EQ(xfer.DeleteObject(0x0011), USBCommand_Success);
    EXPECT_FALSE(panel->Has(0x0011));
    EXPECT_EQ(xfer.DeleteObject(0x0011), USBCommand_Failure);
    EXPECT_EQ(xfer.LastStatus(), 3);

    panelkit::TPanelSystemInfo info;
    ASSERT_EQ(xfer.FetchSystemInfo(info), USBCommand_Success);
    EXPECT_EQ(info.major, panelkit::kCurrentFirmwareColourKeypad.major);
    EXPECT_EQ(info.typeCode, panelkit::kFirmwareTypeColourKeypad);

    EXPECT_EQ(xfer.SelectLearnMode(true), USBCommand_Success);
    EXPECT_TRUE(panel->LearnMode());
    EXPECT_EQ(xfer.ExecuteObject(0x0010, 2), USBCommand_Success);
    ASSERT_EQ(panel->Executed().size(), 1);
    EXPECT_EQ(panel->Executed()[0].second, 2);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Bytes that arrive while no request runs are not the document's.
    QByteArray stray("\x00", 1);
    EXPECT_FALSE(xfer.ProcessRawData(stray));
}

TEST_F(PanelTransferClient, RequestsOfAnotherDeviceClassAreNotSent) {
    // The connected colour keypad's class (the keypad document) derives from
    // the object class, so a request naming the object class goes out ...
    TPanelTransfer general(TZDMObject::StaticClass());
    client->documentRawData = [&](QByteArray& d) { return general.ProcessRawData(d); };
    panelkit::TPanelSystemInfo info;
    EXPECT_EQ(general.FetchSystemInfo(info), USBCommand_Success);
    // ... and the display keypad's class is not the keypad document's: nothing is sent.
    client.reset();
    bus.Unplug(device);
    auto pnd = peers::MakeWinUsbDevice(TavexPND);
    SimPanel display(pnd, SimPanel::Kind::DisplayKeypad);
    bus.Plug(pnd);
    client = std::make_unique<paneltest::PanelLinkClient>([](TCommsDeviceType type) {
        return type == TavexPNC ? TKeypadDevice::StaticClass() : TZDMObject::StaticClass();
    });
    ASSERT_TRUE(client->GetConnected());
    client->documentRawData = [this](QByteArray& d) { return xfer.ProcessRawData(d); };
    platform::ManualClock clock;
    platform::SetSleepHook([&](int ms) { clock.Advance(uint32_t(ms) * 50); });
    EXPECT_EQ(xfer.SendObject(1, 7, "abc", panelkit::kTransferInactivityMs), USBCommand_Failure);
    EXPECT_EQ(client->refused, 2); // the request and its bytes
    EXPECT_TRUE(display.Requests().isEmpty());
    EXPECT_TRUE(pnd->Received(0x01).isEmpty());
}

TEST_F(PanelTransferClient, EveryWaitEndsOnErrorSilenceLossAndCancel) {
    // An error status.
    panel->FailNextWith(2);
    EXPECT_EQ(xfer.SendObject(1, 7, "abc", panelkit::kTransferInactivityMs), USBCommand_Failure);
    EXPECT_EQ(xfer.LastStatus(), 2);
    EXPECT_FALSE(panel->Has(1));

    // A reply that does not check: a truncated listing record never ends, the
    // limit does. Silence: the test clock runs fast once the panel has the request.
    usbxfer::TObjectHeader header;
    QByteArray data;
    {
        platform::ManualClock clock;
        int asked = 0;
        platform::SetSleepHook([&](int ms) {
            if (panel->Requests().size() > asked)
                clock.Advance(1000);
            else {
                clock.Advance(uint32_t(ms));
                QThread::msleep(ms);
            }
        });
        panel->SetSilent(true);
        asked = int(panel->Requests().size());
        QList<usbxfer::TObjectRecord> records;
        EXPECT_EQ(xfer.ListObjects(records), USBCommand_Failure);
        asked = int(panel->Requests().size());
        EXPECT_EQ(xfer.ReceiveObject(1, header, data, panelkit::kTransferInactivityMs), USBCommand_Failure);
        panel->SetSilent(false);
        platform::SetSleepHook({});
    }

    // Cancel while the panel answers: 2, and nothing more goes out until the next session.
    panel->Put(2, 7, Pattern(3000, 3));
    client->documentRawData = [&](QByteArray& d) {
        xfer.Cancel();
        d.clear();
        return true;
    };
    EXPECT_EQ(xfer.ReceiveObject(2, header, data, panelkit::kTransferInactivityMs), USBCommand_Cancel);
    const int before = int(panel->Requests().size());
    EXPECT_EQ(xfer.DeleteObject(2), USBCommand_Cancel);
    EXPECT_EQ(int(panel->Requests().size()), before);
    client->documentRawData = [this](QByteArray& d) { return xfer.ProcessRawData(d); };
    // The rest of the cancelled reply comes while no request runs: nobody takes it.
    // Once the link's reader waits on the empty pipe, all of it is in the event queue.
    ASSERT_TRUE(device->WaitUntilHostWaiting(0x82, 10000));
    platform::PumpEvents();
    xfer.BeginSession();
    EXPECT_EQ(xfer.ReceiveObject(2, header, data, panelkit::kTransferInactivityMs), USBCommand_Success);

    // The device goes in the middle of a read-back.
    panel->DisconnectAfter(100);
    EXPECT_EQ(xfer.ReceiveObject(2, header, data, panelkit::kTransferInactivityMs), USBCommand_Failure);
    EXPECT_FALSE(client->GetConnected());
    EXPECT_EQ(xfer.DeleteObject(2), USBCommand_Failure); // no device: nothing to wait for
}
