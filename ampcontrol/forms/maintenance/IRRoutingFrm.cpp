/*
 * Edits the IR routing table of the unit chosen in cmbUnit: rows are IR outputs, columns are
 * source selections. Choosing a unit refills the input list and enables the grid's usable part.
 * Choosing an input clears the grid, resets mRead and asks the amplifier for that input's table.
 * ProcessCommand fills the grid from the reply and marks it read; each click or zone change then
 * rebuilds and sends the whole table through SendTable. The Updating counter stops sends while the
 * code itself sets widgets, and LinkChanged empties the grid once the read is no longer current.
 */
#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

namespace {
// Column s shows the source named S(s + 1).
constexpr std::array<TSource, 8> ColumnSources = {S1, S2, S3, S4, S5, S6, S7, S8};
// The bit in mRowTags that flips the row's all/none button; the low bits hold the row number.
constexpr int ToggleFlag = 0x10;
} // namespace

TfrmIRRoutingTables::TfrmIRRoutingTables(QWidget* parent, TTavexBusComms* busComms)
    : QDialog(parent), TTavexBusForm(busComms) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("IR Routing Tables"));

    cmbUnit = new QComboBox(this);
    cmbIRInput = new QComboBox(this);
    cmbZone = new QComboBox(this);
    cmbZone->setToolTip(
        QStringLiteral("The zone of the IR device. Used for monitoring the source selection."));
    lblZone = new QLabel(QStringLiteral("Zone"), this);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Unit ID"), cmbUnit);
    top->addRow(QStringLiteral("IR input"), cmbIRInput);
    top->addRow(lblZone, cmbZone);

    auto* gridPanel = new QWidget;
    auto* grid = new QGridLayout(gridPanel);
    // Grid column 0 holds the output labels, so sources start at grid column 1.
    for (int s = 0; s < MaxColumns; ++s) {
        lblS[s] = new QLabel(QStringLiteral("S%1").arg(s + 1), gridPanel);
        grid->addWidget(lblS[s], 0, s + 1, Qt::AlignCenter);
    }
    for (int k = 0; k < MaxRows; ++k) {
        lblIROut[k] = new QLabel(QStringLiteral("Output %1 ").arg(k + 1), gridPanel);
        grid->addWidget(lblIROut[k], k + 1, 0);
        for (int s = 0; s < MaxColumns; ++s) {
            auto* box = new QCheckBox(gridPanel);
            box->setToolTip(QStringLiteral("Enable IR output %1 when S%2 is selected").arg(k + 1).arg(s + 1));
            connect(box, &QCheckBox::clicked, this,
                    platform::Guard(this, &TfrmIRRoutingTables::optIROutEnableClick));
            optIR[k][s] = box;
            grid->addWidget(box, k + 1, s + 1, Qt::AlignCenter);
        }
        btnAllIROut[k] = new QPushButton(QStringLiteral("None"), gridPanel);
        // The flag starts clear, so the first click of a row's button unchecks the whole row.
        mRowTags[k] = k;
        connect(btnAllIROut[k], &QPushButton::clicked, this,
                platform::Guard([this, k] { btnAllIROutClick(k); }));
        grid->addWidget(btnAllIROut[k], k + 1, MaxColumns + 1);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(gridPanel);
    // The grid keeps the width of its columns (sized to their content) instead
    // of spreading them over the window.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GridPanel = gridPanel;

    btnCancel = new QPushButton(QStringLiteral("Close"), this);
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
    resize(640, 470);

    // Updating keeps the widgets filled here from sending. The signals are connected only
    // afterwards, so filling calls cmbUnitChange just once, explicitly, and that asks for the
    // first input's table.
    ++Updating;
    FillUnitList(cmbUnit, IsDigitalAmp);
    if (cmbUnit->count() > 0) {
        cmbUnit->setCurrentIndex(0);
        cmbUnitChange();
    }
    // Index 0 means no zone; index z + 1 is zone z.
    cmbZone->addItem(QStringLiteral("(none)"));
    for (int z = 0; z < 96; ++z)
        cmbZone->addItem(QString::number(z));
    --Updating;
    // With no zone chosen, only column 0 and the row labels show.
    ApplyVisibility();

    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmIRRoutingTables::cmbUnitChange));
    connect(cmbIRInput, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmIRRoutingTables::cmbInputChange));
    connect(cmbZone, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmIRRoutingTables::cmbZoneChange));
    connect(&TLinkConnection::Instance(), &TLinkConnection::Changed, this,
            platform::Guard(this, &TfrmIRRoutingTables::LinkChanged));
}

TfrmIRRoutingTables::~TfrmIRRoutingTables() {
    Disconnect();
}

const TAmplifierInformation* TfrmIRRoutingTables::SelectedAmp() const {
    const int id = SelectedUnitID(cmbUnit);
    // -1 when no unit is chosen.
    return id < 0 ? nullptr : FindAmplifier(id);
}

int TfrmIRRoutingTables::InputCount() const {
    const auto* a = SelectedAmp();
    // At most 10 inputs are offered.
    return a ? std::min(IRRoutingInputCount(*a), 10) : 0;
}

int TfrmIRRoutingTables::OutputCount() const {
    const auto* a = SelectedAmp();
    if (!a) return 0;
    int n = IRRoutingOutputCount(*a);
    // For example, 10 outputs give 8 rows, while 2 stay 2; the result never exceeds MaxRows.
    if (n > 2) n -= 2;
    return std::min(n, MaxRows);
}

int TfrmIRRoutingTables::SourceColumnCount() const {
    const auto* a = SelectedAmp();
    return a ? std::min(AmplifierSourceCount(*a), MaxColumns) : 0;
}

bool TfrmIRRoutingTables::IsKeypadInput() const {
    // The last two inputs are the bus run and the expansion bus. With 6 inputs, indices 0 to 3 are
    // keypads.
    return cmbIRInput->currentIndex() < InputCount() - 2;
}

bool TfrmIRRoutingTables::IsExpansionBus() const {
    return cmbIRInput->count() > 0 && cmbIRInput->currentIndex() == cmbIRInput->count() - 1;
}

void TfrmIRRoutingTables::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Column titles use the current zone's source labels, or default names when a zone has no label or
// there are no settings.
void TfrmIRRoutingTables::FormActivate() {
    ++Updating;
    const int zone = CurrentZone();
    for (int s = 0; s < MaxColumns; ++s) {
        QString label;
        if (zone >= 0 && zone < 96 && AmpSettings)
            label = AmpSettings->GetZoneLabels(zone)->GetSourceLabel(ColumnSources[s]);
        if (label.isEmpty()) label = DefaultSourceName(ColumnSources[s]);
        lblS[s]->setText(label + u' ');
    }
    FitGrid();
    --Updating;
}

void TfrmIRRoutingTables::cmbUnitChange() {
    ++Updating;
    cmbIRInput->clear();
    // With no amplifier found, InputCount is 0 and only the two bus entries are listed.
    const int inputs = InputCount();
    for (int i = 1; i <= inputs - 2; ++i)
        cmbIRInput->addItem(QStringLiteral("Keypad ") + QString::number(i));
    cmbIRInput->addItem(QStringLiteral("Bus run"));
    cmbIRInput->addItem(QStringLiteral("Expansion bus"));
    cmbIRInput->setCurrentIndex(0);
    // Boxes outside the model's rows or source columns stay disabled.
    const int columns = SourceColumnCount(), rows = OutputCount();
    for (int s = 0; s < MaxColumns; ++s)
        lblS[s]->setEnabled(s < columns);
    for (int k = 0; k < MaxRows; ++k) {
        lblIROut[k]->setEnabled(k < rows);
        for (int s = 0; s < MaxColumns; ++s)
            optIR[k][s]->setEnabled(k < rows && s < columns);
    }
    --Updating;
    cmbInputChange();
}

void TfrmIRRoutingTables::cmbInputChange() {
    // The grid shows the new input's table once the amplifier has reported it.
    mRead.Forget();
    ClearGrid();
    const int unit = SelectedUnitID(cmbUnit);
    // The read request is the unit's two bytes and the input index; the reply comes back through
    // ProcessCommand.
    if (unit >= 0 && mBusComms)
        mBusComms->SendCmd(BuildCommandPacket(cmdIRRouting, AllZonesByte,
                                              {(unit >> 8) & 0xFF, unit & 0xFF, cmbIRInput->currentIndex()}));
    const bool keypad = IsKeypadInput();
    cmbZone->setEnabled(keypad);
    lblZone->setEnabled(keypad);
    ApplyVisibility();
}

void TfrmIRRoutingTables::ApplyVisibility() {
    // Every column shows only for a keypad input with a zone chosen; otherwise only column 0
    // stays, without source labels or row buttons.
    const bool all = cmbZone->isEnabled() && cmbZone->currentIndex() > 0;
    for (int s = 0; s < MaxColumns; ++s)
        lblS[s]->setVisible(all);
    for (int k = 0; k < MaxRows; ++k) {
        btnAllIROut[k]->setVisible(all);
        for (int s = 1; s < MaxColumns; ++s)
            optIR[k][s]->setVisible(all);
    }
    FitGrid();
}

void TfrmIRRoutingTables::FitGrid() {
    // Columns sized to their content; the grid as wide as their sum.
    GridPanel->layout()->activate();
    GridPanel->adjustSize();
}

void TfrmIRRoutingTables::ClearGrid() {
    ++Updating;
    // Updating is raised so that clearing sends nothing.
    for (auto& row : optIR)
        for (QCheckBox* box : row)
            box->setChecked(false);
    --Updating;
}

void TfrmIRRoutingTables::LinkChanged() {
    // What was read came over the connection that is gone.
    if (!mRead.Current()) ClearGrid();
}

void TfrmIRRoutingTables::cmbZoneChange() {
    SendTable();
    ApplyVisibility();
}

void TfrmIRRoutingTables::optIROutEnableClick() {
    SendTable();
}

void TfrmIRRoutingTables::btnAllIROutClick(int row) {
    if (row < 0 || row >= MaxRows) return;
    // The button names what a click will do. With the flag clear, the row is unchecked and the
    // label becomes "All"; the next click checks the row and shows "None".
    const bool oldFlag = mRowTags[row] & ToggleFlag;
    mRowTags[row] ^= ToggleFlag;
    btnAllIROut[row]->setText(oldFlag ? QStringLiteral("None") : QStringLiteral("All"));
    ++Updating;
    for (int s = 0; s < MaxColumns; ++s)
        optIR[row][s]->setChecked(oldFlag);
    --Updating;
    SendTable();
}

int TfrmIRRoutingTables::ColumnMask(int column) const {
    // Bits 8 and 9 are always set; each checked row k within OutputCount adds bit k. With rows 1
    // and 3 checked, the mask is 0x0305.
    int mask = 0x0300;
    const int rows = OutputCount();
    for (int k = 0; k < rows; ++k)
        if (optIR[k][column]->isChecked()) mask |= 1 << k;
    return mask;
}

void TfrmIRRoutingTables::SendTable() {
    const int unit = SelectedUnitID(cmbUnit);
    // Nothing is sent while widgets are being set, with no unit or link, or while the main window
    // is busy.
    if (Updating > 0 || unit < 0 || !mBusComms || IsMainWindowBusy()) return;
    if (!mRead.Current()) {
        // Read before but no longer current means the connection changed, so the same message is
        // shown as when the link is down.
        const bool readBefore = mRead.Done();
        ClearGrid();
        if (readBefore || !AmplifierLinkUp())
            TellAmplifierGone(windowTitle(), QStringLiteral("Choose the input again to read its table from "
                                                            "the amplifier connected now."));
        else
            platform::ShowMessageBox(
                QStringLiteral("The table of this input has not been read from the amplifier: nothing was sent."),
                windowTitle(), platform::MsgIcon::Warning, platform::MB_OK);
        return;
    }
    // For example, zone 3 with 4 source columns gives the unit's two bytes, the input, the zone,
    // and 4 two-byte masks: 12 bytes.
    TCommandData data{(unit >> 8) & 0xFF, unit & 0xFF, cmbIRInput->currentIndex()};
    // With no zone, or for the expansion bus, 255 and one mask from column 0 are sent.
    if (cmbZone->currentIndex() <= 0 || IsExpansionBus()) {
        const int mask = ColumnMask(0);
        data.insert(data.end(), {255, mask >> 8, mask & 0xFF});
    } else {
        data.push_back(cmbZone->currentIndex() - 1);
        const int columns = SourceColumnCount();
        for (int s = 0; s < columns; ++s) {
            const int mask = ColumnMask(s);
            data.insert(data.end(), {mask >> 8, mask & 0xFF});
        }
    }
    mBusComms->SendCmd(BuildCommandPacket(cmdIRRouting, AllZonesByte, data));
}

void TfrmIRRoutingTables::ProcessCommand(const TCommandPacket& packet) {
    try {
        const auto& d = packet.Data;
        const int unit = SelectedUnitID(cmbUnit);
        // Unlike the log viewer, the reply is matched on cmdIRRouting itself and needs at least 6
        // bytes.
        if (packet.Zone != AllZonesByte || packet.Cmd != cmdIRRouting || d.size() < 6 || unit < 0) return;
        // A reply for another unit or input is ignored, so a late answer for an earlier choice
        // changes nothing.
        if (((d[0] & 0xFF) << 8 | (d[1] & 0xFF)) != unit || (d[2] & 0xFF) != cmbIRInput->currentIndex())
            return;
        // Without the unit in the amplifier list its outputs are not known.
        if (!SelectedAmp()) return;
        ++Updating;
        const int rows = OutputCount();
        auto setColumn = [&](int s, int mask) {
            for (int k = 0; k < rows; ++k)
                optIR[k][s]->setChecked(mask >> k & 1);
        };
        const int zone = d[3] & 0xFF;
        // Setting cmbZone here fires cmbZoneChange, whose SendTable does nothing while Updating is
        // raised. The loop stops at the last whole mask in the data.
        if (zone != 255 && zone < 96 && !IsExpansionBus()) {
            cmbZone->setCurrentIndex(zone + 1);
            const int columns = SourceColumnCount();
            for (int s = 0; s < columns && 5 + 2 * s < int(d.size()); ++s)
                setColumn(s, (d[4 + 2 * s] & 0xFF) << 8 | (d[5 + 2 * s] & 0xFF));
        } else {
            cmbZone->setCurrentIndex(0);
            // Bytes 4 and 5 give the single mask, the same layout SendTable uses for 255.
            setColumn(0, (d[4] & 0xFF) << 8 | (d[5] & 0xFF));
        }
        --Updating;
        // The table counts as read only after the grid holds it, which lets SendTable send again.
        mRead.Read();
        ApplyVisibility();
    } catch (...) {
    }
}

} // namespace zcs
