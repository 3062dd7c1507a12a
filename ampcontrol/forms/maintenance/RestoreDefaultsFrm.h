#pragma once
// "Restore Defaults": after a confirmation, tells the chosen unit (networked
// digital amplifier, firmware 1.9 or later) to load its factory defaults.
#include "devlink/TavexBusForm.h"
#include "devlink/UsbGuardValues.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace zcs {

class TfrmRestoreDefaults : public QDialog, public TTavexBusForm {
    Q_OBJECT
public:
    static constexpr uint8_t OperationRestoreDefaults = 3;
    // The two bytes the amplifier requires after the operation before it
    // loads its factory defaults.
    static constexpr uint8_t RestoreGuard1 = usbguard::kRestoreDefaultsGuard1;
    static constexpr uint8_t RestoreGuard2 = usbguard::kRestoreDefaultsGuard2;

    TfrmRestoreDefaults(QWidget* parent, TTavexBusComms* busComms);
    ~TfrmRestoreDefaults() override;

    void cmbUnitChange();
    void btnOKClick();

    QComboBox* cmbUnit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace zcs
