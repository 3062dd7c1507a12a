// The SMB shares mounted on this computer, from mount tables the tests write:
// the amplifiers' UNC paths for what Linux mounts as //host/share.
#include "platform/NetworkShares.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each row is one mount-table line: rows with a UNC path expect exactly one share, and the others
// expect none. The accepted types are cifs, smb3 and smbfs, and fields are split at spaces or
// tabs. The table escapes \040 and \134 become a space and a backslash in both the source and the
// mount point. A trailing slash is dropped, while deeper folders of the share are kept. A source
// needs both a host and a share name; comment lines, lines with too few fields and other
// filesystem types give nothing.
TEST(MountedShares, SmbMountsOfTheTableComeBackAsUncPaths) {
    const struct {
        const char* line;
        const char* unc; // null: not a share
        const char* mountPoint;
    } rows[] = {
        {"//nas/music /mnt/music cifs rw,relatime,vers=3.1.1,username=bob 0 0", "\\\\nas\\music",
         "/mnt/music"},
        {"//192.168.1.20/Films /media/films smb3 rw,nosuid 0 0", "\\\\192.168.1.20\\Films", "/media/films"},
        {"//oldbox/share/ /mnt/old smbfs rw 0 0", "\\\\oldbox\\share", "/mnt/old"},
        {"//nas/music/rock\\040and\\040roll /mnt/My\\040Rock cifs rw 0 0", "\\\\nas\\music\\rock and roll",
         "/mnt/My Rock"},
        {"\\134\\134winsrv\\134media /mnt/win cifs rw 0 0", "\\\\winsrv\\media", "/mnt/win"},
        {"\t//tabbed/share\t/mnt/tabbed\tcifs\trw\t0\t0", "\\\\tabbed\\share", "/mnt/tabbed"},
        // Not a share the amplifier can reach.
        {"//nas/ /mnt/nas cifs rw 0 0", nullptr, nullptr},
        {"//nas /mnt/nas cifs rw 0 0", nullptr, nullptr},
        {"nas:/export /mnt/nfs nfs4 rw 0 0", nullptr, nullptr},
        {"//nas/music /mnt/sshfs fuse.sshfs rw 0 0", nullptr, nullptr},
        {"/dev/sda1 / ext4 rw,relatime 0 0", nullptr, nullptr},
        {"# //nas/music /mnt/music cifs rw 0 0", nullptr, nullptr},
        {"//nas/music", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const QList<platform::MountedShare> shares =
            platform::ParseMountedShares(QByteArray(row.line) + '\n');
        if (!row.unc) {
            EXPECT_TRUE(shares.isEmpty());
            continue;
        }
        ASSERT_EQ(shares.size(), 1);
        EXPECT_EQ(shares[0].uncPath, QString::fromUtf8(row.unc));
        EXPECT_EQ(shares[0].mountPoint, QString::fromUtf8(row.mountPoint));
    }
}

TEST(MountedShares, ATableListsEachShareOnceInItsOrder) {
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("mounts"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second music line differs from the first only in letter case, so it counts as the same
    // share and only the first, with its mount point, is listed. The last line has no newline and
    // is still read.
    file.write("proc /proc proc rw 0 0\n"
               "//nas/music /mnt/music cifs rw 0 0\n"
               "/dev/sda1 / ext4 rw 0 0\n"
               "//NAS/Music /home/bob/music cifs rw 0 0\n"
               "//nas/films /mnt/films smb3 rw 0 0");
    file.close();
    const QList<platform::MountedShare> shares = platform::ReadMountedShares(table);
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].uncPath, QStringLiteral("\\\\nas\\music"));
    EXPECT_EQ(shares[0].mountPoint, QStringLiteral("/mnt/music"));
    EXPECT_EQ(shares[1].uncPath, QStringLiteral("\\\\nas\\films"));
    // A table that cannot be read lists none.
    EXPECT_TRUE(platform::ReadMountedShares(dir.filePath(QStringLiteral("missing"))).isEmpty());
}
