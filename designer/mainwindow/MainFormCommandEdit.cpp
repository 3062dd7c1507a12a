// The command editors of the main window: the Edit, View and Hex Code >
// Edit actions open the editor of the selected command's kind; the library
// tree reloads an open editor when the selection changes.
#include "designer/mainwindow/MainForm.h"

#include "designer/library/CommandDataEdit.h"
#include "designer/library/IRStreamEdit.h"
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>

namespace zdm {

// Creates the Edit, View and Hex Code > Edit actions and puts the same action objects into both
// the Edit menu and the library tree's popup. An existing Hex Code submenu is found by its object
// name ("mnuEditHexCode" or "mnuPopupHexCode") and reused; only when it is absent is one created.
void TfrmMain::BuildCommandEditActions() {
    // A negative image index leaves the action without an icon, as the View action does with -1.
    auto action = [this](const char* name, const QString& caption, int image) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0) a->setIcon(mImageList.value(image));
        return a;
    };
    ActionEditCommand = action("ActionEditCommand", QStringLiteral("&Edit"), 5);
    ActionEditCommand->setShortcut(Qt::Key_F10);
    ActionViewIRStream = action("ActionViewIRStream", QStringLiteral("&View"), -1);
    ActionHexCodeEdit = action("ActionHexCodeEdit", QStringLiteral("&Edit"), 5);
    connect(ActionEditCommand, &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionEditCommandExecute));
    connect(ActionViewIRStream, &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionViewIRStreamExecute));
    connect(ActionHexCodeEdit, &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionHexCodeEditExecute));
    for (auto [menu, prefix] : {std::pair{mnuEdit, "mnuEdit"}, std::pair{PopupMenuDBTree, "mnuPopup"}}) {
        menu->addAction(ActionEditCommand);
        menu->addAction(ActionViewIRStream);
        const QString hexName = QString::fromLatin1(prefix) + QStringLiteral("HexCode");
        QMenu* hex = menu->findChild<QMenu*>(hexName);
        if (!hex) {
            hex = menu->addMenu(QStringLiteral("&Hex Code"));
            hex->setObjectName(hexName);
        }
        hex->addAction(ActionHexCodeEdit);
    }
}

// Only refreshes an editor that already exists; it never creates one. A command of any other kind,
// or null, changes nothing.
void TfrmMain::LoadCommandEditor(TCommandObject* Command) {
    if (auto* stream = qobject_cast<TIRStream*>(Command)) {
        if (frmIRStreamEdit) frmIRStreamEdit->SetIRStream(stream);
    } else if (auto* rs232 = qobject_cast<TRS232Command*>(Command)) {
        if (frmRS232Edit) frmRS232Edit->SetRS232Command(rs232);
    } else if (auto* ip = qobject_cast<TIPCommand*>(Command)) {
        if (frmIPCommandEdit) frmIPCommandEdit->SetIPCommand(ip);
    }
}

// Page 1 shows the hex code page and page 2 the waveform page; any other value, such as the 0 from
// ActionEditCommandExecute, shows the standard page. Nothing opens unless the current tree item
// holds an IR stream.
void TfrmMain::OpenIRStreamEditor(int Page) {
    auto* stream = qobject_cast<TIRStream*>(GetNodeCommand(ctrlDBTree->currentItem()));
    if (!stream) return;
    // The editor is made once, with the main window as parent, and reused; LoadCommandEditor
    // relies on this pointer to refresh it.
    if (!frmIRStreamEdit) frmIRStreamEdit = new TfrmIRStreamEdit(this);
    if (Page == 1)
        frmIRStreamEdit->ShowHexCodePage();
    else if (Page == 2)
        frmIRStreamEdit->ShowWaveformPage();
    else
        frmIRStreamEdit->ShowStandardPage();
    frmIRStreamEdit->SetIRStream(stream);
    if (frmIRStreamEdit) ShowDockable(frmIRStreamEdit);
}

// IR streams take the shared IR editor path on its standard page. RS232 and IP editors are
// likewise created on first use and then kept. Other selections do nothing.
void TfrmMain::ActionEditCommandExecute() {
    TCommandObject* command = GetNodeCommand(ctrlDBTree->currentItem());
    if (qobject_cast<TIRStream*>(command)) {
        OpenIRStreamEditor(0);
    } else if (auto* rs232 = qobject_cast<TRS232Command*>(command)) {
        if (!frmRS232Edit) frmRS232Edit = new TfrmRS232Edit(this);
        frmRS232Edit->SetRS232Command(rs232);
        if (frmRS232Edit) ShowDockable(frmRS232Edit);
    } else if (auto* ip = qobject_cast<TIPCommand*>(command)) {
        if (!frmIPCommandEdit) frmIPCommandEdit = new TfrmIPCommandEdit(this);
        frmIPCommandEdit->SetIPCommand(ip);
        if (frmIPCommandEdit) ShowDockable(frmIPCommandEdit);
    }
}

// Same IR editor as Edit, opened on the hex code page.
void TfrmMain::ActionHexCodeEditExecute() {
    OpenIRStreamEditor(1);
}

// Same IR editor, opened on the waveform page.
void TfrmMain::ActionViewIRStreamExecute() {
    OpenIRStreamEditor(2);
}

} // namespace zdm
