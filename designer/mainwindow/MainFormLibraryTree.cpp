// The main window's command-library tree: nodes of the open libraries,
// filled lazily and brought up to date after every change of a library,
// in-place renaming, painting, and drag and drop between libraries.
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"

#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/WaitCursor.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace zdm {

namespace {

// Objects dragged out of a panel configuration stand for what they hold.
TZDMObject* Unwrap(TZDMObject* Object) {
    // A macro is replaced by its command first and a wrapper by its command second, so a macro
    // that holds a wrapper is unwrapped both times, while a wrapper that holds a macro is
    // unwrapped only once.
    if (auto* macro = qobject_cast<TTouchPanelMacroCommand*>(Object)) Object = macro->GetCommand();
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(Object)) Object = wrapper->GetCommand();
    return Object;
}

// A key of a button keypad: its two macros, found by their properties.
bool IsKey(const TZDMObject* Object) {
    // Keys are recognised by class name through the meta-object, so a null object counts as no
    // key.
    return Object && Object->inherits("tKey");
}

// Adds up the IR streams in the short-press and long-press macros; a property that is missing or
// holds no TIRMacro adds nothing. For example, one stream in the short-press macro and no
// long-press macro gives 1.
int KeyIRStreamCount(const TZDMObject* Key) {
    int count = 0;
    for (const char* name : {"IRMacro_ShortPress", "IRMacro_LongPress"})
        if (auto* macro = qvariant_cast<TIRMacro*>(Key->property(name)))
            count += macro->GetCommandOfKindCount(TIRStream::staticMetaObject);
    return count;
}

// Groups share the make image. Any other class gives -1, and MakeTreeNode then leaves the node
// without an icon.
int ImageIndexOf(const TZDMObject* Object) {
    if (qobject_cast<const TIRDB*>(Object)) return ImageDatabase;
    if (qobject_cast<const TMake*>(Object) || qobject_cast<const TTavexGroup*>(Object)) return ImageMake;
    if (qobject_cast<const TModel*>(Object)) return ImageModel;
    if (qobject_cast<const TIRStream*>(Object)) return ImageIRStream;
    if (qobject_cast<const TRS232Command*>(Object)) return ImageRS232Command;
    if (qobject_cast<const TIPCommand*>(Object)) return ImageIPCommand;
    return -1;
}

// A node is filled when it has no children or its first child is real.
bool IsFilled(const QTreeWidgetItem* Node) {
    // A placeholder as the first child marks a lazily filled node whose real children have not
    // been built yet. A null node counts as not filled.
    return Node && (Node->childCount() == 0 || !TDBTreeNode::IsPlaceholder(Node->child(0)));
}

// Null when the item is not one of the view's library nodes.
TZDMObject* NodeObject(const QTreeWidgetItem* Node) {
    auto* node = TTavexTreeView::Node(const_cast<QTreeWidgetItem*>(Node));
    return node ? node->GetObject() : nullptr;
}

// The search starts at the node itself and goes up to the root. On a command node GetNodeModel
// gives its model; on a model node it gives that model.
template <typename T> T* FindUp(const QTreeWidgetItem* Node) {
    for (; Node; Node = Node->parent())
        if (auto* object = qobject_cast<T*>(NodeObject(Node))) return object;
    return nullptr;
}

// SourceAtop paints only where the icon's own pixels are, so the tint at alpha 90 of 255 colours
// the shape and leaves the transparent surround untouched.
QIcon NodeIcon(QStyle* style, QStyle::StandardPixmap pixmap, QColor tint) {
    QPixmap base = style->standardIcon(pixmap).pixmap(16, 16);
    QPainter p(&base);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(base.rect(), QColor(tint.red(), tint.green(), tint.blue(), 90));
    return QIcon(base);
}

} // namespace

void TfrmMain::BuildDBTree() {
    // The node images of the control image list.
    while (mImageList.size() <= ImageIPCommand)
        mImageList << QIcon();
    mImageList[ImageIRStream] = NodeIcon(style(), QStyle::SP_FileIcon, Qt::red);
    mImageList[ImageRS232Command] = NodeIcon(style(), QStyle::SP_FileIcon, Qt::blue);
    mImageList[ImageIPCommand] = NodeIcon(style(), QStyle::SP_FileIcon, Qt::darkGreen);
    mImageList[ImageMake] = NodeIcon(style(), QStyle::SP_DirIcon, Qt::darkYellow);
    mImageList[ImageModel] = NodeIcon(style(), QStyle::SP_DirIcon, Qt::darkCyan);
    mImageList[ImageDatabase] = NodeIcon(style(), QStyle::SP_DriveHDIcon, Qt::gray);

    // The tree fills the commands tab with no margins.
    ctrlDBTree = new TDBTreeView(this, mTabCommands);
    ctrlDBTree->setObjectName(QStringLiteral("ctrlDBTree"));
    auto* layout = new QVBoxLayout(mTabCommands);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ctrlDBTree);

    // Expanding a node is where lazily filled nodes get their children.
    connect(ctrlDBTree, &QTreeWidget::itemExpanded, this,
            platform::Guard(this, &TfrmMain::ctrlDBTreeExpanded));
    // When ctrlDBTreeCollapsing refuses, the node is opened again at once. This is how library
    // nodes stay open.
    connect(ctrlDBTree, &QTreeWidget::itemCollapsed, this, platform::Guard([this](QTreeWidgetItem* node) {
                if (!ctrlDBTreeCollapsing(node)) node->setExpanded(true);
            }));
    // The current-item handler goes through SetTreeChangeAttached so it can be detached and
    // attached again later.
    SetTreeChangeAttached(true);
    connect(ctrlDBTree, &QWidget::customContextMenuRequested, this,
            platform::Guard(this, &TfrmMain::ctrlDBTreeContextPopup));
    // During a drag, hovering over one node for this many milliseconds expands it (see
    // ctrlDBTreeDragOver and DragTimerTimer).
    DragTimer->setInterval(1000);
    connect(DragTimer, &QTimer::timeout, this, platform::Guard(this, &TfrmMain::DragTimerTimer));
}

void TfrmMain::SetTreeChangeAttached(bool Attached) {
    // Whether a connection is stored tells whether the handler is attached, so repeated calls with
    // the same value do nothing. Before the tree exists, nothing is done.
    if (!ctrlDBTree || Attached == bool(mTreeChangeConnection)) return;
    if (Attached)
        mTreeChangeConnection = connect(ctrlDBTree, &QTreeWidget::currentItemChanged, this,
                                        platform::Guard([this](QTreeWidgetItem* node) { ctrlDBTreeChange(node); }));
    else {
        disconnect(mTreeChangeConnection);
        mTreeChangeConnection = QMetaObject::Connection();
    }
}

void TfrmMain::ReleaseDBTree() {
    // The libraries' update callbacks are cleared first, so later library changes no longer call
    // RefreshDBTree on a tree that is being emptied.
    for (int i = 0; i < GetDatabaseCount(); ++i)
        if (TIRDB* db = GetDatabase(i)) db->SetOnUpdate(nullptr);
    if (DragTimer) DragTimer->stop();
    // The node maps and the set of unsorted nodes are emptied before the items are deleted, so
    // none of them holds pointers to deleted items.
    mTreeNodes.clear();
    mReadOnlyTreeNodes.clear();
    mUnsortedNodes.clear();
    if (ctrlDBTree) ctrlDBTree->clear();
}

void TfrmMain::AddDatabase(TIRDB* Database) {
    // The callback is set before the library joins the list. The refresh with no sender then
    // builds the new library's nodes.
    Database->SetOnUpdate([this](TZDMObject* sender) { RefreshDBTree(sender); });
    mDatabases->Add(Database);
    RefreshDBTree(nullptr);
}

void TfrmMain::CloseDatabase(TIRDB* Database) {
    // A library that is not open is ignored. After removal, the refresh drops its top-level
    // subtree because the library is no longer among the open ones.
    const int i = mDatabases->IndexOf(Database);
    if (i < 0) return;
    Database->SetOnUpdate(nullptr);
    mDatabases->Delete(i);
    RefreshDBTree(nullptr);
}

void TfrmMain::BeginTreeUpdate() {
    // A nesting counter: only the first Begin turns painting off and only the matching last End
    // turns it back on. An End at count zero is ignored.
    if (mTreeUpdateCount++ == 0 && ctrlDBTree) ctrlDBTree->setUpdatesEnabled(false);
}

void TfrmMain::EndTreeUpdate() {
    if (mTreeUpdateCount > 0 && --mTreeUpdateCount == 0 && ctrlDBTree) ctrlDBTree->setUpdatesEnabled(true);
}

TTavexTreeNode* TfrmMain::FindTreeNode(const TZDMObject* Object) const {
    // Editable and read-only objects are kept in separate maps, chosen by read-only state when the
    // node was made.
    if (!Object) return nullptr;
    // A node whose object is gone is no node of a new object at the same address.
    TTavexTreeNode* node = mTreeNodes.value(Object);
    // Checking the node's own object keeps a map entry left behind by a freed object from matching
    // a different object that now has the same address.
    if (node && node->GetObject() == Object) return node;
    node = mReadOnlyTreeNodes.value(Object);
    if (node && node->GetObject() == Object) return node;
    return nullptr;
}

QTreeWidgetItem* TfrmMain::MakeTreeNode(TZDMObject* Object) {
    // Gives an unparented node, or null for a null object, a missing tree or an object that
    // already has a node. The caller places the node in the tree.
    if (!Object || !ctrlDBTree || FindTreeNode(Object)) return nullptr;
    auto* node = new TDBTreeNode;
    node->SetKey(Object);
    auto* library = qobject_cast<TIRDB*>(Object);
    // Library nodes show the short name and are never editable. Read-only objects are not editable
    // either. Every node can be dragged and dropped on.
    node->setText(0, library ? library->GetShortName() : Object->GetName());
    const int image = ImageIndexOf(Object);
    node->setData(0, ImageIndexRole, image);
    if (image >= 0) node->setIcon(0, mImageList.value(image));
    const bool readOnly = Object->IsReadOnly();
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (!readOnly && !library) flags |= Qt::ItemIsEditable;
    node->setFlags(flags);
    (readOnly ? mReadOnlyTreeNodes : mTreeNodes).insert(Object, node);
    return node;
}

// The node goes under the owner's node, or at top level when the owner has none. BeginUpdate opens
// a tree update only once a node will really be made, since the early return comes first. The
// caller must end that update.
bool TfrmMain::AddTreeNode(TZDMObject* Object, bool BeginUpdate) {
    if (!Object || !ctrlDBTree || FindTreeNode(Object)) return false;
    if (BeginUpdate) BeginTreeUpdate();
    QTreeWidgetItem* node = MakeTreeNode(Object);
    QTreeWidgetItem* parent = FindTreeNode(Object->Owner());
    if (!parent) parent = ctrlDBTree->invisibleRootItem();
    parent->addChild(node);
    // The parent is marked so that RefreshDBTree sorts its children.
    mUnsortedNodes.insert(parent);
    return true;
}

void TfrmMain::AddPlaceholder(QTreeWidgetItem* Node) {
    // A placeholder child makes the node show as expandable until ctrlDBTreeExpanded replaces it.
    if (Node) Node->addChild(TDBTreeNode::NewPlaceholder());
}

TIRDB* TfrmMain::GetNodeDatabase(const QTreeWidgetItem* Node) {
    return FindUp<TIRDB>(Node);
}
TMake* TfrmMain::GetNodeMake(const QTreeWidgetItem* Node) {
    return FindUp<TMake>(Node);
}
TModel* TfrmMain::GetNodeModel(const QTreeWidgetItem* Node) {
    return FindUp<TModel>(Node);
}
TCommandObject* TfrmMain::GetNodeCommand(const QTreeWidgetItem* Node) {
    // Unlike the three lookups above, this looks only at the node's own object and does not search
    // upward.
    return qobject_cast<TCommandObject*>(NodeObject(Node));
}

void TfrmMain::RemoveTreeNode(TTavexTreeNode* Node) {
    // The whole subtree is walked without recursion, so that every descendant leaves the maps
    // before the delete frees it along with its children.
    if (!Node) return;
    QList<QTreeWidgetItem*> pending{Node};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        mUnsortedNodes.remove(item);
        // A map entry is erased only when it points to this very node, so a newer node registered
        // for the same key stays.
        if (auto* node = dynamic_cast<TDBTreeNode*>(item); node && node->Key()) {
            for (auto* map : {&mTreeNodes, &mReadOnlyTreeNodes}) {
                auto it = map->find(node->Key());
                if (it != map->end() && it.value() == node) map->erase(it);
            }
        }
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
    // When the node under the drag is the one going away, the remembered hover index is forgotten.
    if (mPrevDropTarget.isValid() && ctrlDBTree->DropTarget() == Node)
        mPrevDropTarget = QPersistentModelIndex();
    delete Node;
}

void TfrmMain::AddGroupTreeNodes(TZDMObject* Group, bool& Added) {
    // Stops at a group that already has a node, so its subgroups are not visited again. Added
    // tells whether a tree update is already open: the first node that is really made opens it,
    // and the update stays open for the caller to end.
    if (!AddTreeNode(Group, !Added)) return;
    Added = true;
    if (auto* group = qobject_cast<TTavexGroup*>(Group)) {
        for (int i = 0; i < group->GetChildObjectCount(); ++i)
            if (auto* child = qobject_cast<TTavexGroup*>(group->GetChildObject(i)))
                AddGroupTreeNodes(child, Added);
        for (int i = 0; i < group->GetCommandCount(); ++i)
            AddTreeNode(group->GetCommand(i), false);
    }
}

// The sender is ignored: every call compares the whole tree with the open libraries.
void TfrmMain::RefreshDBTree(TZDMObject*) {
    if (!ctrlDBTree || mDestroying) return;
    // 1: an edit in progress ends with its text.
    ctrlDBTree->EndEdit();

    // Libraries that were closed go with their whole subtree, read-only
    // nodes included: their objects are freed.
    {
        QSet<const TZDMObject*> open;
        for (int i = 0; i < GetDatabaseCount(); ++i)
            open.insert(GetDatabase(i));
        QList<TTavexTreeNode*> closed;
        for (int i = 0; i < ctrlDBTree->topLevelItemCount(); ++i) {
            auto* node = dynamic_cast<TDBTreeNode*>(ctrlDBTree->topLevelItem(i));
            if (node && (!node->GetObject() || !open.contains(node->GetObject()))) closed << node;
        }
        for (TTavexTreeNode* node : closed)
            RemoveTreeNode(node);
    }

    // 2
    bool added = false;
    // Every editable node starts as a candidate for removal, and each node reached below is taken
    // out. Read-only nodes are never candidates.
    QSet<TTavexTreeNode*> candidates;
    candidates.reserve(mTreeNodes.size());
    for (TTavexTreeNode* node : std::as_const(mTreeNodes))
        candidates.insert(node);
    // The destructor ends the tree update on any way out of the function, but only if a node was
    // made and so an update was opened.
    struct TEndUpdate {
        TfrmMain* self;
        bool& added;
        ~TEndUpdate() {
            if (added) self->EndTreeUpdate();
        }
    } endUpdate{this, added};
    const auto add = [&](TZDMObject* object) {
        const bool made = AddTreeNode(object, !added);
        added = added || made;
        return made;
    };
    const auto updateText = [this](QTreeWidgetItem* node, TZDMObject* object) {
        // The text changes only for an object flagged as modified whose name differs from the
        // node. Its parent is then marked for sorting, because the new name can change the order.
        if (!node || !object->GetModified() || node->text(0) == object->GetName()) return;
        node->setText(0, object->GetName());
        mUnsortedNodes.insert(node->parent() ? node->parent() : ctrlDBTree->invisibleRootItem());
    };

    // 3
    for (int d = 0; d < GetDatabaseCount(); ++d) {
        TIRDB* db = GetDatabase(d);
        if (!db) continue;
        // For a library that already has a node this makes nothing.
        add(db);
        TTavexTreeNode* dbNode = FindTreeNode(db);
        candidates.remove(dbNode);
        for (int m = 0; m < db->GetMakeCount(); ++m) {
            TMake* make = db->GetMake(m);
            auto* builtIn = qobject_cast<TTavexDorodavMake*>(make);
            const bool madeMake = add(make);
            TTavexTreeNode* makeNode = FindTreeNode(make);
            // A new ordinary make that has models gets a placeholder instead of model nodes.
            // Built-in makes get their groups at once instead.
            if (madeMake && !builtIn && make->GetModelCount() > 0) AddPlaceholder(makeNode);
            if (dbNode) dbNode->setExpanded(true);
            candidates.remove(makeNode);
            if (builtIn)
                for (int g = 0; g < builtIn->GetTavexCommandGroupCount(); ++g)
                    AddGroupTreeNodes(builtIn->GetTavexCommandGroup(g), added);
            // Models are visited only under a make node that has already been expanded and filled.
            // Under any other make they have no nodes to keep up to date.
            if (make->GetModelCount() > 0 && IsFilled(makeNode)) {
                for (int i = 0; i < make->GetModelCount(); ++i) {
                    TModel* model = make->GetModel(i);
                    // A model that is new here gets a placeholder even when it has no commands.
                    // Expanding it then just removes the placeholder.
                    if (add(model)) {
                        AddPlaceholder(FindTreeNode(model));
                    } else {
                        TTavexTreeNode* modelNode = FindTreeNode(model);
                        // Commands are visited only under a model node that has already been
                        // filled, and only when it has commands.
                        if (IsFilled(modelNode) && model->GetCommandCount() > 0) {
                            for (int c = 0; c < model->GetCommandCount(); ++c) {
                                TCommandObject* command = model->GetCommand(c);
                                add(command);
                                TTavexTreeNode* commandNode = FindTreeNode(command);
                                candidates.remove(commandNode);
                                // When the renamed command is the selected current node, the
                                // editor is loaded again so it shows the changed object.
                                if (command->GetModified()) {
                                    updateText(commandNode, command);
                                    if (commandNode && commandNode->isSelected() &&
                                        ctrlDBTree->currentItem() == commandNode)
                                        LoadCommandEditor(command);
                                }
                                // Change flags are cleared for each visited command, so the next
                                // refresh does not take it for modified again.
                                command->ClearChangeFlags();
                            }
                        }
                    }
                    TTavexTreeNode* modelNode = FindTreeNode(model);
                    candidates.remove(modelNode);
                    updateText(modelNode, model);
                    model->ClearChangeFlags();
                }
            }
            updateText(makeNode, make);
            make->ClearChangeFlags();
        }
    }

    // 5: nodes whose objects were not reached. Deleting a node deletes its
    // subtree, so nodes below another stale node are left to it.
    QList<TTavexTreeNode*> stale;
    // A candidate is listed for removal only when none of its ancestors is also a candidate. For
    // example, if a model and one of its commands both went unreached, only the model is listed;
    // its command leaves the maps when RemoveTreeNode walks the model's subtree.
    for (TTavexTreeNode* node : std::as_const(candidates)) {
        bool ancestorStale = false;
        for (QTreeWidgetItem* up = node->parent(); up && !ancestorStale; up = up->parent())
            ancestorStale = candidates.contains(static_cast<TTavexTreeNode*>(up));
        if (!ancestorStale) stale << node;
    }
    for (TTavexTreeNode* node : stale)
        RemoveTreeNode(node);

    // 6: sorted from now on: the first time the whole tree, later the
    // children of nodes that got new or renamed children.
    if (!mTreeSorted) {
        // The first refresh sorts the whole tree. After that, only parents marked in
        // mUnsortedNodes are sorted. RemoveTreeNode has already taken deleted nodes out of that
        // set.
        ctrlDBTree->sortItems(0, Qt::AscendingOrder);
        mTreeSorted = true;
    } else {
        for (QTreeWidgetItem* node : std::as_const(mUnsortedNodes))
            node->sortChildren(0, Qt::AscendingOrder);
    }
    mUnsortedNodes.clear();
    // 7: the update ends with endUpdate.
}

void TfrmMain::ctrlDBTreeExpanded(QTreeWidgetItem* Node) {
    if (!Node) return;
    // Only a node whose only child is a placeholder is filled here.
    if (Node->childCount() == 1 && TDBTreeNode::IsPlaceholder(Node->child(0))) {
        // The update guard below ends the tree update on every way out of the block.
        TWaitCursor wait;
        BeginTreeUpdate();
        struct TEnd {
            TfrmMain* self;
            ~TEnd() { self->EndTreeUpdate(); }
        } end{this};
        TZDMObject* object = NodeObject(Node);
        // The children are made and put in order first, then join the tree
        // in one insertion (one change for the view instead of one per child).
        QList<QTreeWidgetItem*> children;
        if (auto* make = qobject_cast<TMake*>(object)) {
            for (int i = 0; i < make->GetModelCount(); ++i) {
                TModel* model = make->GetModel(i);
                // MakeTreeNode registers each child in the maps but leaves it unparented until the
                // single insertion. Objects that already have a node are skipped.
                if (QTreeWidgetItem* node = MakeTreeNode(model)) {
                    // Here a model gets a placeholder only if it has commands. RefreshDBTree gives
                    // one to every new model.
                    if (model->GetCommandCount() > 0) AddPlaceholder(node);
                    children << node;
                }
            }
        } else if (auto* model = qobject_cast<TModel*>(object)) {
            for (int i = 0; i < model->GetCommandCount(); ++i)
                if (QTreeWidgetItem* node = MakeTreeNode(model->GetCommand(i))) children << node;
        }
        // Each child's sort key is taken once, not once per comparison.
        struct TEntry {
            TLibrarySortKey Key;
            QTreeWidgetItem* Node;
        };
        std::vector<TEntry> entries;
        entries.reserve(size_t(children.size()));
        for (QTreeWidgetItem* child : std::as_const(children))
            entries.push_back({static_cast<TDBTreeNode*>(child)->SortKey(), child});
        // A stable sort, so children with equal keys keep the order the make or model gives them.
        std::stable_sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) {
            return CompareLibraryNodes(A.Key, B.Key) < 0;
        });
        for (qsizetype i = 0; i < children.size(); ++i)
            children[i] = entries[size_t(i)].Node;
        // The placeholder is deleted before the real children are inserted, so it never sits among
        // them.
        delete Node->child(0);
        Node->addChildren(children);
        // The children arrive already sorted, so the node need not be sorted again by the next
        // refresh.
        mUnsortedNodes.remove(Node);
    } else if (Node->childCount() != 1) {
        // A node with several real children is re-sorted each time it opens. A node with one real
        // child is left as it is.
        Node->sortChildren(0, Qt::AscendingOrder);
    }
}

bool TfrmMain::ctrlDBTreeCollapsing(QTreeWidgetItem* Node) {
    // Only library nodes refuse to collapse. A null or foreign item has no object and may
    // collapse.
    return !qobject_cast<TIRDB*>(NodeObject(Node));
}

void TfrmMain::ctrlDBTreeChange(QTreeWidgetItem* Node) {
    TZDMObject* object = NodeObject(Node);
    // Only IR streams, RS232 commands and IP commands load the editor. Clicking any other node
    // leaves the editor as it was.
    if (qobject_cast<TIRStream*>(object) || qobject_cast<TRS232Command*>(object) ||
        qobject_cast<TIPCommand*>(object))
        LoadCommandEditor(static_cast<TCommandObject*>(object));
}

bool TfrmMain::ctrlDBTreeEditing(QTreeWidgetItem* Node) {
    TZDMObject* object = NodeObject(Node);
    // The same rule as the editable flag in MakeTreeNode: writable, and not a library.
    return object && !object->IsReadOnly() && !qobject_cast<TIRDB*>(object);
}

void TfrmMain::ctrlDBTreeEdited(QTreeWidgetItem* Node, const QString& S) {
    TZDMObject* object = NodeObject(Node);
    // The rule is checked again because the object may have become read-only since the edit began.
    if (!object || !ctrlDBTreeEditing(Node)) return;
    object->SetName(S);
    // Every keypad designer among this window's child widgets is told about the change to the
    // renamed object.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* designer = qobject_cast<IKeypadDesigner*>(w))
            if (TKeypadDevice* keypad = designer->GetKeypad()) keypad->ExternalInstanceChange(object);
    // Repaints the tree because the status texts beside each row are placed after the longest
    // name, which the rename can change.
    ctrlDBTree->viewport()->update();
}

void TfrmMain::ctrlDBTreeContextPopup(const QPoint& Pos) {
    QTreeWidgetItem* node = ctrlDBTree->itemAt(Pos);
    // A right-click selects the node under the cursor, or clears the selection on empty space, so
    // the menu acts on what was clicked. Pos is in viewport coordinates.
    if (node)
        ctrlDBTree->setCurrentItem(node);
    else {
        ctrlDBTree->clearSelection();
        ctrlDBTree->setCurrentItem(nullptr);
    }
    PopupMenuDBTree->popup(ctrlDBTree->viewport()->mapToGlobal(Pos));
}

// Called twice per row. PrePaint changes Option before the default painting; the later call draws
// a status text to the right of the row's name.
void TfrmMain::ctrlDBTreeAdvancedCustomDrawItem(QPainter* Canvas, QStyleOptionViewItem& Option,
                                                QTreeWidgetItem* Node, bool PrePaint) {
    TZDMObject* object = NodeObject(Node);
    if (!object) return;
    const QStyle* style = Option.widget ? Option.widget->style() : QApplication::style();
    const QColor treeColour = Option.palette.color(QPalette::Base);
    if (PrePaint) {
        // The node under a drag is drawn with the highlight colours.
        if (Node == ctrlDBTree->DropTarget()) {
            Option.backgroundBrush = Option.palette.brush(QPalette::Highlight);
            Option.palette.setColor(QPalette::Text, Option.palette.color(QPalette::HighlightedText));
        }
        if (auto* library = qobject_cast<TIRDB*>(object)) {
            Option.font.setBold(true);
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &Option, Option.widget);
            // The library name is measured in the bold font, and the gradient starts 6 pixels
            // after it and runs to the row's right edge. It goes from the tree's base colour to a
            // colour that depends on whether the library is public.
            const int left = textRect.left() + QFontMetrics(Option.font).horizontalAdvance(Option.text) + 6;
            const QRect row(left, Option.rect.top(), Option.rect.right() - left + 1, Option.rect.height());
            if (row.width() > 0) {
                QLinearGradient gradient(row.topLeft(), row.topRight());
                gradient.setColorAt(0, treeColour);
                gradient.setColorAt(1, library->IsPublic() ? QColor(0xE0, 0xE0, 0xD0)
                                                           : QColor(0xC0, 0xC0, 0xFF));
                Canvas->fillRect(row, gradient);
            }
        }
        return;
    }
    QString text;
    int x = 0;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &Option, Option.widget);
    const QFontMetrics metrics(Option.font);
    if (auto* command = qobject_cast<TCommandObject*>(object)) {
        if (qobject_cast<TTavexIRStream*>(command)) return;
        auto* model = qobject_cast<TModel*>(command->Owner());
        // Status texts line up in one column 20 pixels past the owner model's longest command
        // name. For example, text left 40 and longest name 120 give x = 180. TTavexIRStream
        // commands show no status.
        x = textRect.left() + (model ? model->GetLongestCommandNameWidth(metrics) : 0) + 20;
        text = CommandStatusText(command->Status(), !command->GetButtonClasses().isEmpty());
    } else if (auto* model = qobject_cast<TModel*>(object)) {
        const TModelSummary summary = SummariseModel(model);
        text = ModelSummaryText(summary.Warnings, summary.FormatsDiffer);
        // A model with no warnings to show draws nothing.
        if (text.isEmpty()) return;
        auto* make = qobject_cast<TMake*>(model->Owner());
        x = textRect.left() + (make ? make->GetLongestModelNameWidth(metrics) : 0) + 20;
    } else {
        return;
    }
    const QRect area(x, Option.rect.top(), Option.rect.right() - x + 1, Option.rect.height());
    if (area.width() <= 0) return;
    Canvas->save();
    // The area is filled with the base colour first, covering whatever the default painting left
    // there. The text is then drawn in the disabled text colour, with its baseline one pixel plus
    // the ascent below the row top.
    Canvas->fillRect(area, treeColour);
    Canvas->setFont(Option.font);
    Canvas->setPen(Option.palette.color(QPalette::Disabled, QPalette::Text));
    Canvas->drawText(QPoint(x, Option.rect.top() + 1 + metrics.ascent()), text);
    Canvas->restore();
}

QMimeData* TfrmMain::ctrlDBTreeStartDrag() {
    const QList<QTreeWidgetItem*> selected = ctrlDBTree->selectedItems();
    // With no selection or a single selected node, one object is dragged: the selected node's, or
    // the current item's when nothing is selected. Null means no drag starts.
    if (selected.size() < 2) {
        QTreeWidgetItem* node = selected.isEmpty() ? ctrlDBTree->currentItem() : selected.first();
        TZDMObject* object = NodeObject(node);
        if (!object) return nullptr;
        auto* drag = new TZDMDragObject(ctrlDBTree);
        drag->SetZDMObject(object);
        drag->SetDraggedItem(node);
        return drag;
    }
    auto* list = new TZDMDragList(ctrlDBTree, false);
    // Objects are added in reverse selection order. A node whose parent is also selected is
    // skipped, because the parent's object already carries it.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        QTreeWidgetItem* node = *it;
        if (node->parent() && node->parent()->isSelected()) continue;
        if (TZDMObject* object = NodeObject(node)) list->ZDMObjects()->Add(object);
    }
    // A list with no objects is deleted and no drag starts.
    if (list->ZDMObjects()->Count() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

bool TfrmMain::CanDropOnNode(QTreeWidgetItem* TargetNode, TZDMObject* Object) const {
    // 1
    TZDMObject* target = NodeObject(TargetNode);
    // Nothing can be dropped on a read-only object or on empty space.
    if (!target || target->IsReadOnly()) return false;
    // 2
    Object = Unwrap(Object);
    if (!Object) return false;
    // 3
    if (qobject_cast<TMake*>(Object)) {
        // Because the lookups search upward, the target may be the container itself or any node
        // below it. A make may go into any library except its own, a model into any other make,
        // and a command into any other model. For example, dropping a model on a command of
        // another make finds that command's make.
        TIRDB* db = GetNodeDatabase(TargetNode);
        return db && db != Object->Owner();
    }
    if (qobject_cast<TModel*>(Object)) {
        TMake* make = GetNodeMake(TargetNode);
        return make && make != Object->Owner();
    }
    if (qobject_cast<TCommandObject*>(Object)) {
        TModel* model = GetNodeModel(TargetNode);
        return model && model != Object->Owner();
    }
    // 4
    if (IsKey(Object)) return GetNodeModel(TargetNode) && KeyIRStreamCount(Object) == 1;
    // 5
    return false;
}

bool TfrmMain::ctrlDBTreeDragOver(const QMimeData* Source, const QPoint& Pos, TDragState State) {
    // Leaving the tree stops the timer and forgets the hovered node.
    if (State == TDragState::Leave) {
        if (mPrevDropTarget.isValid() || DragTimer->isActive()) DragTimer->stop();
        mPrevDropTarget = QPersistentModelIndex();
        return false;
    }
    QTreeWidgetItem* target = ctrlDBTree->itemAt(Pos);
    ctrlDBTree->SetDropTarget(target);
    // 1
    bool accepted = false;
    if (auto* one = qobject_cast<const TZDMDragObject*>(Source)) {
        accepted = CanDropOnNode(target, one->ZDMObject());
    } else if (auto* list = qobject_cast<const TZDMDragList*>(Source)) {
        // A list is accepted only when it is not empty and every object in it can be dropped on
        // the target.
        accepted = list->ZDMObjects()->Count() > 0;
        for (int i = 0; accepted && i < list->ZDMObjects()->Count(); ++i)
            accepted = CanDropOnNode(target, list->ZDMObjects()->Get(i));
    }
    // 2: auto-scroll in the indent-wide zones at the top and bottom edges.
    const int indent = ctrlDBTree->indentation();
    bool scrolled = false;
    // For example, with indentation 20 and a viewport 300 high, y below 20 scrolls up and y above
    // 280 scrolls down. Scrolling forgets the hovered node, so the timer is armed again once the
    // pointer settles.
    if (Pos.y() < indent) {
        ctrlDBTree->ScrollOneNode(-1);
        scrolled = true;
    } else if (Pos.y() > ctrlDBTree->viewport()->height() - indent) {
        ctrlDBTree->ScrollOneNode(1);
        scrolled = true;
    }
    if (scrolled) {
        mPrevDropTarget = QPersistentModelIndex();
        return accepted;
    }
    // 3: hovering over one node opens it after the timer's interval.
    const QPersistentModelIndex index(target ? ctrlDBTree->indexFromItem(target) : QModelIndex());
    // The timer restarts only when the hovered index changes, so staying on one node lets the
    // interval run out and fire.
    if (index != mPrevDropTarget) {
        mPrevDropTarget = index;
        DragTimer->start();
    }
    return accepted;
}

void TfrmMain::DragTimerTimer() {
    // One expansion per firing. Expanding can fill a lazy node through ctrlDBTreeExpanded.
    DragTimer->stop();
    if (QTreeWidgetItem* target = ctrlDBTree->DropTarget()) target->setExpanded(true);
    mPrevDropTarget = QPersistentModelIndex();
}

void TfrmMain::ctrlDBTreeDragDrop(const QMimeData* Source, const QPoint& Pos) {
    // The target is taken again from the drop position, and the pending expansion is cancelled.
    ctrlDBTree->SetDropTarget(ctrlDBTree->itemAt(Pos));
    DragTimer->stop();
    if (auto* one = qobject_cast<const TZDMDragObject*>(Source)) {
        // Objects from a list are dropped with Multiple set, so no single new node is selected
        // afterwards.
        DropLibraryObject(one->ZDMObject(), false);
    } else if (auto* list = qobject_cast<const TZDMDragList*>(Source)) {
        for (int i = 0; i < list->ZDMObjects()->Count(); ++i)
            DropLibraryObject(list->ZDMObjects()->Get(i), true);
    }
}

void TfrmMain::DropLibraryObject(TZDMObject* Object, bool Multiple) {
    // 1
    Object = Unwrap(Object);
    QTreeWidgetItem* target = ctrlDBTree->DropTarget();
    if (!Object || !target) return;
    // 2, 3: always a copy.
    TZDMObject* created = nullptr;
    // The dropped object is never moved. A new empty object of the right kind is made in the
    // target's library, make or model and then assigned from the dropped one. A key becomes a new
    // IR stream in the model. When the target has no such container, nothing is made.
    if (qobject_cast<TMake*>(Object)) {
        if (TIRDB* db = GetNodeDatabase(target)) created = db->AddNewMake();
    } else if (qobject_cast<TModel*>(Object)) {
        if (TMake* make = GetNodeMake(target)) created = make->AddNewModel();
    } else if (IsKey(Object)) {
        if (TModel* model = GetNodeModel(target))
            created = model->AddNewCommandObject(TIRStream::StaticClass());
    } else if (qobject_cast<TCommandObject*>(Object)) {
        if (TModel* model = GetNodeModel(target)) created = model->AddNewCommandObject(Object->GetClass());
    }
    if (!created) return;
    // Assign changes the library, which refreshes the tree. The guard tells whether the new object
    // still exists afterwards.
    QPointer<TZDMObject> guard(created);
    created->Assign(Object);
    // The change refreshed the tree; the target node may have gone with it.
    if ((target = ctrlDBTree->DropTarget())) target->setExpanded(true);
    // 4
    if (Multiple || !guard) return;
    // For a single drop, the new node is selected, scrolled into view and, when it has no name,
    // opened for renaming at once.
    if (TTavexTreeNode* node = FindTreeNode(created)) {
        node->sortChildren(0, Qt::AscendingOrder);
        ctrlDBTree->clearSelection();
        ctrlDBTree->setCurrentItem(node);
        ctrlDBTree->scrollToItem(node);
        if (!created->HasName()) ctrlDBTree->editItem(node, 0);
    }
}

void TfrmMain::ctrlDBTreeEndDrag() {
    // Clears the drop highlight and repaints so the last target loses its highlight colours.
    ctrlDBTree->SetDropTarget(nullptr);
    ctrlDBTree->viewport()->update();
}

} // namespace zdm
