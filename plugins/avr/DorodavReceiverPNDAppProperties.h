#pragma once
// The property frame of the display-keypad Dorodav receiver: the display
// keypad tuner frame (its station editor) with the receiver model, zone,
// universal port, the display check boxes, Tavex control and the functions
// of the up and down keys. Filling the controls never writes back. GUI thread.
#include "plugins/core/TunerPNDAppProperties.h"

class QCheckBox;
class QComboBox;
class TDorodavReceiverPNDApplet;

class TFrameDorodavReceiverPNDAppProperties : public TFrameTunerPNDAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameDorodavReceiverPNDAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a display-keypad receiver (EConvertError for another class).
    TDorodavReceiverPNDApplet* GetReceiverApplet() const;
    void ShowProperties() override;

    void cmbReceiverFamilyChange();
    void cmbReceiverTypeChange();
    void cmbZoneChange();
    void cmbPortDeviceChange();
    void cmbUpDownKeysClick();
    void cmbUpDownKeysLongClick();
    void optEnableTavexCtrlClick(bool Checked);

protected:
    QLabel* Label30;
    QComboBox* cmbReceiverFamily;
    QLabel* Label40;
    QComboBox* cmbReceiverType;
    QLabel* lblZone;
    QComboBox* cmbZone;
    QLabel* lblUniversalPort;
    QComboBox* cmbPortDevice;
    QCheckBox* optShowSource;
    QCheckBox* optShowProgressbar;
    QCheckBox* optShowVolumebar;
    QCheckBox* optEnableTavexCtrl;
    QLabel* Label1;
    QComboBox* cmbUpDownKeys;
    QLabel* Label2;
    QComboBox* cmbUpDownKeysLong;

private:
    void SetSetting(const char* Property, const QVariant& Value);
};
