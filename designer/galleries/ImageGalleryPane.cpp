/*
 * Runs the image gallery tab. A combo box lists the image galleries plus a "Project images" entry,
 * whose item data is 0. The list shows either the chosen gallery's objects, grouped under bold
 * header rows, or the current panel's images. TImageGalleryList and its delegate pass painting,
 * mouse, drag, rename and context-menu work to the pane's handlers, wrapping most calls in
 * platform::Guarded. Filling pumps events after each item, so every step that replaces the items
 * or deletes a gallery first bumps mFillGeneration, and the running fill stops at its next check.
 * The pane also serves the shell's gallery interface (load, select, save, free) and hands sound
 * galleries to a TSoundGalleryPane.
 */
#include "designer/galleries/ImageGalleryPane.h"

#include "designer/galleries/GalleryManagement.h"
#include "designer/galleries/GalleryThumbnails.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/mainwindow/ShellFiles.h"
#include "designer/galleries/SoundGalleryPane.h"
#include "model/Exceptions.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanel.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleHints>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

// There is one polygon for the whole process, not one per pane. Copy and Apply read and write it,
// and EditState checks whether it suits an image. It starts as a default TPolygon.
TPolygon& ClipPolygonClipboard() {
    static TPolygon clipboard;
    return clipboard;
}

// An unknown group gives an empty string, so its header row has no caption.
QString ImageGalleryGroupCaption(int Group) {
    switch (Group) {
    case igImages: return QStringLiteral("Images");
    case igButtons: return QStringLiteral("Buttons");
    case igGroups: return QStringLiteral("Groups");
    case igVolumeControls: return QStringLiteral("Volume Controls");
    case igAllImages: return QStringLiteral("All Images");
    case igImageArrays: return QStringLiteral("Image Arrays");
    default: return {};
    }
}

namespace {

// HeaderRole marks separator rows, and ThumbnailRole holds each item's QImage. Both are set only
// by TImageGalleryList::AddItem.
constexpr int HeaderRole = Qt::UserRole + 2;
constexpr int ThumbnailRole = Qt::UserRole + 3;
const QString ProjectImagesCaption = QStringLiteral("Project images");

// Combo entries store a raw gallery pointer as quintptr. The "Project images" entry stores 0,
// which comes back as nullptr.
TGallery* GalleryOf(const QVariant& Data) { return reinterpret_cast<TGallery*>(Data.value<quintptr>()); }

// Paints the items through the pane and hands renames to it.
class TImageGalleryDelegate : public QStyledItemDelegate {
public:
    TImageGalleryDelegate(TImageGalleryPane* Pane, TImageGalleryList* List)
        : QStyledItemDelegate(List), mPane(Pane), mList(List) {}

    // Header rows are drawn here. Every other row, including the one being dragged, is drawn by
    // the pane.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        if (Index.data(HeaderRole).toBool()) {
            PaintHeader(Painter, Option, Index.data(Qt::DisplayRole).toString());
            return;
        }
        // Also while the list's own drag runs: the plain form has no
        // thumbnail, and what is painted then stays after the drag.
        mPane->ctrlImageGalleryAdvancedCustomDrawItem(Painter, Option, Index);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override {
        // A header is as wide as the viewport, so in the wrapping icon view it fills a row by
        // itself and the group's items start on the next row.
        return Index.data(HeaderRole).toBool() ? mList->HeaderSize() : TImageGalleryList::ItemSize();
    }
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        const QRect r = Option.rect;
        // The editor covers the label area below the icon. The offset GalleryIconSize + 6 matches
        // the label rectangle the pane draws.
        Editor->setGeometry(r.left(), r.top() + GalleryIconSize + 6, r.width(), r.height() - GalleryIconSize - 6);
    }
    // Nothing is written to the model. The pane renames the object, and the item then shows the
    // name the object kept.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        auto* edit = qobject_cast<QLineEdit*>(Editor);
        QListWidgetItem* item = mList->item(Index.row());
        if (!edit || !item) return;
        const QString text = edit->text();
        platform::Guarded([&] { mPane->ctrlGalleryEdited(item, text); });
    }

private:
    // The caption is bold and elided to the row width less 8 pixels. A grey rule follows it at
    // mid-height when it fits. Example: a 300-wide row with a 60-pixel caption gives textWidth 72,
    // so the line runs from left + 72 to right - 4.
    static void PaintHeader(QPainter* Painter, const QStyleOptionViewItem& Option, const QString& Caption) {
        Painter->save();
        const QRect r = Option.rect;
        QFont font = Option.font;
        font.setBold(true);
        Painter->setFont(font);
        Painter->setPen(Option.palette.color(QPalette::WindowText));
        Painter->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(Caption, Qt::ElideRight, r.width() - 8));
        const int textWidth = QFontMetrics(font).horizontalAdvance(Caption) + 12;
        Painter->setPen(QColor(160, 160, 176));
        const int y = r.center().y();
        if (textWidth < r.width()) Painter->drawLine(r.left() + textWidth, y, r.right() - 4, y);
        Painter->restore();
    }

    TImageGalleryPane* mPane;
    TImageGalleryList* mList;
};

} // namespace

// ---------------------------------------------------------------------------
// The list

TImageGalleryList::TImageGalleryList(TImageGalleryPane* Pane, QWidget* Parent) : QListWidget(Parent), mPane(Pane) {
    setObjectName(QStringLiteral("ctrlImageGallery"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Static movement keeps Qt from rearranging items. Reordering goes through the pane's drop
    // handling.
    setMovement(QListView::Static);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the platform edit key starts a rename. Double-click is kept for adding the object to
    // the designer.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Drops only: outgoing drags are started by BeginDrag, not by the view.
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    // A static icon view leaves its viewport closed to drops; drops arrive there.
    viewport()->setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor::fromRgb(GalleryListColour));
    setPalette(p);
    setAutoFillBackground(true);
    setItemDelegate(new TImageGalleryDelegate(Pane, this));
}

bool TImageGalleryList::IsHeader(const QListWidgetItem* Item) { return Item && Item->data(HeaderRole).toBool(); }

// A header takes the viewport width less one pixel, but never less than one item's width.
QSize TImageGalleryList::HeaderSize() const {
    return QSize(std::max(ItemSize().width(), viewport()->width() - 1), fontMetrics().height() + 8);
}

// Each cell is the icon plus 32 pixels wide and plus 40 tall for the frame and label. With a
// 64-pixel icon, that is 96 by 104.
QSize TImageGalleryList::ItemSize() { return QSize(GalleryIconSize + 32, GalleryIconSize + 40); }

void TImageGalleryList::ClearItems() {
    clear();
    // -1 matches no group, so the next AddItem starts with a header.
    mLastHeaderGroup = -1;
}

QListWidgetItem* TImageGalleryList::AddItem(TTouchPanelObject* Object, const QImage& Icon, int Group) {
    // A header is inserted whenever the group differs from the previous item's group. Callers add
    // whole groups in turn, so each group gets one header; interleaved groups would repeat
    // headers.
    if (Group != mLastHeaderGroup) {
        auto* header = new QListWidgetItem(ImageGalleryGroupCaption(Group));
        header->setData(HeaderRole, true);
        header->setData(ZDMGroupRole, Group);
        // Headers are enabled but cannot be selected, edited or dragged.
        header->setFlags(Qt::ItemIsEnabled);
        addItem(header);
        mLastHeaderGroup = Group;
    }
    auto* item = new QListWidgetItem(Object->GetName());
    SetListItemZDMObject(item, Object);
    item->setData(ZDMGroupRole, Group);
    // A null thumbnail leaves ThumbnailRole unset, so both drawing and dragging show no picture
    // for the item.
    if (!Icon.isNull()) item->setData(ThumbnailRole, Icon);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    addItem(item);
    return item;
}

// Headers carry no object, so only object rows are returned, in list order.
QList<QListWidgetItem*> TImageGalleryList::ObjectItems() const {
    QList<QListWidgetItem*> items;
    for (int i = 0; i < count(); ++i)
        if (GetZDMObjectFromListItem(item(i))) items << item(i);
    return items;
}

QListWidgetItem* TImageGalleryList::ObjectItemAt(QPoint Pos) const {
    QListWidgetItem* found = itemAt(Pos);
    // A header counts as empty space, so header drops and double-clicks have no target.
    return found && !IsHeader(found) ? found : nullptr;
}

void TImageGalleryList::mousePressEvent(QMouseEvent* Event) {
    // The press position is recorded for the drag threshold, except while a rename editor is open.
    if (!Editing()) platform::Guarded([&] { mPane->ctrlImageGalleryMouseActivate(Event->position().toPoint()); });
    QListWidget::mousePressEvent(Event);
}

void TImageGalleryList::mouseMoveEvent(QMouseEvent* Event) {
    bool start = false;
    // The pane decides whether this move has gone past the drag distance from the press. If it
    // has, the move becomes a drag.
    platform::Guarded([&] { start = mPane->ctrlImageGalleryMouseMove(Event->position().toPoint(), Event->buttons()); });
    if (start) {
        BeginDrag(Event->position().toPoint());
        return;
    }
    // No rubber band or Qt drag of its own.
    Event->accept();
}

// Clearing the press position first means a later move without a new press cannot start a drag.
void TImageGalleryList::mouseReleaseEvent(QMouseEvent* Event) {
    platform::Guarded([&] { mPane->ctrlImageGalleryMouseUp(); });
    QListWidget::mouseReleaseEvent(Event);
}

// The base class never sees the double-click, so it neither starts an edit nor emits its own
// double-click signals.
void TImageGalleryList::mouseDoubleClickEvent(QMouseEvent* Event) {
    QListWidgetItem* target = ObjectItemAt(Event->position().toPoint());
    if (target) platform::Guarded([&] { mPane->ctrlImageGalleryDblClick(target); });
    Event->accept();
}

// The pane builds the mime data, and the thumbnail becomes the drag image, with the hot spot at
// the press offset inside the item. mDragging holds for the whole drag, and the scope guard clears
// it even if the runner throws.
void TImageGalleryList::BeginDrag(QPoint Pos) {
    TZDMDragObject* data = nullptr;
    platform::Guarded([&] { data = mPane->ctrlImageGalleryStartDrag(Pos); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (auto* dragged = static_cast<QListWidgetItem*>(data->DraggedItem())) {
        const QImage icon = dragged->data(ThumbnailRole).value<QImage>();
        if (!icon.isNull()) {
            drag->setPixmap(QPixmap::fromImage(icon));
            drag->setHotSpot(data->ItemOffset());
        }
    }
    mDragging = true;
    const auto reset = qScopeGuard([this] { mDragging = false; });
    // A runner set through SetDragRunner replaces the modal exec. Otherwise copy and move are
    // offered, with copy as the default.
    if (DragRunner())
        DragRunner()(*drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

TImageGalleryList::TDragRunner& TImageGalleryList::DragRunner() {
    // A single static runner serves every list, and it is empty until set.
    static TDragRunner runner;
    return runner;
}

void TImageGalleryList::SetDragRunner(TDragRunner Runner) { DragRunner() = std::move(Runner); }

void TImageGalleryList::dragEnterEvent(QDragEnterEvent* Event) {
    // Files from the desktop are taken; the drop decides what becomes of them.
    bool accept = !qobject_cast<const TZDMDragObject*>(Event->mimeData()) && !DroppedLocalFiles(Event->mimeData()).isEmpty();
    if (!accept) platform::Guarded([&] {
        accept = mPane->ctrlImageGalleryDragOver(Event->mimeData(), ObjectItemAt(Event->position().toPoint()));
    });
    accept ? Event->acceptProposedAction() : Event->ignore();
}

void TImageGalleryList::dragMoveEvent(QDragMoveEvent* Event) {
    // The same test runs on every move, since the item under the cursor changes as the drag moves.
    bool accept = !qobject_cast<const TZDMDragObject*>(Event->mimeData()) && !DroppedLocalFiles(Event->mimeData()).isEmpty();
    if (!accept) platform::Guarded([&] {
        accept = mPane->ctrlImageGalleryDragOver(Event->mimeData(), ObjectItemAt(Event->position().toPoint()));
    });
    accept ? Event->acceptProposedAction() : Event->ignore();
}

void TImageGalleryList::dropEvent(QDropEvent* Event) {
    const QMimeData* source = Event->mimeData();
    QListWidgetItem* target = ObjectItemAt(Event->position().toPoint());
    platform::Guarded([&] {
        // URL data that is not a program drag goes to the file drop. Other data must still pass
        // the pane's drag test at the final target before it is dropped.
        if (!qobject_cast<const TZDMDragObject*>(source) && source && source->hasUrls())
            mPane->ImageGalleryDropFiles(DroppedLocalFiles(source));
        else if (mPane->ctrlImageGalleryDragOver(source, target))
            mPane->ctrlImageGalleryDragDrop(source, target);
    });
    // The drop is always accepted, even when nothing was added or moved.
    Event->acceptProposedAction();
}

bool TImageGalleryList::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) {
    // This covers user triggers and also the public edit(), which passes AllEditTriggers. The pane
    // may refuse, for header rows and read-only galleries. An editor already open skips the
    // question.
    if (Trigger != NoEditTriggers && (editTriggers() & Trigger || Trigger == AllEditTriggers) &&
        state() != EditingState) {
        bool allowed = false;
        platform::Guarded([&] { allowed = mPane->ctrlGalleryEditing(itemFromIndex(Index)); });
        if (!allowed) return false;
    }
    return QListWidget::edit(Index, Trigger, Event);
}

void TImageGalleryList::contextMenuEvent(QContextMenuEvent* Event) {
    // The list has no menu of its own. The pane builds and shows the shared popup, which the sound
    // pane also uses.
    platform::Guarded([&] { mPane->ShowPopupMenu(Event->globalPos()); });
}

void TImageGalleryList::resizeEvent(QResizeEvent* Event) {
    QListWidget::resizeEvent(Event);
    // Header rows follow the viewport's width.
    scheduleDelayedItemsLayout();
}

// ---------------------------------------------------------------------------
// The pane

TImageGalleryPane::TImageGalleryPane(TfrmMain* Main) : mMain(Main) {
    QWidget* tab = Main->ImageGalleryTab();
    // The page goes inside the main form's tab. A tab without a layout gets a zero-margin vertical
    // one first.
    Page = new QWidget(tab);
    Page->setObjectName(QStringLiteral("ImageGalleryPane"));
    if (!tab->layout()) {
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
    }
    tab->layout()->addWidget(Page);

    auto* layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 0);
    const auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(Page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnNewImageGallery = button("btnNewImageGallery", QStringLiteral("New"), QStringLiteral("Create a new image gallery"));
    btnRenameImageGallery =
        button("btnRenameImageGallery", QStringLiteral("Rename"), QStringLiteral("Rename an image gallery"));
    btnDeleteImageGallery =
        button("btnDeleteImageGallery", QStringLiteral("Delete"), QStringLiteral("Delete an image gallery"));
    bar->addStretch(1);
    layout->addLayout(bar);

    cmbImageGallerySelection = new QComboBox(Page);
    cmbImageGallerySelection->setObjectName(QStringLiteral("cmbImageGallerySelection"));
    cmbImageGallerySelection->setEditable(false);
    cmbImageGallerySelection->setMaxVisibleItems(30);
    cmbImageGallerySelection->setToolTip(QStringLiteral("Image Gallery selection"));
    // "Project images" is the first entry. Its 0 data is how GetImageGallery and
    // IsProjectImagesSelected tell it from a gallery.
    cmbImageGallerySelection->addItem(ProjectImagesCaption, QVariant::fromValue<quintptr>(0));
    layout->addWidget(cmbImageGallerySelection);

    ctrlImageGallery = new TImageGalleryList(this, Page);
    layout->addWidget(ctrlImageGallery, 1);
    // Rename and Delete stay off until a fill of a writable gallery completes.
    SetGalleryButtons(false);

    // The user's choice refills the list; a selection set by the program does not.
    connect(cmbImageGallerySelection, &QComboBox::activated, this,
            platform::Guard(this, &TImageGalleryPane::cmbImageGallerySelectionClick));

    const auto action = [&](const char* name, const QString& caption, void (TImageGalleryPane::*handler)()) {
        // The actions belong to the main form, so BuildPopupMenu finds them by object name. Each
        // handler runs through platform::Guard.
        auto* a = new QAction(caption, Main);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, platform::Guard(this, handler));
        return a;
    };
    ActionCopyClipRegion = action("ActionCopyClipRegion", QStringLiteral("Copy clipping region"),
                                  &TImageGalleryPane::ActionCopyClipRegionExecute);
    ActionApplyClipRegion = action("ActionApplyClipRegion", QStringLiteral("Apply clipping region"),
                                   &TImageGalleryPane::ActionApplyClipRegionExecute);
    ActionEditClipRegion = action("ActionEditClipRegion", QStringLiteral("Edit clipping region..."),
                                  &TImageGalleryPane::ActionEditClipRegionExecute);
    ActionAddNewImageFile = action("ActionAddNewImageFile", QStringLiteral("Add new image..."),
                                   &TImageGalleryPane::ActionAddNewImageFileExecute);
    GalleryPopupMenu = new QMenu(Page);
    GalleryPopupMenu->setObjectName(QStringLiteral("GalleryPopupMenu"));
    connect(btnNewImageGallery, &QToolButton::clicked, this,
            platform::Guard(this, &TImageGalleryPane::btnNewImageGalleryClick));
    connect(btnRenameImageGallery, &QToolButton::clicked, this,
            platform::Guard(this, &TImageGalleryPane::btnRenameImageGalleryClick));
    connect(btnDeleteImageGallery, &QToolButton::clicked, this,
            platform::Guard(this, &TImageGalleryPane::btnDeleteImageGalleryClick));

    // The sound pane shows the same popup menu. It can see the image galleries through
    // ListedImageGalleries.
    mSounds = std::make_unique<TSoundGalleryPane>(Main, [this](QPoint GlobalPos) { ShowPopupMenu(GlobalPos); });
    mSounds->SetOtherGalleries([this] { return ListedImageGalleries(); });
}

TImageGalleryPane::~TImageGalleryPane() {
    // Frees nothing of the document: FreeGalleries ran before, or the galleries go now.
    platform::Guarded([this] { FreeGalleries(); });
    // Page owns the list, combo and popup menu. The actions belong to the main form and are
    // deleted one by one here.
    delete Page;
    delete ActionCopyClipRegion;
    delete ActionApplyClipRegion;
    delete ActionEditClipRegion;
    delete ActionAddNewImageFile;
}

// ---- accessors

TGallery* TImageGalleryPane::GetImageGallery(int Index) const {
    // An index out of range gives null, the same as "Project images". Callers use
    // IsProjectImagesSelected to tell the two apart.
    if (Index < 0 || Index >= cmbImageGallerySelection->count()) return nullptr;
    return GalleryOf(cmbImageGallerySelection->itemData(Index));
}

int TImageGalleryPane::GetImageGalleryCount() const { return cmbImageGallerySelection->count(); }

TGallery* TImageGalleryPane::GetCurrentImageGallery() const {
    return GetImageGallery(cmbImageGallerySelection->currentIndex());
}

bool TImageGalleryPane::IsProjectImagesSelected() const {
    const int index = cmbImageGallerySelection->currentIndex();
    // An empty combo has current index -1, which is neither a gallery nor project mode.
    return index >= 0 && !GetImageGallery(index);
}

TTouchPanelObject* TImageGalleryPane::GetPanelObjectFromListItem(const QListWidgetItem* Item) {
    return qobject_cast<TTouchPanelObject*>(GetZDMObjectFromListItem(Item));
}

QListWidgetItem* TImageGalleryPane::FindGalleryListItem(const TZDMObject* Object) const {
    if (!Object) return nullptr;
    for (QListWidgetItem* item : ctrlImageGallery->ObjectItems())
        if (GetZDMObjectFromListItem(item) == Object) return item;
    return nullptr;
}

void TImageGalleryPane::InsertImageGallery(int Index, TGallery* Gallery) {
    // The gallery's update callback is bound to this pane; deleting and freeing galleries unbind
    // it again.
    Gallery->SetOnUpdate([this](TZDMObject* Source) { ImageGalleryUpdated(Source); });
    // The index is clamped to the ends. Example: Index 10 with 3 entries inserts at 3.
    cmbImageGallerySelection->insertItem(std::clamp(Index, 0, cmbImageGallerySelection->count()),
                                         Gallery->ShortName(),
                                         QVariant::fromValue(reinterpret_cast<quintptr>(Gallery)));
}

TTouchPanel* TImageGalleryPane::CurrentPanel() const { return qobject_cast<TTouchPanel*>(mMain->GetCurrentKeypad()); }

TZDMObject* TImageGalleryPane::SelectedObject() const {
    const QList<QListWidgetItem*> selected = ctrlImageGallery->selectedItems();
    // Without a selection, the current item is used. A header or an empty list gives null.
    return GetZDMObjectFromListItem(selected.isEmpty() ? ctrlImageGallery->currentItem() : selected.first());
}

void TImageGalleryPane::SetGalleryButtons(bool Writable) {
    btnRenameImageGallery->setEnabled(Writable);
    btnDeleteImageGallery->setEnabled(Writable);
}

// ---- filling

bool TImageGalleryPane::AddFillItem(int Group, TTouchPanelObject* Object, quint64 Generation,
                                    const QPointer<TGallery>& Gallery, bool ProjectImages) {
    // The return value says whether the fill should go on. A null object is skipped and the fill
    // continues.
    if (!Object) return true;
    const QImage icon = GalleryThumbnail(Object, GalleryListColour, CurrentPanel());
    ctrlImageGallery->AddItem(Object, icon, Group);
    // Events are pumped so the pane stays responsive while thumbnails render. That lets other
    // handlers refill the list, switch galleries or delete the one being filled.
    QCoreApplication::processEvents();
    // A fill started meanwhile has replaced the items; the subject may be gone.
    if (Generation != mFillGeneration) return false;
    if (ProjectImages) return IsProjectImagesSelected() && CurrentPanel();
    // Gallery is a QPointer, so a gallery deleted during the pump reads as null and the fill
    // stops.
    return !Gallery.isNull() && GetCurrentImageGallery() == Gallery;
}

// The flag argument is unused. mFilledImageList turns true only when a fill runs to the end. An
// early stop leaves it false, and the Rename and Delete buttons keep their old state.
void TImageGalleryPane::FillImageGalleryList(bool) {
    mFilledImageList = false;
    const quint64 generation = ++mFillGeneration;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool hadFocus = ctrlImageGallery->hasFocus();
    ctrlImageGallery->setEnabled(false);
    ctrlImageGallery->setUpdatesEnabled(false);
    // The guard restores the cursor, painting, enabled state and focus on every return path,
    // including early stops and exceptions.
    const auto finally = qScopeGuard([&] {
        QGuiApplication::restoreOverrideCursor();
        ctrlImageGallery->setUpdatesEnabled(true);
        ctrlImageGallery->setEnabled(true);
        if (hadFocus) ctrlImageGallery->setFocus();
    });
    ctrlImageGallery->ClearItems();

    const QPointer<TGallery> gallery = GetCurrentImageGallery();
    if (gallery) {
        // Groups go in this order: images, buttons, groups, volume controls. The header rows
        // appear in the same order.
        for (int i = 0; i < gallery->ImageCount(); ++i) {
            TTouchPanelImage* picture = gallery->Images(i);
            if (!AddFillItem(igImages, picture, generation, gallery, false)) return;
            // Each picture is made dormant right after its thumbnail is drawn. The gallery is made
            // dormant once all groups are listed.
            picture->Dormant();
        }
        for (int i = 0; i < gallery->ButtonCount(); ++i)
            if (!AddFillItem(igButtons, gallery->Buttons(i), generation, gallery, false)) return;
        for (int i = 0; i < gallery->GroupCount(); ++i)
            if (!AddFillItem(igGroups, gallery->Groups(i), generation, gallery, false)) return;
        for (int i = 0; i < gallery->VolumeCtrlCount(); ++i)
            if (!AddFillItem(igVolumeControls, gallery->VolumeCtrls(i), generation, gallery, false)) return;
        SetGalleryButtons(!gallery->IsReadOnly());
        gallery->Dormant();
    } else {
        SetGalleryButtons(false);
        if (IsProjectImagesSelected())
            if (TTouchPanel* panel = CurrentPanel())
                for (int i = 0; i < panel->GetImageCount(); ++i)
                    if (!AddFillItem(igAllImages, panel->GetImage(i), generation, nullptr, true)) return;
    }
    mFilledImageList = true;
}

void TImageGalleryPane::ImageGalleryUpdated(TZDMObject* Source) {
    // During an in-place rename, a refill would throw away the edited item, so the refill is
    // skipped.
    if (mRenamingInPlace) {
        // The renamed item stays and takes its text in ctrlGalleryEdited.
    } else if ((Source && Source == GetCurrentImageGallery()) || qobject_cast<TTouchPanelImage*>(Source) ||
               qobject_cast<TTouchPanelPageItem*>(Source))
        FillImageGalleryList(true);
    // The designer's selected object is selected again when it is the one that changed.
    if (IKeypadDesigner* designer = mMain->CurrentDesigner(); designer && Source &&
        designer->GetSelectedObject() == Source)
        designer->SelectObject(Source);
}

void TImageGalleryPane::ProjectImagesUpdate() {
    // The panel's images are compared with the listed items, and the list is refilled only when
    // they differ.
    if (!IsProjectImagesSelected()) return;
    TTouchPanel* panel = CurrentPanel();
    if (!panel) {
        ctrlImageGallery->ClearItems();
        return;
    }
    QList<QListWidgetItem*> taken = ctrlImageGallery->ObjectItems();
    bool changed = false;
    // The loop stops at the first image that is missing from the list or modified. Items left in
    // taken belong to images the panel no longer has. Example: panel A, B and list A, B, C leaves
    // C, so the list refills.
    for (int i = 0; i < panel->GetImageCount() && !changed; ++i) {
        TTouchPanelImage* picture = panel->GetImage(i);
        QListWidgetItem* item = FindGalleryListItem(picture);
        taken.removeOne(item);
        changed = !item || picture->GetModified();
    }
    if (changed || !taken.isEmpty()) FillImageGalleryList(true);
}

void TImageGalleryPane::ShowListItem(const TZDMObject* Object) {
    QListWidgetItem* item = FindGalleryListItem(Object);
    if (!item) return;
    ctrlImageGallery->scrollToItem(item, QAbstractItemView::EnsureVisible);
    // The item becomes current without any change to the selection.
    ctrlImageGallery->selectionModel()->setCurrentIndex(ctrlImageGallery->indexFromItem(item),
                                                        QItemSelectionModel::NoUpdate);
}

// ---- handlers

void TImageGalleryPane::cmbImageGallerySelectionClick() { FillImageGalleryList(true); }

void TImageGalleryPane::ctrlImageGalleryAdvancedCustomDrawItem(QPainter* Canvas, const QStyleOptionViewItem& Option,
                                                               const QModelIndex& Index) {
    // This runs during painting, so errors are written to debug output and never passed on.
    try {
        Canvas->save();
        const auto restore = qScopeGuard([Canvas] { Canvas->restore(); });
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette& palette = Option.palette;
        QColor brush, text, pen;
        if (selected) {
            brush = pen = palette.color(QPalette::Highlight);
            text = palette.color(QPalette::HighlightedText);
        } else {
            brush = QColor::fromRgb(GalleryListColour);
            text = palette.color(QPalette::WindowText);
            pen = QColor(192, 192, 192);
        }
        const QRect r = Option.rect;
        // The icon is centred in the cell. Since ItemSize is the icon plus 32 wide, the offset is
        // always 16 pixels.
        const int left = r.left() + (r.width() - GalleryIconSize) / 2;
        const int top = r.top() + 2;
        Canvas->setPen(pen);
        Canvas->setBrush(brush);
        Canvas->drawRect(QRect(QPoint(left - 2, top), QPoint(left + GalleryIconSize + 2, top + GalleryIconSize + 4)));
        const QImage icon = Index.data(ThumbnailRole).value<QImage>();
        if (!icon.isNull()) Canvas->drawImage(left, top + 2, icon);
        // The item under edit has no label drawn, so the editor stands alone below the icon.
        const bool editing = ctrlImageGallery->Editing() && ctrlImageGallery->currentIndex() == Index;
        if (!editing) {
            const QRect label(r.left() + 2, top + GalleryIconSize + 6, r.width() - 4,
                              r.bottom() - (top + GalleryIconSize + 6));
            const QString caption =
                Option.fontMetrics.elidedText(Index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width());
            // The caption stands on the brush colour, as text drawn with an opaque background.
            const QRect textRect =
                Option.fontMetrics.boundingRect(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
            // A selected label gets a highlight 2 pixels wider than its text on each side.
            if (selected) Canvas->fillRect(textRect.adjusted(-2, 0, 2, 0), brush);
            Canvas->setPen(text);
            Canvas->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        }
    } catch (const ETavexError& e) {
        platform::OutputDebugString(QString::fromLatin1(e.ClassName()) +
                                    QStringLiteral(" in TfrmMain.ctrlImageGalleryAdvancedCustomDrawItem: ") +
                                    e.Message());
    } catch (const std::exception& e) {
        platform::OutputDebugString(QStringLiteral("Exception in TfrmMain.ctrlImageGalleryAdvancedCustomDrawItem: ") +
                                    QString::fromUtf8(e.what()));
    }
}

bool TImageGalleryPane::ctrlGalleryEditing(QListWidgetItem* Item) {
    // Header rows carry no panel object, so they can never be renamed.
    return GetPanelObjectFromListItem(Item) && !RefuseReadOnlyGallery(GetCurrentImageGallery(), QStringLiteral("Rename"));
}

void TImageGalleryPane::ctrlGalleryEdited(QListWidgetItem* Item, const QString& Text) {
    TTouchPanelObject* object = GetPanelObjectFromListItem(Item);
    if (!object) return;
    {
        // The rollback clears the flag even if SetName throws.
        const QScopedValueRollback renaming(mRenamingInPlace, true);
        object->SetName(Text);
    }
    // The document keeps the name trimmed: the item shows what it kept.
    if (QListWidgetItem* item = FindGalleryListItem(object)) item->setText(object->GetName());
}

void TImageGalleryPane::ctrlImageGalleryDblClick(QListWidgetItem* Item) {
    IKeypadDesigner* designer = mMain->CurrentDesigner();
    TTouchPanelObject* object = GetPanelObjectFromListItem(Item);
    if (!designer || !object) return;
    // When both the designer's selection and the clicked object are graphics, the object is passed
    // to SelectObject. Otherwise it is added to the designer.
    if (qobject_cast<TTouchPanelGraphic*>(designer->GetSelectedObject()) && qobject_cast<TTouchPanelGraphic*>(object))
        designer->SelectObject(object);
    else
        designer->AddObjectToDesigner(object);
}

// (-1, -1) is the "no press" value, set on release and checked before any drag starts.
void TImageGalleryPane::ctrlImageGalleryMouseActivate(QPoint Pos) { mListClickPos = Pos; }

bool TImageGalleryPane::ctrlImageGalleryMouseMove(QPoint Pos, Qt::MouseButtons Buttons) {
    // No new drag starts during a drag, during an edit, without the left or right button, or from
    // a press on a header or empty space.
    if (ctrlImageGallery->Dragging() || ctrlImageGallery->Editing()) return false;
    if (!(Buttons & (Qt::LeftButton | Qt::RightButton))) return false;
    if (mListClickPos == QPoint(-1, -1)) return false;
    if (!GetZDMObjectFromListItem(ctrlImageGallery->ObjectItemAt(mListClickPos))) return false;
    const QPoint d = Pos - mListClickPos;
    const qint64 threshold = QGuiApplication::styleHints()->startDragDistance();
    // Squared distances are compared in 64 bits. Example: with a 10-pixel threshold, a move of (6,
    // 8) gives 100 and does not drag, while (6, 9) gives 117 and does.
    if (qint64(d.x()) * d.x() + qint64(d.y()) * d.y() <= threshold * threshold) return false;
    // A right-button drag is remembered and passed to the drag object.
    mRightButtonDrag = Buttons & Qt::RightButton;
    return true;
}

void TImageGalleryPane::ctrlImageGalleryMouseUp() { mListClickPos = QPoint(-1, -1); }

TZDMDragObject* TImageGalleryPane::ctrlImageGalleryStartDrag(QPoint Pos) {
    const QList<QListWidgetItem*> selected = ctrlImageGallery->selectedItems();
    // The selected item is preferred over the item under the press.
    QListWidgetItem* item = selected.isEmpty() ? ctrlImageGallery->ObjectItemAt(mListClickPos) : selected.first();
    TTouchPanelObject* object = GetPanelObjectFromListItem(item);
    if (!object) return nullptr;
    auto* drag = new TZDMDragObject(ctrlImageGallery);
    drag->SetZDMObject(object);
    const QRect r = ctrlImageGallery->visualItemRect(item);
    // The offset from the item's top-left becomes the drag image's hot spot in BeginDrag.
    drag->SetItemOffset(Pos - r.topLeft());
    drag->SetAlwaysShowDragImages(true);
    drag->SetRightButtonDrag(mRightButtonDrag);
    drag->SetDraggedItem(item);
    return drag;
}

bool TImageGalleryPane::ctrlImageGalleryDragOver(const QMimeData* Source, QListWidgetItem* Target) const {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    // Only the program's own drags that carry an object can be dropped here.
    if (!drag || !drag->ZDMObject()) return false;
    TZDMObject* object = drag->ZDMObject();
    if (TGallery* gallery = GetCurrentImageGallery()) {
        if (gallery->IsReadOnly()) return false;
        if (object->Owner() == gallery) {
            const auto* dragged = static_cast<const QListWidgetItem*>(drag->DraggedItem());
            const bool listItem = dragged && ctrlImageGallery->ObjectItems().contains(const_cast<QListWidgetItem*>(dragged));
            // An object from this gallery may be dropped on empty space or in its own group. A
            // dragged item that is no longer listed also passes.
            return !Target || !listItem || GetGroupID(dragged) == GetGroupID(Target);
        }
        // Applet containers are refused. Other page items and graphics from elsewhere may be added
        // to a writable gallery.
        if (qobject_cast<TTouchPanelAppletContainer*>(object)) return false;
        return qobject_cast<TTouchPanelPageItem*>(object) || qobject_cast<TTouchPanelGraphic*>(object);
    }
    if (IsProjectImagesSelected())
        return qobject_cast<TTouchPanelImage*>(object) || qobject_cast<TTouchPanelStaticImage*>(object);
    return false;
}

void TImageGalleryPane::ctrlImageGalleryDragDrop(const QMimeData* Source, QListWidgetItem* Target) {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    if (!drag || !drag->ZDMObject()) return;
    TZDMObject* object = drag->ZDMObject();
    TGallery* gallery = GetCurrentImageGallery();
    if (gallery && object->Owner() == gallery) {
        TZDMObject* target = GetZDMObjectFromListItem(Target);
        // Reordering within the gallery's list of that kind: the object lands just before the target.
        if (!target || target->Owner() != gallery || gallery->GetChildList(target) != gallery->GetChildList(object))
            return;
        const int from = object->GetIndex();
        int to = target->GetIndex();
        // The decrement lets for the object leaving its old place. Example: from 1 with the target
        // at 4 gives Move(3), which puts it just before the target.
        if (from < to) --to;
        if (from != to) object->Move(to);
        return;
    }
    TZDMObject* added = nullptr;
    if (gallery) {
        if (auto* panelObject = qobject_cast<TTouchPanelObject*>(object)) added = gallery->AddObject(panelObject);
    } else if (IsProjectImagesSelected()) {
        TTouchPanel* panel = CurrentPanel();
        if (!panel) return;
        TTouchPanelImage* picture = qobject_cast<TTouchPanelImage*>(object);
        // A static image adds the image it shows, not itself.
        if (auto* staticImage = qobject_cast<TTouchPanelStaticImage*>(object)) picture = staticImage->GetImage();
        if (!picture) return;
        added = panel->AddNewImage(picture, false);
        ProjectImagesUpdate();
    }
    if (added) ShowListItem(added);
}

void TImageGalleryPane::ActionCopyClipRegionExecute() {
    // Copying and applying clipping regions work only in project mode, on a selected image.
    if (!IsProjectImagesSelected()) return;
    if (auto* picture = qobject_cast<TTouchPanelImage*>(SelectedObject()))
        ClipPolygonClipboard() = picture->GetClippingPolygon();
}

void TImageGalleryPane::ActionApplyClipRegionExecute() {
    if (!IsProjectImagesSelected()) return;
    if (auto* picture = qobject_cast<TTouchPanelImage*>(SelectedObject()))
        picture->SetClippingPolygon(ClipPolygonClipboard());
}

void TImageGalleryPane::ActionEditClipRegionExecute() {
    const TClipPolygonEditor editor = ClipPolygonEditor();
    // The editor hook may be unset, and then nothing happens. Its result says whether the polygon
    // was changed.
    if (!editor) return;
    TZDMObject* selected = SelectedObject();
    if (auto* picture = qobject_cast<TTouchPanelImage*>(selected)) {
        if (IsProjectImagesSelected() || GetCurrentImageGallery()) editor(picture);
        return;
    }
    TGallery* gallery = GetCurrentImageGallery();
    auto* button = qobject_cast<TTouchPanelButton*>(selected);
    if (!gallery || !button) return;
    // The unpressed, unpressed-active and pressed pictures share the first one's polygon.
    TUpdateScope update(gallery);
    TTouchPanelImage* first = nullptr;
    // The first of references 0 to 2 that is an image is edited. Its polygon is then copied to the
    // others, and each is set once.
    for (int i = 0; i <= 2 && !first; ++i) first = qobject_cast<TTouchPanelImage*>(button->GetImageReference(i));
    if (!first || !editor(first)) return;
    const TPolygon polygon = first->GetClippingPolygon();
    for (int i = 0; i <= 2; ++i)
        if (auto* other = qobject_cast<TTouchPanelImage*>(button->GetImageReference(i)); other && other != first)
            other->SetClippingPolygon(polygon);
}

void TImageGalleryPane::BuildPopupMenu() {
    // The actions are found by name when the menu opens: units that add
    // actions later (sounds, gallery files) appear without changes here.
    static const char* const Items[] = {
        "ActionEditCut",        "ActionEditCopy",       "ActionEditPaste",      nullptr,
        "ActionAddNewImageFile", "ActionAddNewSound",    "ActionFormatBackground", "ActionEditDelete",
        "ActionEditRename",     nullptr,                "ActionEditClipRegion", "ActionCopyClipRegion",
        "ActionApplyClipRegion", nullptr,               "ActionPlaySound",      "ActionStandardSound",
        "ActionShowProperties",
    };
    // The menu is rebuilt each time it opens.
    GalleryPopupMenu->clear();
    bool pendingSeparator = false;
    for (const char* name : Items) {
        if (!name) {
            // A null entry marks a separator. It is added only before the next action found, and
            // only when the menu already has entries, so no separator leads, trails or doubles.
            pendingSeparator = !GalleryPopupMenu->isEmpty();
            continue;
        }
        QAction* action = mMain->FindAction(name);
        if (!action) continue;
        if (pendingSeparator) GalleryPopupMenu->addSeparator();
        pendingSeparator = false;
        GalleryPopupMenu->addAction(action);
    }
}

void TImageGalleryPane::ShowPopupMenu(QPoint GlobalPos) {
    BuildPopupMenu();
    // The action list is updated before the menu appears, so enabled states are current.
    mMain->ActionListUpdate();
    GalleryPopupMenu->popup(GlobalPos);
}

// ---- IShellGalleries

void TImageGalleryPane::LoadGalleries(const QString& folder, TGalleryKind kind) {
    // Sound galleries go to the sound pane. An empty folder adds nothing.
    if (kind == SoundGalleries) {
        mSounds->LoadGalleries(folder);
        return;
    }
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    // Gallery files are listed case-insensitively by name, hidden and system files included.
    const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(ImageGalleryExt)},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // Before "Project images", which stays the last of the first entries.
    int at = cmbImageGallerySelection->findData(QVariant::fromValue<quintptr>(0));
    // Without the zero entry, the galleries are appended at the end.
    if (at < 0) at = cmbImageGallerySelection->count();
    for (const QString& name : names) InsertImageGallery(at++, new TGallery(dir.filePath(name)));
}

void TImageGalleryPane::SelectGalleries(int imageIndex, int soundIndex) {
    mSounds->SelectGallery(soundIndex);
    const int count = cmbImageGallerySelection->count();
    if (count == 0) return;
    // The image index is clamped into the combo. Example: 7 with 3 entries selects 2.
    const int index = std::clamp(imageIndex, 0, count - 1);
    {
        const QSignalBlocker block(cmbImageGallerySelection);
        cmbImageGallerySelection->setCurrentIndex(index);
    }
    // With signals held, no refill happens here, and the false flag marks the list as not yet
    // filled.
    mFilledImageList = false;
    // The list fills when its page is shown; the gallery reads meanwhile.
    if (TGallery* gallery = GetImageGallery(index)) gallery->CheckLoaded(false, true);
}

// An empty combo reports 0, not -1.
int TImageGalleryPane::SelectedImageGallery() const { return std::max(0, cmbImageGallerySelection->currentIndex()); }

int TImageGalleryPane::SelectedSoundGallery() const { return mSounds->SelectedSoundGallery(); }

QList<TGallery*> TImageGalleryPane::ListedImageGalleries() const {
    QList<TGallery*> galleries;
    for (int i = 0; i < GetImageGalleryCount(); ++i)
        if (TGallery* gallery = GetImageGallery(i)) galleries << gallery;
    return galleries;
}

QList<TGallery*> TImageGalleryPane::ListedGalleries() const { return ListedImageGalleries() + mSounds->Galleries(); }

void TImageGalleryPane::SaveGalleries() {
    for (TGallery* gallery : ListedGalleries())
        if (gallery->NeedsSaving()) gallery->Save();
}

// Each changed gallery is handed to step with its name and a save action. step decides when, and
// whether, to run it.
void TImageGalleryPane::SaveChangedGalleries(const TSaveStep& step) {
    for (TGallery* gallery : ListedGalleries())
        if (gallery->NeedsSaving()) step(gallery->ShortName(), [gallery] { gallery->Save(); });
}

QList<IShellGalleries::TChangedGallery> TImageGalleryPane::ChangedGalleries() {
    QList<TChangedGallery> changed;
    for (TGallery* listed : ListedGalleries()) {
        if (!listed->NeedsSaving()) continue;
        // A gallery deleted meanwhile is no longer saved or given up.
        const QPointer<TGallery> gallery(listed);
        // Each entry gives a name, a save action and a drop-changes action. Both actions check the
        // QPointer first.
        changed.append({listed->ShortName(),
                        [gallery] {
                            if (gallery) gallery->Save();
                        },
                        [gallery] {
                            if (gallery) gallery->DropChanges();
                        }});
    }
    return changed;
}

void TImageGalleryPane::OpenGalleryFile(const QString& path, TGalleryKind kind) {
    if (kind == SoundGalleries) {
        mSounds->OpenGalleryFile(path);
        return;
    }
    for (int i = 0; i < GetImageGalleryCount(); ++i) {
        // A gallery that is already listed is selected and filled rather than opened twice.
        if (TGallery* gallery = GetImageGallery(i); gallery && SameFile(gallery->GetName(), path)) {
            cmbImageGallerySelection->setCurrentIndex(i);
            FillImageGalleryList(true);
            return;
        }
    }
    // A newly opened file goes first, before every other entry.
    InsertImageGallery(0, new TGallery(path));
    cmbImageGallerySelection->setCurrentIndex(0);
    FillImageGalleryList(true);
}

void TImageGalleryPane::FreeGalleries() {
    // The generation bump stops any fill still pumping events. The items are cleared before any
    // gallery is deleted.
    ++mFillGeneration;
    ctrlImageGallery->ClearItems();
    mFilledImageList = false;
    QList<TGallery*> galleries;
    // The pointers are gathered first, because removing entries shifts the indices.
    for (int i = 0; i < GetImageGalleryCount(); ++i)
        if (TGallery* gallery = GetImageGallery(i)) galleries << gallery;
    {
        const QSignalBlocker block(cmbImageGallerySelection);
        // Entries are removed from the end so the indices still to visit stay valid. The "Project
        // images" entry stays.
        for (int i = cmbImageGallerySelection->count() - 1; i >= 0; --i)
            if (GetImageGallery(i)) cmbImageGallerySelection->removeItem(i);
    }
    // Each gallery saves and goes, whatever another one's save raised.
    for (TGallery* gallery : galleries) {
        // The callback is cleared before Close, so closing cannot call back into the pane.
        gallery->SetOnUpdate({});
        platform::Guarded([gallery] { gallery->Close(); });
        delete gallery;
    }
    // Sound galleries are freed last, after every image gallery is gone.
    mSounds->FreeGalleries();
}

TZDMObject* TImageGalleryPane::FindStandardSound(const QUuid& guid, TZDMObjectClass objectClass) {
    // Only sound classes are looked up. A null class gives null.
    if (!objectClass || !objectClass->MetaObject()->inherits(&TTouchPanelSound::staticMetaObject)) return nullptr;
    return mSounds->GetSound(guid);
}

IShellGalleries::TEditState TImageGalleryPane::EditState(TZDMObject* Selection) const {
    TEditState s;
    TGallery* gallery = GetCurrentImageGallery();
    s.ImageGallerySelected = gallery != nullptr;
    s.ImageGalleryWritable = gallery && !gallery->IsReadOnly();
    s.ProjectMode = IsProjectImagesSelected();
    auto* picture = qobject_cast<TTouchPanelImage*>(Selection);
    // This holds only for an image owned by the current, writable gallery.
    s.ImageInWritableGallery = picture && gallery && s.ImageGalleryWritable && picture->Owner() == gallery;
    TZDMObject* clipboard = GetClipboardObject();
    // In a gallery, pasting needs a writable gallery and any panel object. In project mode it
    // needs a current panel and a graphic. Focus in the sound list overrides both.
    if (gallery)
        s.CanPaste = s.ImageGalleryWritable && qobject_cast<TTouchPanelObject*>(clipboard);
    else if (s.ProjectMode)
        s.CanPaste = CurrentPanel() && qobject_cast<TTouchPanelGraphic*>(clipboard);
    s.ClipRegionSuitable = picture && TTouchPanelImage::IsSuitableClippingPolygon(ClipPolygonClipboard());
    TGallery* sounds = mSounds->GetCurrentSoundGallery();
    s.SoundGallerySelected = sounds != nullptr;
    s.SoundGalleryWritable = sounds && !sounds->IsReadOnly();
    if (mSounds->ListFocused()) s.CanPaste = mSounds->CanPaste();
    if (auto* sound = qobject_cast<TTouchPanelSound*>(Selection)) {
        const QUuid standard = mMain->StandardSoundGUID();
        // Without a standard GUID from the main form, the sound's own flag answers. Otherwise the
        // sound's GUID must match.
        s.StandardSound = standard.isNull() ? sound->GetStandard() : sound->GetGUID() == standard;
    }
    return s;
}

void TImageGalleryPane::PasteIntoFocusedList() {
    if (mSounds->ListFocused()) {
        mSounds->PasteIntoList();
        return;
    }
    // Image pasting needs this list to be the focused work widget.
    if (WorkFocusWidget() != ctrlImageGallery) return;
    TZDMObject* clipboard = GetClipboardObject();
    if (!clipboard) return;
    TZDMObject* added = nullptr;
    if (TGallery* gallery = GetCurrentImageGallery()) {
        if (auto* object = qobject_cast<TTouchPanelObject*>(clipboard)) added = gallery->AddObject(object);
    } else if (IsProjectImagesSelected()) {
        TTouchPanel* panel = CurrentPanel();
        if (!panel) return;
        // In project mode, only images and graphic arrays are pasted. The list is then compared
        // with the panel and refilled if they differ.
        if (auto* image = qobject_cast<TTouchPanelImage*>(clipboard))
            added = panel->AddNewImage(image, false);
        else if (auto* array = qobject_cast<TTouchPanelGraphicArray*>(clipboard))
            added = panel->AddNewGraphicArray(array, false);
        ProjectImagesUpdate();
    }
    if (added) ShowListItem(added);
}

QString GalleryUserName(const TZDMObject* Object) {
    if (!Object->GetName().isEmpty()) return Object->GetName();
    // An unnamed button, group or volume control gets a name from its kind and its one-based
    // index. Example: an unnamed button at index 2 is "Button 3". Any other unnamed object shows
    // its class name.
    const char* kind = qobject_cast<const TTouchPanelButton*>(Object)          ? "Button"
                       : qobject_cast<const TTouchPanelPageItemGroup*>(Object) ? "Group"
                       : qobject_cast<const TTouchPanelVolumeCtrl*>(Object)    ? "Volume control"
                                                                               : nullptr;
    if (!kind) return Object->GetClass()->GetClassName();
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(Object->GetIndex() + 1);
}

int TImageGalleryPane::GetGalleryUsage(const TZDMObject* Object, TTreeList& Users) const {
    // Image and sound galleries alike: the object's own gallery answers.
    const auto* object = qobject_cast<const TTouchPanelObject*>(Object);
    // An object not owned by a gallery has no usage, so the result is 0.
    auto* gallery = object ? qobject_cast<TGallery*>(object->Owner()) : nullptr;
    Users.SetNameOf(GalleryUserName);
    return gallery ? gallery->GetReferenceCount(object, &Users) : 0;
}

void RegisterImageGalleryPane() {
    // The factory makes a new pane for each main form it is given.
    RegisterShellGalleries([](TfrmMain* main) { return std::make_unique<TImageGalleryPane>(main); });
}

} // namespace zdm
