// Descriptor bytes a device returns, as the interface-GUID reader parses them.
#include "platform/UsbDevice.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::MsOs20Info info;
    if (platform::ParseBosForMsOs20(bytes, info) && info.totalLength < 10) std::abort();
    for (const QString& g : platform::ParseMsOs20DescriptorSet(bytes))
        if (g.size() != 38) std::abort();
    for (const QString& g : platform::ParseMsOs10ExtendedProperties(bytes))
        if (g.size() != 38) std::abort();
    uint8_t code = 0;
    platform::ParseMsOsStringDescriptor(bytes, code);
    return 0;
}
