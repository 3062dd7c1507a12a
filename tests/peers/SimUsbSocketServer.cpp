/*
 * Serves a USB backend over a Unix stream socket. Listen binds the socket and starts an accept
 * thread and a device-watching thread. Each accepted connection gets its own thread running Serve,
 * which reads request frames and passes each to Answer. Answer decodes an opcode, calls the bus or
 * an opened device, and builds the reply. Device handles live in one map shared by all connections
 * under mMutex, and each handle belongs to the connection that opened it. Close wakes both loops
 * through a pipe, then ends every connection and joins their threads before freeing state.
 */
#include "tests/peers/SimUsbSocketServer.h"

#include "platform/UsbSocketWire.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace peers {

using namespace platform::usbsocket;
using platform::UsbResult;

namespace {

// Reply header for a transfer: a status byte, then the transferred count and error code as I32.
// Bulk-read and control-in replies append their data after it.
void PutResult(Writer& w, const UsbResult& r) {
    w.U8(uint8_t(r.status)).I32(r.transferred).I32(r.errorCode);
}

// Answer uses this when the request names a handle absent from mHandles, for example one that was
// closed or belonged to a connection that ended.
UsbResult NoHandle() {
    UsbResult r;
    r.status = platform::UsbStatus::NoDevice;
    r.errorCode = ENODEV;
    return r;
}

} // namespace

SimUsbSocketServer::SimUsbSocketServer(platform::IUsbBackend& bus) : mBus(bus) {}

SimUsbSocketServer::~SimUsbSocketServer() {
    Close();
}

bool SimUsbSocketServer::Listen(const QString& path) {
    Close();
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zeroed, so sun_path must keep room for the terminating NUL. With a 108-byte
    // sun_path, the name may be at most 107 bytes.
    if (name.isEmpty() || size_t(name.size()) >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    // A socket file left by a server that ended is replaced; anything else stays.
    struct stat st{};
    // lstat does not follow a symlink, so a symlink at the path fails the socket check and Listen
    // returns false.
    if (::lstat(name.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        const int probe = Connect(path);
        if (probe >= 0) {
            ::close(probe);
            return false; // another server answers there
        }
        ::unlink(name.constData());
    }
    mListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListenFd < 0) return false;
    // umask 0077 during bind gives the socket file owner-only permissions. umask is process-wide,
    // so it is restored straight after.
    const mode_t old = ::umask(0077);
    const bool bound = ::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::umask(old);
    // The pipe is the wake channel polled by AcceptLoop and WatchLoop; Close writes to it.
    if (!bound || ::listen(mListenFd, 16) != 0 || ::pipe2(mWakeFds, O_CLOEXEC) != 0) {
        ::close(mListenFd);
        mListenFd = -1;
        return false;
    }
    mPath = path;
    // Reset here so a server that was closed can listen again.
    mStop = false;
    mAccept = std::thread([this] { AcceptLoop(); });
    mWatch = std::thread([this] { WatchLoop(); });
    return true;
}

void SimUsbSocketServer::Close() {
    if (mListenFd < 0) return;
    // The flag and the wake byte make both poll loops return. They are joined first, so no new
    // connection thread can appear after mThreads is swapped out below.
    mStop = true;
    const char wake = 1;
    (void)!::write(mWakeFds[1], &wake, 1);
    if (mAccept.joinable()) mAccept.join();
    if (mWatch.joinable()) mWatch.join();
    std::map<int, std::thread> threads;
    {
        std::lock_guard lock(mMutex);
        for (const auto& c : mConnections)
            ::shutdown(c.second, SHUT_RDWR);
        threads.swap(mThreads);
        // Every thread listed here is already in `threads` and is joined below.
        mFinished.clear();
    }
    for (auto& t : threads)
        t.second.join();
    {
        std::lock_guard lock(mMutex);
        mHandles.clear();
        mWatchers.clear();
        mConnections.clear();
    }
    ::close(mListenFd);
    ::close(mWakeFds[0]);
    ::close(mWakeFds[1]);
    mListenFd = mWakeFds[0] = mWakeFds[1] = -1;
    QFile::remove(mPath);
    mPath.clear();
}

int SimUsbSocketServer::OpenHandles() const {
    std::lock_guard lock(mMutex);
    return int(mHandles.size());
}

void SimUsbSocketServer::AcceptLoop() {
    while (!mStop) {
        pollfd p[2] = {{mListenFd, POLLIN, 0}, {mWakeFds[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A readable wake pipe means Close has started.
        if (mStop || (p[1].revents & POLLIN)) return;
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Each Serve pushes its id to mFinished as its last locked step, so these joins return
        // promptly. Reaping only happens when a new connection arrives.
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mMutex);
            for (int c : mFinished) {
                auto it = mThreads.find(c);
                if (it == mThreads.end()) continue;
                ended.push_back(std::move(it->second));
                mThreads.erase(it);
            }
            mFinished.clear();
            // Ids only increase, so a new connection never collides with a finished one still in
            // mThreads.
            const int connection = mNextConnection++;
            mConnections[connection] = fd;
            // The thread starts while the lock is held, so its exit path cannot run before its
            // mThreads entry exists.
            mThreads[connection] = std::thread([this, fd, connection] { Serve(fd, connection); });
        }
        // Threads that have ended (or are about to) are joined without the lock.
        for (std::thread& t : ended)
            t.join();
    }
}

void SimUsbSocketServer::Serve(int fd, int connection) {
    QByteArray request;
    bool watch = false;
    while (!mStop && ReceiveFrame(fd, request, -1)) {
        const QByteArray reply = Answer(request, connection, watch);
        // After a watch request, the empty reply from Answer is not sent; the connection becomes a
        // watcher instead.
        if (watch) {
            // From now on the watch loop writes here; an empty frame tells the
            // client so (a change after it reaches the client); then wait for
            // the client to go.
            {
                // Changes from before the watch went to the watchers there
                // were; the new one hears of those after it.
                std::lock_guard lock(mMutex);
                // Catching up first means this watcher hears only changes made after it joined.
                // Sending the empty frame under the lock keeps any change frame from WatchLoop
                // from arriving before it.
                NoteDeviceChanges();
                mWatchers.push_back(fd);
                SendFrame(fd, QByteArray());
            }
            char sink[64];
            // Anything the watching client sends is discarded until it disconnects, or until Close
            // shuts the socket down.
            while (!mStop && ::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            std::lock_guard lock(mMutex);
            mWatchers.erase(std::remove(mWatchers.begin(), mWatchers.end(), fd), mWatchers.end());
            break;
        }
        // A failed send ends the connection.
        if (!SendFrame(fd, reply)) break;
    }
    // Devices owned by this connection are moved out, so their destructors run after the lock is
    // released.
    std::vector<std::shared_ptr<platform::IUsbDevice>> dropped; // closed outside the lock
    {
        std::lock_guard lock(mMutex);
        for (auto it = mHandles.begin(); it != mHandles.end();) {
            if (it->second.owner == connection) {
                dropped.push_back(std::move(it->second.device));
                it = mHandles.erase(it);
            } else {
                ++it;
            }
        }
        mConnections.erase(connection);
        mFinished.push_back(connection);
        ::close(fd);
    }
}

void SimUsbSocketServer::NoteDeviceChanges() {
    QList<platform::UsbDeviceId> ids;
    int code = 0;
    std::set<QString> now;
    // If listing fails, `now` is empty and every device seen before counts as removed.
    if (mBus.ListDevices(ids, code))
        for (const platform::UsbDeviceId& id : ids)
            now.insert(QStringLiteral("%1 %2:%3").arg(id.path).arg(id.vid).arg(id.pid));
    if (now == mDevicesSeen) return;
    const bool removed =
        std::any_of(mDevicesSeen.begin(), mDevicesSeen.end(), [&](const QString& s) { return !now.count(s); });
    const bool arrived = std::any_of(now.begin(), now.end(), [&](const QString& s) { return !mDevicesSeen.count(s); });
    // Only one frame of each kind is sent per pass. For example, seen {A,B} and now {B,C} sends
    // each watcher a 0 frame and then a 1 frame. Send failures are ignored; a watcher leaves only
    // through its own Serve thread.
    for (int fd : mWatchers) {
        if (removed) SendFrame(fd, QByteArray(1, '\0'));
        if (arrived) SendFrame(fd, QByteArray(1, '\1'));
    }
    mDevicesSeen = std::move(now);
}

void SimUsbSocketServer::WatchLoop() {
    while (!mStop) {
        {
            std::lock_guard lock(mMutex);
            NoteDeviceChanges();
        }
        pollfd p{mWakeFds[0], POLLIN, 0};
        ::poll(&p, 1, 50);
    }
}

std::shared_ptr<platform::IUsbDevice> SimUsbSocketServer::Find(uint32_t handle) const {
    std::lock_guard lock(mMutex);
    auto it = mHandles.find(handle);
    // The returned copy keeps the device alive for the whole transfer, even if another request
    // closes the handle meanwhile.
    return it == mHandles.end() ? nullptr : it->second.device;
}

QByteArray SimUsbSocketServer::Answer(const QByteArray& request, int connection, bool& watch) {
    Reader r(request);
    Writer w;
    const uint8_t op = r.U8();
    switch (op) {
    case kAvailable: {
        QString reason;
        const bool available = mBus.Available(&reason);
        w.U8(available ? 1 : 0).Text(reason);
        break;
    }
    case kList: {
        QList<platform::UsbDeviceId> ids;
        int code = 0;
        const bool ok = mBus.ListDevices(ids, code);
        w.U8(ok ? 1 : 0).I32(code).U16(uint16_t(ids.size()));
        for (const platform::UsbDeviceId& id : ids)
            w.U16(id.vid).U16(id.pid).Text(id.path);
        break;
    }
    case kOpen: {
        const bool claim = r.U8() != 0;
        const QString path = r.Text();
        int stage = 0, code = 0;
        std::unique_ptr<platform::IUsbDevice> d;
        // A truncated request (reader failed) opens nothing.
        if (!r.Failed()) d = claim ? mBus.Open(path, stage, code) : mBus.OpenForQuery(path, code);
        uint32_t handle = 0;
        if (d) {
            std::lock_guard lock(mMutex);
            handle = mNextHandle++;
            mHandles[handle] = {std::shared_ptr<platform::IUsbDevice>(std::move(d)), connection};
        } else if (stage == 0) {
            // Guarantees that a failure never reports stage 0. Handles start at 1, so handle 0
            // always means failure, and on success both stage and code are 0.
            stage = 1;
        }
        w.I32(handle ? 0 : stage).I32(handle ? 0 : code).U32(handle);
        break;
    }
    case kClose: {
        const uint32_t handle = r.U32();
        // Declared before the lock_guard, so the device is destroyed after the lock is released.
        std::shared_ptr<platform::IUsbDevice> dropped;
        std::lock_guard lock(mMutex);
        auto it = mHandles.find(handle);
        if (it != mHandles.end()) {
            dropped = std::move(it->second.device);
            mHandles.erase(it);
        }
        break;
    }
    case kEndpoints: {
        auto d = Find(r.U32());
        QList<platform::UsbEndpoint> eps;
        // An unknown handle reports ENODEV.
        int code = ENODEV;
        const bool ok = d && d->QueryEndpoints(eps, code);
        w.U8(ok ? 1 : 0).I32(ok ? 0 : code).U8(uint8_t(ok ? eps.size() : 0));
        if (ok)
            for (const platform::UsbEndpoint& e : eps)
                w.U8(e.address).U8(uint8_t(e.type)).U16(e.maxPacketSize);
        break;
    }
    case kBulkRead: {
        auto d = Find(r.U32());
        const uint8_t ep = r.U8();
        // A negative length becomes 0, and larger requests are capped. The returned data is
        // trimmed to transferred, clamped to the buffer.
        const int length = std::clamp(r.I32(), 0, int(kMaxFrame / 2));
        const unsigned timeout = r.U32();
        QByteArray buffer(length, '\0');
        const UsbResult res = d ? d->BulkRead(ep, buffer.data(), length, timeout) : NoHandle();
        PutResult(w, res);
        w.Bytes(buffer.constData(), std::clamp(res.transferred, 0, length));
        break;
    }
    case kBulkWrite: {
        auto d = Find(r.U32());
        const uint8_t ep = r.U8();
        const unsigned timeout = r.U32();
        const QByteArray data = r.Rest();
        PutResult(w, d ? d->BulkWrite(ep, data.constData(), int(data.size()), timeout) : NoHandle());
        break;
    }
    case kControl: {
        auto d = Find(r.U32());
        const uint8_t type = r.U8(), req = r.U8();
        const uint16_t value = r.U16(), index = r.U16(), length = r.U16();
        const unsigned timeout = r.U32();
        // Bit 7 of bmRequestType set means device-to-host. For output, the sent data is cut to
        // `length` and resize pads it with zeros: length 8 with 3 bytes sent passes 3 bytes plus 5
        // zeros.
        const bool in = (type & 0x80) != 0;
        QByteArray data = in ? QByteArray(length, '\0') : r.Rest().left(length);
        data.resize(length);
        const UsbResult res =
            d ? d->ControlTransfer(type, req, value, index, data.data(), length, timeout) : NoHandle();
        PutResult(w, res);
        if (in) w.Bytes(data.constData(), std::clamp(res.transferred, 0, int(length)));
        break;
    }
    case kClearHalt: {
        auto d = Find(r.U32());
        const uint8_t ep = r.U8();
        PutResult(w, d ? d->ClearHalt(ep) : NoHandle());
        break;
    }
    case kWatch:
        watch = true;
        break;
    default:
        break; // an empty reply: the client sees a damaged answer
    }
    return w.Payload();
}

} // namespace peers
