#pragma once
// Serial transport: a real RS-232 port or the virtual COM port of a USB-serial
// device, on POSIX termios. A port name without '/' ("ttyUSB0", as menus and
// settings show it) opens /dev/<name>; a value starting with '/' opens as it
// stands. 9600 baud, 8N1, raw; XON/XOFF (0x11/0x13) in both directions only
// when the link's selected interface is RS-232.
//
// A port is one program's at a time, as serial programs on Linux keep it: an
// exclusive, non-blocking flock on the descriptor, which other programs (and
// other links) see, and on a real port also an exclusive open (TIOCEXCL),
// cleared again before the port is closed (a pseudo-terminal is not marked:
// its mark would outlive a program that was killed). A port held elsewhere
// is not opened: its lock, or its exclusive mark (the open refused with
// EBUSY), whether or not a lock shows with it (a program that marks and
// takes no lock; a lock in another namespace). The open then fails with
// "Port <path> is in use by another program." and the device log says so
// once. A port this user may not open names the group to join where joining
// it lets the user in, else the node's owner, group and mode. The line of a
// USB-serial device that hangs up is the device going away
// (TComRXEventHandle): the transport is then no longer active.
#include "devlink/CommThreads.h"
#include "devlink/TavexBusComms.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

class TSerialTransport : public TBusTransport {
public:
    // `exclusive`: the port was marked exclusive (TIOCEXCL), cleared on
    // Close. `lossPath`: the path of the port of a USB-serial device (see
    // above), else empty.
    TSerialTransport(TTavexBusComms& link, int fd, bool exclusive, const QString& lossPath);
    ~TSerialTransport() override;

    bool IsActive() const override { return mFd >= 0 && !LineLost(); }
    bool LineLost() const override { return mRX && mRX->LineLost(); }
    bool HasTransmitThread() const override { return mTX != nullptr; }
    void Send(const TTXItem& item) override;
    int TXQueueLength() const override { return mTX ? mTX->TXQueueLength() : 0; }
    bool TakeReceived(int pipeId, QByteArray& out) override;
    bool Close() override;

    int Fd() const { return mFd; }

private:
    int mFd;
    bool mExclusive;
    std::unique_ptr<TComRXEventHandle> mRX;
    std::unique_ptr<TComTXEventHandler> mTX;
};

// Device path of a port name: "ttyUSB0" -> "/dev/ttyUSB0"; "/dev/pts/3" as it stands.
QString SerialDevicePath(const QString& port);

// A port's device node as the kernel judges an open: its owner, group and
// permission bits, with the owner's and the group's names (their numbers
// where they have none).
struct TPortNodeAccess {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0; // the permission bits (07777)
    QString OwnerName;
    QString GroupName;
};
// Who opens it: the user, and every group of the process (its own first).
struct TPortOpener {
    uid_t User = 0;
    std::vector<gid_t> Groups;
};

// The text of an open of `path` that was refused for lack of permission: the
// group the user needs to be in where joining it lets the user open the node
// (its group may read and write it, the user is not its owner, and it is not
// root's group); else the node's owner, group and mode, which do not let the
// user open it; only "Cannot open port <path>" where the mode lets the user
// in (refused for another reason).
QString PortPermissionText(const QString& path, const TPortNodeAccess& node, const TPortOpener& opener);

// Tests: `test` answers whether the open port on `fd` is a pseudo-terminal,
// which is never marked exclusive (a test treats one as a real port); null
// gives the answer back to the kernel's device numbers. Returns the old test.
using TPseudoTerminalTest = std::function<bool(int fd)>;
TPseudoTerminalTest SetPseudoTerminalTest(TPseudoTerminalTest test);
