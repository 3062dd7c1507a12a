#include "tests/peers/RouterPeer.h"

#include "routermanager/Q9Defs.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace peers {
namespace {
// Request arguments that follow the command byte (the upload adds its data).
int FixedArgs(uint8_t command) {
    switch (command) {
    case 0x01:
        return 7; // ID, type, 24-bit length, checksum
    case 0x02:
    case 0x03:
        return 2; // ID
    case 0x04:
        return 4; // guard bytes
    case 0x0E:
        return 1; // logging option
    default:
        return 0;
    }
}

uint8_t U8(const QByteArray& d, int i) {
    return static_cast<uint8_t>(d[i]);
}

void PutLE(QByteArray& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray Progress(std::initializer_list<int> steps) {
    QByteArray out;
    for (int p : steps) {
        out.append(char(0xFF));
        out.append(char(0xFE));
        out.append(char(p));
    }
    return out;
}
} // namespace

RouterPeer::RouterPeer() {
    QString path;
    if (!OpenTerminal(QString(), mMaster, path)) return;
    mSlavePath = path;
    if (pipe(mWake) != 0) return;
    mThread = std::thread([this] { Run(); });
}

// The line hung up with the terminal kept (so no other program can take its
// number meanwhile): every descriptor the program holds on it hangs up; after
// `downMs` the terminal's node is stamped anew, so the program's device
// search sees a device that came back. False where the system does not allow
// it (the hang-up needs the system administration privilege).
bool RouterPeer::HangUpKeepingTheTerminal(const QString& path, int downMs) {
    const QByteArray node = path.toLocal8Bit();
    const int slave = open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return false;
    const bool hungUp = ioctl(slave, TIOCVHANGUP) == 0;
    close(slave);
    if (!hungUp) return false;
    Disconnected();
    tcflush(mMaster, TCIOFLUSH); // what was on the way is lost with the restart
    const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(downMs);
    while (!mStop && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    struct stat st {};
    if (stat(node.constData(), &st) == 0) chmod(node.constData(), st.st_mode & 07777);
    return true;
}

namespace {
// The number of a pseudo-terminal's name ("/dev/pts/7": 7; -1 for another name).
int TerminalNumber(const QString& path) {
    static const QString prefix = QStringLiteral("/dev/pts/");
    bool ok = false;
    const int n = path.startsWith(prefix) ? path.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? n : -1;
}
} // namespace

// A new terminal; with `wanted`, only one of that name (false when it is not
// to be had now). The system gives the lowest free number: a terminal of a
// lower number than the wanted one is kept in `below` (its master), so that
// the next try gets a higher number.
bool RouterPeer::OpenTerminal(const QString& wanted, int& master, QString& path,
                              std::vector<int>* below) const {
    int m = -1, slave = -1;
    char name[128] = {};
    if (openpty(&m, &slave, name, nullptr, nullptr) != 0) return false;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    close(slave); // the program opens its own side
    if (!wanted.isEmpty() && QString::fromLocal8Bit(name) != wanted) {
        if (below && TerminalNumber(QString::fromLocal8Bit(name)) < TerminalNumber(wanted))
            below->push_back(m);
        else
            close(m);
        return false;
    }
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    master = m;
    path = QString::fromLocal8Bit(name);
    return true;
}

void RouterPeer::SetReplugOnRestart(int downMs, std::function<void(const QString& path)> onBack) {
    std::lock_guard lock(mMutex);
    mReplugDownMs = downMs;
    mOnBack = std::move(onBack);
}

int RouterPeer::Replugs() const {
    std::lock_guard lock(mMutex);
    return mReplugs;
}

void RouterPeer::Replug() {
    using Clock = std::chrono::steady_clock;
    int downMs = 0;
    QString old;
    {
        std::lock_guard lock(mMutex);
        downMs = mReplugDownMs;
        old = mSlavePath;
    }
    // The router finishes its answer, then restarts: the USB connection
    // drops and the program's side hangs up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (HangUpKeepingTheTerminal(old, downMs)) {
        std::function<void(const QString&)> onBack;
        {
            std::lock_guard lock(mMutex);
            ++mReplugs;
            onBack = mOnBack;
            mChanged.notify_all();
        }
        if (onBack) onBack(old);
        return;
    }
    // Where the line cannot be hung up alone: the terminal goes and is made
    // again under its name.
    close(mMaster);
    mMaster = -1;
    Disconnected();
    // Down at least `downMs`; the terminal's name is taken again almost at
    // once (so that no other program gets it meanwhile), a few clock ticks
    // later, so the system stamps the new terminal with a time of its own.
    const auto back = Clock::now() + std::chrono::milliseconds(downMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Back under the old name as soon as the program has let go of it (the
    // system gives a free number to whoever asks first).
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    int master = -1;
    QString path;
    std::vector<int> below; // lower numbers that other programs left free meanwhile
    while (!mStop && !OpenTerminal(old, master, path, &below)) {
        if (Clock::now() >= giveUp) {
            OpenTerminal(QString(), master, path);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int fd : below)
        close(fd);
    if (master < 0) return;
    // Still restarting: what the program sends meanwhile waits in the line.
    while (!mStop && Clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mMaster = master;
    std::function<void(const QString&)> onBack;
    {
        std::lock_guard lock(mMutex);
        mSlavePath = path;
        ++mReplugs;
        onBack = mOnBack;
        mChanged.notify_all();
    }
    if (onBack) onBack(path);
}

RouterPeer::~RouterPeer() {
    mStop = true;
    if (mWake[1] >= 0) {
        const char c = 0;
        (void)!write(mWake[1], &c, 1);
    }
    if (mThread.joinable()) mThread.join();
    for (int fd : {mMaster, mWake[0], mWake[1]})
        if (fd >= 0) close(fd);
}

void RouterPeer::Run() {
    bool connected = false;
    while (!mStop) {
        pollfd fds[2] = {{mMaster, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 && errno != EINTR) break;
        if (fds[1].revents) break;
        if (fds[0].revents & POLLIN) {
            char buf[1024];
            const ssize_t n = read(mMaster, buf, sizeof buf);
            if (n > 0) {
                connected = true;
                OnBytes(QByteArray(buf, int(n)));
                if (mReplugPending) {
                    mReplugPending = false;
                    connected = false;
                    Replug();
                }
                continue;
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the terminal open: the USB connection is down.
            if (connected) Disconnected();
            connected = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void RouterPeer::Disconnected() {
    std::lock_guard lock(mMutex);
    mReady = false;
    mInput.clear();
}

void RouterPeer::OnBytes(const QByteArray& bytes) {
    struct Answered {
        QByteArray bytes;
        bool restart = false;
        std::optional<RouterObject> stored; // the object an upload stored
        std::optional<uint16_t> deleted;    // the object a delete removed
    };
    std::vector<Answered> answers;
    StoredHandler onStored;
    std::function<void(uint16_t)> onDeleted;
    std::function<void()> onSession;
    int sessions = 0;
    {
        std::lock_guard lock(mMutex);
        mReceived += bytes;
        mInput += bytes;
        const QByteArray token(q9::kConnectToken, q9::kConnectTokenLength);
        for (;;) {
            if (mInput.isEmpty()) break;
            // The connect token opens a session (it may come again at any time).
            if (mInput[0] == token[0]) {
                const int n = int(std::min<qsizetype>(mInput.size(), token.size()));
                if (mInput.left(n) == token.left(n)) {
                    if (n < token.size()) break; // wait for the rest of the token
                    mInput.remove(0, token.size());
                    ++mTokens;
                    ++sessions;
                    mReady = true;
                    mChanged.notify_all();
                    continue;
                }
            }
            if (!mReady) { // nothing is taken before the token
                mInput.remove(0, 1);
                continue;
            }
            if (U8(mInput, 0) != 0x12) { // not a request: skip
                mInput.remove(0, 1);
                continue;
            }
            if (mInput.size() < 2) break;
            if (U8(mInput, 1) != 0x34) {
                mInput.remove(0, 1);
                continue;
            }
            if (mInput.size() < 3) break;
            const uint8_t command = U8(mInput, 2);
            int length = 3 + FixedArgs(command);
            if (mInput.size() < length) break;
            if (command == 0x01) length += int(U8(mInput, 6) | (U8(mInput, 7) << 8) | (U8(mInput, 8) << 16));
            if (mInput.size() < length) break;
            const QByteArray frame = mInput.left(length);
            mInput.remove(0, length);
            mRequests.push_back({command, frame});
            mChanged.notify_all();
            if (mSilent) continue;
            if (mSilenceAfter.erase(command)) {
                mSilent = true;
                continue;
            }
            bool restart = false;
            std::optional<RouterObject> stored;
            std::optional<uint16_t> deleted;
            QByteArray answer = Answer(command, frame.mid(3), restart, stored, deleted);
            answers.push_back({answer, restart, std::move(stored), deleted});
            if (restart) {
                // The router restarts: everything after this is lost and a new
                // session needs the token again.
                mReady = false;
                ++mRestarts;
                mInput.clear();
                mReplugPending = mReplugDownMs > 0;
                break;
            }
        }
        onStored = mOnStored;
        onDeleted = mOnDeleted;
        onSession = mOnSession;
    }
    for (int i = 0; i < sessions && onSession; ++i)
        onSession();
    for (const Answered& a : answers) {
        Send(a.bytes);
        if (a.stored && onStored) onStored(*a.stored, a.restart);
        if (a.deleted && onDeleted) onDeleted(*a.deleted);
    }
}

QByteArray RouterPeer::Answer(uint8_t command, const QByteArray& args, bool& restart,
                              std::optional<RouterObject>& stored, std::optional<uint16_t>& deleted) {
    if (auto it = mNextAnswer.find(command); it != mNextAnswer.end()) {
        QByteArray raw = it->second;
        mNextAnswer.erase(it);
        return raw;
    }
    std::optional<uint8_t> fail;
    if (auto it = mFailNext.find(command); it != mFailNext.end()) {
        fail = it->second;
        mFailNext.erase(it);
    }
    QByteArray out;
    switch (command) {
    case 0x01: { // upload
        const uint16_t id = uint16_t(U8(args, 0) | (U8(args, 1) << 8));
        const uint8_t type = U8(args, 2);
        uint8_t sum = U8(args, 6);
        const QByteArray data = args.mid(7);
        for (char c : data)
            sum = uint8_t(sum + uint8_t(c));
        if (fail) return out.append(char(*fail));
        if (sum != 0) return out.append(char(1)); // the object arrived damaged
        out += Progress({50, 100});
        out.append(char(0));
        mObjects[id] = RouterObject{id, type, data, true};
        stored = mObjects[id];
        restart = id == 0xFFF5 || (id == 0xFF00 && mFwMajor >= 2);
        return out;
    }
    case 0x02: { // download
        const uint16_t id = uint16_t(U8(args, 0) | (U8(args, 1) << 8));
        auto it = mObjects.find(id);
        if (fail || it == mObjects.end()) return out.append(char(fail.value_or(3)));
        const QByteArray& data = it->second.data;
        uint8_t sum = 0;
        for (char c : data)
            sum = uint8_t(sum + uint8_t(c));
        out.append(char(0));
        out.append(char(it->second.type));
        PutLE(out, uint32_t(data.size()), 3);
        out.append(char(uint8_t(0x100 - sum)));
        out += data;
        return out;
    }
    case 0x03: { // delete
        const uint16_t id = uint16_t(U8(args, 0) | (U8(args, 1) << 8));
        if (fail) return out.append(char(*fail));
        if (!mObjects.erase(id)) return out.append(char(3));
        deleted = id;
        return out.append(char(0));
    }
    case 0x04: { // reformat
        if (fail) return out.append(char(*fail));
        for (int i = 0; i < 4; ++i)
            if (U8(args, i) != q9::kBulkEraseGuard[i]) return out.append(char(5));
        mObjects.clear();
        out += Progress({25, 50, 75, 100});
        return out.append(char(0));
    }
    case 0x05: // list objects
        out += ListObjects();
        return out.append(char(fail.value_or(0)));
    case 0x06: // list fragments
        out += ListFragments();
        return out.append(char(fail.value_or(0)));
    case 0x07:
        return DeviceInfo();
    case 0x0B: { // memory test
        out += Progress({25, 50, 75, 100});
        if (mMemTestFailSector < 0) {
            out.append(char(0xFF));
            out.append(char(0xFF));
        } else {
            out.append(char((mMemTestFailSector >> 8) & 0xFF));
            out.append(char(mMemTestFailSector & 0xFF));
        }
        return out.append(char(0));
    }
    case 0x0D: { // read log
        const int n = int(std::min<qsizetype>(mLog.size(), 255));
        out.append(char(n));
        out += mLog.left(n);
        mLog.remove(0, n);
        return out;
    }
    case 0x0E: // logging options and memory usage: answered in the log
        switch (U8(args, 0)) {
        case 0: {
            uint32_t used = 0;
            for (const auto& [id, o] : mObjects)
                used += uint32_t(o.data.size());
            mLog += QByteArray("Memory used: ") + QByteArray::number(used) + " of " +
                    QByteArray::number(mMemorySize) + " bytes\r\n";
            break;
        }
        case 1:
            mLog += "Communications logging enabled\r\n";
            break;
        case 2:
            mLog += "Communications logging disabled\r\n";
            break;
        case 3:
            mLog += "Binary communications logging enabled\r\n";
            break;
        default:
            break;
        }
        return out;
    default:
        return out.append(char(5)); // unknown command
    }
}

QByteArray RouterPeer::ListObjects() const {
    QByteArray out;
    for (const auto& [id, o] : mObjects) {
        PutLE(out, id, 2);
        out.append(char(o.type));
        PutLE(out, uint32_t(o.data.size()), 3);
        out.append(char(o.valid ? 1 : 0));
    }
    return out.append(QByteArray(7, 0));
}

QByteArray RouterPeer::ListFragments() const {
    QByteArray out;
    uint16_t address = 0x0100;
    for (const auto& [id, o] : mObjects) {
        const uint16_t pages = uint16_t((o.data.size() + 255) / 256);
        out.append(char(o.type));
        PutLE(out, id, 2);
        PutLE(out, address, 2);
        PutLE(out, pages, 2);
        out.append(char(0)); // fragment id
        out.append(char(0)); // not fragmented
        address = uint16_t(address + pages);
    }
    return out.append(QByteArray(9, 0));
}

QByteArray RouterPeer::DeviceInfo() const {
    QByteArray out(16, 0);
    out[0] = char(mFwMajor);
    out[1] = char(mFwMinor);
    out[2] = 4; // model code
    for (int i = 0; i < 4; ++i)
        out[7 + i] = char((mMemorySize >> (24 - 8 * i)) & 0xFF);
    return out;
}

void RouterPeer::Send(const QByteArray& bytes) {
    int chunk, gap;
    {
        std::lock_guard lock(mMutex);
        chunk = mChunk > 0 ? mChunk : int(bytes.size());
        gap = mGapMs;
    }
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype end = std::min<qsizetype>(bytes.size(), pos + chunk);
        while (pos < end && !mStop) {
            const ssize_t n = write(mMaster, bytes.constData() + pos, size_t(end - pos));
            if (n > 0) {
                pos += n;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{mMaster, POLLOUT, 0};
                poll(&p, 1, 50);
            } else {
                return; // the terminal went away
            }
        }
        if (mStop) return;
        {
            std::lock_guard lock(mMutex);
            ++mChunksWritten;
        }
        if (pos < bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    }
}

void RouterPeer::SetFirmwareVersion(uint8_t major, uint8_t minor) {
    std::lock_guard lock(mMutex);
    mFwMajor = major;
    mFwMinor = minor;
}

void RouterPeer::SetMemorySize(uint32_t bytes) {
    std::lock_guard lock(mMutex);
    mMemorySize = bytes;
}

void RouterPeer::PutObject(uint16_t id, uint8_t type, const QByteArray& data, bool valid) {
    std::lock_guard lock(mMutex);
    mObjects[id] = RouterObject{id, type, data, valid};
}

std::optional<RouterObject> RouterPeer::Object(uint16_t id) const {
    std::lock_guard lock(mMutex);
    auto it = mObjects.find(id);
    if (it == mObjects.end()) return std::nullopt;
    return it->second;
}

std::vector<RouterObject> RouterPeer::Objects() const {
    std::lock_guard lock(mMutex);
    std::vector<RouterObject> out;
    for (const auto& [id, o] : mObjects)
        out.push_back(o);
    return out;
}

void RouterPeer::SetOnStored(StoredHandler handler) {
    std::lock_guard lock(mMutex);
    mOnStored = std::move(handler);
}

void RouterPeer::SetOnDeleted(std::function<void(uint16_t id)> handler) {
    std::lock_guard lock(mMutex);
    mOnDeleted = std::move(handler);
}

void RouterPeer::SetOnSession(std::function<void()> handler) {
    std::lock_guard lock(mMutex);
    mOnSession = std::move(handler);
}

void RouterPeer::AppendLog(const QByteArray& text) {
    std::lock_guard lock(mMutex);
    mLog += text;
}

void RouterPeer::SetSilent(bool silent) {
    std::lock_guard lock(mMutex);
    mSilent = silent;
}

void RouterPeer::SilenceAfter(uint8_t command) {
    std::lock_guard lock(mMutex);
    mSilenceAfter[command] = true;
}

void RouterPeer::FailNext(uint8_t command, uint8_t status) {
    std::lock_guard lock(mMutex);
    mFailNext[command] = status;
}

void RouterPeer::SetNextAnswer(uint8_t command, const QByteArray& raw) {
    std::lock_guard lock(mMutex);
    mNextAnswer[command] = raw;
}

void RouterPeer::SetMemoryTestFailure(int sector) {
    std::lock_guard lock(mMutex);
    mMemTestFailSector = sector;
}

void RouterPeer::SetSplitAnswers(int chunk, int gapMs) {
    std::lock_guard lock(mMutex);
    mChunk = chunk;
    mGapMs = gapMs;
}

int RouterPeer::ChunksWritten() const {
    std::lock_guard lock(mMutex);
    return mChunksWritten;
}

int RouterPeer::TokensSeen() const {
    std::lock_guard lock(mMutex);
    return mTokens;
}

bool RouterPeer::Ready() const {
    std::lock_guard lock(mMutex);
    return mReady;
}

int RouterPeer::Restarts() const {
    std::lock_guard lock(mMutex);
    return mRestarts;
}

std::vector<RouterRequest> RouterPeer::Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}

int RouterPeer::RequestCount(uint8_t command) const {
    std::lock_guard lock(mMutex);
    int n = 0;
    for (const auto& r : mRequests)
        n += r.command == command ? 1 : 0;
    return n;
}

QByteArray RouterPeer::ReceivedBytes() const {
    std::lock_guard lock(mMutex);
    return mReceived;
}

bool RouterPeer::WaitForRequests(uint8_t command, int count, int timeoutMs) const {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const auto& r : mRequests)
            n += r.command == command ? 1 : 0;
        return n >= count;
    });
}

void RouterPeer::ClearRequests() {
    std::lock_guard lock(mMutex);
    mRequests.clear();
    mReceived.clear();
}

} // namespace peers
