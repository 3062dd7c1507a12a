#pragma once
// The WinUSB transport of the link: an open WinUSB device with its worker
// threads, one per pipe: data receive (0x82), data transmit (0x01) and, when
// the device has them, notification receive (0x83) and command transmit (0x04).
#include "devlink/CommThreads.h"
#include "devlink/TavexBusComms.h"
#include "devlink/WinUSBPipes.h"

#include <memory>

// Receive thread of one IN pipe: reads blocks of up to 1024 bytes in short
// steps, hands each to the GUI thread with the pipe id (SignalReceive) and
// posts the failure when the pipe fails.
class TWinUSBRXEventHandler : public TRXEventHandler {
public:
    TWinUSBRXEventHandler(TTavexBusComms& link, uint16_t pipeId,
                          std::shared_ptr<platform::IUsbDevice> device);
    ~TWinUSBRXEventHandler() override;
    uint16_t PipeID() const { return mPipeID; }

protected:
    void run() override;

private:
    const uint16_t mPipeID;
    std::shared_ptr<platform::IUsbDevice> mWinUSBHandle;
};

// Transmit thread of one OUT pipe: sends queued items (vendor requests or bulk
// data) and, when it ends, one last usb_closing request.
class TWinUSBTXEventHandler : public TTXEventHandler {
public:
    TWinUSBTXEventHandler(TTavexBusComms& link, uint16_t pipeId, uint16_t maxPacketSize,
                          std::shared_ptr<platform::IUsbDevice> device);
    ~TWinUSBTXEventHandler() override;
    uint16_t PipeID() const { return mPipeID; }

protected:
    void run() override;

private:
    const uint16_t mPipeID;
    const uint16_t mMaxPacketSize;
    std::shared_ptr<platform::IUsbDevice> mWinUSBHandle;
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
