#pragma once
// The tree view whose every node carries one model object: TTavexTreeNode
// holds it (GetObject is null when the node has none, or once the object is
// gone) and tells whether a node above it carries a given object. Node
// classes derive from TTavexTreeNode and may stream extra bytes with the node
// (WriteNodeData / ReadNodeData), as a macro editor's node adds its type
// byte; the tree's owner chooses the node class through the node factory,
// which the view uses for every node it makes from a stream. GUI thread only.
#include <QDataStream>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

class TZDMObject;

class TTavexTreeNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 0x7A5;

    TTavexTreeNode() : QTreeWidgetItem(NodeType) {}
    explicit TTavexTreeNode(const QString& text);

    TZDMObject* GetObject() const;
    void SetObject(TZDMObject* object);
    // True when a node above this one (not the node itself) carries `object`.
    bool IsAncestor(const TZDMObject* object) const;

    // The node's texts and flags, then the bytes of its class.
    void write(QDataStream& out) const override;
    void read(QDataStream& in) override;

    QTreeWidgetItem* clone() const override;

protected:
    // Extra bytes of a derived node class; none in the base.
    virtual void WriteNodeData(QDataStream& out) const { (void)out; }
    virtual void ReadNodeData(QDataStream& in) { (void)in; }
    // A new node of the same class for clone().
    virtual TTavexTreeNode* NewNode() const { return new TTavexTreeNode; }

private:
    QPointer<TZDMObject> mObject;
};

class TTavexTreeView : public QTreeWidget {
    Q_OBJECT
public:
    using TNodeFactory = std::function<TTavexTreeNode*()>;

    explicit TTavexTreeView(QWidget* parent = nullptr);

    // The class of the nodes the view makes (default: TTavexTreeNode).
    void SetNodeFactory(TNodeFactory factory) { mFactory = std::move(factory); }
    TTavexTreeNode* NewNode() const { return mFactory ? mFactory() : new TTavexTreeNode; }

    // The node of an item, null when the item is not a TTavexTreeNode.
    static TTavexTreeNode* Node(QTreeWidgetItem* item);
    TTavexTreeNode* SelectedNode() const;

    // The nodes below `parent` (the top-level nodes for null), depth first,
    // written to / read from a stream: each node with its class's bytes and
    // its child count. Read nodes come from the node factory.
    void WriteNodes(QDataStream& out, QTreeWidgetItem* parent = nullptr) const;
    void ReadNodes(QDataStream& in, QTreeWidgetItem* parent = nullptr);

private:
    TNodeFactory mFactory;
};
