#include "platform/DeviceDiscovery.h"

#include "platform/LibUsbBackend.h"
#include "platform/UsbDevice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex gSimMutex;
QList<UsbSerialPort> gSimulated;
std::atomic<bool> gRealHidden{false};

std::mutex gMonitorMutex;
QPointer<DeviceMonitor> gMonitor;

constexpr int kRescanIntervalMs = 2000;

} // namespace

QString UsbHardwareId(uint16_t vid, uint16_t pid) {
    return QStringLiteral("USB\\VID_%1&PID_%2")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QList<UsbSerialPort> ListUsbSerialPorts() {
    QList<UsbSerialPort> ports;
    if (!gRealHidden) {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            if (!info.hasVendorIdentifier() || !info.hasProductIdentifier()) continue;
            ports.append({info.portName(), UsbHardwareId(info.vendorIdentifier(), info.productIdentifier())});
        }
    }
    std::lock_guard lock(gSimMutex);
    ports.append(gSimulated);
    return ports;
}

QStringList ListSerialPortNames() {
    QStringList names;
    if (!gRealHidden)
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names.append(info.portName());
    std::lock_guard lock(gSimMutex);
    for (const UsbSerialPort& p : gSimulated)
        names.append(p.portName);
    return names;
}

void AddSimulatedSerialDevice(const QString& path, const QString& hardwareId) {
    {
        std::lock_guard lock(gSimMutex);
        gSimulated.removeIf([&](const UsbSerialPort& p) { return p.portName == path; });
        gSimulated.append({path, hardwareId});
    }
    DeviceMonitor::NotifyArrival();
}

void RemoveSimulatedSerialDevice(const QString& path) {
    qsizetype removed = 0;
    {
        std::lock_guard lock(gSimMutex);
        removed = gSimulated.removeIf([&](const UsbSerialPort& p) { return p.portName == path; });
    }
    if (removed) DeviceMonitor::NotifyRemoval();
}

void RemoveAllSimulatedSerialDevices() {
    std::lock_guard lock(gSimMutex);
    gSimulated.clear();
}

void SetRealSerialPortsHidden(bool hidden) {
    gRealHidden = hidden;
}

bool RealSerialPortsHidden() {
    return gRealHidden;
}

QList<UsbSerialPort> SimulatedSerialDevices() {
    std::lock_guard lock(gSimMutex);
    return gSimulated;
}

DeviceMonitor* DeviceMonitor::Instance() {
    std::lock_guard lock(gMonitorMutex);
    if (!gMonitor) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        gMonitor = new DeviceMonitor(app);
    }
    return gMonitor;
}

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    mHotplug = libusb_detail::StartHotplug([](bool arrived) {
        if (arrived)
            NotifyArrival();
        else
            NotifyRemoval();
    });
    if (!mHotplug) {
        mLastSnapshot = Snapshot();
        mRescanTimer = new QTimer(this);
        mRescanTimer->setInterval(kRescanIntervalMs);
        connect(mRescanTimer, &QTimer::timeout, this, &DeviceMonitor::Rescan);
        mRescanTimer->start();
    }
}

DeviceMonitor::~DeviceMonitor() {
    if (mHotplug) libusb_detail::StopHotplug();
}

void DeviceMonitor::NotifyArrival() {
    std::lock_guard lock(gMonitorMutex);
    if (gMonitor)
        QMetaObject::invokeMethod(
            gMonitor.data(), [m = gMonitor.data()] { m->Arrived(); }, Qt::QueuedConnection);
}

void DeviceMonitor::NotifyRemoval() {
    std::lock_guard lock(gMonitorMutex);
    if (gMonitor)
        QMetaObject::invokeMethod(
            gMonitor.data(), [m = gMonitor.data()] { m->Removed(); }, Qt::QueuedConnection);
}

void DeviceMonitor::Arrived() {
    emit DeviceChanged();
    QTimer::singleShot(mRecheckDelayMs, this, [this] { emit DeviceChanged(); });
}

void DeviceMonitor::Removed() {
    emit DeviceChanged();
}

QStringList DeviceMonitor::Snapshot() const {
    QStringList items;
    QList<UsbDeviceId> ids;
    int code = 0;
    IUsbBackend& usb = LibUsbBackend();
    if (usb.Available() && usb.ListDevices(ids, code))
        for (const UsbDeviceId& id : ids)
            items.append(QStringLiteral("%1 %2:%3").arg(id.path).arg(id.vid).arg(id.pid));
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        items.append(info.systemLocation());
    items.sort();
    return items;
}

void DeviceMonitor::Rescan() {
    const QStringList now = Snapshot();
    if (now == mLastSnapshot) return;
    bool arrived = false;
    for (const QString& s : now)
        if (!mLastSnapshot.contains(s)) arrived = true;
    mLastSnapshot = now;
    if (arrived)
        Arrived();
    else
        Removed();
}

} // namespace platform
