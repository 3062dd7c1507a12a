// Data-pipe replies of USB object transfers from a fuzzer, decoded by the
// transfer client's reply decoder in the transfer status and in reads the
// input chooses: no crash, the decoder only ever removes bytes, and the link's
// transfer state stays consistent (a user is registered exactly while a
// transfer runs; a finished transfer leaves the bytes to others).
#include "devlink/TavexBusComms.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/DebugOutput.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStatusCount = ImageDownloadNext + 1;

// Takes records of up to seven bytes; a record starting with 0 ends the transfer.
class FuzzUser : public TIUSBCommandUser {
public:
    void USBCommandProgress(TTavexBusComms*, int position) override {
        if (position < 0 || position > 255) std::abort();
    }
    void USBCommandStatusChanged(TTavexBusComms*, TUSBCommandStatus, TUSBCommandStatus) override {}
    bool USBCommandData(TTavexBusComms* link, QByteArray& data) override {
        while (!data.isEmpty() && link->USBCommandStatus() != NoUSBCommand) {
            const bool last = data[0] == 0;
            data.remove(0, std::min<qsizetype>(7, data.size()));
            if (last) link->SetUSBCommandStatus(NoUSBCommand, nullptr);
        }
        return !(link->USBCommandStatus() == NoUSBCommand && !data.isEmpty());
    }
};

class FuzzSink : public usbxfer::TUSBReplySink {
public:
    void FirmwareVersionReceived(uint8_t, uint8_t) override {}
    void ShowTransferError(const QString& text) override {
        if (text.isEmpty()) std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetDebugSink([](const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A link without a device: the decoder only needs its transfer state.
    static TTavexBusComms* link =
        new TTavexBusComms(NoCommsInterface, TCommsDeviceTypes{}, QString(), nullptr);
    FuzzSink sink;
    usbxfer::TUSBReplyDecoder decoder(sink);
    auto user = std::make_shared<FuzzUser>();
    link->SetUSBCommandStatus(NoUSBCommand, nullptr);
    link->SetUSBCommandResult(USBCommand_Success);
    // First byte: the status; second: the read size (1..256 bytes).
    link->SetUSBCommandStatus(static_cast<TUSBCommandStatus>(data[0] % kStatusCount), user);
    const size_t step = static_cast<size_t>(data[1]) + 1;
    QByteArray pending;
    for (size_t at = 2; at < size; at += step) {
        pending.append(reinterpret_cast<const char*>(data + at),
                       static_cast<qsizetype>(std::min(step, size - at)));
        const qsizetype before = pending.size();
        const bool taken = decoder.ProcessRawData(*link, pending);
        if (pending.size() > before) std::abort();
        if (!taken && link->USBCommandStatus() != NoUSBCommand) std::abort();
        if ((link->USBCommandUser() != nullptr) != (link->USBCommandStatus() != NoUSBCommand)) std::abort();
        if (link->USBCommandResult() > USBCommand_Cancel) std::abort();
        if (!taken) pending.clear(); // the link offers the bytes to others, then drops them
    }
    link->SetUSBCommandStatus(NoUSBCommand, nullptr);
    return 0;
}
