// The library tree's node order, painted texts, view and item delegate.
#include "designer/mainwindow/LibraryTree.h"

#include "designer/mainwindow/MainForm.h"
#include "designer/seams/PaintGuard.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCollator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QVarLengthArray>
#include <optional>
#include <vector>

namespace zdm {

QString PlaceholderText() {
    return QStringLiteral("loading...");
}

namespace {

// One collator for the default locale, made on first use and shared by every comparison in this
// file.
const QCollator& UserCollator() {
    static const QCollator collator{QLocale()};
    return collator;
}

// ASCII digits only: other Unicode digits fall into text runs and compare by collation.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The run of digits or of other characters that starts at `i`.
QStringView NextRun(QStringView text, qsizetype& i) {
    // Needs i < text.size(); leaves i just past the run. For "CH10A" from 0 it gives "CH" with i =
    // 2, then "10" with i = 4, then "A" with i = 5.
    const qsizetype start = i;
    const bool digits = IsDigit(text[i]);
    while (i < text.size() && IsDigit(text[i]) == digits)
        ++i;
    return text.mid(start, i - start);
}

// Two digit runs by value (leading zeros already removed), however long.
int CompareDigitRuns(QStringView a, QStringView b) {
    // Works because leading zeros are gone: a longer run is the larger number ("9" against "10"
    // gives -1), and runs of equal length compare digit by digit ("12" against "10" gives 1).
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Upper case as the user's locale has it. Plain ASCII text maps the same in
// every locale but Turkish and Azerbaijani (dotted and dotless i), and needs
// no locale tables; text already in upper case is then shared, not copied.
QString UpperCased(const QLocale& locale, const QString& text) {
    const QLocale::Language language = locale.language();
    if (language != QLocale::Turkish && language != QLocale::Azerbaijani) {
        bool ascii = true;
        for (const QChar c : text)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) return text.toUpper();
    }
    return locale.toUpper(text);
}

// Brings collator and string results down to -1, 0 or 1.
int SignOf(int c) {
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// A text split for comparing: upper-cased, in runs of digits (their value
// without leading zeros) and of other characters (their collation keys).
struct TPreparedText {
    struct TRun {
        // Digit runs carry Value and no Key; text runs carry Key and an empty Value.
        bool Digits;
        QStringView Value; // digits: a part of Upper
        std::optional<QCollatorSortKey> Key;
    };
    // Owns the characters that every digit run's Value points into.
    QString Upper;
    // Up to four runs are held inline before the array allocates.
    QVarLengthArray<TRun, 4> Runs;
};

namespace {

// Collation keys of text runs: names of a library repeat their words, so a
// run's key is made once (the cache starts afresh when it grows large).
const QCollatorSortKey& RunKey(QStringView run) {
    static QHash<QString, QCollatorSortKey> keys;
    // Looked up without copying the run; a new key copies it.
    auto it = keys.constFind(QString::fromRawData(run.data(), run.size()));
    if (it != keys.constEnd()) return it.value();
    // Clearing drops every cached key at once; the size check runs only when a run is missing from
    // the cache.
    if (keys.size() > 50000) keys.clear();
    const QString text = run.toString();
    // The returned reference lasts only until the next insertion; PrepareLibraryText copies the
    // key into its run straight away.
    return keys.insert(text, UserCollator().sortKey(text)).value();
}

} // namespace

// Upper-cases the text, then cuts it into alternating digit and text runs. "CH 007" becomes the
// text run "CH " with its collation key and the digit run "7".
std::shared_ptr<const TPreparedText> PrepareLibraryText(const QString& text) {
    static const QLocale locale;
    auto prepared = std::make_shared<TPreparedText>();
    prepared->Upper = UpperCased(locale, text);
    // The views into Upper stay valid: the prepared text never changes it.
    const QStringView upper(prepared->Upper);
    qsizetype i = 0;
    while (i < upper.size()) {
        QStringView run = NextRun(upper, i);
        if (IsDigit(run.front())) {
            // Strips leading zeros but keeps at least one digit, so "000" becomes "0" and "0042"
            // becomes "42".
            while (run.size() > 1 && run.front() == QLatin1Char('0'))
                run = run.mid(1);
            prepared->Runs.push_back({true, run, std::nullopt});
        } else {
            prepared->Runs.push_back({false, QStringView(), RunKey(run)});
        }
    }
    return prepared;
}

namespace {

int ComparePrepared(const TPreparedText& a, const TPreparedText& b) {
    // Identical upper-cased texts are equal at once, so "ch 2" and "CH 2" compare as 0.
    if (a.Upper == b.Upper) return 0;
    qsizetype i = 0;
    for (; i < a.Runs.size() && i < b.Runs.size(); ++i) {
        const TPreparedText::TRun &ra = a.Runs[i], &rb = b.Runs[i];
        // A digit run sorts before a text run at the same position: "2A" comes before "A2".
        if (ra.Digits != rb.Digits) return ra.Digits ? -1 : 1;
        const int c = ra.Digits ? CompareDigitRuns(ra.Value, rb.Value) : ra.Key->compare(*rb.Key);
        if (c != 0) return SignOf(c);
    }
    // When every shared run is equivalent, the text with fewer runs goes first: "CH " before "CH
    // 2".
    if (i < a.Runs.size() || i < b.Runs.size()) return i < a.Runs.size() ? 1 : -1;
    // Equivalent run by run ("CH 02" and "CH 2"): the whole texts decide, so
    // that different texts never compare equal.
    if (const int c = UserCollator().compare(a.Upper, b.Upper)) return SignOf(c);
    // Falls back to UTF-16 code units. The uppers differ here, so the result is never 0.
    return a.Upper < b.Upper ? -1 : 1;
}

} // namespace

// Both texts are prepared afresh on each call; only the run keys are reused, through RunKey's
// cache.
int CompareLibraryTexts(const QString& a, const QString& b) {
    return ComparePrepared(*PrepareLibraryText(a), *PrepareLibraryText(b));
}

namespace {

// The texts' part of the order: equal upper-cased texts, then "TAVEX" first.
int ComparePreparedNodeTexts(const TPreparedText& a, const TPreparedText& b) {
    if (a.Upper == b.Upper) return 0;
    static const QString maker = QStringLiteral("TAVEX");
    // Compared after upper-casing, so "Tavex" and "TAVEX" both go before every other text.
    if (a.Upper == maker) return -1;
    if (b.Upper == maker) return 1;
    return ComparePrepared(a, b);
}

} // namespace

int CompareLibraryNodes(const TLibrarySortKey& a, const TLibrarySortKey& b) {
    if (a.Generated || b.Generated) return 0;
    // Emptiness decides only between two commands, and the non-empty one goes first; a command and
    // a non-command go straight to their texts.
    if (a.Command && b.Command && a.Empty != b.Empty) return a.Empty ? 1 : -1;
    // Texts prepared only for this comparison live as long as it.
    std::shared_ptr<const TPreparedText> madeA, madeB;
    // A key without Prepared has its text prepared here; madeA and madeB keep it alive until the
    // function returns.
    const TPreparedText& pa = a.Prepared ? *a.Prepared : *(madeA = PrepareLibraryText(a.Text));
    const TPreparedText& pb = b.Prepared ? *b.Prepared : *(madeB = PrepareLibraryText(b.Text));
    return ComparePreparedNodeTexts(pa, pb);
}

QString CommandStatusText(const QString& Status, bool HasClass) {
    // For example "OK" without a button class gives "OK (no class)".
    return HasClass ? Status : Status + QStringLiteral(" (no class)");
}

// Traced: (2, true) gives "2 warnings and formats differ", (0, true) gives "Formats differ", (1,
// false) gives "1 warning", (0, false) gives "".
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

TModelSummary SummariseModel(const TModel* Model) {
    TModelSummary summary;
    if (!Model) return summary;
    const TIRStream* firstIR = nullptr;
    const TRS232Command* firstRS232 = nullptr;
    const TIPCommand* firstIP = nullptr;
    for (int i = 0; i < Model->GetCommandCount(); ++i) {
        const TCommandObject* command = Model->GetCommand(i);
        if (!command) continue;
        // Any status other than exactly "OK" counts, null commands excepted.
        if (command->Status() != QStringLiteral("OK")) ++summary.Warnings;
        // Each kind is compared only with the first command of that kind; commands of any other
        // kind never set FormatsDiffer. IR streams differ when one is modulated and the other is
        // not (only zero against non-zero counts, not the period itself) or when their formats
        // differ.
        if (auto* ir = qobject_cast<const TIRStream*>(command)) {
            if (!firstIR)
                firstIR = ir;
            else if ((ir->GetModulationPeriod() == 0) != (firstIR->GetModulationPeriod() == 0) ||
                     ir->GetFormat() != firstIR->GetFormat())
                summary.FormatsDiffer = true;
        } else if (auto* rs = qobject_cast<const TRS232Command*>(command)) {
            // RS232 commands differ on baud rate, data bits, stop bits or parity.
            if (!firstRS232)
                firstRS232 = rs;
            else if (rs->GetBaudRate() != firstRS232->GetBaudRate() ||
                     rs->GetDatabits() != firstRS232->GetDatabits() ||
                     rs->GetStopbits() != firstRS232->GetStopbits() ||
                     rs->GetParity() != firstRS232->GetParity())
                summary.FormatsDiffer = true;
        } else if (auto* ip = qobject_cast<const TIPCommand*>(command)) {
            // IP commands differ on protocol or port.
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
    auto* node = new TDBTreeNode;
    // Only enabled: the placeholder cannot be selected, edited or dragged.
    node->mPlaceholder = true;
    node->setText(0, PlaceholderText());
    node->setData(0, ImageIndexRole, -1);
    node->setFlags(Qt::ItemIsEnabled);
    return node;
}

bool TDBTreeNode::IsPlaceholder(const QTreeWidgetItem* Item) {
    // The dynamic cast makes null and items of other classes answer false.
    auto* node = dynamic_cast<const TDBTreeNode*>(Item);
    return node && node->mPlaceholder;
}

// The kind flags are taken once, from the object given here, and sorting uses them from then on.
void TDBTreeNode::SetKey(TZDMObject* Object) {
    mKey = Object;
    SetObject(Object);
    mCommand = qobject_cast<TCommandObject*>(Object) != nullptr;
    mGenerated = qobject_cast<TTavexIRStream*>(Object) != nullptr;
}

QVariant TDBTreeNode::data(int column, int role) const {
    if (column == 0) {
        // An invalid QVariant when no index is stored, so callers can tell "no image" apart from
        // any stored index.
        if (role == ImageIndexRole) return mHasImage ? QVariant(mImage) : QVariant();
        // Without an icon the base answers, so a non-icon decoration kept in the item's role table
        // still shows.
        if (role == Qt::DecorationRole && !mIcon.isNull()) return mIcon;
    }
    return TTavexTreeNode::data(column, role);
}

void TDBTreeNode::setData(int column, int role, const QVariant& value) {
    // A text change in any column drops the prepared text; Prepared() rebuilds it from column 0 on
    // next use.
    if (role == Qt::DisplayRole || role == Qt::EditRole) mPrepared.reset();
    if (column == 0 && role == ImageIndexRole) {
        // An invalid value clears the image. The base is skipped here, so emitDataChanged is what
        // makes views repaint.
        mHasImage = value.isValid();
        mImage = value.toInt();
        emitDataChanged();
        return;
    }
    if (column == 0 && role == Qt::DecorationRole) {
        if (value.metaType() == QMetaType::fromType<QIcon>()) {
            mIcon = value.value<QIcon>();
            // When a non-icon decoration sits in the role table, clearing it through the base
            // removes it and reports the change in one step.
            if (mOtherDecoration) {
                mOtherDecoration = false;
                TTavexTreeNode::setData(column, role, QVariant()); // reports the change
            } else {
                emitDataChanged();
            }
            return;
        }
        // Another kind of decoration is kept by the item itself.
        mIcon = QIcon();
        mOtherDecoration = value.isValid();
    }
    TTavexTreeNode::setData(column, role, value);
}

void TDBTreeNode::WriteNodeData(QDataStream& out) const {
    // ReadNodeData reads these back in this order and with these types.
    out << mHasImage << qint32(mImage) << mIcon;
}

void TDBTreeNode::ReadNodeData(QDataStream& in) {
    qint32 image = -1;
    in >> mHasImage >> image >> mIcon;
    mImage = image;
}

const TPreparedText& TDBTreeNode::Prepared() const {
    // Built from column 0 on first use and kept until setData drops it; mPrepared is mutable, so a
    // const node can fill it.
    if (!mPrepared) mPrepared = PrepareLibraryText(text(0));
    return *mPrepared;
}

bool TDBTreeNode::IsEmptyCommand() const {
    // The object is only looked at when the node was keyed to a command; no command object gives
    // false.
    auto* command = mCommand ? qobject_cast<TCommandObject*>(GetObject()) : nullptr;
    return command && command->IsEmpty();
}

TLibrarySortKey TDBTreeNode::SortKey() const {
    TLibrarySortKey key;
    key.Command = mCommand;
    key.Generated = mGenerated;
    key.Empty = IsEmptyCommand();
    key.Text = text(0);
    // Called for its effect of filling mPrepared, so the key shares the node's prepared text and
    // CompareLibraryNodes prepares nothing.
    Prepared();
    key.Prepared = mPrepared;
    return key;
}

// The order of CompareLibraryNodes, on what the nodes keep prepared.
bool TDBTreeNode::operator<(const QTreeWidgetItem& other) const {
    auto* node = dynamic_cast<const TDBTreeNode*>(&other);
    // Items of other classes keep the base order.
    if (!node) return QTreeWidgetItem::operator<(other);
    // Generated commands are equivalent to every node: false in both directions.
    if (mGenerated || node->mGenerated) return false;
    if (mCommand && node->mCommand) {
        const bool empty = IsEmptyCommand(), otherEmpty = node->IsEmptyCommand();
        // Of a non-empty and an empty command this node comes first exactly when the other is the
        // empty one.
        if (empty != otherEmpty) return otherEmpty;
    }
    return ComparePreparedNodeTexts(Prepared(), node->Prepared()) < 0;
}

// ---------------------------------------------------------------------------
// TDBTreeView

TDBTreeView::TDBTreeView(TfrmMain* Main, QWidget* parent) : TTavexTreeView(parent), mMain(Main) {
    // The base view then makes TDBTreeNode items wherever it creates nodes.
    SetNodeFactory([] { return new TDBTreeNode; });
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only by clicking an already selected node or by the edit key, and edit() then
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
    // The active highlight colours are copied into the inactive group.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    setItemDelegate(new TDBTreeDelegate(Main, this));
}

QTreeWidgetItem* TDBTreeView::DropTarget() const {
    // The persistent index follows the node while rows move and becomes invalid when the node
    // goes, giving null.
    return mDropTarget.isValid() ? itemFromIndex(mDropTarget) : nullptr;
}

void TDBTreeView::SetDropTarget(QTreeWidgetItem* Node) {
    const QPersistentModelIndex next =
        Node ? QPersistentModelIndex(indexFromItem(Node)) : QPersistentModelIndex();
    // Repaints only on a change, so the old target and the new one are redrawn once.
    if (next == mDropTarget) return;
    mDropTarget = next;
    viewport()->update();
}

QTreeWidgetItem* TDBTreeView::NodeFromIndex(const QModelIndex& index) const {
    return itemFromIndex(index);
}

void TDBTreeView::EndEdit() {
    // mEditor is a QPointer and reads null once the editor widget is deleted.
    if (!IsEditing() || !mEditor) return;
    // Committing renames the object, which refreshes the tree again.
    QWidget* editor = mEditor;
    // Cleared before the commit, so an EndEdit reached again from the rename's refresh returns at
    // once.
    mEditor = nullptr;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBTreeView::ScrollOneNode(int Delta) {
    // The tree scrolls by items: one step is one visible node.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + Delta);
}

bool TDBTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only triggers this view accepts, plus AllEditTriggers, are put to the main window;
    // NoEditTriggers goes straight to the base.
    if (trigger != QAbstractItemView::NoEditTriggers &&
        (editTriggers() & trigger || trigger == AllEditTriggers)) {
        bool allowed = false;
        // allowed starts false, so an edit starts only when the handler runs and answers true.
        platform::Guarded([&] { allowed = mMain->ctrlDBTreeEditing(itemFromIndex(index)); });
        if (!allowed) return false;
    }
    return TTavexTreeView::edit(index, trigger, event);
}

void TDBTreeView::startDrag(Qt::DropActions) {
    QMimeData* data = nullptr;
    platform::Guarded([&] { data = mMain->ctrlDBTreeStartDrag(); });
    // No mime data from the main window means no drag.
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec runs until the drag ends, and only a copy is offered; the end handler runs afterwards,
    // whatever the drop did.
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
        // Drags of library objects are accepted as a copy on entry whatever the handler answered;
        // dragMoveEvent then decides at each position.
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
    // Each move accepts or refuses by the handler's answer for that position.
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDBTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    // Null data and an empty point tell the handler the drag has left; the drop target is then
    // cleared.
    platform::Guarded([&] { mMain->ctrlDBTreeDragOver(nullptr, QPoint(), TDragState::Leave); });
    SetDropTarget(nullptr);
    event->accept();
}

void TDBTreeView::dropEvent(QDropEvent* event) {
    platform::Guarded([&] { mMain->ctrlDBTreeDragDrop(event->mimeData(), event->position().toPoint()); });
    SetDropTarget(nullptr);
    // Reported as a copy whatever the handler did.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ---------------------------------------------------------------------------
// TDBTreeDelegate

TDBTreeDelegate::TDBTreeDelegate(TfrmMain* Main, TDBTreeView* Tree)
    : QStyledItemDelegate(Tree), mMain(Main), mTree(Tree) {}

void TDBTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The name PaintGuarded reports a failing handler under.
    static const char* const where = "TfrmMain.ctrlDBTreeAdvancedCustomDrawItem";
    QStyleOptionViewItem opt(option);
    // Fills text, icon and state from the index before the handler sees opt.
    initStyleOption(&opt, index);
    QTreeWidgetItem* node = mTree->NodeFromIndex(index);
    // The handler runs around the style's own drawing: with true before it and with false after,
    // so it can paint under and over the standard item.
    PaintGuarded(where, [&] { mMain->ctrlDBTreeAdvancedCustomDrawItem(painter, opt, node, true); });
    // The view's style when the option names a widget, otherwise the application's.
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    PaintGuarded(where, [&] { mMain->ctrlDBTreeAdvancedCustomDrawItem(painter, opt, node, false); });
}

QWidget* TDBTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Recorded so EndEdit can commit and close it; the QPointer forgets it once it is deleted.
    mTree->mEditor = editor;
    return editor;
}

// The model is never written: only a line edit's text is taken, and the main window's edited
// handler receives it with the node.
void TDBTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    const QString text = line->text();
    QTreeWidgetItem* node = mTree->NodeFromIndex(index);
    platform::Guarded([&] { mMain->ctrlDBTreeEdited(node, text); });
}

} // namespace zdm
