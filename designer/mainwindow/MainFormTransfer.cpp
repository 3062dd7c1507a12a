// Moving a configuration between the editor and the device: upload,
// download, verify and the firmware update, the lock of the user interface
// while one runs, and the progress shown in the status bar.
#include "designer/mainwindow/MainForm.h"

#include "designer/mainwindow/GivenUpChanges.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "model/Utils.h"
#include "panelkit/TouchPanel.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>

namespace zdm {

namespace {

// The devices a configuration class can be uploaded to or verified against.
struct TRequiredDevice {
    const char* className;
    TCommsDeviceTypes devices;
    const char* refusal;
};

const TRequiredDevice* RequiredDeviceOf(TKeypadDeviceClass keypadClass) {
    static const TRequiredDevice table[] = {
        {ButtonKeypadClassName,
         {TavexPNB, DorodavKey},
         "A VX-PNB or PAD-6.2 must be connected for this type of configuration."},
        {ColourKeypadClassName,
         {TavexPNC, TavexPNC_legacy},
         "A VX-PNC must be connected for this type of configuration."},
        {DisplayKeypadClassName, {TavexPND}, "A VX-PND must be connected for this type of configuration."},
        {AmpWebAppClassName,
         {TavexAmp_620MV, TavexAmp_310M},
         "A VX-620MV or VX-310M must be connected for this type of configuration."},
        // The amplifier's display: the 740M-DA, and a 620MV, which keeps this
        // type when it connects to such a document.
        {DigitalAmpGUIClassName,
         {VantageAmp_740M_DA, TavexAmp_620MV},
         "A 740M-DA or VX-620MV must be connected for this type of configuration."},
    };
    if (!keypadClass) return nullptr;
    for (const TRequiredDevice& row : table)
        if (keypadClass->GetClassName() == QLatin1String(row.className)) return &row;
    return nullptr;
}

QString ResultText(const QString& operation, TUSBCommandResult result) {
    switch (result) {
    case USBCommand_Success:
        return operation + QStringLiteral(" complete");
    case USBCommand_Failure:
        return operation + QStringLiteral(" failed");
    default:
        return operation + QStringLiteral(" cancelled");
    }
}

bool AskYes(const QString& text, const QString& caption) {
    return platform::ShowMessageBox(text, caption, platform::MsgIcon::Question, platform::MB_YESNO) ==
           platform::MB_YES;
}

} // namespace

// While a transfer runs no window may be closed: its waits handle events,
// and a window closed meanwhile could take the document or the link with
// it. Dialogs (the transfer's own messages) still close.
class TCloseRefuser : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || qobject_cast<QDialog*>(w)) return false;
        e->ignore();
        platform::Beep();
        return true;
    }
};

void TfrmMain::ConnectTransferActions() {
    // Each command acts on the document active when it is given.
    auto bind = [this](const char* name, void (TfrmMain::*handler)()) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, platform::Guard([this, handler] {
                        RunForActiveDocument([this, handler] { (this->*handler)(); });
                    }));
    };
    bind("ActionUpload", &TfrmMain::ActionUploadExecute);
    bind("ActionDownload", &TfrmMain::ActionDownloadExecute);
    bind("ActionVerify", &TfrmMain::ActionVerifyExecute);
    bind("ActionFirmwareUpdate", &TfrmMain::ActionFirmwareUpdateExecute);
    connect(btnCommsCancel, &QPushButton::clicked, this, platform::Guard(this, &TfrmMain::btnCommsCancelClick));
}

// ---------------------------------------------------------------------------
// Actions

void TfrmMain::ActionUploadExecute() {
    ShowHintText(QString());
    Upload();
}

void TfrmMain::ActionVerifyExecute() {
    ShowHintText(QString());
    Verify();
}

void TfrmMain::ActionDownloadExecute() {
    // One paragraph that the box wraps to its width, then the question.
    if (!AskYes(QStringLiteral("Please note that downloading a project from a keypad should only be used as a last "
                               "resort if the original project file is not available. Depending on the type of "
                               "project, some settings may not be restored, image quality may be reduced, "
                               "etc.\r\n\r\nWould you like to continue?"),
                QStringLiteral("Download")))
        return;
    ShowHintText(QString());
    // Download asks the document whether it may go.
    Download();
}

void TfrmMain::ActionFirmwareUpdateExecute() { RunFirmwareUpdate(); }

TfrmMain::TFirmwareUpdateOutcome TfrmMain::RunFirmwareUpdate() {
    if (!ActionFirmwareUpdateBeforeExecute()) return TFirmwareUpdateOutcome::GivenUp;
    // The dialog starts where firmware files are: the user's firmware folder
    // once it holds any, else the installed content's, which the side bar
    // offers beside it.
    const QString installed = GetCommonAppDataPath() + QStringLiteral("Firmware");
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Select firmware file");
    request.filter = QStringLiteral("Firmware|*.fw|All files|*.*");
    request.initialDir = GetFirmwarePath();
    if (QDir(request.initialDir).entryList({QStringLiteral("*.fw"), QStringLiteral("*.FW")}, QDir::Files).isEmpty() &&
        QFileInfo(installed).isDir())
        request.initialDir = installed;
    request.sidebarFolders = {installed, GetFirmwarePath()};
    const QStringList chosen = platform::RunFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return TFirmwareUpdateOutcome::GivenUp;
    return ActionFirmwareUpdateAccept(chosen.first()) ? TFirmwareUpdateOutcome::Updated
                                                      : TFirmwareUpdateOutcome::Failed;
}

void TfrmMain::UpdateFirmwareForUpload() {
    // The upload stops for the update either way; once the firmware went,
    // the user learns that the configuration still waits, and an update
    // given up leaves word that nothing went.
    switch (RunFirmwareUpdate()) {
    case TFirmwareUpdateOutcome::Updated:
        platform::ShowMessageBox(QStringLiteral("Firmware updated. Upload again to send the configuration."),
                                 QStringLiteral("Firmware Update"), platform::MsgIcon::Information);
        break;
    case TFirmwareUpdateOutcome::GivenUp:
        ShowTransferResult(QStringLiteral("Nothing uploaded: the firmware update was cancelled"));
        break;
    case TFirmwareUpdateOutcome::Failed:
        break;
    }
}

bool TfrmMain::ActionFirmwareUpdateBeforeExecute() {
    if (!mBusComms || !TTavexBusForm::GetConnected()) return true;
    // Of several plugged keypads, the one of the open configuration's type is updated.
    ConnectDeviceOfType();
    const TCommsDeviceType type = mBusComms->GetConnectedUSBDeviceType();
    const QString current = mKeypadDeviceClass ? mKeypadDeviceClass->GetClassName() : QString();
    const char* wanted = nullptr;
    if ((type == TavexPNC_legacy || type == TavexPNC) && current != QLatin1String(ColourKeypadClassName))
        wanted = ColourKeypadClassName;
    else if (type == TavexPND && current != QLatin1String(DisplayKeypadClassName))
        wanted = DisplayKeypadClassName;
    if (!wanted) return true;
    platform::ShowMessageBox(QStringLiteral("Changing configuration type to support connected keypad."),
                             QStringLiteral("Firmware Update"), platform::MsgIcon::Information);
    // The document that goes may keep its unsaved changes: it is asked first.
    if (TKeypadDevice* keypad = GetCurrentKeypad())
        if (!keypad->CanClose(false)) return false;
    SetKeypadDeviceClass(FindKeypadClass(QString::fromLatin1(wanted)));
    if (TKeypadDevice* keypad = GetCurrentKeypad()) ClearDocument(keypad);
    return true;
}

bool TfrmMain::ActionFirmwareUpdateAccept(const QString& FileName) {
    if (mCommsInProgress) return false;
    auto* panel = qobject_cast<TTouchPanel*>(GetCurrentKeypad());
    if (!panel) return false;
    LockUserInterface();
    struct TUnlock {
        TfrmMain* self;
        ~TUnlock() { self->UnlockUserInterface(); }
    } unlock{this};
    switch (panel->FirmwareUpload(FileName)) {
    case USBCommand_Failure:
        ShowStatus(QStringLiteral("Firmware upload failed"));
        return false;
    case USBCommand_Cancel:
        ShowStatus(QStringLiteral("Firmware upload cancelled"));
        return false;
    default:
        // The upload's own status text stays.
        return true;
    }
}

void TfrmMain::btnCommsCancelClick() {
    mCancel = true;
    // The panel that transfers may be the document of a designer not shown yet.
    if (auto* panel = qobject_cast<TTouchPanel*>(GetTransferKeypad())) {
        panel->CancelTransfer();
        FlushRawData();
    }
}

// ---------------------------------------------------------------------------
// Transfers

bool TfrmMain::ConnectDeviceOfType() { return ConnectDeviceOfType(mKeypadDeviceClass); }

bool TfrmMain::ConnectDeviceOfType(TKeypadDeviceClass Class) {
    // Only the link's own choice moves: a device the bus scan chose stays
    // (the link then lists devices of that one type), and nothing moves
    // while a transfer or a scan has the devices or a connection is being
    // made.
    if (!mBusComms || mDestroying || mCommsInProgress || mInFindKeypads || mConnectionsBeingMade > 0) return false;
    if (!TTavexBusForm::GetConnected() || mBusComms->mSelectedCommsInterface != USBInterface) return false;
    const TRequiredDevice* required = RequiredDeviceOf(Class);
    if (!required || required->devices.Contains(mBusComms->GetConnectedUSBDeviceType())) return false;
    const QString previous = mBusComms->mDevicePath;
    bool tried = false;
    const TUSBDeviceList devices = mBusComms->mUSBDevices;
    for (const TUSBDeviceEntry& device : devices) {
        if (!required->devices.Contains(device.Type)) continue;
        tried = true;
        if (mBusComms->SetDevicePath(device.Path, false)) {
            RequestDeviceInformation();
            return true;
        }
    }
    if (!tried) return false;
    // None of them opened (the link reported why): back to the device it had.
    if (mBusComms->SetDevicePath(previous, false))
        RequestDeviceInformation();
    else
        SetConnectionState(-1);
    return true;
}

bool TfrmMain::RefuseWrongDevice(const QString& Caption, TKeypadDeviceClass Class) {
    const TRequiredDevice* required = RequiredDeviceOf(Class);
    if (!required) return false;
    const TCommsDeviceType connected =
        mBusComms && TTavexBusForm::GetConnected() ? mBusComms->GetConnectedUSBDeviceType() : NoCommsDevice;
    // A button-keypad configuration is addressed to the keypad the
    // connection names, on the bus it is on: the interface alone, no keypad
    // connected, takes none.
    const bool keypadThere =
        QLatin1String(required->className) != ButtonKeypadClassName || StateDeviceConnected();
    if (required->devices.Contains(connected) && keypadThere) return false;
    platform::ShowMessageBox(QString::fromLatin1(required->refusal), Caption, platform::MsgIcon::Warning);
    DropTransferResult();
    return true;
}

TKeypadDeviceClass TfrmMain::TransferClassOf(TKeypadDevice* Keypad) {
    return !Keypad || Keypad == GetCurrentKeypad() ? mKeypadDeviceClass : Keypad->GetClass();
}

TUSBCommandResult TfrmMain::RunTransfer(TKeypadDevice* Keypad, TUSBCommandResult (TKeypadDevice::*Operation)(),
                                        const QString& Name) {
    // The link's data and Cancel reach the document that transfers.
    QScopedValueRollback<TKeypadDevice*> transfer(mConnectedKeypad, Keypad);
    LockUserInterface();
    struct TUnlock {
        TfrmMain* self;
        ~TUnlock() { self->UnlockUserInterface(); }
    } unlock{this};
    const TUSBCommandResult result = (Keypad->*Operation)();
    ShowTransferResult(ResultText(Name, result));
    return result;
}

void TfrmMain::Upload() {
    TKeypadDevice* active = GetActiveKeypad();
    const TKeypadDeviceClass keypadClass = TransferClassOf(active);
    if (mCommsInProgress || !active || !keypadClass) {
        platform::Beep();
        return;
    }
    ConnectDeviceOfType(keypadClass);
    if (RefuseWrongDevice(QStringLiteral("Upload"), keypadClass)) return;
    if (active != GetCurrentKeypad()) {
        // A further designer's document learns the device's firmware, as the
        // docked one did when the device connected.
        QScopedValueRollback<TKeypadDevice*> transfer(mConnectedKeypad, active);
        active->Connect();
    }
    // A window closed while a question shows takes its document along.
    const QPointer<TKeypadDevice> keypad(active);
    const QString caption = QStringLiteral("Firmware Update");
    if (keypad->IsFirmwardIncompatible()) {
        if (AskYes(QStringLiteral("The firmware must be updated before uploading. Would you like to do this now?"),
                   caption))
            UpdateFirmwareForUpload();
        else
            ShowTransferResult(QStringLiteral("Nothing uploaded: the keypad's firmware must be updated first"));
        return;
    }
    if (keypad->IsFirmwareOld()) {
        if (AskYes(QStringLiteral("The firmware should be updated. Would you like to do this now?"), caption)) {
            UpdateFirmwareForUpload();
            return;
        }
        if (!keypad) return;
    } else if (keypad->IsIncompatible()) {
        return;
    }
    RunTransfer(keypad, &TKeypadDevice::Upload, QStringLiteral("Upload"));
}

void TfrmMain::Verify() {
    TKeypadDevice* keypad = GetActiveKeypad();
    const TKeypadDeviceClass keypadClass = TransferClassOf(keypad);
    if (mCommsInProgress || !keypad || !keypadClass) {
        platform::Beep();
        return;
    }
    ConnectDeviceOfType(keypadClass);
    if (RefuseWrongDevice(QStringLiteral("Verify"), keypadClass)) return;
    RunTransfer(keypad, &TKeypadDevice::Verify, QStringLiteral("Verify"));
}

void TfrmMain::Download() {
    if (mCommsInProgress) {
        platform::Beep();
        return;
    }
    if (TKeypadDevice* active = GetActiveKeypad(); active && active != GetCurrentKeypad()) {
        DownloadInto(active);
        return;
    }
    // Changes the user gave up stay unsaved when the panel gives nothing in their place.
    TGivenUpChanges asked;
    if (!asked.Ask(GetCurrentKeypad())) return;
    // With several devices plugged, the one of the open document's type gives.
    ConnectDeviceOfType();
    // A device without a configuration class changes nothing: the designer
    // and its document stay. With no device at all the user learns which
    // device the document needs.
    const TKeypadDeviceClass connectedClass = GetConnectedKeypadClass();
    if (!connectedClass) {
        if (!TTavexBusForm::GetConnected()) RefuseWrongDevice(QStringLiteral("Download"), mKeypadDeviceClass);
        return;
    }
    // A button-keypad configuration comes from the keypad the connection names.
    if (connectedClass->GetClassName() == QLatin1String(ButtonKeypadClassName) &&
        RefuseWrongDevice(QStringLiteral("Download"), connectedClass))
        return;
    if (connectedClass == mKeypadDeviceClass) {
        TKeypadDevice* keypad = GetCurrentKeypad();
        if (!keypad) return;
        if (RunTransfer(keypad, &TKeypadDevice::Download, QStringLiteral("Download")) == USBCommand_Success) {
            asked.Loaded(keypad);
            RestartAutoSaveAfterDownload();
        }
        return;
    }
    // A panel of another type gives its configuration to the document of a
    // new designer that nothing shows yet; only once it has come does that
    // designer take the current one's place, so a refused download leaves
    // the open document, its type and its history as they were.
    TKeypadDevice* keypad = nullptr;
    std::unique_ptr<QWidget> form = MakeStagedDesigner(connectedClass, keypad);
    if (!form) return;
    if (RunTransfer(keypad, &TKeypadDevice::Download, QStringLiteral("Download")) != USBCommand_Success) return;
    asked.Loaded(keypad);
    TakeStagedDesigner(connectedClass, std::move(form));
    RestartAutoSaveAfterDownload();
}

void TfrmMain::DownloadInto(TKeypadDevice* Keypad) {
    const QPointer<TKeypadDevice> keypad(Keypad);
    TGivenUpChanges asked;
    if (!asked.Ask(Keypad) || !keypad) return;
    const TKeypadDeviceClass keypadClass = TransferClassOf(keypad);
    ConnectDeviceOfType(keypadClass);
    if (RefuseWrongDevice(QStringLiteral("Download"), keypadClass)) return;
    if (RunTransfer(keypad, &TKeypadDevice::Download, QStringLiteral("Download")) == USBCommand_Success) {
        asked.Loaded(keypad);
        RestartAutoSaveAfterDownload();
    }
}

void TfrmMain::RestartAutoSaveAfterDownload() {
    // A downloaded configuration is autosaved at once. The cycle starts anew
    // only once the document that took it is in its place, so the first copy
    // is of that document, not of the one a type switch replaces.
    AutoSaveTimer->setInterval(1);
}

// ---------------------------------------------------------------------------
// The lock

void TfrmMain::DisableChildControls(QWidget* Parent) {
    for (QWidget* w : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Other windows are left alone (and not entered); the status bar,
        // the progress bar and Cancel stay usable.
        if (w->isWindow() || w == StatusBar || w == ProgressBar || w == btnCommsCancel) continue;
        if (!w->testAttribute(Qt::WA_ForceDisabled)) {
            w->setEnabled(false);
            mRestoreList << QPointer<QObject>(w);
        }
        // A docked designer is disabled as a whole.
        if (!qobject_cast<IKeypadDesigner*>(w)) DisableChildControls(w);
    }
}

void TfrmMain::LockUserInterface() {
    mRestoreList.clear();
    if (QMenuBar* bar = menuBar())
        for (QAction* item : bar->actions())
            if (item->isEnabled()) {
                item->setEnabled(false);
                mRestoreList << QPointer<QObject>(item);
            }
    DisableChildControls(this);
    // The current designer, docked or floating, and a further one whose
    // document transfers are disabled too and come back with the rest.
    for (QWidget* form : {mCurrentDesigner ? mCurrentDesigner->GetForm() : nullptr,
                          mConnectedKeypad ? DesignerFormOf(mConnectedKeypad) : nullptr})
        if (form && !form->testAttribute(Qt::WA_ForceDisabled)) {
            form->setEnabled(false);
            mRestoreList << QPointer<QObject>(form);
        }
    if (!mCloseRefuser) {
        mCloseRefuser = new TCloseRefuser(this);
        qApp->installEventFilter(mCloseRefuser);
    }
    BeginOperation(100, true);
    mUnprocessedCommands.Clear();
    mCancel = false;
    SetCommsInProgress(true);
}

void TfrmMain::UnlockUserInterface() {
    if (mCloseRefuser) {
        qApp->removeEventFilter(mCloseRefuser);
        delete mCloseRefuser;
        mCloseRefuser = nullptr;
    }
    for (const QPointer<QObject>& o : mRestoreList) {
        if (auto* w = qobject_cast<QWidget*>(o.data()))
            w->setEnabled(true);
        else if (auto* a = qobject_cast<QAction*>(o.data()))
            a->setEnabled(true);
    }
    mRestoreList.clear();
    EndOperation();
    SetCommsInProgress(false);
    // A connection check held back during the transfer runs now.
    if (mPostNewWMUSBConnect && !mInWMUSBConnect) {
        mPostNewWMUSBConnect = false;
        PostConnectionCheck();
    }
}

// ---------------------------------------------------------------------------
// Progress

int TfrmMain::GetProgressPosition() { return ProgressBar->value(); }
void TfrmMain::SetProgressPosition(int Position) { ProgressBar->setValue(Position); }
int TfrmMain::GetProgressMax() { return ProgressBar->maximum(); }
void TfrmMain::SetProgressMax(int Max) { ProgressBar->setMaximum(Max); }

void TfrmMain::BeginOperation(int MaxSteps, bool ShowCancel) {
    AutoSaveTimer->stop();
    const int panel0 = ShowCancel ? 170 : 170 - btnCommsCancel->width();
    const int progressLeft = ShowCancel ? btnCommsCancel->width() + 4 : 0;
    mStatusPanels[0]->setFixedWidth(panel0);
    mStatusPanels[1]->setFixedWidth(0);
    btnCommsCancel->move(0, btnCommsCancel->y());
    ProgressBar->setGeometry(progressLeft, ProgressBar->y(), panel0 - progressLeft - 2, ProgressBar->height());
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(MaxSteps);
    ProgressBar->show();
    btnCommsCancel->setVisible(ShowCancel);
    FormResize();
    platform::PumpEvents();
}

void TfrmMain::EndOperation() {
    mStatusPanels[0]->setFixedWidth(0);
    mStatusPanels[1]->setFixedWidth(140);
    ProgressBar->hide();
    btnCommsCancel->hide();
    AutoSaveTimer->start();
}

} // namespace zdm
