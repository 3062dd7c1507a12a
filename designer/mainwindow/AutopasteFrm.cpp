// The auto-paste dialog.
#include "designer/mainwindow/AutopasteFrm.h"
#include "ui_AutopasteFrm.h"

#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <optional>

namespace zdm {

namespace {

// Null for an item with no tree node and for a node whose object is not an IR stream.
TIRStream* StreamOf(QTreeWidgetItem* Node) {
    TTavexTreeNode* node = TTavexTreeView::Node(Node);
    return node ? qobject_cast<TIRStream*>(node->GetObject()) : nullptr;
}

// Only the immediately following child of the same parent, using the invisible root for top-level
// items; null for a null item and for the last child.
QTreeWidgetItem* NextSibling(QTreeWidget* Tree, QTreeWidgetItem* Node) {
    if (!Node) return nullptr;
    QTreeWidgetItem* parent = Node->parent() ? Node->parent() : Tree->invisibleRootItem();
    const int index = parent->indexOfChild(Node);
    return index >= 0 && index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
}

} // namespace

TfrmAutopaste::TfrmAutopaste(QWidget* owner) : QDialog(owner), ui(new Ui::TfrmAutopaste) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAutopaste"));
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // The clipboard is polled on each timeout, every 300 ms.
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, platform::Guard(this, &TfrmAutopaste::TimerTimer));
    connect(ui->btnStop, &QPushButton::clicked, this, platform::Guard([this] { close(); }));
}

TfrmAutopaste::~TfrmAutopaste() = default;

void TfrmAutopaste::DoAutoPaste(TDBTreeView* TreeView) {
    // 1: a code copied earlier is not pasted.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(); data && data->hasText())
        QGuiApplication::clipboard()->clear();
    // 2
    mTreeView = TreeView;
    // The label is set before the timer starts, so the first tick already has it.
    UpdateNextCommandLabel();
    // Reset so a tick's restart works again; done sets it back to true.
    mClosed = false;
    Timer->start();
    // 3: moving the selection on loads no editor (and asks nothing) meanwhile.
    QPointer<TfrmMain> main = TreeView ? TreeView->Main() : nullptr;
    if (main) main->SetTreeChangeAttached(false);
    // The destructor reattaches the tree handler once RunModal returns, even by exception; through
    // the QPointer, a main window already destroyed is skipped.
    struct TReattach {
        QPointer<TfrmMain>& main;
        ~TReattach() {
            if (main) main->SetTreeChangeAttached(true);
        }
    } reattach{main};
    // 4
    platform::RunModal(*this);
}

void TfrmAutopaste::UpdateNextCommandLabel() {
    if (!mTreeView) return;
    TTavexTreeNode* node = TTavexTreeView::Node(mTreeView->currentItem());
    if (!node) return;
    TIRStream* stream = StreamOf(node);
    ui->lblNextCommand->setText(QStringLiteral("Next command: ") +
                                (stream ? stream->GetName() : QStringLiteral("(none)")));
}

// The timer is stopped for the whole tick and restarted on the way out only if it was running and
// the dialog was not closed meanwhile, so a close() inside the tick ends the polling.
void TfrmAutopaste::TimerTimer() {
    if (!mTreeView) return;
    // No tick while this one runs (an error box would let ticks pile up).
    const bool running = Timer->isActive();
    Timer->stop();
    struct TRestart {
        TfrmAutopaste* self;
        bool running;
        ~TRestart() {
            if (running && !self->mClosed) self->Timer->start();
        }
    } restart{this, running};

    // 1: what the clipboard offers; it is read and cleared at once.
    std::optional<QString> code, name;
    // A clipboard failure skips this tick; the restart guard still runs.
    try {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A hex code takes precedence; plain text is taken as a name only with Paste names
        // checked.
        if (irtiming::HexCodeInClipboard()) {
            code = clipboard->text();
            clipboard->clear();
        } else if (ui->optPasteNames->isChecked()) {
            const QMimeData* data = clipboard->mimeData();
            if (data && data->hasText()) {
                name = data->text();
                clipboard->clear();
            }
        }
    } catch (...) {
        return; // the next tick tries again
    }

    QTreeWidgetItem* node = mTreeView->currentItem();
    TIRStream* stream = StreamOf(node);
    if (code) {
        // 2: fill the selected stream, then move on or close.
        TShortenedPeriods shortened;
        if (stream) {
            TIRDB* db = TfrmMain::GetNodeDatabase(node);
            // With a database the change runs inside one update scope that ends with this block.
            std::optional<TUpdateScope> update;
            if (db) update.emplace(db);
            shortened = stream->SetHexCode(*code);
            stream->UpdateGUID();
        }
        mTreeView->viewport()->update();
        // Said for the command filled, before the selection moves on (no
        // tick runs meanwhile).
        irtiming::TellShortenedPeriods(shortened, QStringLiteral("Auto-paste"));
        QTreeWidgetItem* next = NextSibling(mTreeView, node);
        // The selection moves on only to a following sibling that is an IR stream; the last
        // command filled, or a null item, closes the dialog.
        if (node && StreamOf(next)) {
            node->setSelected(false);
            mTreeView->setCurrentItem(next);
            mTreeView->scrollToItem(next);
            UpdateNextCommandLabel();
        } else {
            close();
        }
    } else if (name && name->size() < 50) {
        // 3
        if (stream) {
            TIRDB* db = TfrmMain::GetNodeDatabase(node);
            std::optional<TUpdateScope> update;
            if (db) update.emplace(db);
            stream->SetName(*name);
        }
        UpdateNextCommandLabel();
    }
}

// Stops polling and marks the dialog closed, so a restart guard still pending from a tick does not
// start the timer again.
void TfrmAutopaste::done(int r) {
    Timer->stop();
    mClosed = true;
    QDialog::done(r);
}

} // namespace zdm
