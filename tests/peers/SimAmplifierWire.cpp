/*
 * Runs a simulated amplifier line on a thread of its own: Run polls an eventfd, a pseudo-terminal
 * master, a loopback listening socket and one TCP client. Setup and send calls go through Invoke,
 * which queues the work for that thread and blocks until it has run, so descriptors and the
 * handler table are changed only there. OnBytes records raw bytes and parsed lines under
 * mDataMutex, signalling mDataCv for the Wait calls. Each line is answered first by a per-command
 * handler, otherwise by the attached SimAmplifier; the constructor installs a handler that answers
 * 0x14 with 0x94 and the device information.
 */
#include "tests/peers/SimAmplifierWire.h"
#include "tests/peers/SimAmplifier.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace peers {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

SimLine ParseLine(const QByteArray& text, bool viaTcp) {
    SimLine l;
    l.text = text;
    l.viaTcp = viaTcp;
    // A line needs at least command and zone (four hex digits) and an even length; otherwise it
    // comes back with valid unset but its text kept, so it is still recorded.
    if (text.size() < 4 || text.size() % 2) return l;
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return l;
        // Example: "94FF01" gives cmd 0x94, zone 0xFF and one data byte 0x01.
        bytes.append(char(hi * 16 + lo));
    }
    l.valid = true;
    l.cmd = uint8_t(bytes[0]);
    l.zone = uint8_t(bytes[1]);
    l.data = bytes.mid(2);
    return l;
}

void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// Example: cmd 0x94, zone 0xFF, data {0x00, 0x01} gives "94FF0001"; no CR LF, which Reply or
// SendLine add.
QByteArray SimAmplifierWire::LineText(uint8_t cmd, uint8_t zone, const QByteArray& data) {
    QByteArray b;
    b.append(char(cmd));
    b.append(char(zone));
    b.append(data);
    return b.toHex().toUpper();
}

SimAmplifierWire::SimAmplifierWire() {
    // An amplifier: device type 0 (amplifier), then model and version bytes.
    mDeviceInfo = QByteArray::fromHex("0001200301");
    mHandlers[0x14] = [this](const SimLine& l) -> std::vector<QByteArray> {
        // Any other zone gets no answer, and the amplifier is not asked either, because a found
        // handler takes the line.
        if (l.zone != 0xFF) return {};
        std::lock_guard lock(mDataMutex);
        return {LineText(0x94, 0xFF, mDeviceInfo)};
    };
    // Writing to this eventfd wakes poll at once, so queued work and stopping need not wait for
    // the 200 ms timeout.
    mWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    mThread = std::thread([this] { Run(); });
}

SimAmplifierWire::~SimAmplifierWire() {
    // Set before the wake so Run's loop test fails after poll returns.
    mStop = true;
    const uint64_t one = 1;
    (void)!::write(mWake, &one, sizeof one);
    mThread.join();
    // Closed only after join, when the thread can no longer use them.
    for (int fd : {mMaster, mSlaveKeep, mListen, mClient})
        if (fd >= 0) ::close(fd);
    ::close(mWake);
}

// Must not be called from the wire thread itself: the future would wait for work that only that
// thread runs.
void SimAmplifierWire::Invoke(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    auto fut = done->get_future();
    {
        std::lock_guard lock(mWorkMutex);
        mWork.push_back([work = std::move(work), done] {
            work();
            done->set_value();
        });
    }
    const uint64_t one = 1;
    (void)!::write(mWake, &one, sizeof one);
    fut.wait();
}

bool SimAmplifierWire::OpenPty() {
    bool ok = false;
    // Capturing by reference is sound because Invoke returns only after this has run.
    Invoke([&] {
        int master = -1, slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        SetNonBlocking(master);
        mMaster = master;
        // The slave side stays open here until ClosePty.
        mSlaveKeep = slave;
        mPtyPath = QString::fromLocal8Bit(name);
        ok = true;
    });
    return ok;
}

void SimAmplifierWire::ClosePty() {
    Invoke([&] {
        if (mMaster >= 0) ::close(mMaster);
        if (mSlaveKeep >= 0) ::close(mSlaveKeep);
        mMaster = mSlaveKeep = -1;
    });
}

bool SimAmplifierWire::ListenTcp(uint16_t port) {
    bool ok = false;
    Invoke([&] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0) return;
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
            ::close(s);
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        // Reads the port actually bound, which differs from the argument when it was 0.
        mTcpPort = ntohs(a.sin_port);
        mListen = s;
        ok = true;
    });
    return ok;
}

void SimAmplifierWire::StopTcp() {
    Invoke([&] {
        CloseClient(false);
        if (mListen >= 0) ::close(mListen);
        mListen = -1;
    });
}

void SimAmplifierWire::DropTcp(bool reset) {
    Invoke([&] { CloseClient(reset); });
}

bool SimAmplifierWire::TcpClientConnected() const {
    return mClientUp.load();
}

void SimAmplifierWire::CloseClient(bool reset) {
    if (mClient < 0) return;
    if (reset) {
        // Linger on with zero timeout makes close send RST and discard unsent data.
        linger l{1, 0}; // close with RST
        ::setsockopt(mClient, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        ::shutdown(mClient, SHUT_RDWR);
    }
    ::close(mClient);
    mClient = -1;
    mClientUp = false;
    // The next client's bytes must not join this one's half line.
    mTcpPending.clear();
}

void SimAmplifierWire::SetDeviceInformation(const QByteArray& data) {
    std::lock_guard lock(mDataMutex);
    mDeviceInfo = data;
}

void SimAmplifierWire::SetAmplifier(SimAmplifier* amplifier) {
    Invoke([&] { mAmplifier = amplifier; });
}

void SimAmplifierWire::SetHandler(uint8_t cmd, Handler handler) {
    Invoke([&] {
        // An empty handler removes the entry, so that command falls back to the amplifier.
        if (handler)
            mHandlers[cmd] = std::move(handler);
        else
            mHandlers.erase(cmd);
    });
}

void SimAmplifierWire::SendLine(const QByteArray& text) {
    SendRaw(text + "\r\n");
}

void SimAmplifierWire::SendRaw(const QByteArray& bytes) {
    Invoke([&] {
        WriteTo(mMaster, bytes);
        WriteTo(mClient, bytes);
    });
}

// MSG_NOSIGNAL turns a vanished TCP peer into an error rather than SIGPIPE; the pty master is no
// socket (ENOTSOCK) and falls back to write. EAGAIN or EINTR is retried with a 50 ms poll for up
// to five seconds; anything else drops the rest.
void SimAmplifierWire::WriteTo(int fd, const QByteArray& bytes) {
    if (fd < 0) return;
    qsizetype done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        const ssize_t m = (n < 0 && errno == ENOTSOCK)
                              ? ::write(fd, bytes.constData() + done, size_t(bytes.size() - done))
                              : n;
        if (m > 0) {
            done += m;
            continue;
        }
        if (m < 0 && (errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        return; // the other side is gone
    }
}

void SimAmplifierWire::Reply(const QByteArray& text, bool viaTcp) {
    const QByteArray line = text + "\r\n";
    const int fd = viaTcp ? mClient : mMaster;
    // Example: "94FF\r\n" is six bytes, sent as "94F", then 20 ms later "F\r\n", so the reader
    // gets the line in two pieces.
    if (mSplitReplies && line.size() > 2) {
        WriteTo(fd, line.left(line.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WriteTo(fd, line.mid(line.size() / 2));
    } else {
        WriteTo(fd, line);
    }
}

void SimAmplifierWire::OnBytes(const QByteArray& bytes, bool viaTcp) {
    QByteArray& pending = viaTcp ? mTcpPending : mPtyPending;
    {
        std::lock_guard lock(mDataMutex);
        // Raw bytes are recorded before splitting, so WaitForBytes also counts incomplete lines.
        mReceived.append(bytes);
    }
    mDataCv.notify_all();
    pending.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = pending.indexOf('\n', start);
        if (lf < 0) break;
        const QByteArray raw = pending.mid(start, lf + 1 - start);
        start = lf + 1;
        // Example: raw "1AFF\r\n" gives text "1AFF"; a bare LF ending works too.
        QByteArray text = raw.left(raw.size() - 1);
        if (text.endsWith('\r')) text.chop(1);
        const SimLine line = ParseLine(text, viaTcp);
        {
            std::lock_guard lock(mDataMutex);
            mLines.push_back(line);
        }
        mDataCv.notify_all();
        // A silent wire still records each line but neither echoes nor answers it.
        if (mSilent) continue;
        // The echo carries the raw line, CR LF included, ahead of its answers.
        if (!viaTcp && mEcho) WriteTo(mMaster, raw); // the bus carries every line back
        if (!line.valid) continue;
        auto h = mHandlers.find(line.cmd);
        if (h != mHandlers.end()) {
            for (const QByteArray& reply : h->second(line))
                Reply(reply, viaTcp);
        } else if (mAmplifier) {
            // HandleLine's answers end in CR LF, which is stripped because Reply adds its own.
            for (QByteArray reply : mAmplifier->HandleLine(text)) {
                while (reply.endsWith('\n') || reply.endsWith('\r'))
                    reply.chop(1);
                Reply(reply, viaTcp);
            }
        }
    }
    // Only the tail after the last LF stays pending.
    pending.remove(0, start);
}

void SimAmplifierWire::Run() {
    char buf[4096];
    while (!mStop) {
        std::vector<pollfd> fds{{mWake, POLLIN, 0}};
        if (mMaster >= 0) fds.push_back({mMaster, POLLIN, 0});
        if (mListen >= 0) fds.push_back({mListen, POLLIN, 0});
        if (mClient >= 0) fds.push_back({mClient, POLLIN, 0});
        // Descriptors are noted before handling: an event is skipped when its descriptor was
        // closed or replaced earlier in the same pass, for example by CloseClient during an
        // accept.
        const int masterFd = mMaster, listenFd = mListen, clientFd = mClient;
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == mWake) {
                uint64_t v;
                (void)!::read(mWake, &v, sizeof v);
            } else if (p.fd == masterFd && masterFd == mMaster) {
                const ssize_t n = ::read(mMaster, buf, sizeof buf);
                if (n > 0) OnBytes(QByteArray(buf, n), false);
                // EIO: no host has the line open; wait for one without spinning.
                else if (n < 0 && errno == EIO)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else if (p.fd == listenFd && listenFd == mListen) {
                const int c = ::accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (c >= 0) {
                    // A new connection closes the previous client in order.
                    CloseClient(false); // one client at a time
                    mClient = c;
                    mClientUp = true;
                    ++mTcpAccepted;
                }
            } else if (p.fd == clientFd && clientFd == mClient) {
                const ssize_t n = ::recv(mClient, buf, sizeof buf, 0);
                if (n > 0)
                    OnBytes(QByteArray(buf, n), true);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    CloseClient(false);
            }
        }
        // Work is swapped out and run without the lock, so other threads can queue meanwhile.
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(mWorkMutex);
            work.swap(mWork);
        }
        for (auto& w : work)
            w();
    }
    // Release anyone still waiting.
    std::lock_guard lock(mWorkMutex);
    // After stopping, queued work still runs so every waiting Invoke caller returns.
    for (auto& w : mWork)
        w();
    mWork.clear();
}

std::vector<SimLine> SimAmplifierWire::Lines() const {
    std::lock_guard lock(mDataMutex);
    return mLines;
}

QByteArray SimAmplifierWire::ReceivedBytes() const {
    std::lock_guard lock(mDataMutex);
    return mReceived;
}

qsizetype SimAmplifierWire::ReceivedByteCount() const {
    std::lock_guard lock(mDataMutex);
    return mReceived.size();
}

void SimAmplifierWire::ClearReceived() {
    std::lock_guard lock(mDataMutex);
    mLines.clear();
    mReceived.clear();
}

// True once count lines are recorded since the last ClearReceived, false on timeout.
bool SimAmplifierWire::WaitForLines(size_t count, int timeoutMs) const {
    std::unique_lock lock(mDataMutex);
    return mDataCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return mLines.size() >= count; });
}

bool SimAmplifierWire::WaitForBytes(qsizetype count, int timeoutMs) const {
    std::unique_lock lock(mDataMutex);
    return mDataCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return mReceived.size() >= count; });
}

} // namespace peers
