#pragma once
// The USB side of a networked amplifier (620MV, 310M, 740M) on a simulated
// USB device: three flash partitions with their object stores, object and
// fragment listings, object transfers in both directions with progress
// records, erase and memory test behind their guard values, system
// information, log notifications, a restart after a system firmware upload,
// and faults (silence, a disconnect in the middle of a transfer, error statuses).
// With an amplifier behind it (ServeBus) it also carries the bus commands:
// the host's command lines reach the amplifier, whose answers come back as
// command records on the notification pipe.
#include "tests/peers/SimAmplifier.h"
#include "tests/peers/SimUsbDevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <memory>
#include <mutex>

namespace peers {

struct SimFlashObject {
    uint8_t type = 0;
    QByteArray data;
    bool valid = true;
};

// An object store's listing as the devices send it: a 7-byte record per
// object (ID and size little-endian, validity 1 or 0) and the end record of
// seven zero bytes.
QByteArray ObjectListingRecords(const QMap<uint16_t, SimFlashObject>& store);
// An object as the devices send it back: type, size (3 bytes, little-endian),
// checksum (0 minus the sum of the data), then the data.
QByteArray ObjectHeaderAndData(const SimFlashObject& object);

class SimAmpUsbSide {
public:
    // Requests of the object-transfer command set (vendor request codes).
    enum Request : uint8_t {
        SendObject = 1,
        ReceiveObject = 2,
        DeleteObject = 3,
        BulkErase = 4,
        EnumerateObjects = 5,
        EnumerateFragments = 6,
        FetchSystemInfo = 7,
        ProgressInfo = 9,
        MemoryTest = 11,
        CommandLineBytes = 16, // the byte count of a command line that follows on the data pipe
        SelectPartition = 19,
    };

    explicit SimAmpUsbSide(std::shared_ptr<SimUsbDevice> device, uint8_t firmwareMajor = 3,
                           uint8_t firmwareMinor = 14);
    ~SimAmpUsbSide();

    const std::shared_ptr<SimUsbDevice>& Device() const { return mDevice; }

    // ---- the flash
    void Put(int partition, uint16_t id, uint8_t type, const QByteArray& data, bool valid = true);
    bool Has(int partition, uint16_t id) const;
    SimFlashObject Get(int partition, uint16_t id) const;
    QList<uint16_t> IDs(int partition) const;
    int Partition() const;
    int EraseCount(int partition) const;
    QList<QPair<int, int>> ProgressReports() const; // usb_progress_info: percent, total

    // ---- behaviour
    // Progress records are sent in two reads (0xFF, then 0xFE p) to test the host's reassembly.
    void SetSplitProgress(bool on);
    // Requests get no answer at all.
    void SetSilent(bool on);
    // Only requests with these codes get no answer.
    void SetSilentFor(QList<int> requests);
    // The device disappears after this many bytes of the next transfer (upload or download).
    void DisconnectAfter(int bytes);
    // The next status reply of an upload, delete or erase is this error code.
    void FailNextWith(uint8_t code);
    // A memory test reports this failed sector instead of success.
    void SetBadSector(int sector);
    // After a system firmware upload to partition 0 the device restarts (disappears).
    bool Restarted() const;
    // Sends a log entry on the notification pipe.
    void SendLog(const QByteArray& text);

    // ---- the bus commands
    // Command lines from the host (on the command pipe, or announced by their
    // byte count and written on the data pipe) go to `amp`, which answers
    // them; every answer goes to the host as a command record on the
    // notification pipe: 4, length L, command, zone, L - 2 data bytes. Until
    // then, lines are taken and not answered.
    void ServeBus(std::shared_ptr<SimAmplifier> amp);
    // A line of the amplifier's own, sent as a command record.
    void SendLine(const QByteArray& line);
    // Every command line received, without CR LF.
    QList<QByteArray> LinesReceived() const;

private:
    void OnRequest(const SimVendorRequest& req);
    void OnBulk(uint8_t endpoint, const QByteArray& bytes);
    void SendStatus(uint8_t code);
    void SendProgress(int percent);
    void Reply(const QByteArray& bytes);
    // Until the host has read what was sent on the data pipe.
    void WaitSent();
    void FinishUpload();
    // Takes bytes of command lines and answers every complete line.
    void TakeLineBytes(const QByteArray& bytes);

    std::shared_ptr<SimUsbDevice> mDevice;
    mutable std::mutex mMutex;
    QMap<uint16_t, SimFlashObject> mStore[3];
    int mEraseCount[3] = {0, 0, 0};
    int mPartition = 0;
    uint8_t mMajor, mMinor;
    QList<QPair<int, int>> mProgress;
    bool mSplit = false;
    bool mSilent = false;
    QList<int> mSilentRequests;
    int mDisconnectAfter = -1;
    int mFailNext = 0;
    int mBadSector = -1;
    bool mRestarted = false;
    // the upload in progress
    bool mUploading = false;
    uint16_t mUploadID = 0;
    uint8_t mUploadType = 0;
    int mUploadSize = 0;
    uint8_t mUploadChecksum = 0;
    QByteArray mUploadData;
    // the bus commands
    std::shared_ptr<SimAmplifier> mAmp;
    QByteArray mLineBuffer;
    int mLineBytesAnnounced = 0; // bytes of a command line still to come on the data pipe
    QList<QByteArray> mLines;
};

} // namespace peers
