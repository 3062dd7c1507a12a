/*
 * Runs one IR-learning session. DoIRLearn stores the tree and panel, shows the selected command's
 * name, puts the panel into learn mode and runs the dialog modally. Each learn notification from
 * the link goes to Learnt. Learnt downloads the learnt object, copies its code into the selected
 * IR command if allowed, deletes the object from the panel, then selects the next sibling or
 * closes the dialog. Learn mode ends when DoIRLearn returns.
 */
#include "designer/bustools/IRLearnForm.h"

#include "model/IRStream.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/TavexTreeView.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Null for a null item, an item with no library node, or a node whose object is not a TIRStream,
// so it also tests whether an item is an IR command.
TIRStream* IRStreamOf(QTreeWidgetItem* node) {
    TTavexTreeNode* libraryNode = TTavexTreeView::Node(node);
    return libraryNode ? qobject_cast<TIRStream*>(libraryNode->GetObject()) : nullptr;
}

} // namespace

TfrmIRLearn::TfrmIRLearn(QWidget* owner, TTavexBusComms* busComms) : QDialog(owner), TTavexBusForm(busComms) {
    setObjectName(QStringLiteral("frmIRLearn"));
    setWindowTitle(QStringLiteral("Learn IR"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(QStringLiteral("Press the learn button on the keypad to learn each IR command. "
                                                  "Press the learn button again to cancel learning."),
                                   this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    lblNextCommand = new QLabel(QStringLiteral("Next command: "), this);
    lblNextCommand->setObjectName(QStringLiteral("lblNextCommand"));
    layout->addWidget(lblNextCommand);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setDefault(true);
    layout->addWidget(btnStop, 0, Qt::AlignHCenter);
    connect(btnStop, &QPushButton::clicked, this, platform::Guard([this] { accept(); }));
    resize(360, sizeHint().height());
}

TfrmIRLearn::~TfrmIRLearn() {
    Disconnect();
}

void TfrmIRLearn::DoIRLearn(TTavexTreeView* TreeView, TTouchPanel* TouchPanel) {
    if (!TouchPanel || !TouchPanel->CanLearnIR()) return;
    mTreeView = TreeView;
    mTouchPanel = TouchPanel;
    ShowNextCommand();
    // The panel leaves learn mode however the run ends.
    struct TEndLearnMode {
        TTouchPanel* panel;
        // Runs when RunModal returns or unwinds, so the panel leaves learn mode on either path.
        ~TEndLearnMode() {
            platform::Guarded([this] { panel->SelectIRLearnMode(false); });
        }
    } end{TouchPanel};
    TouchPanel->SelectIRLearnMode(true);
    // The top-left is the parent's centre minus the dialog's own centre. For example, a parent
    // centre of (500,400) and a 360x120 dialog (centre 179,59) give (321,341).
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    platform::RunModal(*this);
}

void TfrmIRLearn::ShowNextCommand() {
    TTavexTreeNode* node = mTreeView ? mTreeView->SelectedNode() : nullptr;
    if (!node) return;
    if (auto* stream = qobject_cast<TIRStream*>(node->GetObject()))
        lblNextCommand->setText(QStringLiteral("Next command: ") + stream->GetName());
    else
        lblNextCommand->setText(QStringLiteral("Next command: (none)"));
}

bool TfrmIRLearn::ProcessNotification(TUSBNotification Notification, const QByteArray& Data) {
    // The ID is little-endian in the first two bytes: 0x34 then 0x12 gives 0x1234. The uint8_t
    // casts keep bytes above 127 from going negative. Shorter data, or no panel, is ignored.
    if (Notification == usb_ir_learn_event && Data.size() >= 2 && mTouchPanel)
        platform::Guarded([&] { Learnt(uint16_t(uint8_t(Data[0]) + 256 * uint8_t(Data[1]))); });
    // Later users of the link hear of it too.
    return false;
}

void TfrmIRLearn::Learnt(uint16_t ID) {
    // If this yields nothing, nothing is assigned, but the object is still deleted and the
    // selection still moves on.
    TTouchPanelIRStream* learnt = mTouchPanel->DownloadStoredObject(ID, LearntObjectType, LearntObjectTimeoutMs);
    QTreeWidgetItem* selected = mTreeView ? mTreeView->SelectedNode() : nullptr;
    TIRStream* command = IRStreamOf(selected);
    if (learnt && learnt->GetIRStream() && command) {
        // An empty command is overwritten without asking; otherwise only a Yes overwrites it.
        const bool overwrite =
            command->IsEmpty() ||
            platform::ShowMessageBox(QStringLiteral("Overwrite ") + command->GetName() +
                                         QStringLiteral("\r\n\r\nAre you sure?"),
                                     QStringLiteral("Learn IR"), platform::MsgIcon::Question,
                                     platform::MB_YESNO) == platform::MB_YES;
        if (overwrite) {
            // Assign copies the whole learnt stream, so the command's own button classes are saved
            // first and restored afterwards.
            const TButtonClasses classes = command->GetButtonClasses();
            command->Assign(learnt->GetIRStream());
            command->SetButtonClasses(classes);
            // A code of its own: a new GUID (the learnt object brings none).
            command->AssignNewGUID();
            if (mTreeView) mTreeView->viewport()->update();
        }
    }
    // Deleted whether or not its code was used, so the panel's memory does not fill with learnt
    // objects.
    mTouchPanel->DeleteStoredObject(ID);

    // On to the next IR command of the model; the run ends after the last one.
    QTreeWidgetItem* next = nullptr;
    if (selected && mTreeView) {
        QTreeWidgetItem* parent = selected->parent();
        // Uses the index among siblings, or among top-level items when there is no parent; past
        // the last sibling, child() and topLevelItem() give null.
        const int index = parent ? parent->indexOfChild(selected) : mTreeView->indexOfTopLevelItem(selected);
        next = parent ? parent->child(index + 1) : mTreeView->topLevelItem(index + 1);
    }
    // The run continues only while the next sibling is an IR command. Past the end, or at a non-IR
    // item, the dialog closes as accepted.
    if (IRStreamOf(next)) {
        if (next != selected) selected->setSelected(false);
        mTreeView->setCurrentItem(next);
        next->setSelected(true);
        mTreeView->scrollToItem(next);
        ShowNextCommand();
    } else {
        done(QDialog::Accepted);
    }
}

} // namespace zdm
