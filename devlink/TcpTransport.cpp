#include "devlink/TavexBusComms.h"

#include <cerrno>

TTransportOpenResult OpenTcpTransport(TTavexBusComms&, const QString& path, TCommsDeviceType) {
    TTransportOpenResult r;
    r.Message = QStringLiteral("Cannot connect to ") + path;
    r.ErrorCode = ENOTCONN;
    return r;
}
