// The simulated panel through the real link and WinUSB transport, driven with
// raw requests: its object store, system information, learning, execution,
// firmware restart and faults, as the panels' firmware answers them.
#include "devlink/TavexBusComms.h"
#include "panelkit/TouchPanelDefs.h"
#include "platform/DeviceDiscovery.h"
#include "platform/MessageBox.h"
#include "tests/devlink/MemoryTransport.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using devlinktest::RecordingForm;
using peers::SimPanel;
using testsupport::WaitFor;

namespace {

// The checksum the panel expects is the byte sum negated modulo 256, so the data plus the checksum
// sum to zero; for "abc" the sum 294 wraps to 38 and the checksum is 218.
uint8_t NegSum(const QByteArray& b) {
    uint8_t s = 0;
    for (char c : b)
        s = uint8_t(s + uint8_t(c));
    return uint8_t(0 - s);
}

// Each test gets its own bus with one simulated keypad plugged in and a real TTavexBusComms link
// opened on it; the RecordingForm collects the raw reply chunks and the notifications the link
// hands up.
class PanelTransferPeer : public ::testing::Test {
protected:
    // The device has to be on the bus before the link is made, because the link is required to be
    // connected as soon as it is constructed; the device type follows the kind, TavexPNC for the
    // colour keypad and TavexPND for the display keypad.
    void Open(SimPanel::Kind kind) {
        platform::SetRealSerialPortsHidden(true);
        device = peers::MakeWinUsbDevice(kind == SimPanel::Kind::ColourKeypad ? TavexPNC : TavexPND);
        panel = std::make_unique<SimPanel>(device, kind);
        bus.Plug(device);
        form = std::make_unique<RecordingForm>();
        link = new TTavexBusComms(TCommsDeviceTypes{TavexPNC, TavexPND}, form.get());
        ASSERT_TRUE(link->GetConnected());
    }
    void SetUp() override { Open(SimPanel::Kind::ColourKeypad); }
    // The form goes before the panel, so the link closes and sends its closing requests while the
    // panel still answers; the deferred deletions then run so nothing of one test outlives it. The
    // device stays plugged in, so a test that reopens must unplug it itself.
    void TearDown() override {
        form.reset();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetRealSerialPortsHidden(false);
    }
    // A reply may come as several raw chunks; this joins them in arrival order.
    QByteArray AllRaw() const {
        QByteArray all;
        for (const QByteArray& b : form->raw)
            all += b;
        return all;
    }
    // Sends one vendor request and waits up to five seconds for at least replyBytes bytes, then
    // returns whatever has come, so a short or missing answer fails the caller's comparison
    // instead of hanging.
    QByteArray Exchange(TUSBCommand cmd, uint16_t value, uint16_t index, int replyBytes,
                        const QByteArray& data = {}) {
        form->raw.clear();
        link->SendUSBCommand(cmd, value, index, data, true);
        WaitFor([&] { return AllRaw().size() >= replyBytes; }, 5000);
        return AllRaw();
    }
    // The request data are the object's size in three bytes, low first, then the checksum; the
    // object's bytes follow as a raw write. A 5000-byte object gives 0x88, 0x13, 0x00.
    QByteArray Send(uint16_t id, uint8_t type, const QByteArray& data, uint8_t checksum) {
        form->raw.clear();
        QByteArray req;
        req.append(char(data.size() & 0xFF)).append(char((data.size() >> 8) & 0xFF));
        req.append(char((data.size() >> 16) & 0xFF)).append(char(checksum));
        link->SendUSBCommand(usb_send_object, id, type, req, true);
        link->SendRaw(data);
        // The status byte closes the reply: any byte but the 0xFF of a progress record.
        WaitFor(
            [&] {
                QByteArray r = AllRaw();
                // Progress records are three bytes led by 0xFF; once they are stripped, exactly
                // one byte is left only when the closing status has come, so the wait does not end
                // on a progress record.
                while (r.size() >= 3 && uchar(r[0]) == 0xFF)
                    r.remove(0, 3);
                return r.size() == 1;
            },
            5000);
        return AllRaw();
    }

    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<SimPanel> panel;
    std::unique_ptr<RecordingForm> form;
    TTavexBusComms* link = nullptr;
    platform::RecordingAnswerer boxes;
};

} // namespace

TEST_F(PanelTransferPeer, StoreTakesObjectsWithinItsMemoryAndListsThem) {
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 13);
    const QByteArray reply = Send(0x0102, 7, data, NegSum(data));
    EXPECT_TRUE(reply.contains(QByteArray("\xFF\xFE", 2))); // progress while the data come
    EXPECT_EQ(reply.right(1), QByteArray(1, '\0'));
    EXPECT_EQ(panel->Get(0x0102).data, data);
    EXPECT_EQ(panel->Get(0x0102).type, 7);

    struct Case {
        const char* what;
        uint16_t id;
        QByteArray bytes;
        int checksumDelta;
        uint32_t capacity;
        char status;
    };
    // At this point the store holds only the 5000-byte object 0x0102. A checksum one off gets
    // status 1; 100 more bytes at a capacity of 5050 would need 5100, so status 2; replacing
    // 0x0102 with 5040 bytes needs only 5040, because the old 5000 no longer count, so it fits.
    const Case cases[] = {
        {"wrong checksum", 0x0200, "abc", 1, panelkit::kMemorySizeColourKeypad, 1},
        {"beyond the memory", 0x0201, QByteArray(100, 'x'), 0, 5050, 2},
        {"replacing an object counts its new size only", 0x0102, QByteArray(5040, 'y'), 0, 5050, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->SetCapacity(c.capacity);
        const QByteArray r = Send(c.id, 7, c.bytes, uint8_t(NegSum(c.bytes) + c.checksumDelta));
        EXPECT_EQ(r.right(1), QByteArray(1, c.status));
        // An object holds exactly the sent bytes when, and only when, the status was 0; the
        // refused objects are not stored.
        EXPECT_EQ(panel->Has(c.id) && panel->Get(c.id).data == c.bytes, c.status == 0);
    }

    panel->Put(0xFFFE, 8, "1\tMain\t{A}{B}\r");
    // Each 7-byte record is the ID (low byte first), the type, the size in three bytes (low first)
    // and the valid byte, in ascending ID order. A record of seven zeros ends the list, and the
    // status byte follows it. 0xB0, 0x13 is 5040, the size left by the replacement, and the text
    // object is 14 bytes.
    const QByteArray listing = Exchange(usb_enumerate_objects, 0, 0, 3 * 7 + 1);
    EXPECT_EQ(listing, QByteArray("\x02\x01\x07\xB0\x13\x00\x01"
                                  "\xFE\xFF\x08\x0E\x00\x00\x01",
                                  14) +
                           QByteArray(7, '\0') + QByteArray(1, '\0'));
}

TEST_F(PanelTransferPeer, ReadBackGivesStatusHeaderAndBytesOrTheChangedByte) {
    panel->Put(5, 14, "device");
    // The answer is the status, the type, the size in three bytes, the checksum and the bytes: 1 +
    // 1 + 3 + 1 + 6 = 12. An unknown ID gets the single status byte 3.
    EXPECT_EQ(Exchange(usb_receive_object, 5, 0, 12),
              QByteArray("\x00\x0E\x06\x00\x00", 5) + char(NegSum("device")) + "device");
    EXPECT_EQ(Exchange(usb_receive_object, 6, 0, 1), QByteArray(1, 3));

    // Offset 2 is changed, so the first two bytes still match. The panel computes the checksum
    // over the changed bytes, so only comparing the bytes themselves can show the change.
    panel->ChangeOnReadBack(5, 2);
    const QByteArray changed = Exchange(usb_receive_object, 5, 0, 12);
    ASSERT_EQ(changed.size(), 12);
    EXPECT_NE(changed.mid(6), QByteArray("device"));
    EXPECT_EQ(changed.mid(6).left(2), QByteArray("de"));
    EXPECT_EQ(uint8_t(changed[5]), NegSum(changed.mid(6))); // the checksum covers what is sent
    EXPECT_EQ(panel->Get(5).data, QByteArray("device"));    // the store keeps the right bytes
}

TEST_F(PanelTransferPeer, SystemInformationNamesFirmwareAndType) {
    struct Case {
        SimPanel::Kind kind;
        panelkit::TFirmwareVersion version;
        uint8_t type;
    };
    const Case cases[] = {
        {SimPanel::Kind::ColourKeypad, panelkit::kCurrentFirmwareColourKeypad,
         panelkit::kFirmwareTypeColourKeypad},
        {SimPanel::Kind::DisplayKeypad, panelkit::kCurrentFirmwareDisplayKeypad,
         panelkit::kFirmwareTypeDisplayKeypad},
    };
    // Each case drops the previous link, unplugs its device and opens a fresh panel of the case's
    // kind, so the first case also starts again from a new colour keypad.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TearDown();
        bus.Unplug(device);
        Open(c.kind);
        const QByteArray info = Exchange(usb_fetch_system_info, 0, 0, 16);
        ASSERT_EQ(info.size(), 16);
        EXPECT_EQ(uint8_t(info[0]), c.version.major);
        EXPECT_EQ(uint8_t(info[1]), c.version.minor);
        EXPECT_EQ(uint8_t(info[2]), c.type);
    }
    // SetFirmware overrides both the version and the type code reported by the panel that is now
    // open.
    panel->SetFirmware(1, 1, 2);
    EXPECT_EQ(Exchange(usb_fetch_system_info, 0, 0, 16).left(3), QByteArray("\x01\x01\x02", 3));
}

TEST_F(PanelTransferPeer, LearntCodesAreStoredAndNotifiedAndObjectsExecute) {
    EXPECT_EQ(panel->Learn("code"), -1); // not learning
    // Value 1 turns learning on and value 0 turns it off; both answer status 0.
    EXPECT_EQ(Exchange(usb_select_learn_ir_mode, 1, 0, 1), QByteArray(1, 0));
    EXPECT_TRUE(panel->LearnMode());
    // With the first learnt ID taken, Learn moves on to the next free one and returns it.
    panel->Put(panelkit::kLearntFirstID, 12, "taken");
    EXPECT_EQ(panel->Learn("code"), panelkit::kLearntFirstID + 1);
    ASSERT_TRUE(WaitFor([&] { return !form->notifications.empty(); }, 5000));
    EXPECT_EQ(form->notifications.back().first, usb_ir_learn_event);
    EXPECT_EQ(form->notifications.back().second, QByteArray("\x01\xF0", 2)); // low byte first
    EXPECT_EQ(panel->Get(panelkit::kLearntFirstID + 1).type, panelkit::kTypeLearntIR);
    // A code learnt at a chosen ID; the host's deletion is recorded.
    EXPECT_TRUE(panel->LearnAt(0x1234, "code2"));
    ASSERT_TRUE(WaitFor([&] { return form->notifications.size() >= 2; }, 5000));
    EXPECT_EQ(form->notifications.back().second, QByteArray("\x34\x12", 2));
    EXPECT_EQ(Exchange(usb_delete_object, 0x1234, 0, 1), QByteArray(1, 0));
    EXPECT_EQ(panel->DeletedIDs(), QList<uint16_t>{0x1234});
    EXPECT_FALSE(panel->Has(0x1234));
    EXPECT_EQ(Exchange(usb_select_learn_ir_mode, 0, 0, 1), QByteArray(1, 0));
    EXPECT_FALSE(panel->LearnMode());
    // Once learning is off, LearnAt refuses whatever the ID.
    EXPECT_FALSE(panel->LearnAt(0x1235, "code3"));

    // The value carries the ID and the index carries the repeat count. The unknown ID 0x4444 gets
    // status 3 and is not recorded, so only one execution is listed.
    EXPECT_EQ(Exchange(usb_execute_object, panelkit::kLearntFirstID, 3, 1), QByteArray(1, 0));
    EXPECT_EQ(Exchange(usb_execute_object, 0x4444, 0, 1), QByteArray(1, 3));
    ASSERT_EQ(panel->Executed().size(), 1);
    EXPECT_EQ(panel->Executed()[0], qMakePair(panelkit::kLearntFirstID, uint16_t(3)));
}

TEST_F(PanelTransferPeer, FirmwareForThisModelRestartsThePanel) {
    // The two images differ only in their first byte; the panel answers this one with status 1 and
    // does not restart.
    const QByteArray foreign = QByteArray("\x3D\x96\x5A\xA5", 4) + QByteArray(600, 'f');
    EXPECT_EQ(Send(panelkit::kFirmwareObjectID, 10, foreign, NegSum(foreign)).right(1), QByteArray(1, 1));
    EXPECT_FALSE(panel->Restarted());

    const QByteArray image = QByteArray("\x28\x96\x5A\xA5", 4) + QByteArray(600, 'f');
    EXPECT_EQ(Send(panelkit::kFirmwareObjectID, 10, image, NegSum(image)).right(1), QByteArray(1, 0));
    // Once the image is accepted, the device leaves the bus, so the link loses its connection.
    ASSERT_TRUE(WaitFor([&] { return !link->GetConnected(); }, 5000));
    EXPECT_TRUE(panel->Restarted());
    EXPECT_EQ(panel->FirmwareImage(), image);
    EXPECT_FALSE(panel->Has(panelkit::kFirmwareObjectID)); // not an object of the store
}

TEST_F(PanelTransferPeer, FaultsSilenceErrorStatusLostBytesAndDisconnectMidTransfer) {
    panel->Put(9, 2, QByteArray(300, 'p'));
    // FailNextWith affects one status only, and the failed delete kept the object: the second
    // delete still finds it and answers 0, where a missing object would get 3.
    panel->FailNextWith(2);
    EXPECT_EQ(Exchange(usb_delete_object, 9, 0, 1), QByteArray(1, 2));
    EXPECT_EQ(Exchange(usb_delete_object, 9, 0, 1), QByteArray(1, 0));
    EXPECT_FALSE(panel->Has(9));

    // With no answer to wait for, the test waits until the panel has seen its third request (two
    // deletes and this listing), then lets queued events run before checking that nothing came
    // back.
    panel->SetSilent(true);
    form->raw.clear();
    link->SendUSBCommand(usb_enumerate_objects, 0, 0, {}, true);
    ASSERT_TRUE(WaitFor([&] { return panel->Requests().size() == 3; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(AllRaw().isEmpty());
    panel->SetSilent(false);

    // A lost request is neither carried out nor answered; a lost status byte
    // belongs to a request that was carried out. The next answer is the
    // next request's own.
    panel->Put(11, 2, "r");
    // The dropped request still counts in Requests but leaves object 11 in the store. The next
    // request is carried out but its status is lost. Neither leaves a byte for the host, and the
    // third delete's own answer, 3 because object 11 is gone, shows that no stale status comes
    // ahead of it.
    panel->DropNextRequest();
    form->raw.clear();
    link->SendUSBCommand(usb_delete_object, 11, 0, {}, true);
    ASSERT_TRUE(WaitFor([&] { return panel->Requests().size() == 4; }, 5000));
    EXPECT_TRUE(panel->Has(11));
    panel->LoseNextStatus();
    link->SendUSBCommand(usb_delete_object, 11, 0, {}, true);
    ASSERT_TRUE(WaitFor([&] { return panel->Requests().size() == 5; }, 5000));
    EXPECT_FALSE(panel->Has(11));
    QCoreApplication::processEvents();
    EXPECT_TRUE(AllRaw().isEmpty());
    EXPECT_EQ(Exchange(usb_delete_object, 11, 0, 1), QByteArray(1, SimPanel::NoSuchObject));

    panel->Put(10, 2, QByteArray(300, 'q'));
    // The object is 300 bytes and the device goes after 50 of them, so the host sees at most 50
    // bytes before the link drops.
    panel->DisconnectAfter(50);
    form->raw.clear();
    link->SendUSBCommand(usb_receive_object, 10, 0, {}, true);
    ASSERT_TRUE(WaitFor([&] { return !link->GetConnected(); }, 5000));
    EXPECT_LE(AllRaw().size(), 50);
}

// A host that closes its link sends the closing request from each transmit
// thread; nobody reads an answer to it, so the panel sends none, and the next
// link's first reply is its own.
TEST_F(PanelTransferPeer, ClosingLinkLeavesNothingForTheNextLink) {
    panel->Put(7, 3, "seven");
    form.reset(); // closes the link: two closing requests
    ASSERT_TRUE(WaitFor([&] { return panel->Requests().count(SimPanel::Closing) == 2; }, 5000));
    // Nothing waits unread on endpoint 0x82 after the two closing requests, which is what lets the
    // next link's first reply be its own.
    EXPECT_EQ(device->Pending(0x82), 0);
    form = std::make_unique<RecordingForm>();
    link = new TTavexBusComms(TCommsDeviceTypes{TavexPNC, TavexPND}, form.get());
    ASSERT_TRUE(link->GetConnected());
    // The reply is the record of ID 7, the terminating record of seven zeros and the status byte:
    // 7 + 7 + 1 bytes.
    const QByteArray listing = Exchange(usb_enumerate_objects, 0, 0, 7 + 7 + 1);
    ASSERT_EQ(listing.size(), 15);
    EXPECT_EQ(listing.left(2), QByteArray("\x07\x00", 2)); // the record of ID 7 comes first
    EXPECT_EQ(listing.back(), char(SimPanel::Ok));
}
