/*
 * Gives the display-keypad page tree its node type and its drag-and-drop wiring. Each node keeps
 * its TNodeType in a data role, and the header, page and command lookups are worked out by walking
 * up through parents, so a node's answers change when it is moved under another header. The tree
 * view hands each drag start, drag-over and drop to the designer window and turns the window's
 * answers into Qt accept or ignore calls. The menu entry holds its object through a QPointer, so
 * RefObject yields null once that object is destroyed.
 */
#include "designer/displaykeypad/PNDPageTree.h"

#include "designer/displaykeypad/PNDDesigner.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/PndModel.h"
#include "platform/MessageBox.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace zdm {

// --- TPageItemNode ---------------------------------------------------------------------

TNodeType TPageItemNode::GetNodeType() const {
    return TNodeType(data(0, NodeTypeRole).toInt());
}

TTouchPanelStoredObject* TPageItemNode::GetCommandObject() const {
    switch (GetNodeType()) {
    // A command node's object is cast; a stored object of another class gives null.
    case CommandNode: return qobject_cast<TTouchPanelStoredObject*>(GetObject());
    case ItemNode: {
        TPNDPageItem* item = GetPageItem();
        return item ? item->GetCommand() : nullptr;
    }
    default: return nullptr;
    }
}

TPNDPageItem* TPageItemNode::GetPageItem() const {
    return GetNodeType() == ItemNode ? qobject_cast<TPNDPageItem*>(GetObject()) : nullptr;
}

TPageItemNode* TPageItemNode::GetHeaderNode() const {
    // The walk starts at this node, so a header returns itself; it ends with null at the first
    // ancestor that is not a page-tree node.
    for (const QTreeWidgetItem* n = this; n; n = n->parent()) {
        if (n->type() != NodeType) return nullptr;
        auto* node = static_cast<const TPageItemNode*>(n);
        if (node->IsHeader()) return const_cast<TPageItemNode*>(node);
    }
    return nullptr;
}

TNodeType TPageItemNode::GetHeaderType() const {
    TPageItemNode* header = GetHeaderNode();
    // A node with no header above it reports its own type instead.
    return header ? header->GetNodeType() : GetNodeType();
}

TPNDPage* TPageItemNode::GetPage() const {
    TPageItemNode* header = GetHeaderNode();
    return header ? qobject_cast<TPNDPage*>(header->GetObject()) : nullptr;
}

bool TPageItemNode::IsLinkedFromAbove(const TZDMObject* Object) const {
    if (!Object) return false;
    // The walk starts at the parent, so the node's own object never counts. Unlike GetHeaderNode,
    // it skips foreign items rather than stopping at them.
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent()) {
        if (p->type() != NodeType) continue;
        auto* node = static_cast<const TPageItemNode*>(p);
        if (node->GetObject() == Object || node->GetCommandObject() == Object) return true;
    }
    return false;
}

QString TPageItemNode::HeaderCaption(TNodeType Type) {
    switch (Type) {
    case ItemsHeaderNode: return QStringLiteral("Page items");
    case PowerHeaderNode: return QStringLiteral("Power");
    case VolUpHeaderNode: return QStringLiteral("Vol +");
    case VolDownHeaderNode: return QStringLiteral("Vol -");
    case MuteHeaderNode: return QStringLiteral("Mute");
    case PageLoadHeaderNode: return QStringLiteral("On page load");
    default: return {};
    }
}

int TPageItemNode::HeaderImageIndex(TNodeType Type) {
    // The array is indexed by header type in enum order, so MuteHeaderNode (4) gives 16. ItemNode
    // and CommandNode are at or past HeaderCount and get -1.
    static const int images[HeaderCount] = {14, 15, 17, 18, 16, 19};
    return Type < HeaderCount ? images[Type] : -1;
}

// --- TPageTreeView ----------------------------------------------------------------------

TPageTreeView::TPageTreeView(TfrmPNDDesigner* Form, QWidget* Parent) : TTavexTreeView(Parent), mForm(Form) {
    // NodeAt and SelectedPageNode static_cast the view's nodes to TPageItemNode, which relies on
    // this factory creating them.
    SetNodeFactory([] { return new TPageItemNode; });
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(25);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

TPageItemNode* TPageTreeView::NodeAt(const QPoint& Pos) const {
    return static_cast<TPageItemNode*>(Node(itemAt(Pos)));
}

TPageItemNode* TPageTreeView::SelectedPageNode() const {
    return static_cast<TPageItemNode*>(SelectedNode());
}

QList<QTreeWidgetItem*> TPageTreeView::AllNodes() const {
    QList<QTreeWidgetItem*> nodes;
    // std::function lets the lambda call itself. The visit is pre-order: each parent comes before
    // its children.
    const std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* Item) {
        nodes << Item;
        for (int i = 0; i < Item->childCount(); ++i) visit(Item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) visit(topLevelItem(i));
    return nodes;
}

bool TPageTreeView::Contains(const QTreeWidgetItem* Item) const {
    // The whole node list is rebuilt on each call, so the cost grows with the tree. A null Item
    // gives false.
    return Item && AllNodes().contains(const_cast<QTreeWidgetItem*>(Item));
}

void TPageTreeView::startDrag(Qt::DropActions) {
    platform::Guarded([&] {
        // The passed drop actions are ignored. The window builds the mime data, and null means no
        // drag starts; Move is the default action.
        QMimeData* data = mForm->TreeViewPageItemsStartDrag();
        if (!data) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    });
}

void TPageTreeView::Accept(QDragMoveEvent* Event) {
    bool accepted = false;
    // If the window's check fails inside the guard, accepted stays false and the drag is refused.
    platform::Guarded(
        [&] { accepted = mForm->TreeViewPageItemsDragOver(Event->mimeData(), NodeAt(Event->position().toPoint())); });
    if (accepted)
        Event->acceptProposedAction();
    else
        Event->ignore(); // the not-allowed cursor
}

void TPageTreeView::dragEnterEvent(QDragEnterEvent* Event) {
    Accept(Event);
}

void TPageTreeView::dragMoveEvent(QDragMoveEvent* Event) {
    Accept(Event);
}

void TPageTreeView::dropEvent(QDropEvent* Event) {
    platform::Guarded([&] {
        TPageItemNode* target = NodeAt(Event->position().toPoint());
        // The drop is checked again at its own position, because the last drag-over may have been
        // refused or may have been over another node.
        if (!mForm->TreeViewPageItemsDragOver(Event->mimeData(), target)) {
            Event->ignore();
            return;
        }
        Event->acceptProposedAction();
        // The window records the drop and acts once this event has returned.
        mForm->TreeViewPageItemsDragDrop(Event->mimeData(), target, viewport()->mapToGlobal(Event->position().toPoint()));
    });
}

// --- TObjectMenuItem ----------------------------------------------------------------------

TObjectMenuItem::TObjectMenuItem(TTouchPanelStoredObject* Object, QObject* Parent)
    : QAction(Object ? Object->GetName() : QString(), Parent), mRefObject(Object) {}

TTouchPanelStoredObject* TObjectMenuItem::RefObject() const {
    return mRefObject.data();
}

} // namespace zdm
