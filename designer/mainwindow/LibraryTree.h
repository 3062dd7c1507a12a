#pragma once
// The command-library tree of the main window ("Commands" tab): its node
// class, the order of sibling nodes, the texts painted beside nodes, and the
// view and item delegate that hand drag and drop, in-place editing and
// painting to the main window's handlers (MainFormLibraryTree.cpp). GUI thread.
#include "model/widgets/ZDMDrag.h"
#include "panelkit/widgets/TavexTreeView.h"

#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>

class QMimeData;
class TModel;
class TZDMObject;

namespace zdm {

class TfrmMain;

// Indexes of the node images in the main window's image list.
inline constexpr int ImageIRStream = 38;
inline constexpr int ImageRS232Command = 39;
inline constexpr int ImageMake = 40;
inline constexpr int ImageModel = 42;
inline constexpr int ImageDatabase = 43;
inline constexpr int ImageIPCommand = 46;
// Item data role holding a node's image index (-1: none).
inline constexpr int ImageIndexRole = Qt::UserRole + 1;

// The text of the child that stands for children not made yet.
QString PlaceholderText();

// A text prepared for the sibling order (PrepareLibraryText).
struct TPreparedText;
std::shared_ptr<const TPreparedText> PrepareLibraryText(const QString& text);

// What the sibling order looks at in a node.
struct TLibrarySortKey {
    bool Generated = false; // a generated command of a built-in make
    bool Command = false;
    bool Empty = false; // a command that holds nothing to send
    QString Text;
    // Text prepared once; made for the comparison when empty.
    std::shared_ptr<const TPreparedText> Prepared;
};

// Sibling order of the tree: < 0 puts `a` first. A strict weak ordering:
// generated commands are equivalent to every node (they keep their stored
// order under a stable sort); of two commands an empty one goes last; the
// text "TAVEX" goes first; other texts compare by CompareLibraryTexts.
int CompareLibraryNodes(const TLibrarySortKey& a, const TLibrarySortKey& b);
// Upper-cased texts compared run by run: digit runs by their value (any
// length), other runs by the user's locale; "CH 2" before "CH 10".
int CompareLibraryTexts(const QString& a, const QString& b);

// The grey text after a command: its status, " (no class)" without button class.
QString CommandStatusText(const QString& Status, bool HasClass);
// The grey text after a model: empty, "Formats differ", "1 warning",
// "<n> warnings", with " and formats differ" appended to the warnings.
QString ModelSummaryText(int Warnings, bool FormatsDiffer);
struct TModelSummary {
    int Warnings = 0; // commands whose status is not "OK"
    bool FormatsDiffer = false;
};
// Warnings and differing formats of a model's commands, each compared with
// the first command of its kind.
TModelSummary SummariseModel(const TModel* Model);

// A node of the library tree: one library object, or the placeholder.
class TDBTreeNode : public TTavexTreeNode {
public:
    TDBTreeNode() = default;
    static TDBTreeNode* NewPlaceholder();
    static bool IsPlaceholder(const QTreeWidgetItem* Item);

    // The object the node was made for, kept after the object is gone: the
    // node's key in the main window's lookup maps.
    TZDMObject* Key() const { return mKey; }
    void SetKey(TZDMObject* Object);

    TLibrarySortKey SortKey() const;
    bool operator<(const QTreeWidgetItem& other) const override;
    // The image index (ImageIndexRole) and the icon of column 0 are kept in
    // the node itself rather than in the item's role table: a library tree
    // makes thousands of nodes at once.
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

protected:
    TTavexTreeNode* NewNode() const override { return new TDBTreeNode; }
    void WriteNodeData(QDataStream& out) const override;
    void ReadNodeData(QDataStream& in) override;

private:
    TZDMObject* mKey = nullptr;
    bool mPlaceholder = false;
    const TPreparedText& Prepared() const;
    bool IsEmptyCommand() const;
    bool mCommand = false;
    bool mGenerated = false;
    bool mHasImage = false;
    int mImage = -1;
    QIcon mIcon;
    bool mOtherDecoration = false; // a decoration other than an icon, in the item's role table
    // The node text prepared for comparing; dropped when the text changes.
    mutable std::shared_ptr<const TPreparedText> mPrepared;
};

// Where a drag is relative to the tree.
enum class TDragState { Enter, Move, Leave };

// The tree control: hands edits, drags and drops to the main window.
class TDBTreeView : public TTavexTreeView {
    Q_OBJECT
public:
    TDBTreeView(TfrmMain* Main, QWidget* parent);
    TfrmMain* Main() const { return mMain; }

    // The node under the mouse during a drag (null: none).
    QTreeWidgetItem* DropTarget() const;
    void SetDropTarget(QTreeWidgetItem* Node);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // Ends an edit in progress, keeping the edited text.
    void EndEdit();
    // Scrolls by one visible node (Delta -1 up, +1 down).
    void ScrollOneNode(int Delta);
    QTreeWidgetItem* NodeFromIndex(const QModelIndex& index) const;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TDBTreeDelegate;
    TfrmMain* mMain;
    QPersistentModelIndex mDropTarget;
    QPointer<QWidget> mEditor;
};

// Paints the nodes through the main window's custom-draw handler and hands
// an edited text to its edited handler instead of the item.
class TDBTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TDBTreeDelegate(TfrmMain* Main, TDBTreeView* Tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TfrmMain* mMain;
    TDBTreeView* mTree;
};

} // namespace zdm
