#pragma once
// Finding the attached USB devices of the kinds a link accepts.
//
// WinUSB devices are recognised by the interface GUID they announce (or the
// settings table of the USB layer), USB-serial devices by their hardware id
// ("USB\VID_xxxx&PID_xxxx", compared upper-cased on its first 21 characters).
// Result order: WinUSB devices grouped by ascending kind, each group in the
// bus's enumeration order, then USB-serial ports in enumeration order.
#include "devlink/TavexGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TFoundUSBDevice {
    QString Path; // WinUSB device path, or the port name of a USB-serial device
    TCommsDeviceType Type = NoCommsDevice;
};

// Hardware-id prefixes of the USB-serial kinds (empty for the others).
const QStringList& USBHardwareIdPrefixes(TCommsDeviceType type);
// Device-interface class GUID of the WinUSB kinds ("{...}", upper case; empty for the others).
QString USBInterfaceClassGuid(TCommsDeviceType type);
// The kind a hardware id belongs to among `types` (ascending), or NoCommsDevice.
TCommsDeviceType USBSerialTypeOfHardwareId(const QString& hardwareId, const TCommsDeviceTypes& types);

// Lists the present devices of `types`. A bus that cannot be listed is traced
// to the debug output and contributes nothing.
QList<TFoundUSBDevice> FindUSBDevices(const TCommsDeviceTypes& types);
