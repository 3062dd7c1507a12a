#pragma once
// A colour or display keypad on a simulated USB device, as its firmware
// answers the host: the object store (listing, send with progress records
// and a status byte, receive, delete) within the panel's memory, the system
// information (firmware version and type code), IR learning into objects from
// the first learnt ID with a notification per learnt code, execution of
// stored objects, and a restart after a firmware object. Faults: silence, a
// disconnect after a number of transferred bytes, an error status, a lost
// request or status byte, a changed byte when an object is read back. Requests arrive on the host's transfer
// thread; every accessor is thread-safe.
#include "panelkit/TouchPanelDefs.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimUsbDevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <memory>
#include <mutex>

namespace peers {

class SimPanel {
public:
    enum class Kind { ColourKeypad, DisplayKeypad };

    // Vendor request codes of the panel's firmware.
    enum Request : uint8_t {
        SendObject = 1,
        ReceiveObject = 2,
        DeleteObject = 3,
        EnumerateObjects = 5,
        FetchSystemInfo = 7,
        ExecuteObject = 17,
        SelectLearnIRMode = 20,
        Closing = 23, // the host's transmit thread ends: nobody waits for an answer
    };
    // Status bytes.
    static constexpr uint8_t Ok = 0, CommsError = 1, MemoryError = 2, NoSuchObject = 3, UnknownCommand = 5;

    SimPanel(std::shared_ptr<SimUsbDevice> device, Kind kind);
    ~SimPanel();
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    const std::shared_ptr<SimUsbDevice>& Device() const { return mDevice; }
    Kind GetKind() const { return mKind; }
    uint8_t ModelCode() const;

    // ---- the store
    void Put(uint16_t id, uint8_t type, const QByteArray& data, bool valid = true);
    bool Has(uint16_t id) const;
    SimFlashObject Get(uint16_t id) const;
    QList<uint16_t> IDs() const;
    void SetCapacity(uint32_t bytes);
    uint32_t Used() const;

    // ---- firmware
    void SetFirmware(uint8_t major, uint8_t minor, uint8_t typeCode);
    bool Restarted() const;
    QByteArray FirmwareImage() const; // the last firmware object accepted

    // ---- learning and execution
    bool LearnMode() const;
    // Stores the code as a learnt object (type 12) at the first free learnt ID
    // and notifies the host (0x03, ID low byte first). -1 when the panel is
    // not learning or has no free learnt ID.
    int Learn(const QByteArray& block);
    // The same at a chosen ID (any ID of the store); false when the panel is
    // not learning.
    bool LearnAt(uint16_t id, const QByteArray& block);
    // The IDs the host read back and deleted, in order.
    QList<uint16_t> ReadIDs() const;
    QList<uint16_t> DeletedIDs() const;
    QList<QPair<uint16_t, uint16_t>> Executed() const; // ID, repeats
    QList<uint8_t> Requests() const;                   // every request code seen, in order

    // ---- faults
    void SetSilent(bool on);
    // The device disappears after this many bytes of the next object sent or received.
    void DisconnectAfter(int bytes);
    // The next status byte is this error code.
    void FailNextWith(uint8_t code);
    // The next request is lost on its way: neither carried out nor answered.
    void DropNextRequest();
    // The next status byte is lost on its way (the request was carried out).
    void LoseNextStatus();
    // Reading this object back gives its byte at `offset` changed (the
    // checksum matches what is sent).
    void ChangeOnReadBack(uint16_t id, int offset);

private:
    void OnRequest(const SimVendorRequest& req);
    void NotifyLearnt(uint16_t id);
    void OnBulk(uint8_t endpoint, const QByteArray& bytes);
    void Reply(const QByteArray& bytes);
    void SendStatus(uint8_t code);
    void FinishUpload();
    void WaitSent();
    uint32_t UsedLocked() const;

    std::shared_ptr<SimUsbDevice> mDevice;
    const Kind mKind;
    mutable std::mutex mMutex;
    QMap<uint16_t, SimFlashObject> mStore;
    uint32_t mCapacity;
    uint8_t mMajor, mMinor, mTypeCode;
    bool mRestarted = false;
    QByteArray mFirmware;
    bool mLearning = false;
    QList<QPair<uint16_t, uint16_t>> mExecuted;
    QList<uint8_t> mRequests;
    QList<uint16_t> mReadIDs;
    QList<uint16_t> mDeletedIDs;
    bool mSilent = false;
    int mDisconnectAfter = -1;
    uint8_t mFailNext = 0;
    bool mDropNextRequest = false;
    bool mLoseNextStatus = false;
    QMap<uint16_t, int> mChanged;
    // the object being sent by the host
    bool mUploading = false;
    uint16_t mUploadID = 0;
    uint8_t mUploadType = 0;
    int mUploadSize = 0;
    uint8_t mUploadChecksum = 0;
    QByteArray mUploadData;
};

} // namespace peers
