/*
 * Opens a WinUSB device and moves data over its bulk pipes. Opening checks that the USB backend
 * exists, opens the path and reads the interface's endpoints. It rejects unexpected bulk addresses
 * and records the optional pipes and the out packet sizes. The read and write helpers run in the
 * link's worker threads. They poll the caller's terminated predicate between short transfer steps,
 * so a thread can end without waiting on a blocked transfer.
 */
#include "devlink/WinUSBPipes.h"

#include "platform/UsbDevice.h"

#include <algorithm>

TWinUSBOpenResult OpenWinUSBDevice(const QString& path) {
    TWinUSBOpenResult r;
    platform::IUsbBackend& backend = platform::UsbBackend();
    QString reason;
    if (!backend.Available(&reason)) {
        // A missing backend is flagged apart from other failures so the caller can report it
        // separately.
        r.LibraryMissing = true;
        r.Message = reason;
        return r;
    }
    int stage = 0, code = 0;
    std::unique_ptr<platform::IUsbDevice> dev = backend.Open(path, stage, code);
    if (!dev) {
        // Stage 2 selects the WinUSB open text; any other stage selects the text naming the path.
        r.Message = stage == 2 ? QStringLiteral("Error opening WinUSB device")
                               : QStringLiteral("Cannot open device ") + path;
        r.ErrorCode = code;
        return r;
    }
    QList<platform::UsbEndpoint> endpoints;
    if (!dev->QueryEndpoints(endpoints, code)) {
        r.Message = QStringLiteral("Error: WinUsb_QueryInterfaceSettings");
        r.ErrorCode = code;
        return r;
    }
    TWinUSBDevice d;
    for (const platform::UsbEndpoint& e : endpoints) {
        // Only bulk endpoints are checked. Of these, the optional notification and command pipes
        // set flags, and any address outside the four known ones fails the open.
        if (e.type != platform::UsbBulk) continue;
        if (e.isIn()) {
            if (e.address == PipeNotifyIn)
                d.HasNotifyPipe = true;
            else if (e.address != PipeDataIn) {
                r.Message = QStringLiteral("Error: In pipe ID incorrect");
                return r;
            }
        } else {
            if (e.address == PipeCommandOut) {
                d.HasCommandPipe = true;
                d.CommandOutPacketSize = e.maxPacketSize;
            } else if (e.address == PipeDataOut) {
                d.DataOutPacketSize = e.maxPacketSize;
            } else {
                r.Message = QStringLiteral("Error: Out pipe ID incorrect");
                return r;
            }
        }
    }
    // The opened device moves into shared ownership so every worker thread can hold it.
    d.Device = std::move(dev);
    r.Device = d;
    return r;
}

TWinUSBReadEnd WinUSBReadBlock(platform::IUsbDevice& device, uint8_t pipe, char* buffer, int capacity,
                               int& length, const std::function<bool()>& terminated, int& errorCode) {
    length = 0;
    // Each step waits at most WinUSBReadStepMs, so a termination request is noticed within about
    // one step.
    while (!terminated()) {
        const platform::UsbResult r = platform::ReadPipe(device, pipe, buffer, capacity, WinUSBReadStepMs);
        if (r.transferred > 0) {
            length = r.transferred;
            return TWinUSBReadEnd::Data;
        }
        // A step that ends empty, whether OK or timed out, simply starts the next step.
        if (r.status == platform::UsbStatus::Ok || r.status == platform::UsbStatus::Timeout) continue;
        errorCode = r.errorCode;
        return TWinUSBReadEnd::Failed;
    }
    return TWinUSBReadEnd::Terminated;
}

bool WinUSBTransmitItem(platform::IUsbDevice& device, uint8_t pipe, uint16_t maxPacketSize,
                        const TTXItem& item, const std::function<bool()>& terminated, int& errorCode) {
    // An item with a command is sent as a single vendor request carrying its RawData, and the pipe
    // is not used.
    if (item.USBCommand != usb_no_command) {
        const platform::UsbResult r =
            platform::VendorRequestOut(device, item.USBCommand, item.wValue, item.wIndex, item.RawData);
        if (r.ok()) return true;
        errorCode = r.errorCode;
        return false;
    }
    const char* data = item.RawData.constData();
    qsizetype remaining = item.RawData.size();
    // Example: 150000 bytes, each chunk written whole, go as 65536, 65536 and 18928. The last full
    // write equals remaining and ends the loop.
    while (remaining > 0 && !terminated()) {
        const int chunk = static_cast<int>(std::min<qsizetype>(remaining, WinUSBWriteChunk));
        const platform::UsbResult r =
            platform::WritePipe(device, pipe, data, chunk, maxPacketSize, WinUSBWriteLimitMs, terminated);
        if (r.status == platform::UsbStatus::NoDevice || r.status == platform::UsbStatus::Error) {
            errorCode = r.errorCode;
            return false;
        }
        // A time-out or a stall ends the item with what moved; the rest is dropped
        // unless part of it went.
        const qsizetype n = r.transferred;
        // A partial write continues from the first unsent byte.
        if (n > 0 && n < remaining) {
            data += n;
            remaining -= n;
        } else {
            break;
        }
    }
    return true;
}

void WinUSBSendClosing(platform::IUsbDevice& device) {
    // Uses a 1000 ms limit, and the result is discarded.
    platform::VendorRequestOut(device, usb_closing, 0, 0, QByteArray(), 1000);
}
