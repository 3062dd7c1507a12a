/*
 * Sends a restore-defaults operation to one chosen unit once the user confirms it. Only units that
 * pass both IsDigitalAmp and HasFirmware19 are listed, and OK is enabled only while one is
 * selected. After a Yes, a single unit-operation packet addressed to all zones carries the unit
 * ID, operation 3 and the two guard bytes, and the dialog closes as accepted.
 */
#include "ampcontrol/forms/maintenance/RestoreDefaultsFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

TfrmRestoreDefaults::TfrmRestoreDefaults(QWidget* parent, TTavexBusComms* busComms)
    : QDialog(parent), TTavexBusForm(busComms) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Restore Defaults"));
    cmbUnit = new QComboBox(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Unit ID"), cmbUnit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    FillUnitList(cmbUnit, [](const TAmplifierInformation& a) { return IsDigitalAmp(a) && HasFirmware19(a); });
    // Preselects the first unit. The signal is not connected yet, so the direct call below sets
    // OK's state.
    if (cmbUnit->count() > 0) cmbUnit->setCurrentIndex(0);
    cmbUnitChange();
    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmRestoreDefaults::cmbUnitChange));
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmRestoreDefaults::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
}

TfrmRestoreDefaults::~TfrmRestoreDefaults() {
    Disconnect();
}

void TfrmRestoreDefaults::cmbUnitChange() {
    // OK is enabled only while a valid unit is selected.
    btnOK->setEnabled(SelectedUnitID(cmbUnit) >= 0);
}

void TfrmRestoreDefaults::btnOKClick() {
    const int unit = SelectedUnitID(cmbUnit);
    if (unit < 0) return;
    // Restoring the factory defaults cannot be undone: Return answers No.
    if (platform::ShowMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Restore Defaults"),
                                 platform::MsgIcon::Question, platform::MB_YESNO,
                                 platform::MB_NO) != platform::MB_YES)
        return;
    // The payload is the unit's high byte, its low byte, operation 3, then the two guard bytes;
    // unit 300 starts with 1, 44. The dialog is accepted even when there are no bus comms to send
    // through.
    if (mBusComms)
        mBusComms->SendCmd(BuildCommandPacket(
            cmdUnitOperation, AllZonesByte,
            {(unit >> 8) & 0xFF, unit & 0xFF, OperationRestoreDefaults, RestoreGuard1, RestoreGuard2}));
    accept();
}

} // namespace zcs
