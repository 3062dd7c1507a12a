#pragma once
// The tool window "Button Image Components" of the touch-panel designer: the
// five image references of one page button (unpressed, unpressed/active,
// pressed, overlay, overlay/active) as thumbnails with their names, in an
// icon list whose item index is the reference's index. Its menu clears a
// reference, loads a new image file into it, edits an overlay as a text
// image or opens an image's properties; images, image arrays (overlays only)
// and buttons (their unpressed image) can be dropped on an item.
//
// Each designer window makes one, hidden, with itself as owner, and shows it
// through ShowButtonImages while its "Show Images" button is down. The
// button shown is held weakly, and the designer calls ClearButton when its
// document is cleared or loaded and when the button leaves its page: no
// action ever reaches a button that is gone. Every action without a selected
// item, a button or a designer owner does nothing. GUI thread.
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <vector>

class QAction;
class QMenu;
class QMimeData;
class QPainter;
class QStyleOptionViewItem;
class TTouchPanelButton;
class TTouchPanelGraphic;
class TTouchPanelObject;

namespace zdm {

class TfrmTouchPanel;

// The filter of "Load new image..." (platform::FileDialog's pair form).
extern const char* const ButtonImageFileFilter;

// The thumbnail of a graphic in a bitmap of Size (24 bits per pixel): the
// graphic centred ((size − its size) div 2, so a larger one is clipped) on
// Ground, or on dark grey 0x404040 when the graphic is light (brightness
// above 128).
QImage ButtonImageThumbnail(const TTouchPanelGraphic* Graphic, QSize Size, QColor Ground);

class TfrmButtonImages : public QWidget {
    Q_OBJECT

public:
    // Owner: the designer window the menu actions and drops act on.
    explicit TfrmButtonImages(QWidget* Owner);

    // Shows the five references of Button (none: the window is emptied) and
    // the window itself when it is hidden. The thumbnails take the button's
    // size, at least 16 × 16.
    void ShowButtonImages(TTouchPanelButton* Button);
    // Forgets the button and empties the list.
    void ClearButton();
    TTouchPanelButton* Button() const;

    // The thumbnails (the list's image list) and their size; an item's
    // image index (Qt::UserRole) is its thumbnail's position, −1 for none.
    QSize ImageListSize() const { return mImageListSize; }
    const std::vector<QImage>& ImageList() const { return mImageList; }
    int ItemImageIndex(int Item) const;

    // --- handlers
    // Prepares the menu for the selected item.
    void PopupMenuPopup();
    void mnuPopupEditTextClick();
    void ListViewButtonImagesDblClick();
    void mnuPopupLoadNewClick();
    void mnuPopupClearClick();
    void mnuPopupPropertiesClick();
    // Whether the dragged data may land on the list item Target.
    bool ListViewButtonImagesDragOver(const QMimeData* Data, const QListWidgetItem* Target) const;
    // Records the drop; its effect runs after the drag (the designer's queued drops).
    void ListViewButtonImagesDragDrop(const QMimeData* Data, QListWidgetItem* Target);
    // Draws one item of the list (the list's delegate calls it).
    void ListViewButtonImagesCustomDrawItem(QPainter& Painter, const QStyleOptionViewItem& Option, int Item) const;

    // Controls (object names are the control names).
    QListWidget* ListViewButtonImages = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* mnuPopupEditText = nullptr;
    QAction* mnuPopupLoadNew = nullptr;
    QAction* N1 = nullptr;
    QAction* mnuPopupClear = nullptr;
    QAction* mnuPopupProperties = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    TfrmTouchPanel* Designer() const;
    // The selected item's index (its reference), −1 for none.
    int SelectedIndex() const;
    void SetIconSpacing();
    // Whether Object may become reference Index.
    static bool Takes(const TTouchPanelObject* Object, int Index);

    QPointer<QObject> mOwner;
    QPointer<TTouchPanelButton> mButton;
    QSize mImageListSize{16, 16};
    bool mPlaced = false;
    std::vector<QImage> mImageList;
};

} // namespace zdm
