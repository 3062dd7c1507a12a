#pragma once
// What both gallery tabs share beyond their lists: the name and file of a
// new or renamed gallery, moving a gallery's file, sending a deleted
// gallery's file to the trash, and reading files dropped from the desktop or
// chosen in a file dialog. GUI thread.
//
// Gallery names become file names in the user's documents folder, so a name
// that would leave that folder, hide the file, or land on a file that exists
// or belongs to a listed gallery is refused: two galleries on one file would
// overwrite each other's saves. So is a name the file system cannot take (too
// long for it, or holding a character no file name holds), when it is typed:
// the file is written only at the first save, too late to ask again.
#include "designer/seams/ShellInterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;
class TGallery;

namespace zdm {

// "This gallery is read-only." (files dropped or dragged onto such a gallery).
QString ReadOnlyGalleryText();
// Every edit of a read-only gallery is refused where it is made: true, after
// a warning box with Caption that says so, when Gallery is read-only (its
// changes would never be saved).
bool RefuseReadOnlyGallery(const TGallery* Gallery, const QString& Caption);

// The file of a gallery named Name in the user's documents folder.
QString GalleryFilePath(const QString& Name, IShellGalleries::TGalleryKind Kind);

// Why Name cannot name the gallery of file Path: it is empty, holds a "/" or
// a null character, starts with ".", holds a character that does not
// survive encoding as a file name, makes a file name (extension counted)
// longer in bytes than the file system of Path's folder takes (pathconf's
// name limit; a folder not made yet is asked through its nearest parent),
// or the file exists or is the file of a gallery in Listed
// (Self, the gallery being renamed, is left out; its own file is no
// obstacle). Empty when the name can be used.
QString GalleryNameRefusal(const QString& Name, const QString& Path, const QList<TGallery*>& Listed,
                           const TGallery* Self);

// Asks for a gallery name with the input box (Caption, prompt "Name",
// Proposed). A refused name is explained in a warning box with Caption.
// False when cancelled or refused; else Name and Path are set.
bool AskGalleryName(const QString& Caption, const QString& Proposed, IShellGalleries::TGalleryKind Kind,
                    const QList<TGallery*>& Listed, const TGallery* Self, QString& Name, QString& Path);

// Waits for the gallery's loader, moves its file (when written) to Path,
// across file systems too, and then names the gallery after Path. A move
// that fails raises ETavexError naming both files; the gallery keeps its name.
void MoveGalleryFile(TGallery* Gallery, const QString& Path);

// The question before a delete: 'Delete the image gallery "Entry".' and
// "Are you sure?" (sounds: "sound gallery").
QString DeleteGalleryQuestion(IShellGalleries::TGalleryKind Kind, const QString& Entry);

// Closes the gallery (a save error raises) and moves its file into the trash.
// True when the file is gone or was never written. False, after an error box
// with Caption naming the file, when no trash took it: the file and the
// gallery stay as they are. Never deletes a file for good.
bool TrashGalleryFile(TGallery* Gallery, const QString& Caption);

// The local files among the addresses of a desktop drop, in order.
QStringList DroppedLocalFiles(const QMimeData* Data);

// Raises ETavexError naming the file when it cannot be opened for reading
// (missing, a folder, no permission).
void RequireReadableFile(const QString& Path);

// The object name a file gives: its name without folder, cut at the first ".".
QString NameFromFile(const QString& Path);

} // namespace zdm
