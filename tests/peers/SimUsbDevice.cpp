/*
 * Simulates a USB device and a bus that lists it, for tests. All device state sits behind one
 * mutex and the condition variable mChanged. Test-side calls such as Send, FailNext, Stall and
 * Disappear change that state and wake waiters. Host-side calls arrive through SimHandle, which
 * forwards to Read, Write, Control and ClearHalt; these record what the host did and wake
 * WaitUntil callers. SimUsbBus installs itself as the USB backend for its lifetime, keeps a
 * path-to-device list, and hands out handles that share ownership of each device.
 */
#include "tests/peers/SimUsbDevice.h"

#include "platform/DeviceDiscovery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace peers {
namespace {

using platform::UsbResult;
using platform::UsbStatus;

// Request code that the BOS capability and the 1.0 string descriptor advertise; Control answers
// vendor IN requests only when they carry this code.
constexpr uint8_t kVendorCode = 0x20;

// Little-endian: 0x1234 appends 0x34 and then 0x12.
void Put16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, so 0x06030000 appends 00 00 03 06.
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

// One UTF-16LE code unit per QChar, then extraNuls zero units: "AB" with 2 gives 8 bytes, and with
// 0 there is no terminator.
QByteArray Utf16z(const QString& s, int extraNuls = 1) {
    QByteArray b;
    for (QChar c : s)
        Put16(b, c.unicode());
    for (int i = 0; i < extraNuls; ++i)
        Put16(b, 0);
    return b;
}

// Only status and errorCode are set; transferred keeps its default.
UsbResult Fail(UsbStatus status, int code) {
    UsbResult r;
    r.status = status;
    r.errorCode = code;
    return r;
}

} // namespace

QList<platform::UsbEndpoint> SimUsbDevice::StandardEndpoints(bool withNotifyAndCommand) {
    QList<platform::UsbEndpoint> e{{0x82, platform::UsbBulk, 64}, {0x01, platform::UsbBulk, 64}};
    if (withNotifyAndCommand) {
        e.append({0x83, platform::UsbBulk, 64});
        e.append({0x04, platform::UsbBulk, 64});
    }
    return e;
}

// Without a GUID the device starts with no descriptors, so every descriptor request stalls until
// SetDescriptorStyle changes that.
SimUsbDevice::SimUsbDevice(uint16_t vid, uint16_t pid, const QString& interfaceGuid,
                           QList<platform::UsbEndpoint> endpoints)
    : mVid(vid), mPid(pid), mGuid(interfaceGuid), mEndpoints(std::move(endpoints)) {
    if (mGuid.isEmpty()) mStyle = Descriptors::None;
}

void SimUsbDevice::SetDescriptorStyle(Descriptors style) {
    std::lock_guard lock(mMutex);
    mStyle = style;
}

// ---- descriptors, laid out as Microsoft OS descriptors 2.0 and 1.0 define them

QByteArray SimUsbDevice::MsOs20Set() const {
    const QByteArray name = Utf16z(QStringLiteral("DeviceInterfaceGUIDs"));
    const QByteArray value = Utf16z(mGuid, 2); // REG_MULTI_SZ: one string, then an empty one
    QByteArray prop;
    // The 10 counts this field, the property type, the data type and the two length fields. With a
    // 38-character braced GUID, name is 42 bytes and value is 80, so prop is 132 bytes.
    Put16(prop, 10 + name.size() + value.size());
    Put16(prop, 0x04); // registry property
    Put16(prop, 7);    // REG_MULTI_SZ
    Put16(prop, static_cast<int>(name.size()));
    prop.append(name);
    Put16(prop, static_cast<int>(value.size()));
    prop.append(value);
    QByteArray compat;
    Put16(compat, 20);
    Put16(compat, 0x03); // compatible id
    compat.append("WINUSB\0\0", 8);
    compat.append(QByteArray(8, 0));
    QByteArray set;
    Put16(set, 10);
    Put16(set, 0x00); // set header
    Put32(set, 0x06030000);
    // Total set length: 10 header bytes + 20 compat bytes + 132 prop bytes = 162 for a
    // 38-character GUID.
    Put16(set, static_cast<int>(10 + compat.size() + prop.size()));
    return set + compat + prop;
}

// Capability: 4 header bytes + 16 UUID bytes + 4 version bytes + 2 length bytes + vendor code + 1
// = 28. The BOS header adds 5, for 33 bytes with one capability.
QByteArray SimUsbDevice::Bos() const {
    QByteArray cap;
    cap.append(char(28));
    cap.append(char(0x10)); // device capability
    cap.append(char(0x05)); // platform
    cap.append(char(0));
    cap.append(platform::MsOs20PlatformUuidBytes());
    // Same version value as the set header.
    Put32(cap, 0x06030000);
    // Tells the host how many bytes to ask for in the vendor request for the set, which Control
    // answers with MsOs20Set.
    Put16(cap, static_cast<int>(MsOs20Set().size()));
    cap.append(static_cast<char>(kVendorCode));
    cap.append(char(0));
    QByteArray bos;
    bos.append(char(5));
    bos.append(char(0x0F));
    Put16(bos, 5 + cap.size());
    bos.append(char(1));
    return bos + cap;
}

QByteArray SimUsbDevice::MsOs10Properties() const {
    const QByteArray name = Utf16z(QStringLiteral("DeviceInterfaceGUID"));
    const QByteArray value = Utf16z(mGuid); // REG_SZ
    QByteArray section;
    // 14 counts the section size, data type, name length and value length fields. The name is 40
    // bytes and a 38-character GUID value is 78, so the section is 132 bytes and the whole
    // descriptor is 142.
    Put32(section, static_cast<uint32_t>(14 + name.size() + value.size()));
    Put32(section, 1);
    Put16(section, static_cast<int>(name.size()));
    section.append(name);
    Put32(section, static_cast<uint32_t>(value.size()));
    section.append(value);
    QByteArray d;
    Put32(d, static_cast<uint32_t>(10 + section.size()));
    Put16(d, 0x0100);
    Put16(d, 0x0005);
    Put16(d, 1);
    return d + section;
}

// ---- records

QList<SimVendorRequest> SimUsbDevice::VendorRequests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}

QByteArray SimUsbDevice::Received(uint8_t endpoint) const {
    std::lock_guard lock(mMutex);
    return mReceived.value(endpoint);
}

QList<int> SimUsbDevice::TransferSizes(uint8_t endpoint) const {
    std::lock_guard lock(mMutex);
    return mSizes.value(endpoint);
}

int SimUsbDevice::OpenCount() const {
    std::lock_guard lock(mMutex);
    return mOpenCount;
}

void SimUsbDevice::ClearRecords() {
    std::lock_guard lock(mMutex);
    mRequests.clear();
    mReceived.clear();
    mSizes.clear();
}

// The predicate runs with mMutex held, so the lambdas below read device state without locking. The
// return is the predicate's value when the wait ends.
bool SimUsbDevice::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool SimUsbDevice::WaitForReceived(uint8_t endpoint, int bytes, int timeoutMs) {
    return WaitUntil([&] { return mReceived.value(endpoint).size() >= bytes; }, timeoutMs);
}

bool SimUsbDevice::WaitForVendorRequests(int count, int timeoutMs) {
    return WaitUntil([&] { return mRequests.size() >= count; }, timeoutMs);
}

bool SimUsbDevice::WaitUntilRead(uint8_t endpoint, int timeoutMs) {
    // mIn[endpoint] inserts an empty queue for an unseen endpoint, which counts as read.
    return WaitUntil([&] { return mGone || mIn[endpoint].empty(); }, timeoutMs);
}

bool SimUsbDevice::WaitUntilHostWaiting(uint8_t endpoint, int timeoutMs) {
    // mReadsWaiting is raised only by a Read waiting on an empty queue, so this waits for both the
    // queue to drain and the reader to come back.
    return WaitUntil([&] { return mGone || (mIn[endpoint].empty() && mReadsWaiting.value(endpoint) > 0); },
                     timeoutMs);
}

// ---- device to host and faults

void SimUsbDevice::Send(uint8_t endpoint, const QByteArray& bytes) {
    {
        std::lock_guard lock(mMutex);
        // Settles the carried count before the queue grows. If the pipe was idle, `at` moves to
        // now, so the new bytes do not count time the pipe spent empty. Example: at 1000 B/s after
        // 2 s idle, they would otherwise seem 2000 bytes carried at once.
        CarriedIn(endpoint, std::chrono::steady_clock::now()); // an idle pipe starts carrying now
        auto& q = mIn[endpoint];
        q.insert(q.end(), bytes.cbegin(), bytes.cend());
    }
    mChanged.notify_all();
}

void SimUsbDevice::FailNext(uint8_t endpoint, int errnoCode) {
    {
        std::lock_guard lock(mMutex);
        // A second call before any transfer replaces the code; TakeFault consumes one failure.
        mFailNext[endpoint] = errnoCode;
    }
    mChanged.notify_all();
}

void SimUsbDevice::Stall(uint8_t endpoint) {
    {
        std::lock_guard lock(mMutex);
        mStalled[endpoint] = true;
    }
    mChanged.notify_all();
}

void SimUsbDevice::SetWritesBlocked(uint8_t endpoint, bool blocked) {
    std::lock_guard lock(mMutex);
    mBlocked[endpoint] = blocked;
}

void SimUsbDevice::SetReadsTimeOutAfterData(uint8_t endpoint, bool on) {
    std::lock_guard lock(mMutex);
    mPartialTimeouts[endpoint] = on;
}

void SimUsbDevice::SetBulkRate(uint8_t endpoint, double bytesPerSecond) {
    std::lock_guard lock(mMutex);
    mRates[endpoint] = bytesPerSecond;
}

void SimUsbDevice::SetControlFails(bool fails) {
    std::lock_guard lock(mMutex);
    mControlFails = fails;
}

void SimUsbDevice::Disappear() {
    {
        std::lock_guard lock(mMutex);
        mGone = true;
    }
    mChanged.notify_all();
}

bool SimUsbDevice::Gone() const {
    std::lock_guard lock(mMutex);
    return mGone;
}

int SimUsbDevice::ClearHaltCount(uint8_t endpoint) const {
    std::lock_guard lock(mMutex);
    return mClearHalts.value(endpoint);
}

void SimUsbDevice::Opened() {
    std::lock_guard lock(mMutex);
    ++mOpenCount;
}

// Caller holds mMutex. Precedence is gone, then one-shot failure, then stall. The failure is
// removed when taken, while a stall lasts until ClearHalt.
bool SimUsbDevice::TakeFault(uint8_t endpoint, UsbResult& r) {
    if (mGone) {
        r = Fail(UsbStatus::NoDevice, ENODEV);
        return true;
    }
    if (mFailNext.contains(endpoint)) {
        r = Fail(UsbStatus::Error, mFailNext.take(endpoint));
        return true;
    }
    if (mStalled.value(endpoint)) {
        r = Fail(UsbStatus::Stall, EPIPE);
        return true;
    }
    return false;
}

// Example: at 1000 B/s with 40000 queued, 0 carried and a 512-byte read waiting, the limit is
// min(40000, max(16384, 512)) = 16384. After 3 s carried is 3000; after 20 s it stays at 16384.
// With no rate, or once the queue has shrunk to or below carried, carried equals the queue size.
double SimUsbDevice::CarriedIn(uint8_t endpoint, std::chrono::steady_clock::time_point now, int reading) {
    const double queued = static_cast<double>(mIn[endpoint].size());
    InPipe& p = mInPipes[endpoint];
    const double rate = mRates.value(endpoint);
    if (rate <= 0 || p.carried >= queued) {
        p.carried = queued; // no limit, or an idle pipe: everything queued is there
    } else {
        const double limit = std::min(queued, double(std::max(InCarriedAhead, reading)));
        if (p.carried < limit)
            p.carried = std::min(limit, p.carried + std::chrono::duration<double>(now - p.at).count() * rate);
    }
    p.at = now;
    return p.carried;
}

// Loops under the lock until the carried bytes cover min(length, queued), the deadline passes, or
// a fault appears. Example: a 512-byte read with 100 bytes queued and carried returns 100 at once,
// like a short last packet.
UsbResult SimUsbDevice::Read(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mMutex);
    UsbResult r;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int n = 0;
    bool cut = false;
    bool announced = false;
    for (;;) {
        if (TakeFault(endpoint, r)) return r;
        const auto now = Clock::now();
        const double carried = CarriedIn(endpoint, now, length);
        // Full, or the device's queued bytes all there.
        const int want = std::min<int>(length, static_cast<int>(mIn[endpoint].size()));
        if (want > 0 && carried >= want) {
            n = want;
            break;
        }
        if (now >= deadline) {
            // A transfer cut by its time-out keeps what moved.
            n = std::min<int>(length, static_cast<int>(carried));
            cut = true;
            if (n > 0) break;
            return Fail(UsbStatus::Timeout, ETIMEDOUT);
        }
        auto until = deadline;
        // Reached only with a positive rate: with no limit, carried equals the queue and the loop
        // has already broken out. The wait ends when the missing bytes should have arrived, or at
        // the deadline if that is earlier.
        if (want > 0) {
            const double rate = mRates.value(endpoint);
            until = std::min(until, now + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>((want - carried) / rate)));
        }
        const bool idle = mIn[endpoint].empty();
        if (idle) {
            ++mReadsWaiting[endpoint];
            // Told once (WaitUntilHostWaiting): the count stays up while the
            // lock is held between waits. A reader that told the others at
            // every wake-up would wake an idle reader of another pipe, which
            // would tell it back, on and on.
            if (!announced) mChanged.notify_all();
            announced = true;
        }
        mChanged.wait_until(lock, until);
        // The count is lowered after every wake-up. An idle reader raises it again on its next
        // pass, so the count stays up while it keeps waiting.
        if (idle) --mReadsWaiting[endpoint];
    }
    auto& q = mIn[endpoint];
    std::copy(q.begin(), q.begin() + n, buffer);
    q.erase(q.begin(), q.begin() + n);
    // Keeps carried counting only the bytes still at the head of the queue.
    mInPipes[endpoint].carried -= n;
    r.transferred = n;
    // The bytes still move; only the status reports a time-out.
    if (cut || mPartialTimeouts.value(endpoint)) {
        r.status = UsbStatus::Timeout;
        r.errorCode = ETIMEDOUT;
    }
    lock.unlock();
    mChanged.notify_all(); // the bytes have left the device (WaitUntilRead)
    return r;
}

UsbResult SimUsbDevice::Write(uint8_t endpoint, const char* data, int length, unsigned timeoutMs) {
    std::unique_lock lock(mMutex);
    UsbResult r;
    if (TakeFault(endpoint, r)) return r;
    // A blocked write waits the full time-out unless the device disappears. It then reports
    // NoDevice, or a time-out with nothing moved.
    if (mBlocked.value(endpoint)) {
        mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mGone; });
        if (TakeFault(endpoint, r)) return r;
        return Fail(UsbStatus::Timeout, ETIMEDOUT);
    }
    if (const double rate = mRates.value(endpoint); rate > 0) {
        // The pipe is busy until the bytes before these and these have moved.
        const auto now = std::chrono::steady_clock::now();
        // mPipeFree serializes writes on the pipe. Example: two 32000-byte writes at the same
        // moment at 64000 B/s end 0.5 s and 1 s from now. An unset or past time restarts from now.
        auto& free = mPipeFree[endpoint];
        if (free < now) free = now;
        free += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(length / rate));
        const auto until = free;
        // The lock is released while sleeping so other calls proceed. The fault check afterward
        // fails a write whose device disappeared or stalled meanwhile.
        lock.unlock();
        std::this_thread::sleep_until(until);
        lock.lock();
        if (TakeFault(endpoint, r)) return r;
    }
    mReceived[endpoint].append(data, length);
    // A zero-length write is recorded as size 0, with no bytes added to Received.
    mSizes[endpoint].append(length);
    r.transferred = length;
    // The hook is copied under the lock and called after unlocking. std::mutex is not recursive,
    // so a hook that calls Send or another locking member would otherwise deadlock.
    auto hook = onBulkWrite;
    lock.unlock();
    mChanged.notify_all();
    if (hook) hook(endpoint, QByteArray(data, length));
    return r;
}

int SimUsbDevice::Pending(uint8_t endpoint) const {
    std::lock_guard lock(mMutex);
    // find, unlike operator[], leaves mIn unchanged for an unseen endpoint.
    auto it = mIn.find(endpoint);
    return it == mIn.end() ? 0 : static_cast<int>(it->size());
}

UsbResult SimUsbDevice::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                char* data, uint16_t length) {
    std::unique_lock lock(mMutex);
    if (mGone) return Fail(UsbStatus::NoDevice, ENODEV);
    UsbResult r;
    // Device-to-host requests answer only the four descriptor cases for the current style;
    // anything else stalls. mControlFails does not affect them.
    if (requestType & 0x80) {
        QByteArray answer;
        // Standard GET_DESCRIPTOR for the BOS descriptor (type 0x0F, index 0).
        if (requestType == 0x80 && request == 0x06 && value == 0x0F00 && mStyle == Descriptors::MsOs20) {
            answer = Bos();
        } else if (requestType == 0x80 && request == 0x06 && value == 0x03EE &&
                   mStyle == Descriptors::MsOs10) {
            // String descriptor 0xEE: 2 header bytes + 14 bytes of "MSFT100" + vendor code + 1 =
            // 18 (0x12). The two prepends leave 0x12 first.
            answer = Utf16z(QStringLiteral("MSFT100"), 0);
            answer.prepend(char(0x03));
            answer.prepend(char(0x12));
            answer.append(static_cast<char>(kVendorCode));
            answer.append(char(0));
        } else if ((requestType & 0x60) == 0x40 && request == kVendorCode && index == 7 &&
                   mStyle == Descriptors::MsOs20) {
            answer = MsOs20Set();
        } else if ((requestType & 0x60) == 0x40 && request == kVendorCode && index == 5 &&
                   mStyle == Descriptors::MsOs10) {
            answer = MsOs10Properties();
        } else {
            return Fail(UsbStatus::Stall, EPIPE); // request not supported
        }
        // The answer is cut to the host's length, so a host can read the header first and then ask
        // for the full size.
        const int n = std::min<int>(length, static_cast<int>(answer.size()));
        if (n > 0) std::memcpy(data, answer.constData(), n);
        r.transferred = n;
        return r;
    }
    if (mControlFails) return Fail(UsbStatus::Stall, EPIPE);
    // Every host-to-device request is recorded here whatever its type bits. Its data is the first
    // `length` bytes at `data`.
    SimVendorRequest req{requestType, request, value, index, QByteArray(data, length)};
    mRequests.append(req);
    r.transferred = length;
    auto hook = onVendorRequest;
    lock.unlock();
    mChanged.notify_all();
    if (hook) hook(req);
    return r;
}

UsbResult SimUsbDevice::ClearHalt(uint8_t endpoint) {
    std::lock_guard lock(mMutex);
    if (mGone) return Fail(UsbStatus::NoDevice, ENODEV);
    // Clears only the stall; a pending FailNext stays.
    mStalled[endpoint] = false;
    ++mClearHalts[endpoint];
    return {};
}

// ---- the handle and the bus

namespace {

class SimHandle final : public platform::IUsbDevice {
public:
    // Shares ownership, so a handle keeps its device alive after Unplug drops it from the bus.
    // Calls then fail with NoDevice.
    explicit SimHandle(std::shared_ptr<SimUsbDevice> d) : mDevice(std::move(d)) {}
    bool QueryEndpoints(QList<platform::UsbEndpoint>& endpoints, int& errorCode) override {
        if (mDevice->Gone()) {
            errorCode = ENODEV;
            return false;
        }
        endpoints = mDevice->Endpoints();
        return true;
    }
    UsbResult BulkRead(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) override {
        return mDevice->Read(endpoint, buffer, length, timeoutMs);
    }
    UsbResult BulkWrite(uint8_t endpoint, const char* data, int length, unsigned timeoutMs) override {
        return mDevice->Write(endpoint, data, length, timeoutMs);
    }
    UsbResult ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                              char* data, uint16_t length, unsigned) override {
        return mDevice->Control(requestType, request, value, index, data, length);
    }
    UsbResult ClearHalt(uint8_t endpoint) override { return mDevice->ClearHalt(endpoint); }

private:
    std::shared_ptr<SimUsbDevice> mDevice;
};

} // namespace

SimUsbBus::SimUsbBus() {
    // Keeps the previous backend to restore on destruction. Nested buses must be destroyed in
    // reverse order, or the outer one would restore a pointer to a destroyed inner bus.
    mPrevious = platform::SetUsbBackend(this);
    platform::ClearUsbGuidCache();
}

SimUsbBus::~SimUsbBus() {
    platform::SetUsbBackend(mPrevious);
    platform::ClearUsbGuidCache();
}

QString SimUsbBus::Plug(std::shared_ptr<SimUsbDevice> device, const QString& path) {
    QString p = path;
    {
        std::lock_guard lock(mMutex);
        // Without a path, ports are numbered 1, 2, … per bus. An explicit duplicate path is not
        // rejected, and Find returns the first match.
        if (p.isEmpty()) p = QStringLiteral("usb:9-%1").arg(mNextPort++);
        mDevices.append({p, std::move(device)});
    }
    // Reported after unlocking, so the bus is not locked while the arrival is reported.
    platform::DeviceMonitor::NotifyArrival();
    return p;
}

void SimUsbBus::Unplug(const std::shared_ptr<SimUsbDevice>& device) {
    // Marked gone first, so open handles already fail with NoDevice when the removal is reported.
    // Every list entry for the device is removed.
    device->Disappear();
    {
        std::lock_guard lock(mMutex);
        mDevices.removeIf([&](const auto& e) { return e.second == device; });
    }
    platform::DeviceMonitor::NotifyRemoval();
}

QString SimUsbBus::PathOf(const std::shared_ptr<SimUsbDevice>& device) const {
    std::lock_guard lock(mMutex);
    for (const auto& e : mDevices)
        if (e.second == device) return e.first;
    return {};
}

std::shared_ptr<SimUsbDevice> SimUsbBus::Find(const QString& path) const {
    std::lock_guard lock(mMutex);
    for (const auto& e : mDevices)
        if (e.first == path) return e.second;
    return nullptr;
}

bool SimUsbBus::Available(QString* reason) {
    // The reason is written only when the bus is unavailable and the pointer is non-null.
    if (!mAvailable && reason) *reason = QStringLiteral("no USB bus");
    return mAvailable;
}

bool SimUsbBus::ListDevices(QList<platform::UsbDeviceId>& devices, int& errorCode) {
    // Cleared first, so a failed listing leaves an empty list; an error of 0 means no failure.
    devices.clear();
    if (mListError) {
        errorCode = mListError;
        return false;
    }
    std::lock_guard lock(mMutex);
    for (const auto& e : mDevices)
        devices.append({e.first, e.second->Vid(), e.second->Pid()});
    return true;
}

std::unique_ptr<platform::IUsbDevice> SimUsbBus::OpenForQuery(const QString& path, int& errorCode) {
    // Unlike Open, a device marked gone is still handed out here, and OpenCount is not raised.
    auto d = Find(path);
    if (!d) {
        errorCode = ENOENT;
        return nullptr;
    }
    ++mQueryOpens;
    return std::make_unique<SimHandle>(d);
}

std::unique_ptr<platform::IUsbDevice> SimUsbBus::Open(const QString& path, int& stage, int& errorCode) {
    auto d = Find(path);
    // Stage 1 covers a missing or gone device. A nonzero FailOpen stage fails a found device at
    // that stage. Stage 0 means success and counts the open on the device.
    stage = 1;
    if (!d || d->Gone()) {
        errorCode = ENOENT;
        return nullptr;
    }
    if (mOpenStage) {
        stage = mOpenStage;
        errorCode = mOpenError;
        return nullptr;
    }
    stage = 0;
    d->Opened();
    return std::make_unique<SimHandle>(d);
}

} // namespace peers
