/*
 * Streams and copies tree nodes that carry a model object, with a payload of the node's class
 * after each node's standard item data. Cloned nodes come from the node's own NewNode, and read
 * nodes come from the view's factory, so the payload is read back by a node of the chosen class.
 */
#include "panelkit/widgets/TavexTreeView.h"

#include "model/ZDMObject.h"

#include <QIODevice>

TTavexTreeNode::TTavexTreeNode(const QString& text) : QTreeWidgetItem(NodeType) {
    setText(0, text);
}

TZDMObject* TTavexTreeNode::GetObject() const {
    return mObject.data();
}

void TTavexTreeNode::SetObject(TZDMObject* object) {
    mObject = object;
}

bool TTavexTreeNode::IsAncestor(const TZDMObject* object) const {
    // Without this, a null object would match any ancestor that carries no object.
    if (!object) return false;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        if (p->type() == NodeType && static_cast<const TTavexTreeNode*>(p)->GetObject() == object)
            return true;
    return false;
}

void TTavexTreeNode::write(QDataStream& out) const {
    QTreeWidgetItem::write(out);
    QByteArray extra;
    {
        QDataStream s(&extra, QIODevice::WriteOnly);
        WriteNodeData(s);
    }
    out << extra; // length first, so a reader of another class skips it whole
}

void TTavexTreeNode::read(QDataStream& in) {
    QTreeWidgetItem::read(in);
    QByteArray extra;
    in >> extra;
    QDataStream s(extra);
    ReadNodeData(s);
}

QTreeWidgetItem* TTavexTreeNode::clone() const {
    // Cloning goes through write and read, so the copy gets the node's class and its extra bytes.
    TTavexTreeNode* copy = NewNode();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        write(out);
    }
    QDataStream in(bytes);
    copy->read(in);
    // The object is not part of the stream, so it is set separately.
    copy->SetObject(GetObject());
    for (int i = 0; i < childCount(); ++i)
        copy->addChild(child(i)->clone());
    return copy;
}

TTavexTreeView::TTavexTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
}

TTavexTreeNode* TTavexTreeView::Node(QTreeWidgetItem* item) {
    return item && item->type() == TTavexTreeNode::NodeType ? static_cast<TTavexTreeNode*>(item) : nullptr;
}

TTavexTreeNode* TTavexTreeView::SelectedNode() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : Node(items.first());
}

void TTavexTreeView::WriteNodes(QDataStream& out, QTreeWidgetItem* parent) const {
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // For example, one top-level node with two leaf children writes 1, node, 2, child, 0, child,
    // 0.
    out << qint32(count);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : topLevelItem(i);
        item->write(out);
        WriteNodes(out, item);
    }
}

void TTavexTreeView::ReadNodes(QDataStream& in, QTreeWidgetItem* parent) {
    qint32 count = 0;
    in >> count;
    // Reading stops at the first iteration after the stream has failed.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TTavexTreeNode* node = NewNode();
        node->read(in);
        if (parent)
            parent->addChild(node);
        else
            addTopLevelItem(node);
        ReadNodes(in, node);
    }
}
