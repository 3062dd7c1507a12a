#include "devlink/TavexBusComms.h"

#include <cerrno>

TTransportOpenResult OpenSerialTransport(TTavexBusComms&, const QString& path, TCommsDeviceType) {
    TTransportOpenResult r;
    r.Message = QStringLiteral("Cannot open port ") + path;
    r.ErrorCode = ENODEV;
    return r;
}
