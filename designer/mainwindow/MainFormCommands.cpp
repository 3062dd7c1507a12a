// The simple commands of the File, Tools and "?" menus: a further designer
// window, exit, the hidden memory reformat, the panel's object manager, the
// help file and the About box.
#include "designer/mainwindow/MainForm.h"

#include "panelkit/widgets/TPTestFrm.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QAction>
#include <QCoreApplication>

namespace zdm {

void TfrmMain::ConnectToolCommands() {
    auto bind = [this](const char* name, auto handler) {
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, platform::Guard(this, handler));
    };
    bind("ActionNewTPDesigner", &TfrmMain::ActionNewTPDesignerExecute);
    bind("ActionEraseMemory", &TfrmMain::ActionEraseMemoryExecute);
    bind("ActionObjectManager", &TfrmMain::ActionObjectManagerExecute);
    bind("mnuOpenHelp", &TfrmMain::mnuOpenHelpClick);
    if (auto* a = findChild<QAction*>(QStringLiteral("ActionCheckForUpdates")))
        connect(a, &QAction::triggered, this, platform::Guard([this] { CheckForUpdates(true); }));
}

void TfrmMain::ActionNewTPDesignerExecute() {
    if (mCurrentDesigner) mCurrentDesigner->NewDesignerWindow();
}

// Hidden; the devices have no reformat command for it to send.
void TfrmMain::ActionEraseMemoryExecute() {}

// The panel's object manager on the main window's link; freed with the main
// window when it is not closed before.
void TfrmMain::ActionObjectManagerExecute() {
    auto* form = new TfrmTPTest(this, mBusComms);
    form->show();
}

void TfrmMain::mnuOpenHelpClick() {
    platform::OpenHelpFile(QCoreApplication::applicationFilePath());
}

} // namespace zdm
