#pragma once
// USB devices driven through bulk pipes and vendor control requests.
//
// IUsbBackend lists the attached devices and opens one; IUsbDevice is an open
// device with its first interface claimed. The real backend is libusb-1.0
// (LibUsbBackend.cpp); tests install a simulated bus through SetUsbBackend;
// TAVEX_USB_SOCKET puts simulated devices of another process in libusb's
// place (UsbSocketBackend.h).
// Above the raw transfers sit the pipe rules the device link relies on: a
// stalled pipe is cleared and the data flow goes on, and a write whose length
// is a multiple of the packet size is closed by a zero-length packet.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class UsbStatus {
    Ok,       // the transfer completed
    Timeout,  // the time-out passed; `transferred` tells what moved before it
    Stall,    // the endpoint is halted
    NoDevice, // the device has gone
    Error,    // any other failure; `errorCode` says which
};

struct UsbResult {
    UsbStatus status = UsbStatus::Ok;
    int transferred = 0;
    int errorCode = 0; // errno value (ETIMEDOUT, EPIPE, ENODEV, EIO, ...); 0 on success
    bool ok() const { return status == UsbStatus::Ok; }
};

enum UsbEndpointType : uint8_t { UsbControl = 0, UsbIsochronous = 1, UsbBulk = 2, UsbInterrupt = 3 };

struct UsbEndpoint {
    uint8_t address = 0; // bit 7 set: IN (device to host)
    UsbEndpointType type = UsbBulk;
    uint16_t maxPacketSize = 64;
    bool isIn() const { return (address & 0x80) != 0; }
};

// One attached device as the bus lists it. `path` identifies the device by its
// place on the bus ("usb:<bus>-<port>.<port>..."), so it survives re-enumeration.
struct UsbDeviceId {
    QString path;
    uint16_t vid = 0;
    uint16_t pid = 0;
};

// An open device with its first interface (alternate setting 0) claimed.
// Transfers may run on several threads at once, one pipe per thread.
class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;
    // Endpoints of the claimed interface; false when they cannot be read.
    virtual bool QueryEndpoints(QList<UsbEndpoint>& endpoints, int& errorCode) = 0;
    virtual UsbResult BulkRead(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) = 0;
    virtual UsbResult BulkWrite(uint8_t endpoint, const char* data, int length, unsigned timeoutMs) = 0;
    // Control transfer on the default pipe; bit 7 of requestType gives the direction.
    virtual UsbResult ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                      char* data, uint16_t length, unsigned timeoutMs) = 0;
    virtual UsbResult ClearHalt(uint8_t endpoint) = 0;
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    // False when the USB subsystem cannot be used at all (no bus on this machine).
    virtual bool Available(QString* reason = nullptr) = 0;
    // The attached devices in the bus's enumeration order; false when the list
    // cannot be made (errorCode set).
    virtual bool ListDevices(QList<UsbDeviceId>& devices, int& errorCode) = 0;
    // Opens the device at `path` for descriptor queries only (no interface claimed).
    virtual std::unique_ptr<IUsbDevice> OpenForQuery(const QString& path, int& errorCode) = 0;
    // Opens the device at `path` and claims its first interface. `stage` tells
    // which step failed: 1 = the device did not open, 2 = the interface was not claimed.
    virtual std::unique_ptr<IUsbDevice> Open(const QString& path, int& stage, int& errorCode) = 0;
};

// The backend in use: libusb unless a test installed another or
// TAVEX_USB_SOCKET names a socket. SetUsbBackend returns the previous one;
// nullptr restores the default. The caller keeps ownership.
IUsbBackend& UsbBackend();
IUsbBackend* SetUsbBackend(IUsbBackend* backend);

// The libusb backend (one context for the process, created on first use).
IUsbBackend& LibUsbBackend();

// ---- Pipe rules ---------------------------------------------------------

// Reads once with `timeoutMs` (keep it short so the caller can check for
// termination). A stalled pipe is cleared and reported as a time-out with the
// bytes already moved, so the caller simply reads again.
UsbResult ReadPipe(IUsbDevice& device, uint8_t endpoint, char* buffer, int length, unsigned timeoutMs);

// Writes `length` bytes in steps of at most `stepMs` until all moved, `limitMs`
// passed, `stop` says so, or a failure. A stall is cleared and ends the write
// with what moved. After a complete write whose length is a multiple of
// `maxPacketSize`, a zero-length packet closes the transfer.
UsbResult WritePipe(IUsbDevice& device, uint8_t endpoint, const char* data, int length,
                    uint16_t maxPacketSize, unsigned limitMs, const std::function<bool()>& stop = {},
                    unsigned stepMs = 100);

// Vendor request to the device, host to device (request type 0x40) with at
// most 8 data bytes (further bytes are not sent).
UsbResult VendorRequestOut(IUsbDevice& device, uint8_t request, uint16_t value, uint16_t index,
                           const QByteArray& data, unsigned timeoutMs = 5000);

// errno value of a failed open or transfer for the "system message" of errors.
QString UsbErrorText(int errorCode);

// ---- Interface GUIDs from Microsoft OS descriptors ---------------------

// Platform capability UUID of Microsoft OS 2.0 descriptors, as its 16 bytes appear in a BOS descriptor.
QByteArray MsOs20PlatformUuidBytes();

struct MsOs20Info {
    uint8_t vendorCode = 0;
    uint16_t totalLength = 0;
};

// Finds the Microsoft OS 2.0 platform capability in a BOS descriptor.
bool ParseBosForMsOs20(const QByteArray& bos, MsOs20Info& info);

// DeviceInterfaceGUID / DeviceInterfaceGUIDs values of a Microsoft OS 2.0
// descriptor set, normalised to upper case with braces.
QStringList ParseMsOs20DescriptorSet(const QByteArray& set);

// The same from a Microsoft OS 1.0 extended properties descriptor.
QStringList ParseMsOs10ExtendedProperties(const QByteArray& descriptor);

// Vendor code of a Microsoft OS 1.0 string descriptor (index 0xEE, "MSFT100").
bool ParseMsOsStringDescriptor(const QByteArray& descriptor, uint8_t& vendorCode);

// Reads the interface GUIDs a device announces (2.0 first, then 1.0).
QStringList ReadInterfaceGuids(IUsbDevice& device);

// "{xxxxxxxx-...}" in upper case; an empty string when `text` is no GUID.
QString NormaliseGuid(const QString& text);

// ---- Device list ---------------------------------------------------------

struct UsbDeviceInfo {
    QString path;
    uint16_t vid = 0;
    uint16_t pid = 0;
    QStringList interfaceGuids; // announced by the device, else from the settings table
};

// Lists the attached devices with their interface GUIDs. Devices that
// announce none are looked up in the settings table: values named "VVVV:PPPP"
// (hex) holding a GUID under "\SOFTWARE\Tavex\USB\InterfaceGUIDs", per user
// first, then machine-wide. Announced GUIDs are cached per path and ids.
// Returns false when the bus cannot be listed (errorCode set); an unusable
// USB subsystem lists nothing and returns true.
bool ListUsbDevices(QList<UsbDeviceInfo>& devices, int& errorCode);

// Forgets the cached GUIDs (tests; a device that changed its descriptors).
void ClearUsbGuidCache();

// Registry key of the VID:PID table.
QString UsbGuidTableKey();

} // namespace platform
