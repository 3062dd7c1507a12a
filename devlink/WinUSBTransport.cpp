// WinUSB transport and USB device search: not yet available on this build.
// The USB transport replaces both functions.
#include "devlink/TavexBusComms.h"

#include <cerrno>

TTransportOpenResult OpenWinUSBTransport(TTavexBusComms&, const QString& path, TCommsDeviceType) {
    TTransportOpenResult r;
    r.Message = QStringLiteral("Cannot open device ") + path;
    r.ErrorCode = ENODEV;
    return r;
}

TUSBDeviceList SearchPresentUSBDevices(const TCommsDeviceTypes&) {
    return {};
}
