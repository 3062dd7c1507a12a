#pragma once
// The "Sounds" tab of the main window: the sound gallery selection, the list
// of the selected gallery's sounds with their duration and sample rate (the
// standard sound bold, which new configurations receive), playing a sound,
// choosing the standard sound, dragging sounds between sound galleries,
// WAV files dropped from the desktop or chosen in a file dialog, and the
// New, Rename and Delete of sound galleries. The image tab's pane owns it
// and answers the main window's gallery services for both. GUI thread.
#include "panelkit/widgets/TavexTreeView.h"

#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUuid>
#include <functional>

class QAction;
class QComboBox;
class QMimeData;
class QToolButton;
class TGallery;
class TTouchPanelSound;
class TZDMDragObject;
class TZDMObject;

namespace zdm {

class TfrmMain;
class TSoundGalleryPane;

// Texts of the sound list. Duration: from a second on, the seconds rounded
// to three significant digits, shown with one decimal and the locale's
// separators, halves away from zero ("1.2 s", "1,230.0 s"); a shorter sound
// in whole milliseconds ("30 ms", "540 ms"), which tenths of a second would
// show as nothing or next to it. Sample rate: whole kHz.
QString SoundDurationText(int Milliseconds, const QLocale& Locale = QLocale());
QString SoundSampleRateText(int SamplesPerSecond);

// The sound list: a report of name, duration and sample rate, sorted by
// name. Turns Qt's drag, drop and edit events into the pane's handlers.
class TSoundGalleryList : public TTavexTreeView {
    Q_OBJECT

public:
    TSoundGalleryList(TSoundGalleryPane* Pane, QWidget* Parent);

protected:
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;

private:
    bool Accepts(const QMimeData* Data) const;

    TSoundGalleryPane* mPane;
};

class TSoundGalleryPane : public QObject {
    Q_OBJECT

public:
    // Builds the tab's controls on the main window's "Sounds" page and the
    // sound actions (children of the main window). ShowPopupMenu shows the
    // gallery pop-up menu the two lists share.
    TSoundGalleryPane(TfrmMain* Main, std::function<void(QPoint)> ShowPopupMenu);
    ~TSoundGalleryPane() override;

    // --- accessors
    TGallery* GetSoundGallery(int Index) const;
    int GetSoundGalleryCount() const;
    TGallery* GetCurrentSoundGallery() const;
    QList<TGallery*> Galleries() const;
    // The list item of Sound; null when it has none.
    TTavexTreeNode* FindSoundListItem(const TZDMObject* Sound) const;
    // Adds Gallery (owned from now on) as entry Index; its changes come to SoundGalleryUpdated.
    void InsertSoundGallery(int Index, TGallery* Gallery);
    // See TfrmMain::GetSound.
    TTouchPanelSound* GetSound(const QUuid& GUID) const;

    // --- the list
    void FillSoundGalleryList();
    void SoundGalleryUpdated(TZDMObject* Source);
    // Scrolls Object's item fully into view and makes it the focused item.
    void ShowListItem(const TZDMObject* Object);

    // --- handlers
    void cmbSoundGallerySelectionClick();
    // Bold for the standard sound.
    void ctrlSoundGalleryCustomDrawItem(QStyleOptionViewItem& Option, const QModelIndex& Index) const;
    // False, after saying why, when Item's name must not be edited in place.
    bool ctrlSoundGalleryEditing(QTreeWidgetItem* Item);
    void ctrlSoundGalleryEdited(QTreeWidgetItem* Item, const QString& Text);
    void ctrlSoundGalleryDblClick();
    TZDMDragObject* ctrlSoundGalleryStartDrag();
    bool ctrlSoundGalleryDragOver(const QMimeData* Source) const;
    void ctrlSoundGalleryDragDrop(const QMimeData* Source);
    // Files dropped from the desktop: the ".wav" files become sounds.
    void SoundGalleryDropFiles(const QStringList& Files);
    void btnNewSoundGalleryClick();
    void btnRenameSoundGalleryClick();
    void btnDeleteSoundGalleryClick();
    void ActionAddNewSoundExecute();
    void ActionAddNewSoundAccept(const QString& FileName);
    void ActionPlaySoundExecute();
    void ActionStandardSoundExecute();
    void ShowPopupMenu(QPoint GlobalPos) { mShowPopupMenu(GlobalPos); }

    // --- the main window's gallery services, sound side
    void LoadGalleries(const QString& Folder);
    void SelectGallery(int Index);
    int SelectedSoundGallery() const;
    void OpenGalleryFile(const QString& Path);
    // Frees every gallery (each closed first; a save error is shown) and empties the list.
    void FreeGalleries();
    // The sound list has the focus.
    bool ListFocused() const;
    // A sound on the clipboard and a writable gallery selected.
    bool CanPaste() const;
    void PasteIntoList();
    // Galleries of the image tab, for the name checks of New and Rename.
    void SetOtherGalleries(std::function<QList<TGallery*>()> Other) { mOtherGalleries = std::move(Other); }

    // --- controls (object names are the control names)
    QWidget* Page = nullptr;
    QToolButton* btnNewSoundGallery = nullptr;
    QToolButton* btnRenameSoundGallery = nullptr;
    QToolButton* btnDeleteSoundGallery = nullptr;
    QComboBox* cmbSoundGallerySelection = nullptr;
    TSoundGalleryList* ctrlSoundGallery = nullptr;
    QAction* ActionAddNewSound = nullptr;
    QAction* ActionPlaySound = nullptr;
    QAction* ActionStandardSound = nullptr;

private:
    TTouchPanelSound* SelectedSound() const;
    QList<TGallery*> ListedGalleries() const;
    void SetGalleryButtons(bool Writable);
    void SelectEntry(int Index);

    TfrmMain* mMain;
    std::function<void(QPoint)> mShowPopupMenu;
    std::function<QList<TGallery*>()> mOtherGalleries;
};

} // namespace zdm
