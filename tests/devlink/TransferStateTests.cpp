// The link's USB transfer state changed only through its operations, and the
// transfer client's reply decoder that drives it from the data pipe.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/TickCount.h"
#include "tests/devlink/MemoryTransport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using devlinktest::MemoryTransportScope;
using devlinktest::RecordingForm;

namespace {

// Records every callback the link makes to the user of a USB transfer, in order, so tests can
// check what the user was told.
class RecordingUser : public TIUSBCommandUser {
public:
    void USBCommandProgress(TTavexBusComms*, int position) override { progress.push_back(position); }
    void USBCommandStatusChanged(TTavexBusComms*, TUSBCommandStatus now, TUSBCommandStatus old) override {
        changes.push_back({now, old});
    }
    // Takes all bytes it is given, clearing the buffer and reporting them as consumed.
    bool USBCommandData(TTavexBusComms*, QByteArray& data) override {
        received += data;
        data.clear();
        return true;
    }
    std::vector<int> progress;
    std::vector<std::pair<TUSBCommandStatus, TUSBCommandStatus>> changes;
    QByteArray received;
};

// Captures what the reply decoder reports outside the link: a firmware version and any error
// texts.
class RecordingSink : public usbxfer::TUSBReplySink {
public:
    void FirmwareVersionReceived(uint8_t major, uint8_t minor) override { version = {major, minor}; }
    void ShowTransferError(const QString& text) override { errors.push_back(text); }
    // Stays {-1, -1} unless a version was reported.
    std::pair<int, int> version{-1, -1};
    std::vector<QString> errors;
};

// mem is declared before owner, so it is destroyed after it and the factory stays installed until
// the owner's link is gone.
class TransferState : public ::testing::Test {
protected:
    // Opens through the memory transport installed by mem, so no real port is touched.
    void SetUp() override { link = new TTavexBusComms(QStringLiteral("ttyS9"), &owner); }
    // Disconnecting first and then running deferred deletions clears anything queued for deletion
    // during the test before the next one starts.
    void TearDown() override {
        owner.Disconnect();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MemoryTransportScope mem;
    RecordingForm owner;
    TTavexBusComms* link = nullptr;
    // Tests check use_count on this pointer to see whether the link still holds a reference.
    std::shared_ptr<RecordingUser> user = std::make_shared<RecordingUser>();
};

} // namespace

// Setting the result alone must not change the status or notify the user.
TEST_F(TransferState, ResultSetterLeavesTheStatusAndTheUser) {
    link->SetUSBCommandStatus(UploadingObject, user);
    link->SetUSBCommandResult(USBCommand_Failure);
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Failure);
    EXPECT_EQ(link->USBCommandStatus(), UploadingObject);
    EXPECT_EQ(link->USBCommandUser(), user);
    EXPECT_TRUE(user->changes.empty());
}

TEST_F(TransferState, AbandonEndsTheTransferAndTellsTheUser) {
    link->SetUSBCommandResult(USBCommand_Success);
    link->SetUSBCommandStatus(UploadingObject, user);
    link->AbandonUSBCommand(USBCommand_Cancel);
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Cancel);
    EXPECT_EQ(link->USBCommandStatus(), NoUSBCommand);
    ASSERT_EQ(user->changes.size(), 1u);
    EXPECT_EQ(user->changes[0], std::make_pair(NoUSBCommand, UploadingObject));
    EXPECT_EQ(link->USBCommandUser(), nullptr);
    // A use_count of 1 means the link dropped its reference to the user.
    EXPECT_EQ(user.use_count(), 1); // released

    // No transfer running: only the result is recorded, nobody is told.
    link->AbandonUSBCommand(USBCommand_Failure);
    EXPECT_EQ(link->USBCommandResult(), USBCommand_Failure);
    EXPECT_EQ(user->changes.size(), 1u);
}

TEST_F(TransferState, InactivityTimerRestartsOnRequestAndOnRawData) {
    platform::ManualClock clock(4000);
    link->RestartUSBInactivityTimer();
    EXPECT_EQ(link->LastRX(), 4000u);
    clock.Advance(250);
    // With raw processing forced, the delivered byte is handled as raw data, and that restarts the
    // timer at the clock's 4250.
    link->mForceRawProcessing = true;
    mem.Deliver(link, "x");
    EXPECT_EQ(link->LastRX(), 4250u);
}

namespace {

// One reply scenario: the transfer started, the chunks delivered, and the status, result, progress
// reports, sink errors, version and bytes passed to the user expected at the end.
struct ReplyCase {
    const char* name;
    TUSBCommandStatus status;
    std::vector<QByteArray> deliveries;
    TUSBCommandStatus endStatus;
    TUSBCommandResult result;
    std::vector<int> progress;
    std::vector<QString> errors;
    std::pair<int, int> version;
    QByteArray toUser;
};

} // namespace

TEST_F(TransferState, ReplyDecoderEndsTransfersFromTheirReplies) {
    // A system-information reply: version bytes 3 and 14 followed by 14 filler bytes, 16 bytes in
    // all; the 15-byte case ends in failure with no version.
    const QByteArray info = QByteArray::fromHex("030e") + QByteArray(14, 'i');
    const std::pair<int, int> none{-1, -1};
    // In both progress cases a trailing 0x00 ends the transfer with success and the user's
    // progress list ends with 0.
    const ReplyCase cases[] = {
        {"upload: progress, busy bytes, success",
         UploadingObject,
         {QByteArray("\xFF\xFE\x32\xFF\xFF\x00", 6)},
         NoUSBCommand,
         USBCommand_Success,
         {50, 0},
         {},
         none,
         {}},
        {"progress record cut across three reads",
         DeletingObject,
         {QByteArray("\xFF", 1), QByteArray("\xFE", 1), QByteArray("\x07\x00", 2)},
         NoUSBCommand,
         USBCommand_Success,
         {7, 0},
         {},
         none,
         {}},
        {"a lone busy byte waits for the next",
         ErasingAll,
         {QByteArray("\xFF", 1)},
         ErasingAll,
         USBCommand_Success,
         {},
         {},
         none,
         {}},
        {"error status",
         UploadingObject,
         {QByteArray("\x03", 1)},
         NoUSBCommand,
         USBCommand_Failure,
         {},
         {QStringLiteral("Object non-existant error")},
         none,
         {}},
        {"unknown error code",
         ErasingAll,
         {QByteArray("\x09", 1)},
         NoUSBCommand,
         USBCommand_Failure,
         {},
         {QStringLiteral("Unknown error 9")},
         none,
         {}},
        {"system information",
         FetchingDeviceInfo,
         {info},
         NoUSBCommand,
         USBCommand_Success,
         {},
         {},
         {3, 14},
         {}},
        {"short system information",
         FetchingDeviceInfo,
         {info.left(15)},
         NoUSBCommand,
         USBCommand_Failure,
         {},
         {},
         none,
         {}},
        {"partition selected",
         SelectingPartition,
         {QByteArray(1, 0)},
         NoUSBCommand,
         USBCommand_Success,
         {},
         {},
         none,
         {}},
        {"partition refused",
         SelectingPartition,
         {QByteArray(1, 1)},
         NoUSBCommand,
         USBCommand_Failure,
         {},
         {},
         none,
         {}},
        {"other statuses: the transfer user's",
         DownloadObject_data,
         {"abc", "de"},
         DownloadObject_data,
         USBCommand_Success,
         {},
         {},
         none,
         "abcde"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        usbxfer::TUSBReplyDecoder decoder(sink);
        auto u = std::make_shared<RecordingUser>();
        // Reset to success first, so a failure left by an earlier case cannot pass for this one's.
        link->SetUSBCommandResult(USBCommand_Success);
        link->SetUSBCommandStatus(c.status, u);
        // The decoder consumes from this buffer, so bytes it leaves, such as a lone 0xFF, are
        // joined to the next chunk as the link would do.
        QByteArray pending; // what the link keeps of a delivery for the next one
        for (const QByteArray& d : c.deliveries) {
            pending += d;
            EXPECT_TRUE(decoder.ProcessRawData(*link, pending));
        }
        EXPECT_EQ(link->USBCommandStatus(), c.endStatus);
        EXPECT_EQ(link->USBCommandResult(), c.result);
        EXPECT_EQ(u->progress, c.progress);
        EXPECT_EQ(sink.errors, c.errors);
        EXPECT_EQ(sink.version, c.version);
        EXPECT_EQ(u->received, c.toUser);
        // Every case that ends the transfer must also have reported the change to its user.
        if (c.endStatus == NoUSBCommand) {
            ASSERT_FALSE(u->changes.empty());
            EXPECT_EQ(u->changes.back().first, NoUSBCommand); // the user heard of the end
        }
        // Clears the status and user so the next case starts with no transfer.
        link->SetUSBCommandStatus(NoUSBCommand, nullptr);
    }

    // No transfer: the bytes are left to the link's other users.
    RecordingSink sink;
    usbxfer::TUSBReplyDecoder decoder(sink);
    QByteArray data("\x00", 1);
    // Returning false and leaving the byte in place lets other readers of the data pipe see it.
    EXPECT_FALSE(decoder.ProcessRawData(*link, data));
    EXPECT_EQ(data.size(), 1);
}
