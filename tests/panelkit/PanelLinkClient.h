#pragma once
// The designer's side of a panel transfer, for the tests: a bus form that
// owns a real link to the first colour or display keypad on the (simulated)
// USB bus and offers the panel documents the IKeypadClient services as the
// designer's main window does: a USB request or raw bytes go out only when
// the document class of the connected device derives from the class the
// document names; received raw data goes to the document that runs the
// transfer; the link's errors, progress, status texts and operations are
// recorded (the link shows no box of its own, as in the designer). It installs
// itself as KeypadClient while it lives. GUI thread only.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "model/KeypadDevice.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace paneltest {

class PanelLinkClient : public TTavexBusForm, public IKeypadClient {
public:
    // `classOf` gives the document class of a connected device type (null: none).
    explicit PanelLinkClient(std::function<TKeypadDeviceClass(TCommsDeviceType)> classOf);
    ~PanelLinkClient() override;

    TTavexBusComms* Link() const { return mBusComms; }
    TKeypadDeviceClass GetConnectedKeypadClass() const;

    // The document for device operations; its raw-data handler takes the
    // bytes of its transfers.
    TKeypadDevice* transferKeypad = nullptr;
    std::function<bool(QByteArray&)> documentRawData;
    // Called on every progress position set (a test presses Cancel here).
    std::function<void(int)> onProgress;

    QList<int> progress;
    QStringList statuses;
    int operationsBegun = 0;
    int operationsEnded = 0;
    QList<TUSBCommand> sent; // requests that passed the class test
    int refused = 0;         // requests and raw sends that did not

    // ---- bus form
    bool ProcessRawData(QByteArray& rawData) override;

    // ---- IKeypadClient
    int GetProgressPosition() override { return mPosition; }
    void SetProgressPosition(int Position) override;
    int GetProgressMax() override { return mMax; }
    void SetProgressMax(int Max) override { mMax = Max; }
    TZDMObject* GetDefaultObject(TZDMObjectClass) override { return nullptr; }
    QString ShowStatus(const QString& sStatus) override;
    void SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                        TKeypadDeviceClass DeviceClass) override;
    void SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) override;
    void FlushRawData() override;
    bool IsLegacyBusDevice() override { return false; }
    bool GetConnected() override { return mBusComms && mBusComms->GetConnected(); }
    void SetConnected(bool Value) override { TTavexBusForm::SetConnected(Value); }
    void BeginOperation(int MaxSteps, bool ShowCancel) override;
    void EndOperation() override { ++operationsEnded; }
    void SaveAs(TKeypadDevice*) override {}
    bool IsKeypadConnected(TKeypadDevice* Keypad) override;

private:
    bool ClassAccepted(TKeypadDeviceClass DeviceClass) const;

    std::function<TKeypadDeviceClass(TCommsDeviceType)> mClassOf;
    IKeypadClient* mPrevious = nullptr;
    int mPosition = 0;
    int mMax = 100;
    QString mStatus;
};

} // namespace paneltest
