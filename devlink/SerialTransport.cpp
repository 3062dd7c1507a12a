#include "devlink/SerialTransport.h"

#include "platform/DeviceDiscovery.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

TSerialTransport::TSerialTransport(TTavexBusComms& link, int fd, const QString& lossPath)
    : TBusTransport(link), mFd(fd) {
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
        if (code == EBUSY) return held(-1);
        return fail(QStringLiteral("Cannot open port ") + path, code, -1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EWOULDBLOCK) return held(fd);
        return fail(QStringLiteral("Cannot open port ") + path, code, fd);
    }
    platform::ForgetDeviceNote(heldKey);
    // No sharing: other programs cannot open the port while we hold it.
    ::ioctl(fd, TIOCEXCL);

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

    r.Transport = std::make_unique<TSerialTransport>(
        link, fd, DeviceTypeIsUSBSerial(type) ? device : QString());
    return r;
}
