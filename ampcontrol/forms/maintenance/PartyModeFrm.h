#pragma once
// "Party Mode Set up": the master unit of party mode and the source it puts
// out on its last S/PDIF output (command 0x37). Every change is sent at once;
// the amplifier's report selects the unit and source shown.
#include "devlink/TavexBusForm.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace zcs {

class TfrmPartyModeSetup : public QDialog, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmPartyModeSetup(QWidget* parent, TTavexBusComms* busComms);
    ~TfrmPartyModeSetup() override;

    void cmbUnitChange();
    void cmbSourceChange();
    void ProcessCommand(const TCommandPacket& packet) override;
    TSource GetSource() const override;
    void SetSource(TSource source) override;

    QComboBox* cmbUnit = nullptr;
    QComboBox* cmbSource = nullptr;
    QPushButton* btnCancel = nullptr;
    int Updating = 0;

private:
    void SendConfiguration();
};

} // namespace zcs
