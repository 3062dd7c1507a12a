// The library tree's node order, painted texts, view and item delegate.
#include "designer/shell/LibraryTree.h"

#include "designer/shell/MainForm.h"
#include "designer/shell/PaintGuard.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCollator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>

namespace zdm {

// Caption of the placeholder node that NewPlaceholder makes.
QString PlaceholderText() {
    return QStringLiteral("loading...");
}

namespace {

// One collator for the user's locale, built on first use and shared by every comparison.
const QCollator& UserCollator() {
    static const QCollator collator{QLocale()};
    return collator;
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The run of digits or of other characters that starts at `i`.
QStringView NextRun(QStringView text, qsizetype& i) {
    const qsizetype start = i;
    // Precondition: i < text.size(). The kind of run comes from the first character, and i ends
    // just past the run; for example "CH12A" from 0 gives "CH" with i=2, then "12" with i=4.
    const bool digits = IsDigit(text[i]);
    while (i < text.size() && IsDigit(text[i]) == digits)
        ++i;
    return text.mid(start, i - start);
}

// Two digit runs by value, however long they are.
int CompareDigitRuns(QStringView a, QStringView b) {
    // Leading zeros are dropped but one digit is kept, so "000" becomes "0". A longer run then has
    // the larger value: "0012" against "9" compares "12" with "9" by length, so 12 is larger. Runs
    // of equal length compare character by character, which gives numeric order for digits.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// Natural order: both texts are upper-cased in the user's locale, split into alternating digit and
// non-digit runs and compared run by run. Where one side has digits and the other does not, the
// digits sort first. Digit runs compare by value and other runs with the collator, so "CH 2" sorts
// before "CH 10" because 2 < 10.
int CompareLibraryTexts(const QString& a, const QString& b) {
    const QString ua = QLocale().toUpper(a), ub = QLocale().toUpper(b);
    if (ua == ub) return 0;
    const QCollator& collator = UserCollator();
    qsizetype i = 0, j = 0;
    while (i < ua.size() && j < ub.size()) {
        const QStringView ra = NextRun(ua, i), rb = NextRun(ub, j);
        const bool da = IsDigit(ra.front()), db = IsDigit(rb.front());
        if (da != db) return da ? -1 : 1;
        const int c = da ? CompareDigitRuns(ra, rb) : collator.compare(ra, rb);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // When one text runs out while the runs so far were equal, it sorts first: "A1" before "A1B".
    if (i < ua.size() || j < ub.size()) return i < ua.size() ? 1 : -1;
    // Equivalent run by run ("CH 02" and "CH 2"): the whole texts decide, so
    // that different texts never compare equal.
    const int c = collator.compare(ua, ub);
    if (c != 0) return c < 0 ? -1 : 1;
    // Last tie-break after the collator: plain code-unit order, which cannot be equal here because
    // identical upper-cased texts returned 0 above.
    return ua < ub ? -1 : 1;
}

int CompareLibraryNodes(const TLibrarySortKey& a, const TLibrarySortKey& b) {
    // Any pair that includes a generated command compares equal, so this rule never orders it.
    if (a.Generated || b.Generated) return 0;
    // Between two commands, one that IsEmpty sorts after one that is not, before any text is
    // looked at.
    if (a.Command && b.Command && a.Empty != b.Empty) return a.Empty ? 1 : -1;
    const QString ua = QLocale().toUpper(a.Text), ub = QLocale().toUpper(b.Text);
    if (ua == ub) return 0;
    static const QString maker = QStringLiteral("TAVEX");
    // A text equal to maker, in any case, sorts ahead of every other text.
    if (ua == maker) return -1;
    if (ub == maker) return 1;
    return CompareLibraryTexts(a.Text, b.Text);
}

QString CommandStatusText(const QString& Status, bool HasClass) {
    return HasClass ? Status : Status + QStringLiteral(" (no class)");
}

// Examples: (0,false) gives an empty text, (1,false) "1 warning", (3,true) "3 warnings and formats
// differ", (0,true) "Formats differ".
QString ModelSummaryText(int Warnings, bool FormatsDiffer) {
    QString text;
    if (Warnings == 1)
        text = QStringLiteral("1 warning");
    else if (Warnings > 1)
        text = QString::number(Warnings) + QStringLiteral(" warnings");
    if (FormatsDiffer)
        text += Warnings > 0 ? QStringLiteral(" and formats differ") : QStringLiteral("Formats differ");
    return text;
}

// Counts every command whose Status is not "OK" as a warning. FormatsDiffer is set when a command
// differs from the first command of its own kind: IR by whether the modulation period is zero and
// by format, RS232 by baud rate, data bits, stop bits and parity, and IP by protocol and port.
// Commands of other kinds count only toward warnings, null commands are skipped, and a null model
// gives the default summary.
TModelSummary SummariseModel(const TModel* Model) {
    TModelSummary summary;
    if (!Model) return summary;
    const TIRStream* firstIR = nullptr;
    const TRS232Command* firstRS232 = nullptr;
    const TIPCommand* firstIP = nullptr;
    for (int i = 0; i < Model->GetCommandCount(); ++i) {
        const TCommandObject* command = Model->GetCommand(i);
        if (!command) continue;
        if (command->Status() != QStringLiteral("OK")) ++summary.Warnings;
        if (auto* ir = qobject_cast<const TIRStream*>(command)) {
            if (!firstIR)
                firstIR = ir;
            else if ((ir->GetModulationPeriod() == 0) != (firstIR->GetModulationPeriod() == 0) ||
                     ir->GetFormat() != firstIR->GetFormat())
                summary.FormatsDiffer = true;
        } else if (auto* rs = qobject_cast<const TRS232Command*>(command)) {
            if (!firstRS232)
                firstRS232 = rs;
            else if (rs->GetBaudRate() != firstRS232->GetBaudRate() ||
                     rs->GetDatabits() != firstRS232->GetDatabits() ||
                     rs->GetStopbits() != firstRS232->GetStopbits() ||
                     rs->GetParity() != firstRS232->GetParity())
                summary.FormatsDiffer = true;
        } else if (auto* ip = qobject_cast<const TIPCommand*>(command)) {
            if (!firstIP)
                firstIP = ip;
            else if (ip->GetIPProtocol() != firstIP->GetIPProtocol() || ip->GetPort() != firstIP->GetPort())
                summary.FormatsDiffer = true;
        }
    }
    return summary;
}

// ---------------------------------------------------------------------------
// TDBTreeNode

TDBTreeNode* TDBTreeNode::NewPlaceholder() {
    // With only ItemIsEnabled, the placeholder cannot be selected, edited or dragged; its image
    // index is -1.
    auto* node = new TDBTreeNode;
    node->mPlaceholder = true;
    node->setText(0, PlaceholderText());
    node->setData(0, ImageIndexRole, -1);
    node->setFlags(Qt::ItemIsEnabled);
    return node;
}

bool TDBTreeNode::IsPlaceholder(const QTreeWidgetItem* Item) {
    // dynamic_cast because the tree can also hold items of other types, and those are never
    // placeholders.
    auto* node = dynamic_cast<const TDBTreeNode*>(Item);
    return node && node->mPlaceholder;
}

void TDBTreeNode::SetKey(TZDMObject* Object) {
    mKey = Object;
    SetObject(Object);
}

TLibrarySortKey TDBTreeNode::SortKey() const {
    TLibrarySortKey key;
    TZDMObject* object = GetObject();
    if (auto* command = qobject_cast<TCommandObject*>(object)) {
        key.Command = true;
        // A command of class TTavexIRStream is marked Generated, which CompareLibraryNodes leaves
        // unordered.
        key.Generated = qobject_cast<TTavexIRStream*>(command) != nullptr;
        key.Empty = command->IsEmpty();
    }
    key.Text = text(0);
    return key;
}

bool TDBTreeNode::operator<(const QTreeWidgetItem& other) const {
    auto* node = dynamic_cast<const TDBTreeNode*>(&other);
    // Against an item that is not a TDBTreeNode, the default QTreeWidgetItem comparison applies.
    if (!node) return QTreeWidgetItem::operator<(other);
    return CompareLibraryNodes(SortKey(), node->SortKey()) < 0;
}

// ---------------------------------------------------------------------------
// TDBTreeView

TDBTreeView::TDBTreeView(TfrmMain* Main, QWidget* parent) : TTavexTreeView(parent), mMain(Main) {
    // Nodes the base view creates are TDBTreeNode, so operator< and IsPlaceholder work on them.
    SetNodeFactory([] { return new TDBTreeNode; });
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only on a click on a selected node or on the edit key, and edit() below also
    // asks the main window.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoScroll(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays visible while the tree has no focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    setItemDelegate(new TDBTreeDelegate(Main, this));
}

QTreeWidgetItem* TDBTreeView::DropTarget() const {
    return mDropTarget.isValid() ? itemFromIndex(mDropTarget) : nullptr;
}

void TDBTreeView::SetDropTarget(QTreeWidgetItem* Node) {
    // A persistent index follows the node when rows move and turns invalid when the node is
    // removed, so DropTarget then returns null.
    const QPersistentModelIndex next =
        Node ? QPersistentModelIndex(indexFromItem(Node)) : QPersistentModelIndex();
    // The viewport is repainted only when the target actually changes.
    if (next == mDropTarget) return;
    mDropTarget = next;
    viewport()->update();
}

QTreeWidgetItem* TDBTreeView::NodeFromIndex(const QModelIndex& index) const {
    return itemFromIndex(index);
}

void TDBTreeView::EndEdit() {
    if (!IsEditing() || !mEditor) return;
    // Committing renames the object, which refreshes the tree again.
    QWidget* editor = mEditor;
    mEditor = nullptr;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBTreeView::ScrollOneNode(int Delta) {
    // The tree scrolls by items: one step is one visible node.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + Delta);
}

bool TDBTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only triggers the view has enabled, or AllEditTriggers, are put to ctrlDBTreeEditing. If
    // that handler throws, allowed stays false and editing is refused.
    if (trigger != QAbstractItemView::NoEditTriggers &&
        (editTriggers() & trigger || trigger == AllEditTriggers)) {
        bool allowed = false;
        platform::Guarded([&] { allowed = mMain->ctrlDBTreeEditing(itemFromIndex(index)); });
        if (!allowed) return false;
    }
    return TTavexTreeView::edit(index, trigger, event);
}

void TDBTreeView::startDrag(Qt::DropActions) {
    QMimeData* data = nullptr;
    // A failing or null ctrlDBTreeStartDrag starts no drag. exec blocks until the drop or the
    // cancel, and ctrlDBTreeEndDrag runs afterwards in both cases.
    platform::Guarded([&] { data = mMain->ctrlDBTreeStartDrag(); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    platform::Guarded([&] { mMain->ctrlDBTreeEndDrag(); });
}

void TDBTreeView::dragEnterEvent(QDragEnterEvent* event) {
    bool accepted = false;
    platform::Guarded([&] {
        accepted =
            mMain->ctrlDBTreeDragOver(event->mimeData(), event->position().toPoint(), TDragState::Enter);
    });
    // Later moves decide; only foreign drags are refused at once.
    if (qobject_cast<const TZDMDragObject*>(event->mimeData()) ||
        qobject_cast<const TZDMDragList*>(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    (void)accepted;
}

void TDBTreeView::dragMoveEvent(QDragMoveEvent* event) {
    bool accepted = false;
    platform::Guarded([&] {
        accepted =
            mMain->ctrlDBTreeDragOver(event->mimeData(), event->position().toPoint(), TDragState::Move);
    });
    // If ctrlDBTreeDragOver throws, accepted stays false and the move is refused.
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDBTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    // Null mime data tells the main window that the drag has left; the drop target highlight is
    // cleared here as well.
    platform::Guarded([&] { mMain->ctrlDBTreeDragOver(nullptr, QPoint(), TDragState::Leave); });
    SetDropTarget(nullptr);
    event->accept();
}

void TDBTreeView::dropEvent(QDropEvent* event) {
    platform::Guarded([&] { mMain->ctrlDBTreeDragDrop(event->mimeData(), event->position().toPoint()); });
    SetDropTarget(nullptr);
    // The drop is always reported as a copy, matching the only action startDrag offers.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ---------------------------------------------------------------------------
// TDBTreeDelegate

TDBTreeDelegate::TDBTreeDelegate(TfrmMain* Main, TDBTreeView* Tree)
    : QStyledItemDelegate(Tree), mMain(Main), mTree(Tree) {}

void TDBTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Names the main window handler in the debug line that PaintGuarded writes when an exception
    // occurs.
    static const char* const where = "TfrmMain.ctrlDBTreeAdvancedCustomDrawItem";
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QTreeWidgetItem* node = mTree->NodeFromIndex(index);
    // The handler runs on both sides of the standard item drawing, first with true and then with
    // false. An exception in one pass is logged and the other pass still runs.
    PaintGuarded(where, [&] { mMain->ctrlDBTreeAdvancedCustomDrawItem(painter, opt, node, true); });
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    PaintGuarded(where, [&] { mMain->ctrlDBTreeAdvancedCustomDrawItem(painter, opt, node, false); });
}

QWidget* TDBTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Recorded so that EndEdit can commit the open editor.
    mTree->mEditor = editor;
    return editor;
}

void TDBTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The model is not written directly: only a line edit's text is passed on, and
    // ctrlDBTreeEdited receives the node and the new text.
    if (!line) return;
    const QString text = line->text();
    QTreeWidgetItem* node = mTree->NodeFromIndex(index);
    platform::Guarded([&] { mMain->ctrlDBTreeEdited(node, text); });
}

} // namespace zdm
