#include "platform/NetworkShares.h"

#include <QFile>

namespace platform {
namespace {

// A mount table field with its octal escapes (\040 for a blank, \011, \012,
// \134) turned back into the bytes they stand for.
QString Unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// //host/share[/folder] (or already \\host\share) as \\host\share[\folder];
// empty when a host or a share is missing.
QString UncPathOf(const QString& device) {
    QString path = device;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!path.startsWith(QLatin1String("\\\\"))) return {};
    while (path.endsWith(QLatin1Char('\\')) && path.size() > 2)
        path.chop(1);
    const qsizetype sep = path.indexOf(QLatin1Char('\\'), 2);
    if (sep <= 2 || sep + 1 >= path.size()) return {};
    return path;
}

} // namespace

QList<MountedShare> ParseMountedShares(const QByteArray& mountTable) {
    QList<MountedShare> shares;
    for (const QByteArray& line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#')) continue;
        const QByteArray& type = fields[2];
        if (type != "cifs" && type != "smb3" && type != "smbfs") continue;
        const QString unc = UncPathOf(Unescape(fields[0]));
        if (unc.isEmpty()) continue;
        bool known = false;
        for (const MountedShare& s : shares)
            known = known || s.uncPath.compare(unc, Qt::CaseInsensitive) == 0;
        if (!known) shares.push_back({unc, Unescape(fields[1])});
    }
    return shares;
}

QList<MountedShare> ReadMountedShares(const QString& mountTablePath) {
    QFile table(mountTablePath);
    // The kernel's tables report no size: read until the end.
    if (!table.open(QIODevice::ReadOnly)) return {};
    return ParseMountedShares(table.readAll());
}

} // namespace platform
