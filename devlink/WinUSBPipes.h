#pragma once
// The WinUSB device side of the link: opening a device with its pipe checks,
// and the transfers that the WinUSB worker threads run.
//
// Pipes (all bulk): 0x82 data in, 0x01 data out, 0x83 notifications in
// (optional), 0x04 command lines out (optional).
#include "devlink/TavexGlobal.h"
#include "platform/UsbDevice.h"

#include <QString>
#include <functional>
#include <memory>

constexpr uint8_t PipeDataIn = 0x82;
constexpr uint8_t PipeDataOut = 0x01;
constexpr uint8_t PipeNotifyIn = 0x83;
constexpr uint8_t PipeCommandOut = 0x04;

// Bulk writes go in chunks of at most 64 KiB, each within 15 s.
constexpr int WinUSBWriteChunk = 0x10000;
constexpr unsigned WinUSBWriteLimitMs = 15000;
// Reads wait at most this long before the thread checks whether it must end.
constexpr unsigned WinUSBReadStepMs = 100;
constexpr int WinUSBReadBlockSize = 1024;

struct TWinUSBDevice {
    std::shared_ptr<platform::IUsbDevice> Device;
    bool HasNotifyPipe = false;
    bool HasCommandPipe = false;
    uint16_t DataOutPacketSize = 64;
    uint16_t CommandOutPacketSize = 64;
};

struct TWinUSBOpenResult {
    TWinUSBDevice Device; // Device.Device null on failure
    QString Message;      // failure text (first line of the reported error)
    int ErrorCode = 0;    // errno of the failing step
    // The USB subsystem is missing: shown at once, not through the link's error path.
    bool LibraryMissing = false;
};

// Opens `path`, claims its interface and checks its pipes. Failure texts:
// "Cannot open device " + path, "Error opening WinUSB device",
// "Error: WinUsb_QueryInterfaceSettings", "Error: In pipe ID incorrect",
// "Error: Out pipe ID incorrect".
TWinUSBOpenResult OpenWinUSBDevice(const QString& path);

enum class TWinUSBReadEnd { Data, Terminated, Failed };

// Reads up to `capacity` bytes from `pipe` in short steps until bytes arrive
// (kept even when the step timed out), `terminated` says so, or the pipe fails
// (errorCode set). A stalled pipe is cleared and read again.
TWinUSBReadEnd WinUSBReadBlock(platform::IUsbDevice& device, uint8_t pipe, char* buffer, int capacity,
                               int& length, const std::function<bool()>& terminated, int& errorCode);

// Sends one transmit item: a vendor request (request type 0x40, at most 8
// data bytes) when USBCommand is set, else the data on `pipe` in 64 KiB chunks.
// False when a transfer failed in a way the link must hear of (errorCode set).
bool WinUSBTransmitItem(platform::IUsbDevice& device, uint8_t pipe, uint16_t maxPacketSize,
                        const TTXItem& item, const std::function<bool()>& terminated, int& errorCode);

// The last request of a transmit thread: usb_closing, no data; the result is ignored.
void WinUSBSendClosing(platform::IUsbDevice& device);
