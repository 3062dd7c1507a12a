/*
 * Simulates the amplifier's USB side by taking over a SimUsbDevice's vendor-request and bulk-write
 * handlers and answering on the data-in pipe. It keeps a map of flash objects per partition;
 * vendor requests select a partition and list, read, delete, erase or test objects, while
 * SendObject announces an upload whose bytes then come as bulk writes on data-out and are checked
 * in FinishUpload. Command lines come on the command-out endpoint or as announced bytes on
 * data-out, are split at newlines and, once ServeBus has given an amplifier, passed to it with its
 * replies sent back as notification records. One mutex guards all state and is released before
 * every reply.
 */
#include "tests/peers/SimAmpUsbSide.h"
#include "devlink/UsbGuardValues.h"

#include <QtEndian>

namespace peers {

namespace {
constexpr uint8_t kDataIn = 0x82;
constexpr uint8_t kDataOut = 0x01;
constexpr uint8_t kCommandOut = 0x04;
constexpr char kCommandRecord = 4; // usb_tavex_command on the notification pipe
// Guard values the firmware checks before erasing or testing the flash.
constexpr uint16_t kEraseValue = usbguard::kBulkEraseValue;
constexpr uint16_t kEraseIndex = usbguard::kBulkEraseIndex;
constexpr uint16_t kTestValue = usbguard::kMemoryTestValue;

// The byte sum is negated modulo 256 so data plus checksum sum to zero; bytes 01 02 give 0xFD.
uint8_t NegSum(const QByteArray& b) {
    uint8_t s = 0;
    for (char c : b)
        s = uint8_t(s + uint8_t(c));
    return uint8_t(0 - s);
}
} // namespace

// Seven bytes per object in ascending id order: id little-endian, type, size as three
// little-endian bytes, valid flag; an all-zero record ends the list.
QByteArray ObjectListingRecords(const QMap<uint16_t, SimFlashObject>& store) {
    QByteArray out;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        char rec[7];
        qToLittleEndian<uint16_t>(it.key(), rec);
        rec[2] = char(it->type);
        const uint32_t size = uint32_t(it->data.size());
        rec[3] = char(size & 0xFF);
        rec[4] = char((size >> 8) & 0xFF);
        rec[5] = char((size >> 16) & 0xFF);
        rec[6] = char(it->valid ? 1 : 0);
        out.append(rec, 7);
    }
    return out + QByteArray(7, '\0');
}

// Type, three-byte little-endian size and NegSum of the data, then the data; an upload's announced
// checksum is compared in the same way.
QByteArray ObjectHeaderAndData(const SimFlashObject& object) {
    QByteArray out(1, char(object.type));
    const uint32_t size = uint32_t(object.data.size());
    out.append(char(size & 0xFF)).append(char((size >> 8) & 0xFF)).append(char((size >> 16) & 0xFF));
    out.append(char(NegSum(object.data)));
    return out + object.data;
}

SimAmpUsbSide::SimAmpUsbSide(std::shared_ptr<SimUsbDevice> device, uint8_t major, uint8_t minor)
    : mDevice(std::move(device)), mMajor(major), mMinor(minor) {
    // The handlers capture this, so the destructor clears them before the object goes away.
    mDevice->onVendorRequest = [this](const SimVendorRequest& r) { OnRequest(r); };
    mDevice->onBulkWrite = [this](uint8_t ep, const QByteArray& b) { OnBulk(ep, b); };
}

SimAmpUsbSide::~SimAmpUsbSide() {
    mDevice->onVendorRequest = nullptr;
    mDevice->onBulkWrite = nullptr;
}

void SimAmpUsbSide::Put(int partition, uint16_t id, uint8_t type, const QByteArray& data, bool valid) {
    std::lock_guard lock(mMutex);
    mStore[partition][id] = {type, data, valid};
}

bool SimAmpUsbSide::Has(int partition, uint16_t id) const {
    std::lock_guard lock(mMutex);
    return mStore[partition].contains(id);
}

SimFlashObject SimAmpUsbSide::Get(int partition, uint16_t id) const {
    std::lock_guard lock(mMutex);
    return mStore[partition].value(id);
}

QList<uint16_t> SimAmpUsbSide::IDs(int partition) const {
    std::lock_guard lock(mMutex);
    return mStore[partition].keys();
}

int SimAmpUsbSide::Partition() const {
    std::lock_guard lock(mMutex);
    return mPartition;
}

int SimAmpUsbSide::EraseCount(int partition) const {
    std::lock_guard lock(mMutex);
    return mEraseCount[partition];
}

QList<QPair<int, int>> SimAmpUsbSide::ProgressReports() const {
    std::lock_guard lock(mMutex);
    return mProgress;
}

void SimAmpUsbSide::SetSplitProgress(bool on) {
    std::lock_guard lock(mMutex);
    mSplit = on;
}

void SimAmpUsbSide::SetSilent(bool on) {
    std::lock_guard lock(mMutex);
    mSilent = on;
}

void SimAmpUsbSide::SetSilentFor(QList<int> requests) {
    std::lock_guard lock(mMutex);
    mSilentRequests = std::move(requests);
}

void SimAmpUsbSide::DisconnectAfter(int bytes) {
    std::lock_guard lock(mMutex);
    mDisconnectAfter = bytes;
}

void SimAmpUsbSide::FailNextWith(uint8_t code) {
    std::lock_guard lock(mMutex);
    mFailNext = code;
}

void SimAmpUsbSide::SetBadSector(int sector) {
    std::lock_guard lock(mMutex);
    mBadSector = sector;
}

bool SimAmpUsbSide::Restarted() const {
    std::lock_guard lock(mMutex);
    return mRestarted;
}

void SimAmpUsbSide::SendLog(const QByteArray& text) {
    mDevice->SendNotification(text);
}

void SimAmpUsbSide::ServeBus(std::shared_ptr<SimAmplifier> amp) {
    std::lock_guard lock(mMutex);
    mAmp = std::move(amp);
}

QList<QByteArray> SimAmpUsbSide::LinesReceived() const {
    std::lock_guard lock(mMutex);
    return mLines;
}

void SimAmpUsbSide::SendLine(const QByteArray& line) {
    // Command, zone and data: the record's length byte counts them.
    const QByteArray packet = QByteArray::fromHex(line.trimmed());
    if (packet.size() < 2 || packet.size() > 255) return;
    mDevice->SendNotification(QByteArray(1, kCommandRecord) + char(packet.size()) + packet);
}

void SimAmpUsbSide::TakeLineBytes(const QByteArray& bytes) {
    std::vector<QByteArray> lines;
    std::shared_ptr<SimAmplifier> amp;
    {
        std::lock_guard lock(mMutex);
        // Bytes wait in the buffer until a newline; each full line, newline included, is passed on
        // and its trimmed form recorded. The amplifier is called outside the lock since its
        // replies go out through SendLine.
        mLineBuffer.append(bytes);
        qsizetype nl;
        while ((nl = mLineBuffer.indexOf('\n')) >= 0) {
            lines.push_back(mLineBuffer.left(nl + 1));
            mLineBuffer.remove(0, nl + 1);
            mLines.append(lines.back().trimmed());
        }
        amp = mAmp;
    }
    if (!amp) return;
    for (const QByteArray& line : lines)
        for (const QByteArray& reply : amp->HandleLine(line))
            SendLine(reply);
}

void SimAmpUsbSide::Reply(const QByteArray& bytes) {
    mDevice->SendData(bytes);
}

void SimAmpUsbSide::WaitSent() {
    // The host always has a read waiting on the data pipe; the bound only
    // keeps a host that stopped reading from holding its transfer thread.
    mDevice->WaitUntilRead(kDataIn, 30000);
}

void SimAmpUsbSide::SendProgress(int percent) {
    bool split;
    {
        std::lock_guard lock(mMutex);
        split = mSplit;
    }
    // A progress record is FF FE percent; split mode sends FF alone and waits until the host has
    // read it before sending the rest.
    if (!split) {
        Reply(QByteArray("\xFF\xFE", 2) + char(percent));
        return;
    }
    // The first byte alone, read by the host before the rest arrives.
    Reply(QByteArray("\xFF", 1));
    WaitSent();
    Reply(QByteArray("\xFE", 1) + char(percent));
}

void SimAmpUsbSide::SendStatus(uint8_t code) {
    uint8_t fail;
    {
        std::lock_guard lock(mMutex);
        // A pending failure code replaces one status and is then cleared.
        fail = uint8_t(mFailNext);
        mFailNext = 0;
    }
    Reply(QByteArray(1, char(fail ? fail : code)));
}

void SimAmpUsbSide::OnRequest(const SimVendorRequest& req) {
    std::unique_lock lock(mMutex);
    // Silenced requests get no reply and change no state.
    if (mSilent || mSilentRequests.contains(req.request)) return;
    switch (req.request) {
    case SelectPartition:
        // Only partitions 0..2 are selected; any other value keeps the selection and answers 1.
        if (req.value <= 2) mPartition = req.value;
        lock.unlock();
        Reply(QByteArray(1, req.value <= 2 ? 0 : 1));
        return;
    case EnumerateObjects: {
        // The listing gets one more zero byte after its terminating record.
        QByteArray out = ObjectListingRecords(mStore[mPartition]);
        out.append('\0');
        lock.unlock();
        Reply(out);
        return;
    }
    case EnumerateFragments: {
        QByteArray out;
        uint16_t addr = 0;
        // Nine bytes per object: type, id, start page, page count (all little-endian) and two
        // zeros. Pages run on from 0 with size/256+1 each, so objects of 300 and 10 bytes start at
        // pages 0 and 2.
        for (auto it = mStore[mPartition].cbegin(); it != mStore[mPartition].cend(); ++it) {
            char rec[9];
            rec[0] = char(it->type);
            qToLittleEndian<uint16_t>(it.key(), rec + 1);
            qToLittleEndian<uint16_t>(addr, rec + 3);
            const uint16_t pages = uint16_t(it->data.size() / 256 + 1);
            qToLittleEndian<uint16_t>(pages, rec + 5);
            rec[7] = 0;
            rec[8] = 0;
            addr = uint16_t(addr + pages);
            out.append(rec, 9);
        }
        out.append(QByteArray(9, '\0'));
        out.append('\0');
        lock.unlock();
        Reply(out);
        return;
    }
    case ReceiveObject: {
        // An unknown id is answered with the single byte 3.
        if (!mStore[mPartition].contains(req.value)) {
            lock.unlock();
            Reply(QByteArray(1, 3));
            return;
        }
        const SimFlashObject o = mStore[mPartition].value(req.value);
        // Status 0 precedes header and data. A pending DisconnectAfter is used once: e.g. 3 sends
        // the status, type and first size byte, waits until the host reads them, then the device
        // disappears.
        const QByteArray out = QByteArray(1, 0) + ObjectHeaderAndData(o);
        const int cut = mDisconnectAfter;
        mDisconnectAfter = -1;
        lock.unlock();
        if (cut >= 0 && cut < out.size()) {
            Reply(out.left(cut));
            WaitSent();
            mDevice->Disappear();
            return;
        }
        // In pieces, as the device's pipe delivers them.
        for (qsizetype pos = 0; pos < out.size(); pos += 4096)
            Reply(out.mid(pos, 4096));
        return;
    }
    case SendObject: {
        // The data hold the three-byte little-endian size and the checksum, and the type comes
        // from the index; fewer than four bytes answers 1. An empty object completes at once, with
        // no bulk data.
        if (req.data.size() < 4) {
            lock.unlock();
            Reply(QByteArray(1, 1));
            return;
        }
        mUploading = true;
        mUploadID = req.value;
        mUploadType = uint8_t(req.index);
        mUploadSize = uint8_t(req.data[0]) | uint8_t(req.data[1]) << 8 | uint8_t(req.data[2]) << 16;
        mUploadChecksum = uint8_t(req.data[3]);
        mUploadData.clear();
        if (mUploadSize == 0) {
            lock.unlock();
            FinishUpload();
        }
        return;
    }
    case DeleteObject: {
        // Progress 50 comes first, then status 0 if the object existed or 3 if not.
        const bool had = mStore[mPartition].remove(req.value) > 0;
        lock.unlock();
        SendProgress(50);
        SendStatus(had ? 0 : 3);
        return;
    }
    case BulkErase: {
        // A wrong guard value or index is refused with 5. The partition is captured before
        // unlocking, so the progress 25, 50, 75, 100 and the erase all apply to it even if the
        // selection changes meanwhile.
        if (req.value != kEraseValue || req.index != kEraseIndex) {
            lock.unlock();
            Reply(QByteArray(1, 5));
            return;
        }
        const int p = mPartition;
        lock.unlock();
        for (int pct = 25; pct <= 100; pct += 25)
            SendProgress(pct);
        lock.lock();
        mStore[p].clear();
        ++mEraseCount[p];
        lock.unlock();
        SendStatus(0);
        return;
    }
    case MemoryTest: {
        // A wrong guard is answered with 00 05 05. Otherwise the result after progress 50 and 100
        // is the bad sector number high byte first and 0, or FF FF 00 when mBadSector is negative.
        if (req.value != kTestValue) {
            lock.unlock();
            Reply(QByteArray("\x00\x05\x05", 3)); // refused: no message record
            return;
        }
        const int bad = mBadSector;
        lock.unlock();
        SendProgress(50);
        SendProgress(100);
        if (bad >= 0)
            Reply(QByteArray(1, char(bad >> 8)) + char(bad & 0xFF) + char(0));
        else
            Reply(QByteArray("\xFF\xFF\x00", 3));
        return;
    }
    case FetchSystemInfo: {
        // Sixteen bytes: major and minor version first, the rest zero.
        QByteArray info(16, '\0');
        info[0] = char(mMajor);
        info[1] = char(mMinor);
        lock.unlock();
        Reply(info);
        return;
    }
    // Neither is answered; a CommandLineBytes count makes the following data-out bytes a command
    // line.
    case ProgressInfo:
        mProgress.append({req.value, req.index});
        return;
    case CommandLineBytes:
        mLineBytesAnnounced = req.value;
        return;
    default:
        return;
    }
}

void SimAmpUsbSide::OnBulk(uint8_t endpoint, const QByteArray& bytes) {
    if (endpoint == kCommandOut) {
        TakeLineBytes(bytes);
        return;
    }
    if (endpoint != kDataOut) return;
    std::unique_lock lock(mMutex);
    // Announced line bytes come before any upload; at most the remaining count is taken from this
    // write.
    if (mLineBytesAnnounced > 0) {
        // The command line announced by its byte count.
        const QByteArray line = bytes.left(mLineBytesAnnounced);
        mLineBytesAnnounced -= int(line.size());
        lock.unlock();
        TakeLineBytes(line);
        return;
    }
    if (!mUploading) return;
    mUploadData.append(bytes);
    // Once the upload holds at least the DisconnectAfter count, it is dropped without a status and
    // the device disappears.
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
        // A progress record now and then while the data come in.
        if (have * 4 / size != (have - int(bytes.size())) * 4 / size) SendProgress(have * 100 / size);
        return;
    }
    FinishUpload();
}

void SimAmpUsbSide::FinishUpload() {
    std::unique_lock lock(mMutex);
    mUploading = false;
    // A failed check stores nothing and answers status 2. A good object replaces any stored one
    // with the same id, marked valid.
    const bool ok = NegSum(mUploadData) == mUploadChecksum && mUploadData.size() == mUploadSize;
    const bool restart = ok && mPartition == 0 && mUploadID == 0xFFF5;
    if (ok) mStore[mPartition][mUploadID] = {mUploadType, mUploadData, true};
    lock.unlock();
    SendProgress(100);
    SendStatus(ok ? 0 : 2);
    // After a good object 0xFFF5 on partition 0, the status is waited for, Restarted becomes true
    // and the device disappears.
    if (restart) {
        WaitSent();
        lock.lock();
        mRestarted = true;
        lock.unlock();
        mDevice->Disappear();
    }
}

} // namespace peers
