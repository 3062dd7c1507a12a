#pragma once
// "IR Routing Tables": which IR outputs of a networked digital amplifier
// repeat the signals of one of its IR inputs, optionally per source selected
// in a zone. The table is read from the amplifier when an input is chosen and
// every change is sent at once (command 0x35); it is not kept in the model.
// A change is sent only while the table shown is the one the amplifier
// reported for the chosen input over the link's present connection: before its
// report, and once the link's connection has changed (a port switch, an
// amplifier gone and back), the grid is empty and a click says that nothing
// was sent; choosing the input again reads its table.
#include "ampcontrol/forms/AmplifierRead.h"
#include "ampcontrol/settings/AmpModels.h"
#include "devlink/TavexBusForm.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace zcs {

class TfrmIRRoutingTables : public QDialog, public TTavexBusForm {
    Q_OBJECT
public:
    static constexpr int MaxColumns = 8;
    static constexpr int MaxRows = 8;

    TfrmIRRoutingTables(QWidget* parent, TTavexBusComms* busComms);
    ~TfrmIRRoutingTables() override;

    void FormActivate();
    void cmbUnitChange();
    void cmbInputChange();
    void cmbZoneChange();
    void optIROutEnableClick();
    void btnAllIROutClick(int row);
    void ProcessCommand(const TCommandPacket& packet) override;

    // Figures of the selected unit's model.
    int InputCount() const;
    int OutputCount() const;
    int SourceColumnCount() const;

    QComboBox* cmbUnit = nullptr;
    QComboBox* cmbIRInput = nullptr;
    QComboBox* cmbZone = nullptr;
    QLabel* lblZone = nullptr;
    QPushButton* btnCancel = nullptr;
    void FitGrid();
    // The grid of labels and check boxes inside the scroll area.
    QWidget* GridPanel = nullptr;
    std::array<QLabel*, MaxColumns> lblS{};
    std::array<QLabel*, MaxRows> lblIROut{};
    // optIR[row][column]: output row + 1 while source column + 1 is selected.
    std::array<std::array<QCheckBox*, MaxColumns>, MaxRows> optIR{};
    std::array<QPushButton*, MaxRows> btnAllIROut{};
    int Updating = 0;

protected:
    void showEvent(QShowEvent* e) override;

private:
    const TAmplifierInformation* SelectedAmp() const;
    bool IsKeypadInput() const;
    bool IsExpansionBus() const;
    void ApplyVisibility();
    void SendTable();
    int ColumnMask(int column) const;
    // Empties the grid: no table is shown that was not read.
    void ClearGrid();
    void LinkChanged();
    std::array<int, MaxRows> mRowTags{};
    TAmplifierRead mRead; // the table shown: the chosen input's, as reported
};

} // namespace zcs
