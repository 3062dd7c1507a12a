#include "designer/galleries/GalleryManagement.h"

#include "designer/galleries/ImageGallery.h"
#include "designer/mainwindow/ShellFiles.h"
#include "model/Exceptions.h"
#include "model/Utils.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <climits>
#include <unistd.h>

namespace zdm {

namespace {
bool PathExists(const QString& Path) {
    const QFileInfo info(Path);
    // A link that points nowhere still occupies the name.
    return info.exists() || info.isSymLink();
}

// The longest file name, in bytes, that the file system of Folder takes; a
// folder not made yet is asked through its nearest existing parent.
long MaxFileNameBytes(const QString& Folder) {
    QString dir = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    for (;;) {
        if (const long max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX); max > 0) return max;
        const QString up = QFileInfo(dir).path();
        if (up == dir) return NAME_MAX;
        dir = up;
    }
}
} // namespace

QString ReadOnlyGalleryText() { return QStringLiteral("This gallery is read-only."); }

bool RefuseReadOnlyGallery(const TGallery* Gallery, const QString& Caption) {
    if (!Gallery || !Gallery->IsReadOnly()) return false;
    platform::ShowMessageBox(ReadOnlyGalleryText(), Caption, platform::MsgIcon::Warning);
    return true;
}

QString GalleryFilePath(const QString& Name, IShellGalleries::TGalleryKind Kind) {
    return GetMyDocumentsPath() + Name +
           QLatin1String(Kind == IShellGalleries::ImageGalleries ? ImageGalleryExt : SoundGalleryExt);
}

QString GalleryNameRefusal(const QString& Name, const QString& Path, const QList<TGallery*>& Listed,
                           const TGallery* Self) {
    if (Name.trimmed().isEmpty()) return QStringLiteral("A gallery name cannot be empty.");
    if (Name.contains(QLatin1Char('/'))) return QStringLiteral("A gallery name cannot contain \"/\".");
    if (Name.startsWith(QLatin1Char('.'))) return QStringLiteral("A gallery name cannot start with \".\".");
    if (Name.contains(QChar(0))) return QStringLiteral("A gallery name cannot contain a null character.");
    // Characters that do not survive the way to a file name and back (a lone
    // half of a surrogate pair) would name another file than the one listed.
    const QByteArray fileName = QFile::encodeName(QFileInfo(Path).fileName());
    if (QFile::decodeName(fileName) != QFileInfo(Path).fileName())
        return QStringLiteral("A gallery name cannot contain characters that a file name cannot hold.");
    // The file system refuses a longer name only when the file is written:
    // at the first save, long after the sounds or pictures went in.
    if (const long max = MaxFileNameBytes(QFileInfo(Path).path()); fileName.size() > max)
        return QStringLiteral("This gallery name is too long: the gallery's file name (the name with \"%1\") "
                              "would have %2 bytes, and the file system takes at most %3.")
            .arg(QLatin1Char('.') + QFileInfo(Path).suffix())
            .arg(fileName.size())
            .arg(max);
    const bool ownFile = Self && SameFile(Self->GetName(), Path);
    const QString taken = QStringLiteral("A gallery named \"%1\" exists already.").arg(Name);
    if (!ownFile && PathExists(Path)) return taken;
    for (const TGallery* gallery : Listed)
        if (gallery && gallery != Self && SameFile(gallery->GetName(), Path)) return taken;
    return {};
}

bool AskGalleryName(const QString& Caption, const QString& Proposed, IShellGalleries::TGalleryKind Kind,
                    const QList<TGallery*>& Listed, const TGallery* Self, QString& Name, QString& Path) {
    QString name = Proposed;
    if (!platform::InputQuery(Caption, QStringLiteral("Name"), name)) return false;
    const QString path = GalleryFilePath(name, Kind);
    if (const QString refusal = GalleryNameRefusal(name, path, Listed, Self); !refusal.isEmpty()) {
        platform::ShowMessageBox(refusal, Caption, platform::MsgIcon::Warning, platform::MB_OK);
        return false;
    }
    Name = name;
    Path = path;
    return true;
}

void MoveGalleryFile(TGallery* Gallery, const QString& Path) {
    // The loader reads the file by the gallery's name: it must be done first.
    Gallery->CheckLoaded();
    const QString old = Gallery->GetName();
    if (!SameFile(old, Path) && PathExists(old)) {
        QFile file(old);
        // Refuses an existing target; copies across file systems.
        if (!file.rename(Path))
            throw ETavexError(QStringLiteral("%1 could not be renamed to %2: %3").arg(old, Path, file.errorString()));
    }
    Gallery->SetNameField(Path);
}

QString DeleteGalleryQuestion(IShellGalleries::TGalleryKind Kind, const QString& Entry) {
    return QStringLiteral("Delete the %1 gallery \"%2\".\r\n\r\nAre you sure?")
        .arg(Kind == IShellGalleries::ImageGalleries ? QStringLiteral("image") : QStringLiteral("sound"), Entry);
}

bool TrashGalleryFile(TGallery* Gallery, const QString& Caption) {
    Gallery->Close();
    const QString path = Gallery->GetName();
    if (!PathExists(path)) return true;
    if (platform::DeleteToRecycleBin(path, false)) return true;
    platform::ShowMessageBox(
        QStringLiteral("%1 could not be moved to the trash. The gallery has not been deleted.").arg(path), Caption,
        platform::MsgIcon::Error, platform::MB_OK);
    return false;
}

QStringList DroppedLocalFiles(const QMimeData* Data) {
    QStringList files;
    if (!Data || !Data->hasUrls()) return files;
    for (const QUrl& url : Data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

void RequireReadableFile(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETavexError(QStringLiteral("%1 cannot be opened: %2").arg(Path, file.errorString()));
}

QString NameFromFile(const QString& Path) { return RemoveExtension(QFileInfo(Path).fileName()); }

} // namespace zdm
