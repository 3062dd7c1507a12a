// The image tab's files: pictures dropped from the desktop or chosen with
// "Add new image...", and the New, Rename and Delete of image galleries.
#include "designer/galleries/GalleryManagement.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/galleries/SoundGalleryPane.h"
#include "model/KeypadDevice.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/TouchPanel.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QComboBox>

namespace zdm {

namespace {

// Loads and names a new picture; a file that fails takes the picture with it.
void LoadNewPicture(TTouchPanelImage* Picture, const QString& FileName) {
    // The picture is already in its gallery or panel when this runs, so any load failure deletes
    // it before rethrowing. No blank entry stays behind, and the caller still decides whether the
    // failure ends its work.
    try {
        Picture->LoadFromFile(FileName);
    } catch (...) {
        Picture->Delete();
        throw;
    }
    // The name is taken from the file only after a successful load, so a deleted picture is never
    // renamed.
    Picture->SetName(NameFromFile(FileName));
}

} // namespace

// The update scope goes to the selected gallery if there is one. Otherwise it goes to the current
// panel, but only while "Project images" is selected. With neither, the drop does nothing. panel
// stays null on the gallery path.
void TImageGalleryPane::ImageGalleryDropFiles(const QStringList& Files) {
    TZDMObject* bracket = nullptr;
    TGallery* gallery = GetCurrentImageGallery();
    TTouchPanel* panel = nullptr;
    if (gallery) {
        // A read-only gallery refuses the whole drop before any file is checked.
        if (RefuseReadOnlyGallery(gallery, QStringLiteral("Add image"))) return;
        bracket = gallery;
    } else if (IsProjectImagesSelected() && (panel = CurrentPanel())) {
        bracket = panel;
    } else {
        return;
    }
    {
        // A single update scope on the bracket covers every file of the drop, not one scope per
        // picture.
        TUpdateScope update(bracket);
        for (const QString& path : Files) {
            // A file that cannot be read ends the drop; the pictures before it stay.
            RequireReadableFile(path);
            TTouchPanelImage* picture = gallery ? gallery->AddNewImage(nullptr, false) : panel->AddNewImage(nullptr, false);
            try {
                // LoadNewPicture has already deleted the picture when EInvalidGraphic arrives, so
                // a file that is not a usable image costs only itself. Any other exception leaves
                // the loop and the update scope and ends the drop.
                LoadNewPicture(picture, path);
            } catch (const EInvalidGraphic&) {
                // No picture: skipped.
            }
        }
    }
    // Only the project path refreshes here, because panel is set only there. ProjectImagesUpdate
    // compares the panel's images with the list and refills only if they differ.
    if (panel) ProjectImagesUpdate();
}

void TImageGalleryPane::ActionAddNewImageFileExecute() {
    // The filter is a run of "description|patterns" pairs. An empty result means the dialog was
    // cancelled.
    const QString file = platform::GetOpenFileName(
        QStringLiteral("Select image file"),
        QStringLiteral("Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;*.JPEG;*.JPG;*.GIF|Windows Bitmap|*.BMP|"
                       "PNG Image|*.PNG|JPEG Image|*.JPEG;*.JPG|GIF Image|*.GIF"));
    if (!file.isEmpty()) ActionAddNewImageFileAccept(file);
}

void TImageGalleryPane::ActionAddNewImageFileAccept(const QString& FileName) {
    TTouchPanelImage* picture = nullptr;
    // The gallery path adds and loads inside an update scope on the gallery. The project path
    // takes the panel from the current designer's keypad rather than from CurrentPanel.
    if (TGallery* gallery = GetCurrentImageGallery()) {
        if (RefuseReadOnlyGallery(gallery, QStringLiteral("Add image"))) return;
        TUpdateScope update(gallery);
        picture = gallery->AddNewImage(nullptr, false);
        LoadNewPicture(picture, FileName);
    } else if (IsProjectImagesSelected()) {
        IKeypadDesigner* designer = mMain->CurrentDesigner();
        auto* panel = designer ? qobject_cast<TTouchPanel*>(designer->GetKeypad()) : nullptr;
        if (!panel) return;
        picture = panel->AddNewImage(nullptr, false);
        // The new picture is selected in the designer before it loads. If loading throws,
        // LoadNewPicture deletes it again and the exception leaves here before ShowListItem.
        designer->SelectObject(picture);
        LoadNewPicture(picture, FileName);
        ProjectImagesUpdate();
    }
    // picture stays null when neither a gallery nor "Project images" is selected, so nothing is
    // shown.
    if (picture) ShowListItem(picture);
}

void TImageGalleryPane::btnNewImageGalleryClick() {
    QString name, path;
    // AskGalleryName fills name and path. The null argument means no existing gallery is being
    // renamed.
    if (!AskGalleryName(QStringLiteral("Create new image gallery"), QStringLiteral("My images"), ImageGalleries,
                        ListedGalleries(), nullptr, name, path))
        return;
    // After "Project images"; the file is written by the first save that finds changes.
    const int index = GetImageGalleryCount();
    // Index equals the current count, so the new gallery is appended as the last combo entry.
    InsertImageGallery(index, new TGallery(path));
    // The name the user typed replaces the ShortName that InsertImageGallery put on the entry.
    cmbImageGallerySelection->setItemText(index, name);
    {
        // The index moves with signals held, and the list is filled explicitly just after.
        const QSignalBlocker block(cmbImageGallerySelection);
        cmbImageGallerySelection->setCurrentIndex(index);
    }
    FillImageGalleryList(true);
}

void TImageGalleryPane::btnRenameImageGalleryClick() {
    const int index = cmbImageGallerySelection->currentIndex();
    // GetImageGallery is null for "Project images" and for an empty combo, so neither can be
    // renamed.
    TGallery* gallery = GetImageGallery(index);
    if (!gallery) return;
    QString name, path;
    if (!AskGalleryName(QStringLiteral("Rename image gallery"), cmbImageGallerySelection->itemText(index),
                        ImageGalleries, ListedGalleries(), gallery, name, path))
        return;
    // The file moves before the caption changes. If the move throws, the entry keeps its old name.
    MoveGalleryFile(gallery, path);
    cmbImageGallerySelection->setItemText(index, name);
}

void TImageGalleryPane::btnDeleteImageGalleryClick() {
    const int index = cmbImageGallerySelection->currentIndex();
    TGallery* gallery = GetImageGallery(index);
    if (!gallery) return;
    const QString caption = QStringLiteral("Delete image gallery");
    // The question defaults to No, and any answer other than Yes ends here.
    if (platform::ShowMessageBox(DeleteGalleryQuestion(ImageGalleries, cmbImageGallerySelection->itemText(index)),
                                 caption, platform::MsgIcon::Question, platform::MB_YESNO,
                                 platform::MB_NO) != platform::MB_YES)
        return;
    // If the file cannot be trashed, the gallery stays listed and untouched.
    if (!TrashGalleryFile(gallery, caption)) return;
    // The order of these steps matters. The generation bump stops a fill still pumping events.
    // Clearing the items leaves no list item pointing at the gallery. Dropping the callback stops
    // updates into the pane. Only then is the gallery deleted.
    ++mFillGeneration;
    ctrlImageGallery->ClearItems();
    gallery->SetOnUpdate({});
    {
        const QSignalBlocker block(cmbImageGallerySelection);
        cmbImageGallerySelection->removeItem(index);
        // The index stays where it was unless it now runs past the end. Example: deleting entry 3
        // of 4 leaves 3 entries, and min(3, 2) selects entry 2.
        cmbImageGallerySelection->setCurrentIndex(std::min(index, GetImageGalleryCount() - 1));
    }
    delete gallery;
    FillImageGalleryList(true);
}

} // namespace zdm
