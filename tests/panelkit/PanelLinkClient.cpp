#include "tests/panelkit/PanelLinkClient.h"

#include "platform/TickCount.h"

#include <QThread>

namespace paneltest {

PanelLinkClient::PanelLinkClient(std::function<TKeypadDeviceClass(TCommsDeviceType)> classOf)
    : mClassOf(std::move(classOf)) {
    new TTavexBusComms(TCommsDeviceTypes{TavexPNC, TavexPND}, this);
    // As the main window: the link's errors are status texts, never boxes.
    if (mBusComms)
        mBusComms->SetOnError([this](const QString& msg, bool& handled) {
            // Line breaks in an error are turned into spaces so each error is one status text;
            // handled = true keeps the link from showing its own box.
            ShowStatus(QString(msg).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            handled = true;
        });
    mPrevious = KeypadClient;
    KeypadClient = this;
}

PanelLinkClient::~PanelLinkClient() {
    // Restored only if this object is still the installed client, so a client installed after it
    // is not replaced.
    if (KeypadClient == this) KeypadClient = mPrevious;
    Disconnect();
}

TKeypadDeviceClass PanelLinkClient::GetConnectedKeypadClass() const {
    // A null class means none: no link, no connection or no class function.
    if (!mBusComms || !mBusComms->GetConnected() || !mClassOf) return nullptr;
    return mClassOf(mBusComms->GetConnectedUSBDeviceType());
}

bool PanelLinkClient::ClassAccepted(TKeypadDeviceClass DeviceClass) const {
    const TKeypadDeviceClass connected = GetConnectedKeypadClass();
    return connected && connected->InheritsFrom(DeviceClass);
}

bool PanelLinkClient::ProcessRawData(QByteArray& rawData) {
    return documentRawData ? documentRawData(rawData) : false;
}

void PanelLinkClient::SetProgressPosition(int Position) {
    mPosition = Position;
    progress.append(Position);
    if (onProgress) onProgress(Position);
}

QString PanelLinkClient::ShowStatus(const QString& sStatus) {
    statuses.append(sStatus);
    // Returns the status text that was shown before this one.
    return std::exchange(mStatus, sStatus);
}

void PanelLinkClient::SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex,
                                     const QByteArray& Data, TKeypadDeviceClass DeviceClass) {
    if (!ClassAccepted(DeviceClass)) {
        ++refused;
        return;
    }
    sent.append(Command);
    mBusComms->SendUSBCommand(Command, wValue, wIndex, Data, true);
}

// The wait comes before the class test, so a send that is then refused can still wait up to 500
// ms.
void PanelLinkClient::SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) {
    // As the main window: wait up to 500 ms while the link is still sending.
    const uint32_t start = platform::GetTickCount();
    while (mBusComms && mBusComms->Sending() && platform::TicksSince(start, platform::GetTickCount()) < 500)
        QThread::msleep(10);
    if (!ClassAccepted(DeviceClass)) {
        ++refused;
        return;
    }
    mBusComms->SendRaw(Data);
}

void PanelLinkClient::FlushRawData() {
    if (mBusComms) mBusComms->FlushRawData();
}

void PanelLinkClient::BeginOperation(int MaxSteps, bool) {
    ++operationsBegun;
    mMax = MaxSteps;
    mPosition = 0;
}

bool PanelLinkClient::IsKeypadConnected(TKeypadDevice* Keypad) {
    const TKeypadDeviceClass connected = GetConnectedKeypadClass();
    // The keypad's class must fit the connected device, and the keypad must also be the document
    // set for the transfer.
    return Keypad && connected && connected->InheritsFrom(Keypad->GetClass()) && Keypad == transferKeypad;
}

} // namespace paneltest
