#include "devlink/SerialTransport.h"

#include "platform/DeviceDiscovery.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

QString SerialDevicePath(const QString& port) {
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

QStringList GetComPorts() {
    QStringList ports = platform::ListSerialPortNames();
    ports.sort();
    return ports;
}

namespace {

std::mutex gPseudoTerminalTestMutex;
TPseudoTerminalTest gPseudoTerminalTest;

// A pseudo-terminal's far side (Unix 98 or BSD style): the kernel keeps its
// exclusive mark for as long as the near side stays open, whoever closed it.
bool IsPseudoTerminalNode(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;
}

bool IsPseudoTerminal(int fd) {
    TPseudoTerminalTest test;
    {
        std::lock_guard lock(gPseudoTerminalTestMutex);
        test = gPseudoTerminalTest;
    }
    return test ? test(fd) : IsPseudoTerminalNode(fd);
}

// The node of `path` and this process, as the kernel judged its open.
bool ReadPortAccess(const QByteArray& node, TPortNodeAccess& access, TPortOpener& opener) {
    struct stat st {};
    if (::stat(node.constData(), &st) != 0) return false;
    access.Owner = st.st_uid;
    access.Group = st.st_gid;
    access.Mode = mode_t(st.st_mode & 07777);
    const passwd* pw = ::getpwuid(st.st_uid);
    access.OwnerName = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    access.GroupName = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    opener.User = ::geteuid();
    opener.Groups = {::getegid()};
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = ::getgroups(n, groups.data());
        if (got > 0) opener.Groups.insert(opener.Groups.end(), groups.begin(), groups.begin() + got);
    }
    return true;
}

} // namespace

QString PortPermissionText(const QString& path, const TPortNodeAccess& node, const TPortOpener& opener) {
    const bool inGroup =
        std::find(opener.Groups.begin(), opener.Groups.end(), node.Group) != opener.Groups.end();
    const mode_t readWrite = S_IROTH | S_IWOTH;
    // The kernel's rule: the owner's bits for the owner, else the group's for
    // a member, else the others'.
    const auto mayOpen = [&](bool owner, bool member) {
        const int shift = owner ? 6 : member ? 3 : 0;
        return ((node.Mode >> shift) & readWrite) == readWrite;
    };
    const bool owner = opener.User == node.Owner;
    // Let in by the mode: refused for another reason, which the error says.
    if (mayOpen(owner, inGroup)) return QStringLiteral("Cannot open port ") + path;
    // A group to join only where joining it lets the user in; root's group
    // is no group a user is told to join.
    if (!owner && node.Group != 0 && mayOpen(false, true))
        return QStringLiteral("Cannot open port %1: the user needs to be in the group %2")
            .arg(path, node.GroupName);
    return QStringLiteral(
               "Cannot open port %1: its owner %2, group %3 and mode %4 do not let the user open it")
        .arg(path, node.OwnerName, node.GroupName,
             QStringLiteral("%1").arg(uint(node.Mode & 07777), 4, 8, QLatin1Char('0')));
}

TPseudoTerminalTest SetPseudoTerminalTest(TPseudoTerminalTest test) {
    std::lock_guard lock(gPseudoTerminalTestMutex);
    TPseudoTerminalTest old = std::move(gPseudoTerminalTest);
    gPseudoTerminalTest = std::move(test);
    return old;
}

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
        // Marked exclusive: a program has it, however it holds it (a lock
        // too, or a lock this process cannot see, or the mark alone). On a
        // real port the mark goes with the last close, so it always has a
        // holder; a pseudo-terminal is marked only by a program that has it.
        if (code == EBUSY) return held(-1);
        TPortNodeAccess access;
        TPortOpener opener;
        if ((code == EACCES || code == EPERM) && ReadPortAccess(node, access, opener))
            return fail(PortPermissionText(path, access, opener), code, -1);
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
