// Services the documents reach through IKeypadClient, the progress display
// of long operations and the device link's events.
#include "designer/shell/MainForm.h"

#include "designer/shell/KeypadTypes.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zdm {

// The four progress accessors go straight to the status-bar progress bar, so positions are read
// and set against whatever maximum BeginOperation or SetProgressMax gave last.
int TfrmMain::GetProgressPosition() { return ProgressBar->value(); }
void TfrmMain::SetProgressPosition(int Position) { ProgressBar->setValue(Position); }
int TfrmMain::GetProgressMax() { return ProgressBar->maximum(); }
void TfrmMain::SetProgressMax(int Max) { ProgressBar->setMaximum(Max); }

TZDMObject* TfrmMain::GetDefaultObject(TZDMObjectClass ObjectClass) {
    // Null when no galleries are loaded or no standard-sound GUID is set; otherwise the galleries'
    // lookup for that GUID and class decides.
    if (!mGalleries || mGUIDStandardSound.isNull()) return nullptr;
    return mGalleries->FindStandardSound(mGUIDStandardSound, ObjectClass);
}

void TfrmMain::SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                              TKeypadDeviceClass DeviceClass) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    // The command is sent only with a link, a connected keypad and a connected class that inherits
    // from DeviceClass; in every other case it is dropped without a report.
    if (mBusComms && connected && connected->InheritsFrom(DeviceClass))
        mBusComms->SendUSBCommand(Command, wValue, wIndex, Data, true);
}

void TfrmMain::SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    // The same gate as SendUSBCommand: raw bytes meant for another device class are dropped.
    if (mBusComms && connected && connected->InheritsFrom(DeviceClass)) mBusComms->SendRaw(Data);
}

void TfrmMain::FlushRawData() {
    if (mBusComms) mBusComms->FlushRawData();
}

bool TfrmMain::IsLegacyBusDevice() {
    // No link means no connected device, so the answer is false.
    if (!mBusComms) return false;
    switch (mBusComms->GetConnectedUSBDeviceType()) {
    case TavexAmp:
    case TavexPNB:
    case DorodavAmp:
    case DorodavKey:
    case TavexPNC_legacy:
    case VideoSwitch_V8:
    case Router_Q9:
        return true;
    default:
        return false;
    }
}

bool TfrmMain::GetConnected() { return TTavexBusForm::GetConnected(); }
void TfrmMain::SetConnected(bool Value) { TTavexBusForm::SetConnected(Value); }

void TfrmMain::BeginOperation(int MaxSteps, bool ShowCancel) {
    // Autosave stays stopped until EndOperation restarts it, so each BeginOperation needs a
    // matching EndOperation.
    AutoSaveTimer->stop();
    // With a 20-pixel cancel button shown, panel 0 is 170 wide and the bar starts at 24 with width
    // 144; with it hidden, panel 0 is 150 and the bar starts at 0 with width 148.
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

// The file handling asks for a name.
void TfrmMain::SaveAs(TKeypadDevice*) {}

bool TfrmMain::IsKeypadConnected(TKeypadDevice* Keypad) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    // True only for the transfer keypad, and only while the connected class inherits from that
    // keypad's class; a null keypad gives false.
    return Keypad && connected && connected->InheritsFrom(Keypad->GetClass()) && Keypad == GetTransferKeypad();
}

void TfrmMain::BusCommsError(const QString& Msg, bool& Handled) {
    platform::ShowError(Msg);
    // Handled is set after the message is shown, so the caller learns the error has been reported.
    Handled = true;
}

void TfrmMain::WMRecheckConnection() {
    if (mBusComms) mBusComms->CheckConnections();
}

} // namespace zdm
