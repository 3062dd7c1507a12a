#pragma once
// The product line's USB identities for simulated devices: the vendor and
// product ids of the USB-serial devices and the interface GUIDs that the
// WinUSB devices announce.
#include "devlink/TavexGlobal.h"
#include "platform/DeviceDiscovery.h"
#include "tests/peers/SimUsbDevice.h"

#include <memory>
#include <utility>

namespace peers {

inline std::pair<uint16_t, uint16_t> UsbSerialIds(TCommsDeviceType type) {
    switch (type) {
    case TavexAmp:
        return {0x1781, 0x07DA};
    case TavexPNB:
        return {0x1781, 0x07DB};
    case DorodavAmp:
        return {0x0746, 0x4700};
    case DorodavKey:
        return {0x0746, 0x4737};
    case TavexPNC_legacy:
        return {0x1781, 0x07DD};
    case VideoSwitch_V8:
        return {0x1781, 0x07DE};
    case Router_Q9:
        return {0x1781, 0x07E0};
    default:
        return {0, 0};
    }
}

inline QString WinUsbInterfaceGuid(TCommsDeviceType type) {
    switch (type) {
    case TavexPNC:
        return QStringLiteral("{F3F2B8DB-98D6-4EBF-B2CF-521BCD980C5C}");
    case TavexAmp_620MV:
        return QStringLiteral("{A029F815-1415-425A-8362-A1651464C4E1}");
    case TavexPND:
        return QStringLiteral("{ABA7D289-5497-46C9-8452-DA47F96D471E}");
    case TavexAmp_310M:
        return QStringLiteral("{C9D99810-D54D-4506-A7C4-A7BE4B8DB164}");
    case VantageAmp_740M_DA:
        return QStringLiteral("{4ADEB158-E69D-4B67-83CA-0F9AB11B3A73}");
    default:
        return {};
    }
}

// Lists `path` (for example a pseudo-terminal) as the USB-serial port of a device of `type`.
inline void PlugUsbSerial(const QString& path, TCommsDeviceType type) {
    const auto ids = UsbSerialIds(type);
    platform::AddSimulatedSerialDevice(path, platform::UsbHardwareId(ids.first, ids.second));
}

inline void UnplugUsbSerial(const QString& path) {
    platform::RemoveSimulatedSerialDevice(path);
}

// A WinUSB device of `type`, with or without the notification and command pipes.
inline std::shared_ptr<SimUsbDevice> MakeWinUsbDevice(TCommsDeviceType type,
                                                      bool withNotifyAndCommand = true) {
    return std::make_shared<SimUsbDevice>(0x1781, 0x0900 + type, WinUsbInterfaceGuid(type),
                                          SimUsbDevice::StandardEndpoints(withNotifyAndCommand));
}

} // namespace peers
