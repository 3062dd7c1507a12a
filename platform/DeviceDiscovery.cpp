/*
 * Finds the USB serial ports a program can open, from three sources: the machine's serial ports,
 * ports named in the USB.conf serial-port table, and simulated devices. It also watches for
 * changes. DeviceMonitor is one object parented to the application, and hot-plug callbacks, the
 * simulated-device socket and a rescan timer all reach it through static Notify functions that
 * queue onto its thread, where it emits DeviceChanged. Problems found while reading the table
 * become notes, each logged once per key until ForgetNote clears it, and forwarded as Note
 * signals. The global lists each have their own mutex.
 */
#include "platform/DeviceDiscovery.h"

#include "platform/DebugOutput.h"
#include "platform/LibUsbBackend.h"
#include "platform/Settings.h"
#include "platform/UsbDevice.h"
#include "platform/UsbSocketBackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>

namespace platform {
namespace {

std::mutex gSimMutex;
QList<UsbSerialPort> gSimulated;
// Hides real ports only; configured and simulated ports are still listed.
std::atomic<bool> gRealHidden{false};

std::mutex gMonitorMutex;
QPointer<DeviceMonitor> gMonitor;

constexpr int kRescanIntervalMs = 2000;

std::mutex gNotesMutex;
QStringList gNotes;
QSet<QString> gNotedPaths; // paths skipped and noted, until they exist again

void AddNote(const QString& path, const QString& line) {
    {
        std::lock_guard lock(gNotesMutex);
        // A key that was already noted stays silent until ForgetNote removes it, so a missing path
        // is reported once rather than on every rescan.
        if (gNotedPaths.contains(path)) return;
        gNotedPaths.insert(path);
        gNotes.append(line);
    }
    OutputDebugString(line);
    DeviceMonitor::NotifyNote(line);
}

void ForgetNote(const QString& path) {
    std::lock_guard lock(gNotesMutex);
    gNotedPaths.remove(path);
}

// "1781:07DB" for "USB\VID_1781&PID_07DB", as USB.conf names it.
QString ConfiguredName(const QString& hardwareId) {
    // "USB\VID_" takes eight characters and "&PID_" five more, so the vendor id starts at index 8
    // and the product id at index 17.
    return hardwareId.mid(8, 4) + QLatin1Char(':') + hardwareId.mid(17, 4);
}

// The configured ports that can be used now; notes the others, and a path
// named for several ids (it is listed for each).
QList<UsbSerialPort> PresentConfiguredPorts() {
    QList<UsbSerialPort> present;
    QStringList refused;
    const QList<UsbSerialPort> configured = ConfiguredSerialPorts(&refused);
    QStringList paths;
    QHash<QString, QStringList> idsOfPath;
    for (const UsbSerialPort& p : configured) {
        // paths keeps first-seen order, so the notes come out in table order.
        if (!idsOfPath.contains(p.portName)) paths.append(p.portName);
        idsOfPath[p.portName].append(ConfiguredName(p.hardwareId));
    }
    for (const QString& path : paths) {
        const QStringList& ids = idsOfPath[path];
        // Only paths listed for two or more ids are noted; the "shared:" prefix keeps this note
        // apart from the same path's missing-file note.
        if (ids.size() < 2) continue;
        AddNote(QStringLiteral("shared:") + path,
                QStringLiteral("USB.conf [SerialPorts]: %1 is named %2: it is listed for each of %3")
                    .arg(path, ids.size() == 2 ? QStringLiteral("twice") : QStringLiteral("%1 times").arg(ids.size()),
                         ids.join(QLatin1String(", "))));
    }
    for (const UsbSerialPort& p : configured) {
        if (!QFileInfo::exists(p.portName)) {
            AddNote(p.portName,
                    QStringLiteral("USB.conf [SerialPorts]: %1 is skipped: it does not exist").arg(p.portName));
            continue;
        }
        // A path that exists again is noted again the next time it disappears.
        ForgetNote(p.portName);
        present.append(p);
    }
    // The "name:" prefix keeps these keys from clashing with path keys.
    for (const QString& name : refused)
        AddNote(QStringLiteral("name:") + name,
                QStringLiteral("USB.conf [SerialPorts]: %1 is skipped: it is no hardware id").arg(name));
    return present;
}

} // namespace

QString SerialPortTableKey() {
    return QStringLiteral("\\SOFTWARE\\Tavex\\USB\\SerialPorts");
}

QString ParseConfiguredHardwareId(const QString& name) {
    // Accepts "vid:pid" with one to four hex digits each; for example, "1:7db" becomes
    // USB\VID_0001&PID_07DB.
    static const QRegularExpression pair(QStringLiteral("^\\s*([0-9A-Fa-f]{1,4})\\s*:\\s*([0-9A-Fa-f]{1,4})\\s*$"));
    static const QRegularExpression id(
        QStringLiteral("^\\s*USB\\\\VID_([0-9A-Fa-f]{4})&PID_([0-9A-Fa-f]{4})"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = pair.match(name);
    // The hardware-id form is matched at the start only, so text after the PID is allowed.
    if (!m.hasMatch()) m = id.match(name);
    if (!m.hasMatch()) return {};
    return UsbHardwareId(uint16_t(m.captured(1).toUInt(nullptr, 16)), uint16_t(m.captured(2).toUInt(nullptr, 16)));
}

QList<UsbSerialPort> ConfiguredSerialPorts(QStringList* refused) {
    QList<UsbSerialPort> ports;
    QSet<QString> seen; // paths of the scopes read before
    // The current user's table is read first, and a path it names is skipped in the machine table,
    // so the user's entry wins.
    for (RegistryScope scope : {RegistryScope::CurrentUser, RegistryScope::LocalMachine}) {
        QSet<QString> named; // this scope's paths
        TRegistryKey key(scope, SerialPortTableKey());
        for (const QString& name : key.ValueNames()) {
            const QString id = ParseConfiguredHardwareId(name);
            if (id.isEmpty()) {
                if (refused && !refused->contains(name)) refused->append(name);
                continue;
            }
            // Several paths are a list (commas); Qt reads such a value as one.
            QStringList paths;
            for (const QString& item : key.Read(name).toStringList())
                paths.append(item.split(QLatin1Char(','), Qt::SkipEmptyParts));
            for (QString path : paths) {
                path = path.trimmed();
                if (path.isEmpty()) continue;
                // A bare name such as ttyUSB0 becomes /dev/ttyUSB0.
                if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1String("/dev/"));
                // A path named for several ids stands for each of them, so
                // every program finds there the device it looks for.
                if (seen.contains(path)) continue;
                const UsbSerialPort port{path, id};
                // Within one scope, the same path and id given twice are kept once, while the same
                // path with another id is added again.
                if (std::any_of(ports.cbegin(), ports.cend(), [&](const UsbSerialPort& p) {
                        return p.portName == path && p.hardwareId == id;
                    }))
                    continue;
                named.insert(path);
                ports.append(port);
            }
        }
        // Merged only after the scope ends, so that within the scope its paths stay open to
        // further ids.
        seen.unite(named);
    }
    return ports;
}

void NoteDeviceOnce(const QString& key, const QString& line) {
    AddNote(key, line);
}

void ForgetDeviceNote(const QString& key) {
    ForgetNote(key);
}

QString DeviceNodeIdentity(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return {};
    // Device number, inode and change time differ when a node is made again under the same name,
    // so the string changes; it is empty when stat fails.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(qulonglong(st.st_rdev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_ctim.tv_sec))
        .arg(qlonglong(st.st_ctim.tv_nsec));
}

QStringList DeviceNotes() {
    std::lock_guard lock(gNotesMutex);
    return gNotes;
}

void ClearDeviceNotes() {
    std::lock_guard lock(gNotesMutex);
    gNotes.clear();
    gNotedPaths.clear();
}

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
            // Ports without USB vendor and product ids are left out.
            if (!info.hasVendorIdentifier() || !info.hasProductIdentifier()) continue;
            ports.append({info.portName(), UsbHardwareId(info.vendorIdentifier(), info.productIdentifier())});
        }
    }
    // A port named in USB.conf stands for the id given there, also when the
    // machine lists it with ids of its own.
    const QList<UsbSerialPort> configured = PresentConfiguredPorts();
    for (const UsbSerialPort& c : configured)
        ports.removeIf([&](const UsbSerialPort& p) { return QStringLiteral("/dev/") + p.portName == c.portName; });
    ports.append(configured);
    std::lock_guard lock(gSimMutex);
    ports.append(gSimulated);
    return ports;
}

QStringList ListSerialPortNames() {
    QStringList names;
    if (!gRealHidden)
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names.append(info.portName());
    for (const UsbSerialPort& p : PresentConfiguredPorts())
        if (!names.contains(p.portName) && !(p.portName.startsWith(QLatin1String("/dev/")) &&
                                             names.contains(p.portName.mid(5))))
            names.append(p.portName);
    std::lock_guard lock(gSimMutex);
    for (const UsbSerialPort& p : gSimulated)
        names.append(p.portName);
    return names;
}

void AddSimulatedSerialDevice(const QString& path, const QString& hardwareId) {
    {
        std::lock_guard lock(gSimMutex);
        // Adding a path that is already listed replaces its id.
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
    // Only an actual removal is signalled.
    if (removed) DeviceMonitor::NotifyRemoval();
}

void RemoveAllSimulatedSerialDevices() {
    std::lock_guard lock(gSimMutex);
    // Unlike RemoveSimulatedSerialDevice, this sends no removal notification.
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
        // Without an application object there is no monitor, and callers get null.
        if (!app) return nullptr;
        // Parented to the application, so it is deleted with it; the QPointer then reads null and
        // the Notify functions do nothing.
        gMonitor = new DeviceMonitor(app);
    }
    return gMonitor;
}

DeviceMonitor::DeviceMonitor(QObject* parent) : QObject(parent) {
    // The callback can run outside the GUI thread, so it only calls the static Notify functions,
    // which queue the work.
    mHotplug = libusb_detail::StartHotplug([](bool arrived) {
        if (arrived)
            NotifyArrival();
        else
            NotifyRemoval();
    });
    // Simulated devices of another process come and go through their socket.
    if (SocketUsbBackend* simulated = NamedSocketUsbBackend())
        simulated->StartWatch([](bool arrived) {
            if (arrived)
                NotifyArrival();
            else
                NotifyRemoval();
        });
    // Without hot-plug everything is rescanned; with it, the named ports.
    mLastSnapshot = Snapshot();
    mRescanTimer = new QTimer(this);
    mRescanTimer->setInterval(kRescanIntervalMs);
    connect(mRescanTimer, &QTimer::timeout, this, &DeviceMonitor::Rescan);
    mRescanTimer->start();
}

DeviceMonitor::~DeviceMonitor() {
    // Stops the callbacks that would otherwise keep queueing calls to this object.
    if (SocketUsbBackend* simulated = NamedSocketUsbBackend()) simulated->StopWatch();
    if (mHotplug) libusb_detail::StopHotplug();
}

void DeviceMonitor::NotifyArrival() {
    std::lock_guard lock(gMonitorMutex);
    // Holding the lock keeps gMonitor from changing while the call is queued; the queued call then
    // runs on the monitor's thread.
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

void DeviceMonitor::NotifyNote(const QString& line) {
    std::lock_guard lock(gMonitorMutex);
    if (gMonitor)
        QMetaObject::invokeMethod(
            gMonitor.data(), [m = gMonitor.data(), line] { emit m->Note(line); }, Qt::QueuedConnection);
}

void DeviceMonitor::Arrived() {
    emit DeviceChanged();
    // A second DeviceChanged follows after mRecheckDelayMs, so listeners enumerate once more
    // later.
    QTimer::singleShot(mRecheckDelayMs, this, [this] { emit DeviceChanged(); });
}

void DeviceMonitor::Removed() {
    emit DeviceChanged();
}

QStringList DeviceMonitor::Snapshot() const {
    QStringList items;
    // With hot-plug running, the libusb devices and system serial ports are left out of the
    // snapshot; the named ports are always taken.
    if (!mHotplug) {
        QList<UsbDeviceId> ids;
        int code = 0;
        IUsbBackend& usb = LibUsbBackend();
        if (usb.Available() && usb.ListDevices(ids, code))
            for (const UsbDeviceId& id : ids)
                items.append(QStringLiteral("%1 %2:%3").arg(id.path).arg(id.vid).arg(id.pid));
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            items.append(info.systemLocation());
    }
    // A named port made again under its name is a new device.
    for (const UsbSerialPort& p : PresentConfiguredPorts())
        items.append(p.portName + QLatin1Char(' ') + DeviceNodeIdentity(p.portName));
    // Sorted and deduplicated, so two snapshots compare equal whatever the enumeration order.
    items.removeDuplicates();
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
