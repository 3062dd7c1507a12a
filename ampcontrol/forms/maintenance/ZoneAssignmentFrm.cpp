/*
 * Shows and sets which zone each output of a chosen digital amplifier plays. Picking a unit fills
 * the output boxes from its stored zone assignments, or requests them and fills the boxes when
 * UnitSettingChanged reports them. Only outputs present in the table are enabled. "Set zones"
 * checks that each enabled box holds a zone in 0..95 that no earlier output uses, then stores and
 * sends the table. Close returns Accepted once a table has been sent this session, otherwise
 * Rejected.
 */
#include "ampcontrol/forms/maintenance/ZoneAssignmentFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

TfrmZoneAssignments::TfrmZoneAssignments(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zone Assignments"));
    cmbUnit = new QComboBox(this);
    btnSetIDs = new QPushButton(QStringLiteral("Set zones"), this);
    btnSetIDs->setToolTip(QStringLiteral("Sets the output/zone assignments"));
    btnSetIDs->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Unit ID"), cmbUnit);
    // Boxes are editable so a zone can be typed, and NoInsert keeps typed text out of the item
    // list.
    for (int n = 0; n < OutputCount; ++n) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setToolTip(
            QStringLiteral("Zone selection for output. \"Set zones\" must be used to assign the zone."));
        cmbZoneOutput[n] = box;
        form->addRow(QStringLiteral("Output %1").arg(n + 1), box);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSetIDs);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The unit ID is read back from the item's text.
    FillUnitList(cmbUnit, IsDigitalAmp, true);
    // Every box lists zones 0..95 and starts blank and disabled until the unit's table says which
    // outputs exist.
    for (QComboBox* box : cmbZoneOutput) {
        for (int z = 0; z < 96; ++z)
            box->addItem(QString::number(z));
        box->setCurrentIndex(-1);
        box->setEnabled(false);
    }
    if (cmbUnit->count() > 0) {
        cmbUnit->setCurrentIndex(0);
        cmbUnitChange();
    }
    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmZoneAssignments::cmbUnitChange));
    connect(btnSetIDs, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmZoneAssignments::btnSetIDsClick));
    connect(btnClose, &QPushButton::clicked, this,
            platform::Guard([this] { done(mZonesSet ? Accepted : Rejected); }));
    if (AmpSettings)
        connect(AmpSettings, &TTavexAmpSettings::UnitSettingChange, this,
                platform::Guard(this, &TfrmZoneAssignments::UnitSettingChanged));
}

TfrmZoneAssignments::~TfrmZoneAssignments() = default;

// Returns -1 when nothing is selected, or when the text is not a number in 0..0xFFFF; -1 disables
// "Set zones".
int TfrmZoneAssignments::UnitID() const {
    if (cmbUnit->currentIndex() < 0) return -1;
    bool ok = false;
    const int id = cmbUnit->currentText().toInt(&ok);
    return ok && id >= 0 && id <= 0xFFFF ? id : -1;
}

// Shows the stored table at once when it is already available, otherwise requests it and waits for
// UnitSettingChanged.
void TfrmZoneAssignments::cmbUnitChange() {
    const int unit = UnitID();
    if (unit >= 0 && AmpSettings) {
        TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
        if (u->mAvailableSettings.test(ZoneAssignmentsSetting))
            UnitSettingChanged(ZoneAssignmentsSetting, quint16(unit));
        else
            u->RequestSetting(ZoneAssignmentsSetting);
    }
    btnSetIDs->setEnabled(unit >= 0);
}

void TfrmZoneAssignments::UnitSettingChanged(TSetting setting, quint16 unitId) {
    // Only the selected unit's table is shown, so a late reply for another unit is ignored.
    if (setting != ZoneAssignmentsSetting || int(unitId) != UnitID() || !AmpSettings) return;
    const TUnitSettings* u = AmpSettings->FindUnitSettings(unitId);
    if (!u) return;
    // Outputs beyond the table's size are disabled and blanked; the others show their stored zone.
    for (int n = 0; n < OutputCount; ++n) {
        QComboBox* box = cmbZoneOutput[n];
        const bool present = n < int(u->mZoneAssignments.size());
        box->setEnabled(present);
        if (present)
            box->setCurrentText(QString::number(u->mZoneAssignments[n]));
        else
            box->setCurrentIndex(-1), box->setEditText(QString());
    }
}

// Starts from the stored table, so entries beyond OutputCount keep their values, and a disabled
// box writes 0. Each zone is checked only against the outputs before it, so zones 5, 7, 5 fail at
// the third output. At the first bad box a warning is shown, focus moves there and nothing is
// sent.
void TfrmZoneAssignments::btnSetIDsClick() {
    const int unit = UnitID();
    if (unit < 0 || !AmpSettings) return;
    TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
    TUnitSettings::TZoneAssignments table = u->mZoneAssignments;
    const int count = std::min<int>(OutputCount, int(table.size()));
    for (int n = 0; n < count; ++n) {
        QComboBox* box = cmbZoneOutput[n];
        if (!box->isEnabled()) {
            table[n] = 0;
            continue;
        }
        bool ok = false;
        const int zone = box->currentText().trimmed().toInt(&ok);
        QString text, caption;
        if (!ok || zone < 0 || zone > 95) {
            text = QStringLiteral("Please enter a zone from 0..95.");
            caption = QStringLiteral("Invalid zone");
        } else if (std::find(table.begin(), table.begin() + n, uint8_t(zone)) != table.begin() + n) {
            text = QStringLiteral("Please assign a unique zone to each output.");
            caption = QStringLiteral("Duplicate zone");
        }
        if (!text.isEmpty()) {
            platform::ShowMessageBox(text, caption, platform::MsgIcon::Warning);
            box->setFocus();
            return;
        }
        table[n] = uint8_t(zone);
    }
    u->SetZoneAssignments(table);
    u->SendSetting(ZoneAssignmentsSetting);
    // From now on, Close returns Accepted.
    mZonesSet = true;
}

} // namespace zcs
