#pragma once
// The display-keypad page tree's pieces: the node class (a tree node with its
// type in a data role and the values derived from it), the tree view that
// passes drags and drops to the designer window, and the menu entry that
// carries one stored object. GUI thread.
#include "panelkit/TouchPanelObject.h"
#include "panelkit/widgets/TavexTreeView.h"

#include <QAction>
#include <QPointer>

class TPNDPage;
class TPNDPageItem;
class TTouchPanelStoredObject;

namespace zdm {

class TfrmPNDDesigner;

enum TNodeType : uint8_t {
    ItemsHeaderNode,
    PowerHeaderNode,
    VolUpHeaderNode,
    VolDownHeaderNode,
    MuteHeaderNode,
    PageLoadHeaderNode,
    ItemNode,
    CommandNode
};

class TPageItemNode : public TTavexTreeNode {
public:
    // The data role that keeps the node type (streamed with the node's data).
    static constexpr int NodeTypeRole = Qt::UserRole + 0x2C;
    static constexpr int HeaderCount = 6;

    explicit TPageItemNode(TNodeType Type = CommandNode) { SetNodeType(Type); }

    TNodeType GetNodeType() const;
    void SetNodeType(TNodeType Type) { setData(0, NodeTypeRole, int(Type)); }
    bool IsHeader() const { return GetNodeType() <= PageLoadHeaderNode; }

    // A command node's object; an item node's item's command; none for a header.
    TTouchPanelStoredObject* GetCommandObject() const;
    // An item node's item; none otherwise.
    TPNDPageItem* GetPageItem() const;
    // The nearest header at or above the node, and its type and page.
    TPageItemNode* GetHeaderNode() const;
    TNodeType GetHeaderType() const;
    TPNDPage* GetPage() const;
    // True when a node above this one carries Object as its object or as its
    // command object (the guard against cycles of links).
    bool IsLinkedFromAbove(const TZDMObject* Object) const;

    // The header captions and image indexes by type (headers only).
    static QString HeaderCaption(TNodeType Type);
    static int HeaderImageIndex(TNodeType Type);

protected:
    TTavexTreeNode* NewNode() const override { return new TPageItemNode; }
};

// The page tree: drags start from the selected node, drag-over and drop ask
// the window, which acts on the drop after the event has returned.
class TPageTreeView : public TTavexTreeView {
    Q_OBJECT
public:
    TPageTreeView(TfrmPNDDesigner* Form, QWidget* Parent);

    TPageItemNode* NodeAt(const QPoint& Pos) const;
    TPageItemNode* SelectedPageNode() const;
    // Whether Item is (still) a node of this tree; Item is compared, never used.
    bool Contains(const QTreeWidgetItem* Item) const;
    // Every node, depth first.
    QList<QTreeWidgetItem*> AllNodes() const;

protected:
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void Accept(QDragMoveEvent* Event);
    TfrmPNDDesigner* mForm;
};

// A menu entry that carries one stored object; its caption is the object's name.
class TObjectMenuItem : public QAction {
    Q_OBJECT
public:
    TObjectMenuItem(TTouchPanelStoredObject* Object, QObject* Parent);
    TTouchPanelStoredObject* RefObject() const;

private:
    QPointer<TTouchPanelStoredObject> mRefObject;
};

} // namespace zdm
