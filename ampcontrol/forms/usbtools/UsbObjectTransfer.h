#pragma once
// The requests of the amplifier's USB object-transfer command set as the
// memory-management and firmware-update windows run them: each sends its
// vendor request through the link, registers the caller as the transfer user
// with the new status and waits until the main window's reply handling (or
// the caller's own data handler) ends the transfer. Every wait ends when the
// link loses its device and after a limit without received bytes.
#include "devlink/TavexBusComms.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace usbxfer {

constexpr uint32_t kSelectPartitionTimeoutMs = 3000;
constexpr uint32_t kSystemInfoTimeoutMs = 1000;
constexpr uint32_t kEraseTimeoutMs = 30000;
// Downloads, listings and the memory test: longest silence of the amplifier.
constexpr uint32_t kTransferInactivityMs = 10000;

// Inactivity limit of an upload of `size` bytes: (size div 10) + 2500 ms.
uint32_t UploadTimeout(qint64 size);

// The 4 data bytes of an upload request: size (3 bytes, little-endian), checksum.
QByteArray UploadRequestData(qint64 size, uint8_t checksum);

// Flushes pending raw data, selects the partition and waits for the answer.
bool SelectPartition(TTavexBusComms* link, int partition, const std::shared_ptr<TIUSBCommandUser>& user);

// Uploads one object (its size must fit the 3-byte size field and be above
// 0; callers check with CheckUploadSize). True when the amplifier stored it.
bool UploadObject(TTavexBusComms* link, uint16_t id, uint8_t type, const QByteArray& data, uint8_t checksum,
                  const std::shared_ptr<TIUSBCommandUser>& user);

// Asks for the system information; the main window keeps the firmware version.
bool FetchSystemInfo(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user);

// Reformats the selected partition behind its guard values and waits.
bool BulkErase(TTavexBusComms* link, const std::shared_ptr<TIUSBCommandUser>& user);

// Tells the amplifier the overall progress of a firmware image upload.
void SendProgressInfo(TTavexBusComms* link, int percent);

// Waits while `running` holds, handling events as they arrive (at least
// every 10 ms). Ends the
// transfer with USBCommand_Failure and "Connection lost." when the link loses
// its device, or with "Timeout waiting for response." after `inactivityMs`
// without received bytes. True when `running` ended by itself.
bool WaitWhile(TTavexBusComms* link, const std::function<bool()>& running, uint32_t inactivityMs);

} // namespace usbxfer
