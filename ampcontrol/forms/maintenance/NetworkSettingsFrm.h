#pragma once
// "Network Settings" of a networked digital amplifier: network name, DHCP or
// static addresses, Internet time and the KNX interface. Edits stay in the
// window until OK stores them in the unit's settings and sends them. OK sends
// only over the connection the window was opened on: once the link's
// connection has changed (the amplifier gone, a port switch) it sends nothing,
// says so and leaves the window open.
#include "ampcontrol/forms/AmplifierRead.h"
#include "ampcontrol/settings/SettingTypes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zcs {

class TfrmNetworkSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNetworkSettings(QWidget* parent = nullptr);
    ~TfrmNetworkSettings() override;

    void cmbUnitChange();
    void btnOKClick();
    void optIPAddressSourceClick();
    void UnitSettingChanged(TSetting setting, quint16 unitId);

    // Four parts 0..255 separated by dots.
    static bool IsValidIPAddress(const QString& text);

    QComboBox* cmbUnit = nullptr;
    QLineEdit* txtHostName = nullptr;
    QLineEdit* txtMACAddress = nullptr;
    QRadioButton* optDHCP = nullptr;
    QRadioButton* optStaticIP = nullptr;
    QLineEdit* txtIPAddress = nullptr;
    QLineEdit* txtSubnetMask = nullptr;
    QLineEdit* txtDNS = nullptr;
    QLineEdit* txtDefaultRouter = nullptr;
    QCheckBox* optGetInternetTime = nullptr;
    QLineEdit* txtTimeServerName = nullptr;
    QLabel* LinkLabelTimeServer = nullptr;
    QComboBox* cmbKNXInterfaceType = nullptr;
    QLabel* lblKNXIPAddress = nullptr;
    QLineEdit* txtKNXIPAddress = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    int Updating = 0;

private:
    TAmplifierRead mRead; // the connection the window was opened on
};

} // namespace zcs
