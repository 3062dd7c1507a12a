#pragma once
// What a user is told where a serial port refuses them, and a device node
// whose permissions a case takes away from the user.
#include <QByteArray>
#include <QString>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// "Cannot open port <path>" as the link says it where the user may not open
// the port `path` whose mode a NodeModeKeeper took away (0000): no group
// lets the user in, so the text names the node's owner, group and mode.
inline QString PortRefusedText(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return QStringLiteral("(no node %1)").arg(path);
    const passwd* owner = ::getpwuid(st.st_uid);
    const group* grp = ::getgrgid(st.st_gid);
    return QStringLiteral(
               "Cannot open port %1: its owner %2, group %3 and mode 0000 do not let the user open it"
               "\r\n\r\nError: Permission denied (13)")
        .arg(path, owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid),
             grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(st.st_gid));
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
