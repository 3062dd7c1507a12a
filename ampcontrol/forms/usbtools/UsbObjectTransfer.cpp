/*
 * Runs the object-transfer requests on a TTavexBusComms link. Each request checks that the link is
 * connected, presets mUSBCommandResult, registers the caller with SetUSBCommandStatus, sends its
 * request and then waits while events are handled. SelectPartition, FetchSystemInfo and BulkErase
 * preset Failure, so only a reply that sets Success makes them true. UploadObject presets Success
 * and waits in WaitWhile for the status to return to NoUSBCommand, so it fails only when a reply
 * or the wait sets Failure.
 */
#include "ampcontrol/forms/usbtools/UsbObjectTransfer.h"
#include "ampcontrol/forms/usbtools/UsbGuardValues.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

namespace usbxfer {

// The limit grows with the size, so larger uploads get a longer silence: 100000 bytes give 10000 +
// 2500 = 12500 ms.
uint32_t UploadTimeout(qint64 size) {
    return uint32_t(size / 10 + 2500);
}

// Only the low 24 bits of size are kept. For example, 70000 (0x011170) gives the bytes 0x70, 0x11
// and 0x01, followed by the checksum.
QByteArray UploadRequestData(qint64 size, uint8_t checksum) {
    QByteArray d(4, '\0');
    d[0] = char(size & 0xFF);
    d[1] = char((size >> 8) & 0xFF);
    d[2] = char((size >> 16) & 0xFF);
    d[3] = char(checksum);
    return d;
}

bool SelectPartition(TTavexBusComms* link, int partition, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->FlushRawData();
    link->mUSBCommandResult = USBCommand_Failure; // a reply sets it
    link->SetUSBCommandStatus(SelectingPartition, user);
    link->SendUSBCommand(usb_select_partition, uint16_t(partition), 0, QByteArray(), true);
    return link->WaitUSBCommandResponse(kSelectPartitionTimeoutMs, false) &&
           link->mUSBCommandResult == USBCommand_Success;
}

bool UploadObject(TTavexBusComms* link, uint16_t id, uint8_t type, const QByteArray& data, uint8_t checksum,
                  const std::shared_ptr<TIUSBCommandUser>& user) {
    // An empty object, or one larger than 0xFFFFFF bytes, cannot be described by the 3-byte size
    // field of the request.
    if (!link || !link->GetConnected() || data.isEmpty() || data.size() > 0xFFFFFF) return false;
    link->mUSBCommandResult = USBCommand_Success;
    // The status is set before anything is sent, so the first reply finds it.
    link->SetUSBCommandStatus(UploadingObject, user);
    link->SendUSBCommand(usb_send_object, id, type, UploadRequestData(data.size(), checksum), true);
    link->SendRaw(data);
    return WaitWhile(
               link, [link] { return link->mUSBCommandStatus != NoUSBCommand; },
               UploadTimeout(data.size())) &&
           link->mUSBCommandResult == USBCommand_Success;
}

bool FetchSystemInfo(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->mUSBCommandResult = USBCommand_Failure;
    link->SetUSBCommandStatus(FetchingDeviceInfo, user);
    link->SendUSBCommand(usb_fetch_system_info, 0, 0, QByteArray(), true);
    return link->WaitUSBCommandResponse(kSystemInfoTimeoutMs, false) &&
           link->mUSBCommandResult == USBCommand_Success;
}

bool BulkErase(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user) {
    if (!link || !link->GetConnected()) return false;
    link->mUSBCommandResult = USBCommand_Failure;
    link->SetUSBCommandStatus(ErasingAll, user);
    link->SendUSBCommand(usb_bulk_erase, usbguard::kBulkEraseValue, usbguard::kBulkEraseIndex, QByteArray(),
                         true);
    return link->WaitUSBCommandResponse(kEraseTimeoutMs, false) &&
           link->mUSBCommandResult == USBCommand_Success;
}

void SendProgressInfo(TTavexBusComms* link, int percent) {
    // The percentage goes in the first value with 100 in the second, and nothing waits for an
    // answer.
    if (link) link->SendUSBCommand(usb_progress_info, uint16_t(percent), 100, QByteArray(), false);
}

bool WaitWhile(TTavexBusComms* link, const std::function<bool()>& running, uint32_t inactivityMs) {
    if (!link) return false;
    // Inactivity is counted from this call, not from bytes that were received before it.
    link->mLastRX = platform::GetTickCount();
    while (running()) {
        platform::PumpEventsWaiting(10);
        // Events handled during the pump may already have ended the transfer. Checking again here
        // keeps a transfer that has just finished from being reported as lost or timed out.
        if (!running()) break;
        QString text;
        if (!link->GetConnected())
            text = QStringLiteral("Connection lost.");
        else if (platform::TicksSince(link->mLastRX, platform::GetTickCount()) >= inactivityMs)
            text = QStringLiteral("Timeout waiting for response.");
        else
            continue;
        // The transfer is marked as failed and its status cleared before the message box opens, so
        // the status and result are already settled while the box is shown.
        link->mUSBCommandResult = USBCommand_Failure;
        link->SetUSBCommandStatus(NoUSBCommand, nullptr);
        platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Warning, platform::MB_OK);
        return false;
    }
    return true;
}

} // namespace usbxfer
