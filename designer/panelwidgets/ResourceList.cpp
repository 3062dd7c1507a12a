/*
 * Builds the grouped resource list on a plain QListWidget. Headers are ordinary rows marked under
 * a data role and hidden while their group has no entries. The item subclass's operator< drives
 * both IsSorted and Qt's sortItems. Drags start from the list's own mouse handling, not Qt's.
 * Locals are preset to false or null before each guarded handler call, so those are the results
 * when the call sets nothing.
 */
#include "designer/panelwidgets/ResourceList.h"

#include "model/ZDMObject.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"

#include <QDrag>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleHints>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace zdm {

namespace {

// Header rows carry true under this role; entries never set it, so it reads false for them.
constexpr int HeaderRole = Qt::UserRole + 2;
// The object's address, compared without touching the object (it may be gone).
constexpr int AddressRole = Qt::UserRole + 5;

// Entries order by group (its header first), then by their objects' indexes;
// entries whose objects have no index keep their places.
class TResourceListItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Headers carry their group under ZDMGroupRole too, so they sort into their group ahead of its
    // entries. For example, two group-1 entries with indexes 2 and 5 order by 2 < 5.
    bool operator<(const QListWidgetItem& Other) const override {
        const int group = GetGroupID(this), otherGroup = GetGroupID(&Other);
        if (group != otherGroup) return group < otherGroup;
        const bool header = TResourceList::IsHeader(this), otherHeader = TResourceList::IsHeader(&Other);
        if (header != otherHeader) return header;
        const TZDMObject* a = GetZDMObjectFromListItem(this);
        const TZDMObject* b = GetZDMObjectFromListItem(&Other);
        // An entry without an object is less than nothing and nothing is less than it, so it
        // compares as equal to its neighbours.
        if (!a || !b) return false;
        return a->GetIndex() < b->GetIndex();
    }
};

} // namespace

TResourceList::TResourceList(IResourceListHandler* Handler, QWidget* Parent) : QListWidget(Parent), mHandler(Handler) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(false); // the window starts drags itself, past the drag distance
    // Drops are accepted on both the widget and its viewport, since the drag events arrive at the
    // viewport.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Only the edit key starts caption editing; clicks and double clicks do not.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(18, 18));
}

void TResourceList::SetGroups(const QStringList& Captions) {
    // Only groups beyond the headers already made get a header. With 2 headers and 4 captions,
    // groups 2 and 3 are added; existing captions are never changed, and surplus headers stay.
    for (int group = int(mHeaders.size()); group < Captions.size(); ++group) {
        auto* header = new TResourceListItem(Captions[group]);
        header->setData(HeaderRole, true);
        header->setData(ZDMGroupRole, group);
        // Enabled only: a header can be neither selected, edited nor dragged.
        header->setFlags(Qt::ItemIsEnabled);
        QFont bold = font();
        bold.setBold(true);
        header->setFont(bold);
        header->setHidden(true);
        addItem(header);
        mHeaders.append(header);
    }
    // Sorting moves each new header to the front of its group and shows it if the group has
    // entries.
    SortItems();
}

bool TResourceList::IsHeader(const QListWidgetItem* Item) {
    return Item && Item->data(HeaderRole).toBool();
}

QListWidgetItem* TResourceList::FindItem(const TZDMObject* Object) const {
    if (!Object) return nullptr;
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(AddressRole).value<quintptr>() == quintptr(Object)) return item(i);
    return nullptr;
}

QListWidgetItem* TResourceList::AddItem(TZDMObject* Object, const QString& Caption, const QIcon& Icon, int Group) {
    auto* entry = new TResourceListItem(Icon, Caption);
    SetListItemZDMObject(entry, Object);
    entry->setData(AddressRole, quintptr(Object));
    entry->setData(ZDMGroupRole, Group);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                    Qt::ItemIsDropEnabled);
    // The entry is appended at the end; it reaches its group's place only when SortItems runs.
    addItem(entry);
    return entry;
}

QList<QListWidgetItem*> TResourceList::ObjectItems() const {
    QList<QListWidgetItem*> result;
    for (int i = 0; i < count(); ++i)
        if (!IsHeader(item(i))) result.append(item(i));
    return result;
}

void TResourceList::SelectOnly(QListWidgetItem* Item) {
    // Headers are skipped, so the loop never tries to select them.
    for (QListWidgetItem* entry : ObjectItems()) entry->setSelected(entry == Item);
    // NoUpdate keeps the selection just set; a null Item leaves the current entry as it is.
    if (Item) setCurrentItem(Item, QItemSelectionModel::NoUpdate);
}

void TResourceList::DeleteItem(QListWidgetItem* Item) {
    // Refusing headers keeps the pointers in mHeaders valid.
    if (!Item || IsHeader(Item)) return;
    delete takeItem(row(Item));
}

void TResourceList::ClearItems() {
    // ObjectItems is a snapshot and each row is looked up afresh, so removing entries while
    // looping stays correct.
    for (QListWidgetItem* entry : ObjectItems()) delete takeItem(row(entry));
    UpdateHeaders();
}

bool TResourceList::IsSorted() const {
    // Checks adjacent pairs with the same operator< that sortItems uses.
    for (int i = 1; i < count(); ++i)
        if (*item(i) < *item(i - 1)) return false;
    return true;
}

void TResourceList::SortItems() {
    // Qt's sort is skipped when the order already holds; the headers are updated either way.
    if (!IsSorted()) sortItems(Qt::AscendingOrder);
    UpdateHeaders();
}

void TResourceList::UpdateHeaders() {
    QList<bool> used(mHeaders.size(), false);
    for (QListWidgetItem* entry : ObjectItems()) {
        const int group = GetGroupID(entry);
        // An entry whose group has no header is ignored and shows no header.
        if (group >= 0 && group < used.size()) used[group] = true;
    }
    for (int group = 0; group < mHeaders.size(); ++group) mHeaders[group]->setHidden(!used[group]);
}

QListWidgetItem* TResourceList::ObjectItemAt(QPoint Pos) const {
    // itemAt also returns header rows, which are filtered out here.
    QListWidgetItem* entry = itemAt(Pos);
    return IsHeader(entry) ? nullptr : entry;
}

int TResourceList::ColumnWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QListWidgetItem* entry : ObjectItems()) widest = std::max(widest, metrics.horizontalAdvance(entry->text()));
    // For example, 18-pixel icons and a widest caption of 100 pixels give 18 + 100 + 16 = 134.
    // Headers are not measured.
    return iconSize().width() + widest + 16;
}

void TResourceList::BeginDrag() {
    // The drag offers copy and move, and startDrag makes move the default action.
    startDrag(Qt::CopyAction | Qt::MoveAction);
}

void TResourceList::startDrag(Qt::DropActions Actions) {
    QMimeData* data = nullptr;
    // A null drag object, or a call that sets nothing, cancels the drag before any QDrag is made.
    platform::Guarded([&] { data = mHandler->ResourceListStartDrag(this); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QListWidgetItem* current = currentItem()) drag->setPixmap(current->icon().pixmap(iconSize()));
    mDragging = true;
    // exec runs a nested loop until the drop; mDragging stays true throughout, so mouseMoveEvent
    // cannot start a second drag.
    drag->exec(Actions, Qt::MoveAction);
    mDragging = false;
}

void TResourceList::dragEnterEvent(QDragEnterEvent* Event) {
    bool accept = false;
    platform::Guarded([&] {
        // A header or empty space under the pointer is passed to the handler as a null target.
        accept = mHandler->ResourceListDragOver(this, Event->mimeData(), ObjectItemAt(Event->position().toPoint()));
    });
    Event->setAccepted(accept);
    if (accept) Event->acceptProposedAction();
}

void TResourceList::dragMoveEvent(QDragMoveEvent* Event) {
    bool accept = false;
    platform::Guarded([&] {
        accept = mHandler->ResourceListDragOver(this, Event->mimeData(), ObjectItemAt(Event->position().toPoint()));
    });
    Event->setAccepted(accept);
    if (accept) Event->acceptProposedAction();
}

void TResourceList::dropEvent(QDropEvent* Event) {
    platform::Guarded([&] {
        QListWidgetItem* target = ObjectItemAt(Event->position().toPoint());
        // The drop point is checked again; a refused drop is left unaccepted and never reaches
        // ResourceListDragDrop.
        if (!mHandler->ResourceListDragOver(this, Event->mimeData(), target)) return;
        Event->acceptProposedAction();
        mHandler->ResourceListDragDrop(this, Event->mimeData(), target);
    });
}

void TResourceList::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        const QPoint pos = Event->position().toPoint();
        // A press is recorded only for the left button on an entry while no caption is edited; the
        // base handler still does the selecting.
        if (!Editing() && ObjectItemAt(pos)) mPressPos = pos;
    }
    QListWidget::mousePressEvent(Event);
}

void TResourceList::mouseMoveEvent(QMouseEvent* Event) {
    platform::Guarded([&] {
        if (Dragging() || Editing() || !(Event->buttons() & Qt::LeftButton)) return;
        // The entry under the press point must still carry an object, or no drag starts.
        if (!PressPending() || !GetZDMObjectFromListItem(ObjectItemAt(mPressPos))) return;
        const QPoint d = Event->position().toPoint() - mPressPos;
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        // Squared distances avoid a root. With a threshold of 10, a move of (6,8) gives 100, which
        // is not beyond 100, so nothing happens; a move of (7,8) gives 113 and starts the drag.
        if (d.x() * d.x() + d.y() * d.y() <= threshold * threshold) return;
        mBeginningDrag = true;
        // The guard resets both flags however BeginDrag returns, so one press starts at most one
        // drag.
        auto done = qScopeGuard([this] {
            mBeginningDrag = false;
            mPressPos = QPoint(-1, -1);
        });
        BeginDrag();
    });
    QListWidget::mouseMoveEvent(Event);
}

void TResourceList::mouseReleaseEvent(QMouseEvent* Event) {
    QListWidget::mouseReleaseEvent(Event);
    // Cleared after the base handler, so the release ends any press still pending.
    mPressPos = QPoint(-1, -1);
}

} // namespace zdm
