#include "devlink/WinUSBTransport.h"

#include "devlink/TavexBusForm.h"
#include "devlink/USBDeviceSearch.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

// ---------------------------------------------------------------------------
// Receive thread

TWinUSBRXEventHandler::TWinUSBRXEventHandler(TTavexBusComms& link, uint16_t pipeId,
                                             std::shared_ptr<platform::IUsbDevice> device)
    : mPipeID(pipeId), mWinUSBHandle(std::move(device)), mGeneration(link.TransportGeneration()),
      mReceiver(link.EventReceiver()) {
    platform::OutputDebugString(QStringLiteral("Created TWinUSBRXEventHandler thread."));
    start();
}

TWinUSBRXEventHandler::~TWinUSBRXEventHandler() {
    Close();
    platform::OutputDebugString(QStringLiteral("Destroyed TWinUSBRXEventHandler thread."));
}

void TWinUSBRXEventHandler::Close() {
    {
        std::lock_guard lock(mMutex);
        mReceiver = nullptr;
        mTerminated = true;
        mSyncSet = true;
    }
    mSync.notify_all();
    wait();
}

void TWinUSBRXEventHandler::TakeBuffer(QByteArray& out) {
    {
        std::lock_guard lock(mMutex);
        if (!mSyncSet) out.append(rx_buf, static_cast<qsizetype>(rx_buf_len));
        mSyncSet = true;
    }
    mSync.notify_all();
}

bool TWinUSBRXEventHandler::SignalReceive() {
    std::unique_lock lock(mMutex);
    if (rx_buf_len == 0 || mTerminated || !mReceiver) return false;
    mSyncSet = false;
    PostBusEvent(mReceiver, BusEvent_Receive, mPipeID, mGeneration);
    mSync.wait(lock, [this] { return mSyncSet; });
    return true;
}

void TWinUSBRXEventHandler::PostError(int code) {
    {
        std::lock_guard lock(mMutex);
        if (mReceiver) PostBusEvent(mReceiver, BusEvent_ThreadCrash, code, mGeneration);
    }
    mTerminated = true;
}

void TWinUSBRXEventHandler::run() {
    const auto terminated = [this] { return mTerminated.load(); };
    while (!mTerminated) {
        // rx_buf belongs to this thread until SignalReceive hands it over.
        int length = 0, code = 0;
        rx_buf_len = 0;
        const TWinUSBReadEnd end = WinUSBReadBlock(*mWinUSBHandle, static_cast<uint8_t>(mPipeID), rx_buf,
                                                   sizeof rx_buf, length, terminated, code);
        if (end == TWinUSBReadEnd::Terminated) break;
        if (end == TWinUSBReadEnd::Failed) {
            PostError(code);
            break;
        }
        rx_buf_len = static_cast<uint32_t>(length);
        SignalReceive();
    }
}

// ---------------------------------------------------------------------------
// Transmit thread

TWinUSBTXEventHandler::TWinUSBTXEventHandler(TTavexBusComms& link, uint16_t pipeId, uint16_t maxPacketSize,
                                             std::shared_ptr<platform::IUsbDevice> device)
    : mPipeID(pipeId), mMaxPacketSize(maxPacketSize), mWinUSBHandle(std::move(device)),
      mGeneration(link.TransportGeneration()), mReceiver(link.EventReceiver()) {
    platform::OutputDebugString(QStringLiteral("Created TWinUSBTXEventHandler thread."));
    start();
}

TWinUSBTXEventHandler::~TWinUSBTXEventHandler() {
    Close();
    platform::OutputDebugString(QStringLiteral("Destroyed TWinUSBTXEventHandler thread."));
}

void TWinUSBTXEventHandler::Close() {
    {
        std::lock_guard lock(mMutex);
        mReceiver = nullptr;
        mTerminated = true;
    }
    mTXEvent.notify_all();
    wait();
    std::lock_guard lock(mMutex);
    TransmitQueue.clear();
}

void TWinUSBTXEventHandler::Send(const TTXItem& item) {
    {
        std::lock_guard lock(mMutex);
        TransmitQueue.push_back(item);
    }
    mTXEvent.notify_all();
}

int TWinUSBTXEventHandler::TXQueueLength() const {
    std::lock_guard lock(mMutex);
    return static_cast<int>(TransmitQueue.size());
}

void TWinUSBTXEventHandler::PostError(int code) {
    {
        std::lock_guard lock(mMutex);
        if (mReceiver) PostBusEvent(mReceiver, BusEvent_ThreadCrash, code, mGeneration);
    }
    mTerminated = true;
}

void TWinUSBTXEventHandler::run() {
    const auto terminated = [this] { return mTerminated.load(); };
    while (!mTerminated) {
        TTXItem item;
        {
            std::unique_lock lock(mMutex);
            mTXEvent.wait(lock, [this] { return mTerminated || !TransmitQueue.empty(); });
            if (mTerminated) break;
            item = TransmitQueue.front();
        }
        int code = 0;
        const bool ok = WinUSBTransmitItem(*mWinUSBHandle, static_cast<uint8_t>(mPipeID), mMaxPacketSize,
                                           item, terminated, code);
        {
            // The item leaves the queue once handled, so Sending stays true while it is written.
            std::lock_guard lock(mMutex);
            if (!TransmitQueue.empty()) TransmitQueue.pop_front();
        }
        if (!ok) PostError(code);
    }
    WinUSBSendClosing(*mWinUSBHandle);
}

// ---------------------------------------------------------------------------
// Transport

TWinUSBTransport::TWinUSBTransport(TTavexBusComms& link, const TWinUSBDevice& device)
    : TBusTransport(link), mDevice(device) {
    mDataRX = std::make_unique<TWinUSBRXEventHandler>(link, PipeDataIn, mDevice.Device);
    mDataTX =
        std::make_unique<TWinUSBTXEventHandler>(link, PipeDataOut, mDevice.DataOutPacketSize, mDevice.Device);
    if (mDevice.HasNotifyPipe)
        mNotifyRX = std::make_unique<TWinUSBRXEventHandler>(link, PipeNotifyIn, mDevice.Device);
    if (mDevice.HasCommandPipe)
        mCommandTX = std::make_unique<TWinUSBTXEventHandler>(link, PipeCommandOut,
                                                             mDevice.CommandOutPacketSize, mDevice.Device);
}

TWinUSBTransport::~TWinUSBTransport() {
    Close();
}

void TWinUSBTransport::Send(const TTXItem& item) {
    if (mDataTX) mDataTX->Send(item);
}

int TWinUSBTransport::TXQueueLength() const {
    return mDataTX ? mDataTX->TXQueueLength() : 0;
}

void TWinUSBTransport::SendCommandPipe(const TTXItem& item) {
    if (mCommandTX) mCommandTX->Send(item);
}

bool TWinUSBTransport::TakeReceived(int pipeId, QByteArray& out) {
    TWinUSBRXEventHandler* rx = pipeId == PipeDataIn     ? mDataRX.get()
                                : pipeId == PipeNotifyIn ? mNotifyRX.get()
                                                         : nullptr;
    if (!rx) return false;
    rx->TakeBuffer(out);
    return true;
}

bool TWinUSBTransport::Close() {
    // Data receive, data transmit, notification receive, command transmit; each
    // field is cleared before its thread is closed.
    if (auto t = std::move(mDataRX)) t->Close();
    if (auto t = std::move(mDataTX)) t->Close();
    if (auto t = std::move(mNotifyRX)) t->Close();
    if (auto t = std::move(mCommandTX)) t->Close();
    mDevice.Device.reset();
    return true;
}

int TWinUSBTransport::ThreadCount() const {
    return (mDataRX ? 1 : 0) + (mDataTX ? 1 : 0) + (mNotifyRX ? 1 : 0) + (mCommandTX ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Link entry points

TTransportOpenResult OpenWinUSBTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType) {
    TTransportOpenResult r;
    TWinUSBOpenResult open = OpenWinUSBDevice(path);
    if (open.LibraryMissing) {
        // Shown at once with its own caption; the error event is not asked.
        platform::ShowMessageBox(open.Message, QStringLiteral("Error loading winusb.dll"),
                                 platform::MsgIcon::Error, platform::MB_OK);
        r.AlreadyReported = true;
        return r;
    }
    if (!open.Device.Device) {
        r.Message = open.Message;
        r.ErrorCode = open.ErrorCode;
        return r;
    }
    r.Transport = std::make_unique<TWinUSBTransport>(link, open.Device);
    return r;
}

TUSBDeviceList SearchPresentUSBDevices(const TCommsDeviceTypes& types) {
    TUSBDeviceList list;
    for (const TFoundUSBDevice& f : FindUSBDevices(types))
        list.append({f.Path, f.Type});
    return list;
}
