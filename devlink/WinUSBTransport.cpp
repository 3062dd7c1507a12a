/*
 * Runs a WinUSB link as a set of worker threads over one shared device. The transport creates a
 * receive and a transmit thread for the data pipes, plus one for each optional pipe the device
 * offers. Each thread starts in its constructor. Receive threads read blocks and signal the link,
 * which later collects them through TakeReceived. Transmit threads drain their queue when woken
 * and send usb_closing as they end. Close stops the threads in a fixed order and then drops the
 * transport's device reference.
 */
#include "devlink/WinUSBTransport.h"

#include "devlink/TavexBusForm.h"
#include "devlink/USBDeviceSearch.h"
#include "platform/MessageBox.h"

// ---------------------------------------------------------------------------
// Receive thread

TWinUSBRXEventHandler::TWinUSBRXEventHandler(TTavexBusComms& link, uint16_t pipeId,
                                             std::shared_ptr<platform::IUsbDevice> device)
    : TRXEventHandler(link, -1, QStringLiteral("TWinUSBRXEventHandler")), mPipeID(pipeId),
      mWinUSBHandle(std::move(device)) {
    // The thread starts only after the pipe id and device are set in the initialiser list.
    Start();
}

TWinUSBRXEventHandler::~TWinUSBRXEventHandler() {
    Close();
}

void TWinUSBRXEventHandler::run() {
    const auto terminated = [this] { return Terminated(); };
    while (!Terminated()) {
        // rx_buf belongs to this thread; SignalReceive copies it into the hand-over.
        int length = 0, code = 0;
        // The length is reset before each read, so a failed read signals nothing.
        rx_buf_len = 0;
        const TWinUSBReadEnd end = WinUSBReadBlock(*mWinUSBHandle, static_cast<uint8_t>(mPipeID), rx_buf,
                                                   BufferSize, length, terminated, code);
        // Termination ends the thread silently. A failure is posted once and also ends it, with no
        // retry.
        if (end == TWinUSBReadEnd::Terminated) break;
        if (end == TWinUSBReadEnd::Failed) {
            PostError(code);
            break;
        }
        rx_buf_len = static_cast<uint32_t>(length);
        SignalReceive(mPipeID);
    }
}

// ---------------------------------------------------------------------------
// Transmit thread

TWinUSBTXEventHandler::TWinUSBTXEventHandler(TTavexBusComms& link, uint16_t pipeId, uint16_t maxPacketSize,
                                             std::shared_ptr<platform::IUsbDevice> device)
    : TTXEventHandler(link, -1, QStringLiteral("TWinUSBTXEventHandler")), mPipeID(pipeId),
      mMaxPacketSize(maxPacketSize), mWinUSBHandle(std::move(device)) {
    Start();
}

TWinUSBTXEventHandler::~TWinUSBTXEventHandler() {
    Close();
}

void TWinUSBTXEventHandler::run() {
    const auto terminated = [this] { return Terminated(); };
    while (!Terminated()) {
        // Wakes on a new item or on Close, and Reset comes before the queue is drained so an item
        // queued afterwards sets the event again.
        TXEvent.Wait(-1); // Close sets it too
        TXEvent.Reset();
        TTXItem item;
        while (!Terminated() && PopItem(item)) {
            int code = 0;
            // A failed item is posted to the link, and the thread goes on with the next item.
            if (!WinUSBTransmitItem(*mWinUSBHandle, static_cast<uint8_t>(mPipeID), mMaxPacketSize, item,
                                    terminated, code))
                PostError(code);
        }
    }
    // Every transmit thread, data and command alike, sends usb_closing once as it ends.
    WinUSBSendClosing(*mWinUSBHandle);
}

// ---------------------------------------------------------------------------
// Transport

TWinUSBTransport::TWinUSBTransport(TTavexBusComms& link, const TWinUSBDevice& device)
    : TBusTransport(link), mDevice(device) {
    // Every thread gets a copy of the same device pointer, so the device stays open while any
    // thread holds it.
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
    // With no data thread, the item is dropped.
    if (mDataTX) mDataTX->Send(item);
}

int TWinUSBTransport::TXQueueLength() const {
    return mDataTX ? mDataTX->TXQueueLength() : 0;
}

void TWinUSBTransport::SendCommandPipe(const TTXItem& item) {
    if (mCommandTX) mCommandTX->Send(item);
}

bool TWinUSBTransport::TakeReceived(int pipeId, QByteArray& out) {
    // Only the data-in and notification-in pipes have receive threads; any other id returns false.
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
    // Between 2 and 4 while open, depending on the optional pipes; 0 after Close.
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
        // The result carries no transport and is marked reported, so the caller shows no second
        // error.
        r.AlreadyReported = true;
        return r;
    }
    if (!open.Device.Device) {
        r.Message = open.Message;
        r.ErrorCode = open.ErrorCode;
        return r;
    }
    // Creating the transport starts its threads at once.
    r.Transport = std::make_unique<TWinUSBTransport>(link, open.Device);
    return r;
}

TUSBDeviceList SearchPresentUSBDevices(const TCommsDeviceTypes& types) {
    TUSBDeviceList list;
    // The found devices are copied over in the order the search returned them.
    for (const TFoundUSBDevice& f : FindUSBDevices(types))
        list.append({f.Path, f.Type});
    return list;
}
