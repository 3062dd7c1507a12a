// The device link: following devices as they come and go, connecting,
// asking a new device who it is, link errors and retries, and the commands
// documents exchange with the device (sending, the received-packet queue,
// the waits for replies, raw data and vendor requests).
#include "designer/mainwindow/MainForm.h"

#include "designer/bustools/FindKeypadsForm.h"
#include "designer/bustools/KeypadReplies.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "model/ZDMHelpers.h"
#include "panelkit/TouchPanel.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/TickCount.h"

#include <QAction>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <utility>

namespace zdm {

namespace {

// Waits while the link's transmit queue is busy: at most 500 ms in 10 ms
// sleeps without handling events (and at most 50 of them, so a stopped test
// clock cannot hold the wait).
void WaitWhileSending(TTavexBusComms* link) {
    const uint32_t start = platform::GetTickCount();
    for (int n = 0; n < 50 && link->Sending() && platform::TicksSince(start, platform::GetTickCount()) < 500;
         ++n)
        QThread::msleep(10);
}

QString DeviceNameOfClass(const char* className) {
    const TKeypadDeviceClass keypadClass = FindKeypadClass(QString::fromLatin1(className));
    return keypadClass && keypadClass->InheritsFrom(TTouchPanel::StaticClass())
               ? TTouchPanel::GetDeviceName(keypadClass)
               : QString::fromLatin1(className);
}

// How a device the user chose is named before it answered.
QString ChosenDeviceName(TCommsDeviceType Type, int SerialNumber) {
    switch (Type) {
    case TavexPNC_legacy:
    case TavexPNC:
        return DeviceNameOfClass(ColourKeypadClassName);
    case TavexPND:
        return DeviceNameOfClass(DisplayKeypadClassName);
    default:
        return QStringLiteral("Keypad #%1").arg(SerialNumber);
    }
}

} // namespace

void TfrmMain::ConnectLinkEvents() {
    DocumentUseTimer = new QTimer(this);
    DocumentUseTimer->setObjectName(QStringLiteral("DocumentUseTimer"));
    DocumentUseTimer->setSingleShot(true);
    connect(DocumentUseTimer, &QTimer::timeout, this, platform::Guard(this, &TfrmMain::DocumentUseEnded));
    // No connection is shown until the link says otherwise.
    SetConnectionState(-1);
    if (mBusComms)
        mBusComms->SetOnError([this](const QString& msg, bool& handled) { CommsError(msg, handled); });
    connect(ConnectionRetryTimer, &QTimer::timeout, this,
            platform::Guard(this, &TfrmMain::ConnectionRetryTimerTimer));
    connect(DeviceChangeTimer, &QTimer::timeout, this,
            platform::Guard(this, &TfrmMain::DeviceChangeTimerTimer));
    if (platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance())
        connect(monitor, &platform::DeviceMonitor::DeviceChanged, this,
                platform::Guard(this, &TfrmMain::DeviceChange));
    connect(PageControlLibraryBrowser, &QTabWidget::currentChanged, this,
            platform::Guard(this, &TfrmMain::PageControlLibraryBrowserChange));
}

// ---------------------------------------------------------------------------
// Connection

void TfrmMain::CommsError(const QString& Msg, bool& Handled) {
    ShowStatus(TTavexBusComms::ErrorTextLine(Msg));
    Handled = true;
    if (!TTavexBusForm::GetConnected()) ConnectionRetryTimer->start();
}

void TfrmMain::ConnectionRetryTimerTimer() {
    ConnectionRetryTimer->stop();
    // A bus scan has the devices open, or a choice is being made: tried
    // again after it.
    if (mInFindKeypads || mChoosing) {
        ConnectionRetryTimer->start();
        return;
    }
    // A failing attempt reports again, which starts the timer again.
    if (!TTavexBusForm::GetConnected()) {
        if (!RetryChosenDevice()) TTavexBusForm::SetConnected(true);
    } else if (mSerialNumber < 0 && !mCommsInProgress) {
        ++mAskedAgain;
        RequestDeviceInformation();
    }
}

bool TfrmMain::RetryChosenDevice() {
    if (mChosenPath.isEmpty() || !mBusComms) return false;
    // The device the user chose is tried again itself while it is listed,
    // never the first that opens in its place.
    mBusComms->SearchUSBDevices();
    bool listed = false;
    for (const TUSBDeviceEntry& d : mBusComms->mUSBDevices)
        listed = listed || d.Path.compare(mChosenPath, Qt::CaseInsensitive) == 0;
    if (!listed) {
        ForgetChoice();
        return false;
    }
    const QString path = mChosenPath;
    mBusComms->SetDevicePath(path, true);
    ConnectionChange();
    return true;
}

void TfrmMain::ForgetChoice() {
    mChosenPath.clear();
    mChosenSerial = -1;
}

bool TfrmMain::DeviceMonitorUsesHotplug() const {
    platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance();
    return monitor && monitor->UsesHotplug();
}

void TfrmMain::DeviceChange() {
    if (DeviceMonitorUsesHotplug()) {
        // An interface arrived or left: check at once; a pending node-change
        // check is then not needed.
        PostConnectionCheck();
        if (DeviceChangeTimer->isActive()) mDeviceChangeTimerTag = true;
    } else {
        // Nodes changed: one check once the burst is over.
        DeviceChangeTimer->stop();
        DeviceChangeTimer->start();
    }
}

void TfrmMain::DeviceChangeTimerTimer() {
    if (!mDeviceChangeTimerTag) PostConnectionCheck();
    DeviceChangeTimer->stop();
    mDeviceChangeTimerTag = false;
}

void TfrmMain::PostConnectionCheck() {
    if (mConnectionCheckPosted) return;
    mConnectionCheckPosted = true;
    PostRecheckConnection();
}

void TfrmMain::WMRecheckConnection() {
    mConnectionCheckPosted = false;
    // Never nested, never inside a transfer (the documents of a running
    // transfer must keep their type), never during a bus scan (the scan
    // has the devices open), never while a connection is being made (it
    // owns its device until it is made) and never during a choice (it opens
    // the port chosen). A held check runs afterwards.
    if (ConnectionCheckHeld()) {
        mPostNewWMUSBConnect = true;
        return;
    }
    mInWMUSBConnect = true;
    struct TDone {
        TfrmMain* self;
        ~TDone() {
            self->mInWMUSBConnect = false;
            if (self->mPostNewWMUSBConnect && !self->mCommsInProgress) {
                self->mPostNewWMUSBConnect = false;
                self->PostConnectionCheck();
            }
        }
    } done{this};
    if (!mBusComms || mDestroying) return;
    if (mBusComms->CheckConnections()) {
        if (FindKeypadsVisible()) RefreshFindKeypads();
        if (!mBusComms) return;
        if (TTavexBusForm::GetConnected()) {
            // Of several devices, the one the open configuration needs (a
            // document that takes the device's type starts anew there:
            // SetConnectionState).
            if (!ConnectDeviceOfType()) RequestDeviceInformation();
        } else {
            SetConnectionState(-1);
        }
    } else {
        if (!TTavexBusForm::GetConnected() && mSerialNumber >= 0) {
            // The link lost its device by itself (a line that hung up during a
            // transfer): nothing changed for the check, but the window still
            // named the device.
            SetConnectionState(-1);
        }
        if (FindKeypadsVisible()) {
            // The scan shows what is there now; the link goes back to the
            // device of the current serial number.
            RefreshFindKeypads();
            if (TfrmFindKeypads* scan = FindKeypadsWindow()) scan->CheckConnections(mSerialNumber);
            AskWhoIsConnected();
        } else {
            // A device of the open configuration's type may have come beside
            // the connected one.
            ConnectDeviceOfType();
        }
    }
}

void TfrmMain::RequestDeviceInformation() {
    if (!mBusComms || !TTavexBusForm::GetConnected()) return;
    const TCommsDeviceType type = mBusComms->GetConnectedUSBDeviceType();
    switch (type) {
    case RS232Device:
    case TavexAmp:
    case TavexPNB:
    case DorodavAmp:
    case DorodavKey:
    case VideoSwitch_V8:
    case TavexAmp_620MV:
    case TavexAmp_310M:
        // The reply sets the serial number (ProcessCommand).
        mBusComms->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF, {}));
        // Its echo or reply comes back at once; a USB-serial port where
        // nothing does is no device of ours and is left to other programs.
        mBusComms->ExpectAnswer(PortAnswerTimeoutMs);
        // A bus whose line still held a piece of another program's bytes
        // heard a question it cannot read: asked again (twice at most, 2 s
        // apart) until a keypad says who it is (ConnectionRetryTimerTimer).
        if (mBusComms->TransportGeneration() != mAskedGeneration) {
            mAskedGeneration = mBusComms->TransportGeneration();
            mAskedAgain = 0;
        }
        if (DeviceTypeIsUSBSerial(type) && mAskedAgain < 2 && !ConnectionRetryTimer->isActive())
            ConnectionRetryTimer->start();
        break;
    default:
        break;
    }
    switch (type) {
    case TavexPNC_legacy:
    case TavexPNC:
    case TavexPND:
    case TavexAmp_620MV:
    case TavexAmp_310M:
        SetConnectionState(mBusComms->GetUSBDeviceIndex() + 1);
        break;
    case VantageAmp_740M_DA:
        if (mEnableVX620MVGUI) SetConnectionState(mBusComms->GetUSBDeviceIndex() + 1);
        break;
    default:
        break;
    }
}

void TfrmMain::AskWhoIsConnected() {
    // A bus scan had the device while the link's question to it was in
    // flight: its answer went to the scan, so the link asks again.
    if (mBusComms && mSerialNumber < 0 && TTavexBusForm::GetConnected()) RequestDeviceInformation();
}

void TfrmMain::ChangeConnection(TCommsDeviceType USBDeviceType, const QString& DevicePath, int SerialNumber) {
    // A copy of its own: the list the path comes from may be filled anew
    // while the port opens.
    const QString path = DevicePath;
    if (!mBusComms) return;
    // A connection being made owns its device until it is made: the pick
    // (the last one, on its own copy of the path) follows it.
    if (mConnectionsBeingMade > 0) {
        mWaitingPick = TWaitingPick{USBDeviceType, path, SerialNumber};
        return;
    }
    // Checks and retries that come meanwhile wait for the choice.
    struct TChoosing {
        TfrmMain* self;
        bool outer;
        explicit TChoosing(TfrmMain* s) : self(s), outer(s->mChoosing) { self->mChoosing = true; }
        ~TChoosing() {
            self->mChoosing = outer;
            self->PostHeldConnectionCheck();
        }
    } choosing(this);
    // The device chosen is the one connected and it answered there (a
    // re-check that goes back to the current device): it stays as it is.
    if (TTavexBusForm::GetConnected() && SerialNumber >= 0 && mSerialNumber == SerialNumber &&
        mBusComms->mDevicePath.compare(path, Qt::CaseInsensitive) == 0 &&
        mSerialNumberPath == mBusComms->mDevicePath) {
        mChosenPath = path;
        mChosenSerial = SerialNumber;
        return;
    }
    // The user's choice beats what the link let go of by itself.
    mBusComms->ForgetPortLetGo(path);
    mBusComms->SetSelectedCommsInterface(USBInterface);
    mBusComms->SetSelectedDeviceTypes(TCommsDeviceTypes{USBDeviceType});
    if (!mBusComms) return;
    // The devices as they are now: the port chosen is opened as the kind of
    // device it is.
    mBusComms->SearchUSBDevices();
    bool listed = false;
    for (const TUSBDeviceEntry& d : mBusComms->mUSBDevices)
        listed = listed || d.Path.compare(path, Qt::CaseInsensitive) == 0;
    mChosenPath = path;
    mChosenSerial = SerialNumber;
    const QString device = ChosenDeviceName(USBDeviceType, SerialNumber);
    if (!listed || !mBusComms->SetDevicePath(path, true)) {
        // Said, and it stays said: the link tries this port again, no other.
        // (The link's error event has shown why it did not open.)
        const QString why = StatusText();
        SetConnectionState(-1);
        if (!listed) {
            ForgetChoice();
            ShowStatus(QStringLiteral("%1 is no longer there.").arg(device));
        } else if (mBusComms && !PortUnavailable()) {
            ShowStatus(why);
        }
        return;
    }
    if (DeviceTypeIsUSBSerial(USBDeviceType)) {
        // A keypad on a bus is named once it answers (ProcessCommand).
        SetConnectionState(-1);
        ShowStatus(QStringLiteral("Connecting to %1...").arg(device));
        // The scan window keeps the user's pick meanwhile.
        if (FindKeypadsVisible()) FindKeypadsWindow()->ShowSelection(SerialNumber);
        RequestDeviceInformation();
    } else {
        // A device reached directly answered by opening.
        SetConnectionState(SerialNumber);
    }
}

void TfrmMain::ConnectionChange() {
    if (mDestroying) return;
    if (TTavexBusForm::GetConnected()) {
        // Until the device says who it is, the status no longer names a
        // port that could not be had.
        if (mSerialNumber < 0) ShowStatus(ConnectionText());
        // A retry opens the first device that opens; of several, the one
        // the open configuration needs.
        if (!ConnectDeviceOfType()) RequestDeviceInformation();
    } else {
        // The port of the device the user chose was let go: the device said
        // nothing there.
        const bool unanswered = !mChosenPath.isEmpty() && mBusComms &&
                                mBusComms->mDevicePath.compare(mChosenPath, Qt::CaseInsensitive) == 0 &&
                                mBusComms->PortLetGo(mChosenPath);
        const int chosen = mChosenSerial;
        SetConnectionState(-1);
        if (unanswered) {
            ForgetChoice();
            ShowStatus(QStringLiteral("Keypad #%1 does not answer.").arg(chosen));
        }
    }
}

namespace {

// The connection text of a connected device and the configuration class it selects.
struct TConnectedDevice {
    QString text;
    const char* className;
};

TConnectedDevice ConnectedDeviceOf(TCommsDeviceType Type, int SerialNumber) {
    switch (Type) {
    case TavexPNC_legacy:
    case TavexPNC:
        return {DeviceNameOfClass(ColourKeypadClassName) + QStringLiteral(" connected"),
                ColourKeypadClassName};
    case TavexPND:
        return {DeviceNameOfClass(DisplayKeypadClassName) + QStringLiteral(" connected."),
                DisplayKeypadClassName};
    case TavexAmp_620MV:
        return {QStringLiteral("VX-620MV connected."), AmpWebAppClassName};
    case TavexAmp_310M:
        return {QStringLiteral("VX-310M connected."), AmpWebAppClassName};
    case VantageAmp_740M_DA:
        return {QStringLiteral("740M-DA connected."), DigitalAmpGUIClassName};
    default:
        return {QStringLiteral("Keypad #%1 connected.").arg(SerialNumber), ButtonKeypadClassName};
    }
}

} // namespace

QString TfrmMain::ConnectionText() const {
    if (mSerialNumber >= 0)
        return ConnectedDeviceOf(mBusComms ? mBusComms->GetConnectedUSBDeviceType() : NoCommsDevice,
                                 mSerialNumber)
            .text;
    if (PortUnavailable()) {
        const QString& held = mBusComms->PortHeldElsewhere();
        if (!held.isEmpty()) return QStringLiteral("Port %1 is in use by another program.").arg(held);
        return TTavexBusComms::ErrorTextLine(mBusComms->PortOpenFailure());
    }
    return QStringLiteral("No connection");
}

bool TfrmMain::PortUnavailable() const {
    return mBusComms && !mBusComms->GetConnected() &&
           (!mBusComms->PortHeldElsewhere().isEmpty() || !mBusComms->PortOpenFailure().isEmpty());
}

void TfrmMain::SetConnectionState(int SerialNumber) {
    const bool arrived = SerialNumber >= 0 && mSerialNumber < 0;
    mSerialNumber = SerialNumber;
    const bool connected = SerialNumber >= 0;
    mSerialNumberPath = connected && mBusComms ? mBusComms->mDevicePath : QString();
    TKeypadDevice* current = GetCurrentKeypad();
    if (connected) {
        const TCommsDeviceType type = mBusComms ? mBusComms->GetConnectedUSBDeviceType() : NoCommsDevice;
        const auto [text, className] = ConnectedDeviceOf(type, SerialNumber);
        ShowStatus(text);
        if (DocumentInUse()) {
            // A dialog or a connection being made works on the current
            // document: the rest waits for it (DocumentUseEnded).
            mConnectionStateWaits = true;
            CheckDocumentUseSoon(DocumentUseCheckMs);
        } else {
            mConnectionStateWaits = false;
            // An untouched document takes the device's type; the document of a
            // running transfer keeps its type.
            if (!mCommsInProgress && (!current || (!current->NeedsSaving() && current->Empty()))) {
                const TKeypadDeviceClass before = mKeypadDeviceClass;
                SetKeypadDeviceClass(FindKeypadClass(QString::fromLatin1(className)));
                current = GetCurrentKeypad();
                // A document of another type starts as a new configuration of
                // it does, whichever road connected.
                if (current && mKeypadDeviceClass != before) ClearDocument(current);
            }
            if (current) {
                // Connect waits for the device and handles events meanwhile.
                const TDocumentUse use(this, true);
                current->Connect();
                ShowMemoryUsage(current->GetMemoryUsage());
            }
        }
    } else {
        // A connection that went asks for nothing any more.
        mConnectionStateWaits = false;
        ShowStatus(ConnectionText());
        if (current) current->Disconnect();
        // A port held by another program (or refused) is tried again, as
        // after a link error: the connection follows once it is free.
        if (PortUnavailable() && !ConnectionRetryTimer->isActive()) ConnectionRetryTimer->start();
    }
    // A visible scan window follows the connection without reconnecting; a
    // device it did not list (its port was held or let go when it ran) is
    // looked for again.
    if (FindKeypadsVisible()) {
        TfrmFindKeypads* scan = FindKeypadsWindow();
        scan->ShowSelection(SerialNumber);
        if (arrived && !mInFindKeypads && !scan->Updating() && !scan->Lists(SerialNumber))
            QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::RefreshFindKeypadsForConnection));
    }
    for (const char* name : {"ActionDownload", "ActionUpload", "ActionFirmwareUpdate", "ActionLog"})
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) action->setEnabled(connected);
}

void TfrmMain::NewConfiguration(TKeypadDeviceClass Class) {
    TKeypadDevice* keypad = GetActiveKeypad();
    if (keypad) {
        if (!keypad->CanClose(false)) return;
        // A secondary designer window keeps its type.
        if (keypad == GetCurrentKeypad()) {
            SetKeypadDeviceClass(Class);
            keypad = GetCurrentKeypad();
        }
    } else {
        SetKeypadDeviceClass(Class);
        keypad = GetCurrentKeypad();
    }
    if (keypad) {
        ClearDocument(keypad);
        DropTransferResult();
    }
}

// ---------------------------------------------------------------------------
// The current document in use

TfrmMain::TDocumentUse::TDocumentUse(TfrmMain* Main, bool Connecting) : mMain(Main), mConnecting(Connecting) {
    ++mMain->mDocumentUses;
    if (mConnecting) ++mMain->mConnectionsBeingMade;
}

TfrmMain::TDocumentUse::~TDocumentUse() {
    if (mConnecting) --mMain->mConnectionsBeingMade;
    // What waited follows from the event loop, never inside the use's caller.
    if (--mMain->mDocumentUses == 0 && mMain->WaitsForDocument()) mMain->CheckDocumentUseSoon(0);
}

bool TfrmMain::DocumentInUse() const {
    return mDocumentUses > 0 || platform::ModalDialogsRunning() > 0;
}

void TfrmMain::ClearDocument(TKeypadDevice* Keypad) {
    const TDocumentUse use(this);
    Keypad->Clear();
}

bool TfrmMain::ConnectionCheckHeld() const {
    return mInWMUSBConnect || mCommsInProgress || mInFindKeypads || mConnectionsBeingMade > 0 || mChoosing;
}

void TfrmMain::PostHeldConnectionCheck() {
    if (!mPostNewWMUSBConnect || ConnectionCheckHeld()) return;
    mPostNewWMUSBConnect = false;
    PostConnectionCheck();
}

bool TfrmMain::WaitsForDocument() const {
    return mConnectionStateWaits || mWaitingPick || !mRetiredDesigners.isEmpty() || mPostNewWMUSBConnect ||
           !mHandOvers.Waiting().isEmpty();
}

void TfrmMain::CheckDocumentUseSoon(int Delay) {
    if (mDestroying || !DocumentUseTimer) return;
    if (!DocumentUseTimer->isActive() || DocumentUseTimer->remainingTime() > Delay)
        DocumentUseTimer->start(Delay);
}

void TfrmMain::DocumentUseEnded() {
    if (mDestroying) return;
    // A modal dialog ends without a word to the window: looked at again.
    if (DocumentInUse()) {
        if (WaitsForDocument()) CheckDocumentUseSoon(DocumentUseCheckMs);
        return;
    }
    FreeRetiredDesigners();
    if (mWaitingPick) {
        // The user's pick beats what the connection asked for meanwhile.
        const TWaitingPick pick = *std::exchange(mWaitingPick, std::nullopt);
        mConnectionStateWaits = false;
        ChangeConnection(pick.USBDeviceType, pick.DevicePath, pick.SerialNumber);
    } else if (mConnectionStateWaits) {
        mConnectionStateWaits = false;
        if (mSerialNumber >= 0) SetConnectionState(mSerialNumber);
    }
    if (DocumentInUse()) return; // a new use ends with its own check
    PostHeldConnectionCheck();
    if (!mHandOvers.Waiting().isEmpty() && !mDeliverPosted) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

void TfrmMain::FreeRetiredDesigners() {
    const QList<QPointer<QWidget>> retired = std::exchange(mRetiredDesigners, {});
    for (const QPointer<QWidget>& form : retired)
        if (form) delete form.data();
}

void TfrmMain::PageControlLibraryBrowserChange() {
    if (mGalleries && PageControlLibraryBrowser->currentWidget() == mTabImageGallery &&
        !mGalleries->ImageGalleryListFilled())
        mGalleries->FillImageGalleryList(true);
}

// ---------------------------------------------------------------------------
// Commands of documents

void TfrmMain::SendCmd(TCommandPacket CommandPacket) {
    if (!mBusComms) return;
    WaitWhileSending(mBusComms);
    CommandPacket.Zone = 0xFF;
    mBusComms->SendCmd(CommandPacket);
    QThread::msleep(10);
}

void TfrmMain::ProcessCommand(const TCommandPacket& Packet) {
    const auto byte = [&](size_t i) { return Packet.Data[i] & 0xFF; };
    switch (Packet.Cmd) {
    case cmdError:
        if (!Packet.Data.empty()) {
            QString text = mReceiveErrorMsg;
            if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
            text += Packet.Data.size() < 4 ? TavexErrorMsg(byte(0), -1, -1)
                                           : TavexErrorMsg(byte(0), byte(1), byte(2) * 256 + byte(3));
            // The running transfer stops (its wait ends when the box is gone).
            if (mCommsInProgress) mCancel = true;
            platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Warning);
        }
        return;
    case ReplyCode(cmdDeviceInformation):
        // Every keypad on the bus answers; the link takes each in turn, so
        // the last to answer is the one connected. On the port of a keypad
        // the user chose, that keypad's answer alone names the connection.
        if (const int serial = KeypadSerialOf(Packet); serial >= 0) {
            if (mChosenSerial >= 0 && serial != mChosenSerial && mBusComms &&
                mBusComms->mDevicePath.compare(mChosenPath, Qt::CaseInsensitive) == 0)
                return;
            SetConnectionState(serial);
        }
        return;
    default:
        mUnprocessedCommands.Append(Packet);
        return;
    }
}

bool TfrmMain::StateDeviceConnected() const {
    return mBusComms && mSerialNumber >= 0 && TTavexBusForm::GetConnected() &&
           mBusComms->mDevicePath == mSerialNumberPath;
}

bool TfrmMain::FetchReceived(uint8_t Cmd, int Zone, TCommandData& Data, int MinLength) {
    return mUnprocessedCommands.Fetch(Cmd, Zone, Data, MinLength);
}

uint8_t TfrmMain::Receive(uint8_t Cmd, int Zone, TCommandData& Data, const QString& ErrorMsg,
                          uint32_t Timeout, int MinLength) {
    Data.clear();
    uint8_t result = 1;
    mReceiveErrorMsg = ErrorMsg;
    struct TReset {
        QString& msg;
        ~TReset() { msg.clear(); }
    } reset{mReceiveErrorMsg};
    const uint32_t start = platform::GetTickCount();
    bool waiting = false;
    do {
        // Received packets arrive through ProcessCommand meanwhile.
        platform::SleepPumping(10);
        if (FetchReceived(Cmd, Zone, Data, MinLength)) {
            result = 0;
            break;
        }
        if (!waiting) {
            waiting = true;
            platform::OutputDebugString(QStringLiteral("Receive: waiting..."));
        }
    } while (!mCancel && platform::TicksSince(start, platform::GetTickCount()) < Timeout);
    if (result != 0) {
        if (mCancel)
            result = 2;
        else if (!ErrorMsg.isEmpty())
            platform::ShowMessageBox(ErrorMsg + QStringLiteral("\r\n\r\nNo reply."), QStringLiteral("Error"),
                                     platform::MsgIcon::Warning);
    }
    return result;
}

bool TfrmMain::ProcessRawData(QByteArray& RawData) {
    if (auto* panel = qobject_cast<TTouchPanel*>(GetTransferKeypad())) return panel->ProcessRawData(RawData);
    return false;
}

void TfrmMain::SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                              TKeypadDeviceClass DeviceClass) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (mBusComms && connected && connected->InheritsFrom(DeviceClass))
        mBusComms->SendUSBCommand(Command, wValue, wIndex, Data, true);
}

void TfrmMain::SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) {
    if (!mBusComms) return;
    WaitWhileSending(mBusComms);
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (connected && connected->InheritsFrom(DeviceClass)) mBusComms->SendRaw(Data);
}

void TfrmMain::FlushRawData() {
    if (mBusComms) mBusComms->FlushRawData();
}

bool TfrmMain::IsLegacyBusDevice() {
    // The legacy bus devices are the ones behind a USB-serial interface.
    return mBusComms && DeviceTypeIsUSBSerial(mBusComms->GetConnectedUSBDeviceType());
}

bool TfrmMain::GetConnected() {
    return TTavexBusForm::GetConnected();
}
void TfrmMain::SetConnected(bool Value) {
    TTavexBusForm::SetConnected(Value);
}

bool TfrmMain::IsKeypadConnected(TKeypadDevice* Keypad) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    return Keypad && connected && connected->InheritsFrom(Keypad->GetClass()) &&
           Keypad == GetTransferKeypad();
}

} // namespace zdm
