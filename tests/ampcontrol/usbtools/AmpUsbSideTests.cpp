// The simulated amplifier's USB side through the real link and WinUSB
// transport: listings, transfers in both directions with progress records
// split across reads, erase behind its guard values, system information, a
// device that disappears in the middle of an upload, and the bus commands of
// the amplifier behind it.
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "devlink/TavexBusComms.h"
#include "devlink/UsbGuardValues.h"
#include "platform/MessageBox.h"
#include "tests/devlink/MemoryTransport.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimAmplifier.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using devlinktest::RecordingForm;
using testsupport::WaitFor;

namespace {

class AmpUsbSide : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetRealSerialPortsHidden(true);
        device = peers::MakeWinUsbDevice(TavexAmp_620MV);
        amp = std::make_unique<peers::SimAmpUsbSide>(device);
        bus.Plug(device);
        form = std::make_unique<RecordingForm>();
        link = new TTavexBusComms(TCommsDeviceTypes{TavexAmp_620MV}, form.get());
        ASSERT_TRUE(link->GetConnected());
    }
    void TearDown() override {
        form.reset();
        amp.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetRealSerialPortsHidden(false);
    }
    QByteArray AllRaw() const {
        QByteArray all;
        for (const QByteArray& b : form->raw)
            all += b;
        return all;
    }
    bool WaitRaw(int bytes) {
        return WaitFor([&] { return AllRaw().size() >= bytes; }, 5000);
    }
    void Upload(uint16_t id, uint8_t type, const QByteArray& data) {
        QByteArray req;
        req.append(char(data.size() & 0xFF)).append(char((data.size() >> 8) & 0xFF));
        req.append(char((data.size() >> 16) & 0xFF)).append(char(NegatedSum(data)));
        link->SendUSBCommand(usb_send_object, id, type, req, true);
        link->SendRaw(data);
    }

    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimAmpUsbSide> amp;
    std::unique_ptr<RecordingForm> form;
    TTavexBusComms* link = nullptr;
    platform::RecordingAnswerer boxes;
};

} // namespace

TEST_F(AmpUsbSide, ListingAndDownloadOfThePartitionSelected) {
    amp->Put(1, 0xFFC5, 10, QByteArray(300, 'f'));
    amp->Put(2, 513, 9, QByteArray("sound"), false);
    link->SendUSBCommand(usb_select_partition, 2, 0, {}, true);
    ASSERT_TRUE(WaitRaw(1));
    EXPECT_EQ(AllRaw(), QByteArray(1, '\0'));
    form->raw.clear();
    link->SendUSBCommand(usb_enumerate_objects, 0, 0, {}, true);
    ASSERT_TRUE(WaitRaw(7 + 8));
    EXPECT_EQ(AllRaw(), QByteArray("\x01\x02\x09\x05\x00\x00\x00", 7) + QByteArray(8, '\0'));

    form->raw.clear();
    link->SendUSBCommand(usb_receive_object, 513, 0, {}, true);
    ASSERT_TRUE(WaitRaw(1 + 5 + 5));
    EXPECT_EQ(AllRaw(),
              QByteArray("\x00\x09\x05\x00\x00", 5) + char(NegatedSum(QByteArray("sound"))) + "sound");

    form->raw.clear();
    link->SendUSBCommand(usb_receive_object, 0xFFC5, 0, {}, true); // lives in partition 1
    ASSERT_TRUE(WaitRaw(1));
    EXPECT_EQ(AllRaw(), QByteArray(1, 3));
}

TEST_F(AmpUsbSide, UploadStoredByteExactWithProgressSplitAcrossReads) {
    amp->SetSplitProgress(true);
    QByteArray data(100000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + (i >> 8));
    Upload(10000, 24, data);
    ASSERT_TRUE(WaitFor([&] { return amp->Has(0, 10000) && AllRaw().endsWith(QByteArray(1, '\0')); }, 5000));
    EXPECT_EQ(amp->Get(0, 10000).data, data);
    EXPECT_EQ(amp->Get(0, 10000).type, 24);
    // The device sends every progress record as a lone 0xFF transfer followed
    // by 0xFE p; the link may hand several reads over at once when the GUI
    // thread is slower than the reader, so only the records themselves are
    // certain to be seen.
    EXPECT_TRUE(AllRaw().contains(QByteArray("\xFF\xFE", 2)));

    // A wrong checksum is a memory error; the object is not stored.
    form->raw.clear();
    QByteArray req("\x03\x00\x00\x00", 4);
    link->SendUSBCommand(usb_send_object, 10001, 24, req, true);
    link->SendRaw("abc");
    ASSERT_TRUE(WaitFor([&] { return AllRaw().endsWith(QByteArray(1, 2)); }, 5000));
    EXPECT_FALSE(amp->Has(0, 10001));
}

TEST_F(AmpUsbSide, EraseAndMemoryTestOnlyWithTheirGuards) {
    amp->Put(1, 1, 3, "x");
    link->SendUSBCommand(usb_select_partition, 1, 0, {}, true);
    ASSERT_TRUE(WaitRaw(1));
    form->raw.clear();
    link->SendUSBCommand(usb_bulk_erase, 0x1234, 0, {}, true);
    ASSERT_TRUE(WaitRaw(1));
    EXPECT_EQ(AllRaw(), QByteArray(1, 5));
    EXPECT_TRUE(amp->Has(1, 1));
    form->raw.clear();
    link->SendUSBCommand(usb_bulk_erase, usbguard::kBulkEraseValue, usbguard::kBulkEraseIndex, {}, true);
    ASSERT_TRUE(
        WaitFor([&] { return amp->EraseCount(1) == 1 && AllRaw().endsWith(QByteArray(1, '\0')); }, 5000));
    EXPECT_FALSE(amp->Has(1, 1));
    EXPECT_TRUE(AllRaw().startsWith("\xFF\xFE\x19"));

    form->raw.clear();
    amp->SetBadSector(0x0102);
    link->SendUSBCommand(usb_memory_test, usbguard::kMemoryTestValue, 0, {}, true);
    ASSERT_TRUE(WaitRaw(9));
    EXPECT_EQ(AllRaw(), QByteArray("\xFF\xFE\x32\xFF\xFE\x64\x01\x02\x00", 9));

    form->raw.clear();
    link->SendUSBCommand(usb_fetch_system_info, 0, 0, {}, true);
    ASSERT_TRUE(WaitRaw(16));
    EXPECT_EQ(AllRaw().left(2), QByteArray("\x03\x0E", 2));
}

TEST_F(AmpUsbSide, DisconnectInTheMiddleOfAnUploadEndsTheWait) {
    amp->DisconnectAfter(2000);
    link->SetUSBCommandStatus(UploadingObject, nullptr);
    Upload(10000, 24, QByteArray(50000, 'z'));
    EXPECT_FALSE(link->WaitUSBCommandResponse(30000, false));
    EXPECT_EQ(link->USBCommandStatus(), NoUSBCommand);
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Failure);
    EXPECT_FALSE(amp->Has(0, 10000));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, QStringLiteral("Connection lost."));
}

// Bus commands over USB: the program's command line goes out on the command
// pipe; with the amplifier behind the USB side it answers, each answer a
// command record on the notification pipe that reaches the forms as a packet
// (nothing on the data pipe). The control: a USB side with no amplifier behind
// it takes the line and answers nothing.
TEST_F(AmpUsbSide, BusCommandsAnsweredAsCommandRecordsOnTheNotificationPipe) {
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the amplifier behind the USB side" : "no amplifier behind it");
        auto amplifier = std::make_shared<peers::SimAmplifier>();
        if (served) amp->ServeBus(amplifier);
        form->packets.clear();
        form->raw.clear();
        const qsizetype linesBefore = amp->LinesReceived().size();
        link->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF, {}));
        ASSERT_TRUE(WaitFor([&] { return amp->LinesReceived().size() == linesBefore + 1; }, 5000));
        EXPECT_EQ(amp->LinesReceived().back(), QByteArray("14FF"));
        EXPECT_EQ(amplifier->Received().size(), served ? 1u : 0u);
        if (served) {
            // One report per zone the amplifier serves (0 to 5).
            ASSERT_TRUE(WaitFor([&] { return form->packets.size() == 6; }, 5000)) << form->packets.size();
            for (size_t z = 0; z < 6; ++z) {
                SCOPED_TRACE(z);
                EXPECT_EQ(form->packets[z].Cmd, 0x94);
                EXPECT_EQ(form->packets[z].Zone, z);
                EXPECT_EQ(form->packets[z].Data, (TCommandData{0, 23, 0x84, 0x12, 0x34}));
            }
        } else {
            // Everything the device sent has reached the forms.
            ASSERT_TRUE(device->WaitUntilHostWaiting(0x83, 5000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(form->packets.empty());
        }
        EXPECT_TRUE(form->raw.empty());
        amp->ServeBus(nullptr);
    }
}
