#pragma once
// The group a user is told to join where a serial port refuses them:
// dialout, the serial ports' group; empty when there is no such group or
// this process is in it already (the refusal then has another reason).
#include <QByteArray>
#include <QString>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

inline QString SerialPortGroupToJoin() {
    const group* g = ::getgrnam("dialout");
    if (!g) return {};
    const gid_t gid = g->gr_gid;
    if (::getegid() == gid) return {};
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(n > 0 ? n : 0));
    const int got = n > 0 ? ::getgroups(n, groups.data()) : 0;
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid) return {};
    return QStringLiteral("dialout");
}

// "Cannot open port <path>" as the link says it where the user may not open
// the port, with the group to join where there is one.
inline QString PortRefusedText(const QString& path) {
    const QString group = SerialPortGroupToJoin();
    return (group.isEmpty() ? QStringLiteral("Cannot open port %1").arg(path)
                            : QStringLiteral("Cannot open port %1: the user needs to be in the group %2")
                                  .arg(path, group)) +
           QStringLiteral("\r\n\r\nError: Permission denied (13)");
}

// A device node whose permissions a case takes away from the user: its mode
// as found, given back by GiveBack and in any case when the case ends.
class NodeModeKeeper {
public:
    explicit NodeModeKeeper(const QString& path) : mNode(path.toLocal8Bit()) {
        struct stat st {};
        mRead = ::stat(mNode.constData(), &st) == 0;
        mMode = mode_t(st.st_mode & 07777);
    }
    ~NodeModeKeeper() { GiveBack(); }
    NodeModeKeeper(const NodeModeKeeper&) = delete;
    NodeModeKeeper& operator=(const NodeModeKeeper&) = delete;

    bool IsRead() const { return mRead; }
    bool TakeAway() const { return ::chmod(mNode.constData(), 0) == 0; }
    void GiveBack() const {
        if (mRead) ::chmod(mNode.constData(), mMode);
    }

private:
    QByteArray mNode;
    mode_t mMode = 0;
    bool mRead = false;
};

} // namespace testsupport
