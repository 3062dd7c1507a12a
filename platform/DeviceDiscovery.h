#pragma once
// Finding USB-serial ports and hearing about devices coming and going.
//
// USB-serial ports are listed from QSerialPortInfo with a hardware id made
// from their vendor and product ids ("USB\VID_1781&PID_07DB"). Tests add
// simulated ports (a pseudo-terminal path with a hardware id of their choice)
// and remove them again, as if a device were plugged in and pulled out.
//
// The user can name serial ports that stand for a USB-serial device (a plain
// RS-232 port, an adapter of another maker, a pseudo-terminal) in USB.conf,
// group [SerialPorts], one value per hardware id: the name is the id as
// VID:PID in hex ("1781:07DB"; Qt writes the colon as %3A), the value the
// port's path, or several paths separated by commas ("ttyS0" stands for
// "/dev/ttyS0"). Per user first, then machine-wide.
//
// DeviceMonitor turns USB arrivals and removals (libusb hot-plug, or a
// periodic rescan where hot-plug is missing) into its DeviceChanged signal on
// the GUI thread. After an arrival the signal comes once more a little later,
// because the tty node of a USB-serial device appears only after its driver
// has bound. The ports named in USB.conf are watched by the periodic rescan
// also where hot-plug is in use (nothing else tells of a pseudo-terminal):
// a named port that disappears is a removal, a port that appears (or appears
// anew at the same path) an arrival.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class QTimer;

namespace platform {

struct UsbSerialPort {
    QString portName;   // "ttyUSB0" (opens /dev/ttyUSB0) or a full path of a simulated port
    QString hardwareId; // "USB\VID_xxxx&PID_xxxx", or what a test gave
};

// "USB\VID_xxxx&PID_xxxx" with upper-case hex digits.
QString UsbHardwareId(uint16_t vid, uint16_t pid);

// USB-serial ports in enumeration order, then the ports named in USB.conf
// that exist, then simulated ones.
QList<UsbSerialPort> ListUsbSerialPorts();
// Every serial port by name (RS-232 and USB-serial), then the ports named in
// USB.conf that exist and are not listed yet, then simulated ones.
QStringList ListSerialPortNames();

// Registry key of the ports named by the user.
QString SerialPortTableKey();
// The hardware id a [SerialPorts] name stands for ("USB\VID_xxxx&PID_xxxx"),
// or an empty string when the name is neither "VVVV:PPPP" nor a hardware id.
QString ParseConfiguredHardwareId(const QString& name);
// The ports named in USB.conf as full paths, whether they exist or not: per
// user first, each scope's in the order of its ids. A path named for several
// ids is listed once for each of them; a path the user's file names is not
// taken from the machine-wide one. Names that are no hardware id go to
// `refused`.
QList<UsbSerialPort> ConfiguredSerialPorts(QStringList* refused = nullptr);

// Lines about ports named in USB.conf that were skipped: a path that does not
// exist, or a name that is no hardware id; and about a path named for several
// ids. Each is noted once (and written to the debug output), a missing path
// again after it has existed; DeviceMonitor::Note
// brings it to the GUI thread. DeviceNotes() returns every note so far.
QStringList DeviceNotes();
void ClearDeviceNotes();
// A line for the device log under `key` (any text naming what it is about),
// noted once until ForgetDeviceNote(key).
void NoteDeviceOnce(const QString& key, const QString& line);
void ForgetDeviceNote(const QString& key);

// What tells one appearance of a device node at `path` from the next (a
// pseudo-terminal made again under the same name): empty when there is none.
QString DeviceNodeIdentity(const QString& path);

// Tests: lists `path` as a USB-serial port with `hardwareId` (replacing an
// entry of the same path) and reports an arrival; removal reports a removal.
// An empty hardware id stands for a plain serial port.
void AddSimulatedSerialDevice(const QString& path, const QString& hardwareId);
void RemoveSimulatedSerialDevice(const QString& path);
void RemoveAllSimulatedSerialDevices();
// Tests: hide the machine's real ports so only simulated ones are listed
// (by both listings above).
void SetRealSerialPortsHidden(bool hidden);
bool RealSerialPortsHidden();
// Tests: the simulated ports now listed.
QList<UsbSerialPort> SimulatedSerialDevices();

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    // The monitor of the process, created on first use (call it first on the GUI thread).
    static DeviceMonitor* Instance();

    // Any thread: a device arrived or left. Without a monitor nothing happens.
    static void NotifyArrival();
    static void NotifyRemoval();
    // Any thread: a line for the device log.
    static void NotifyNote(const QString& line);

    // Delay of the second signal after an arrival (default 1000 ms).
    void SetRecheckDelayMs(int ms) { mRecheckDelayMs = ms; }
    int RecheckDelayMs() const { return mRecheckDelayMs; }
    // True when libusb hot-plug is in use, false when the monitor rescans
    // (the ports named in USB.conf are rescanned in either case).
    bool UsesHotplug() const { return mHotplug; }

signals:
    void DeviceChanged();
    // A line for the device log (see DeviceNotes).
    void Note(const QString& line);

private:
    explicit DeviceMonitor(QObject* parent);
    ~DeviceMonitor() override;
    void Arrived();
    void Removed();
    void Rescan();
    QStringList Snapshot() const;

    bool mHotplug = false;
    int mRecheckDelayMs = 1000;
    QTimer* mRescanTimer = nullptr;
    QStringList mLastSnapshot;
};

} // namespace platform
