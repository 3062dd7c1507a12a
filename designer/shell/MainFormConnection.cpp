// The device link: what documents send through the main window, and the
// link's events.
#include "designer/shell/MainForm.h"

#include "designer/shell/KeypadTypes.h"
#include "platform/MessageBox.h"

namespace zdm {

void TfrmMain::SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                              TKeypadDeviceClass DeviceClass) {
    // Sent only when a link exists and the connected class inherits from DeviceClass; otherwise
    // the command is dropped, with no error returned to the caller.
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (mBusComms && connected && connected->InheritsFrom(DeviceClass))
        mBusComms->SendUSBCommand(Command, wValue, wIndex, Data, true);
}

void TfrmMain::SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    if (mBusComms && connected && connected->InheritsFrom(DeviceClass)) mBusComms->SendRaw(Data);
}

void TfrmMain::FlushRawData() {
    if (mBusComms) mBusComms->FlushRawData();
}

bool TfrmMain::IsLegacyBusDevice() {
    // Without a link the answer is false; the seven listed device types are legacy and every other
    // type is not.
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

bool TfrmMain::IsKeypadConnected(TKeypadDevice* Keypad) {
    TKeypadDeviceClass connected = GetConnectedKeypadClass();
    // False for a null keypad, for one that is not the transfer keypad, or when the connected
    // class does not inherit from its class.
    return Keypad && connected && connected->InheritsFrom(Keypad->GetClass()) && Keypad == GetTransferKeypad();
}

void TfrmMain::BusCommsError(const QString& Msg, bool& Handled) {
    platform::ShowError(Msg);
    // Setting Handled tells the link the message has already been shown.
    Handled = true;
}

void TfrmMain::WMRecheckConnection() {
    // Without a link there is nothing to recheck.
    if (mBusComms) mBusComms->CheckConnections();
}

} // namespace zdm
