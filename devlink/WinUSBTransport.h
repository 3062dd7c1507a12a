#pragma once
// The WinUSB transport of the link: an open WinUSB device with its worker
// threads, one per pipe: data receive (0x82), data transmit (0x01) and, when
// the device has them, notification receive (0x83) and command transmit (0x04).
#include "devlink/TavexBusComms.h"
#include "devlink/WinUSBPipes.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QObject;

// Receive thread of one IN pipe: reads blocks of up to 1024 bytes, posts a
// receive event with the pipe id and waits until the GUI thread has taken the
// block (TakeBuffer) or the thread is closed.
class TWinUSBRXEventHandler : public QThread {
public:
    TWinUSBRXEventHandler(TTavexBusComms& link, uint16_t pipeId,
                          std::shared_ptr<platform::IUsbDevice> device);
    ~TWinUSBRXEventHandler() override;
    // Ends the thread (also while it waits for the GUI thread) and waits for it.
    void Close();
    // GUI thread: appends the pending block to `out` and lets the thread read on.
    void TakeBuffer(QByteArray& out);
    uint16_t PipeID() const { return mPipeID; }

protected:
    void run() override;

private:
    bool SignalReceive();
    void PostError(int code);

    const uint16_t mPipeID;
    std::shared_ptr<platform::IUsbDevice> mWinUSBHandle;
    const quint64 mGeneration;
    std::mutex mMutex;
    std::condition_variable mSync;
    QObject* mReceiver; // the link's receiver; null after Close
    bool mSyncSet = true;
    std::atomic<bool> mTerminated{false};
    char rx_buf[WinUSBReadBlockSize];
    uint32_t rx_buf_len = 0;
};

// Transmit thread of one OUT pipe: sends queued items (vendor requests or bulk
// data) and, when it ends, one last usb_closing request.
class TWinUSBTXEventHandler : public QThread {
public:
    TWinUSBTXEventHandler(TTavexBusComms& link, uint16_t pipeId, uint16_t maxPacketSize,
                          std::shared_ptr<platform::IUsbDevice> device);
    ~TWinUSBTXEventHandler() override;
    void Close(); // queued items are discarded
    void Send(const TTXItem& item);
    int TXQueueLength() const;
    bool Sending() const { return TXQueueLength() > 0; }
    uint16_t PipeID() const { return mPipeID; }

protected:
    void run() override;

private:
    void PostError(int code);

    const uint16_t mPipeID;
    const uint16_t mMaxPacketSize;
    std::shared_ptr<platform::IUsbDevice> mWinUSBHandle;
    const quint64 mGeneration;
    mutable std::mutex mMutex;
    std::condition_variable mTXEvent;
    QObject* mReceiver;
    std::deque<TTXItem> TransmitQueue;
    std::atomic<bool> mTerminated{false};
};

class TWinUSBTransport final : public TBusTransport {
public:
    TWinUSBTransport(TTavexBusComms& link, const TWinUSBDevice& device);
    ~TWinUSBTransport() override;

    bool IsActive() const override { return mDevice.Device != nullptr; }
    bool HasTransmitThread() const override { return mDataTX != nullptr; }
    void Send(const TTXItem& item) override;
    int TXQueueLength() const override;
    bool HasCommandPipe() const override { return mCommandTX != nullptr; }
    void SendCommandPipe(const TTXItem& item) override;
    bool TakeReceived(int pipeId, QByteArray& out) override;
    bool Close() override;

    // Worker threads running (two or four).
    int ThreadCount() const;

private:
    TWinUSBDevice mDevice;
    std::unique_ptr<TWinUSBRXEventHandler> mDataRX;
    std::unique_ptr<TWinUSBTXEventHandler> mDataTX;
    std::unique_ptr<TWinUSBRXEventHandler> mNotifyRX;
    std::unique_ptr<TWinUSBTXEventHandler> mCommandTX;
};
