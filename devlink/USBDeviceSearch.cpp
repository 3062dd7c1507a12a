/*
 * Locates attached devices of the requested types. Types that have a class GUID are matched
 * against the interfaces of enumerated USB devices. Types that have hardware-ID prefixes are
 * matched against the hardware IDs of USB serial ports. FindUSBDevices returns one entry per
 * match, holding a device path or port name and the type. GUID matches come first, grouped by type
 * in ascending code order, followed by serial-port matches in enumeration order.
 */
#include "devlink/USBDeviceSearch.h"

#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/UsbDevice.h"

const QStringList& USBHardwareIdPrefixes(TCommsDeviceType type) {
    // Unlisted types get this shared empty list, which makes them contribute no prefix and skip
    // the serial search.
    static const QStringList none;
    static const QStringList amp{QStringLiteral("USB\\VID_1781&PID_07DA"),
                                 QStringLiteral("USB\\VID_1781&PID_07DC")};
    static const QStringList pnb{QStringLiteral("USB\\VID_1781&PID_07DB")};
    static const QStringList dorodavAmp{QStringLiteral("USB\\VID_0746&PID_4700")};
    static const QStringList dorodavKey{QStringLiteral("USB\\VID_0746&PID_4737")};
    static const QStringList pncLegacy{QStringLiteral("USB\\VID_1781&PID_07DD")};
    static const QStringList v8{QStringLiteral("USB\\VID_1781&PID_07DE")};
    static const QStringList q9{QStringLiteral("USB\\VID_1781&PID_07E0")};
    switch (type) {
    case TavexAmp:
        return amp;
    case TavexPNB:
        return pnb;
    case DorodavAmp:
        return dorodavAmp;
    case DorodavKey:
        return dorodavKey;
    case TavexPNC_legacy:
        return pncLegacy;
    case VideoSwitch_V8:
        return v8;
    case Router_Q9:
        return q9;
    default:
        return none;
    }
}

QString USBInterfaceClassGuid(TCommsDeviceType type) {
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

TCommsDeviceType USBSerialTypeOfHardwareId(const QString& hardwareId, const TCommsDeviceTypes& types) {
    // 21 characters is the length of every prefix in the table. Uppercasing makes the comparison
    // case-insensitive on the enumerated side, since the prefixes are uppercase.
    const QString id = hardwareId.left(21).toUpper();
    // The first requested type in ascending code order whose prefix matches wins.
    for (TCommsDeviceType t : types.Members())
        for (const QString& prefix : USBHardwareIdPrefixes(t))
            if (id.startsWith(prefix)) return t;
    return NoCommsDevice;
}

QList<TFoundUSBDevice> FindUSBDevices(const TCommsDeviceTypes& types) {
    QList<TFoundUSBDevice> found;
    // An empty type set returns at once without enumerating anything.
    if (types.IsEmpty()) return found;

    bool anyWinUSB = false;
    for (TCommsDeviceType t : types.Members())
        if (!USBInterfaceClassGuid(t).isEmpty()) anyWinUSB = true;
    if (anyWinUSB) {
        QList<platform::UsbDeviceInfo> devices;
        int code = 0;
        // A failed enumeration is only logged; the serial search below still runs.
        if (!platform::ListUsbDevices(devices, code))
            platform::OutputDebugString(lcTavexLink(), QStringLiteral("Error enumerating USB devices: ") +
                                                           platform::UsbErrorText(code));
        for (TCommsDeviceType t : types.Members()) {
            const QString guid = USBInterfaceClassGuid(t);
            if (guid.isEmpty()) continue;
            for (const platform::UsbDeviceInfo& d : devices)
                if (d.interfaceGuids.contains(guid)) found.append({d.path, t});
        }
    }

    bool anySerial = false;
    for (TCommsDeviceType t : types.Members())
        if (!USBHardwareIdPrefixes(t).isEmpty()) anySerial = true;
    if (anySerial) {
        for (const platform::UsbSerialPort& port : platform::ListUsbSerialPorts()) {
            const TCommsDeviceType t = USBSerialTypeOfHardwareId(port.hardwareId, types);
            // Ports matching none of the requested types are skipped.
            if (t != NoCommsDevice) found.append({port.portName, t});
        }
    }
    return found;
}
