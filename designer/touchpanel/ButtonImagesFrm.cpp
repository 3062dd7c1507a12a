/*
 * A tool window that shows one touch-panel button's five object references as thumbnail cells and
 * lets the user load, clear, edit or inspect each, or drop an image, graphic array or button onto
 * a cell. ShowButtonImages rebuilds both the list items and the thumbnail cache mImageList; each
 * item holds, under Qt::UserRole, its index into that cache or −1, and the delegate paints cells
 * through ListViewButtonImagesCustomDrawItem. Menu commands and drops change a reference on the
 * button and then refresh through the designer's ShowButtonProperties or ShowButtonImages. The
 * current button is checked for null again after each modal dialog, because it may be gone by
 * then.
 */
#include "designer/touchpanel/ButtonImagesFrm.h"

#include "designer/panelwidgets/QueuedDrop.h"
#include "designer/imagetools/TextImageFrm.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/Exceptions.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/DebugOutput.h"
#include "platform/FileDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zdm {

// Pairs of a caption and a semicolon-separated pattern list, all joined by '|', handed unchanged
// to platform::GetOpenFileName.
const char* const ButtonImageFileFilter =
    "Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;*.JPEG;*.JPG;*.GIF|Windows Bitmap|*.BMP|PNG Image|*.PNG|"
    "JPEG Image|*.JPEG;*.JPG|GIF Image|*.GIF";

namespace {

// Row r of the list is object reference r, so a selected row doubles as the reference index.
constexpr int ReferenceCount = 5;
const QColor ListColour(0xE8, 0xE8, 0xF0);
// Used as the thumbnail ground behind graphics whose brightness is 129 or more; any other
// thumbnail gets the ground passed in.
const QColor LightGround(0x40, 0x40, 0x40);

// The list: drags over and drops on its items go to the window.
class TButtonImagesList : public QListWidget {
public:
    TButtonImagesList(TfrmButtonImages* Form, QWidget* Parent) : QListWidget(Parent), mForm(Form) {}

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override {
        // Items decide in the moves.
        if (qobject_cast<const TZDMDragObject*>(Event->mimeData()))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        // itemAt gives null over empty space between cells, and DragOver refuses a null target.
        Event->setAccepted(mForm->ListViewButtonImagesDragOver(Event->mimeData(), itemAt(Event->position().toPoint())));
    }
    void dropEvent(QDropEvent* Event) override {
        QListWidgetItem* target = itemAt(Event->position().toPoint());
        // The drop is forwarded even without a target; DragDrop checks again and ignores it.
        mForm->ListViewButtonImagesDragDrop(Event->mimeData(), target);
        Event->acceptProposedAction();
    }

private:
    TfrmButtonImages* mForm;
};

// Draws the items through the window; a drawing error goes to the debug output.
class TButtonImagesDelegate : public QStyledItemDelegate {
public:
    TButtonImagesDelegate(TfrmButtonImages* Form) : QStyledItemDelegate(Form), mForm(Form) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        try {
            // save and restore stay paired on both paths, so one cell's pen and brush never carry
            // into the next.
            Painter->save();
            mForm->ListViewButtonImagesCustomDrawItem(*Painter, Option, Index.row());
            Painter->restore();
        } catch (const std::exception& e) {
            Painter->restore();
            platform::OutputDebugString(ExceptionClassName(e) +
                                        QStringLiteral(" in TfrmButtonImages.ListViewButtonImagesAdvancedCustomDrawItem: ") +
                                        ExceptionMessage(e));
        }
    }

    // Each item fills its grid cell.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Matching the grid size makes each item cover its whole cell, which the custom drawing
        // assumes.
        return mForm->ListViewButtonImages->gridSize();
    }

private:
    TfrmButtonImages* mForm;
};

// Index must be a valid reference index; the callers here pass 0..4.
QString ReferenceCaption(int Index) { return QString::fromLatin1(ObjectReferenceTypeStrings[Index]); }

} // namespace

QImage ButtonImageThumbnail(const TTouchPanelGraphic* Graphic, QSize Size, QColor Ground) {
    QImage bitmap(Size, QImage::Format_RGB888);
    // The ground is chosen before the null check, so a null graphic yields a plain cell in Ground.
    bitmap.fill(Graphic && Graphic->GetBrightness() >= 129 ? LightGround : Ground);
    if (!Graphic) return bitmap;
    QPainter painter(&bitmap);
    // Integer halves truncating towards zero: a larger graphic is clipped on both sides.
    Graphic->Draw(painter, (Size.width() - Graphic->GetWidth()) / 2, (Size.height() - Graphic->GetHeight()) / 2, false);
    return bitmap;
}

TfrmButtonImages::TfrmButtonImages(QWidget* Owner) : QWidget(Owner, Qt::Tool), mOwner(Owner) {
    setObjectName(QStringLiteral("frmButtonImages"));
    setWindowTitle(QStringLiteral("Button Image Components"));
    resize(392, 207);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    ListViewButtonImages = new TButtonImagesList(this, this);
    ListViewButtonImages->setObjectName(QStringLiteral("ListViewButtonImages"));
    ListViewButtonImages->setFrameShape(QFrame::NoFrame);
    ListViewButtonImages->setViewMode(QListView::IconMode);
    ListViewButtonImages->setMovement(QListView::Static);
    ListViewButtonImages->setResizeMode(QListView::Adjust);
    ListViewButtonImages->setWrapping(true);
    ListViewButtonImages->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewButtonImages->setAcceptDrops(true);
    // Drag events for an item view arrive at its viewport, so both the list and the viewport must
    // accept drops.
    ListViewButtonImages->viewport()->setAcceptDrops(true);
    ListViewButtonImages->setDragDropMode(QAbstractItemView::DropOnly);
    QPalette palette = ListViewButtonImages->palette();
    palette.setColor(QPalette::Base, ListColour);
    ListViewButtonImages->setPalette(palette);
    ListViewButtonImages->setItemDelegate(new TButtonImagesDelegate(this));
    ListViewButtonImages->setContextMenuPolicy(Qt::CustomContextMenu);
    box->addWidget(ListViewButtonImages);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Each menu entry gets an object name and a triggered handler wrapped by platform::Guard.
    const auto entry = [this](const char* Name, const QString& Caption, void (TfrmButtonImages::*Handler)()) {
        QAction* a = PopupMenu->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, platform::Guard(this, Handler));
        return a;
    };
    mnuPopupEditText = entry("mnuPopupEditText", QStringLiteral("Edit text..."), &TfrmButtonImages::mnuPopupEditTextClick);
    // Edit text is the default, matching the double-click, which runs the same handler.
    PopupMenu->setDefaultAction(mnuPopupEditText);
    mnuPopupLoadNew =
        entry("mnuPopupLoadNew", QStringLiteral("Load new image..."), &TfrmButtonImages::mnuPopupLoadNewClick);
    N1 = PopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuPopupClear = entry("mnuPopupClear", QStringLiteral("Clear"), &TfrmButtonImages::mnuPopupClearClick);
    mnuPopupProperties =
        entry("mnuPopupProperties", QStringLiteral("Properties"), &TfrmButtonImages::mnuPopupPropertiesClick);

    connect(ListViewButtonImages, &QWidget::customContextMenuRequested, this, platform::Guard([this](QPoint Pos) {
                // The enabled states are refreshed before the menu appears, so they match the
                // current selection.
                PopupMenuPopup();
                PopupMenu->popup(ListViewButtonImages->viewport()->mapToGlobal(Pos));
            }));
    connect(ListViewButtonImages, &QListWidget::itemDoubleClicked, this,
            platform::Guard(this, &TfrmButtonImages::ListViewButtonImagesDblClick));
}

// Null when the owner is gone or is not a touch-panel designer; every command then does nothing.
TfrmTouchPanel* TfrmButtonImages::Designer() const { return qobject_cast<TfrmTouchPanel*>(mOwner.data()); }

TTouchPanelButton* TfrmButtonImages::Button() const { return mButton.data(); }

int TfrmButtonImages::ItemImageIndex(int Item) const {
    const QListWidgetItem* item = ListViewButtonImages->item(Item);
    // −1 for an out-of-range row or a reference without a thumbnail.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int TfrmButtonImages::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = ListViewButtonImages->selectedItems();
    return selected.isEmpty() ? -1 : ListViewButtonImages->row(selected.first());
}

void TfrmButtonImages::ShowButtonImages(TTouchPanelButton* Button) {
    if (!Button) {
        // A null button empties the window instead of leaving the previous button's images.
        ClearButton();
        return;
    }
    mButton = Button;
    // The selected row is read before clearing and set again afterwards, so the same reference
    // stays selected across a refresh.
    const int selected = SelectedIndex();
    ListViewButtonImages->setUpdatesEnabled(false);
    ListViewButtonImages->clear();
    mImageList.clear();
    // Thumbnails are at least 16 × 16: a 10 × 40 button gives 16 × 40.
    mImageListSize = QSize(std::max(16, Button->GetWidth()), std::max(16, Button->GetHeight()));
    for (int r = 0; r < ReferenceCount; ++r) {
        int imageIndex = -1;
        // Only graphics get a thumbnail, so cache indices need not match rows; a reference of any
        // other kind or an empty one draws as an empty frame.
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(Button->GetObjectReference(r))) {
            mImageList.push_back(ButtonImageThumbnail(graphic, mImageListSize, ListColour));
            imageIndex = int(mImageList.size()) - 1;
        }
        auto* item = new QListWidgetItem(ReferenceCaption(r), ListViewButtonImages);
        item->setData(Qt::UserRole, imageIndex);
    }
    if (selected >= 0) ListViewButtonImages->setCurrentRow(selected);
    SetIconSpacing();
    ListViewButtonImages->setUpdatesEnabled(true);
    if (!isVisible()) show();
}

void TfrmButtonImages::ClearButton() {
    mButton = nullptr;
    ListViewButtonImages->clear();
    mImageList.clear();
}

void TfrmButtonImages::SetIconSpacing() {
    // The caption of reference 1 sets the text width; an 80 × 30 thumbnail with a 60-pixel caption
    // gives a 112 × 70 grid, the extra height holding the frame and caption.
    const int text = ListViewButtonImages->fontMetrics().horizontalAdvance(ReferenceCaption(1));
    ListViewButtonImages->setGridSize(
        QSize(std::max(text, mImageListSize.width()) + 32, mImageListSize.height() + 40));
}

void TfrmButtonImages::showEvent(QShowEvent* Event) {
    // First shown at the centre of the main window.
    if (!mPlaced) {
        // The flag limits centring to the first show, so later shows keep wherever the user moved
        // the window.
        mPlaced = true;
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            move(main->geometry().center() - rect().center());
    }
    SetIconSpacing();
    QWidget::showEvent(Event);
}

void TfrmButtonImages::closeEvent(QCloseEvent* Event) {
    // The designer's toggle button is unchecked to match the hidden window.
    if (TfrmTouchPanel* designer = Designer()) designer->btnShowButtonImages->setChecked(false);
    // Hidden, not freed: the designer shows it again.
    Event->accept();
}

// --- the menu -----------------------------------------------------------------------------------

void TfrmButtonImages::PopupMenuPopup() {
    const int index = SelectedIndex();
    const bool selected = index >= 0;
    // Clear and Properties need a reference at the selected row; Load needs only a row and a
    // button.
    const bool held = selected && mButton && mButton->GetObjectReference(index);
    mnuPopupLoadNew->setEnabled(selected && mButton);
    mnuPopupClear->setEnabled(held);
    mnuPopupProperties->setEnabled(held);
    // Edit text is offered only on the two overlay rows.
    mnuPopupEditText->setVisible(index == ort_OverlayImage || index == ort_OverlayActiveImage);
}

void TfrmButtonImages::mnuPopupEditTextClick() {
    const int index = SelectedIndex();
    TfrmTouchPanel* designer = Designer();
    if ((index != ort_OverlayImage && index != ort_OverlayActiveImage) || !mButton || !designer) return;
    // A guarded copy survives the text dialog and tells whether the button still exists when it
    // returns.
    QPointer<TTouchPanelButton> button(mButton);
    auto* graphic = qobject_cast<TTouchPanelGraphic*>(button->GetObjectReference(index));
    TfrmTextImage& dialog = TextImageDialog(this);
    TTouchPanelGraphic* result = dialog.Edit(graphic, designer->TouchPanel(), QString(), true);
    if (!button) return;
    button->SetObjectReference(index, result);
    // The list is rebuilt only if this window still shows the button that was edited.
    if (mButton == button) ShowButtonImages(button);
}

void TfrmButtonImages::ListViewButtonImagesDblClick() { mnuPopupEditTextClick(); }

void TfrmButtonImages::mnuPopupLoadNewClick() {
    const int index = SelectedIndex();
    TfrmTouchPanel* designer = Designer();
    // Nothing can be loaded without a selected row, a button and an open configuration.
    if (index < 0 || !mButton || !designer || !designer->TouchPanel()) return;
    const QString file = platform::GetOpenFileName(QStringLiteral("Load image"), QString::fromLatin1(ButtonImageFileFilter));
    // The button may have gone while the dialog was open.
    if (file.isEmpty() || !mButton) return;
    // The image is added to the configuration before loading, so a failed load must remove it
    // again below.
    TTouchPanelImage* image = designer->TouchPanel()->AddNewImage(nullptr, false);
    try {
        image->LoadFromFile(file);
        image->SetName(QFileInfo(file).fileName());
        mButton->SetObjectReference(index, image);
    } catch (...) {
        // No empty image stays behind; the error reaches the user through the slot guard.
        image->Delete();
        throw;
    }
    ShowButtonImages(mButton);
}

void TfrmButtonImages::mnuPopupClearClick() {
    const int index = SelectedIndex();
    TfrmTouchPanel* designer = Designer();
    if (index < 0 || !mButton || !designer) return;
    mButton->SetObjectReference(index, nullptr);
    // mButton is checked again before it is passed on.
    if (mButton) designer->ShowButtonProperties(mButton);
}

void TfrmButtonImages::mnuPopupPropertiesClick() {
    const int index = SelectedIndex();
    TfrmTouchPanel* designer = Designer();
    if (index < 0 || !mButton || !designer) return;
    // Only plain images can be selected in the designer; other graphic kinds do nothing here.
    if (auto* image = qobject_cast<TTouchPanelImage*>(mButton->GetObjectReference(index))) designer->SelectImage(image);
}

// --- drag and drop ------------------------------------------------------------------------------

bool TfrmButtonImages::Takes(const TTouchPanelObject* Object, int Index) {
    // Images fit any row, graphic arrays only the overlay rows, and a button only if it has an
    // image reference 0.
    if (Index < 0 || Index >= ReferenceCount) return false;
    if (qobject_cast<const TTouchPanelImage*>(Object)) return true;
    if (qobject_cast<const TTouchPanelGraphicArray*>(Object))
        return Index == ort_OverlayImage || Index == ort_OverlayActiveImage;
    // A button gives its unpressed image: one without has nothing to give.
    if (auto* button = qobject_cast<const TTouchPanelButton*>(Object)) return button->GetImageReference(0) != nullptr;
    return false;
}

bool TfrmButtonImages::ListViewButtonImagesDragOver(const QMimeData* Data, const QListWidgetItem* Target) const {
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    // A drag of another kind or a gap between cells is refused.
    if (!drag || !Target) return false;
    return Takes(qobject_cast<const TTouchPanelObject*>(drag->ZDMObject()),
                 ListViewButtonImages->row(const_cast<QListWidgetItem*>(Target)));
}

void TfrmButtonImages::ListViewButtonImagesDragDrop(const QMimeData* Data, QListWidgetItem* Target) {
    TfrmTouchPanel* designer = Designer();
    // The same test as the drag-over runs again, since a drop may arrive without a target.
    if (!designer || !mButton || !ListViewButtonImagesDragOver(Data, Target)) return;
    const int index = ListViewButtonImages->row(Target);
    QPointer<TfrmButtonImages> self(this);
    // The drop is applied later through the queue, so the callback checks again that this window
    // still exists, still shows the same button and still takes the object.
    designer->QueuedDrop()->Queue(Data, mButton, QPoint(-1, -1), Qt::NoModifier, [self, index](TDropRecord& Drop) {
        auto* button = qobject_cast<TTouchPanelButton*>(Drop.Target.data());
        auto* object = qobject_cast<TTouchPanelObject*>(Drop.Object.data());
        if (!self || !button || button != self->Button() || !Takes(object, index)) return;
        TfrmTouchPanel* designer = self->Designer();
        if (!designer) return;
        TTouchPanelGraphic* graphic = nullptr;
        // A dropped button gives its image reference 0, the one Takes required.
        if (auto* source = qobject_cast<TTouchPanelButton*>(object))
            graphic = source->GetImageReference(0);
        else
            graphic = qobject_cast<TTouchPanelGraphic*>(object);
        if (!graphic) return;
        // A graphic of another window's document becomes this document's copy.
        auto* local = qobject_cast<TTouchPanelGraphic*>(button->GetLocalCopy(graphic));
        if (!local) return;
        button->SetObjectReference(index, local);
        // The refresh goes through the designer rather than ShowButtonImages directly.
        designer->ShowButtonProperties(button);
    });
}

// --- drawing ------------------------------------------------------------------------------------

void TfrmButtonImages::ListViewButtonImagesCustomDrawItem(QPainter& Painter, const QStyleOptionViewItem& Option,
                                                          int Item) const {
    const QListWidgetItem* item = ListViewButtonImages->item(Item);
    if (!item) return;
    const bool selected = Option.state & QStyle::State_Selected;
    const QPalette& pal = ListViewButtonImages->palette();
    const QColor brush = selected ? pal.color(QPalette::Highlight) : ListColour;
    const QColor pen = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
    const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText);
    const QRect r = Option.rect;
    const int w = mImageListSize.width();
    const int h = mImageListSize.height();
    // The icon, centred in the cell, in a frame two pixels wider on each side.
    const int left = r.left() + (r.width() - w) / 2;
    Painter.setBrush(brush);
    Painter.setPen(pen);
    Painter.drawRect(QRect(QPoint(left - 2, r.top()), QPoint(left + w + 2, r.top() + h + 4)));
    const int imageIndex = item->data(Qt::UserRole).toInt();
    // The index is range-checked, so a stale item drawn after the cache was cleared shows only its
    // frame.
    if (imageIndex >= 0 && imageIndex < int(mImageList.size())) Painter.drawImage(QPoint(left, r.top() + 2), mImageList[size_t(imageIndex)]);
    // The caption, centred under it.
    const QFontMetrics metrics(ListViewButtonImages->font());
    const QString caption = item->text();
    const int textWidth = metrics.horizontalAdvance(caption);
    // The label starts 6 pixels below the thumbnail's top edge plus its height, 2 pixels wider and
    // taller than the text.
    QRect label(0, r.top() + h + 6, textWidth + 2, metrics.height() + 2);
    // A 60-pixel caption in a 112-pixel cell starts at r.left() + 56 − 30 = r.left() + 26.
    label.moveLeft(r.left() + r.width() / 2 - textWidth / 2);
    Painter.fillRect(label, brush);
    Painter.setPen(text);
    Painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}

} // namespace zdm
