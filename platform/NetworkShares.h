#pragma once
// The network (SMB) shares mounted on this computer. On Linux a share is seen
// where it is mounted; the amplifiers want its UNC path, so the mount table's
// //host/share comes back as \\host\share.
#include <QList>
#include <QString>

namespace platform {

struct MountedShare {
    QString uncPath;    // \\host\share, with the folder below the share when one is mounted
    QString mountPoint; // where it is mounted here
};

// The SMB shares (file systems cifs, smb3 and smbfs) of a mount table's text in
// the format of /proc/self/mounts and /etc/mtab, in the table's order, each
// share once. Entries without a host and a share are left out.
QList<MountedShare> ParseMountedShares(const QByteArray& mountTable);

// The same, read from a mount table file (by default this process's); none
// when the file cannot be read.
QList<MountedShare> ReadMountedShares(const QString& mountTablePath = QStringLiteral("/proc/self/mounts"));

} // namespace platform
