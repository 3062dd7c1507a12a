#pragma once
// The macro editor's tree without the frame: the nodes that show a panel
// macro's items (TMacroItemNode), their rebuild from the macro with node reuse,
// the insertion targets and indexes, the rules for what may be dropped or
// pasted where, and the insertions, moves and copies themselves. The frame
// (MacroEditor.h) adds the controls around it. GUI thread only.
#include "panelkit/widgets/TavexTreeView.h"

#include <QMultiHash>
#include <functional>

class QMimeData;
class TMenuImgList;
class TZDMObject;
class TTouchPanel;
class TTouchPanelMacro;
class TTouchPanelMacroItem;
class TTouchPanelMacroIfThenElseItem;
class TTouchPanelObject;
class TTouchPanelStoredObject;
class IKeypadDesigner;

// A node of the macro tree; its object is a macro item. An if-then-else item
// has an If node (its "if" line), an Else node after it, and a placeholder
// child under either while that block is empty.
class TMacroItemNode : public TTavexTreeNode {
public:
    enum TNodeType : uint8_t {
        StandardNodeType = 0,
        IfNodeType = 1,
        IfDummyNodeType = 2,
        ElseNodeType = 3,
        ElseDummyNodeType = 4,
    };

    TMacroItemNode() = default;
    TNodeType GetNodeType() const { return mNodeType; }
    void SetNodeType(TNodeType Value) { mNodeType = Value; }
    TTouchPanelMacroItem* GetItem() const;
    bool IsPlaceholder() const { return mNodeType == IfDummyNodeType || mNodeType == ElseDummyNodeType; }

    // Order among siblings: the item's index in its list, then the node type.
    bool operator<(const QTreeWidgetItem& Other) const override;

protected:
    void WriteNodeData(QDataStream& out) const override;
    void ReadNodeData(QDataStream& in) override;
    TTavexTreeNode* NewNode() const override { return new TMacroItemNode; }

private:
    TNodeType mNodeType = StandardNodeType;
};

// Where an insertion at a node lands: the macro itself (Block none) or the
// if block / else block of an if-then-else item, at Index (-1 appends).
struct TMacroInsertTarget {
    TTouchPanelMacroIfThenElseItem* Block = nullptr;
    bool InIf = true;
    int Index = -1;
};

class TMacroTreeModel {
public:
    // Host events. Allow may be changed for an insertion at Target.
    using TQueryPasteEvent = std::function<void(TMacroItemNode* Target, TZDMObject* Source, bool& Allow)>;
    // The icon of an item: an index into Images (-1: none); the tree takes
    // the image list the host names.
    using TQueryIconEvent = std::function<void(TTouchPanelObject* Item, int& IconID, TMenuImgList*& Images)>;

    explicit TMacroTreeModel(TTavexTreeView& Tree);

    void SetDesigner(IKeypadDesigner* Designer, TTouchPanel* Document);
    TTouchPanel* GetDocument() const { return mDocument; }
    TTouchPanelMacro* GetMacro() const { return mMacro; }
    // Shows another macro: the tree and the node map are cleared.
    void SetMacro(TTouchPanelMacro* Macro);
    void SetOnQueryPaste(TQueryPasteEvent Event) { mOnQueryPaste = std::move(Event); }
    void SetOnQueryIcon(TQueryIconEvent Event) { mOnQueryIcon = std::move(Event); }

    // Rebuilds the tree from the macro, reusing the nodes of items still there.
    void Rebuild();
    // Removes every node.
    void Clear();

    TMacroItemNode* SelectedNode() const;
    TTouchPanelMacroItem* SelectedItem() const;
    // The If or standard node of an item, none when it has none.
    TMacroItemNode* NodeOf(const TTouchPanelMacroItem* Item) const;
    // The nodes carrying Item (If, Else and placeholders of an if-then-else item).
    QList<TMacroItemNode*> NodesOf(const TTouchPanelMacroItem* Item) const { return mNodes.values(Item); }
    void Select(TMacroItemNode* Node);

    // Button overlays may be set: an alternating macro of a document that is no display keypad.
    bool OverlaysAllowed() const;
    // The web app offers the zone tests.
    bool ZoneTestsOffered() const;

    TMacroInsertTarget TargetOf(const TMacroItemNode* Node) const;
    // The list that holds the selected item, and whether it may move up / down in it.
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void MoveSelected(int Step);
    void DeleteSelected();

    // A control-flow instruction at the selected node; its node is selected.
    TTouchPanelMacroItem* InsertInstruction(int Code);
    // Whether Object may be inserted at Target (none: appended).
    bool CanInsert(TZDMObject* Object, TMacroItemNode* Target) const;
    // Inserts Object at Target (graphics become the target's overlay); with
    // Move a dragged macro item leaves its old place. The new item, or none.
    TTouchPanelMacroItem* Insert(TZDMObject* Object, TMacroItemNode* Target, bool Move);
    // A drag's objects (one object or a list) at Target: accepted when each passes.
    bool CanDrop(const QMimeData* Data, TMacroItemNode* Target, bool Move) const;
    void Drop(const QMimeData* Data, TMacroItemNode* Target, bool Move);
    // True when inserting Object would make the edited macro reach itself.
    bool ReachesEditedMacro(TZDMObject* Object) const;

    int UpdatingCount() const { return mUpdating; }

private:
    void UpdateNode(TTouchPanelMacroItem* Item, QTreeWidgetItem* Parent, QList<TMacroItemNode*>& Stale,
                    TTouchPanelMacroItem* Selected);
    TMacroItemNode* AddNode(TTouchPanelMacroItem* Item, QTreeWidgetItem* Parent,
                            TMacroItemNode::TNodeType Type, const QString& Text, bool WithIcon);
    void EnsureBlock(TTouchPanelMacroIfThenElseItem* Item, TMacroItemNode* BlockNode, bool InIf,
                     TMacroItemNode* Placeholder, QList<TMacroItemNode*>& Stale,
                     TTouchPanelMacroItem* Selected);
    void RemoveNode(TMacroItemNode* Node);
    TTouchPanelMacroItem* InsertOne(TZDMObject* Object, TMacroInsertTarget* Target, bool Move);
    // A move of Item onto its own node or into its own blocks.
    static bool IsOwnPlace(const TTouchPanelMacroItem* Item, const TMacroItemNode* Target);

    TTavexTreeView& mTree;
    IKeypadDesigner* mDesigner = nullptr;
    TTouchPanel* mDocument = nullptr;
    TTouchPanelMacro* mMacro = nullptr;
    QMultiHash<const TTouchPanelMacroItem*, TMacroItemNode*> mNodes;
    TQueryPasteEvent mOnQueryPaste;
    TQueryIconEvent mOnQueryIcon;
    TMenuImgList* mImages = nullptr;
    int mUpdating = 0;
};
