/*
 * Implements the designer's file rules as free functions over paths and a settings key. The
 * extension and identity helpers feed the recent-file list. PushRecentFile reads the stored list,
 * moves an existing file to the front by identity, and writes the list back. RecentMenuItems turns
 * that list into fixed menu slots.
 */
#include "designer/mainwindow/ShellFiles.h"

#include "designer/mainwindow/KeypadTypes.h"

#include <QDir>
#include <QFileInfo>

namespace zdm {

QString LowerFileExt(const QString& Path) {
    const QString name = QFileInfo(Path).fileName().toLower();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // For example, "/a.b/Name.KeyCfg" gives ".keycfg" and "/a.b/name" gives empty text.
    return dot < 0 ? QString() : name.mid(dot);
}

QString KeypadClassNameOfFileType(const QString& KeypadType, bool EnableDigitalAmpGUI) {
    if (KeypadType == QLatin1String("pnd-pnb") || KeypadType == QLatin1String("pnd-bqt"))
        return QString::fromLatin1(ButtonKeypadClassName);
    if (KeypadType == QLatin1String("touch panel")) return QString::fromLatin1(ColourKeypadClassName);
    if (KeypadType == QLatin1String("digi_amp_gui"))
        return EnableDigitalAmpGUI ? QString::fromLatin1(DigitalAmpGUIClassName) : QString();
    if (KeypadType == QLatin1String("digi_amp_webapp")) return QString::fromLatin1(AmpWebAppClassName);
    if (KeypadType == QLatin1String("pnd")) return QString::fromLatin1(DisplayKeypadClassName);
    return {};
}

QString UnsupportedKeypadTypeMessage(const QString& KeypadType, bool EnableDigitalAmpGUI) {
    QString text = QStringLiteral("Keypad type unsupported by this program version.");
    if (KeypadType == QLatin1String("digi_amp_gui") && !EnableDigitalAmpGUI)
        text += QStringLiteral("\r\n\r\nThis is a configuration of the amplifier display (VX-620MV GUI), a type "
                               "that is switched off. To switch it on, add the line EnableVX620MVGUI=true under "
                               "[General] in ~/.config/Tavex/ZDM.conf and start the designer again.");
    return text;
}

QString ConfigurationSaveName(const QString& FileName) {
    const QString file = QFileInfo(FileName).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const qsizetype extLength = dot < 0 ? 0 : file.size() - dot;
    // For example, "x" and "x." (whose extension "." has length 1) get ".keycfg" appended, and
    // "x.k" is kept as it is.
    return extLength < 2 ? FileName + QLatin1String(ConfigurationExt) : FileName;
}

QString FileIdentity(const QString& Path) {
    if (Path.isEmpty()) return {};
    const QFileInfo info(Path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so the cleaned absolute path is used instead.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool SameFile(const QString& A, const QString& B) {
    // An empty path never matches, not even another empty path.
    return !A.isEmpty() && !B.isEmpty() && FileIdentity(A) == FileIdentity(B);
}

QStringList ReadRecentList(const platform::TRegistryKey& Key) {
    QStringList list;
    for (int i = 1; i <= RecentFileCount; ++i) {
        const QString name = QString::number(i);
        // A gap ends the list: with values 1, 2 and 4 stored, only two entries are read.
        if (!Key.ValueExists(name)) break;
        list << Key.ReadString(name);
    }
    return list;
}

QStringList PushRecentFile(platform::TRegistryKey& Key, const QString& FileName) {
    QStringList list = ReadRecentList(Key);
    if (FileName.isEmpty()) return list;
    // A file that does not exist is not added, but the list is still written back.
    if (QFileInfo::exists(FileName)) {
        list.removeIf([&](const QString& entry) { return SameFile(entry, FileName); });
        list.prepend(QFileInfo(FileName).absoluteFilePath());
    }
    // A push can make six entries. Only the first five are written, and the sixth drops off the
    // returned list.
    for (int i = 0; i < list.size() && i < RecentFileCount; ++i) Key.WriteString(QString::number(i + 1), list[i]);
    Key.Flush();
    return list.mid(0, RecentFileCount);
}

QList<TRecentMenuItem> RecentMenuItems(const QStringList& List, const QString& DocumentsFolder) {
    QString documents = DocumentsFolder;
    if (!documents.isEmpty() && !documents.endsWith(QLatin1Char('/'))) documents += QLatin1Char('/');
    QList<TRecentMenuItem> items;
    int n = 1;
    for (int i = 0; i < RecentFileCount; ++i) {
        while (n <= List.size() && !QFileInfo::exists(List[n - 1])) ++n;
        TRecentMenuItem item;
        if (n <= List.size()) {
            QString shown = List[n - 1];
            // Only as the leading folder: "<documents>2/x" is another folder.
            if (!documents.isEmpty() && shown.startsWith(documents)) shown = shown.mid(documents.size());
            item.visible = true;
            item.caption = QLatin1Char('&') + QString::number(n) + QLatin1Char(' ') + shown;
            item.tag = n;
            ++n;
        }
        items << item;
    }
    return items;
}

} // namespace zdm
