// The USB backend that reaches a simulated device over a local socket (see
// UsbSocketWire.h). Every transfer runs on a connection of its own thread's
// choosing: a device keeps a pool of connections, so a read waiting on one
// pipe never holds up a write on another.
#include "platform/UsbSocketBackend.h"

#include "platform/UsbSocketWire.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace usbsocket {

namespace {

// send may move fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE signal. A return of 0, or an error other than EINTR, stops
// with false and may leave part of the data sent.
bool WriteAll(int fd, const char* data, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= w;
    }
    return true;
}

// One deadline covers the whole read, so the wait left is worked out again on each pass; unlimited
// reads poll with -1, that is, with no time-out. Example: deadline 300 ms away, 2 of 4 bytes
// arrive after 120 ms, so the next poll waits at most about 180 ms. recv returning 0 means the
// peer closed.
bool ReadAll(int fd, char* data, qsizetype n, std::chrono::steady_clock::time_point deadline, bool limited) {
    while (n > 0) {
        int wait = -1;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait = int(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno == EINTR) continue;
        // rc 0 is poll's time-out.
        if (rc <= 0) return false;
        const ssize_t r = ::recv(fd, data, size_t(n), 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        n -= r;
    }
    return true;
}

} // namespace

// A frame is the payload length as 4 little-endian bytes, then the payload. It takes two sends, so
// a failure between them leaves half a frame on the stream.
bool SendFrame(int fd, const QByteArray& payload) {
    Writer head;
    head.U32(uint32_t(payload.size()));
    return WriteAll(fd, head.Payload().constData(), 4) && WriteAll(fd, payload.constData(), payload.size());
}

bool ReceiveFrame(int fd, QByteArray& payload, int timeoutMs) {
    const bool limited = timeoutMs >= 0;
    // Header and body share this deadline, so timeoutMs limits the whole frame. When unlimited,
    // the deadline is ignored.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    char head[4];
    if (!ReadAll(fd, head, 4, deadline, limited)) return false;
    const uint32_t n = Reader(QByteArray(head, 4)).U32();
    // Checked before the resize, so a damaged length cannot make the payload grow to gigabytes.
    if (n > kMaxFrame) return false;
    payload.resize(qsizetype(n));
    // A zero length reads nothing and succeeds: this is the empty frame that acknowledges kWatch.
    return ReadAll(fd, payload.data(), n, deadline, limited);
}

int Connect(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zeroed and the name must be shorter than sun_path, so the last byte stays a
    // terminating zero. SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
    if (name.isEmpty() || size_t(name.size()) >= sizeof(addr.sun_path)) return -1;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace usbsocket

namespace {

using namespace usbsocket;

// A simulated device holds a transfer's thread at most this long beyond its
// time-out (it may wait for the host's other pipe) before the call fails.
constexpr int kReplyGraceMs = 60000;

// Owns one socket descriptor and closes it once; copying is disabled so no two objects close the
// same descriptor.
class Connection {
public:
    explicit Connection(int fd) : mFd(fd) {}
    ~Connection() {
        if (mFd >= 0) ::close(mFd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // One request and its reply; false when the peer is gone or silent.
    bool Call(const QByteArray& request, QByteArray& reply, int timeoutMs) {
        // Exactly one reply follows each request, so a connection may serve one call at a time.
        // After a failed call a late reply could still arrive, so that connection must not be
        // reused.
        return SendFrame(mFd, request) && ReceiveFrame(mFd, reply, timeoutMs);
    }

private:
    int mFd;
};

std::unique_ptr<Connection> OpenConnection(const QString& path) {
    const int fd = Connect(path);
    return fd < 0 ? nullptr : std::make_unique<Connection>(fd);
}

// Decodes the status, transferred and errorCode fields. A short reply, or a status byte beyond
// Error (for example 7), becomes Error with EPROTO and transferred 0, so callers never see a
// status outside the enum.
UsbResult ReadResult(Reader& r) {
    UsbResult out;
    out.status = static_cast<UsbStatus>(r.U8());
    out.transferred = r.I32();
    out.errorCode = r.I32();
    if (r.Failed() || out.status > UsbStatus::Error) {
        out = {};
        out.status = UsbStatus::Error;
        out.errorCode = EPROTO;
    }
    return out;
}

// Used when the socket call itself fails: the peer is gone or said nothing within the wait.
// Reported as NoDevice with ENODEV and nothing moved.
UsbResult Gone() {
    UsbResult r;
    r.status = UsbStatus::NoDevice;
    r.errorCode = ENODEV;
    return r;
}

// mOwner is the connection that opened the handle. The server keeps the handle only while that
// connection lives, so it stays open for the device's lifetime and carries only kClose; transfers
// run on pooled connections.
class SocketDevice final : public IUsbDevice {
public:
    SocketDevice(QString socketPath, std::unique_ptr<Connection> owner, uint32_t handle)
        : mPath(std::move(socketPath)), mOwner(std::move(owner)), mHandle(handle) {}
    ~SocketDevice() override {
        QByteArray reply;
        // Once kClose is answered, or its wait runs out, mOwner is destroyed and its socket
        // closed, which also ends the handle on the server.
        mOwner->Call(Writer().U8(kClose).U32(mHandle).Payload(), reply, 5000);
    }

    // The reply holds an ok byte, errorCode and a one-byte count, so at most 255 endpoints. The
    // caller's list changes only when ok is set and the whole reply decoded. Masking the type byte
    // with 3 keeps it within UsbEndpointType.
    bool QueryEndpoints(QList<UsbEndpoint>& endpoints, int& errorCode) override {
        QByteArray reply;
        if (!Call(Writer().U8(kEndpoints).U32(mHandle).Payload(), reply, 5000)) {
            errorCode = ENODEV;
            return false;
        }
        Reader r(reply);
        const bool ok = r.U8() != 0;
        errorCode = r.I32();
        const int n = r.U8();
        QList<UsbEndpoint> list;
        for (int i = 0; i < n; ++i) {
            UsbEndpoint e;
            e.address = r.U8();
            e.type = static_cast<UsbEndpointType>(r.U8() & 3);
            e.maxPacketSize = r.U16();
            list.append(e);
        }
        if (r.Failed()) {
            errorCode = EPROTO;
            return false;
        }
        if (ok) endpoints = list;
        return ok;
    }

    UsbResult BulkRead(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) override {
        QByteArray reply;
        // The socket wait is the USB time-out plus kReplyGraceMs, so a simulated transfer that
        // blocks beyond its own time-out is still waited for.
        if (!Call(Writer().U8(kBulkRead).U32(mHandle).U8(endpoint).I32(length).U32(timeoutMs).Payload(), reply,
                  int(timeoutMs) + kReplyGraceMs))
            return Gone();
        Reader r(reply);
        UsbResult res = ReadResult(r);
        const QByteArray data = r.Rest();
        // transferred is taken from the bytes actually returned, at most `length`, not from the
        // reply's field. Example: length 64 and 100 bytes returned copies 64 and reports 64.
        const int n = std::min<int>(length, int(data.size()));
        if (n > 0) std::memcpy(buffer, data.constData(), size_t(n));
        res.transferred = n;
        return res;
    }

    UsbResult BulkWrite(uint8_t endpoint, const char* data, int length, unsigned timeoutMs) override {
        QByteArray reply;
        if (!Call(Writer().U8(kBulkWrite).U32(mHandle).U8(endpoint).U32(timeoutMs).Bytes(data, length).Payload(),
                  reply, int(timeoutMs) + kReplyGraceMs))
            return Gone();
        Reader r(reply);
        UsbResult res = ReadResult(r);
        // The count comes from the peer. Example: 600 reported for a 512-byte write becomes 512.
        res.transferred = std::clamp(res.transferred, 0, length);
        return res;
    }

    UsbResult ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, char* data,
                              uint16_t length, unsigned timeoutMs) override {
        // Bit 7 set (device to host): no data goes out and the returned bytes are copied back as
        // in BulkRead. Host to device: the data is sent and the peer's transferred count is passed
        // on as given.
        const bool in = (requestType & 0x80) != 0;
        Writer w;
        w.U8(kControl).U32(mHandle).U8(requestType).U8(request).U16(value).U16(index).U16(length).U32(timeoutMs);
        if (!in) w.Bytes(data, length);
        QByteArray reply;
        if (!Call(w.Payload(), reply, int(timeoutMs) + kReplyGraceMs)) return Gone();
        Reader r(reply);
        UsbResult res = ReadResult(r);
        if (in) {
            const QByteArray back = r.Rest();
            const int n = std::min<int>(length, int(back.size()));
            if (n > 0) std::memcpy(data, back.constData(), size_t(n));
            res.transferred = n;
        }
        return res;
    }

    UsbResult ClearHalt(uint8_t endpoint) override {
        QByteArray reply;
        if (!Call(Writer().U8(kClearHalt).U32(mHandle).U8(endpoint).Payload(), reply, 5000)) return Gone();
        Reader r(reply);
        return ReadResult(r);
    }

private:
    // Runs the call on an idle connection of the pool, or a new one.
    bool Call(const QByteArray& request, QByteArray& reply, int timeoutMs) {
        // The lock covers only taking from and returning to the pool, never the round trip, so
        // concurrent transfers each run on their own connection.
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lock(mMutex);
            if (!mIdle.empty()) {
                c = std::move(mIdle.back());
                mIdle.pop_back();
            }
        }
        if (!c) c = OpenConnection(mPath);
        // A failed connection is dropped here (its destructor closes it) rather than pooled. The
        // pool grows to the highest number of concurrent calls and shrinks only when the device is
        // destroyed.
        if (!c || !c->Call(request, reply, timeoutMs)) return false;
        std::lock_guard lock(mMutex);
        mIdle.push_back(std::move(c));
        return true;
    }

    const QString mPath;
    const std::unique_ptr<Connection> mOwner;
    const uint32_t mHandle;
    std::mutex mMutex;
    std::vector<std::unique_ptr<Connection>> mIdle;
};

// Backend-level requests open a new connection each time and close it on return, with a 10 s
// limit.
bool CallOnce(const QString& path, const QByteArray& request, QByteArray& reply) {
    auto c = OpenConnection(path);
    return c && c->Call(request, reply, 10000);
}

} // namespace

SocketUsbBackend::SocketUsbBackend(QString socketPath) : mPath(std::move(socketPath)) {}

SocketUsbBackend::~SocketUsbBackend() {
    // The watch thread uses `this`, so it is stopped and joined before the members are destroyed.
    StopWatch();
}

bool SocketUsbBackend::Available(QString* reason) {
    QByteArray reply;
    if (!CallOnce(mPath, Writer().U8(kAvailable).Payload(), reply)) {
        if (reason) *reason = QStringLiteral("no simulated USB bus answers at %1").arg(mPath);
        return false;
    }
    Reader r(reply);
    const bool available = r.U8() != 0;
    const QString why = r.Text();
    // The reason is written only when the server says the bus is unavailable; a truncated reply
    // returns false without one.
    if (!available && reason) *reason = why;
    return available && !r.Failed();
}

bool SocketUsbBackend::ListDevices(QList<UsbDeviceId>& devices, int& errorCode) {
    devices.clear();
    QByteArray reply;
    if (!CallOnce(mPath, Writer().U8(kList).Payload(), reply)) {
        errorCode = ENODEV;
        return false;
    }
    Reader r(reply);
    const bool ok = r.U8() != 0;
    errorCode = r.I32();
    const int n = r.U16();
    // Reading stops at the first decoding failure; any damaged reply clears the list and reports
    // EPROTO, so a partial list is never returned. With the ok byte 0, the devices read are kept
    // and false is returned with the server's errorCode.
    for (int i = 0; i < n && !r.Failed(); ++i) {
        UsbDeviceId id;
        id.vid = r.U16();
        id.pid = r.U16();
        id.path = r.Text();
        devices.append(id);
    }
    if (r.Failed()) {
        devices.clear();
        errorCode = EPROTO;
        return false;
    }
    return ok;
}

std::unique_ptr<IUsbDevice> SocketUsbBackend::OpenDevice(const QString& path, bool claim, int& stage,
                                                        int& errorCode) {
    // Stage 1 holds until the reply is decoded, so a failed connection or request reports that the
    // device did not open.
    stage = 1;
    auto owner = OpenConnection(mPath);
    QByteArray reply;
    if (!owner || !owner->Call(Writer().U8(kOpen).U8(claim ? 1 : 0).Text(path).Payload(), reply, 10000)) {
        errorCode = ENODEV;
        return nullptr;
    }
    Reader r(reply);
    stage = r.I32();
    errorCode = r.I32();
    const uint32_t handle = r.U32();
    // Handle 0 means failure. A failure reported with stage 0 is raised to 1, and an errorCode of
    // 0 becomes EPROTO for a damaged reply or ENODEV otherwise, so a failed open never looks like
    // success.
    if (r.Failed() || handle == 0) {
        if (stage == 0) stage = 1;
        if (errorCode == 0) errorCode = r.Failed() ? EPROTO : ENODEV;
        return nullptr;
    }
    stage = 0;
    // The connection that sent kOpen becomes the device's owner, because the handle belongs to it.
    return std::make_unique<SocketDevice>(mPath, std::move(owner), handle);
}

std::unique_ptr<IUsbDevice> SocketUsbBackend::OpenForQuery(const QString& path, int& errorCode) {
    // OpenForQuery has no stage output; this local takes it.
    int stage = 0;
    return OpenDevice(path, false, stage, errorCode);
}

std::unique_ptr<IUsbDevice> SocketUsbBackend::Open(const QString& path, int& stage, int& errorCode) {
    return OpenDevice(path, true, stage, errorCode);
}

void SocketUsbBackend::StartWatch(std::function<void(bool arrived)> callback) {
    // Ends any running watch first, so only one watch thread runs at a time.
    StopWatch();
    mWatchStop = false;
    mWatch = std::thread([this, callback = std::move(callback)] {
        bool connected = false;
        // Each pass is one session: connect, send kWatch, then read events with no time-out until
        // the server closes or StopWatch shuts the socket down.
        while (!mWatchStop) {
            const int fd = usbsocket::Connect(mPath);
            if (fd >= 0 && SendFrame(fd, Writer().U8(kWatch).Payload())) {
                {
                    std::lock_guard lock(mWatchMutex);
                    // Published under the lock so StopWatch can shut this socket down and wake the
                    // blocking read.
                    mWatchFd = fd;
                }
                // The server's empty frame says the watch is in place: changes
                // from then on reach us. Devices may be there already: the
                // listing is worth reading again.
                QByteArray event;
                bool watching = false;
                while (!mWatchStop && ReceiveFrame(fd, event, -1)) {
                    if (!watching) {
                        watching = true;
                        // The first frame of a session, normally the empty acknowledgement,
                        // reports one arrival so the caller lists the devices again.
                        if (!connected) callback(true);
                        connected = true;
                    }
                    // An event frame is one byte, non-zero for an arrival and zero for a removal.
                    // The empty acknowledgement gives nothing more.
                    if (!event.isEmpty()) callback(event[0] != 0);
                }
                {
                    std::lock_guard lock(mWatchMutex);
                    mWatchFd = -1;
                }
            }
            // Closed only after mWatchFd was reset under the lock, so StopWatch never shuts down a
            // descriptor that is already closed or reused.
            if (fd >= 0) ::close(fd);
            // A session that never got its acknowledgement reports nothing.
            if (connected) callback(false); // the server went: so did its devices
            connected = false;
            // Up to 10 × 50 ms = 500 ms between attempts, checking the stop flag at each step so
            // StopWatch does not wait out the whole pause.
            for (int i = 0; i < 10 && !mWatchStop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

void SocketUsbBackend::StopWatch() {
    // The flag is set before the shutdown, so the woken thread sees it and leaves its loop; join
    // then waits for it. With no watch running, only the flag is set.
    mWatchStop = true;
    {
        std::lock_guard lock(mWatchMutex);
        if (mWatchFd >= 0) ::shutdown(mWatchFd, SHUT_RDWR);
    }
    if (mWatch.joinable()) mWatch.join();
}

QString UsbSocketPath() {
    return qEnvironmentVariable(kEnvironmentVariable);
}

SocketUsbBackend* NamedSocketUsbBackend() {
    // Made once: the variable is read when the USB layer is first used.
    static SocketUsbBackend* backend = [] {
        // C++ runs this initialiser once, even when several threads call at the same moment. The
        // backend is never deleted and lasts for the process.
        const QString path = UsbSocketPath();
        return path.isEmpty() ? nullptr : new SocketUsbBackend(path);
    }();
    return backend;
}

} // namespace platform
