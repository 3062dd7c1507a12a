#pragma once
// Worker threads of the device link's transports.
//
//   TCommEventHandler        thread base: receiver of its events, device copy,
//                            terminated flag, PostError
//   TRXEventHandler          receive base: 1024-byte rx_buf and its hand-over to
//                            the GUI thread (SignalReceive / TakeBuffer)
//   TTXEventHandler          transmit base: queue of TTXItem guarded by
//                            TransmitSync, woken by TXEvent
//   TComRXEventHandle        serial receive thread (poll + read)
//   TComTXEventHandler       serial transmit thread (64 KiB chunks, each
//                            written completely within the write time-out)
//
// A thread never calls into the link or a form. It posts TBusEvents to the
// link's receiver object (taken at creation, cleared by Close) stamped with the
// link's transport generation:
//   - receive: SignalReceive(pipe) appends rx_buf to the hand-over buffer and
//     posts BusEvent_Receive when that buffer was empty; the GUI thread takes
//     everything handed over so far (TakeBuffer). While the GUI thread is busy
//     the thread goes on reading, up to HandOverLimit bytes, then blocks until
//     the GUI thread has taken them or Close releases it. (One event and two
//     thread switches per 1024-byte block made a fast device wait for the GUI
//     thread after every block.)
//   - failure: PostError(errno) posts BusEvent_ThreadCrash and marks the thread
//     terminated.
//
// Deriving a thread (for example a USB pipe thread): construct with the link,
// the device value to keep and the class name (for the "Created ... thread."
// trace), override run(), test Terminated() often (blocking waits must wake
// within ~100 ms, or wait on mRXEvent / TXEvent, which Close sets), then call
// Start() once construction is complete. Close() ends and joins the thread.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// Manual-reset event over an eventfd: Set, Reset, Wait, and a descriptor that
// poll() can wait on beside a device.
class TSyncEvent {
public:
    explicit TSyncEvent(bool initiallySet = false);
    ~TSyncEvent();
    TSyncEvent(const TSyncEvent&) = delete;
    TSyncEvent& operator=(const TSyncEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set (timeoutMs < 0: no limit); true when set.
    bool Wait(int timeoutMs) const;
    int Fd() const { return mFd; }

private:
    int mFd;
};

class TCommEventHandler : public QThread {
public:
    TCommEventHandler(TTavexBusComms& link, int device, const QString& className);
    ~TCommEventHandler() override;

    // Starts the thread (call once the most derived constructor has run).
    void Start();
    bool Terminated() const { return mTerminated.load(std::memory_order_acquire); }
    void Terminate() { mTerminated.store(true, std::memory_order_release); }
    // Posts the thread-failure event with `errorCode`, then marks the thread terminated.
    void PostError(int errorCode);
    const QString& ClassName() const { return mClassName; }

protected:
    // Posts a bus event to the link's receiver (nothing after Close).
    void Post(TBusEventType type, int param);

    std::atomic<QObject*> mWindowHandle; // the link's receiver; null after Close
    const quint64 mGeneration;           // transport generation stamped on every event
    const int mDevice;                   // copy of the device handle (serial: file descriptor)

private:
    QString mClassName;
    std::atomic<bool> mTerminated{false};
};

class TRXEventHandler : public TCommEventHandler {
public:
    static constexpr int BufferSize = 1024;
    // Received bytes the GUI thread has not taken yet, at most.
    static constexpr qsizetype HandOverLimit = 64 * 1024;

    TRXEventHandler(TTavexBusComms& link, int device, const QString& className);
    // Ends the thread (releasing a pending hand-over) and waits for it.
    void Close();
    // Thread side: hands rx_buf[0 .. rx_buf_len) to the GUI thread (waiting
    // first while the hand-over buffer is full). False (nothing handed over)
    // when the buffer is empty, too long or the thread is terminated.
    bool SignalReceive(int pipeId);
    // GUI side: appends every handed-over byte to `out` and releases a waiting
    // thread. False when nothing is waiting.
    bool TakeBuffer(QByteArray& out);

protected:
    TSyncEvent mRXEvent; // wake-up of the receive loop; set by Close
    char rx_buf[BufferSize];
    uint32_t rx_buf_len = 0;
    TSyncEvent rx_buf_sync{true}; // reset while the thread waits for room in the hand-over buffer

private:
    std::mutex mHandOverMutex;
    QByteArray mHandOverBytes; // guarded by mHandOverMutex
};

class TTXEventHandler : public TCommEventHandler {
public:
    TTXEventHandler(TTavexBusComms& link, int device, const QString& className);
    // Ends the thread and waits for it; items still queued are discarded.
    void Close();
    // GUI side: queues a copy of the item and wakes the thread.
    void Send(const TTXItem& item);
    int TXQueueLength() const;
    bool Sending() const { return TXQueueLength() > 0; }

protected:
    // Thread side: takes the oldest item; false when the queue is empty.
    bool PopItem(TTXItem& item);

    TSyncEvent TXEvent; // set when items are queued, and by Close
    std::deque<TTXItem> TransmitQueue;
    mutable std::mutex TransmitSync;
};

// Serial receive thread: waits for input with poll and hands blocks of up to
// 1024 bytes to the GUI thread. Read failures are only traced; after a hang-up
// it waits about 100 ms before polling again. On the port of a USB-serial
// device (`lossIsRemoval`) a hang-up or read error is the device going away:
// the thread notes the line as lost, reports a device removal where the port
// is still listed (a port that left the listing has been reported by its own
// removal already), and reads no more. Owners re-check their connections; the
// link drops the line.
class TComRXEventHandle : public TRXEventHandler {
public:
    // `lossPath`: the port's path where a loss is a removal (else empty).
    TComRXEventHandle(TTavexBusComms& link, int fd, const QString& lossPath = QString());
    ~TComRXEventHandle() override;

    // Any thread: the line hung up or failed (only with a `lossPath`).
    bool LineLost() const { return mLineLost.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    bool LossIsRemoval() const { return !mLossPath.isEmpty(); }
    const QString mLossPath;
    std::atomic<bool> mLineLost{false};
};

// Serial transmit thread: writes data items in chunks of at most 64 KiB, each
// chunk completely within the write time-out (10 ms per byte + 1000 ms), and
// posts the failure when a write fails or times out. Vendor-request items
// (USBCommand set) are dropped: a serial port has no such requests.
class TComTXEventHandler : public TTXEventHandler {
public:
    static constexpr qsizetype ChunkSize = 0x10000;

    TComTXEventHandler(TTavexBusComms& link, int fd);
    ~TComTXEventHandler() override;

    // Tests: observes the byte count of every write() call (any thread).
    using WriteObserver = std::function<void(qsizetype requested)>;
    static void SetWriteObserver(WriteObserver observer);
    static WriteObserver GetWriteObserver();

protected:
    void run() override;

private:
    bool WriteChunk(const char* data, qsizetype length);
};
