// The display-keypad designer's page tree: the shown page with its items, the
// actions of its four keys and its on-load action, linked pages nested with
// their own items and keys; the incremental refresh, selection and frames,
// renaming of items, deleting at a node, the placement of objects, moving
// and dropping in the tree, and the tree's context menu.
#include "designer/displaykeypad/PNDDesigner.h"

#include "designer/displaykeypad/PNDPageTree.h"
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "platform/MessageBox.h"
#include "plugins/core/AppletClasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Item-data role on each tree node that holds the index of its current icon, so SyncChild rebuilds
// the icon only when that index changes.
constexpr int NodeImageRole = Qt::UserRole + 0x2D;

// Returns the node after Node under the same parent, or the next top-level item for a top-level
// node; a past-the-end index gives null, so sibling loops stop after the last one. Node must not
// be null.
QTreeWidgetItem* NextSibling(QTreeWidgetItem* Node) {
    if (QTreeWidgetItem* parent = Node->parent()) return parent->child(parent->indexOfChild(Node) + 1);
    QTreeWidget* tree = Node->treeWidget();
    return tree ? tree->topLevelItem(tree->indexOfTopLevelItem(Node) + 1) : nullptr;
}

// The cast is unchecked, so every node in this tree must be a TPageItemNode.
TPageItemNode* PageNode(QTreeWidgetItem* Item) {
    return static_cast<TPageItemNode*>(TTavexTreeView::Node(Item));
}

// Walks up from Node through its parents and reports whether Top is Node itself or one of its
// ancestors; ForgetNode uses it to spot remembered nodes inside a subtree about to be deleted.
bool IsAtOrBelow(const QTreeWidgetItem* Node, const QTreeWidgetItem* Top) {
    for (const QTreeWidgetItem* n = Node; n; n = n->parent())
        if (n == Top) return true;
    return false;
}

// Indexed by a header node's type, so the header types must run from 0 to HeaderCount - 1 in this
// order: items, the four keys, then on-load.
const char* const HeaderInformation[TPageItemNode::HeaderCount] = {
    "List of actions listed or executed by the page.",  "Action executed when Power key is pressed.",
    "Action executed when Vol+ key is pressed.",         "Action executed when Vol- key is pressed.",
    "Action executed when Mute key is pressed.",         "Action executed when the page is loaded.",
};

} // namespace

// Adds an option row (the two page checkboxes) and the page tree to Panel's layout, wires their
// signals through platform::Guard, and builds the menu offered when an object is dropped on a
// command node.
void TfrmPNDDesigner::BuildPageDesigner(QWidget* Panel) {
    auto* options = new QWidget(Panel);
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(4, 4, 4, 4);
    optShowVolume = new QCheckBox(QStringLiteral("Show volume bar"), options);
    optShowVolume->setObjectName(QStringLiteral("optShowVolume"));
    optHomePage = new QCheckBox(QStringLiteral("Home page"), options);
    optHomePage->setObjectName(QStringLiteral("optHomePage"));
    optHomePage->setToolTip(QStringLiteral("Select for the top-most page that appears on start-up"));
    row->addWidget(optShowVolume);
    row->addWidget(optHomePage);
    row->addStretch(1);
    TreeViewPageItems = new TPageTreeView(this, Panel);
    TreeViewPageItems->setObjectName(QStringLiteral("TreeViewPageItems"));
    TreeViewPageItems->setIconSize(QSize(18, 18));
    // Panel must already carry a QVBoxLayout; the cast is not checked.
    auto* layout = static_cast<QVBoxLayout*>(Panel->layout());
    layout->addWidget(options);
    layout->addWidget(TreeViewPageItems, 1);

    connect(optShowVolume, &QCheckBox::clicked, this, platform::Guard(this, &TfrmPNDDesigner::optShowVolumeClick));
    connect(optHomePage, &QCheckBox::clicked, this, platform::Guard(this, &TfrmPNDDesigner::optHomePageClick));
    connect(TreeViewPageItems, &QTreeWidget::itemSelectionChanged, this,
            platform::Guard(this, &TfrmPNDDesigner::TreeViewPageItemsChange));
    connect(TreeViewPageItems, &QTreeWidget::itemChanged, this,
            platform::Guard([this](QTreeWidgetItem* Item) { TreeViewPageItemsEdited(Item); }));
    connect(TreeViewPageItems, &QTreeWidget::itemCollapsed, this,
            platform::Guard([this](QTreeWidgetItem* Item) { TreeViewPageItemsCollapsed(Item); }));
    // The menu is prepared for the position under the pointer before it opens; Pos is in viewport
    // coordinates, so the viewport maps it to the screen.
    connect(TreeViewPageItems, &QWidget::customContextMenuRequested, this, platform::Guard([this](const QPoint& Pos) {
                PrepareTreePopup(Pos);
                PopupMenuEdit->popup(TreeViewPageItems->viewport()->mapToGlobal(Pos));
            }));
    // Whether rename is allowed depends on the tree having focus, so it is recomputed on every
    // focus change in the application.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateRenameAction(); });

    PopupMenuPageDrop = new QMenu(this);
    PopupMenuPageDrop->setObjectName(QStringLiteral("PopupMenuPageDrop"));
    mnuPageDropInsert = PopupMenuPageDrop->addAction(QStringLiteral("Insert"));
    mnuPageDropInsert->setObjectName(QStringLiteral("mnuPageDropInsert"));
    mnuPageDropReplace = PopupMenuPageDrop->addAction(QStringLiteral("Replace"));
    mnuPageDropReplace->setObjectName(QStringLiteral("mnuPageDropReplace"));
    mnuPageDropLink = PopupMenuPageDrop->addAction(QStringLiteral("Link commands"));
    mnuPageDropLink->setObjectName(QStringLiteral("mnuPageDropLink"));
    // Insert and Replace share one handler; ApplyDrop shows only one of them, and InsertCommand's
    // handling of the target node decides whether the object is added or replaces an action.
    connect(mnuPageDropInsert, &QAction::triggered, this, platform::Guard(this, &TfrmPNDDesigner::mnuPageDropInsertClick));
    connect(mnuPageDropReplace, &QAction::triggered, this,
            platform::Guard(this, &TfrmPNDDesigner::mnuPageDropInsertClick));
    connect(mnuPageDropLink, &QAction::triggered, this, platform::Guard(this, &TfrmPNDDesigner::mnuPageDropLinkClick));
}

// --- refresh ------------------------------------------------------------------------------------

void TfrmPNDDesigner::ShowPageDesigner() {
    // Only a selected page is shown in the tree.
    auto* page = qobject_cast<TPNDPage*>(mSelectedObject.data());
    if (!page) return;
    {
        // While this bracket lasts, IsUpdating makes the selection, edit and checkbox handlers
        // ignore the signals the refresh itself causes; it ends before the selection handler is
        // called below.
        TUpdating updating(this);
        // The node at the top of the viewport is remembered both as a pointer (ForgetNode clears
        // it if the refresh deletes it) and as its position among all nodes, so the scroll
        // position can go back to the same node or, failing that, to whatever now stands at that
        // position. Example: the top node was seventh and was deleted, so the view scrolls to the
        // new seventh node.
        QTreeWidgetItem* top = TreeViewPageItems->itemAt(0, 0);
        mTopNode = PageNode(top);
        const QList<QTreeWidgetItem*> before = TreeViewPageItems->AllNodes();
        // 0 when the tree is still empty, -1 when nodes exist but none lies at the viewport's
        // corner.
        const int topIndex = before.isEmpty() ? 0 : top ? int(before.indexOf(top)) : -1;
        // The six top-level headers are created on the first show and reused by every later
        // refresh.
        if (TreeViewPageItems->topLevelItemCount() == 0) AddHeaders(nullptr);
        UpdatePageTree(PageNode(TreeViewPageItems->topLevelItem(0)), page);
        if (mTopNode) {
            TreeViewPageItems->scrollToItem(mTopNode, QAbstractItemView::PositionAtTop);
        } else {
            const QList<QTreeWidgetItem*> after = TreeViewPageItems->AllNodes();
            if (topIndex >= 0 && topIndex < after.size())
                TreeViewPageItems->scrollToItem(after[topIndex], QAbstractItemView::PositionAtTop);
        }
        // The remembered top node is only meaningful during this refresh.
        mTopNode = nullptr;
        optHomePage->setChecked(page->GetHomePage());
        optShowVolume->setChecked(page->GetShowVolume());
    }
    // Run after the update bracket so the property frame shows the object now behind the selected
    // node; inside the bracket the handler would return at once.
    if (TreeViewPageItems->SelectedPageNode()) TreeViewPageItemsChange();
    SetPageHeaderCaption(QStringLiteral("Page Designer - ") + page->GetName());
}

// Creates one header per type from ItemsHeaderNode to PageLoadHeaderNode, under Parent or at the
// top level, and returns the first so UpdatePageTree can walk its siblings. Headers accept drops
// but cannot be dragged or edited.
TPageItemNode* TfrmPNDDesigner::AddHeaders(QTreeWidgetItem* Parent) {
    TPageItemNode* first = nullptr;
    for (int type = ItemsHeaderNode; type <= PageLoadHeaderNode; ++type) {
        auto* header = new TPageItemNode(TNodeType(type));
        header->setText(0, TPageItemNode::HeaderCaption(TNodeType(type)));
        header->setIcon(0, mImageListObjects.Icon(TPageItemNode::HeaderImageIndex(TNodeType(type))));
        header->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        if (Parent)
            Parent->addChild(header);
        else
            TreeViewPageItems->addTopLevelItem(header);
        header->setExpanded(true);
        if (!first) first = header;
    }
    return first;
}

// For each header among FirstHeader and its following siblings, binds the header to Page, marks
// all its current children stale, lets SyncChild reclaim the ones that still match in order, and
// deletes what is left. Siblings that are not headers are skipped. With a null Page every child of
// every header is deleted.
void TfrmPNDDesigner::UpdatePageTree(TPageItemNode* FirstHeader, TPNDPage* Page) {
    for (QTreeWidgetItem* next = FirstHeader; next; next = NextSibling(next)) {
        TPageItemNode* header = PageNode(next);
        if (!header || !header->IsHeader()) continue;
        header->SetObject(Page);
        QList<QTreeWidgetItem*> stale;
        // The snapshot is taken before syncing, so nodes created during the sync are never in it.
        for (int i = 0; i < header->childCount(); ++i) stale << header->child(i);
        if (Page) {
            const TNodeType type = header->GetNodeType();
            if (type == ItemsHeaderNode) {
                // The expected node moves along the existing children: after each synced node it
                // becomes that node's next sibling. Example: children A, B, C and items A, C: A is
                // reused and B is expected; B's command differs from C's, so a new C node is
                // inserted before B; B and the old C are left stale and deleted.
                auto* expected = PageNode(header->child(0));
                for (int i = 0; i < Page->GetItemCount(); ++i) {
                    if (TPageItemNode* synced = SyncChild(Page->GetItem(i), header, expected, stale))
                        expected = PageNode(NextSibling(synced));
                }
            } else if (type == PageLoadHeaderNode) {
                SyncChild(Page->GetOnLoadAction(), header, PageNode(header->child(0)), stale);
            } else {
                // The header type minus PowerHeaderNode is the key index, so the four key headers
                // must follow PowerHeaderNode in the order of TPNDPage::TButton.
                SyncChild(Page->GetButtonAction(TPNDPage::TButton(type - PowerHeaderNode)), header,
                          PageNode(header->child(0)), stale);
            }
        }
        // Deleted only after the whole header is synced; the list also holds nodes that nested
        // SyncChild calls marked stale deeper down.
        DeleteStaleNodes(stale);
    }
}

// Object is either a page item, shown as an editable ItemNode with the item's caption and its
// command's icon, or a stored object shown directly as a CommandNode with its name. Expected is
// reused only when it is still unclaimed in Stale and has the same node type and command;
// otherwise a new node goes before Expected, or is appended when there is none. Returns null only
// for objects of neither kind.
TPageItemNode* TfrmPNDDesigner::SyncChild(TZDMObject* Object, QTreeWidgetItem* Parent, TPageItemNode* Expected,
                                          QList<QTreeWidgetItem*>& Stale) {
    auto* item = qobject_cast<TPNDPageItem*>(Object);
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    if (!item && !stored) return nullptr;
    TTouchPanelStoredObject* command = item ? item->GetCommand() : stored;
    const QString caption = item ? item->GetCaption() : stored->GetName();
    const TNodeType type = item ? ItemNode : CommandNode;
    const int image = GetImageIndex(command);

    TPageItemNode* node = nullptr;
    // The Stale check keeps a node from being reused twice and limits reuse to nodes from this
    // refresh's snapshot.
    if (Expected && Stale.contains(Expected) && Expected->GetNodeType() == type &&
        Expected->GetCommandObject() == command) {
        node = Expected;
        Stale.removeOne(node);
        if (node->text(0) != caption) node->setText(0, caption);
        // An item node shows the item now at its place (its command is the same).
        if (item && node->GetObject() != item) node->SetObject(item);
    } else {
        node = new TPageItemNode(type);
        node->SetObject(item ? static_cast<TZDMObject*>(item) : stored);
        node->setText(0, caption);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        if (item) flags |= Qt::ItemIsEditable;
        node->setFlags(flags);
        // Appended nodes make the parent expand so new content is visible; inserting before
        // Expected keeps the document's order.
        if (!Expected) {
            Parent->addChild(node);
            Parent->setExpanded(true);
        } else {
            Parent->insertChild(Parent->indexOfChild(Expected), node);
        }
    }
    // An unset role reads as null, so a new node always gets its icon here.
    if (node->data(0, NodeImageRole).isNull() || node->data(0, NodeImageRole).toInt() != image) {
        node->setData(0, NodeImageRole, image);
        node->setIcon(0, mImageListObjects.Icon(image));
    }

    // A page or command already shown above this node (a cycle of links) is
    // shown once, without its contents.
    const bool cycle = node->IsLinkedFromAbove(command);
    if (auto* page = qobject_cast<TPNDPage*>(command); page && !cycle) {
        // A page reached through a link shows its own items and keys.
        TPageItemNode* first = PageNode(node->child(0));
        if (!first || !first->IsHeader()) {
            for (int i = 0; i < node->childCount(); ++i) Stale << node->child(i);
            first = AddHeaders(node);
        }
        UpdatePageTree(first, page);
    } else {
        // Every child of a non-page node goes stale first; the call below reclaims the link's node
        // from that list, and SyncChild repeats this one level further for each linked object.
        for (int i = 0; i < node->childCount(); ++i) Stale << node->child(i);
        auto* linking = qobject_cast<TPNDCommand*>(command);
        if (linking && !cycle && linking->GetLinkObject())
            SyncChild(linking->GetLinkObject(), node, PageNode(node->child(0)), Stale);
    }
    return node;
}

// Deleting a tree item also deletes its children, so deleting a descendant after its ancestor
// would touch freed memory; ForgetNode drops remembered pointers into each subtree before it goes.
void TfrmPNDDesigner::DeleteStaleNodes(const QList<QTreeWidgetItem*>& Stale) {
    // Only the topmost stale nodes are deleted (their children go with them);
    // all are still alive while the list is checked.
    QList<QTreeWidgetItem*> tops;
    for (QTreeWidgetItem* node : Stale) {
        bool below = false;
        for (QTreeWidgetItem* p = node->parent(); p && !below; p = p->parent()) below = Stale.contains(p);
        if (!below) tops << node;
    }
    for (QTreeWidgetItem* node : tops) {
        ForgetNode(node);
        delete node;
    }
}

// Clears the remembered top and header nodes when they lie in the subtree being deleted, so
// ShowPageDesigner and InsertCommand never use a deleted node.
void TfrmPNDDesigner::ForgetNode(QTreeWidgetItem* Node) {
    if (mTopNode && IsAtOrBelow(mTopNode, Node)) mTopNode = nullptr;
    if (mHeaderNode && IsAtOrBelow(mHeaderNode, Node)) mHeaderNode = nullptr;
}

// The remembered pointers are cleared first because clear() deletes every node.
void TfrmPNDDesigner::ClearPageTree() {
    mTopNode = mHeaderNode = nullptr;
    TreeViewPageItems->clear();
}

// --- selection, renaming, options -----------------------------------------------------------

void TfrmPNDDesigner::TreeViewPageItemsChange() {
    // Rename availability is updated even during a refresh; the property frame is left alone then,
    // and whenever the page designer is not the panel shown.
    UpdateRenameAction();
    if (IsUpdating() || mPropertiesPanel != PageDesigner) return;
    TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
    if (!node) return;
    TTouchPanelStoredObject* command = node->GetCommandObject();
    // The frame follows the command's class: Tavex commands and Tavex zones have their own frames,
    // anything else (null included) uses the page item frame; only the chosen frame stays visible.
    TFramePNDBaseProperties* frame = FramePNDPageItemProperties;
    if (qobject_cast<TPNDTavexCommand*>(command))
        frame = FramePNDTavexCommandProperties;
    else if (qobject_cast<TPNDTavexZone*>(command))
        frame = FramePNDTavexZoneProperties;
    for (TFramePNDBaseProperties* f : std::initializer_list<TFramePNDBaseProperties*>{
             FramePNDTavexCommandProperties, FramePNDTavexZoneProperties, FramePNDPageItemProperties})
        f->setVisible(f == frame);
    frame->SetCommand(command);
    frame->SetPageItem(node->GetPageItem());
    frame->ShowProperties();
    // Headers also show the text from HeaderInformation for their type.
    if (node->IsHeader()) {
        FramePNDPageItemProperties->lblPageItemInfo->setText(
            QString::fromLatin1(HeaderInformation[node->GetNodeType()]));
        FramePNDPageItemProperties->lblPageItemInfo->setVisible(true);
    } else {
        FramePNDPageItemProperties->lblPageItemInfo->setVisible(false);
    }
}

void TfrmPNDDesigner::TreeViewPageItemsCollapsed(QTreeWidgetItem* Item) {
    // Headers stay open.
    TPageItemNode* node = PageNode(Item);
    // Collapsing a header reopens it at once.
    if (node && node->IsHeader()) node->setExpanded(true);
}

void TfrmPNDDesigner::UpdateRenameAction() {
    TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
    // Only item nodes can be renamed; they are also the only nodes SyncChild makes editable.
    ActionRename->setEnabled(mPropertiesPanel == PageDesigner && TreeHasFocus() && node &&
                             node->GetNodeType() == ItemNode);
}

void TfrmPNDDesigner::ActionRenameExecute() {
    // Rechecked here because the action can be triggered while its enabled state is out of date.
    UpdateRenameAction();
    if (!ActionRename->isEnabled()) return;
    TreeViewPageItems->editItem(TreeViewPageItems->SelectedPageNode(), 0);
}

void TfrmPNDDesigner::TreeViewPageItemsEdited(QTreeWidgetItem* Item) {
    // Changes made by the refresh happen inside an update bracket and are ignored here.
    if (IsUpdating()) return;
    TPageItemNode* node = PageNode(Item);
    TPNDPageItem* item = node ? node->GetPageItem() : nullptr;
    if (!item) return;
    item->SetCaption(node->text(0));
    // The node shows the caption as the item keeps it (the refresh may have replaced the node).
    TUpdating updating(this);
    if (TreeViewPageItems->Contains(node) && node->GetPageItem() == item && node->text(0) != item->GetCaption())
        node->setText(0, item->GetCaption());
}

// Writes the checkbox state to the page being designed.
void TfrmPNDDesigner::optHomePageClick() {
    if (IsUpdating()) return;
    if (auto* page = qobject_cast<TPNDPage*>(mSelectedObject.data())) page->SetHomePage(optHomePage->isChecked());
}

// Writes the checkbox state to the page being designed.
void TfrmPNDDesigner::optShowVolumeClick() {
    if (IsUpdating()) return;
    if (auto* page = qobject_cast<TPNDPage*>(mSelectedObject.data())) page->SetShowVolume(optShowVolume->isChecked());
}

// --- deleting --------------------------------------------------------------------------------

void TfrmPNDDesigner::DeleteAtNode(TPageItemNode* Node) {
    if (!Node || (Node->GetNodeType() != ItemNode && Node->GetNodeType() != CommandNode)) return;
    TPageItemNode* parent = PageNode(Node->parent());
    if (!parent) return;
    TPNDPage* page = parent->GetPage();
    switch (parent->GetNodeType()) {
    case ItemsHeaderNode: {
        const int index = parent->indexOfChild(Node);
        // The child's position is taken as the item index, which holds because UpdatePageTree
        // gives each item one node in order; that index's command is set to null.
        if (page && index >= 0 && index < page->GetItemCount()) page->SetCommand(index, nullptr);
        break;
    }
    case PowerHeaderNode:
    case VolUpHeaderNode:
    case VolDownHeaderNode:
    case MuteHeaderNode:
        if (page) page->SetButtonAction(TPNDPage::TButton(parent->GetNodeType() - PowerHeaderNode), nullptr);
        break;
    case PageLoadHeaderNode:
        if (page) page->SetOnLoadAction(nullptr);
        break;
    case ItemNode:
    case CommandNode:
        // A linked object: only the link goes.
        if (auto* command = qobject_cast<TPNDCommand*>(parent->GetCommandObject())) command->SetLinkObject(nullptr);
        break;
    }
}

// --- placement --------------------------------------------------------------------------------

bool TfrmPNDDesigner::CanPlace(TZDMObject* Object, TPageItemNode* Node) const {
    if (!Node || !Object) return false;
    if (Object == Node->GetPage()) return false;
    if (qobject_cast<TPNDPage*>(Object) || qobject_cast<TTouchPanelMacro*>(Object) ||
        qobject_cast<TCommandObject*>(Object) || qobject_cast<TTouchPanelCommandWrapper*>(Object) ||
        qobject_cast<TPNDCommand*>(Object) || qobject_cast<TPNDApplet*>(Object))
        return true;
    if (Node->GetHeaderType() == ItemsHeaderNode) {
        if (qobject_cast<TTouchPanelDevice*>(Object) || qobject_cast<TCommandObjectList*>(Object)) return true;
        if (qobject_cast<TTouchPanelImage*>(Object) && Node->GetNodeType() == ItemNode) return true;
    }
    return false;
}

void TfrmPNDDesigner::InsertCommand(TZDMObject* Object, TPageItemNode* Node) {
    if (!Node || !Object) return;
    TPNDPage* page = Node->GetPage();
    if (!page) return;
    TZDMObject* object = Object;
    bool image = false;
    {
        // All document changes of one placement happen inside one update scope of the document.
        TUpdateScope bracket(mPND.get());
        if (auto* library = qobject_cast<TCommandObject*>(object)) {
            // A library command the document cannot take changes nothing.
            if (!CanAddCommand(library)) return;
            object = mPND->AddCommandObject(library, false);
        }
        // An object of another document (or of the clipboard) is placed as this document's own.
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(object)) object = page->GetLocalCopyAs(stored);
        auto* stored = qobject_cast<TTouchPanelStoredObject*>(object);
        const TNodeType header = Node->GetHeaderType();
        if (header == ItemsHeaderNode) {
            // Dropping on an item inserts before it; dropping on the header itself gives -1, which
            // appends.
            int index = Node->GetNodeType() == ItemNode ? Node->parent()->indexOfChild(Node) : -1;
            // Several commands keep their order at the index.
            const auto add = [&](TTouchPanelStoredObject* Command) {
                page->AddCommand(Command, index);
                if (index >= 0) ++index;
            };
            if (auto* device = qobject_cast<TTouchPanelDevice*>(object)) {
                for (int i = 0; i < device->GetCommandCount(); ++i) add(device->GetCommand(i));
            } else if (auto* list = qobject_cast<TCommandObjectList*>(Object)) {
                for (int i = 0; i < list->GetCommandCount(); ++i)
                    if (auto* stream = qobject_cast<TIRStream*>(list->GetCommand(i)))
                        add(mPND->AddCommandObject(stream, false));
            } else if (auto* picture = qobject_cast<TTouchPanelImage*>(object)) {
                image = true;
                if (TPNDPageItem* item = Node->GetPageItem()) {
                    item->SetIcon(picture);
                    TreeViewPageItems->setCurrentItem(Node);
                }
            } else if (stored) {
                add(stored);
            }
        } else if (header == PageLoadHeaderNode) {
            // The on-load and key headers hold one action each, so placing there replaces it.
            if (stored) page->SetOnLoadAction(stored);
        } else if (stored) {
            page->SetButtonAction(TPNDPage::TButton(header - PowerHeaderNode), stored);
        }
        // Remembers the header the object went under (the parent when the target is a child node),
        // so the new node can be selected once the scope has ended.
        mHeaderNode = Node->GetNodeType() >= ItemNode ? PageNode(Node->parent()) : Node;
    }
    if (!image) {
        TreeViewPageItems->setFocus();
        if (mHeaderNode) {
            TreeViewPageItems->scrollToItem(mHeaderNode);
            TreeViewPageItems->setCurrentItem(mHeaderNode);
        }
        // mHeaderNode goes with its node when the refresh deletes it.
        if (mHeaderNode) {
            TPageItemNode* placed = nullptr;
            if (mHeaderNode->GetHeaderType() == ItemsHeaderNode) {
                for (int i = 0; i < mHeaderNode->childCount() && !placed; ++i)
                    if (PageNode(mHeaderNode->child(i))->GetCommandObject() == object)
                        placed = PageNode(mHeaderNode->child(i));
            } else {
                placed = PageNode(mHeaderNode->child(0));
            }
            if (placed && placed->GetCommandObject() == object) {
                TreeViewPageItems->scrollToItem(placed);
                TreeViewPageItems->setCurrentItem(placed);
            }
        }
    }
    mHeaderNode = nullptr;
}

// --- dragging -----------------------------------------------------------------------------------

QMimeData* TfrmPNDDesigner::TreeViewPageItemsStartDrag() {
    // The drag carries the selected node's command and the node itself, so a drop back into this
    // tree can tell a move of an item from a new placement.
    TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
    TTouchPanelStoredObject* command = node ? node->GetCommandObject() : nullptr;
    if (!command) return nullptr;
    auto* drag = new TZDMDragObject(TreeViewPageItems);
    drag->SetZDMObject(command);
    drag->SetDraggedItem(static_cast<QTreeWidgetItem*>(node));
    return drag;
}

// A single object is accepted where CanPlace allows it; a list only when it is non-empty and holds
// nothing but library command objects.
bool TfrmPNDDesigner::TreeViewPageItemsDragOver(const QMimeData* Source, TPageItemNode* Target) const {
    if (!Target) return false;
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) return CanPlace(drag->ZDMObject(), Target);
    if (auto* list = qobject_cast<const TZDMDragList*>(Source)) {
        if (list->ZDMObjects()->Count() == 0) return false;
        for (TZDMObject* o : *list->ZDMObjects())
            if (!qobject_cast<TCommandObject*>(o)) return false;
        return true;
    }
    return false;
}

void TfrmPNDDesigner::TreeViewPageItemsDragDrop(const QMimeData* Source, TPageItemNode* Target,
                                               const QPoint& GlobalPos) {
    // The drop data is kept in a shared struct because the timer's callback must be copyable while
    // it holds a unique_ptr; QPointer members turn null if their objects are deleted before the
    // callback runs.
    struct TDrop {
        QPointer<TZDMObject> Object;
        QList<QPointer<TZDMObject>> Objects;
        bool IsList = false;
        QTreeWidgetItem* SourceNode = nullptr;
        std::unique_ptr<TZDMObject> Owned;
    };
    auto drop = std::make_shared<TDrop>();
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) {
        drop->Object = drag->ZDMObject();
        // The source node is only kept for drags started in this tree.
        if (drag->Control() == TreeViewPageItems) drop->SourceNode = static_cast<QTreeWidgetItem*>(drag->DraggedItem());
        if (drag->OwnsObject() && drag->ZDMObject()) {
            // The drag object goes when the drag ends; its object stays for the effect.
            const_cast<TZDMDragObject*>(drag)->SetOwnsObject(false);
            drop->Owned.reset(drag->ZDMObject());
        }
    } else if (auto* list = qobject_cast<const TZDMDragList*>(Source)) {
        drop->IsList = true;
        for (TZDMObject* o : *list->ZDMObjects()) drop->Objects << o;
    } else {
        return;
    }
    // Only a raw pointer is kept; ApplyDrop checks the tree still contains it before using it.
    QTreeWidgetItem* target = Target;
    // Counts drops still waiting; the work is deferred by one event-loop turn so the drag has
    // ended before the document changes and a menu may open.
    ++mTreeDropsPending;
    QTimer::singleShot(0, this, [this, drop, target, GlobalPos] {
        --mTreeDropsPending;
        platform::Guarded([&] {
            ApplyDrop(drop->Object, drop->Objects, drop->IsList, drop->SourceNode, target, GlobalPos, drop->Owned);
        });
    });
}

// A list places each object that still exists, stopping once the target node is gone, since each
// placement's refresh may delete it. A single object is moved when an item node is dropped on
// another item node of the same page; onto a display-keypad command it opens the choice menu;
// otherwise it is placed.
void TfrmPNDDesigner::ApplyDrop(TZDMObject* Object, const QList<QPointer<TZDMObject>>& Objects, bool IsList,
                                QTreeWidgetItem* SourceNode, QTreeWidgetItem* TargetNode, const QPoint& GlobalPos,
                                std::unique_ptr<TZDMObject>& Owned) {
    // The nodes may have gone meanwhile: they are looked up before use.
    if (!TreeViewPageItems->Contains(TargetNode)) return;
    TPageItemNode* target = PageNode(TargetNode);
    if (IsList) {
        for (const QPointer<TZDMObject>& o : Objects) {
            if (!TreeViewPageItems->Contains(target)) break;
            if (o) InsertCommand(o, target);
        }
        return;
    }
    if (!Object) return;
    if (TreeViewPageItems->Contains(SourceNode)) {
        TPageItemNode* source = PageNode(SourceNode);
        TPNDPage* page = source->GetPage();
        if (source->GetNodeType() == ItemNode && target->GetNodeType() == ItemNode && page &&
            page == target->GetPage()) {
            const int from = source->parent()->indexOfChild(source);
            int to = target->parent()->indexOfChild(target);
            // The source's removal shifts later items up by one. Example: from 1 onto 4 moves it
            // to 3, just before the item that was at 4.
            if (to > from) --to;
            page->MoveItem(from, to);
            return;
        }
    }
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    if (auto* command = qobject_cast<TPNDCommand*>(target->GetCommandObject()); command && stored) {
        // The menu handlers read the current node, so the target is selected before the menu
        // opens.
        TreeViewPageItems->setCurrentItem(target);
        // Item nodes are offered Insert, other command nodes Replace.
        mnuPageDropInsert->setVisible(target->GetNodeType() == ItemNode);
        mnuPageDropReplace->setVisible(target->GetNodeType() != ItemNode);
        // A link that would lead back to the command is not offered.
        mnuPageDropLink->setEnabled(!command->WouldCloseCycle(stored));
        // The object waits here for the choice; the clipboard stays the user's.
        mPendingDropObject = Object;
        mPendingDropOwned = std::move(Owned);
        // The menu opens without waiting; the chosen handler does the work later.
        PopupMenuPageDrop->popup(GlobalPos);
        return;
    }
    InsertCommand(Object, target);
}

void TfrmPNDDesigner::mnuPageDropInsertClick() {
    TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
    // The node selected before the menu opened is the target; the pending object (and the one
    // owned with it) is released whether or not anything was placed.
    if (node && mPendingDropObject) InsertCommand(mPendingDropObject, node);
    mPendingDropObject = nullptr;
    mPendingDropOwned.reset();
}

void TfrmPNDDesigner::mnuPageDropLinkClick() {
    TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
    auto* command = node ? qobject_cast<TPNDCommand*>(node->GetCommandObject()) : nullptr;
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(mPendingDropObject.data());
    // The cycle check is repeated because the document may have changed while the menu was open; a
    // local copy of the object is linked.
    if (command && stored && !command->WouldCloseCycle(stored)) command->SetLinkObject(command->GetLocalCopyAs(stored));
    mPendingDropObject = nullptr;
    mPendingDropOwned.reset();
}

// --- context menu ------------------------------------------------------------------------------

void TfrmPNDDesigner::PrepareTreePopup(const QPoint& Pos) {
    // The Edit actions act on the tree again, not on the settings' background image.
    SetEditPopupOnBackground(false);
    // A right click selects the node under the pointer; with nothing selected the Add submenu is
    // hidden.
    if (TPageItemNode* node = TreeViewPageItems->NodeAt(Pos)) TreeViewPageItems->setCurrentItem(node);
    UpdateRenameAction();
    if (!TreeViewPageItems->SelectedPageNode()) {
        mnuPopupEditAdd->menuAction()->setVisible(false);
        return;
    }
    // The Add submenu lists new pages, zones and commands, then every page other than the one
    // shown (a page cannot go into itself) and every macro.
    BuildAddMenu(
        mnuPopupEditAdd, false, [this](int Tag) { AddNewPageClick(Tag); }, [this](int Tag) { AddZoneClick(Tag); },
        [this](int Tag) { AddCommandClick(Tag); });
    const auto addEntry = [this](TTouchPanelStoredObject* Object) {
        auto* entry = new TObjectMenuItem(Object, mnuPopupEditAdd);
        mnuPopupEditAdd->addAction(entry);
        connect(entry, &QAction::triggered, this, platform::Guard([this, entry] {
                    // The target node is looked up when the entry is triggered, not when the menu
                    // is built.
                    InsertCommand(entry->RefObject(), TreeViewPageItems->SelectedPageNode());
                }));
    };
    if (mPND->GetPageCount() > 0) {
        mnuPopupEditAdd->addSeparator();
        for (int i = 0; i < mPND->GetPageCount(); ++i)
            if (mPND->GetPage(i) != mSelectedObject) addEntry(mPND->GetPage(i));
    }
    if (mPND->GetMacroCount() > 0) {
        mnuPopupEditAdd->addSeparator();
        for (int i = 0; i < mPND->GetMacroCount(); ++i) addEntry(mPND->GetMacro(i));
    }
}

} // namespace zdm
