/*
 * Lets the user pick the party-mode master unit and the source it puts out. Each change is sent to
 * the bus at once, and the amplifier's reported configuration is shown in the two combo boxes.
 * Picking a unit rebuilds the source list from that unit's source mask. Finishing a unit change,
 * or picking a source, calls SendConfiguration, which sends the unit ID as two bytes and the
 * source code as a third. ProcessCommand takes packets for the same command and selects the
 * reported unit and source. The Updating counter is raised around every change the code makes, so
 * those changes never go back onto the bus.
 */
#include "ampcontrol/forms/maintenance/PartyModeFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

TfrmPartyModeSetup::TfrmPartyModeSetup(QWidget* parent, TTavexBusComms* busComms)
    : QDialog(parent), TTavexBusForm(busComms) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Party Mode Set up"));
    cmbUnit = new QComboBox(this);
    cmbUnit->setToolTip(QStringLiteral("The unit that is the audio source for party mode."));
    cmbSource = new QComboBox(this);
    cmbSource->setToolTip(QStringLiteral("Source to output on the last SPDIF output on the master unit."));
    btnCancel = new QPushButton(QStringLiteral("Close"), this);
    auto* info = new QLabel(
        QStringLiteral(
            "When party mode is active, the selected source is output on the last SPDIF output on the "
            "master unit. Other units in the amplifier stack can then play this source. Party mode is "
            "useful in combination with presets and for paging. Party mode is not available on the "
            "VX-310M."),
        this);
    info->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Master unit"), cmbUnit);
    form->addRow(QStringLiteral("Source"), cmbSource);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, 220);

    // Reset before any signal is connected, because the handlers send only while this counter is
    // zero.
    Updating = 0;
    // Only amplifiers whose AmpSubType is one of these two subtypes can be the master.
    FillUnitList(cmbUnit, [](const TAmplifierInformation& a) {
        return a.AmpSubType == vx_620MV || a.AmpSubType == Vantage_740M_DA;
    });
    // No unit starts selected, so the user's first choice or the amplifier's report decides it;
    // the signals are not connected yet, so nothing is sent here.
    cmbUnit->setCurrentIndex(-1);
    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmPartyModeSetup::cmbUnitChange));
    connect(cmbSource, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmPartyModeSetup::cmbSourceChange));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    // Requests the party-mode setting only when the settings object does not already mark it as
    // available.
    if (AmpSettings && !AmpSettings->mAvailableSettings.test(PartyModeConfigSetting))
        AmpSettings->RequestSetting(PartyModeConfigSetting);
}

TfrmPartyModeSetup::~TfrmPartyModeSetup() {
    Disconnect();
}

// Rebuilds the source list for the chosen unit: bit s of the unit's source mask decides whether
// source s is offered. Physical sources are appended in SortedSources order, while the others are
// inserted at index 0, so they end up above the physical ones in reverse order. With no unit, or
// no known amplifier, the mask is 0 and the list stays empty.
void TfrmPartyModeSetup::cmbUnitChange() {
    // Clearing and refilling the list fire cmbSourceChange; the raised counter keeps those calls
    // from sending.
    ++Updating;
    cmbSource->clear();
    const int unit = SelectedUnitID(cmbUnit);
    const auto* amp = unit >= 0 ? FindAmplifier(unit) : nullptr;
    const uint32_t mask = amp ? AmplifierSourceMask(*amp) : 0;
    for (TSource s : SortedSources) {
        if (!((mask >> s) & 1)) continue;
        const bool physical = PhysicalSources.Contains(s);
        if (physical)
            cmbSource->addItem(DefaultSourceName(s), int(s));
        else
            cmbSource->insertItem(0, DefaultSourceName(s), int(s));
    }
    // Leaves no source selected, so the send below carries code 255 for the new unit.
    cmbSource->setCurrentIndex(-1);
    --Updating;
    // Only the outermost change sends. When this runs because ProcessCommand selected a unit, the
    // counter is still above zero and nothing is echoed back.
    if (Updating == 0) SendConfiguration();
}

void TfrmPartyModeSetup::cmbSourceChange() {
    if (Updating == 0) SendConfiguration();
}

TSource TfrmPartyModeSetup::GetSource() const {
    // An empty selection maps to SourceUnknown, which SendConfiguration encodes as 255.
    if (cmbSource->currentIndex() < 0) return SourceUnknown;
    return TSource(cmbSource->currentData().toInt());
}

void TfrmPartyModeSetup::SetSource(TSource source) {
    // The source change follows through the box's change signal.
    cmbSource->setCurrentIndex(cmbSource->findData(int(source)));
}

void TfrmPartyModeSetup::SendConfiguration() {
    const int unit = SelectedUnitID(cmbUnit);
    // Nothing is sent without a selected unit or bus comms, or while the main window reports busy.
    if (unit < 0 || !mBusComms || IsMainWindowBusy()) return;
    const TSource s = GetSource();
    const int code = s == SourceUnknown ? 255 : int(s);
    // The data bytes are the unit's high byte, its low byte, then the source code; for example,
    // unit 258 with source 3 gives {1, 2, 3}.
    mBusComms->SendCmd(
        BuildCommandPacket(cmdPartyModeConfig, AllZonesByte, {(unit >> 8) & 0xFF, unit & 0xFF, code}));
}

void TfrmPartyModeSetup::ProcessCommand(const TCommandPacket& packet) {
    try {
        // Only packets for this command that are addressed to all zones and carry at least three
        // data bytes are handled.
        if (packet.Cmd != cmdPartyModeConfig || packet.Zone != AllZonesByte || packet.Data.size() < 3) return;
        ++Updating;
        // Rebuilds the unit ID from the first two bytes, so 0x01, 0x02 gives 258. Selecting it
        // runs cmbUnitChange, which refills the sources without sending.
        SelectUnitID(cmbUnit, (packet.Data[0] & 0xFF) << 8 | (packet.Data[1] & 0xFF));
        // Only the low five bits are used as the source code, so 255 becomes 31.
        const int code = packet.Data[2] & 0x1F;
        // Codes below 12 map straight to TSource and the media-player code is kept; any other code
        // is shown as SourceUnknown.
        SetSource(code < 12 ? TSource(code) : code == SourceMediaPlayer ? SourceMediaPlayer : SourceUnknown);
        --Updating;
    } catch (...) {
        // Any exception resets the counter, so later user changes are not silenced for good.
        Updating = 0;
    }
}

} // namespace zcs
