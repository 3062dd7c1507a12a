// The link over the WinUSB transport, end to end against simulated devices:
// opening with the pipe checks, command lines, vendor requests, the
// notification pipe, object-transfer status and waits, and a device that
// disappears in the middle of a transfer.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "devlink/WinUSBTransport.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/devlink/MemoryTransport.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

using devlinktest::RecordingForm;
using peers::SimUsbBus;
using peers::SimUsbDevice;
using testsupport::WaitFor;

namespace {

class WinUSBLink : public ::testing::Test {
protected:
    void SetUp() override { platform::SetRealSerialPortsHidden(true); }
    void TearDown() override {
        platform::SetSleepHook({});
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::RemoveAllSimulatedSerialDevices();
        platform::SetRealSerialPortsHidden(false);
    }
    // A USB link for `types`, owned by `form`, with its errors recorded.
    TTavexBusComms* Open(const TCommsDeviceTypes& types) {
        form = std::make_unique<RecordingForm>();
        auto* link = new TTavexBusComms(types, form.get());
        link->SetOnError([this](const QString& msg, bool& handled) {
            errors.append(msg);
            handled = true;
        });
        return link;
    }
    TWinUSBTransport* Transport(TTavexBusComms* link) {
        return dynamic_cast<TWinUSBTransport*>(link->Transport());
    }

    SimUsbBus bus;
    std::unique_ptr<RecordingForm> form;
    QStringList errors;
    platform::RecordingAnswerer answers;
};

class TransferUser : public TIUSBCommandUser {
public:
    void USBCommandProgress(TTavexBusComms*, int) override {}
    void USBCommandStatusChanged(TTavexBusComms* link, TUSBCommandStatus n, TUSBCommandStatus o) override {
        calls.push_back({link, n, o});
    }
    bool USBCommandData(TTavexBusComms*, QByteArray&) override { return false; }
    struct Call {
        TTavexBusComms* link;
        TUSBCommandStatus now, old;
    };
    std::vector<Call> calls;
};

} // namespace

TEST_F(WinUSBLink, OpensFoundDeviceAndRejectsWrongInPipe) {
    auto bad = std::make_shared<SimUsbDevice>(
        0x1781, 0x0901, peers::WinUsbInterfaceGuid(TavexPND),
        QList<platform::UsbEndpoint>{{0x81, platform::UsbBulk, 64}, {0x01, platform::UsbBulk, 64}});
    const QString badPath = bus.Plug(bad);
    TTavexBusComms* link = Open({TavexPND});
    // The constructor's attempt reported to no event; ask again with the event bound.
    EXPECT_FALSE(link->GetConnected());
    EXPECT_FALSE(link->SetDevicePath(badPath, true));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error: In pipe ID incorrect\r\n\r\nError: ")))
        << errors[0].toStdString();
    EXPECT_TRUE(answers.Boxes().empty());

    // A good device beside it: the re-check ends on the first listed device that opens.
    auto good = peers::MakeWinUsbDevice(TavexPND);
    const QString goodPath = bus.Plug(good);
    EXPECT_TRUE(link->CheckConnections());
    EXPECT_TRUE(link->GetConnected());
    EXPECT_EQ(link->mDevicePath, goodPath);
    EXPECT_EQ(link->GetConnectedUSBDeviceType(), TavexPND);
    ASSERT_NE(Transport(link), nullptr);
    EXPECT_EQ(Transport(link)->ThreadCount(), 4);
}

TEST_F(WinUSBLink, CommandLinesWithAndWithoutCommandPipe) {
    auto plain = peers::MakeWinUsbDevice(TavexAmp_620MV, false);
    bus.Plug(plain);
    TTavexBusComms* link = Open({TavexAmp_620MV});
    ASSERT_TRUE(link->GetConnected());
    ASSERT_EQ(Transport(link)->ThreadCount(), 2);
    EXPECT_FALSE(link->ExpectEcho());

    // Without pipe 0x04: the byte count as usb_tavex_cmd_num_bytes, then the line on 0x01.
    link->SendCmd(BuildCommandPacket(0x0B, 0x03, {0x45}));
    ASSERT_TRUE(plain->WaitForReceived(PipeDataOut, 8, 3000));
    EXPECT_EQ(plain->Received(PipeDataOut), QByteArray("0B0345\r\n"));
    ASSERT_EQ(plain->VendorRequests().size(), 1);
    EXPECT_EQ(plain->VendorRequests()[0].requestType, 0x40);
    EXPECT_EQ(plain->VendorRequests()[0].request, usb_tavex_cmd_num_bytes);
    EXPECT_EQ(plain->VendorRequests()[0].value, 8);
    EXPECT_EQ(plain->VendorRequests()[0].index, 0);

    // A vendor request with 12 data bytes carries only the first 8.
    link->SendUSBCommand(usb_write_setting, 7, 9, QByteArray("0123456789AB"), true);
    ASSERT_TRUE(plain->WaitForVendorRequests(2, 3000));
    EXPECT_EQ(plain->VendorRequests()[1].data, QByteArray("01234567"));

    // With pipe 0x04 the line goes there and no request announces it.
    link->SetConnected(false);
    bus.Unplug(plain);
    auto full = peers::MakeWinUsbDevice(TavexAmp_620MV, true);
    bus.Plug(full);
    EXPECT_TRUE(link->CheckConnections()); // searches again and opens the new device
    ASSERT_TRUE(link->GetConnected());
    link->SendCmd(BuildCommandPacket(0x14, 0xFF, {}));
    ASSERT_TRUE(full->WaitForReceived(PipeCommandOut, 6, 3000));
    EXPECT_EQ(full->Received(PipeCommandOut), QByteArray("14FF\r\n"));
    EXPECT_TRUE(full->Received(PipeDataOut).isEmpty());

    // Closing sends usb_closing once per transmit thread.
    link->SetConnected(false);
    int closings = 0;
    for (const auto& r : full->VendorRequests())
        closings += r.request == usb_closing;
    EXPECT_EQ(closings, 2);
}

TEST_F(WinUSBLink, NotificationsReachUsersAndCommandsAfterTheParse) {
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    bus.Plug(dev);
    TTavexBusComms* link = Open({TavexPND});
    ASSERT_TRUE(link->GetConnected());
    form->takeNotifications = true;

    dev->SendNotification(QByteArray::fromHex("0541420004031003 07"));
    ASSERT_TRUE(WaitFor([&] { return !form->packets.empty(); }, 3000));
    ASSERT_EQ(form->notifications.size(), 1u);
    EXPECT_EQ(form->notifications[0].first, usb_log_event);
    EXPECT_EQ(form->notifications[0].second, QByteArray::fromHex("414200"));
    EXPECT_EQ(form->packets[0].Cmd, 0x10);
    EXPECT_EQ(form->packets[0].Zone, 0x03);
    EXPECT_EQ(form->packets[0].Data, (TCommandData{7}));

    // A record split across reads is completed by the next one.
    dev->SendNotification(QByteArray::fromHex("054142"));
    WaitFor([] { return false; }, 150);
    dev->SendNotification(QByteArray::fromHex("4300"));
    ASSERT_TRUE(WaitFor([&] { return form->notifications.size() == 2; }, 3000));
    EXPECT_EQ(form->notifications[1].second, QByteArray::fromHex("41424300"));

    // Data-pipe bytes are raw data, never command lines.
    dev->SendData("0B0345\r\n");
    ASSERT_TRUE(WaitFor([&] { return !form->raw.empty(); }, 3000));
    EXPECT_EQ(form->raw[0], QByteArray("0B0345\r\n"));
    EXPECT_EQ(form->packets.size(), 1u);
}

TEST_F(WinUSBLink, StatusChangesToldToTheTransferUser) {
    devlinktest::MemoryTransportScope memory;
    RecordingForm owner;
    auto* link = new TTavexBusComms(QStringLiteral("ttyS9"), &owner);
    auto user = std::make_shared<TransferUser>();
    link->SetUSBCommandStatus(UploadingObject, user);
    link->SetUSBCommandStatus(DeletingObject, user);
    link->SetUSBCommandStatus(NoUSBCommand, user);
    ASSERT_EQ(user->calls.size(), 2u);
    EXPECT_EQ(user->calls[0].link, link);
    EXPECT_EQ(user->calls[0].now, DeletingObject);
    EXPECT_EQ(user->calls[0].old, UploadingObject);
    EXPECT_EQ(user->calls[1].now, NoUSBCommand);
    EXPECT_EQ(user->calls[1].old, DeletingObject);
    EXPECT_EQ(link->USBCommandUser(), nullptr);
    EXPECT_EQ(user.use_count(), 1);
}

TEST_F(WinUSBLink, WaitEndsOnlyAfterSilence) {
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    bus.Plug(dev);
    TTavexBusComms* link = Open({TavexPND});
    ASSERT_TRUE(link->GetConnected());
    form->takeRaw = 1 << 20;

    // Link time runs on the test clock: every 100 ms of it the device sends a
    // block, and the hook lets it arrive before time goes on. Three seconds of
    // such traffic never time out a 500 ms wait; then the transfer ends itself.
    platform::ManualClock clock(5000);
    auto user = std::make_shared<TransferUser>();
    link->SetUSBCommandStatus(UploadingObject, user);
    int sleeps = 0, feeds = 0;
    platform::SetSleepHook([&](int ms) {
        clock.Advance(static_cast<uint32_t>(ms));
        if (++sleeps % 10 != 0) return;
        if (feeds == 30) {
            link->SetUSBCommandStatus(NoUSBCommand, user);
            return;
        }
        const size_t seen = form->raw.size();
        dev->SendData("progress");
        ++feeds;
        WaitFor([&] { return form->raw.size() > seen; }, 5000);
    });
    EXPECT_TRUE(link->WaitUSBCommandResponse(500, false));
    EXPECT_EQ(feeds, 30);
    EXPECT_GE(clock.Now(), 8000u);
    EXPECT_TRUE(answers.Boxes().empty());

    // Silence: after 300 ms of it the time-out box, failure, and the user told of the end.
    platform::SetSleepHook([&](int ms) { clock.Advance(static_cast<uint32_t>(ms)); });
    link->SetUSBCommandStatus(DownloadObject_data, user);
    const uint32_t start = clock.Now();
    EXPECT_FALSE(link->WaitUSBCommandResponse(300, false));
    EXPECT_GE(clock.Now() - start, 300u);
    EXPECT_LE(clock.Now() - start, 320u);
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Timeout waiting for response."));
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(link->USBCommandStatus(), NoUSBCommand);
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Failure);
    EXPECT_EQ(user->calls.back().now, NoUSBCommand);
    EXPECT_EQ(user->calls.back().old, DownloadObject_data);

    // Allowed to continue: the question, and Yes gives True.
    answers.QueueAnswer(platform::MB_YES);
    link->SetUSBCommandStatus(DownloadObject_data, user);
    EXPECT_TRUE(link->WaitUSBCommandResponse(100, true));
    EXPECT_EQ(answers.Boxes().back().text,
              QStringLiteral("Timeout waiting for response.\r\n\r\nTry to continue?"));
    EXPECT_EQ(answers.Boxes().back().buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(answers.Boxes().back().icon, platform::MsgIcon::Question);
    platform::SetSleepHook({});
}

TEST_F(WinUSBLink, DeviceDisappearingEndsTransferWithFailure) {
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    bus.Plug(dev);
    TTavexBusComms* link = Open({TavexPND});
    ASSERT_TRUE(link->GetConnected());
    auto user = std::make_shared<TransferUser>();
    link->SetUSBCommandStatus(UploadingObject, user);
    link->SendRaw(QByteArray(300000, 'd'));
    QTimer::singleShot(100, [&] { bus.Unplug(dev); });
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(link->WaitUSBCommandResponse(10000, false));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Failure);
    EXPECT_EQ(link->USBCommandStatus(), NoUSBCommand);
    EXPECT_FALSE(link->GetConnected());
    ASSERT_FALSE(answers.Boxes().empty());
    EXPECT_EQ(answers.Boxes().back().text, QStringLiteral("Connection lost."));
    EXPECT_TRUE(errors.isEmpty()); // the re-check found the device gone: nothing else reported
}

TEST_F(WinUSBLink, StalledPipeKeepsTheLinkWorking) {
    auto dev = peers::MakeWinUsbDevice(TavexPND);
    bus.Plug(dev);
    TTavexBusComms* link = Open({TavexPND});
    ASSERT_TRUE(link->GetConnected());
    form->takeRaw = 0;
    dev->Stall(PipeDataIn);
    dev->SendData("after stall");
    ASSERT_TRUE(WaitFor([&] { return !form->raw.empty(); }, 3000));
    EXPECT_EQ(form->raw[0], QByteArray("after stall"));
    EXPECT_GE(dev->ClearHaltCount(PipeDataIn), 1);
    EXPECT_TRUE(link->GetConnected());
    EXPECT_TRUE(answers.Boxes().empty());
}
