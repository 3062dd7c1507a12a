#include "devlink/SerialTransport.h"

#include "platform/DeviceDiscovery.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

QString SerialDevicePath(const QString& port) {
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

QStringList GetComPorts() {
    QStringList ports = platform::ListSerialPortNames();
    ports.sort();
    return ports;
}

namespace {

// A pseudo-terminal's far side (Unix 98 or BSD style): the kernel keeps its
// exclusive mark for as long as the near side stays open, whoever closed it.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;
}

// Some process holds a lock on the node at `node` (/proc/locks lists every
// lock of the system by the file's device and inode: "maj:min:inode", the
// numbers of the device in hexadecimal).
bool LockHeldOn(const QByteArray& node) {
    struct stat st {};
    if (::stat(node.constData(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.contains("->")) continue; // a process waiting for a lock holds none
        for (const QByteArray& field : line.simplified().split(' ')) {
            const QList<QByteArray> parts = field.split(':');
            if (parts.size() != 3) continue;
            bool ok1 = false, ok2 = false, ok3 = false;
            const uint maj = parts[0].toUInt(&ok1, 16);
            const uint min = parts[1].toUInt(&ok2, 16);
            const qulonglong ino = parts[2].toULongLong(&ok3, 10);
            if (ok1 && ok2 && ok3 && maj == major(st.st_dev) && min == minor(st.st_dev) && ino == st.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace

TSerialTransport::TSerialTransport(TTavexBusComms& link, int fd, bool exclusive, const QString& lossPath)
    : TBusTransport(link), mFd(fd), mExclusive(exclusive) {
    mRX = std::make_unique<TComRXEventHandle>(link, fd, lossPath);
    mTX = std::make_unique<TComTXEventHandler>(link, fd);
    mRX->Start();
    mTX->Start();
}

TSerialTransport::~TSerialTransport() {
    Close();
}

void TSerialTransport::Send(const TTXItem& item) {
    if (mTX) mTX->Send(item);
}

bool TSerialTransport::TakeReceived(int pipeId, QByteArray& out) {
    if (pipeId != PipeSerial || !mRX) return false;
    mRX->TakeBuffer(out);
    return true;
}

bool TSerialTransport::Close() {
    // Each thread field is cleared before its thread closes.
    if (auto rx = std::move(mRX)) rx->Close();
    if (auto tx = std::move(mTX)) tx->Close();
    if (mFd < 0) return true;
    const int fd = mFd;
    mFd = -1;
    // Left as it was found: unmarked for the next program, of any user.
    if (mExclusive) ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;
}

TTransportOpenResult OpenSerialTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType type) {
    TTransportOpenResult r;
    auto fail = [&](const QString& msg, int code, int fd) {
        TTransportOpenResult f;
        f.Message = msg;
        f.ErrorCode = code;
        if (fd >= 0) ::close(fd);
        return f;
    };
    const QString device = SerialDevicePath(path);
    const QString heldKey = QStringLiteral("held:") + device;
    // Held by another program: its exclusive open (EBUSY), or its lock.
    auto held = [&](int openFd) {
        TTransportOpenResult f = fail(QStringLiteral("Port %1 is in use by another program.").arg(path), EBUSY,
                                      openFd);
        f.HeldElsewhere = true;
        platform::NoteDeviceOnce(heldKey,
                                 QStringLiteral("%1 is in use by another program: it is left to it").arg(path));
        return f;
    };
    const QByteArray node = device.toLocal8Bit();
    const int fd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno; // before anything else can change it
        // Marked exclusive: held where a program also holds its lock; else a
        // mark that nobody holding the port left behind.
        if (code == EBUSY && LockHeldOn(node)) return held(-1);
        if (code == EBUSY)
            return fail(
                QStringLiteral("Cannot open port %1: it is marked for exclusive use, but no program holds it")
                    .arg(path),
                code, -1);
        return fail(QStringLiteral("Cannot open port ") + path, code, -1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EWOULDBLOCK) return held(fd);
        return fail(QStringLiteral("Cannot open port ") + path, code, fd);
    }
    platform::ForgetDeviceNote(heldKey);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(QStringLiteral("Error configuring serial port (SetCommState)"), errno, fd);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    if (link.mSelectedCommsInterface == RS232Interface) {
        // A real RS-232 link runs XON/XOFF flow control in both directions.
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(QStringLiteral("Error configuring serial port (SetCommState)"), errno, fd);
    // Clear a break state and purge both directions.
    ::ioctl(fd, TIOCCBRK);
    ::tcflush(fd, TCIOFLUSH);
    // No sharing: the lock keeps other programs out. A real port is also
    // marked exclusive, for programs that take no lock: its mark goes with
    // the last close, also of a program that was killed. A pseudo-terminal
    // keeps its mark while its other side is open, so it is never marked.
    const bool exclusive = !IsPseudoTerminal(fd) && ::ioctl(fd, TIOCEXCL) == 0;

    r.Transport = std::make_unique<TSerialTransport>(link, fd, exclusive,
                                                     DeviceTypeIsUSBSerial(type) ? device : QString());
    return r;
}
