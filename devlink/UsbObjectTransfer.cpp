/*
 * Runs the amplifier's object requests over a link and decodes their replies. Each request sets
 * the link's result and transfer status and sends a vendor request, then waits for the link's
 * status or result to change. TUSBReplyDecoder::ProcessRawData is where replies end a transfer. It
 * dispatches on the same status: it sets the result and returns the status to NoUSBCommand, or it
 * hands the bytes to the registered user. WaitWhile pumps events during a wait and gives up when
 * the connection is lost or no bytes arrive in time.
 */
#include "devlink/UsbObjectTransfer.h"

#include "devlink/UsbGuardValues.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

namespace usbxfer {

uint32_t UploadTimeout(qint64 size) {
    // For example, 50000 bytes give 5000 + 2500 = 7500 ms of allowed silence.
    return uint32_t(size / 10 + 2500);
}

QByteArray UploadRequestData(qint64 size, uint8_t checksum) {
    QByteArray d(4, '\0');
    // Little-endian over three bytes: size 0x012345 gives 45 23 01, followed by the checksum.
    d[0] = char(size & 0xFF);
    d[1] = char((size >> 8) & 0xFF);
    d[2] = char((size >> 16) & 0xFF);
    d[3] = char(checksum);
    return d;
}

// The decoder's SelectingPartition case reads the answer's first byte, so pending raw data is
// flushed before the request is sent.
bool SelectPartition(TTavexBusComms* link, int partition, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->FlushRawData();
    // The order matters here: the result and the status are set before the request goes out. An
    // empty reply leaves the Failure set here.
    link->SetUSBCommandResult(USBCommand_Failure); // a reply sets it
    link->SetUSBCommandStatus(SelectingPartition, user);
    link->SendUSBCommand(usb_select_partition, uint16_t(partition), 0, QByteArray(), true);
    return link->WaitUSBCommandResponse(kSelectPartitionTimeoutMs, false) &&
           link->USBCommandResult() == USBCommand_Success;
}

bool UploadObject(TTavexBusComms* link, uint16_t id, uint8_t type, const QByteArray& data, uint8_t checksum,
                  const std::shared_ptr<TIUSBCommandUser>& user) {
    // The object size must be 1 to 0xFFFFFF bytes so it fits the request's 3-byte size field.
    if (!link || !link->GetConnected() || data.isEmpty() || data.size() > 0xFFFFFF) return false;
    // Starts at Success because ProcessStatusReplies changes the result only to Failure on a
    // nonzero status byte. Completion is signalled by the status returning to NoUSBCommand.
    link->SetUSBCommandResult(USBCommand_Success);
    // The status is set before anything is sent, so the first reply finds it.
    link->SetUSBCommandStatus(UploadingObject, user);
    link->SendUSBCommand(usb_send_object, id, type, UploadRequestData(data.size(), checksum), true);
    // The object's bytes follow the request on the data pipe.
    link->SendRaw(data);
    return WaitWhile(
               link, [link] { return link->USBCommandStatus() != NoUSBCommand; },
               UploadTimeout(data.size())) &&
           link->USBCommandResult() == USBCommand_Success;
}

bool FetchSystemInfo(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->SetUSBCommandResult(USBCommand_Failure);
    link->SetUSBCommandStatus(FetchingDeviceInfo, user);
    link->SendUSBCommand(usb_fetch_system_info, 0, 0, QByteArray(), true);
    // The decoder's FetchingDeviceInfo case sets the result; a reply shorter than 16 bytes fails.
    return link->WaitUSBCommandResponse(kSystemInfoTimeoutMs, false) &&
           link->USBCommandResult() == USBCommand_Success;
}

bool BulkErase(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->SetUSBCommandResult(USBCommand_Failure);
    link->SetUSBCommandStatus(ErasingAll, user);
    // The guard values come from usbguard, where the firmware side also takes them. The wait
    // allows 30 s.
    link->SendUSBCommand(usb_bulk_erase, usbguard::kBulkEraseValue, usbguard::kBulkEraseIndex, QByteArray(),
                         true);
    return link->WaitUSBCommandResponse(kEraseTimeoutMs, false) &&
           link->USBCommandResult() == USBCommand_Success;
}

void SendProgressInfo(TTavexBusComms* link, int percent) {
    // The progress is sent as wValue with wIndex 100, and nothing waits for an answer.
    if (link) link->SendUSBCommand(usb_progress_info, uint16_t(percent), 100, QByteArray(), false);
}

bool WaitWhile(TTavexBusComms* link, const std::function<bool()>& running, uint32_t inactivityMs) {
    if (!link) return false;
    // The inactivity limit counts from LastRX, so the timer is restarted first.
    link->RestartUSBInactivityTimer();
    while (running()) {
        platform::PumpEventsWaiting(10);
        // Pumping events can run the decoder and end the transfer, so the condition is checked
        // again before any error is reported.
        if (!running()) break;
        QString text;
        if (!link->GetConnected())
            text = QStringLiteral("Connection lost.");
        else if (platform::TicksSince(link->LastRX(), platform::GetTickCount()) >= inactivityMs)
            text = QStringLiteral("Timeout waiting for response.");
        else
            continue;
        // The transfer is ended with Failure before the modal box is shown.
        link->AbandonUSBCommand(USBCommand_Failure);
        platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Warning, platform::MB_OK);
        return false;
    }
    return true;
}

QString ObjectTypeSuffix(uint8_t type) {
    switch (type) {
    case 1:
        return QStringLiteral(" - IR command");
    case 2:
        return QStringLiteral(" - RGB bitmap");
    case 3:
        return QStringLiteral(" - settings");
    case 4:
        return QStringLiteral(" - sequential macro");
    case 5:
        return QStringLiteral(" - alternating macro");
    case 6:
        return QStringLiteral(" - RGBA bitmap");
    case 7:
        return QStringLiteral(" - page");
    case 8:
        return QStringLiteral(" - host specific data");
    case 9:
        return QStringLiteral(" - sound");
    case 10:
        return QStringLiteral(" - firmware");
    case 11:
        return QStringLiteral(" - font");
    case 12:
        return QStringLiteral(" - IR command (learnt)");
    case 13:
        return QStringLiteral(" - RS-232 command");
    case 14:
        return QStringLiteral(" - device");
    case 15:
        return QStringLiteral(" - bitmap array");
    case 16:
        return QStringLiteral(" - ethernet device");
    case 17:
        return QStringLiteral(" - applet executable");
    case 23:
        return QStringLiteral(" - log");
    default:
        // Type numbers with no case, such as 18 to 22, 24 to 49 and those above 99, read " -
        // unknown".
        return type >= 50 && type <= 99 ? QStringLiteral(" - applet") : QStringLiteral(" - unknown");
    }
}

QString USBStatusErrorText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("Communications error");
    case 2:
        return QStringLiteral("Memory error");
    case 3:
        return QStringLiteral("Object non-existant error");
    case 4:
        return QStringLiteral("Timeout");
    case 5:
        return QStringLiteral("Unknown command");
    default:
        return QStringLiteral("Unknown error ") + QString::number(code);
    }
}

// ---------------------------------------------------------------------------
// Reply decoding

bool TUSBReplyDecoder::ProcessRawData(TTavexBusComms& link, QByteArray& data) {
    // Each reply is decoded according to the transfer status set by the request that is running.
    switch (link.USBCommandStatus()) {
    case NoUSBCommand:
        return false;
    case UploadingObject:
    case DeletingObject:
    case ErasingAll:
        return ProcessStatusReplies(link, data);
    case FetchingDeviceInfo:
        // Only bytes 0 and 1 are used, but the reply must have at least 16 bytes. Data is cleared
        // either way, so a short read is not merged with a later one.
        if (data.size() >= 16) {
            mSink.FirmwareVersionReceived(uchar(data[0]), uchar(data[1]));
            link.SetUSBCommandResult(USBCommand_Success);
        } else {
            link.SetUSBCommandResult(USBCommand_Failure);
        }
        data.clear();
        link.SetUSBCommandStatus(NoUSBCommand, nullptr);
        return true;
    case SelectingPartition:
        // Status byte 0 means success. Empty data keeps the result the request preset.
        if (!data.isEmpty()) link.SetUSBCommandResult(data[0] == 0 ? USBCommand_Success : USBCommand_Failure);
        data.clear();
        link.SetUSBCommandStatus(NoUSBCommand, nullptr);
        return true;
    default:
        // The transfer user may end the transfer and leave the link: keep it alive.
        if (std::shared_ptr<TIUSBCommandUser> user = link.USBCommandUser())
            return user->USBCommandData(&link, data);
        return false;
    }
}

TStatusReplyStep TakeStatusReplyStep(QByteArray& data, int& value) {
    // A lone 0xFF is a busy byte only once the byte after it is known.
    for (;;) {
        // Tracing FF FF FE 07 00: the first FF is dropped as busy, then FF FE 07 gives Progress 7.
        // The next call gives Status 0.
        if (data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) {
            value = uchar(data[2]);
            data.remove(0, 3);
            return TStatusReplyStep::Progress;
        }
        if (data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) != 0xFE) {
            data.remove(0, 1);
            continue;
        }
        break;
    }
    // A lone trailing FF, or FF FE without its value byte, waits for more data.
    if (data.isEmpty() || uchar(data[0]) == 0xFF) return TStatusReplyStep::Incomplete;
    value = uchar(data[0]);
    data.remove(0, 1);
    return TStatusReplyStep::Status;
}

TListingStep TakeObjectRecord(QByteArray& data, TObjectRecord& record) {
    if (data.size() < kObjectRecordSize) return TListingStep::Incomplete;
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    int sum = 0;
    for (int i = 0; i < kObjectRecordSize; ++i)
        sum += b[i];
    record.id = uint16_t(b[0] | b[1] << 8);
    record.type = b[2];
    // Bytes 34 12 01 00 02 00 01 give id 0x1234, type 1, size 512 and valid set.
    record.size = uint32_t(b[3] | b[4] << 8 | b[5] << 16);
    record.valid = b[6] == 1;
    data.remove(0, kObjectRecordSize);
    return sum == 0 ? TListingStep::End : TListingStep::Record;
}

bool TakeObjectHeader(QByteArray& data, TObjectHeader& header) {
    if (data.size() < kObjectHeaderSize) return false;
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    header.type = b[0];
    header.size = uint32_t(b[1] | b[2] << 8 | b[3] << 16);
    header.checksum = b[4];
    data.remove(0, kObjectHeaderSize);
    return true;
}

// Example: the bytes 0x10 and 0x20 sum to 0x30, so the checksum is 0xD0. Data sum plus checksum is
// then 0 modulo 256.
uint8_t ObjectChecksum(const QByteArray& data) {
    uint8_t sum = 0;
    for (char c : data)
        sum = uint8_t(sum + uint8_t(c));
    return uint8_t(0 - sum);
}

bool TUSBReplyDecoder::ProcessStatusReplies(TTavexBusComms& link, QByteArray& data) {
    // Progress records 0xFF 0xFE p, busy bytes 0xFF, then one status byte.
    int value = 0;
    for (;;) {
        const TStatusReplyStep step = TakeStatusReplyStep(data, value);
        if (step == TStatusReplyStep::Incomplete) return true;
        if (step == TStatusReplyStep::Progress) {
            if (std::shared_ptr<TIUSBCommandUser> user = link.USBCommandUser())
                user->USBCommandProgress(&link, value);
            // A progress callback may end the transfer; no more bytes are taken after that.
            if (link.USBCommandStatus() == NoUSBCommand) return true; // the user ended the transfer
            continue;
        }
        break;
    }
    // After the loop, value holds the status byte.
    if (value == 0) {
        link.SetUSBCommandResult(USBCommand_Success);
    } else {
        link.SetUSBCommandResult(USBCommand_Failure);
        // On an error, the status is cleared before the error is shown.
        link.SetUSBCommandStatus(NoUSBCommand, nullptr);
        mSink.ShowTransferError(USBStatusErrorText(value));
    }
    // A final progress of 0 goes to the user, and clearing the status ends the waiting request's
    // WaitWhile.
    if (std::shared_ptr<TIUSBCommandUser> user = link.USBCommandUser()) user->USBCommandProgress(&link, 0);
    link.SetUSBCommandStatus(NoUSBCommand, nullptr);
    return true;
}

} // namespace usbxfer
