#pragma once
// Serial transport: a real RS-232 port or the virtual COM port of a USB-serial
// device, on POSIX termios. A port name without '/' ("ttyUSB0", as menus and
// settings show it) opens /dev/<name>; a value starting with '/' opens as it
// stands. 9600 baud, 8N1, raw; XON/XOFF (0x11/0x13) in both directions only
// when the link's selected interface is RS-232.
#include "devlink/CommThreads.h"
#include "devlink/TavexBusComms.h"

#include <QStringList>
#include <memory>

class TSerialTransport : public TBusTransport {
public:
    TSerialTransport(TTavexBusComms& link, int fd);
    ~TSerialTransport() override;

    bool IsActive() const override { return mFd >= 0; }
    bool HasTransmitThread() const override { return mTX != nullptr; }
    void Send(const TTXItem& item) override;
    int TXQueueLength() const override { return mTX ? mTX->TXQueueLength() : 0; }
    bool TakeReceived(int pipeId, QByteArray& out) override;
    bool Close() override;

    int Fd() const { return mFd; }

private:
    int mFd;
    std::unique_ptr<TComRXEventHandle> mRX;
    std::unique_ptr<TComTXEventHandler> mTX;
};

// Device path of a port name: "ttyUSB0" -> "/dev/ttyUSB0"; "/dev/pts/3" as it stands.
QString SerialDevicePath(const QString& port);
