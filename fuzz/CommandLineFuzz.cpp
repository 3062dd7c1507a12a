// Received command-line text from a fuzzer, delivered to the link in pieces
// the input chooses: no crash, and the pending remainder stays bounded.
#include "FuzzSupport.h"
#include "devlink/TavexBusComms.h"

#include <cstdint>

namespace {
TTavexBusComms* gLink = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::InitQuiet(argc, argv);
    // No interface and no device kinds: nothing is opened, text is parsed as it comes.
    gLink = new TTavexBusComms(NoCommsInterface, TCommsDeviceTypes{}, QString(), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = static_cast<size_t>(data[0]) * 4 + 1;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        gLink->StreamDataReceived(
            QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
        if (gLink->mRawData.size() > MaxPendingLineBytes + static_cast<qsizetype>(step)) std::abort();
    }
    // The direct parser on the whole input as one text.
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int consumed = gLink->ProcessRawTavexCommandString(text);
    if (consumed < 0 || consumed > text.size()) std::abort();
    gLink->FlushRawData();
    return 0;
}
