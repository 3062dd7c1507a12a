#include "platform/Shell.h"

#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
ShellOpenHook gHook;
ShellOpenUrlHook gUrlHook;

// Creates a trash directory for the owner alone, as the freedesktop.org trash
// layout asks, or takes the directory already there; empty when neither works.
QString MakeTrashDir(const QString& dir) {
    if (QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return dir;
    return QFileInfo(dir).isDir() ? dir : QString();
}

// Makes a folder with the folders above it that are missing, each for the
// owner alone (a fresh account has no ~/.local/share yet; the desktop's trash
// makes it so too). True when the folder exists afterwards.
bool MakePrivatePath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists() || info.isSymLink()) return false; // a file, or a link to nothing
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath() || !MakePrivatePath(parent)) return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

// The trash that QFile::moveToTrash chooses for the file, in its order: on a
// file system other than the home's, $topdir/.Trash/$uid (only when .Trash is
// a real directory with the sticky bit), then $topdir/.Trash-$uid; then the
// home trash $XDG_DATA_HOME/Trash. Empty when none can be used: Qt would then
// take the current directory for the trash.
QString TrashFor(const QString& absolutePath) {
    const QStorageInfo source(absolutePath);
    const QString uid = QString::number(::getuid());
    if (source != QStorageInfo(QDir::home())) {
        const QDir top(source.rootPath());
        const QString dotTrash = top.filePath(QStringLiteral(".Trash"));
        struct stat st {};
        if (::lstat(QFile::encodeName(dotTrash).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
            (st.st_mode & S_ISVTX) != 0 && S_ISDIR(st.st_mode)) {
            if (QString trash = MakeTrashDir(dotTrash + QLatin1Char('/') + uid); !trash.isEmpty())
                return trash;
        }
        if (QString trash = MakeTrashDir(top.filePath(QStringLiteral(".Trash-") + uid)); !trash.isEmpty())
            return trash;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !MakePrivatePath(data)) return {};
    return MakeTrashDir(data + QStringLiteral("/Trash"));
}
} // namespace

bool ShellOpen(const QString& path, QString* reason) {
    QString why;
    bool opened = false;
    if (gHook) {
        opened = gHook(path, &why);
    } else {
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        // Qt hands the file to xdg-open (or to the desktop's own opener) and
        // tells no reason when that fails; the usual one is that there is none.
        if (!opened && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            why = QStringLiteral("No program to open it was found: the desktop's opener xdg-open "
                                 "(package xdg-utils) is not installed.");
    }
    if (!opened && reason) *reason = why.isEmpty() ? QStringLiteral("The desktop could not open it.") : why;
    return opened;
}

void SetShellOpenHook(ShellOpenHook hook) {
    gHook = std::move(hook);
}

ShellOpenHook GetShellOpenHook() {
    return gHook;
}

bool ShellOpenUrl(const QString& url) {
    if (gUrlHook) return gUrlHook(url);
    return QDesktopServices::openUrl(QUrl(url));
}

void SetShellOpenUrlHook(ShellOpenUrlHook hook) {
    gUrlHook = std::move(hook);
}

ShellOpenUrlHook GetShellOpenUrlHook() {
    return gUrlHook;
}

QString HelpFilePath(const QString& executablePath) {
    if (executablePath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return executablePath.left(executablePath.size() - 4) + QStringLiteral(" Help.pdf");
    return executablePath + QStringLiteral(" Help.pdf");
}

void OpenHelpFile(const QString& executablePath) {
    const QString path = HelpFilePath(executablePath);
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(path + QStringLiteral(" does not exist."), QStringLiteral("Help"), MsgIcon::Error);
        return;
    }
    QString reason;
    if (!ShellOpen(path, &reason))
        ShowMessageBox(
            QStringLiteral("Error opening help file %1.\n\n%2\n\nThe file can be opened with any PDF viewer.")
                .arg(path, reason),
            QStringLiteral("Help"), MsgIcon::Error);
}

bool MoveToTrash(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    if (TrashFor(QDir::cleanPath(info.absoluteFilePath())).isEmpty()) return false;
    return QFile::moveToTrash(path);
}

bool DeleteToRecycleBin(const QString& Path, bool IsFolder) {
    const QFileInfo info(Path);
    if (!info.exists() || info.isDir() != IsFolder) return false;
    return MoveToTrash(Path);
}

} // namespace platform
