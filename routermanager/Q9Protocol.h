#pragma once
// The router's binary request protocol: requests begin with 0x12 0x34 and a
// command byte; the router answers with raw bytes whose layout depends on the
// request. TQ9ReplyDecoder decodes the answers according to the exchange the
// window waits for and leaves unconsumed bytes for the next block.
#include "devlink/TavexGlobal.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace q9 {

// Requests use the command codes of the object-transfer command set:
// usb_send_object 0x01, usb_receive_object 0x02, usb_delete_object 0x03,
// usb_bulk_erase 0x04, usb_enumerate_objects 0x05, usb_enumerate_fragments
// 0x06, usb_fetch_system_info 0x07, usb_memory_test 0x0B, usb_read_log 0x0D,
// usb_log_data 0x0E (logging and memory-usage control).

// Arguments of the logging and memory-usage control request.
enum TQ9LogControl : uint8_t {
    LogMemoryUsage = 0,
    LogEnableComms = 1,
    LogDisableComms = 2,
    LogEnableCommsBinary = 3,
};

// What the window waits for.
enum TTPCommsCommand : uint8_t {
    NoCommsCommand,
    UploadingObject,
    EnumeratingObjects,
    EndEnumeratingObjects,
    EnumeratingFragments,
    EndEnumeratingFragments,
    DownloadObject_status,
    DownloadObject_header,
    DownloadObject_data,
    DownloadSettings_status,
    DownloadSettings_header,
    DownloadSettings_data,
    FetchingDeviceInfo,
    DeletingObject,
    ErasingAll,
    MemoryTest,
    ReadingLog,
    ReadingLogHeader,
};

enum TCommunicationResult : uint8_t { Comm_Success, Comm_Failure, Comm_Cancel };

// Object IDs and types the program uses.
inline constexpr uint16_t kLGAFirmwareObjectID = 0xFFC5;
inline constexpr uint16_t kFirmwareObjectID = 0xFFF5;
inline constexpr uint16_t kSettingsObjectID = 0xFF00;
inline constexpr uint8_t kLGAFirmwareObjectType = 1;
inline constexpr uint8_t kSettingsObjectType = 3;
inline constexpr uint8_t kFirmwareObjectType = 10;

// Router model code followed by the firmware signature: the first four bytes
// of every router firmware file.
inline constexpr uint8_t kFirmwareSignature[4] = {0x04, 0x96, 0x5A, 0xA5};

// Two's complement of the byte sum, so checksum + sum of the bytes == 0 mod 256.
uint8_t ObjectChecksum(const QByteArray& data);

// A request: 0x12 0x34, the command byte and its arguments.
QByteArray BuildRequest(TUSBCommand command, const QByteArray& args = QByteArray());
// Upload request header (10 bytes): ID, type, 24-bit length, checksum. The
// object bytes follow it. A length above 24 bits cannot be expressed.
QByteArray BuildUploadHeader(uint16_t id, uint8_t type, const QByteArray& data);
QByteArray BuildDownloadRequest(uint16_t id);
QByteArray BuildDeleteRequest(uint16_t id);
QByteArray BuildBulkEraseRequest();
QByteArray BuildLogControlRequest(TQ9LogControl what);
inline constexpr int kMaxObjectLength = 0xFFFFFF;

// Text of a router status byte (0 = success gives an empty text).
QString RouterStatusText(uint8_t status);
// " - LGA firmware", " - settings", " - firmware" or " - unknown".
QString ObjectTypeSuffix(uint8_t type);

// Everything the decoder makes visible; the main window implements it.
class TQ9DecoderSink {
public:
    virtual ~TQ9DecoderSink() = default;
    virtual void AddObjectItem(uint8_t type, uint16_t id, uint32_t size, bool valid) = 0;
    virtual void AppendFragmentLine(const QString& line) = 0;
    virtual void ReportStatus(const QString& text) = 0;    // status bar
    virtual void ShowRouterError(const QString& text) = 0; // box "Error", error icon
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void SetProgress(int position) = 0;
    // Object download: data for the open file (false when it cannot be written)
    // and the end of the download.
    virtual bool WriteDownloadData(const QByteArray& data) = 0;
    virtual void DownloadFinished(bool success) = 0;
    virtual void SettingsReceived(const QByteArray& object) = 0;
    virtual void LogTextReceived(const QByteArray& text) = 0;
};

class TQ9ReplyDecoder {
public:
    explicit TQ9ReplyDecoder(TQ9DecoderSink& sink) : mSink(sink) {}

    // Decodes what it can of `data` for the exchange in progress and removes
    // the bytes it consumed. True when the data was taken: the exchange still
    // runs or nothing remains. False leaves the remaining bytes to others.
    bool ProcessRawData(QByteArray& data);

    TTPCommsCommand CommsCommand() const { return mCommsCommand; }
    void SetCommsCommand(TTPCommsCommand c) { mCommsCommand = c; }
    TCommunicationResult CommsStatus() const { return mCommsStatus; }
    void SetCommsStatus(TCommunicationResult r) { mCommsStatus = r; }
    uint32_t LastRX() const { return mLastRX; }
    void SetLastRX(uint32_t t) { mLastRX = t; }

    uint8_t FirmwareVerMajor() const { return mFirmwareVerMajor; }
    uint8_t FirmwareVerMinor() const { return mFirmwareVerMinor; }
    int MemorySize() const { return mMemorySize; }
    // Forgets the device information (255.255, size -1).
    void ResetDeviceInfo();

private:
    void Step(QByteArray& data);
    void ProcessObjectList(QByteArray& data);
    void ProcessObjectListEnd(QByteArray& data);
    void ProcessFragmentList(QByteArray& data);
    void ProcessFragmentListEnd(QByteArray& data);
    void ProcessDownloadStatus(QByteArray& data, bool settings);
    void ProcessDownloadHeader(QByteArray& data, bool settings);
    void ProcessObjectData(QByteArray& data);
    void ProcessSettingsData(QByteArray& data);
    void ProcessDeviceInfo(QByteArray& data);
    void ProcessMemoryTest(QByteArray& data);
    void ProcessLogHeader(QByteArray& data);
    void ProcessLog(QByteArray& data);
    void ProcessStatus(QByteArray& data);
    void EndExchange();

    TQ9DecoderSink& mSink;
    TTPCommsCommand mCommsCommand = NoCommsCommand;
    TCommunicationResult mCommsStatus = Comm_Success;
    uint32_t mLastRX = 0;
    uint8_t mFirmwareVerMajor = 255;
    uint8_t mFirmwareVerMinor = 255;
    int mMemorySize = -1;
    uint8_t mLogBytes = 0;
    uint8_t mObjectType = 0;
    int mFilesize = 0;
    int mDownloadSize = 0;
    uint8_t mChecksum = 0;
};

} // namespace q9
