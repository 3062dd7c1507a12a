/*
 * Simulates a USB colour or display keypad behind a SimUsbDevice: vendor requests arrive in
 * OnRequest and bulk data in OnBulk, and each is answered on the data-in pipe, usually with data
 * followed by a one-byte status. A SendObject request only arms an upload. OnBulk then collects
 * its bytes, and FinishUpload checks their count and negated checksum before storing the object,
 * or, for the firmware ID and type, taking the image and disappearing as if restarting. Test
 * setters arm faults that the handlers consume: most are one-shot, while silence and read-back
 * changes last. All state sits under mMutex, which each handler releases before Reply or
 * SendStatus.
 */
#include "tests/peers/SimPanel.h"

#include <utility>

namespace peers {

namespace {
constexpr uint8_t kDataIn = 0x82;
constexpr uint8_t kDataOut = 0x01;

// Adds the bytes modulo 256 and negates the sum, so the data's byte sum plus this value is zero;
// bytes 01 02 sum to 3 and give 0xFD.
uint8_t NegSum(const QByteArray& b) {
    uint8_t s = 0;
    for (char c : b)
        s = uint8_t(s + uint8_t(c));
    return uint8_t(0 - s);
}
} // namespace

// Capacity, firmware version and type code start from the panelkit constants for the kind;
// SetCapacity and SetFirmware change them later.
SimPanel::SimPanel(std::shared_ptr<SimUsbDevice> device, Kind kind)
    : mDevice(std::move(device)), mKind(kind),
      mCapacity(kind == Kind::ColourKeypad ? panelkit::kMemorySizeColourKeypad
                                           : panelkit::kMemorySizeDisplayKeypad),
      mMajor(kind == Kind::ColourKeypad ? panelkit::kCurrentFirmwareColourKeypad.major
                                        : panelkit::kCurrentFirmwareDisplayKeypad.major),
      mMinor(kind == Kind::ColourKeypad ? panelkit::kCurrentFirmwareColourKeypad.minor
                                        : panelkit::kCurrentFirmwareDisplayKeypad.minor),
      mTypeCode(kind == Kind::ColourKeypad ? panelkit::kFirmwareTypeColourKeypad
                                           : panelkit::kFirmwareTypeDisplayKeypad) {
    // Both callbacks capture this, so the destructor clears them before the panel goes.
    mDevice->onVendorRequest = [this](const SimVendorRequest& r) { OnRequest(r); };
    mDevice->onBulkWrite = [this](uint8_t ep, const QByteArray& b) { OnBulk(ep, b); };
}

SimPanel::~SimPanel() {
    mDevice->onVendorRequest = nullptr;
    mDevice->onBulkWrite = nullptr;
}

uint8_t SimPanel::ModelCode() const {
    return mKind == Kind::ColourKeypad ? panelkit::kModelCodeColourKeypad : panelkit::kModelCodeDisplayKeypad;
}

void SimPanel::Put(uint16_t id, uint8_t type, const QByteArray& data, bool valid) {
    std::lock_guard lock(mMutex);
    mStore[id] = {type, data, valid};
}

bool SimPanel::Has(uint16_t id) const {
    std::lock_guard lock(mMutex);
    return mStore.contains(id);
}

SimFlashObject SimPanel::Get(uint16_t id) const {
    std::lock_guard lock(mMutex);
    return mStore.value(id);
}

QList<uint16_t> SimPanel::IDs() const {
    std::lock_guard lock(mMutex);
    return mStore.keys();
}

void SimPanel::SetCapacity(uint32_t bytes) {
    std::lock_guard lock(mMutex);
    mCapacity = bytes;
}

// The caller must hold mMutex. Only data bytes count, not types or headers.
uint32_t SimPanel::UsedLocked() const {
    uint32_t used = 0;
    for (const SimFlashObject& o : mStore)
        used += uint32_t(o.data.size());
    return used;
}

uint32_t SimPanel::Used() const {
    std::lock_guard lock(mMutex);
    return UsedLocked();
}

void SimPanel::SetFirmware(uint8_t major, uint8_t minor, uint8_t typeCode) {
    std::lock_guard lock(mMutex);
    mMajor = major;
    mMinor = minor;
    mTypeCode = typeCode;
}

bool SimPanel::Restarted() const {
    std::lock_guard lock(mMutex);
    return mRestarted;
}

QByteArray SimPanel::FirmwareImage() const {
    std::lock_guard lock(mMutex);
    return mFirmware;
}

bool SimPanel::LearnMode() const {
    std::lock_guard lock(mMutex);
    return mLearning;
}

// Takes the lowest free ID in the learnt range. It returns -1 when learn mode is off or the range
// is full, and it notifies only after the lock is released.
int SimPanel::Learn(const QByteArray& block) {
    int id = -1;
    {
        std::lock_guard lock(mMutex);
        if (!mLearning) return -1;
        for (int candidate = panelkit::kLearntFirstID; candidate <= panelkit::kLearntLastID; ++candidate)
            if (!mStore.contains(uint16_t(candidate))) {
                id = candidate;
                break;
            }
        if (id < 0) return -1;
        mStore[uint16_t(id)] = {panelkit::kTypeLearntIR, block, true};
    }
    NotifyLearnt(uint16_t(id));
    return id;
}

// Unlike Learn, this overwrites whatever object is stored at the ID.
bool SimPanel::LearnAt(uint16_t id, const QByteArray& block) {
    {
        std::lock_guard lock(mMutex);
        if (!mLearning) return false;
        mStore[id] = {panelkit::kTypeLearntIR, block, true};
    }
    NotifyLearnt(id);
    return true;
}

void SimPanel::NotifyLearnt(uint16_t id) {
    // The notification is [3, ID low, ID high]; ID 0x0123 gives 03 23 01.
    QByteArray note(1, char(3)); // IR-learn notification
    note.append(char(id & 0xFF)).append(char(id >> 8));
    mDevice->SendNotification(note);
}

QList<uint16_t> SimPanel::ReadIDs() const {
    std::lock_guard lock(mMutex);
    return mReadIDs;
}

QList<uint16_t> SimPanel::DeletedIDs() const {
    std::lock_guard lock(mMutex);
    return mDeletedIDs;
}

QList<QPair<uint16_t, uint16_t>> SimPanel::Executed() const {
    std::lock_guard lock(mMutex);
    return mExecuted;
}

QList<uint8_t> SimPanel::Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}

void SimPanel::SetSilent(bool on) {
    std::lock_guard lock(mMutex);
    mSilent = on;
}

void SimPanel::DisconnectAfter(int bytes) {
    std::lock_guard lock(mMutex);
    mDisconnectAfter = bytes;
}

void SimPanel::FailNextWith(uint8_t code) {
    std::lock_guard lock(mMutex);
    mFailNext = code;
}

void SimPanel::DropNextRequest() {
    std::lock_guard lock(mMutex);
    mDropNextRequest = true;
}

void SimPanel::LoseNextStatus() {
    std::lock_guard lock(mMutex);
    mLoseNextStatus = true;
}

void SimPanel::ChangeOnReadBack(uint16_t id, int offset) {
    std::lock_guard lock(mMutex);
    mChanged[id] = offset;
}

void SimPanel::Reply(const QByteArray& bytes) {
    mDevice->SendData(bytes);
}

void SimPanel::WaitSent() {
    // The host always has a read waiting on the data pipe; the bound only
    // keeps a host that stopped reading from holding its transfer thread.
    mDevice->WaitUntilRead(kDataIn, 30000);
}

void SimPanel::SendStatus(uint8_t code) {
    {
        std::lock_guard lock(mMutex);
        // A lost status is swallowed once, and the flag is cleared.
        if (std::exchange(mLoseNextStatus, false)) return;
    }
    Reply(QByteArray(1, char(code)));
}

void SimPanel::OnRequest(const SimVendorRequest& req) {
    std::unique_lock lock(mMutex);
    mRequests.append(req.request);
    // The request is recorded even when silent or dropped; a drop is one-shot.
    if (mSilent || std::exchange(mDropNextRequest, false)) return;
    switch (req.request) {
    case EnumerateObjects: {
        const QByteArray out = ObjectListingRecords(mStore);
        // An armed failure does not stop the listing: the listing still goes out, and the failure
        // code replaces Ok in the status.
        const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
        lock.unlock();
        Reply(out);
        SendStatus(fail ? fail : Ok);
        return;
    }
    case ReceiveObject: {
        mReadIDs.append(req.value);
        if (!mStore.contains(req.value)) {
            const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
            lock.unlock();
            SendStatus(fail ? fail : NoSuchObject);
            return;
        }
        // Works on a copy, so the corruption reaches only the reply. Each read while the entry is
        // set XORs one byte with 0x5A, because mChanged is never cleared. An offset outside the
        // data changes nothing.
        SimFlashObject o = mStore.value(req.value);
        if (mChanged.contains(req.value)) {
            const int at = mChanged.value(req.value);
            if (at >= 0 && at < o.data.size()) o.data[at] = char(uint8_t(o.data[at]) ^ 0x5A);
        }
        const uint8_t fail = mFailNext;
        mFailNext = 0;
        // The reply begins with a status byte; on failure it is that byte alone.
        QByteArray out(1, char(fail));
        if (fail == 0) out.append(ObjectHeaderAndData(o));
        const int cut = mDisconnectAfter;
        mDisconnectAfter = -1;
        lock.unlock();
        // Sends only the first cut bytes, waits for the host to read them, then disappears. A cut
        // at or beyond the reply's length sends the whole reply.
        if (cut >= 0 && cut < out.size()) {
            Reply(out.left(cut));
            WaitSent();
            mDevice->Disappear();
            return;
        }
        // Sent in 4096-byte pieces; 10000 bytes go as 4096, 4096 and 1808.
        for (qsizetype pos = 0; pos < out.size(); pos += 4096)
            Reply(out.mid(pos, 4096));
        return;
    }
    case SendObject: {
        if (req.data.size() < 4) {
            lock.unlock();
            SendStatus(CommsError);
            return;
        }
        // The size is 24-bit little-endian in data[0..2], and data[3] is the checksum; 00 10 00
        // gives 4096.
        const int size = uint8_t(req.data[0]) | uint8_t(req.data[1]) << 8 | uint8_t(req.data[2]) << 16;
        const bool firmware =
            req.value == panelkit::kFirmwareObjectID && req.index == panelkit::kTypeFirmware;
        // The object being replaced does not count against the space, and firmware is not checked
        // at all. With capacity 1000, 900 used and 300 of those in this ID, others is 600, so a
        // size of 400 fits exactly.
        const uint32_t others = UsedLocked() - uint32_t(mStore.value(req.value).data.size());
        if (!firmware && others + uint32_t(size) > mCapacity) {
            mFailNext = 0;
            lock.unlock();
            SendStatus(MemoryError);
            return;
        }
        mUploading = true;
        mUploadID = req.value;
        mUploadType = uint8_t(req.index);
        mUploadSize = size;
        mUploadChecksum = uint8_t(req.data[3]);
        mUploadData.clear();
        // With nothing to receive, the upload finishes at once.
        if (size == 0) {
            lock.unlock();
            FinishUpload();
        }
        return;
    }
    case DeleteObject: {
        mDeletedIDs.append(req.value);
        // An error status leaves the store as it was.
        const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
        // A failure leaves the object in place.
        const bool had = !fail && mStore.remove(req.value) > 0;
        lock.unlock();
        SendStatus(fail ? fail : had ? Ok : NoSuchObject);
        return;
    }
    case FetchSystemInfo: {
        QByteArray info(16, '\0');
        info[0] = char(mMajor);
        info[1] = char(mMinor);
        info[2] = char(mTypeCode);
        lock.unlock();
        Reply(info);
        return;
    }
    case SelectLearnIRMode: {
        const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
        // Any nonzero value turns learning on.
        if (!fail) mLearning = req.value != 0;
        lock.unlock();
        SendStatus(fail ? fail : Ok);
        return;
    }
    case Closing:
        // The host has stopped reading: no status, and an object it was
        // sending is abandoned.
        mUploading = false;
        return;
    case ExecuteObject: {
        const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
        const bool had = mStore.contains(req.value);
        // The ID and index are recorded only when the object exists and no failure was armed.
        if (had && !fail) mExecuted.append({req.value, req.index});
        lock.unlock();
        SendStatus(fail ? fail : had ? Ok : NoSuchObject);
        return;
    }
    default:
        lock.unlock();
        SendStatus(UnknownCommand);
        return;
    }
}

void SimPanel::OnBulk(uint8_t endpoint, const QByteArray& bytes) {
    // Bytes on another endpoint, or while no upload is armed, are dropped.
    if (endpoint != kDataOut) return;
    std::unique_lock lock(mMutex);
    if (!mUploading) return;
    mUploadData.append(bytes);
    // The count covers upload bytes, not single writes, and fires once.
    if (mDisconnectAfter >= 0 && mUploadData.size() >= mDisconnectAfter) {
        mDisconnectAfter = -1;
        mUploading = false;
        lock.unlock();
        mDevice->Disappear();
        return;
    }
    const int size = mUploadSize;
    const int have = int(mUploadData.size());
    lock.unlock();
    if (have < size) {
        // A progress record at every quarter while the data come in.
        if (have * 4 / size != (have - int(bytes.size())) * 4 / size)
            Reply(QByteArray("\xFF\xFE", 2) + char(have * 100 / size));
        return;
    }
    FinishUpload();
}

void SimPanel::FinishUpload() {
    std::unique_lock lock(mMutex);
    mUploading = false;
    const QByteArray data = mUploadData.left(mUploadSize);
    const uint8_t fail = std::exchange(mFailNext, uint8_t(0));
    // Data beyond the announced size make the length test fail, even when the first size bytes
    // have the right checksum.
    bool ok = !fail && NegSum(data) == mUploadChecksum && mUploadData.size() == mUploadSize;
    const bool firmware = mUploadID == panelkit::kFirmwareObjectID && mUploadType == panelkit::kTypeFirmware;
    if (ok && firmware) {
        // The boot loader takes only an image for this model.
        const char sig[4] = {char(ModelCode()), char(panelkit::kFirmwareSignature[0]),
                             char(panelkit::kFirmwareSignature[1]), char(panelkit::kFirmwareSignature[2])};
        ok = data.startsWith(QByteArray(sig, 4));
        if (ok) mFirmware = data;
    } else if (ok) {
        mStore[mUploadID] = {mUploadType, data, true};
    }
    lock.unlock();
    // The final 100 percent progress record goes out even on failure, before the status.
    Reply(QByteArray("\xFF\xFE\x64", 3));
    SendStatus(fail ? fail : ok ? Ok : CommsError);
    // After an accepted image, the panel waits for the host to read the status, marks the restart,
    // then disappears.
    if (ok && firmware) {
        WaitSent();
        lock.lock();
        mRestarted = true;
        lock.unlock();
        mDevice->Disappear();
    }
}

} // namespace peers
