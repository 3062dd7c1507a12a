#pragma once
// "Zone Assignments": which zone number each output of a networked digital
// amplifier plays. "Set zones" checks the entries, stores the unit's table
// and sends it.
#include "ampcontrol/settings/SettingTypes.h"

#include <QDialog>
#include <array>

class QComboBox;
class QPushButton;

namespace zcs {

class TfrmZoneAssignments : public QDialog {
    Q_OBJECT
public:
    static constexpr int OutputCount = 8;

    explicit TfrmZoneAssignments(QWidget* parent = nullptr);
    ~TfrmZoneAssignments() override;

    void cmbUnitChange();
    void btnSetIDsClick();
    void UnitSettingChanged(TSetting setting, quint16 unitId);
    // True once zones were set: the main window then restarts its polling.
    bool ZonesSet() const { return mZonesSet; }

    QComboBox* cmbUnit = nullptr;
    std::array<QComboBox*, OutputCount> cmbZoneOutput{};
    QPushButton* btnSetIDs = nullptr;
    QPushButton* btnClose = nullptr;

private:
    int UnitID() const;
    bool mZonesSet = false;
};

} // namespace zcs
