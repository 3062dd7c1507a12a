#pragma once
// A USB backend that reaches simulated devices of another process over a
// local socket (the framing is in UsbSocketWire.h), for trying and testing
// the programs without hardware. It stands in for libusb only when the
// environment variable TAVEX_USB_SOCKET names the socket; without it nothing
// changes.
#include "platform/UsbDevice.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class SocketUsbBackend final : public IUsbBackend {
public:
    explicit SocketUsbBackend(QString socketPath);
    ~SocketUsbBackend() override;
    SocketUsbBackend(const SocketUsbBackend&) = delete;
    SocketUsbBackend& operator=(const SocketUsbBackend&) = delete;

    const QString& SocketPath() const { return mPath; }

    // False (with the reason) when nothing answers at the socket.
    bool Available(QString* reason = nullptr) override;
    bool ListDevices(QList<UsbDeviceId>& devices, int& errorCode) override;
    std::unique_ptr<IUsbDevice> OpenForQuery(const QString& path, int& errorCode) override;
    std::unique_ptr<IUsbDevice> Open(const QString& path, int& stage, int& errorCode) override;

    // Hears the server's arrivals and removals on a thread of its own and
    // calls `callback` there; reconnects while the server is away (its
    // coming is an arrival, its going a removal).
    void StartWatch(std::function<void(bool arrived)> callback);
    void StopWatch();

private:
    std::unique_ptr<IUsbDevice> OpenDevice(const QString& path, bool claim, int& stage, int& errorCode);

    const QString mPath;
    std::thread mWatch;
    std::atomic<bool> mWatchStop{false};
    std::mutex mWatchMutex;
    int mWatchFd = -1;
};

// The socket TAVEX_USB_SOCKET names (empty when unset).
QString UsbSocketPath();
// The backend on that socket, made on first use; nullptr when the variable is unset.
SocketUsbBackend* NamedSocketUsbBackend();

} // namespace platform
