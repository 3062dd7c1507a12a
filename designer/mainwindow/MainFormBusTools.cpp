// The tools that reach devices beside the main connection: the bus scan
// window (Tools > Find keypads, and its refresh when devices come and go),
// the device log (Tools > Advanced > Log) and learning IR codes from the
// connected panel into the command library (the Learn action).
#include "designer/mainwindow/MainForm.h"

#include "designer/bustools/FindKeypadsForm.h"
#include "designer/bustools/IRLearnForm.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/bustools/LogForm.h"
#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>

namespace zdm {

void TfrmMain::ConnectBusTools() {
    ActionLearnIRStream = new QAction(QStringLiteral("&Learn..."), this);
    ActionLearnIRStream->setObjectName(QStringLiteral("ActionLearnIRStream"));
    mnuEdit->addAction(ActionLearnIRStream);
    PopupMenuDBTree->addAction(ActionLearnIRStream);
    connect(ActionLearnIRStream, &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionLearnIRStreamExecute));
    auto bind = [this](const char* name, auto handler) {
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, platform::Guard(this, handler));
    };
    bind("ActionFindKeypads", &TfrmMain::ActionFindKeypadsExecute);
    bind("ActionLog", &TfrmMain::ActionLogExecute);
}

bool TfrmMain::FindKeypadsVisible() const {
    const TfrmFindKeypads* scan = FindKeypadsWindow();
    return scan && scan->isVisible();
}

void TfrmMain::RefreshFindKeypads() {
    TfrmFindKeypads* scan = FindKeypadsWindow();
    if (!scan) return;
    // One device takes one link: the scan opens the devices itself.
    const bool wasConnected = TTavexBusForm::GetConnected();
    if (mBusComms) mBusComms->SetConnected(false);
    mInFindKeypads = true;
    struct TRestore {
        TfrmMain* self;
        bool connected;
        ~TRestore() {
            self->mInFindKeypads = false;
            if (TTavexBusComms* link = self->mBusComms; link && connected) {
                // Back on the device the connection names (a keypad chosen on
                // a second interface stays chosen); only where that device is
                // gone, the first that opens.
                if (link->GetUSBDeviceIndex() < 0 || !link->SetDevicePath(link->mDevicePath, false))
                    link->SetConnected(true);
            }
            // A re-check asked for during the scan runs now.
            if (self->mPostNewWMUSBConnect && !self->mInWMUSBConnect && !self->mCommsInProgress) {
                self->mPostNewWMUSBConnect = false;
                self->PostConnectionCheck();
            }
        }
    } restore{this, wasConnected};
    scan->FindKeypads();
    // A port the link let go of where the scan heard a keypad of ours is
    // the link's again: it is tried at the next retry.
    const std::vector<TKeypadInfo> found = scan->KeypadInfos();
    bool forgotten = false;
    for (const TKeypadInfo& info : found)
        if (mBusComms && DeviceTypeIsUSBSerial(info.USBDeviceType) && mBusComms->ForgetPortLetGo(info.DevicePath))
            forgotten = true;
    if (forgotten && !wasConnected && !ConnectionRetryTimer->isActive()) ConnectionRetryTimer->start();
}

void TfrmMain::RefreshFindKeypadsForConnection() {
    if (mDestroying || mCommsInProgress || mInFindKeypads || mInWMUSBConnect || mChoosing || !FindKeypadsVisible())
        return;
    RefreshFindKeypads();
}

void TfrmMain::ActionFindKeypadsExecute() {
    RefreshFindKeypads();
    AskWhoIsConnected();
    if (TfrmFindKeypads* scan = FindKeypadsWindow()) scan->ShowSelection(mSerialNumber);
}

// The log on the main window's link; freed when closed, or with the main window.
void TfrmMain::ActionLogExecute() {
    auto* form = new TfrmLog(this, mBusComms);
    form->show();
}

void TfrmMain::ActionLearnIRStreamExecute() {
    const TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (!connected || !connected->InheritsFrom(TTouchPanel::StaticClass())) return;
    // A temporary document of the connected panel's class stands for the
    // device while the run lasts.
    TKeypadDevice* const previous = mConnectedKeypad;
    std::unique_ptr<TZDMObject> document(connected->Create(nullptr));
    mConnectedKeypad = qobject_cast<TKeypadDevice*>(document.get());
    struct TRestore {
        TKeypadDevice*& field;
        TKeypadDevice* previous;
        ~TRestore() { field = previous; }
    } restore{mConnectedKeypad, previous};
    TfrmIRLearn learn(this, mBusComms);
    learn.DoIRLearn(ctrlDBTree, qobject_cast<TTouchPanel*>(document.get()));
}

} // namespace zdm
