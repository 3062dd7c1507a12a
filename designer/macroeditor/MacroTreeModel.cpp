/*
 * Keeps a tree view in step with one panel macro and turns drops, pastes and instruction codes
 * into new macro items. Each macro item maps to one or more TMacroItemNode nodes in mNodes: a
 * standard node, or for an if-then-else item an If node, a sibling Else node and a placeholder
 * under each empty block. Rebuild walks the macro recursively through UpdateNode and EnsureBlock,
 * reuses mapped nodes, deletes the rest and sorts by item index. Every edit (move, delete, insert,
 * drop) changes the macro first and then calls Rebuild, so the tree is never edited directly.
 */
#include "designer/macroeditor/MacroTreeModel.h"

#include "model/CommandObjects.h"
#include "model/KeypadDevice.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/MenuImgList.h"

namespace {

const QString IfPlaceholderText = QStringLiteral("<if block>");
const QString ElsePlaceholderText = QStringLiteral("<else block>");
const QString ElseText = QStringLiteral("Else");

// The block an item sits in: its if-then-else owner, or none at the macro's top level.
TTouchPanelMacroIfThenElseItem* OwningBlock(const TTouchPanelMacroItem* Item) {
    // An item at the macro's top level has a non-block owner, so the cast gives null.
    return qobject_cast<TTouchPanelMacroIfThenElseItem*>(Item->Owner());
}

} // namespace

// ---- TMacroItemNode

TTouchPanelMacroItem* TMacroItemNode::GetItem() const {
    return qobject_cast<TTouchPanelMacroItem*>(GetObject());
}

bool TMacroItemNode::operator<(const QTreeWidgetItem& Other) const {
    // Nodes of any other type keep the base comparison (by text).
    if (Other.type() != NodeType) return QTreeWidgetItem::operator<(Other);
    const auto& other = static_cast<const TMacroItemNode&>(Other);
    const TTouchPanelMacroItem* a = GetItem();
    const TTouchPanelMacroItem* b = other.GetItem();
    // A node without an item sorts first (-1). An If node and its Else sibling share an index, so
    // the type breaks the tie: If (1) comes before Else (3).
    const int ia = a ? a->GetIndex() : -1;
    const int ib = b ? b->GetIndex() : -1;
    if (ia != ib) return ia < ib;
    return mNodeType < other.mNodeType;
}

void TMacroItemNode::WriteNodeData(QDataStream& out) const {
    out << quint8(mNodeType);
}

void TMacroItemNode::ReadNodeData(QDataStream& in) {
    quint8 type = 0;
    in >> type;
    // A byte beyond the last node type, such as 7, falls back to a standard node.
    mNodeType = type <= ElseDummyNodeType ? TNodeType(type) : StandardNodeType;
}

// ---- TMacroTreeModel

TMacroTreeModel::TMacroTreeModel(TTavexTreeView& Tree) : mTree(Tree) {
    // Nodes the tree creates itself are TMacroItemNode as well, which the static cast in
    // SelectedNode relies on.
    mTree.SetNodeFactory([] { return new TMacroItemNode; });
}

void TMacroTreeModel::SetDesigner(IKeypadDesigner* Designer, TTouchPanel* Document) {
    mDesigner = Designer;
    mDocument = Document;
}

void TMacroTreeModel::SetMacro(TTouchPanelMacro* Macro) {
    // Setting the same macro again keeps the tree; another macro drops every node so none of the
    // old macro's is reused.
    if (Macro == mMacro) return;
    mMacro = Macro;
    Clear();
    Rebuild();
}

void TMacroTreeModel::Clear() {
    ++mUpdating;
    mTree.setUpdatesEnabled(false);
    // The map is emptied before the tree deletes the nodes, so no entry is left pointing at a
    // deleted node.
    mNodes.clear();
    mTree.clear();
    mTree.setUpdatesEnabled(true);
    --mUpdating;
}

TMacroItemNode* TMacroTreeModel::SelectedNode() const {
    TTavexTreeNode* node = mTree.SelectedNode();
    return node ? static_cast<TMacroItemNode*>(node) : nullptr;
}

TTouchPanelMacroItem* TMacroTreeModel::SelectedItem() const {
    TMacroItemNode* node = SelectedNode();
    return node ? node->GetItem() : nullptr;
}

TMacroItemNode* TMacroTreeModel::NodeOf(const TTouchPanelMacroItem* Item) const {
    // Else and placeholder nodes are skipped; UpdateNode makes one standard node per item and
    // turns it into the If node, so at most one matches.
    for (TMacroItemNode* node : mNodes.values(Item))
        if (node->GetNodeType() == TMacroItemNode::StandardNodeType ||
            node->GetNodeType() == TMacroItemNode::IfNodeType)
            return node;
    return nullptr;
}

void TMacroTreeModel::Select(TMacroItemNode* Node) {
    mTree.setCurrentItem(Node);
    if (Node) {
        Node->setSelected(true);
        mTree.scrollToItem(Node);
    } else {
        // A null node leaves nothing selected.
        mTree.clearSelection();
    }
}

bool TMacroTreeModel::OverlaysAllowed() const {
    // All three conditions are needed: a macro, its alternating flag, and a document that is not a
    // TPND.
    return mMacro && mMacro->GetAlternating() && !qobject_cast<TPND*>(mDocument);
}

bool TMacroTreeModel::ZoneTestsOffered() const {
    return qobject_cast<TAmpWebApp*>(mDocument) != nullptr;
}

// ---- rebuild

void TMacroTreeModel::Rebuild() {
    // Without a macro the tree is left as it is.
    if (!mMacro) return;
    ++mUpdating;
    // The selection is kept as an item, not a node, so it survives nodes being moved or replaced.
    TTouchPanelMacroItem* selected = SelectedItem();
    QList<TMacroItemNode*> stale;
    // Every node starts as stale; UpdateNode takes each reused node out of this list.
    for (TMacroItemNode* node : mNodes)
        stale.append(node);
    for (int i = 0; i < mMacro->GetItemCount(); ++i)
        UpdateNode(mMacro->GetItem(i), nullptr, stale, selected);
    // Stale nodes leave the map; each is deleted unless its parent goes with it.
    for (TMacroItemNode* node : stale) {
        const auto key = mNodes.key(node, nullptr);
        mNodes.remove(key, node);
    }
    const QSet<QTreeWidgetItem*> staleSet(stale.begin(), stale.end());
    // Deleting a tree item also deletes its children, so a stale node under a stale ancestor is
    // freed with that ancestor and deleting it here as well would free it twice.
    for (TMacroItemNode* node : stale) {
        bool ancestorStale = false;
        for (QTreeWidgetItem* p = node->parent(); p && !ancestorStale; p = p->parent())
            ancestorStale = staleSet.contains(p);
        if (!ancestorStale) delete node;
    }
    // Reused nodes may have been re-parented at the end of a child list; sorting restores the
    // order of the item indexes.
    mTree.sortItems(0, Qt::AscendingOrder);
    --mUpdating;
}

TMacroItemNode* TMacroTreeModel::AddNode(TTouchPanelMacroItem* Item, QTreeWidgetItem* Parent,
                                         TMacroItemNode::TNodeType Type, const QString& Text, bool WithIcon) {
    auto* node = new TMacroItemNode;
    node->SetObject(Item);
    node->SetNodeType(Type);
    node->setText(0, Text);
    // The host may answer with another image list, which then replaces the stored one; an index
    // below zero or no list gives no icon.
    if (WithIcon && mOnQueryIcon) {
        int icon = -1;
        TMenuImgList* images = mImages;
        mOnQueryIcon(Item, icon, images);
        if (images != mImages) mImages = images;
        if (mImages && icon >= 0) node->setIcon(0, mImages->Icon(icon));
    }
    if (Parent)
        Parent->addChild(node);
    else
        mTree.addTopLevelItem(node);
    // One item may have several nodes (If, Else, placeholders), hence the multi-hash.
    mNodes.insert(Item, node);
    return node;
}

void TMacroTreeModel::UpdateNode(TTouchPanelMacroItem* Item, QTreeWidgetItem* Parent,
                                 QList<TMacroItemNode*>& Stale, TTouchPanelMacroItem* Selected) {
    auto* ite = qobject_cast<TTouchPanelMacroIfThenElseItem*>(Item);
    TMacroItemNode* node = NodeOf(Item);
    TMacroItemNode *ifDummy = nullptr, *elseNode = nullptr, *elseDummy = nullptr;
    if (node) {
        // All of the item's nodes are still in use, including placeholders, which EnsureBlock then
        // keeps or removes.
        for (TMacroItemNode* n : mNodes.values(Item)) {
            Stale.removeOne(n);
            switch (n->GetNodeType()) {
            case TMacroItemNode::IfDummyNodeType:
                ifDummy = n;
                break;
            case TMacroItemNode::ElseNodeType:
                elseNode = n;
                break;
            case TMacroItemNode::ElseDummyNodeType:
                elseDummy = n;
                break;
            default:
                break;
            }
        }
        // An item that changed lists (an undo, a move between blocks) follows.
        if (node->parent() != Parent || (!Parent && mTree.indexOfTopLevelItem(node) < 0)) {
            // The Else node moves with the If node; placeholders and block children are their
            // children and go along.
            for (TMacroItemNode* n : {node, elseNode}) {
                if (!n) continue;
                if (QTreeWidgetItem* p = n->parent())
                    p->removeChild(n);
                else
                    mTree.takeTopLevelItem(mTree.indexOfTopLevelItem(n));
                if (Parent)
                    Parent->addChild(n);
                else
                    mTree.addTopLevelItem(n);
            }
        }
    } else {
        node = AddNode(Item, Parent, TMacroItemNode::StandardNodeType, Item->GetName(), true);
    }
    // The text is refreshed on each rebuild, since the item's name may have changed.
    node->setText(0, Item->GetName());
    if (ite) {
        node->SetNodeType(TMacroItemNode::IfNodeType);
        // The Else node is a sibling of the If node under the same parent, not its child.
        if (!elseNode) elseNode = AddNode(Item, Parent, TMacroItemNode::ElseNodeType, ElseText, true);
        EnsureBlock(ite, node, true, ifDummy, Stale, Selected);
        EnsureBlock(ite, elseNode, false, elseDummy, Stale, Selected);
        node->setExpanded(true);
        elseNode->setExpanded(true);
    }
    if (Item == Selected) Select(node);
    // Change flags are cleared only after the node reflects the item.
    Item->ClearChangeFlags();
}

void TMacroTreeModel::EnsureBlock(TTouchPanelMacroIfThenElseItem* Item, TMacroItemNode* BlockNode, bool InIf,
                                  TMacroItemNode* Placeholder, QList<TMacroItemNode*>& Stale,
                                  TTouchPanelMacroItem* Selected) {
    // The block node is the If node for the if list and the Else node for the else list.
    const TZDMObjectList& list = InIf ? Item->IfItems() : Item->ElseItems();
    if (list.Count() > 0) {
        // A block that has items loses its placeholder; its children are updated under the block
        // node.
        if (Placeholder) RemoveNode(Placeholder);
        for (int i = 0; i < list.Count(); ++i)
            UpdateNode(static_cast<TTouchPanelMacroItem*>(list.Get(i)), BlockNode, Stale, Selected);
    } else if (!Placeholder) {
        // A placeholder's object is the if-then-else item itself, so TargetOf can tell the block
        // from it.
        AddNode(Item, BlockNode, InIf ? TMacroItemNode::IfDummyNodeType : TMacroItemNode::ElseDummyNodeType,
                InIf ? IfPlaceholderText : ElsePlaceholderText, false);
    }
}

void TMacroTreeModel::RemoveNode(TMacroItemNode* Node) {
    // The node is looked up by value to find its key, so the map loses the entry before the node
    // is deleted.
    const auto key = mNodes.key(Node, nullptr);
    mNodes.remove(key, Node);
    delete Node;
}

// ---- targets, moves

TMacroInsertTarget TMacroTreeModel::TargetOf(const TMacroItemNode* Node) const {
    TMacroInsertTarget target;
    // No node, or one without an item, gives the default target: appending to the macro.
    if (!Node || !Node->GetItem()) return target;
    TTouchPanelMacroItem* item = Node->GetItem();
    // A placeholder stands for an empty block, so the insertion appends (-1) to that block's list.
    if (Node->IsPlaceholder()) {
        target.Block = qobject_cast<TTouchPanelMacroIfThenElseItem*>(item);
        target.InIf = Node->GetNodeType() == TMacroItemNode::IfDummyNodeType;
        return target;
    }
    // For any other node, including an If or Else node, the insertion lands at the item's own
    // index in the list that holds it.
    target.Index = item->GetIndex();
    if (TTouchPanelMacroIfThenElseItem* block = OwningBlock(item)) {
        target.Block = block;
        target.InIf = block->IfItems().IndexOf(item) >= 0;
    }
    return target;
}

bool TMacroTreeModel::CanMoveUp() const {
    TMacroItemNode* node = SelectedNode();
    return node && !node->IsPlaceholder() && node->GetItem() && node->GetItem()->GetIndex() > 0;
}

bool TMacroTreeModel::CanMoveDown() const {
    TMacroItemNode* node = SelectedNode();
    if (!node || node->IsPlaceholder() || !node->GetItem()) return false;
    const TTouchPanelMacroItem* item = node->GetItem();
    // With three siblings the indexes are 0 to 2, so an item at index 2 cannot move down.
    return item->GetIndex() < item->GetSiblingCount(item) - 1;
}

void TMacroTreeModel::MoveSelected(int Step) {
    // The sign of Step picks the check: negative checks up, otherwise down.
    if (Step < 0 ? !CanMoveUp() : !CanMoveDown()) return;
    TTouchPanelMacroItem* item = SelectedItem();
    item->Move(item->GetIndex() + Step);
    Rebuild();
}

void TMacroTreeModel::DeleteSelected() {
    if (TTouchPanelMacroItem* item = SelectedItem()) {
        item->Delete();
        Rebuild();
    }
}

// ---- insertions

TTouchPanelMacroItem* TMacroTreeModel::InsertInstruction(int Code) {
    if (!mMacro) return nullptr;
    TMacroItemNode* selected = SelectedNode();
    const TMacroInsertTarget target = TargetOf(selected);
    TTouchPanelMacroItem* item = nullptr;
    if (!target.Block) {
        // Nothing selected appends (-1); otherwise the instruction goes at the selected item's
        // index.
        item = mMacro->AddNewControlFlowItem(Code, selected ? target.Index : -1);
    } else {
        // The block copies a detached instruction of the same kind.
        std::unique_ptr<TTouchPanelMacroControlFlowItem> instruction(
            IsTestInstruction(Code) ? new TTouchPanelMacroIfThenElseItem
                                    : new TTouchPanelMacroControlFlowItem);
        {
            // The instruction is set on the detached object while this suspension is in scope.
            TUndoSuspension suspension;
            instruction->SetInstruction(Code);
        }
        // The unique_ptr deletes the detached instruction when this scope ends, after the block
        // has made its item from it.
        item = target.Block->AddNewItem(instruction.get(), target.InIf, target.Index);
    }
    Rebuild();
    Select(NodeOf(item));
    return item;
}

bool TMacroTreeModel::ReachesEditedMacro(TZDMObject* Object) const {
    if (!mMacro) return false;
    auto* object = qobject_cast<TTouchPanelObject*>(Object);
    if (!object) return false;
    if (object == mMacro) return true;
    // Every object the source refers to, followed link by link (macros, their
    // if and else blocks, pages and their actions); the walk keeps a visited
    // list, so a cycle already in the document ends it.
    QList<TTouchPanelObject*> reached;
    // A macro item loads the objects its children reference; any other object loads its own
    // references.
    if (qobject_cast<TTouchPanelMacroItem*>(object))
        object->LoadReferencedChildObjects(reached);
    else
        object->LoadReferencedObjects(reached);
    return reached.contains(mMacro);
}

bool TMacroTreeModel::IsOwnPlace(const TTouchPanelMacroItem* Item, const TMacroItemNode* Target) {
    return Target && Item && (Target->GetObject() == Item || Target->IsAncestor(Item));
}

bool TMacroTreeModel::CanInsert(TZDMObject* Object, TMacroItemNode* Target) const {
    if (!Object || !mMacro) return false;
    bool allow = false;
    if (qobject_cast<TTouchPanelGraphic*>(Object)) {
        auto* command = Target ? qobject_cast<TTouchPanelMacroCommand*>(Target->GetItem()) : nullptr;
        // An overlay may only go on the standard node of a command, and only where OverlaysAllowed
        // holds.
        allow = command && !Target->IsPlaceholder() &&
                Target->GetNodeType() == TMacroItemNode::StandardNodeType && OverlaysAllowed();
    } else if (qobject_cast<TTouchPanelMacro*>(Object)) {
        allow = true;
    } else if (auto* page = qobject_cast<TTouchPanelPageBase*>(Object)) {
        // A page is accepted only when it belongs to the edited document.
        allow = mDocument && page->Owner() == mDocument;
    } else {
        allow = qobject_cast<TCommandObject*>(Object) || qobject_cast<TCommandObjectList*>(Object) ||
                qobject_cast<TTouchPanelCommandWrapper*>(Object) ||
                qobject_cast<TTouchPanelMacroItem*>(Object) || qobject_cast<TTouchPanelSound*>(Object);
    }
    // The host may both allow and forbid.
    if (mOnQueryPaste) mOnQueryPaste(Target, Object, allow);
    // Whatever the host answers, no macro may come to contain itself.
    if (allow && ReachesEditedMacro(Object)) allow = false;
    return allow;
}

TTouchPanelMacroItem* TMacroTreeModel::InsertOne(TZDMObject* Object, TMacroInsertTarget* Target, bool Move) {
    if (auto* command = qobject_cast<TCommandObject*>(Object)) {
        // A library command needs the designer's consent and is first added to the document; the
        // object this returns is then inserted as a stored object.
        if (!mDesigner || !mDocument || !mDesigner->CanAddCommand(command)) return nullptr;
        Object = mDocument->AddCommandObject(command);
        if (!Object) return nullptr;
    }
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    auto* source = qobject_cast<TTouchPanelMacroItem*>(Object);
    // Only stored objects (commands, pages, sounds, macros) and macro items can be inserted;
    // anything else gives null.
    if (!stored && !source) return nullptr;
    TTouchPanelMacroItem* item = nullptr;
    if (!Target) {
        item = stored ? static_cast<TTouchPanelMacroItem*>(mMacro->AddNewMacroCommand(stored, -1, -1))
                      : mMacro->AddNewMacroItem(source, -1);
    } else {
        if (Target->Block)
            item = stored ? static_cast<TTouchPanelMacroItem*>(
                                Target->Block->AddNewMacroCommand(stored, 0, Target->InIf, Target->Index))
                          : Target->Block->AddNewItem(source, Target->InIf, Target->Index);
        else
            item = stored ? static_cast<TTouchPanelMacroItem*>(
                                mMacro->AddNewMacroCommand(stored, -1, Target->Index))
                          : mMacro->AddNewMacroItem(source, Target->Index);
        // The next command of a list goes after this one.
        if (Target->Index >= 0) ++Target->Index;
    }
    // The source is deleted only after its copy exists, and only on a move.
    if (Move && source && item) source->Delete();
    return item;
}

TTouchPanelMacroItem* TMacroTreeModel::Insert(TZDMObject* Object, TMacroItemNode* Target, bool Move) {
    if (!mMacro || !Object) return nullptr;
    if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(Object)) {
        // A graphic needs a target node; Target is selected whether or not it takes the overlay.
        if (!Target || !OverlaysAllowed()) return nullptr;
        Select(Target);
        auto* command = qobject_cast<TTouchPanelMacroCommand*>(Target->GetItem());
        if (command && Target->GetNodeType() == TMacroItemNode::StandardNodeType)
            command->SetOverlay(graphic);
        Rebuild();
        // Null when the target is not a command.
        return command;
    }
    // A move onto the item's own node or into its own blocks would delete
    // the new item together with its source.
    if (Move && IsOwnPlace(qobject_cast<TTouchPanelMacroItem*>(Object), Target)) return nullptr;
    TMacroInsertTarget target = TargetOf(Target);
    // A null pointer means append. One shared target lets InsertOne advance its index for each
    // command of a list.
    TMacroInsertTarget* at = Target ? &target : nullptr;
    TTouchPanelMacroItem* last = nullptr;
    if (auto* list = qobject_cast<TCommandObjectList*>(Object)) {
        // List commands are never moved; the last command inserted successfully is returned.
        for (int i = 0; i < list->GetCommandCount(); ++i)
            if (TTouchPanelMacroItem* item = InsertOne(list->GetCommand(i), at, false)) last = item;
    } else {
        last = InsertOne(Object, at, Move);
    }
    Rebuild();
    if (last) Select(NodeOf(last));
    return last;
}

bool TMacroTreeModel::CanDrop(const QMimeData* Data, TMacroItemNode* Target, bool Move) const {
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Data)) {
        TZDMObject* object = drag->ZDMObject();
        if (Move && IsOwnPlace(qobject_cast<TTouchPanelMacroItem*>(object), Target)) return false;
        return CanInsert(object, Target);
    }
    if (auto* list = qobject_cast<const TZDMDragList*>(Data)) {
        // An empty drag list is refused.
        if (!list->ZDMObjects() || list->ZDMObjects()->Count() == 0) return false;
        // The drop is accepted only when every object passes.
        for (TZDMObject* object : *list->ZDMObjects()) {
            if (Move && IsOwnPlace(qobject_cast<TTouchPanelMacroItem*>(object), Target)) return false;
            if (!CanInsert(object, Target)) return false;
        }
        return true;
    }
    return false;
}

void TMacroTreeModel::Drop(const QMimeData* Data, TMacroItemNode* Target, bool Move) {
    // Drop checks again, so it never inserts what CanDrop refuses.
    if (!CanDrop(Data, Target, Move)) return;
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Data)) {
        Insert(drag->ZDMObject(), Target, Move);
    } else if (auto* list = qobject_cast<const TZDMDragList*>(Data)) {
        // Nodes may be rebuilt between insertions: keep the target's item.
        TTouchPanelMacroItem* targetItem = Target ? Target->GetItem() : nullptr;
        const auto targetType = Target ? Target->GetNodeType() : TMacroItemNode::StandardNodeType;
        const QList<TZDMObject*> objects(list->ZDMObjects()->begin(), list->ZDMObjects()->end());
        for (TZDMObject* object : objects) {
            TMacroItemNode* node = nullptr;
            // Each Insert rebuilds the tree and may delete nodes, so the target node is found
            // again by item and node type each time; if none is found, the object is appended.
            if (targetItem)
                for (TMacroItemNode* n : mNodes.values(targetItem))
                    if (n->GetNodeType() == targetType) node = n;
            Insert(object, node, Move);
        }
    }
}
