/*
 * Runs a reader thread and a writer thread for one serial port, linking the port to a receiver
 * object that gets posted bus events. TSyncEvent wraps an eventfd as a manual-reset event: Set
 * makes it readable, Reset clears it, and Wait only polls. The reader polls the port and its wake
 * event, reads until the port is empty, and appends the bytes to a bounded hand-over buffer that
 * TakeBuffer empties. The writer waits on its event, pops queued items and writes them in chunks
 * under a deadline. Close clears the receiver, sets Terminate, wakes every wait and joins the
 * thread.
 */
#include "devlink/CommThreads.h"

#include "devlink/SerialTransport.h"
#include "devlink/TavexBusForm.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

// Guards the single write observer that every serial writer shares.
std::mutex gObserverMutex;
TComTXEventHandler::WriteObserver gWriteObserver;

// Retries only after a signal interruption and restarts the full timeout each time. It returns the
// ready count, 0 on timeout, or -1 with errno set.
int PollRetry(pollfd* fds, nfds_t n, int timeoutMs) {
    for (;;) {
        const int r = ::poll(fds, n, timeoutMs);
        if (r >= 0 || errno != EINTR) return r;
    }
}

} // namespace

// ---------------------------------------------------------------------------

TSyncEvent::TSyncEvent(bool initiallySet)
    : mFd(::eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TSyncEvent::~TSyncEvent() {
    if (mFd >= 0) ::close(mFd);
}

// Adds 1 to the counter. Repeated Sets accumulate, and the event stays readable until Reset reads
// the counter back to zero.
void TSyncEvent::Set() {
    const uint64_t one = 1;
    while (::write(mFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read zeroes the whole counter. On an unset event the non-blocking read fails at once, so
// Reset never blocks.
void TSyncEvent::Reset() {
    uint64_t value;
    while (::read(mFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

// A zero-timeout poll, so checking the event does not consume it.
bool TSyncEvent::IsSet() const {
    return Wait(0);
}

// Does not reset the event. A timeout of -1 waits forever.
bool TSyncEvent::Wait(int timeoutMs) const {
    pollfd p{mFd, POLLIN, 0};
    return PollRetry(&p, 1, timeoutMs) > 0;
}

// ---------------------------------------------------------------------------

TCommEventHandler::TCommEventHandler(TTavexBusComms& link, int device, const QString& className)
    : mWindowHandle(link.EventReceiver()), mGeneration(link.TransportGeneration()), mDevice(device),
      mClassName(className) {}

// Joins a running thread so it never outlives the object whose fields it uses.
TCommEventHandler::~TCommEventHandler() {
    if (isRunning()) {
        Terminate();
        wait();
    }
    platform::OutputDebugString(lcTavexLink(),
                                QStringLiteral("Destroyed ") + mClassName + QStringLiteral(" thread."));
}

void TCommEventHandler::Start() {
    platform::OutputDebugString(lcTavexLink(),
                                QStringLiteral("Created ") + mClassName + QStringLiteral(" thread."));
    start();
}

// Once Close has cleared the receiver, events are dropped. Each event carries the generation
// captured at construction.
void TCommEventHandler::Post(TBusEventType type, int param) {
    if (QObject* r = mWindowHandle.load()) PostBusEvent(r, type, param, mGeneration);
}

// Reports the error, then stops the thread's loop.
void TCommEventHandler::PostError(int errorCode) {
    Post(BusEvent_ThreadCrash, errorCode);
    Terminate();
}

// ---------------------------------------------------------------------------

TRXEventHandler::TRXEventHandler(TTavexBusComms& link, int device, const QString& className)
    : TCommEventHandler(link, device, className) {}

// The receiver is cleared first so nothing more is posted, and Terminate is set before the wakes
// so woken loops see it. mRXEvent wakes the poll in run, and rx_buf_sync wakes a SignalReceive
// blocked on a full buffer.
void TRXEventHandler::Close() {
    mWindowHandle.store(nullptr);
    Terminate();
    mRXEvent.Set();
    rx_buf_sync.Set();
    wait();
}

bool TRXEventHandler::SignalReceive(int pipeId) {
    // Rejects empty reads, lengths of 0x100000 or more, and calls made after Terminate.
    if (rx_buf_len == 0 || rx_buf_len >= 0x100000 || Terminated()) return false;
    const qsizetype n = static_cast<qsizetype>(rx_buf_len);
    bool post = false;
    {
        std::unique_lock lock(mHandOverMutex);
        // Waits only while bytes are pending, so one read larger than HandOverLimit still goes
        // into an empty buffer. Reset happens before unlock, so a Set from TakeBuffer can't be
        // missed.
        while (!mHandOverBytes.isEmpty() && mHandOverBytes.size() + n > HandOverLimit) {
            // Full: wait until the GUI thread has taken the bytes (Close also wakes).
            rx_buf_sync.Reset();
            lock.unlock();
            rx_buf_sync.Wait(-1);
            lock.lock();
            if (Terminated()) return false;
        }
        // The event goes with the first bytes; later ones ride along until taken.
        post = mHandOverBytes.isEmpty();
        mHandOverBytes.append(rx_buf, n);
    }
    if (post) Post(BusEvent_Receive, pipeId);
    return true;
}

bool TRXEventHandler::TakeBuffer(QByteArray& out) {
    {
        std::lock_guard lock(mHandOverMutex);
        if (mHandOverBytes.isEmpty()) return false;
        // An empty out takes the buffer whole, with no copy.
        if (out.isEmpty())
            out = std::exchange(mHandOverBytes, QByteArray());
        else {
            out.append(mHandOverBytes);
            mHandOverBytes.resize(0); // its room (at most the hand-over limit) serves the next bytes
        }
    }
    // Set after the lock is released, so a woken reader can take the mutex at once.
    rx_buf_sync.Set();
    return true;
}

// ---------------------------------------------------------------------------

TTXEventHandler::TTXEventHandler(TTavexBusComms& link, int device, const QString& className)
    : TCommEventHandler(link, device, className) {}

// Joins before clearing the queue, so run can no longer pop from it.
void TTXEventHandler::Close() {
    mWindowHandle.store(nullptr);
    Terminate();
    TXEvent.Set();
    wait();
    std::lock_guard lock(TransmitSync);
    TransmitQueue.clear();
}

void TTXEventHandler::Send(const TTXItem& item) {
    {
        std::lock_guard lock(TransmitSync);
        TransmitQueue.push_back(item);
    }
    // Set after the push, so a writer that has already reset its event still wakes for this item.
    TXEvent.Set();
}

int TTXEventHandler::TXQueueLength() const {
    std::lock_guard lock(TransmitSync);
    return static_cast<int>(TransmitQueue.size());
}

// Moves the front item out under the same lock that Send uses.
bool TTXEventHandler::PopItem(TTXItem& item) {
    std::lock_guard lock(TransmitSync);
    if (TransmitQueue.empty()) return false;
    item = std::move(TransmitQueue.front());
    TransmitQueue.pop_front();
    return true;
}

// ---------------------------------------------------------------------------

TComRXEventHandle::TComRXEventHandle(TTavexBusComms& link, int fd, const QString& lossPath)
    : TRXEventHandler(link, fd, QStringLiteral("TComRXEventHandle")), mLossPath(lossPath) {}

TComRXEventHandle::~TComRXEventHandle() {
    Close();
}

void TComRXEventHandle::run() {
    bool failureTraced = false;
    // After a hang-up or a device error: trace once, then poll again only after
    // about 100 ms (Close still wakes the wait at once).
    auto failed = [&](const QString& what, int code) {
        if (!failureTraced) {
            platform::OutputDebugString(lcTavexLink(), what + SystemErrorText(code));
            failureTraced = true;
        }
        // Runs once per loss: the flag is set first. NotifyRemoval is raised only while the port
        // is still listed and the thread is running.
        if (LossIsRemoval() && !LineLost()) {
            // The device went away: its owners re-check, the link drops it.
            // A port no longer listed was reported by its own removal.
            mLineLost.store(true, std::memory_order_release);
            bool listed = false;
            for (const platform::UsbSerialPort& p : platform::ListUsbSerialPorts())
                listed |= SerialDevicePath(p.portName) == mLossPath;
            if (listed && !Terminated()) platform::DeviceMonitor::NotifyRemoval();
        }
        // After a removal the thread sleeps until Close sets mRXEvent. Any other failure backs off
        // for 100 ms.
        mRXEvent.Wait(LossIsRemoval() ? -1 : 100);
    };
    while (!Terminated()) {
        // Reset comes before the Terminated check and the poll, so a Set from Close in between
        // still makes the poll return at once.
        mRXEvent.Reset();
        if (Terminated()) break;
        pollfd fds[2] = {{mDevice, POLLIN, 0}, {mRXEvent.Fd(), POLLIN, 0}};
        if (PollRetry(fds, 2, -1) < 0) {
            failed(QStringLiteral("WaitCommEvent: "), errno);
            continue;
        }
        if (Terminated()) break;
        // Only the port's events are inspected. A wake on mRXEvent alone falls through to the next
        // pass.
        const short ev = fds[0].revents;
        if (ev & POLLNVAL) {
            failed(QStringLiteral("WaitCommEvent: "), EBADF);
            continue;
        }
        if (!(ev & POLLIN)) {
            if (ev & (POLLHUP | POLLERR)) failed(QStringLiteral("WaitCommEvent: "), EIO);
            continue;
        }
        // Read until the port holds nothing more.
        while (!Terminated()) {
            // Cleared each pass so SignalReceive never resends stale bytes.
            rx_buf_len = 0;
            const ssize_t n = ::read(mDevice, rx_buf, sizeof rx_buf);
            if (n > 0) {
                // Successful data re-arms the one-time failure trace.
                failureTraced = false;
                rx_buf_len = static_cast<uint32_t>(n);
                SignalReceive(PipeSerial);
                continue;
            }
            // EAGAIN or EWOULDBLOCK ends the read loop without error. A zero read with a hang-up
            // counts as an I/O failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                failed(QStringLiteral("ReadFile: "), errno);
            else if (n == 0 && (ev & POLLHUP))
                failed(QStringLiteral("ReadFile: "), EIO);
            break;
        }
    }
}

// ---------------------------------------------------------------------------

TComTXEventHandler::TComTXEventHandler(TTavexBusComms& link, int fd)
    : TTXEventHandler(link, fd, QStringLiteral("TComTXEventHandler")) {}

TComTXEventHandler::~TComTXEventHandler() {
    Close();
}

void TComTXEventHandler::SetWriteObserver(WriteObserver observer) {
    std::lock_guard lock(gObserverMutex);
    gWriteObserver = std::move(observer);
}

TComTXEventHandler::WriteObserver TComTXEventHandler::GetWriteObserver() {
    std::lock_guard lock(gObserverMutex);
    return gWriteObserver;
}

// Wait comes before Reset, and the whole queue is drained after it. Items sent during the drain
// set the event again, so they are not stranded.
void TComTXEventHandler::run() {
    while (!Terminated()) {
        TXEvent.Wait(-1);
        TXEvent.Reset();
        TTXItem item;
        while (!Terminated() && PopItem(item)) {
            // Items carrying a USB command are dropped unsent.
            if (item.USBCommand != usb_no_command) continue; // no vendor requests on a serial port
            const char* p = item.RawData.constData();
            qsizetype left = item.RawData.size();
            while (left > 0 && !Terminated()) {
                const qsizetype chunk = std::min(left, ChunkSize);
                // A failed chunk abandons the rest of the item. PostError has set Terminate, so
                // the loops end.
                if (!WriteChunk(p, chunk)) break;
                p += chunk;
                left -= chunk;
            }
        }
    }
}

bool TComTXEventHandler::WriteChunk(const char* data, qsizetype length) {
    using Clock = std::chrono::steady_clock;
    // The deadline allows 10 ms per byte plus one second. For example, 512 bytes allows 6120 ms in
    // total across all retries.
    const auto deadline = Clock::now() + std::chrono::milliseconds(10 * length + 1000);
    qsizetype written = 0;
    while (written < length) {
        if (Terminated()) return false;
        {
            std::lock_guard lock(gObserverMutex);
            // Called under the lock with the bytes still unwritten, before each write attempt.
            // SetWriteObserver therefore waits for any call in progress.
            if (gWriteObserver) gWriteObserver(length - written);
        }
        const ssize_t n = ::write(mDevice, data + written, static_cast<size_t>(length - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            PostError(errno); // the device is gone or failed: nothing more is sent
            return false;
        }
        // The port's queue is full: wait for room, in short steps so Close is prompt.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            PostError(ETIMEDOUT);
            return false;
        }
        pollfd p{mDevice, POLLOUT, 0};
        // The poll's result is ignored. Only revents is checked, and each step lasts at most 100
        // ms, so Terminate is seen quickly.
        PollRetry(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            PostError(EIO);
            return false;
        }
    }
    return true;
}
