#pragma once
// The properties window of a button's C-Bus extender: the group address,
// the device kind (C-Bus2 or older) and, for older devices, the unit address
// and output. Shown only for the C-Bus button classes that address a group
// (Toggle, Off, On, Load up, Load down). GUI thread.
#include "panelkit/PanelGUIDs.h"
#include "panelkit/widgets/PageItemExtenderProperties.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TfrmCBusProperties : public TPageItemExtenderProperties {
    Q_OBJECT
    Q_CLASSINFO("ExtenderClass", CBusLightingPageItemExtenderGUIDText)
public:
    Q_INVOKABLE explicit TfrmCBusProperties(QWidget* Parent = nullptr);

    TZDMObjectClass GetExtenderClass() const override;
    void UpdateProperties() override;

    // Each acts only on a C-Bus extender. The address fields take 0..254
    // (group) and 0..255 (unit); an emptied field stores 0.
    void txtGroupAddressChange(const QString& Text);
    void txtUnitAddressChange(const QString& Text);
    void cmbOutputChange(int Index);
    void optCBus2Click(bool Checked);

private:
    QLineEdit* txtGroupAddress;
    QCheckBox* optCBus2;
    QLabel* lblUnitAddress;
    QLineEdit* txtUnitAddress;
    QLabel* lblOutput;
    QComboBox* cmbOutput;
    int mUpdating = 0;
};
