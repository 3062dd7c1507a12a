#pragma once
// The USB object-transfer client: the requests of the amplifier's object
// command set as the programs' maintenance windows run them, and the decoder
// of the replies that the link's owner handles for every transfer user.
//
// Each request sends its vendor request through the link, registers the
// caller as the transfer user with the new status and waits until the reply
// handling (TUSBReplyDecoder, fed by the owner's raw-data handler, or the
// user's own data handler) ends the transfer. Every wait ends when the link
// loses its device and after a limit without received bytes. Everything runs
// on the GUI thread; the transfer state lives in the link and changes only
// through its operations.
#include "devlink/TavexBusComms.h"

#include <QByteArray>
#include <QString>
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

// Asks for the system information; the reply decoder reports the firmware version.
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

// Text of an error status byte of an upload, delete or erase: 1
// "Communications error", 2 "Memory error", 3 "Object non-existant error",
// 4 "Timeout", 5 "Unknown command", otherwise "Unknown error " + code.
QString USBStatusErrorText(int code);

// The name of an object type after its number in object lists: " - IR
// command", " - page", ... " - applet" for 50 to 99, " - unknown" otherwise.
QString ObjectTypeSuffix(uint8_t type);

// ---------------------------------------------------------------------------
// Reply decoding

// One step of a status reply (uploads, deletes, erases, and the short requests
// that a device answers with one status byte): a progress record 0xFF 0xFE p
// (value p), or the status byte (value: 0 success, else an error code). Busy
// bytes 0xFF before them are dropped. Takes what it reads from `data`; a
// record cut across reads stays there (Incomplete) until it is whole.
enum class TStatusReplyStep { Incomplete, Progress, Status };
TStatusReplyStep TakeStatusReplyStep(QByteArray& data, int& value);

// One 7-byte record of an object listing: ID and size little-endian, then the
// validity byte (1 = valid). A record of seven zero bytes ends the listing.
struct TObjectRecord {
    uint16_t id = 0;
    uint8_t type = 0;
    uint32_t size = 0;
    bool valid = false;
};
constexpr int kObjectRecordSize = 7;
enum class TListingStep { Incomplete, Record, End };
TListingStep TakeObjectRecord(QByteArray& data, TObjectRecord& record);

// The 5-byte header of a received object after its status byte: type, size
// (3 bytes, little-endian), checksum (0 minus the sum of the data bytes).
struct TObjectHeader {
    uint8_t type = 0;
    uint32_t size = 0;
    uint8_t checksum = 0;
};
constexpr int kObjectHeaderSize = 5;
bool TakeObjectHeader(QByteArray& data, TObjectHeader& header);

// 0 minus the sum of the bytes, modulo 256: the checksum of an object.
uint8_t ObjectChecksum(const QByteArray& data);

// What the reply decoder makes visible; the link owner's window implements it.
class TUSBReplySink {
public:
    virtual ~TUSBReplySink() = default;
    // The system information reply: the amplifier's firmware version.
    virtual void FirmwareVersionReceived(uint8_t major, uint8_t minor) = 0;
    // An upload, delete or erase ended with an error status (box "Error",
    // error icon).
    virtual void ShowTransferError(const QString& text) = 0;
};

// Decodes the replies on the data pipe according to the link's transfer
// status: progress records and the status byte of uploads, deletes and
// erases, the system information and the partition selection; in every other
// status the bytes go to the registered transfer user. Holds no state of its
// own: a record cut across reads stays in the buffer until it is whole.
class TUSBReplyDecoder {
public:
    explicit TUSBReplyDecoder(TUSBReplySink& sink) : mSink(sink) {}

    // Decodes what it can of `data` for `link`'s running transfer and removes
    // the bytes it consumed. True when the data was taken; false leaves it to
    // the link's other users (no transfer runs, or the transfer user left it).
    bool ProcessRawData(TTavexBusComms& link, QByteArray& data);

private:
    bool ProcessStatusReplies(TTavexBusComms& link, QByteArray& data);

    TUSBReplySink& mSink;
};

} // namespace usbxfer
