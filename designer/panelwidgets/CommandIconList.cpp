/*
 * Builds a scrolling icon list split into sections. Group 0 has no header, and each further group
 * has a collapsible header; every section is a QListWidget in icon mode. Entries carry their
 * object and its address, and a delegate passes drawing and edited captions to the handler and the
 * owner. Drags start in a section. Drops over a section or over the area around the sections ask
 * the owner, and the owner asks the handler whether the drop is taken or refused with a reason.
 * Selection is kept to one entry across all sections by clearing the others, with a flag that
 * stops that clearing from feeding back.
 */
#include "designer/panelwidgets/CommandIconList.h"

#include "model/ZDMObject.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zdm {

namespace {

// The object's address, compared without touching the object (it may be gone).
constexpr int AddressRole = Qt::UserRole + 5;

// Entries order by their objects' indexes (equal when either has none).
class TCommandEntry : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget::sortItems and IsSorted call this. For example, objects with indexes 3 and 7 put
    // the entry for 3 first.
    bool operator<(const QListWidgetItem& Other) const override {
        const TZDMObject* a = GetZDMObjectFromListItem(this);
        const TZDMObject* b = GetZDMObjectFromListItem(&Other);
        if (!a || !b) return false;
        return a->GetIndex() < b->GetIndex();
    }
};

// The owner draws the entries; an edited caption goes to the owner, not
// into the entry.
class TCommandEntryDelegate : public QStyledItemDelegate {
public:
    TCommandEntryDelegate(TCommandIconList* List, TCommandListSection* Section)
        : QStyledItemDelegate(Section), mList(List), mSection(Section) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // The entry is looked up by row in this delegate's own section, because each section has
        // its own delegate.
        QListWidgetItem* entry = mSection->item(Index.row());
        // Drawing is left entirely to the handler; the default item painting never runs.
        platform::Guarded([&] { mList->Handler()->CommandListDrawItem(mList, Painter, Option, entry); });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every entry takes exactly one grid cell, in line with setUniformItemSizes in the
        // section.
        return {TCommandIconList::GridWidth, TCommandIconList::GridHeight};
    }
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        const QRect r = Option.rect;
        const int h = Editor->sizeHint().height();
        // The caption editor sits 6 pixels below the icon and spans the full cell width, over the
        // caption rather than the icon.
        Editor->setGeometry(r.left(), r.top() + TCommandIconList::IconSize + 6, r.width(), h);
    }
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        auto* edit = qobject_cast<QLineEdit*>(Editor);
        QListWidgetItem* entry = mSection->item(Index.row());
        // The entry's text is not changed here. Whatever receives ItemEdited decides whether and
        // how the caption changes.
        if (edit && entry) emit mList->ItemEdited(entry, edit->text());
    }

private:
    TCommandIconList* mList;
    TCommandListSection* mSection;
};

} // namespace

// --- sections ------------------------------------------------------------------

TCommandListSection::TCommandListSection(TCommandIconList* Owner, int Group, QWidget* Parent)
    : QListWidget(Parent), mOwner(Owner), mGroup(Group) {
    // Named by group number, so each section can be found by name.
    setObjectName(QStringLiteral("ctrlCommandListGroup%1").arg(Group));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(TCommandIconList::IconSize, TCommandIconList::IconSize));
    setGridSize(QSize(TCommandIconList::GridWidth, TCommandIconList::GridHeight));
    // With Static movement, entries cannot be dragged to free positions inside a view. Order
    // changes only through the code, such as Sort, MoveToGroup or the handler's drop.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Both scroll bars are off: FitHeight makes the section as tall as its contents, and only the
    // outer area scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drag events arrive at the viewport, so it must accept drops as well as the widget.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Editing starts with the edit key, or with a click on an entry that is already selected.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TCommandEntryDelegate(Owner, this));
    // Selection changes go to the owner, which keeps at most one selection across all sections.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { mOwner->SectionSelectionChanged(this); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) { emit mOwner->ItemClicked(Item); });
}

void TCommandListSection::FitHeight() {
    // The sections take the scrolling area's width (a hidden section has no width of its own yet).
    const int width = mOwner->viewport()->width() - 2 * frameWidth();
    // The result is at least one column. For example, a width of 3.5 grid widths gives 3 columns,
    // and 7 entries then need (7+2)/3 = 3 rows.
    const int columns = std::max(1, width / TCommandIconList::GridWidth);
    const int rows = (count() + columns - 1) / columns;
    // Even an empty section keeps one row of height, plus the frame and a 4-pixel slack.
    setFixedHeight(std::max(1, rows) * TCommandIconList::GridHeight + 2 * frameWidth() + 4);
}

void TCommandListSection::startDrag(Qt::DropActions Actions) {
    QMimeData* data = nullptr;
    // The handler builds the drag data, and no data means no drag. Exceptions from the handler
    // stay inside Guarded.
    platform::Guarded([&] { data = mOwner->Handler()->CommandListStartDrag(mOwner); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QListWidgetItem* current = currentItem()) drag->setPixmap(current->icon().pixmap(iconSize()));
    // exec blocks until the drag ends, so mDragging is true for the whole drag, including the drop
    // handling that runs inside it.
    mOwner->mDragging = true;
    drag->exec(Actions, Qt::MoveAction);
    mOwner->mDragging = false;
    // Clears any target highlight that the drag left in this section.
    mDropTarget = nullptr;
}

bool TCommandListSection::DragOver(QDropEvent* Event) {
    bool takes = false;
    QListWidgetItem* target = itemAt(Event->position().toPoint());
    // accept can be true while takes is false. A refused drop that has a reason is still accepted,
    // so that the drop arrives and the reason can be shown.
    const bool accept = mOwner->DragOver(Event->mimeData(), target, &takes);
    // Only an entry that takes the drop shows as its target.
    if (mDropTarget != (takes ? target : nullptr)) {
        mDropTarget = takes ? target : nullptr;
        viewport()->update();
    }
    Event->setAccepted(accept);
    if (accept) Event->acceptProposedAction();
    return accept;
}

void TCommandListSection::dragEnterEvent(QDragEnterEvent* Event) {
    DragOver(Event);
}

void TCommandListSection::dragMoveEvent(QDragMoveEvent* Event) {
    DragOver(Event);
}

void TCommandListSection::dragLeaveEvent(QDragLeaveEvent*) {
    mDropTarget = nullptr;
    viewport()->update();
}

void TCommandListSection::dropEvent(QDropEvent* Event) {
    QListWidgetItem* target = itemAt(Event->position().toPoint());
    // The highlight is cleared before Drop, so it is gone even while the handler shows a message.
    mDropTarget = nullptr;
    viewport()->update();
    Event->acceptProposedAction();
    mOwner->Drop(Event->mimeData(), target);
}

// The scrolling area's inside around the sections: drops there have no target entry.
class TCommandListArea : public QWidget {
public:
    TCommandListArea(TCommandIconList* Owner) : QWidget(Owner), mOwner(Owner) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override { DragOver(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { DragOver(Event); }
    void dropEvent(QDropEvent* Event) override {
        Event->acceptProposedAction();
        // A drop in the space outside every section reaches the owner with no target entry.
        mOwner->Drop(Event->mimeData(), nullptr);
    }

private:
    void DragOver(QDropEvent* Event) {
        const bool accept = mOwner->DragOver(Event->mimeData(), nullptr);
        Event->setAccepted(accept);
        if (accept) Event->acceptProposedAction();
    }
    TCommandIconList* mOwner;
};

void TCommandListSection::resizeEvent(QResizeEvent* Event) {
    QListWidget::resizeEvent(Event);
    FitHeight();
}

// --- the list --------------------------------------------------------------------

TCommandIconList::TCommandIconList(ICommandIconListHandler* Handler, const QStringList& GroupHeaders,
                                   QWidget* Parent)
    : QScrollArea(Parent), mHandler(Handler) {
    // A resizable widget makes the inner area follow the viewport width, which FitHeight uses to
    // count columns.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new TCommandListArea(this);
    inner->setObjectName(QStringLiteral("ctrlCommandListSections"));
    inner->setAutoFillBackground(true);
    inner->setBackgroundRole(QPalette::Base);
    auto* box = new QVBoxLayout(inner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // There is one more section than headers: group 0 has none, and group g uses header g-1. For
    // example, two headers give sections 0, 1 and 2.
    for (int group = 0; group <= GroupHeaders.size(); ++group) {
        QToolButton* header = nullptr;
        if (group > 0) {
            header = new QToolButton(inner);
            header->setObjectName(QStringLiteral("ctrlCommandListHeader%1").arg(group));
            header->setText(GroupHeaders[group - 1]);
            header->setCheckable(true);
            header->setChecked(true);
            header->setAutoRaise(true);
            header->setArrowType(Qt::DownArrow);
            header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            box->addWidget(header);
        }
        auto* section = new TCommandListSection(this, group, inner);
        box->addWidget(section);
        if (header)
            connect(header, &QToolButton::toggled, this, [header, section](bool Expanded) {
                header->setArrowType(Expanded ? Qt::DownArrow : Qt::RightArrow);
                // Collapsing hides the section. Expanding shows it only when it has entries, the
                // same rule that UpdateLayout applies.
                section->setVisible(Expanded && section->count() > 0);
            });
        mSections.append(section);
        mHeaders.append(header);
    }
    // The stretch keeps the sections packed at the top when they are shorter than the area.
    box->addStretch(1);
    setWidget(inner);
    // Every section starts empty, so this hides all headers and sections until entries are added
    // and UpdateLayout runs again.
    UpdateLayout();
}

QList<QListWidgetItem*> TCommandIconList::Items() const {
    QList<QListWidgetItem*> result;
    for (TCommandListSection* section : mSections)
        for (int i = 0; i < section->count(); ++i) result.append(section->item(i));
    return result;
}

int TCommandIconList::Count() const {
    int n = 0;
    for (TCommandListSection* section : mSections) n += section->count();
    return n;
}

QListWidgetItem* TCommandIconList::FindItem(const TZDMObject* Object) const {
    if (!Object) return nullptr;
    for (TCommandListSection* section : mSections)
        for (int i = 0; i < section->count(); ++i)
            if (section->item(i)->data(AddressRole).value<quintptr>() == quintptr(Object)) return section->item(i);
    return nullptr;
}

QListWidgetItem* TCommandIconList::AddItem(TZDMObject* Object, const QString& Caption, int Group) {
    // A group number without a section falls back to section 0.
    TCommandListSection* section = mSections.value(Group, mSections.first());
    auto* entry = new TCommandEntry(Caption);
    SetListItemZDMObject(entry, Object);
    entry->setData(AddressRole, quintptr(Object));
    entry->setData(ZDMGroupRole, section->Group());
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    section->addItem(entry);
    return entry;
}

QListWidgetItem* TCommandIconList::MoveToGroup(QListWidgetItem* Item, int Group) {
    TCommandListSection* from = SectionOf(Item);
    TCommandListSection* to = mSections.value(Group);
    // Nothing moves for an unknown group, an item in no section, or an item already in the target
    // section.
    if (!from || !to || from == to) return Item;
    const bool selected = Item->isSelected();
    // takeItem removes the item without deleting it but drops its selection, so the selection is
    // restored after the move.
    from->takeItem(from->row(Item));
    Item->setData(ZDMGroupRole, Group);
    to->addItem(Item);
    if (selected) SelectItem(Item);
    return Item;
}

void TCommandIconList::DeleteItem(QListWidgetItem* Item) {
    // The taken item is deleted here. An item that is in no section is left untouched.
    if (TCommandListSection* section = SectionOf(Item)) delete section->takeItem(section->row(Item));
}

int TCommandIconList::GroupOf(const QListWidgetItem* Item) {
    return GetGroupID(Item);
}

TCommandListSection* TCommandIconList::SectionOf(const QListWidgetItem* Item) {
    return Item ? qobject_cast<TCommandListSection*>(Item->listWidget()) : nullptr;
}

bool TCommandIconList::IsSorted() const {
    for (TCommandListSection* section : mSections)
        for (int i = 1; i < section->count(); ++i)
            if (*section->item(i) < *section->item(i - 1)) return false;
    return true;
}

void TCommandIconList::Sort() {
    // Each section is sorted separately through TCommandEntry::operator<.
    for (TCommandListSection* section : mSections) section->sortItems(Qt::AscendingOrder);
}

QListWidgetItem* TCommandIconList::SelectedItem() const {
    for (TCommandListSection* section : mSections) {
        const QList<QListWidgetItem*> selected = section->selectedItems();
        if (!selected.isEmpty()) return selected.first();
    }
    return nullptr;
}

void TCommandIconList::SelectItem(QListWidgetItem* Item) {
    {
        const QSignalBlocker blocker(this);
        // While the flag is set, SectionSelectionChanged ignores the clearing in the other
        // sections. Only this method's emit at the end reports the change, and the blocker also
        // holds back the list's own signals during the clearing.
        mSyncingSelection = true;
        for (TCommandListSection* section : mSections)
            if (section != SectionOf(Item)) section->clearSelection();
        mSyncingSelection = false;
    }
    if (TCommandListSection* section = SectionOf(Item)) {
        section->setCurrentItem(Item);
        // This selection runs SectionSelectionChanged for the item's section, and that also emits
        // SelectionChanged.
        Item->setSelected(true);
    }
    emit SelectionChanged();
}

void TCommandIconList::ScrollToItem(QListWidgetItem* Item) {
    if (TCommandListSection* section = SectionOf(Item)) {
        section->scrollToItem(Item);
        const QRect r = section->visualItemRect(Item);
        // Scrolls the outer area to the entry's centre in area coordinates, with a margin of half
        // the entry's height plus 4 pixels.
        ensureVisible(0, section->y() + r.center().y(), 0, r.height() / 2 + 4);
    }
}

void TCommandIconList::EditItem(QListWidgetItem* Item) {
    if (TCommandListSection* section = SectionOf(Item)) {
        ScrollToItem(Item);
        section->setFocus();
        section->editItem(Item);
    }
}

bool TCommandIconList::HasWorkFocus() const {
    for (TCommandListSection* section : mSections)
        if (::HasWorkFocus(section)) return true;
    return false;
}

bool TCommandIconList::Editing() const {
    for (TCommandListSection* section : mSections)
        if (section->Editing()) return true;
    return false;
}

void TCommandIconList::UpdateLayout() {
    for (int group = 0; group < mSections.size(); ++group) {
        TCommandListSection* section = mSections[group];
        const bool used = section->count() > 0;
        QToolButton* header = mHeaders[group];
        if (header) header->setVisible(used);
        // A section shows only when it has entries and, if it has a header, while that header is
        // expanded. The header of an empty group is hidden too.
        section->setVisible(used && (!header || header->isChecked()));
        section->FitHeight();
        // Forces Qt to lay out the entries again for the current width.
        if (used) section->doItemsLayout();
    }
}

void TCommandIconList::resizeEvent(QResizeEvent* Event) {
    QScrollArea::resizeEvent(Event);
    // A new width changes the number of columns, so every section's height is recomputed.
    for (TCommandListSection* section : mSections) section->FitHeight();
}

bool TCommandIconList::DragOver(const QMimeData* Source, QListWidgetItem* Target, bool* Takes) {
    bool takes = false, told = false;
    platform::Guarded([&] {
        takes = mHandler->CommandListDragOver(this, Source, Target);
        // A refusal reason is asked for only when the handler does not take the drop.
        told = !takes && !mHandler->CommandListRefusal(this, Source, Target).isEmpty();
    });
    if (Takes) *Takes = takes;
    // The drop is also accepted when a refusal has a reason, so that Drop can show that reason.
    // Without a reason, the cursor shows that no drop is possible.
    return takes || told;
}

void TCommandIconList::Drop(const QMimeData* Source, QListWidgetItem* Target) {
    platform::Guarded([&] {
        // The handler is asked again at drop time, instead of reusing its last drag-over answer.
        if (mHandler->CommandListDragOver(this, Source, Target)) {
            mHandler->CommandListDragDrop(this, Source, Target);
            return;
        }
        const QString reason = mHandler->CommandListRefusal(this, Source, Target);
        if (!reason.isEmpty())
            platform::ShowMessageBox(reason, QStringLiteral("Drop"), platform::MsgIcon::Information);
    });
}

void TCommandIconList::SectionSelectionChanged(TCommandListSection* Section) {
    if (mSyncingSelection) return;
    // When a section only loses its selection, the other sections are left as they are.
    // SelectionChanged is still emitted.
    if (!Section->selectedItems().isEmpty()) {
        mSyncingSelection = true;
        for (TCommandListSection* other : mSections)
            if (other != Section) other->clearSelection();
        mSyncingSelection = false;
    }
    emit SelectionChanged();
}

} // namespace zdm
