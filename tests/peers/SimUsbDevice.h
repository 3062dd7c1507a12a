#pragma once
// A simulated USB device behind the platform's USB interface, and a simulated
// bus that lists it. The device announces its interface GUID the way such
// devices do (Microsoft OS 2.0 or 1.0 descriptors), records vendor requests
// and bulk data from the host, sends data-pipe and notification-pipe bytes on
// demand, and can fail a transfer, stall a pipe or disappear.
#include "platform/UsbDevice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace peers {

struct SimVendorRequest {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    QByteArray data;
};

class SimUsbDevice {
public:
    enum class Descriptors { MsOs20, MsOs10, None };

    // Endpoints of the usual device: 0x82 and 0x01 (data), optionally 0x83
    // (notifications) and 0x04 (command lines), all bulk, 64-byte packets.
    static QList<platform::UsbEndpoint> StandardEndpoints(bool withNotifyAndCommand = true);

    SimUsbDevice(uint16_t vid, uint16_t pid, const QString& interfaceGuid,
                 QList<platform::UsbEndpoint> endpoints = StandardEndpoints());

    uint16_t Vid() const { return mVid; }
    uint16_t Pid() const { return mPid; }
    void SetDescriptorStyle(Descriptors style);
    const QList<platform::UsbEndpoint>& Endpoints() const { return mEndpoints; }

    // ---- what the host did
    QList<SimVendorRequest> VendorRequests() const;   // host-to-device requests only
    QByteArray Received(uint8_t endpoint) const;      // all bulk bytes the host wrote there
    QList<int> TransferSizes(uint8_t endpoint) const; // sizes of the host's writes, 0 = zero-length packet
    int OpenCount() const;
    void ClearRecords();
    // Waits (without pumping events) until `pred` holds under the device lock.
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);
    bool WaitForReceived(uint8_t endpoint, int bytes, int timeoutMs);
    bool WaitForVendorRequests(int count, int timeoutMs);

    // Called on the host's transfer thread for every host-to-device vendor request.
    std::function<void(const SimVendorRequest&)> onVendorRequest;
    // Called on the host's write thread for every bulk write the device accepted.
    std::function<void(uint8_t endpoint, const QByteArray& bytes)> onBulkWrite;
    // Bytes queued on an IN endpoint that the host has not read yet.
    int Pending(uint8_t endpoint) const;
    // Waits (without pumping events) until the host has read every byte queued
    // on the IN endpoint or the device is gone; false after `timeoutMs`.
    bool WaitUntilRead(uint8_t endpoint, int timeoutMs);
    // Waits (without pumping events) until the host has read every queued byte
    // and is back waiting in a read on the empty endpoint: a host that reads in
    // a loop has then handed everything it read before to its next layer.
    bool WaitUntilHostWaiting(uint8_t endpoint, int timeoutMs);

    // ---- device to host
    void Send(uint8_t endpoint, const QByteArray& bytes); // queued for the host's reads
    void SendData(const QByteArray& bytes) { Send(0x82, bytes); }
    void SendNotification(const QByteArray& bytes) { Send(0x83, bytes); }

    // ---- faults
    void FailNext(uint8_t endpoint, int errnoCode = 5 /* EIO */); // next transfer on it fails
    void Stall(uint8_t endpoint);                                 // halted until the host clears it
    void SetWritesBlocked(uint8_t endpoint, bool blocked);        // writes time out moving nothing
    void SetControlFails(bool fails);                             // vendor requests fail with EPIPE
    // Reads that move bytes report a time-out anyway, as a transfer cut by its time-out does.
    void SetReadsTimeOutAfterData(uint8_t endpoint, bool on);
    void Disappear(); // every transfer: no device
    // Bulk transfers on the endpoint take the time their bytes need at this
    // rate, as on a real bus (0: no limit). OUT: a write returns once its bytes
    // have moved. IN: the pipe carries the queued bytes to the host at this
    // rate, up to InCarriedAhead bytes ahead of the host's reads (the host
    // controller's pending transfers); a read returns once it is full or the
    // device's queued bytes are all there (their last packet is short).
    void SetBulkRate(uint8_t endpoint, double bytesPerSecond);
    static constexpr int InCarriedAhead = 16 * 1024;
    bool Gone() const;
    int ClearHaltCount(uint8_t endpoint) const;

    // ---- used by the simulated handle
    platform::UsbResult Read(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs);
    platform::UsbResult Write(uint8_t endpoint, const char* data, int length, unsigned timeoutMs);
    platform::UsbResult Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                char* data, uint16_t length);
    platform::UsbResult ClearHalt(uint8_t endpoint);
    void Opened();

private:
    bool TakeFault(uint8_t endpoint, platform::UsbResult& r);
    // Under the lock: bytes at the head of the IN queue that the pipe has
    // carried to the host by `now` (`reading`: size of the waiting read).
    double CarriedIn(uint8_t endpoint, std::chrono::steady_clock::time_point now, int reading = 0);
    QByteArray Bos() const;
    QByteArray MsOs20Set() const;
    QByteArray MsOs10Properties() const;

    const uint16_t mVid;
    const uint16_t mPid;
    const QString mGuid;
    const QList<platform::UsbEndpoint> mEndpoints;
    Descriptors mStyle = Descriptors::MsOs20;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    QMap<uint8_t, std::deque<char>> mIn;
    QMap<uint8_t, QByteArray> mReceived;
    QMap<uint8_t, QList<int>> mSizes;
    QList<SimVendorRequest> mRequests;
    QMap<uint8_t, int> mFailNext;
    QMap<uint8_t, bool> mStalled;
    QMap<uint8_t, bool> mBlocked;
    QMap<uint8_t, bool> mPartialTimeouts;
    QMap<uint8_t, int> mClearHalts;
    QMap<uint8_t, int> mReadsWaiting; // host reads waiting on an empty endpoint
    QMap<uint8_t, double> mRates;
    QMap<uint8_t, std::chrono::steady_clock::time_point> mPipeFree;
    struct InPipe {
        double carried = 0; // bytes of the queue's head already at the host
        std::chrono::steady_clock::time_point at;
    };
    QMap<uint8_t, InPipe> mInPipes;
    bool mControlFails = false;
    bool mGone = false;
    int mOpenCount = 0;
};

// The bus: installs itself as the USB backend while it lives.
class SimUsbBus final : public platform::IUsbBackend {
public:
    SimUsbBus();
    ~SimUsbBus() override;
    SimUsbBus(const SimUsbBus&) = delete;
    SimUsbBus& operator=(const SimUsbBus&) = delete;

    // Lists the device (at `path`, or a made-up one) and reports an arrival. Returns the path.
    QString Plug(std::shared_ptr<SimUsbDevice> device, const QString& path = QString());
    // The device disappears and leaves the list; a removal is reported.
    void Unplug(const std::shared_ptr<SimUsbDevice>& device);
    QString PathOf(const std::shared_ptr<SimUsbDevice>& device) const;

    void SetAvailable(bool available) { mAvailable = available; }
    void FailListing(int errnoCode) { mListError = errnoCode; }
    void FailOpen(int stage, int errnoCode) { mOpenStage = stage, mOpenError = errnoCode; }
    int QueryOpens() const { return mQueryOpens; }

    bool Available(QString* reason) override;
    bool ListDevices(QList<platform::UsbDeviceId>& devices, int& errorCode) override;
    std::unique_ptr<platform::IUsbDevice> OpenForQuery(const QString& path, int& errorCode) override;
    std::unique_ptr<platform::IUsbDevice> Open(const QString& path, int& stage, int& errorCode) override;

private:
    std::shared_ptr<SimUsbDevice> Find(const QString& path) const;

    platform::IUsbBackend* mPrevious = nullptr;
    mutable std::mutex mMutex;
    QList<QPair<QString, std::shared_ptr<SimUsbDevice>>> mDevices;
    int mNextPort = 1;
    bool mAvailable = true;
    int mListError = 0;
    int mOpenStage = 0;
    int mOpenError = 0;
    int mQueryOpens = 0;
};

} // namespace peers
