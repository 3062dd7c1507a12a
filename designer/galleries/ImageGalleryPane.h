#pragma once
// The "Image Gallery" tab of the main window and the image side of the
// main window's gallery services: the gallery selection (the galleries of
// the shared data folder, then the user's documents folder, then "Project
// images", the current configuration's pictures), the icon list of the
// selected gallery's pictures, buttons, groups and volume controls under
// group headers, renaming in place, dragging objects out of the list and
// dropping design objects into it, and the clipping-polygon actions.
//
// The list is filled item by item, letting the window process its events
// between items; a fill started meanwhile (from one of those events)
// overtakes the older one, which sees the fill counter moved on and ends
// without touching the list again.
//
// The pane owns the "Sounds" tab (SoundGalleryPane.h) and answers the main
// window's gallery services for both tabs. Files dropped from the desktop,
// "Add new image..." and the New, Rename and Delete of image galleries are
// in ImageGalleryFiles.cpp. GUI thread.
#include "designer/seams/ShellInterfaces.h"
#include "panelkit/PanelGraphics.h"

#include <QListWidget>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDrag;
class QMenu;
class QMimeData;
class QToolButton;
class TGallery;
class TTouchPanel;
class TTouchPanelObject;
class TZDMDragObject;

namespace zdm {

class TfrmMain;
class TImageGalleryPane;
class TSoundGalleryPane;

// The copied clipping polygon of the image list (one for the program).
TPolygon& ClipPolygonClipboard();

// Group numbers of the image list.
enum TImageGalleryGroup : int {
    igImages = 0,
    igButtons = 1,
    igGroups = 2,
    igVolumeControls = 3,
    igAllImages = 4,
    igImageArrays = 5,
};
QString ImageGalleryGroupCaption(int Group);
// How the Delete question names an object of a gallery that uses another:
// its name; without one, its kind and its place among the gallery's objects
// of that kind, as the gallery's list shows them ("Button 2": the second
// under "Buttons"); an object of another kind by its class's name, as an
// unnamed applet is named.
QString GalleryUserName(const TZDMObject* Object);

// The icon list: object items in groups, each group under a header row as
// wide as the viewport. Turns Qt's events into the pane's handlers.
class TImageGalleryList : public QListWidget {
    Q_OBJECT

public:
    TImageGalleryList(TImageGalleryPane* Pane, QWidget* Parent);

    static bool IsHeader(const QListWidgetItem* Item);
    // Empties the list (items and their icons).
    void ClearItems();
    // Appends an item of Group (with its header row when it is the group's first).
    QListWidgetItem* AddItem(TTouchPanelObject* Object, const QImage& Icon, int Group);
    // The items that carry an object, in list order.
    QList<QListWidgetItem*> ObjectItems() const;
    // The object item under a viewport point; null for headers and empty space.
    QListWidgetItem* ObjectItemAt(QPoint Pos) const;
    bool Dragging() const { return mDragging; }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Size of a header row (the viewport's width) and of an object item.
    QSize HeaderSize() const;
    static QSize ItemSize();

    // Runs a drag the list started and returns its action; QDrag::exec when
    // none is set. Tests set one that delivers the drop themselves; empty
    // puts the default back.
    using TDragRunner = std::function<Qt::DropAction(QDrag& Drag)>;
    static void SetDragRunner(TDragRunner Runner);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;

private:
    void BeginDrag(QPoint Pos);
    static TDragRunner& DragRunner();

    TImageGalleryPane* mPane;
    int mLastHeaderGroup = -1;
    bool mDragging = false;
};

class TImageGalleryPane : public QObject, public IShellGalleries {
    Q_OBJECT

public:
    explicit TImageGalleryPane(TfrmMain* Main);
    ~TImageGalleryPane() override;

    // --- accessors
    // The gallery of entry Index; none for "Project images" and out of range.
    TGallery* GetImageGallery(int Index) const;
    // Entries, "Project images" included.
    int GetImageGalleryCount() const;
    TGallery* GetCurrentImageGallery() const;
    bool IsProjectImagesSelected() const;
    static TTouchPanelObject* GetPanelObjectFromListItem(const QListWidgetItem* Item);
    // The image list's item of Object (the sound list's comes with the sound pane).
    QListWidgetItem* FindGalleryListItem(const TZDMObject* Object) const;
    // Adds Gallery (the pane owns it from now on) as entry Index; its change
    // event comes to ImageGalleryUpdated.
    void InsertImageGallery(int Index, TGallery* Gallery);
    // The current configuration when it is a panel document.
    TTouchPanel* CurrentPanel() const;

    // --- the list
    void FillImageGalleryList(bool FullRefresh) override;
    bool ImageGalleryListFilled() const override { return mFilledImageList; }
    // Change event of the image galleries. The change that a rename in place
    // makes refills nothing: the list is not rebuilt under the open editor
    // (whose item would go before the editor closes); the renamed item
    // takes its new text instead.
    void ImageGalleryUpdated(TZDMObject* Source);
    void ProjectImagesUpdate() override;
    // Scrolls Object's item fully into view and makes it the focused item.
    void ShowListItem(const TZDMObject* Object);

    // --- handlers
    void cmbImageGallerySelectionClick();
    void ctrlImageGalleryAdvancedCustomDrawItem(QPainter* Canvas, const QStyleOptionViewItem& Option,
                                                const QModelIndex& Index);
    // False, after saying why, when Item's name must not be edited in place.
    bool ctrlGalleryEditing(QListWidgetItem* Item);
    void ctrlGalleryEdited(QListWidgetItem* Item, const QString& Text);
    void ctrlImageGalleryDblClick(QListWidgetItem* Item);
    void ctrlImageGalleryMouseActivate(QPoint Pos);
    // True when a drag is to start now.
    bool ctrlImageGalleryMouseMove(QPoint Pos, Qt::MouseButtons Buttons);
    void ctrlImageGalleryMouseUp();
    // The drag object of the selected item; null: no drag. Pos in viewport coordinates.
    TZDMDragObject* ctrlImageGalleryStartDrag(QPoint Pos);
    bool ctrlImageGalleryDragOver(const QMimeData* Source, QListWidgetItem* Target) const;
    void ctrlImageGalleryDragDrop(const QMimeData* Source, QListWidgetItem* Target);
    void ActionCopyClipRegionExecute();
    void ActionApplyClipRegionExecute();
    void ActionEditClipRegionExecute();
    // Files dropped from the desktop (ImageGalleryFiles.cpp): pictures into
    // the selected gallery or, with "Project images", the current panel.
    void ImageGalleryDropFiles(const QStringList& Files);
    void ActionAddNewImageFileExecute();
    void ActionAddNewImageFileAccept(const QString& FileName);
    void btnNewImageGalleryClick();
    void btnRenameImageGalleryClick();
    void btnDeleteImageGalleryClick();
    // The image galleries (without "Project images").
    QList<TGallery*> ListedImageGalleries() const;
    // The galleries of both tabs.
    QList<TGallery*> ListedGalleries() const;
    TSoundGalleryPane* Sounds() const { return mSounds.get(); }
    // The gallery pop-up menu at a global position.
    void ShowPopupMenu(QPoint GlobalPos);
    // The object of the list's selected item (else its current item).
    TZDMObject* SelectedObject() const;
    bool RightButtonDrag() const { return mRightButtonDrag; }
    QPoint ListClickPos() const { return mListClickPos; }

    // --- IShellGalleries
    void LoadGalleries(const QString& folder, TGalleryKind kind) override;
    void SelectGalleries(int imageIndex, int soundIndex) override;
    int SelectedImageGallery() const override;
    int SelectedSoundGallery() const override;
    void SaveGalleries() override;
    void OpenGalleryFile(const QString& path, TGalleryKind kind) override;
    void SaveChangedGalleries(const TSaveStep& step) override;
    QList<TChangedGallery> ChangedGalleries() override;
    void FreeGalleries() override;
    TZDMObject* FindStandardSound(const QUuid& guid, TZDMObjectClass objectClass) override;
    TEditState EditState(TZDMObject* Selection) const override;
    void PasteIntoFocusedList() override;
    int GetGalleryUsage(const TZDMObject* Object, TTreeList& Users) const override;

    // --- controls (object names are the control names)
    QWidget* Page = nullptr;
    QToolButton* btnNewImageGallery = nullptr;
    QToolButton* btnRenameImageGallery = nullptr;
    QToolButton* btnDeleteImageGallery = nullptr;
    QComboBox* cmbImageGallerySelection = nullptr;
    TImageGalleryList* ctrlImageGallery = nullptr;
    QAction* ActionCopyClipRegion = nullptr;
    QAction* ActionApplyClipRegion = nullptr;
    QAction* ActionEditClipRegion = nullptr;
    QAction* ActionAddNewImageFile = nullptr;
    QMenu* GalleryPopupMenu = nullptr;

private:
    // Adds one item; false when the fill was overtaken or lost its subject meanwhile.
    bool AddFillItem(int Group, TTouchPanelObject* Object, quint64 Generation, const QPointer<TGallery>& Gallery,
                     bool ProjectImages);
    void SetGalleryButtons(bool Writable);
    void BuildPopupMenu();

    TfrmMain* mMain;
    bool mFilledImageList = false;
    quint64 mFillGeneration = 0;
    bool mRenamingInPlace = false;
    QPoint mListClickPos{-1, -1};
    bool mRightButtonDrag = false;
    std::unique_ptr<TSoundGalleryPane> mSounds;
};

// Registers the pane as the main window's galleries.
void RegisterImageGalleryPane();

} // namespace zdm
