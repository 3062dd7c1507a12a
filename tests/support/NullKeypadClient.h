#pragma once
// A keypad client that does nothing and has no device: test and fuzz doubles
// derive from it and override only what they answer or observe.
#include "model/KeypadDevice.h"

class TNullKeypadClient : public IKeypadClient {
public:
    int GetProgressPosition() override { return 0; }
    void SetProgressPosition(int) override {}
    int GetProgressMax() override { return 0; }
    void SetProgressMax(int) override {}
    TZDMObject* GetDefaultObject(TZDMObjectClass) override { return nullptr; }
    QString ShowStatus(const QString&) override { return {}; }
    void SendUSBCommand(TUSBCommand, uint16_t, uint16_t, const QByteArray&, TKeypadDeviceClass) override {}
    void SendRaw(const QByteArray&, TKeypadDeviceClass) override {}
    void FlushRawData() override {}
    bool IsLegacyBusDevice() override { return false; }
    bool GetConnected() override { return false; }
    void SetConnected(bool) override {}
    void BeginOperation(int, bool) override {}
    void EndOperation() override {}
    void SaveAs(TKeypadDevice*) override {}
    bool IsKeypadConnected(TKeypadDevice*) override { return false; }
};
